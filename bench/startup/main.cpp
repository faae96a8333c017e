// How long dorvane takes from the start of its process to its main window on the screen, in
// Russian and in English, next to a minimal Qt program that shows a dialog with one label.
// Time runs from just before the process is spawned to the X server's notice that the
// program's first window is mapped; the program is then ended with SIGTERM. The three take
// turns, RUNS times each (default 20); printed are the medians and the ratios to the dialog.
//
//   xvfb-run -a build/bench/startup/bench_startup [RUNS]
//
// dorvane runs with a throw-away home folder (its settings and log go there) and no saved
// port, so its link only finds that there is no port to open.

#include "../common/Spawn.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int kMapWaitMs = 30000;

struct Display
{
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
};

bool Connect(Display& display)
{
    display.connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(display.connection))
        return false;
    display.root = xcb_setup_roots_iterator(xcb_get_setup(display.connection)).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(display.connection, display.root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(display.connection);
    return true;
}

void Drain(Display& display)
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(display.connection))
        std::free(event);
}

// Waits for a window that is not override-redirect to be mapped; false on time-out.
bool WaitForMap(Display& display, Clock::time_point& mappedAt)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(kMapWaitMs);
    pollfd fd{xcb_get_file_descriptor(display.connection), POLLIN, 0};
    while (Clock::now() < deadline)
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(display.connection))
        {
            const bool mapped =
                (event->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                !reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect;
            std::free(event);
            if (mapped)
            {
                mappedAt = Clock::now();
                return true;
            }
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (poll(&fd, 1, static_cast<int>(std::max<long long>(left, 0))) < 0 && errno != EINTR)
            return false;
    }
    return false;
}

// One start: milliseconds to the first mapped window, or a negative value on failure.
double TimeOneStart(Display& display, const std::vector<std::string>& command,
                    const std::vector<std::string>& extraEnvironment)
{
    Drain(display);
    const Clock::time_point started = Clock::now();
    const pid_t child = Spawn(command, extraEnvironment);
    if (child < 0)
        return -1;
    Clock::time_point mapped;
    const bool shown = WaitForMap(display, mapped);
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    Drain(display);
    return shown ? std::chrono::duration<double, std::milli>(mapped - started).count() : -1;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char* argv[])
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
    if (runs < 1)
    {
        std::fprintf(stderr, "usage: bench_startup [RUNS]\n");
        return 2;
    }
    Display display;
    if (std::getenv("DISPLAY") == nullptr || !Connect(display))
    {
        std::fprintf(stderr, "bench_startup needs an X display: run it under xvfb-run -a\n");
        return 2;
    }

    char home[] = "/tmp/dorvane-startup-XXXXXX";
    if (mkdtemp(home) == nullptr)
    {
        std::perror("mkdtemp");
        return 1;
    }
    const std::vector<std::string> dorvaneEnvironment = {
        std::string("HOME=") + home, std::string("XDG_CONFIG_HOME=") + home + "/.config",
        std::string("XDG_DATA_HOME=") + home + "/.local/share"};

    struct Program
    {
        const char* name;
        std::vector<std::string> command;
        std::vector<std::string> environment;
        std::vector<double> times;
    };
    std::vector<Program> programs = {
        {"dorvane, Russian", {DORVANE_PROGRAM, "--lang", "ru"}, dorvaneEnvironment, {}},
        {"dorvane, English", {DORVANE_PROGRAM, "--lang", "en"}, dorvaneEnvironment, {}},
        {"Qt dialog, one label", {EMPTY_DIALOG_PROGRAM}, {}, {}},
    };
    for (int i = 0; i < runs; ++i)
        for (Program& program : programs)
        {
            const double t = TimeOneStart(display, program.command, program.environment);
            if (t < 0)
            {
                std::fprintf(stderr, "run %d: %s did not show a window within %d ms\n", i + 1,
                             program.name, kMapWaitMs);
                return 1;
            }
            program.times.push_back(t);
        }
    std::string removeHome = std::string("rm -rf '") + home + "'";
    if (std::system(removeHome.c_str()) != 0)
        std::fprintf(stderr, "could not remove %s\n", home);

    const double yardstick = Median(programs.back().times);
    std::printf("start to first window shown, median of %d runs:\n", runs);
    for (const Program& program : programs)
    {
        const double median = Median(program.times);
        std::printf("  %-22s %8.1f ms  (min %.1f, max %.1f)  ratio %.2f\n", program.name, median,
                    *std::min_element(program.times.begin(), program.times.end()),
                    *std::max_element(program.times.begin(), program.times.end()),
                    median / yardstick);
    }
    xcb_disconnect(display.connection);
    return 0;
}

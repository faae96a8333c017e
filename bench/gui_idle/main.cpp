// What dorvane's main window costs while it sits connected to a gauge and nobody touches it.
// The simulated gauge runs as its own process (dorvane-gauge-sim), so only dorvane is
// measured. Once the connect course is over (the event log has stopped growing), dorvane is
// watched for SECONDS (default 30): its CPU time (all threads, from /proc schedstat) as a
// share of one core, its wake-ups a second (context switches of every thread, with the
// busiest threads named), its resident memory at the end, and the frames it sent meanwhile.
//
//   xvfb-run -a build/bench/gui_idle/bench_gui_idle [SECONDS]
//
// Without DISPLAY or WAYLAND_DISPLAY dorvane runs with QT_QPA_PLATFORM=offscreen. Its
// settings and event log go to a throw-away home folder.

#include "../common/Spawn.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct ThreadLook
{
    std::string name;
    unsigned long long cpuNs = 0;
    long switches = 0;
};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

long Field(const std::string& status, const std::string& name)
{
    const std::size_t at = status.find(name + ":");
    return at == std::string::npos ? 0 : std::atol(status.c_str() + at + name.size() + 1);
}

std::map<std::string, ThreadLook> LookAt(pid_t pid)
{
    std::map<std::string, ThreadLook> threads;
    const std::string folder = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return threads;
    while (dirent* entry = readdir(dir))
    {
        if (entry->d_name[0] == '.')
            continue;
        const std::string task = folder + "/" + entry->d_name;
        ThreadLook look;
        look.name = ReadFile(task + "/comm");
        look.name.erase(std::remove(look.name.begin(), look.name.end(), '\n'), look.name.end());
        look.cpuNs = std::strtoull(ReadFile(task + "/schedstat").c_str(), nullptr, 10);
        const std::string status = ReadFile(task + "/status");
        look.switches = Field(status, "voluntary_ctxt_switches") +
                        Field(status, "nonvoluntary_ctxt_switches");
        threads[entry->d_name] = look;
    }
    closedir(dir);
    return threads;
}

long CountOf(const std::string& text, const std::string& what)
{
    long count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

} // namespace

int main(int argc, char* argv[])
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
    if (seconds < 1)
    {
        std::fprintf(stderr, "usage: bench_gui_idle [SECONDS]\n");
        return 2;
    }
    char home[] = "/tmp/dorvane-idle-XXXXXX";
    if (mkdtemp(home) == nullptr)
    {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string logPath = std::string(home) + "/Documents/Dorvane/dorvane.log";

    // The simulated gauge: its first line is the device to open; its standard input stays
    // open (a pipe we hold) so it keeps answering.
    int toGauge[2];
    int fromGauge[2];
    if (pipe(toGauge) != 0 || pipe(fromGauge) != 0)
        return 1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toGauge[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromGauge[1], 1);
    posix_spawn_file_actions_addclose(&actions, toGauge[1]);
    posix_spawn_file_actions_addclose(&actions, fromGauge[0]);
    const pid_t gauge = Spawn({GAUGE_PROGRAM}, {}, &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(toGauge[0]);
    close(fromGauge[1]);
    std::string device;
    char c = 0;
    while (read(fromGauge[0], &c, 1) == 1 && c != '\n')
        device += c;
    if (gauge <= 0 || device.empty())
    {
        std::fprintf(stderr, "the simulated gauge did not start\n");
        End(gauge);
        return 1;
    }

    std::vector<std::string> environment = {
        std::string("HOME=") + home, std::string("XDG_CONFIG_HOME=") + home + "/.config",
        std::string("XDG_DATA_HOME=") + home + "/.local/share"};
    const bool display = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
    if (!display)
        environment.emplace_back("QT_QPA_PLATFORM=offscreen");
    const pid_t program = Spawn({DORVANE_PROGRAM, "--port", device}, environment, nullptr);
    if (program <= 0)
    {
        std::fprintf(stderr, "dorvane did not start\n");
        End(gauge);
        return 1;
    }

    // The connect course is over when the log has frames and has not grown for 3 s.
    std::size_t lastSize = 0;
    auto quietSince = Clock::now();
    const auto giveUp = Clock::now() + 60s;
    while (true)
    {
        std::this_thread::sleep_for(200ms);
        const std::string log = ReadFile(logPath);
        if (log.size() != lastSize)
        {
            lastSize = log.size();
            quietSince = Clock::now();
        }
        if (CountOf(log, "Получено") > 0 && Clock::now() - quietSince > 3s)
            break;
        if (Clock::now() > giveUp)
        {
            std::fprintf(stderr, "dorvane did not finish connecting within 60 s\n");
            End(program);
            End(gauge);
            return 1;
        }
    }
    const long framesBefore = CountOf(ReadFile(logPath), "Отправка");

    const auto before = LookAt(program);
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const auto after = LookAt(program);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const long rssKb = Field(ReadFile("/proc/" + std::to_string(program) + "/status"), "VmRSS");
    const long framesDuring = CountOf(ReadFile(logPath), "Отправка") - framesBefore;

    unsigned long long cpuNs = 0;
    long switches = 0;
    std::vector<std::pair<long, std::string>> busiest;
    for (const auto& [tid, look] : after)
    {
        const auto was = before.find(tid);
        const unsigned long long cpu = look.cpuNs - (was != before.end() ? was->second.cpuNs : 0);
        const long woke = look.switches - (was != before.end() ? was->second.switches : 0);
        cpuNs += cpu;
        switches += woke;
        busiest.emplace_back(woke, look.name);
    }
    std::sort(busiest.rbegin(), busiest.rend());

    std::printf("dorvane connected to the simulated gauge, idle for %.1f s (%s):\n", elapsed,
                display ? "on the display" : "off screen");
    std::printf("  CPU share of one core   %.3f %%\n", 100.0 * cpuNs / 1e9 / elapsed);
    std::printf("  wake-ups a second       %.1f  (all %zu threads)\n", switches / elapsed,
                after.size());
    for (std::size_t i = 0; i < busiest.size() && i < 4 && busiest[i].first > 0; ++i)
        std::printf("    %-20s %.1f /s\n", busiest[i].second.c_str(), busiest[i].first / elapsed);
    std::printf("  resident memory         %.1f MiB\n", rssKb / 1024.0);
    std::printf("  frames sent meanwhile   %ld\n", framesDuring);

    End(program);
    close(toGauge[1]);
    End(gauge);
    close(fromGauge[0]);
    const std::string removeHome = std::string("rm -rf '") + home + "'";
    if (std::system(removeHome.c_str()) != 0)
        std::fprintf(stderr, "could not remove %s\n", home);
    return 0;
}

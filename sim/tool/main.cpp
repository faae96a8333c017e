// dorvane-gauge-sim: a simulated gauge on a pseudo-terminal. Prints the slave's path as its
// first line, then takes control lines on standard input (see "help").

#include "sim/ControlLine.h"
#include "sim/SimulatedGauge.h"

#include "dorvane_version.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <poll.h>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>
#include <vector>

using namespace dorvane::link;
using namespace dorvane::sim;

namespace
{
// Printed on --help, and after the error text on stderr for every command-line error.
constexpr const char* kUsage =
    "Usage: dorvane-gauge-sim [--link PATH] [--paced] [--turnaround MS] [--gauge WORDS]...\n"
    "  or:  dorvane-gauge-sim --help | --version\n"
    "  --link PATH       also make a symbolic link PATH to the pseudo-terminal\n"
    "  --paced           send replies at 1200 baud, 11 bits a character\n"
    "  --turnaround MS   wait MS milliseconds before each reply (default 0)\n"
    "  --gauge WORDS     another gauge on the line, as the control line \"gauge add WORDS\"\n"
    "                    (WORDS: \"ADDRESS DEVICE_ID [TAG [MESSAGE]]\")\n"
    "  --help, --version  print this text, or the version, and end\n"
    "The first line printed is the serial device to open. Control lines on standard input;\n"
    "\"help\" lists them. Ends on \"quit\", SIGINT, SIGTERM or SIGHUP.\n";

// Filled by ParseOptions. The defaults are no link (an empty path), replies unpaced and no wait
// before a reply.
struct Options
{
    std::string link;
    bool paced = false;
    int turnaroundMs = 0;
    std::vector<std::string> gauges; // the words of "gauge add", one entry a gauge
};

// False with the reason in `error` when the command line is not understood.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error)
{
    // Starts at 1 to skip the program name. Each option that takes a value consumes the next
    // argument through ++i.
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // A value-taking option in the last place is caught by the branch below, before its own
        // branch could read past argv.
        if (arg == "--paced")
            options.paced = true;
        else if ((arg == "--link" || arg == "--turnaround" || arg == "--gauge") && i + 1 >= argc)
        {
            error = arg + " needs a value";
            return false;
        }
        else if (arg == "--link")
            options.link = argv[++i];
        else if (arg == "--gauge")
            options.gauges.push_back(argv[++i]);
        else if (arg == "--turnaround")
        {
            // The whole text must be digits. "250ms" fails because end stops at 'm', "+5" fails
            // because from_chars takes no plus sign, and "-5" parses but is below 0.
            const std::string value = argv[++i];
            const auto [end, failed] =
                std::from_chars(value.data(), value.data() + value.size(), options.turnaroundMs);
            if (failed != std::errc() || end != value.data() + value.size() ||
                options.turnaroundMs < 0 || options.turnaroundMs > 10000)
            {
                error = "--turnaround needs milliseconds from 0 to 10000";
                return false;
            }
        }
        else
        {
            // This also catches --help or --version given with other arguments, because main
            // honours them only when they stand alone.
            error = "unknown option " + arg;
            return false;
        }
    }
    return true;
}

// An empty reply prints nothing, not a blank line. The flush lets a reader on a pipe see each line
// at once.
void Print(const std::string& text)
{
    if (text.empty())
        return;
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    // --help, -h and --version count only as the sole argument.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
    {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
    {
        std::printf("dorvane-gauge-sim %s\n", DORVANE_VERSION_STRING);
        return 0;
    }
    std::string error;
    if (!ParseOptions(argc, argv, options, error))
    {
        std::fprintf(stderr, "dorvane-gauge-sim: %s\n%s", error.c_str(), kUsage);
        // Exit status is 2 for command-line errors, 1 for failures at run time and 0 otherwise.
        return 2;
    }

    // Signals are taken as events (before any thread starts, so every thread blocks them).
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    // The signals must be blocked before signalfd takes them. Otherwise their default action would
    // end the process and no event would reach the descriptor.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);
    if (signalFd < 0)
    {
        std::fprintf(stderr, "signalfd: %s\n", std::strerror(errno));
        return 1;
    }
    // A write to a closed pipe then returns an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    SimulatedGauge gauge;
    gauge.SetPacing(options.paced, options.turnaroundMs);
    for (const std::string& words : options.gauges)
    {
        std::string reply;
        // Each --gauge value goes through the same parser as a typed control line. Any outcome but
        // Done is refused, with the parser's reply as the reason.
        if (ApplyControlLine(gauge, "gauge add " + words, reply) != ControlOutcome::Done)
        {
            std::fprintf(stderr, "dorvane-gauge-sim: --gauge %s: %s\n%s", words.c_str(),
                         reply.c_str(), kUsage);
            return 2;
        }
    }
    // The link path is empty when --link was not given.
    if (!gauge.Start(options.link))
    {
        std::fprintf(stderr, "dorvane-gauge-sim: %s\n", gauge.LastError().c_str());
        return 1;
    }
    // The slave path must be the first line printed, since the caller reads it to find the device.
    Print(gauge.SlavePath());

    bool inputOpen = true;
    std::string pending;
    for (;;)
    {
        // A descriptor of -1 makes poll skip that entry, so after end of input the loop waits on
        // signals alone, with no timeout.
        pollfd fds[2] = {{signalFd, POLLIN, 0}, {inputOpen ? STDIN_FILENO : -1, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            break;
        }
        // A pending signal ends the loop even when input is also ready. The signal is never read
        // from its descriptor.
        if (fds[0].revents & POLLIN)
            break;
        // POLLHUP and POLLERR are accepted so that a closed input is still read, returns 0 and
        // sets inputOpen to false.
        if (!(fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        char buffer[512];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0)
        {
            inputOpen = false; // end of input: keep answering until a signal
            continue;
        }
        // pending keeps partial lines across reads. For example, "gauge ad" followed by "d 5 7\n"
        // is applied as one line.
        pending.append(buffer, static_cast<std::size_t>(n));
        bool quit = false;
        std::size_t newline;
        // Every complete line is applied in order until one asks to quit; later lines are dropped.
        // Text after the last newline waits in pending, so a final line with no newline is never
        // applied.
        while (!quit && (newline = pending.find('\n')) != std::string::npos)
        {
            std::string reply;
            quit = ApplyControlLine(gauge, std::string_view(pending).substr(0, newline), reply) ==
                   ControlOutcome::Quit;
            pending.erase(0, newline + 1);
            Print(reply);
        }
        if (quit)
            break;
    }
    // Reached on quit, on a signal and on a poll failure, so the gauge is stopped on every path
    // after a successful Start.
    gauge.Stop();
    ::close(signalFd);
    return 0;
}

// What a connected link costs while nothing is asked of it. The simulated gauge runs as its
// own process (dorvane-gauge-sim), so only the link is measured. After the connect course the
// link idles for the given time (default 20 s); printed are this process's CPU time over that
// time, its share of one core, and the wake-ups a second of every thread but the main one
// (the link's worker), counted as context switches in /proc. In the same run, the same figures
// for a child process that only sleeps, for comparison.
//
//   bench_link_idle [SECONDS]

#include "link/HartLink.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace dorvane::link;

namespace
{
using Clock = std::chrono::steady_clock;

double CpuSeconds(const rusage& u)
{
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long SwitchesOf(const std::string& statusPath)
{
    std::ifstream in(statusPath);
    std::string line;
    long total = 0;
    while (std::getline(in, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
            line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
            total += std::atol(line.c_str() + line.find(':') + 1);
    return total;
}

// Context switches of every thread of this process except the main one.
long OtherThreadSwitches()
{
    long total = 0;
    const std::string self = std::to_string(getpid());
    DIR* dir = opendir("/proc/self/task");
    if (!dir)
        return -1;
    while (dirent* e = readdir(dir))
    {
        const std::string tid = e->d_name;
        if (tid == "." || tid == ".." || tid == self)
            continue;
        total += SwitchesOf("/proc/self/task/" + tid + "/status");
    }
    closedir(dir);
    return total;
}

struct Gauge
{
    pid_t pid = -1;
    std::string device;
};

// Starts dorvane-gauge-sim and reads the device it prints first.
Gauge StartGauge()
{
    int out[2];
    if (pipe(out) != 0)
        return {};
    Gauge g;
    g.pid = fork();
    if (g.pid == 0)
    {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        // Standard input stays open (the parent's), so the gauge keeps answering.
        execl(DORVANE_GAUGE_SIM, DORVANE_GAUGE_SIM, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n')
        g.device += c;
    close(out[0]);
    return g;
}

void Print(const char* who, double cpu, double seconds, long switches)
{
    std::printf("%-26s CPU %.4f s over %.1f s = %.3f %% of one core, %.2f wake-ups/s\n", who, cpu,
                seconds, 100.0 * cpu / seconds, switches / seconds);
}
} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
    const Gauge gauge = StartGauge();
    if (gauge.pid <= 0 || gauge.device.empty())
    {
        std::fprintf(stderr, "could not start %s\n", DORVANE_GAUGE_SIM);
        return 1;
    }

    int result = 0;
    {
        HartLink link;
        link.SetDevicePath(gauge.device);
        link.Connect();
        const auto until = Clock::now() + std::chrono::seconds(30);
        while (!(link.Status() == LinkStatus::Idle && link.PendingCount() == 0) &&
               Clock::now() < until && link.Status() < LinkStatus::NoResponse)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (link.Status() != LinkStatus::Idle)
        {
            std::fprintf(stderr, "the link did not reach idle (status %d)\n",
                         LinkStatusCode(link.Status()));
            result = 1;
        }
        else
        {
            std::printf("Connected to the simulated gauge on %s; idle for %d s\n", gauge.device.c_str(),
                        seconds);
            rusage before{};
            getrusage(RUSAGE_SELF, &before);
            const long switchesBefore = OtherThreadSwitches();
            const auto start = Clock::now();
            std::this_thread::sleep_for(std::chrono::seconds(seconds));
            const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
            rusage after{};
            getrusage(RUSAGE_SELF, &after);
            const long switches = OtherThreadSwitches() - switchesBefore;
            Print("idle link (this process)", CpuSeconds(after) - CpuSeconds(before), elapsed,
                  switches);
        }
        link.Shutdown();
    }
    kill(gauge.pid, SIGTERM);
    waitpid(gauge.pid, nullptr, 0);
    if (result != 0)
        return result;

    // The same for a process that does nothing but sleep.
    const auto start = Clock::now();
    const pid_t sleeper = fork();
    if (sleeper == 0)
    {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    wait4(sleeper, &status, 0, &usage);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    Print("sleeping process", CpuSeconds(usage), elapsed, usage.ru_nvcsw + usage.ru_nivcsw);
    return 0;
}

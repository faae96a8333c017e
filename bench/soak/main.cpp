// Soak under line noise. Dumps: dorvane-cli runs `dump` against dorvane-gauge-sim (its own
// process) once on a clean line for the reference, then N times with the noise on; a run is
// right when it exits 0 with the reference's output, an honest failure when it exits
// non-zero, and wrong when it exits 0 with anything else. Saves: a 40-point calibration with
// new values each time, saved through the link into an in-process simulated gauge with the
// same noise; right when the link confirms it and the gauge holds it, honest when the link
// reports it as not confirmed, wrong when confirmed but the gauge holds something else.
//
//   bench_soak [--dumps N] [--saves N] [--noise PERCENT]     (defaults 100, 100, 1)
//
// Exit status 1 when any run was wrong, 2 when the set-up failed.

#include "link/HartLink.h"
#include "sim/SimulatedGauge.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace dorvane::link;
using namespace dorvane::sim;

namespace
{
using Clock = std::chrono::steady_clock;

// `seconds` holds one duration per run. Print sorts a copy and takes the upper middle value as the
// median, so with four runs it is s[2].
struct Tally
{
    int runs = 0;
    int right = 0;
    int honest = 0;
    int wrong = 0;
    std::vector<double> seconds;

    void Print(const char* what) const
    {
        std::vector<double> s = seconds;
        std::sort(s.begin(), s.end());
        const double median = s.empty() ? 0 : s[s.size() / 2];
        const double worst = s.empty() ? 0 : s.back();
        std::printf("%-6s runs %d, right %d, honest failures %d, wrong with success %d; "
                    "median %.2f s, worst %.2f s\n",
                    what, runs, right, honest, wrong, median, worst);
    }
};

// `status` stays -1 when the pipe could not be made.
struct Child
{
    int status = -1;
    std::string out;
};

// A dump without its "savedAt" line: the time of each run is its own.
std::string WithoutTime(const std::string& dump)
{
    // Removes the text from the line break before the key up to, but not including, the next line
    // break, so one line and one break go. Example: "a\n\"savedAt\": 1\nb" becomes "a\nb". If the
    // key sits on the first line, everything before it goes too.
    const std::size_t at = dump.find("\"savedAt\":");
    if (at == std::string::npos)
        return dump;
    const std::size_t begin = dump.rfind('\n', at);
    const std::size_t end = dump.find('\n', at);
    return dump.substr(0, begin == std::string::npos ? 0 : begin) +
           (end == std::string::npos ? std::string() : dump.substr(end));
}

// Runs a program to its end, with its standard output captured.
Child RunCaptured(const std::vector<std::string>& args, const std::string& home)
{
    // Standard output goes to the pipe and standard error to /dev/null. HOME points at the
    // temporary folder and the XDG variables are removed, so the program's files land there. execv
    // does no PATH search, so args[0] must be a path. The exit status is reported as is, or as 128
    // plus the signal number when a signal ended the program. A failed exec shows as 127.
    int out[2];
    if (pipe(out) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0)
    {
        dup2(out[1], STDOUT_FILENO);
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDERR_FILENO);
        close(out[0]);
        close(out[1]);
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DOCUMENTS_DIR");
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    Child child;
    char buffer[4096];
    ssize_t n;
    // The output is read to the end before waitpid, so a child that writes more than the pipe
    // holds is not left blocked.
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        child.out.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    child.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return child;
}

// The simulator is driven through its standard input (`control`) and read through its standard
// output (`replies`). The first line it prints is the device to open.
struct GaugeProcess
{
    pid_t pid = -1;
    int control = -1; // its standard input
    int replies = -1; // its standard output
    std::string device;

    bool Start()
    {
        int in[2];
        int out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return false;
        pid = fork();
        if (pid == 0)
        {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            close(in[1]);
            close(out[0]);
            execl(DORVANE_GAUGE_SIM, DORVANE_GAUGE_SIM, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        control = in[1];
        replies = out[0];
        device = ReadLine();
        // Start fails when the first line is empty, which includes the simulator closing its
        // output straight away.
        return !device.empty();
    }
    std::string ReadLine() const
    {
        std::string line;
        char c;
        while (read(replies, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }
    // Sends a control line and returns its answer.
    std::string Control(const std::string& line) const
    {
        const std::string text = line + "\n";
        // A short write returns an empty answer, and callers treat that as a refusal.
        if (write(control, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            return "";
        return ReadLine();
    }
    void Stop()
    {
        if (pid > 0)
        {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        // The pipes are closed after the process has been waited for.
        close(control);
        close(replies);
    }
};

int Number(const char* text)
{
    // Negative and non-numeric values become 0, which skips that part of the soak.
    return std::max(0, std::atoi(text));
}

bool Dumps(int count, double noise, const std::string& home, Tally& tally)
{
    GaugeProcess gauge;
    if (!gauge.Start())
    {
        std::fprintf(stderr, "could not start %s\n", DORVANE_GAUGE_SIM);
        return false;
    }
    const std::vector<std::string> args = {DORVANE_CLI, "--port", gauge.device, "--wait", "120",
                                           "dump"};
    // The reference run happens before any noise is switched on, so it is the output every noisy
    // run is compared with.
    const Child reference = RunCaptured(args, home);
    if (reference.status != 0)
    {
        std::fprintf(stderr, "the reference dump on a clean line failed (exit %d)\n",
                     reference.status);
        gauge.Stop();
        return false;
    }
    char line[64];
    std::snprintf(line, sizeof line, "line-noise %g", noise);
    // Noise counts as switched on only when the answer begins with "ok".
    if (gauge.Control(line).rfind("ok", 0) != 0)
    {
        std::fprintf(stderr, "the simulated gauge refused \"%s\"\n", line);
        gauge.Stop();
        return false;
    }
    for (int i = 0; i < count; ++i)
    {
        const auto start = Clock::now();
        const Child run = RunCaptured(args, home);
        // The time covers the whole process, start-up included.
        tally.seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        ++tally.runs;
        // A non-zero exit counts as honest whatever the output. A zero exit counts as right only
        // when the output matches the reference once the savedAt lines are removed from both.
        if (run.status != 0)
            ++tally.honest;
        else if (WithoutTime(run.out) == WithoutTime(reference.out))
            ++tally.right;
        else
            ++tally.wrong;
    }
    gauge.Stop();
    return true;
}

bool Saves(int count, double noise, Tally& tally)
{
    SimulatedGauge gauge;
    if (!gauge.Start())
    {
        std::fprintf(stderr, "simulated gauge: %s\n", gauge.LastError().c_str());
        return false;
    }
    HartLink link;
    link.SetDevicePath(gauge.SlavePath());
    const auto idle = [&link](std::chrono::seconds bound)
    {
        const auto until = Clock::now() + bound;
        while (!(link.Status() == LinkStatus::Idle && link.PendingCount() == 0))
        {
            if (Clock::now() > until || link.Status() >= LinkStatus::NoResponse)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    };
    link.Connect();
    if (!idle(std::chrono::seconds(60)))
    {
        std::fprintf(stderr, "could not connect to the in-process gauge\n");
        return false;
    }
    // Noise is set only after the connect course has finished, with a fixed seed.
    gauge.SetLineNoiseSeed(20261216);
    gauge.SetLineNoise(noise);
    for (int run = 0; run < count; ++run)
    {
        DeviceImage written = link.ImageCopy();
        written.calibration.pointCount = kPointCapacity;
        // K0 and every point depend on `run`, so each save differs from the previous one and from
        // what the gauge already holds.
        written.calibration.K0 = -4000.0f - run;
        for (int i = 0; i < kPointCapacity; ++i)
            written.points[i] = {9000.0f + 10.0f * i + run, 1400.0f + i, 50.0f * i + run, 0};
        const auto start = Clock::now();
        link.SaveCalibration(written.calibration,
                             std::vector<DevicePoint>(written.points,
                                                      written.points + kPointCapacity));
        // A generous bound, so a save slowed by retries is not cut short.
        const bool finished = idle(std::chrono::seconds(600));
        tally.seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        ++tally.runs;
        const DeviceImage held = gauge.Store().image;
        // pointCount, K0 and every point slot are compared.
        bool same = held.calibration.pointCount == written.calibration.pointCount &&
                    held.calibration.K0 == written.calibration.K0;
        for (int i = 0; i < kPointCapacity; ++i)
            same = same && held.points[i] == written.points[i];
        const bool confirmed = link.LastCalibrationSave() == CalibrationSaveState::Confirmed;
        // A save that did not finish, or was not confirmed, counts as honest even when the gauge
        // happens to hold the right data.
        if (!finished || !confirmed)
            ++tally.honest;
        else if (same)
            ++tally.right;
        else
            ++tally.wrong;
        if (!finished)
        {
            // After an unfinished save the link is connected again before the next run; the result
            // of that wait is not checked.
            link.Connect();
            idle(std::chrono::seconds(120));
        }
    }
    link.Shutdown();
    gauge.Stop();
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    int dumps = 100;
    int saves = 100;
    double noise = 1.0;
    // Options are read in pairs, so a lone trailing argument is ignored. An unknown option ends
    // the run with status 2.
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp(argv[i], "--dumps") == 0)
            dumps = Number(argv[i + 1]);
        else if (std::strcmp(argv[i], "--saves") == 0)
            saves = Number(argv[i + 1]);
        else if (std::strcmp(argv[i], "--noise") == 0)
            noise = std::atof(argv[i + 1]);
        else
        {
            std::fprintf(stderr, "usage: %s [--dumps N] [--saves N] [--noise PERCENT]\n", argv[0]);
            return 2;
        }
    }
    char home[] = "/tmp/dorvane-soak-XXXXXX";
    if (!mkdtemp(home))
        return 2;

    std::printf("Line noise %g %% of reply bytes\n", noise);
    Tally dumpTally;
    Tally saveTally;
    // If the dumps fail to set up, the saves are not run, and the result is status 2.
    const bool ok = (dumps == 0 || Dumps(dumps, noise, home, dumpTally)) &&
                    (saves == 0 || Saves(saves, noise, saveTally));
    if (dumps > 0)
        dumpTally.Print("dump");
    if (saves > 0)
        saveTally.Print("save");
    std::error_code removeError;
    std::filesystem::remove_all(home, removeError);
    if (!ok)
        return 2;
    // The exit status is 1 when either part had a wrong run.
    return dumpTally.wrong + saveTally.wrong > 0 ? 1 : 0;
}

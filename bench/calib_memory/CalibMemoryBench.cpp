// Memory of the calibration dialog over hours of live readings, in accelerated time. The
// simulated gauge runs as its own process (dorvane-gauge-sim, a little noise on the weight), so
// only the program's side is measured. The dialog's own timer stays off; a fast timer calls the
// dialog's tick handler each time the previous live reading has been answered, so every tick
// finds a fresh reading as the 500 ms timer does in the field, and the charts repaint through
// the event loop as after a real tick. Each tick counts as 500 ms of dialog time.
//
// After a warm-up (of dialog time, and at least a minute of the clock), every few minutes of
// dialog time it samples the resident set (/proc/self/statm), the heap in use
// (mallinfo2().uordblks, all arenas) and the blocks the allocator mapped on their own
// (hblkhd), and fits a least-squares line to each: the slope in KiB per hour of dialog time.
//
//   dorvane-calib-memory-bench [--hours H] [--warmup-minutes M] [--sample-minutes S] [--trim]
//                              [--in-process] [--real-time] [--verbose]
//   defaults: 8 hours, 30 minutes of warm-up, a sample every 5 minutes
//
// --trim calls malloc_trim(0) before each sample: what the allocator keeps free but mapped then
// leaves the resident figure, which tells kept-but-free memory from growth in use.
// --in-process runs the simulated gauge inside this process, as the program's simulated mode
// does; its memory then counts too.
// --real-time ticks every 500 ms of the clock whether or not the last reading was answered,
// as the dialog's own timer does (dialog time is then the time of the clock).
// --verbose prints every sample.

#include "calib/CalibrationSettings.h"
#include "calib/qt/CalibDialog.h"
#include "chart/qt/ChartWidget.h"
#include "link/HartLink.h"
#include "sim/SimulatedGauge.h"

#include "../common/Spawn.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

#include <malloc.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace dorvane::calib;
using namespace dorvane::calib::ui;
using namespace dorvane::certificate;
using namespace dorvane::chart::ui;
using namespace dorvane::link;
using namespace dorvane::sim;
using namespace dorvane::widgets;

namespace
{
struct Sample
{
    double hours = 0; // dialog time
    double rssKiB = 0;
    double heapKiB = 0;
    double mappedKiB = 0;
};

double RssKiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024.0);
}

// Heap in use in all arenas, and in blocks the allocator mapped on their own (large blocks,
// which uordblks leaves out).
double HeapKiB()
{
    return mallinfo2().uordblks / 1024.0;
}

double MappedKiB()
{
    return mallinfo2().hblkhd / 1024.0;
}

// Least-squares slope of y over x.
double Slope(const std::vector<Sample>& s, double Sample::*y)
{
    const double n = static_cast<double>(s.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const Sample& p : s)
    {
        sx += p.hours;
        sy += p.*y;
        sxx += p.hours * p.hours;
        sxy += p.hours * (p.*y);
    }
    const double d = n * sxx - sx * sx;
    return d == 0 ? 0 : (n * sxy - sx * sy) / d;
}

// Counts paint events of a widget.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

int Usage()
{
    std::fprintf(stderr, "usage: dorvane-calib-memory-bench [--hours H] [--warmup-minutes M] "
                         "[--sample-minutes S] [--trim] [--in-process] [--real-time] "
                         "[--verbose]\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    double hours = 8;
    double warmupMinutes = 30;
    double sampleMinutes = 5;
    bool trim = false;
    bool verbose = false;
    bool inProcess = false;
    bool realTime = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--hours" && hasValue)
            hours = std::atof(argv[++i]);
        else if (arg == "--warmup-minutes" && hasValue)
            warmupMinutes = std::atof(argv[++i]);
        else if (arg == "--sample-minutes" && hasValue)
            sampleMinutes = std::atof(argv[++i]);
        else if (arg == "--trim")
            trim = true;
        else if (arg == "--verbose")
            verbose = true;
        else if (arg == "--in-process")
            inProcess = true;
        else if (arg == "--real-time")
            realTime = true;
        else
            return Usage();
    }
    if (!(hours > 0) || !(warmupMinutes >= 0) || !(sampleMinutes > 0) ||
        warmupMinutes >= hours * 60)
        return Usage();

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // The simulated gauge, inside this process as the program's simulated mode runs it, or
    // as dorvane-gauge-sim: its first line is the device to open; its standard input stays
    // open (a pipe we hold) for control lines.
    SimulatedGauge inside;
    int toGauge[2] = {-1, -1};
    int fromGauge[2] = {-1, -1};
    pid_t gauge = 0;
    std::string device;
    if (inProcess)
    {
        inside.SetNoise(0.3);
        if (!inside.Start())
        {
            std::fprintf(stderr, "simulated gauge: %s\n", inside.LastError().c_str());
            return 1;
        }
        device = inside.SlavePath();
    }
    else
    {
        if (pipe(toGauge) != 0 || pipe(fromGauge) != 0)
            return 1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toGauge[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromGauge[1], 1);
        posix_spawn_file_actions_addclose(&actions, toGauge[1]);
        posix_spawn_file_actions_addclose(&actions, fromGauge[0]);
        gauge = Spawn({GAUGE_PROGRAM}, {}, &actions);
        posix_spawn_file_actions_destroy(&actions);
        close(toGauge[0]);
        close(fromGauge[1]);
        char c = 0;
        while (read(fromGauge[0], &c, 1) == 1 && c != '\n')
            device += c;
        if (gauge <= 0 || device.empty())
        {
            std::fprintf(stderr, "the simulated gauge did not start\n");
            End(gauge);
            return 1;
        }
        const std::string noise = "noise 0.3\n";
        if (write(toGauge[1], noise.data(), noise.size()) != static_cast<ssize_t>(noise.size()))
            std::fprintf(stderr, "could not set the gauge's noise\n");
    }

    HartLink link;
    link.SetDevicePath(device);
    link.Connect();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(link.Status() == LinkStatus::Idle && link.PendingCount() == 0))
    {
        if (std::chrono::steady_clock::now() > until)
        {
            std::fprintf(stderr, "the link did not read the gauge (status %d)\n",
                         LinkStatusCode(link.Status()));
            link.Shutdown();
            End(gauge);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    CalibrationSettings settings;
    CalibDialog dialog(link, settings, {}, nullptr, 0);
    dialog.show();
    PaintCounter strainPaints, tempPaints;
    dialog.StrainChart().installEventFilter(&strainPaints);
    dialog.TempChart().installEventFilter(&tempPaints);

    const double tickHours = CalibDialog::kTickMs / 3'600'000.0;
    const long totalTicks = std::lround(hours / tickHours);
    const long warmupTicks = std::lround(warmupMinutes / 60 / tickHours);
    // The warm-up also lasts a minute of the clock: Qt lets go of font engines it has not used
    // for a while on a timer of its own, a one-off drop that is no part of a trend.
    constexpr qint64 kWarmupClockMs = 60'000;
    long sampleFrom = -1; // the tick the warm-up ended with
    const long sampleTicks = std::max(1L, std::lround(sampleMinutes / 60 / tickHours));
    long ticks = 0;
    long busy = 0;
    std::uint64_t lastAnswered = 0;
    long staleTicks = 0;
    std::vector<Sample> samples;

    QElapsedTimer wall;
    wall.start();
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout,
                     [&]
                     {
                         // The previous request not answered yet: a real tick comes 500 ms
                         // later, by when it has been.
                         if (!realTime && link.PendingCount() > 0)
                         {
                             ++busy;
                             return;
                         }
                         const std::uint64_t answered = link.LatestLive().answered;
                         if (answered == lastAnswered)
                             ++staleTicks;
                         lastAnswered = answered;
                         dialog.OnTimer();
                         ++ticks;
                         if (sampleFrom < 0 && ticks >= warmupTicks &&
                             wall.elapsed() >= kWarmupClockMs)
                             sampleFrom = ticks;
                         if (sampleFrom >= 0 && (ticks - sampleFrom) % sampleTicks == 0)
                         {
                             if (trim)
                                 malloc_trim(0);
                             const Sample s{ticks * tickHours, RssKiB(), HeapKiB(), MappedKiB()};
                             samples.push_back(s);
                             if (verbose)
                                 std::printf("%8.3f h  rss %9.0f KiB  heap %9.1f KiB  mapped "
                                             "%7.1f KiB\n",
                                             s.hours, s.rssKiB, s.heapKiB, s.mappedKiB);
                             std::fflush(stdout);
                         }
                         if (ticks >= totalTicks)
                             app.quit();
                     });
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.start(realTime ? CalibDialog::kTickMs : 1);
    app.exec();
    ticker.stop();
    const double wallSeconds = wall.nsecsElapsed() / 1e9;

    std::string command;
    for (int i = 0; i < argc; ++i)
        command += (i ? " " : "") + std::string(argv[i]);
    std::printf("command: %s\n", command.c_str());
    std::printf("dialog time %.2f h (%ld ticks of %d ms) in %.1f s; %ld ticks without a fresh "
                "reading; chart paints %d and %d\n",
                ticks * tickHours, ticks, CalibDialog::kTickMs, wallSeconds, staleTicks,
                strainPaints.paints, tempPaints.paints);
    if (samples.size() < 2)
        std::printf("too few samples after the warm-up for a slope: run longer\n");
    else
    {
        const Sample& first = samples.front();
        const Sample& last = samples.back();
        std::printf("after %.1f h of warm-up, %zu samples%s:\n", sampleFrom * tickHours,
                    samples.size(), trim ? " (malloc_trim before each)" : "");
        std::printf("  resident  %9.0f -> %9.0f KiB, slope %8.1f KiB/h\n", first.rssKiB,
                    last.rssKiB, Slope(samples, &Sample::rssKiB));
        std::printf("  heap used %9.1f -> %9.1f KiB, slope %8.1f KiB/h\n", first.heapKiB,
                    last.heapKiB, Slope(samples, &Sample::heapKiB));
        std::printf("  mapped    %9.1f -> %9.1f KiB, slope %8.1f KiB/h (blocks mapped on their "
                    "own)\n",
                    first.mappedKiB, last.mappedKiB, Slope(samples, &Sample::mappedKiB));
    }
    link.Shutdown();
    inside.Stop();
    End(gauge);
    close(toGauge[1]);
    close(fromGauge[0]);
    return 0;
}

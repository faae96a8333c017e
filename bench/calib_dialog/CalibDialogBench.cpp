// The calibration dialog open and live on the simulated gauge (a pseudo-terminal, a little
// noise on the weight), ticking every 500 ms as in the field. Reports the process's and the
// interface thread's share of one core over the run, and the time of one tick including the
// synchronous repaint of both charts (median and worst). Optionally grabs the dialog to a PNG.
//   dorvane-calib-dialog-bench [seconds, default 30] [picture.png]

#include "calib/CalibrationSettings.h"
#include "calib/qt/CalibDialog.h"
#include "chart/qt/ChartWidget.h"
#include "link/HartLink.h"
#include "sim/SimulatedGauge.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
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
double Seconds(const timeval& t)
{
    return t.tv_sec + t.tv_usec / 1e6;
}

double ProcessCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return Seconds(u.ru_utime) + Seconds(u.ru_stime);
}

double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const char* picture = argc > 2 ? argv[2] : nullptr;

    SimulatedGauge gauge;
    gauge.SetNoise(0.3);
    if (!gauge.Start())
    {
        std::fprintf(stderr, "simulated gauge: %s\n", gauge.LastError().c_str());
        return 1;
    }
    HartLink link;
    link.SetDevicePath(gauge.SlavePath());
    link.Connect();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(link.Status() == LinkStatus::Idle && link.PendingCount() == 0))
    {
        if (std::chrono::steady_clock::now() > until)
        {
            std::fprintf(stderr, "the link did not read the gauge (status %d)\n",
                         LinkStatusCode(link.Status()));
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    CalibrationSettings settings;
    // The dialog's own timer stays off; this one ticks at the same period and times each tick
    // with both chart repaints, which a real tick leaves to the next paint event.
    CalibDialog dialog(link, settings, {}, nullptr, 0);
    dialog.show();

    std::vector<double> tickMs;
    int skipped = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout,
                     [&]
                     {
                         if (link.PendingCount() > 0)
                             ++skipped;
                         QElapsedTimer t;
                         t.start();
                         dialog.OnTimer();
                         dialog.StrainChart().repaint();
                         dialog.TempChart().repaint();
                         tickMs.push_back(t.nsecsElapsed() / 1e6);
                     });

    const double cpu0 = ProcessCpuSeconds();
    const double ui0 = ThreadCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    ticker.start(CalibDialog::kTickMs);
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    app.exec();
    ticker.stop();
    const double wallSeconds = wall.nsecsElapsed() / 1e9;
    const double cpu = ProcessCpuSeconds() - cpu0;
    const double ui = ThreadCpuSeconds() - ui0;

    if (picture != nullptr)
    {
        if (!dialog.grab().save(QString::fromLocal8Bit(picture)))
            std::fprintf(stderr, "could not write %s\n", picture);
    }

    std::vector<double> sorted = tickMs;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted.empty() ? 0 : sorted[sorted.size() / 2];
    const double worst = sorted.empty() ? 0 : sorted.back();
    std::printf("calibration dialog live for %.1f s: %zu ticks (%d found the queue busy), "
                "%d samples in the strain window\n",
                wallSeconds, tickMs.size(), skipped, dialog.StrainWindow().SampleCount());
    std::printf("cpu share of one core: whole process %.2f %%, interface thread %.2f %%\n",
                100.0 * cpu / wallSeconds, 100.0 * ui / wallSeconds);
    std::printf("one tick with both chart repaints: median %.3f ms, worst %.3f ms\n", median,
                worst);
    link.Shutdown();
    gauge.Stop();
    return 0;
}

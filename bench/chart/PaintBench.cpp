// Paint times of the chart window, off screen: the calibration dialog's live chart (four series
// of 15 and 10 points, closed frame, rotated title) and a chart of 100,000 points.
//   dorvane-chart-paint-bench [frames of the small chart] [frames of the large chart]

#include "chart/qt/AutoCtrl.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <numeric>
#include <vector>

using namespace dorvane::chart;
using namespace dorvane::chart::ui;

namespace
{
struct Frames
{
    std::vector<double> wall; // microseconds per frame, clock on the wall
    std::vector<double> cpu;  // microseconds per frame, this thread's processor time
};

double ThreadCpuMicroseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

void Report(const char* name, Frames f)
{
    std::sort(f.wall.begin(), f.wall.end());
    std::sort(f.cpu.begin(), f.cpu.end());
    auto mean = [](const std::vector<double>& v)
    { return std::accumulate(v.begin(), v.end(), 0.0) / v.size(); };
    auto at = [](const std::vector<double>& v, double q)
    { return v[static_cast<std::size_t>(q * (v.size() - 1))]; };
    std::printf("%-34s frames %5zu | wall: median %9.1f us  p95 %9.1f us  mean %9.1f us"
                " | cpu: median %9.1f us  mean %9.1f us\n",
                name, f.wall.size(), at(f.wall, 0.5), at(f.wall, 0.95), mean(f.wall),
                at(f.cpu, 0.5), mean(f.cpu));
}

// Paints the chart frames times; the owner's update runs between paints, untimed.
template <class Update> Frames Time(AutoCtrl& chart, int frames, Update update)
{
    Frames f;
    for (int i = 0; i < frames; ++i)
    {
        update(i);
        const double c0 = ThreadCpuMicroseconds();
        const auto t0 = std::chrono::steady_clock::now();
        chart.PaintPicture();
        const auto t1 = std::chrono::steady_clock::now();
        f.cpu.push_back(ThreadCpuMicroseconds() - c0);
        f.wall.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    return f;
}

int Arg(int argc, char** argv, int i, int fallback)
{
    return argc > i ? std::max(1, std::atoi(argv[i])) : fallback;
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int smallFrames = Arg(argc, argv, 1, 2000);
    const int largeFrames = Arg(argc, argv, 2, 30);

    // The live chart as the calibration dialog sets it up, at its placeholder's size.
    {
        AutoCtrl chart;
        chart.resize(428, 151);
        chart.style_ = 8;
        chart.yTitle_ = "Код тензодатчика";
        chart.titleColor_ = gdi::RGB(0, 0, 255);
        chart.zoomButton_ = AutoCtrl::kZoomLeftButton;
        chart.titleFont_ = gdi::LOGFONT{};
        chart.titleFont_.height = -11;
        chart.titleFont_.charSet = gdi::RUSSIAN_CHARSET;
        std::vector<double> samples(15), mean(10), upper(10), lower(10);
        const gdi::COLORREF colours[] = {gdi::RGB(7, 0, 224), gdi::RGB(17, 230, 0),
                                         gdi::RGB(0, 199, 16), gdi::RGB(0, 199, 16)};
        std::vector<double>* arrays[] = {&samples, &mean, &upper, &lower};
        chart.graphs_.SetSize(4);
        for (int s = 0; s < 4; ++s)
        {
            AutoGraph& g = chart.graphs_[s];
            g.color_ = colours[s];
            g.lineType_ = AutoGraph::kLineStraight;
            g.pY_ = arrays[s]->data();
            g.count_ = static_cast<int>(arrays[s]->size());
            g.xStart_ = s == 0 ? 1.0 : 5.0;
            // The dialog binds the last ten means over x = count - 10 .. count: a step of 10/9.
            g.xStep_ = s == 0 ? 1.0 : 10.0 / 9;
            g.UpdateAccessors();
        }
        // Every frame new readings slide in, as the dialog's timer writes them.
        auto update = [&](int frame)
        {
            for (int i = 0; i < 15; ++i)
                samples[i] = 12345.6 + 3.0 * std::sin(0.7 * (frame + i)) + 0.01 * frame;
            for (int i = 0; i < 10; ++i)
            {
                mean[i] = 12345.6 + 0.01 * frame + 0.2 * std::sin(0.1 * (frame + i));
                upper[i] = mean[i] + 2.5;
                lower[i] = mean[i] - 2.5;
            }
            chart.backColor_ = chart.presetBack_[(frame / 10) % 2 ? 2 : 0];
        };
        Report("live chart 428x151, 4 series", Time(chart, smallFrames, update));
    }

    // 100,000 points, drawn as one straight polyline.
    {
        constexpr int kPoints = 100'000;
        AutoCtrl chart;
        chart.resize(1000, 600);
        chart.style_ = 15;
        chart.xTitle_ = "Sample";
        chart.yTitle_ = "Code";
        std::vector<double> ys(kPoints);
        for (int i = 0; i < kPoints; ++i)
            ys[i] = 1000 * std::sin(i * 0.0005) + 50 * std::sin(i * 0.37) + (i % 7) * 3.0;
        chart.graphs_.SetSize(1);
        AutoGraph& g = chart.graphs_[0];
        g.color_ = gdi::RGB(7, 0, 224);
        g.pY_ = ys.data();
        g.count_ = kPoints;
        g.UpdateAccessors();
        Report("100000 points 1000x600, polyline", Time(chart, largeFrames, [](int) {}));
        // The same with circle markers on every point.
        chart.graphs_[0].markerStyle_ = AutoGraph::kMarkerCircle;
        chart.graphs_[0].markerSize_ = 2;
        Report("100000 points 1000x600, + markers", Time(chart, largeFrames, [](int) {}));
        // Zoomed in on a tenth: most segments fall outside and are clipped.
        chart.graphs_[0].markerStyle_ = AutoGraph::kMarkerNone;
        chart.ZoomTo(45000, -800, 55000, 800);
        Report("100000 points 1000x600, zoomed", Time(chart, largeFrames, [](int) {}));
    }
    return 0;
}

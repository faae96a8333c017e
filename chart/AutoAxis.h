#pragma once

#include <vector>

#include "chart/AutoCoordObject.h"
#include "chart/AutoGraphArray.h"

namespace dorvane::chart
{

// The axis: the series, colours and style, tick state and label font. Draws the plot.
class AutoAxis : public AutoCoordObject
{
public:
    // style_ bits.
    static constexpr unsigned kGridX = 1;
    static constexpr unsigned kGridY = 2;
    static constexpr unsigned kMirrorTicks = 4;
    static constexpr unsigned kClosedFrame = 8;

    int xDigits_ = 3;
    int yDigits_ = 3;
    AutoGraphArray graphs_;
    gdi::COLORREF axisColor_ = gdi::RGB(0, 0, 0);
    gdi::COLORREF gridColor_ = gdi::RGB(191, 191, 191);
    gdi::COLORREF plotColor_ = gdi::RGB(255, 255, 255);
    unsigned style_ = 0; // open frame, ticks outside, no grid until the owner sets it
    double xTickStep_ = 1;
    double yTickStep_ = 1;
    double xFirstTick_ = 0;
    double xLastTick_ = 0;
    double yFirstTick_ = 0;
    double yLastTick_ = 0;
    bool xRangeDone_ = false;
    bool yRangeDone_ = false;
    int tickLen_ = 4;
    int tickOut_ = 2;
    int labelGap_ = 2;
    gdi::LOGFONT labelFont_ = gdi::PointFont("Arial", 80);

    // Automatic ranges over all series (computed once per paint, then returned as stored).
    void ComputeRangeX(double& min, double& max);
    void ComputeRangeY(double& min, double& max);
    // Widens a range narrower than 10^-digits of its magnitude (or empty) around its middle.
    static void EnsureMinimumRange(double& min, double& max, int digits);

    // Tick layout for rect_ in the label font selected in pDC_; return the widest label.
    int FitTicksX();
    int FitTicksY();
    // Tick length, overhang and label gap from the font selected in pDC_.
    void UpdateTickMetrics();

    std::vector<double> XTicks() const;
    std::vector<double> YTicks() const;

    void DrawPlot(DrawDevice& dc, const gdi::RECT& plot);
    void DrawGrid();
    void DrawAxes();

protected:
    // Effective ranges: the automatic ones when following the data, else the manual ones.
    void TakeEffectiveRanges();
};

} // namespace dorvane::chart

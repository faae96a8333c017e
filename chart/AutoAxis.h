#pragma once

#include <vector>

#include "chart/AutoCoordObject.h"
#include "chart/AutoGraphArray.h"

// The axis: the series, colours and style, tick state and label font. Draws the plot.
class CAutoAxis : public CAutoCoordObject
{
public:
    // m_style bits.
    static constexpr unsigned kGridX = 1;
    static constexpr unsigned kGridY = 2;
    static constexpr unsigned kMirrorTicks = 4;
    static constexpr unsigned kClosedFrame = 8;

    int m_xDigits = 3;
    int m_yDigits = 3;
    CAutoGraphArray m_graphs;
    gdi::COLORREF m_axisColor = gdi::RGB(0, 0, 0);
    gdi::COLORREF m_gridColor = gdi::RGB(191, 191, 191);
    gdi::COLORREF m_plotColor = gdi::RGB(255, 255, 255);
    unsigned m_style = 0; // open frame, ticks outside, no grid until the owner sets it
    double m_xTickStep = 1;
    double m_yTickStep = 1;
    double m_xFirstTick = 0;
    double m_xLastTick = 0;
    double m_yFirstTick = 0;
    double m_yLastTick = 0;
    bool m_xRangeDone = false;
    bool m_yRangeDone = false;
    int m_tickLen = 4;
    int m_tickOut = 2;
    int m_labelGap = 2;
    gdi::LOGFONT m_labelFont = gdi::PointFont("Arial", 80);

    // Automatic ranges over all series (computed once per paint, then returned as stored).
    void ComputeRangeX(double& min, double& max);
    void ComputeRangeY(double& min, double& max);
    // Widens a range narrower than 10^-digits of its magnitude (or empty) around its middle.
    static void EnsureMinimumRange(double& min, double& max, int digits);

    // Tick layout for m_rect in the label font selected in m_pDC; return the widest label.
    int FitTicksX();
    int FitTicksY();
    // Tick length, overhang and label gap from the font selected in m_pDC.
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

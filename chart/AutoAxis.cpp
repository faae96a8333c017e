/*
 * Draws a chart of several series on one shared axis. DrawPlot fixes the effective ranges, either
 * scanned from the series or the manual ones. It fits the tick spacing so the labels do not crowd,
 * then paints the background and grid. Each series then gets the axis's final range and rectangle
 * before drawing, so its points line up with the ticks; the frame and labels go on last. The
 * automatic ranges are cached between ComputeRange calls, and DrawPlot clears that cache at its
 * end.
 */
#include "chart/AutoAxis.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "chart/Ticks.h"

namespace dorvane::chart
{

namespace
{
// The automatic range of one axis over all contributing series, widened by the minimum range
// rule. With no point at all it is the range of an empty chart.
void AutoRange(AutoGraphArray& graphs, std::uint32_t flags, bool xAxis, int digits, double& lo,
               double& hi)
{
    // Inverted start: the first finite value sets both ends, and lo > hi afterwards means there
    // was no point.
    lo = DBL_MAX;
    hi = -DBL_MAX;
    const bool polar = flags & AutoCoordObject::kPolar;
    for (AutoGraph& g : graphs)
    {
        // Each series takes the axis's flags before its accessors are refreshed and its values
        // read.
        g.flags_ = flags;
        g.UpdateAccessors();
        // Empty series and band series do not take part in the range.
        if (g.count_ <= 0 || g.markerStyle_ == AutoGraph::kMarkerBands)
            continue;
        for (int i = 0; i < g.count_; ++i)
        {
            const double x = g.X(i);
            const double y = g.Y(i);
            double v;
            // In polar mode x is the angle and y the radius; the range covers the projected point,
            // as PolarColumn and PolarRow map it.
            if (polar)
                v = xAxis ? y * std::cos(x) : y * std::sin(x);
            else
                v = xAxis ? x : y;
            // A value that is not a number (a lost reading) is a gap in the line, not a
            // range of infinite width.
            if (!std::isfinite(v))
                continue;
            if (v < lo)
                lo = v;
            if (v > hi)
                hi = v;
        }
    }
    // With no point the range is 0..0, which the minimum-range rule then widens.
    if (lo > hi)
        lo = hi = 0;
    AutoAxis::EnsureMinimumRange(lo, hi, digits);
}
} // namespace

// With digits 3, r is 1000. A range 5..5 becomes 4.9995..5.0005. A range 100..100.05 is narrower
// than 100.05/1000 = 0.10005, so it becomes 99.975..100.075 around its middle.
void AutoAxis::EnsureMinimumRange(double& min, double& max, int digits)
{
    const double r = std::pow(10.0, digits);
    if (min == max)
    {
        min -= 0.5 / r;
        max += 0.5 / r;
        return;
    }
    const double w = std::max(std::fabs(min), std::fabs(max)) / r;
    if (max - min < w)
    {
        const double mid = (min + max) / 2;
        min = mid - w / 2;
        max = mid + w / 2;
    }
}

void AutoAxis::ComputeRangeX(double& min, double& max)
{
    // The series are scanned once per paint; DrawPlot clears the flag when it finishes.
    if (!xRangeDone_)
    {
        AutoRange(graphs_, flags_, true, xDigits_, xMin_, xMax_);
        xRangeDone_ = true;
    }
    min = xMin_;
    max = xMax_;
}

void AutoAxis::ComputeRangeY(double& min, double& max)
{
    if (!yRangeDone_)
    {
        AutoRange(graphs_, flags_, false, yDigits_, yMin_, yMax_);
        yRangeDone_ = true;
    }
    min = yMin_;
    max = yMax_;
}

// Manual ranges are used exactly as set, without the minimum-range rule.
void AutoAxis::TakeEffectiveRanges()
{
    double lo, hi;
    if (autoX_)
    {
        ComputeRangeX(lo, hi);
    }
    else
    {
        lo = manualXMin_;
        hi = manualXMax_;
    }
    xMin_ = lo;
    xMax_ = hi;
    if (autoY_)
    {
        ComputeRangeY(lo, hi);
    }
    else
    {
        lo = manualYMin_;
        hi = manualYMax_;
    }
    yMin_ = lo;
    yMax_ = hi;
}

std::vector<double> AutoAxis::XTicks() const
{
    return TickRun(xFirstTick_, xLastTick_, xTickStep_);
}

std::vector<double> AutoAxis::YTicks() const
{
    return TickRun(yFirstTick_, yLastTick_, yTickStep_);
}

// The spacing starts at three average character widths and grows by one per pass until the labels
// fit. lo and hi are reset from the range before every pass because ComputeTicks changes them. Fit
// example: width 400, range 0..10, step 2 gives 80 px between ticks, so with 7 px characters
// labels up to 59 px wide fit.
int AutoAxis::FitTicksX()
{
    const gdi::TEXTMETRIC tm = pDC_->GetTextMetrics();
    // A font without width would never widen the spacing.
    const int a = std::max(1, tm.tmAveCharWidth);
    const int width = rect_.right - rect_.left;
    int spacing = 3 * a;
    double lo, hi;
    int w;
    for (;;)
    {
        lo = xMin_;
        hi = xMax_;
        ComputeTicks(spacing, lo, hi, xTickStep_, width, xFirstTick_, xLastTick_, autoX_);
        w = MeasureTickLabels(XTicks(), *pDC_);
        // Spacing grows before the checks, but w still belongs to the ticks just computed, which
        // are the ones kept.
        spacing += a;
        if (spacing >= width)
            break;
        // Labels fit when the widest plus three characters is no more than the tick distance.
        if (w + 3 * a <= width * xTickStep_ / (xMax_ - xMin_))
            break;
    }
    // The range as ComputeTicks left it in the last pass becomes the axis range.
    xMin_ = lo;
    xMax_ = hi;
    return w;
}

int AutoAxis::FitTicksY()
{
    const gdi::TEXTMETRIC tm = pDC_->GetTextMetrics();
    // A font without height would never widen the spacing.
    const int line = std::max(1, tm.tmHeight);
    const int height = rect_.bottom - rect_.top;
    double lo, hi;
    // The round step may come out below the spacing asked for (down to two thirds of it): the
    // spacing widens until the labels, a line high each, stand a line apart at least.
    for (int spacing = line;; spacing += std::max(1, line / 4))
    {
        lo = yMin_;
        hi = yMax_;
        ComputeTicks(spacing, lo, hi, yTickStep_, height, yFirstTick_, yLastTick_, autoY_);
        if (spacing >= height || !(hi > lo) || height * yTickStep_ >= line * (hi - lo))
            break;
    }
    yMin_ = lo;
    yMax_ = hi;
    return MeasureTickLabels(YTicks(), *pDC_);
}

void AutoAxis::UpdateTickMetrics()
{
    const int h = pDC_->GetTextMetrics().tmHeight;
    // Scaled from the font height with a floor of 1 px, e.g. height 18 gives tick 6, overhang 3,
    // gap 3.
    tickLen_ = std::max(1, h / 3);
    tickOut_ = std::max(1, h / 6);
    labelGap_ = std::max(1, h / 5);
}

void AutoAxis::DrawPlot(DrawDevice& dc, const gdi::RECT& plot)
{
    // The fit and draw helpers read rect_ and pDC_, so both are set first; the old font is
    // restored at the end.
    rect_ = plot;
    pDC_ = &dc;
    const gdi::LOGFONT oldFont = dc.SelectFont(labelFont_);

    TakeEffectiveRanges();
    FitTicksX();
    FitTicksY();

    {
        // A null pen fills the background without an outline.
        const gdi::PEN oldPen = dc.SelectPen(gdi::kNullPen);
        const gdi::BRUSH oldBrush = dc.SelectBrush(gdi::SolidBrush(plotColor_));
        dc.Rectangle(plot.left, plot.top, plot.right, plot.bottom);
        dc.SelectBrush(oldBrush);
        dc.SelectPen(oldPen);
    }

    DrawGrid();

    for (AutoGraph& g : graphs_)
    {
        // Every series is drawn on the axis's frame.
        g.manualXMin_ = xMin_;
        g.manualXMax_ = xMax_;
        g.manualYMin_ = yMin_;
        g.manualYMax_ = yMax_;
        g.autoX_ = false;
        g.autoY_ = false;
        g.xMin_ = g.manualXMin_;
        g.xMax_ = g.manualXMax_;
        g.yMin_ = g.manualYMin_;
        g.yMax_ = g.manualYMax_;
        g.rect_ = plot;
        g.pDC_ = &dc;

        const gdi::PEN oldPen = dc.SelectPen(gdi::PEN{g.penStyle_, g.penWidth_, g.color_});
        const gdi::BRUSH oldBrush = dc.SelectBrush(gdi::kNullBrush);
        g.DrawMarkers();
        // A line needs at least two points; a single point shows only as a marker.
        if (g.count_ > 1)
        {
            if (g.lineType_ == AutoGraph::kLineStraight)
                g.DrawPolyline();
            else if (g.lineType_ == AutoGraph::kLineSmooth)
                g.DrawSmooth(); // draws a polyline below four points
        }
        dc.SelectBrush(oldBrush);
        dc.SelectPen(oldPen);

        // Bands cover the grid, so it is drawn again over them.
        if (g.markerStyle_ == AutoGraph::kMarkerBands)
            DrawGrid(); // the grid lies over the bands
    }

    DrawAxes();
    // Clearing the cache makes the next paint rescan the series' current data.
    xRangeDone_ = false;
    yRangeDone_ = false;
    dc.SelectFont(oldFont);
}

void AutoAxis::DrawGrid()
{
    DrawDevice& dc = *pDC_;
    const gdi::RECT& r = rect_;
    const gdi::PEN oldPen = dc.SelectPen(gdi::SolidPen(gridColor_));
    if (style_ & kGridX)
    {
        // The grid stops a tick length short of the bottom edge, and of the top edge when ticks
        // are mirrored, so it does not overlap the tick marks.
        const int top = (style_ & kMirrorTicks) ? r.top + tickLen_ : r.top;
        for (double v : XTicks())
        {
            const int px = CartesianColumn(*this, v, 0.0);
            dc.MoveTo(px, top);
            dc.LineTo(px, r.bottom - tickLen_);
        }
    }
    if (style_ & kGridY)
    {
        const int right = (style_ & kMirrorTicks) ? r.right - tickLen_ : r.right;
        for (double v : YTicks())
        {
            const int py = CartesianRow(*this, 0.0, v);
            dc.MoveTo(right - 1, py);
            dc.LineTo(r.left - 1 + tickLen_, py);
        }
    }
    dc.SelectPen(oldPen);
}

void AutoAxis::DrawAxes()
{
    DrawDevice& dc = *pDC_;
    const gdi::RECT& r = rect_;

    const gdi::PEN oldPen = dc.SelectPen(gdi::SolidPen(gdi::RGB(0, 0, 0)));
    // The frame runs just outside the rectangle: left and bottom always, right and top only when
    // mirrored or closed.
    dc.MoveTo(r.left - 1, r.top - 1);
    dc.LineTo(r.left - 1, r.bottom);
    dc.LineTo(r.right, r.bottom);
    if (style_ & (kMirrorTicks | kClosedFrame))
    {
        dc.LineTo(r.right, r.top - 1);
        dc.LineTo(r.left - 1, r.top - 1);
    }

    // The tick sizes follow the label font selected in DrawPlot.
    UpdateTickMetrics();
    dc.SetTextColor(axisColor_);
    dc.SetBkMode(gdi::TRANSPARENT);
    dc.SelectPen(gdi::SolidPen(axisColor_));
    const bool mirror = style_ & kMirrorTicks;

    dc.SetTextAlign(gdi::TA_CENTER | gdi::TA_TOP);
    for (double v : XTicks())
    {
        const int px = CartesianColumn(*this, v, 0.0);
        if (mirror)
        {
            dc.MoveTo(px, r.top - tickOut_ - 1);
            dc.LineTo(px, r.top + tickLen_);
        }
        dc.MoveTo(px, r.bottom - tickLen_);
        dc.LineTo(px, r.bottom + 1 + tickOut_);
        // X labels are centred under their tick, below the overhang and a gap.
        dc.TextOut(px, r.bottom + 1 + tickOut_ + labelGap_, FormatTickLabel(v));
    }

    dc.SetTextAlign(gdi::TA_RIGHT | gdi::TA_BASELINE);
    for (double v : YTicks())
    {
        const int py = CartesianRow(*this, 0.0, v);
        if (mirror)
        {
            dc.MoveTo(r.right + tickOut_, py);
            dc.LineTo(r.right - tickLen_ - 1, py);
        }
        dc.MoveTo(r.left - 1 + tickLen_, py);
        dc.LineTo(r.left - tickOut_ - 2, py);
        // Y labels end left of the tick's overhang, with their baseline on the tick's row.
        dc.TextOut(r.left - tickOut_ - labelGap_ - 1, py, FormatTickLabel(v));
    }

    dc.SelectPen(oldPen);
}

} // namespace dorvane::chart

#include "chart/AutoAxis.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "chart/Ticks.h"

namespace
{
// The automatic range of one axis over all contributing series, widened by the minimum range
// rule. With no point at all it is the range of an empty chart.
void AutoRange(CAutoGraphArray& graphs, std::uint32_t flags, bool xAxis, int digits, double& lo,
               double& hi)
{
    lo = DBL_MAX;
    hi = -DBL_MAX;
    const bool polar = flags & CAutoCoordObject::kPolar;
    for (CAutoGraph& g : graphs)
    {
        g.m_flags = flags;
        g.UpdateAccessors();
        if (g.m_count <= 0 || g.m_markerStyle == CAutoGraph::kMarkerBands)
            continue;
        for (int i = 0; i < g.m_count; ++i)
        {
            const double x = g.X(i);
            const double y = g.Y(i);
            double v;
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
    if (lo > hi)
        lo = hi = 0;
    CAutoAxis::EnsureMinimumRange(lo, hi, digits);
}
} // namespace

void CAutoAxis::EnsureMinimumRange(double& min, double& max, int digits)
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

void CAutoAxis::ComputeRangeX(double& min, double& max)
{
    if (!m_xRangeDone)
    {
        AutoRange(m_graphs, m_flags, true, m_xDigits, m_xMin, m_xMax);
        m_xRangeDone = true;
    }
    min = m_xMin;
    max = m_xMax;
}

void CAutoAxis::ComputeRangeY(double& min, double& max)
{
    if (!m_yRangeDone)
    {
        AutoRange(m_graphs, m_flags, false, m_yDigits, m_yMin, m_yMax);
        m_yRangeDone = true;
    }
    min = m_yMin;
    max = m_yMax;
}

void CAutoAxis::TakeEffectiveRanges()
{
    double lo, hi;
    if (m_autoX)
    {
        ComputeRangeX(lo, hi);
    }
    else
    {
        lo = m_manualXMin;
        hi = m_manualXMax;
    }
    m_xMin = lo;
    m_xMax = hi;
    if (m_autoY)
    {
        ComputeRangeY(lo, hi);
    }
    else
    {
        lo = m_manualYMin;
        hi = m_manualYMax;
    }
    m_yMin = lo;
    m_yMax = hi;
}

std::vector<double> CAutoAxis::XTicks() const
{
    return TickRun(m_xFirstTick, m_xLastTick, m_xTickStep);
}

std::vector<double> CAutoAxis::YTicks() const
{
    return TickRun(m_yFirstTick, m_yLastTick, m_yTickStep);
}

int CAutoAxis::FitTicksX()
{
    const gdi::TEXTMETRIC tm = m_pDC->GetTextMetrics();
    // A font without width would never widen the spacing.
    const int a = std::max(1, tm.tmAveCharWidth);
    const int width = m_rect.right - m_rect.left;
    int spacing = 3 * a;
    double lo, hi;
    int w;
    for (;;)
    {
        lo = m_xMin;
        hi = m_xMax;
        ComputeTicks(spacing, lo, hi, m_xTickStep, width, m_xFirstTick, m_xLastTick, m_autoX);
        w = MeasureTickLabels(XTicks(), *m_pDC);
        spacing += a;
        if (spacing >= width)
            break;
        // Labels fit when the widest plus three characters is no more than the tick distance.
        if (w + 3 * a <= width * m_xTickStep / (m_xMax - m_xMin))
            break;
    }
    m_xMin = lo;
    m_xMax = hi;
    return w;
}

int CAutoAxis::FitTicksY()
{
    const gdi::TEXTMETRIC tm = m_pDC->GetTextMetrics();
    ComputeTicks(tm.tmHeight, m_yMin, m_yMax, m_yTickStep, m_rect.bottom - m_rect.top, m_yFirstTick,
                 m_yLastTick, m_autoY);
    return MeasureTickLabels(YTicks(), *m_pDC);
}

void CAutoAxis::UpdateTickMetrics()
{
    const int h = m_pDC->GetTextMetrics().tmHeight;
    m_tickLen = std::max(1, h / 3);
    m_tickOut = std::max(1, h / 6);
    m_labelGap = std::max(1, h / 5);
}

void CAutoAxis::DrawPlot(DrawDevice& dc, const gdi::RECT& plot)
{
    m_rect = plot;
    m_pDC = &dc;
    const gdi::LOGFONT oldFont = dc.SelectFont(m_labelFont);

    TakeEffectiveRanges();
    FitTicksX();
    FitTicksY();

    {
        const gdi::PEN oldPen = dc.SelectPen(gdi::kNullPen);
        const gdi::BRUSH oldBrush = dc.SelectBrush(gdi::SolidBrush(m_plotColor));
        dc.Rectangle(plot.left, plot.top, plot.right, plot.bottom);
        dc.SelectBrush(oldBrush);
        dc.SelectPen(oldPen);
    }

    DrawGrid();

    for (CAutoGraph& g : m_graphs)
    {
        // Every series is drawn on the axis's frame.
        g.m_manualXMin = m_xMin;
        g.m_manualXMax = m_xMax;
        g.m_manualYMin = m_yMin;
        g.m_manualYMax = m_yMax;
        g.m_autoX = false;
        g.m_autoY = false;
        g.m_xMin = g.m_manualXMin;
        g.m_xMax = g.m_manualXMax;
        g.m_yMin = g.m_manualYMin;
        g.m_yMax = g.m_manualYMax;
        g.m_rect = plot;
        g.m_pDC = &dc;

        const gdi::PEN oldPen = dc.SelectPen(gdi::PEN{g.m_penStyle, g.m_penWidth, g.m_color});
        const gdi::BRUSH oldBrush = dc.SelectBrush(gdi::kNullBrush);
        g.DrawMarkers();
        if (g.m_count > 1)
        {
            if (g.m_lineType == CAutoGraph::kLineStraight)
                g.DrawPolyline();
            else if (g.m_lineType == CAutoGraph::kLineSmooth)
                g.DrawSmooth(); // draws a polyline below four points
        }
        dc.SelectBrush(oldBrush);
        dc.SelectPen(oldPen);

        if (g.m_markerStyle == CAutoGraph::kMarkerBands)
            DrawGrid(); // the grid lies over the bands
    }

    DrawAxes();
    m_xRangeDone = false;
    m_yRangeDone = false;
    dc.SelectFont(oldFont);
}

void CAutoAxis::DrawGrid()
{
    DrawDevice& dc = *m_pDC;
    const gdi::RECT& r = m_rect;
    const gdi::PEN oldPen = dc.SelectPen(gdi::SolidPen(m_gridColor));
    if (m_style & kGridX)
    {
        const int top = (m_style & kMirrorTicks) ? r.top + m_tickLen : r.top;
        for (double v : XTicks())
        {
            const int px = CartesianColumn(*this, v, 0.0);
            dc.MoveTo(px, top);
            dc.LineTo(px, r.bottom - m_tickLen);
        }
    }
    if (m_style & kGridY)
    {
        const int right = (m_style & kMirrorTicks) ? r.right - m_tickLen : r.right;
        for (double v : YTicks())
        {
            const int py = CartesianRow(*this, 0.0, v);
            dc.MoveTo(right - 1, py);
            dc.LineTo(r.left - 1 + m_tickLen, py);
        }
    }
    dc.SelectPen(oldPen);
}

void CAutoAxis::DrawAxes()
{
    DrawDevice& dc = *m_pDC;
    const gdi::RECT& r = m_rect;

    const gdi::PEN oldPen = dc.SelectPen(gdi::SolidPen(gdi::RGB(0, 0, 0)));
    dc.MoveTo(r.left - 1, r.top - 1);
    dc.LineTo(r.left - 1, r.bottom);
    dc.LineTo(r.right, r.bottom);
    if (m_style & (kMirrorTicks | kClosedFrame))
    {
        dc.LineTo(r.right, r.top - 1);
        dc.LineTo(r.left - 1, r.top - 1);
    }

    UpdateTickMetrics();
    dc.SetTextColor(m_axisColor);
    dc.SetBkMode(gdi::TRANSPARENT);
    dc.SelectPen(gdi::SolidPen(m_axisColor));
    const bool mirror = m_style & kMirrorTicks;

    dc.SetTextAlign(gdi::TA_CENTER | gdi::TA_TOP);
    for (double v : XTicks())
    {
        const int px = CartesianColumn(*this, v, 0.0);
        if (mirror)
        {
            dc.MoveTo(px, r.top - m_tickOut - 1);
            dc.LineTo(px, r.top + m_tickLen);
        }
        dc.MoveTo(px, r.bottom - m_tickLen);
        dc.LineTo(px, r.bottom + 1 + m_tickOut);
        dc.TextOut(px, r.bottom + 1 + m_tickOut + m_labelGap, FormatTickLabel(v));
    }

    dc.SetTextAlign(gdi::TA_RIGHT | gdi::TA_BASELINE);
    for (double v : YTicks())
    {
        const int py = CartesianRow(*this, 0.0, v);
        if (mirror)
        {
            dc.MoveTo(r.right + m_tickOut, py);
            dc.LineTo(r.right - m_tickLen - 1, py);
        }
        dc.MoveTo(r.left - 1 + m_tickLen, py);
        dc.LineTo(r.left - m_tickOut - 2, py);
        dc.TextOut(r.left - m_tickOut - m_labelGap - 1, py, FormatTickLabel(v));
    }

    dc.SelectPen(oldPen);
}

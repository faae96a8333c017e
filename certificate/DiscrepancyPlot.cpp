#include "certificate/DiscrepancyPlot.h"

#include "chart/AutoPanel.h"
#include "chart/qt/QtDrawDevice.h"

#include <cmath>

namespace
{
struct Series
{
    std::vector<double> x;
    std::vector<double> y;
};

Series SeriesOf(const std::vector<CalibPoint>& points)
{
    Series s;
    for (const CalibPoint& p : points)
    {
        s.x.push_back(p.weight);
        s.y.push_back(p.discrepancy);
    }
    return s;
}
} // namespace

QImage DiscrepancyPlot(const std::vector<CalibPoint>& asFound,
                       const std::vector<CalibPoint>& asLeft, QSize size, int labelPixels)
{
    const Series found = SeriesOf(asFound);
    const Series left = SeriesOf(asLeft);
    // One unmarked point at discrepancy 0 under the first weight keeps 0 on the axis.
    Series zero;
    for (const Series* s : {&left, &found})
        if (zero.x.empty() && !s->x.empty())
            zero = Series{{s->x.front()}, {0.0}};

    CAutoPanel panel;
    panel.m_style = CAutoAxis::kClosedFrame | CAutoAxis::kGridX | CAutoAxis::kGridY;
    panel.m_doubleBuffer = false;
    panel.m_xTitle = "Вес, г";
    panel.m_yTitle = "Расхождение, г";
    panel.m_titleColor = gdi::RGB(0, 0, 0);
    gdi::LOGFONT font{};
    font.charSet = gdi::RUSSIAN_CHARSET;
    font.height = -labelPixels;
    panel.m_labelFont = font;
    panel.m_titleFont = font;
    panel.m_tickLen = labelPixels / 3;

    const int marker = std::max(3, labelPixels / 3);
    const struct
    {
        const Series* series;
        gdi::COLORREF color;
        int style;
    } kinds[] = {
        {&zero, gdi::RGB(255, 255, 255), CAutoGraph::kMarkerNone},
        {&found, kAsFoundColor, CAutoGraph::kMarkerCircle},
        {&left, kAsLeftColor, CAutoGraph::kMarkerSquare},
    };
    for (const auto& k : kinds)
    {
        if (k.series->x.empty())
            continue;
        panel.m_graphs.SetSize(panel.m_graphs.GetSize() + 1);
        CAutoGraph& g = panel.m_graphs[panel.m_graphs.GetSize() - 1];
        g.m_pX = k.series->x.data();
        g.m_pY = k.series->y.data();
        g.m_count = static_cast<int>(k.series->x.size());
        g.m_color = k.color;
        g.m_markerStyle = k.style;
        g.m_markerSize = marker;
        g.m_penWidth = std::max(1, labelPixels / 10);
        g.m_lineType = CAutoGraph::kLineNone;
        g.UpdateAccessors();
    }

    QtDrawDevice dc(size.width(), size.height());
    panel.Draw(dc, {0, 0, size.width(), size.height()});
    return dc.Image().copy();
}

#include "certificate/DiscrepancyPlot.h"

#include "chart/painter/ChartPicture.h"

#include <algorithm>

namespace dorvane::certificate
{

namespace
{
struct Series
{
    std::vector<double> x;
    std::vector<double> y;
};

Series SeriesOf(const std::vector<calib::CalibPoint>& points)
{
    Series s;
    for (const calib::CalibPoint& p : points)
    {
        s.x.push_back(p.weight);
        s.y.push_back(p.discrepancy);
    }
    return s;
}
} // namespace

QImage DiscrepancyPlot(const std::vector<calib::CalibPoint>& asFound,
                       const std::vector<calib::CalibPoint>& asLeft, QSize size, int labelPixels)
{
    const Series found = SeriesOf(asFound);
    const Series left = SeriesOf(asLeft);
    // One unmarked point at discrepancy 0 under the first weight keeps 0 on the axis.
    Series zero;
    for (const Series* s : {&left, &found})
        if (zero.x.empty() && !s->x.empty())
            zero = Series{{s->x.front()}, {0.0}};

    chart::painter::ChartPicture chart;
    chart.setAxisTitle(Qt::Horizontal, QStringLiteral("Вес, г"));
    chart.setAxisTitle(Qt::Vertical, QStringLiteral("Расхождение, г"));
    chart.setFontPixelSize(labelPixels);

    const int marker = std::max(3, labelPixels / 3);
    const struct
    {
        const Series* series;
        QColor color;
        chart::painter::ChartPicture::Marker style;
    } kinds[] = {
        {&zero, QColor(255, 255, 255), chart::painter::ChartPicture::Marker::None},
        {&found, kAsFoundColor, chart::painter::ChartPicture::Marker::Circle},
        {&left, kAsLeftColor, chart::painter::ChartPicture::Marker::Square},
    };
    int index = 0;
    for (const auto& k : kinds)
    {
        if (k.series->x.empty())
            continue;
        chart.setSeries(index, k.series->x, k.series->y);
        chart.setSeriesColor(index, k.color);
        chart.setSeriesMarker(index, k.style, marker, std::max(1, labelPixels / 10));
        ++index;
    }
    return chart.toImage(size);
}

} // namespace dorvane::certificate

/*
 * Renders x–y series into a QImage without a widget. A chart panel it owns holds the series,
 * colours, markers, titles and fonts set through the setters, and toImage draws it into a draw
 * device of the requested size. Series are pointers into the caller's arrays, not copies, so those
 * arrays must stay in place until the last toImage that uses them.
 */
#include "chart/qt/ChartPicture.h"

#include "chart/AutoPanel.h"
#include "chart/qt/QtDrawDevice.h"

#include <algorithm>

ChartPicture::ChartPicture() : panel_(std::make_unique<CAutoPanel>())
{
    panel_->m_style = CAutoAxis::kClosedFrame | CAutoAxis::kGridX | CAutoAxis::kGridY;
    // The picture is the buffer: nothing is drawn twice.
    panel_->m_doubleBuffer = false;
    panel_->m_titleColor = gdi::RGB(0, 0, 0);
}

ChartPicture::~ChartPicture() = default;

void ChartPicture::setSeries(int index, std::span<const double> x, std::span<const double> y)
{
    if (index < 0)
        return;
    // Growing the list makes every index up to this one a series. For index 3 on an empty panel,
    // graphs 0 to 2 exist as well, untouched here.
    if (index >= panel_->m_graphs.GetSize())
        panel_->m_graphs.SetSize(index + 1);
    CAutoGraph& g = panel_->m_graphs[index];
    g.m_pX = x.data();
    g.m_pY = y.data();
    // Unequal spans plot only their common length: 10 x values and 7 y values give 7 points.
    g.m_count = static_cast<int>(std::min(x.size(), y.size()));
    // There are no joining lines, so points appear only through the marker chosen with
    // setSeriesMarker.
    g.m_lineType = CAutoGraph::kLineNone;
    g.UpdateAccessors();
}

void ChartPicture::setSeriesColor(int index, const QColor& color)
{
    // Indexes that setSeries has not created are ignored rather than growing the list.
    if (index < 0 || index >= panel_->m_graphs.GetSize())
        return;
    panel_->m_graphs[index].m_color =
        gdi::RGB(static_cast<std::uint8_t>(color.red()), static_cast<std::uint8_t>(color.green()),
                 static_cast<std::uint8_t>(color.blue()));
}

void ChartPicture::setSeriesMarker(int index, Marker marker, int size, int penWidth)
{
    if (index < 0 || index >= panel_->m_graphs.GetSize())
        return;
    CAutoGraph& g = panel_->m_graphs[index];
    switch (marker)
    {
    case Marker::None:
        g.m_markerStyle = CAutoGraph::kMarkerNone;
        break;
    case Marker::Circle:
        g.m_markerStyle = CAutoGraph::kMarkerCircle;
        break;
    case Marker::Square:
        g.m_markerStyle = CAutoGraph::kMarkerSquare;
        break;
    }
    g.m_markerSize = size;
    g.m_penWidth = penWidth;
}

void ChartPicture::setAxisTitle(Qt::Orientation axis, const QString& title)
{
    (axis == Qt::Horizontal ? panel_->m_xTitle : panel_->m_yTitle) = title.toStdString();
}

void ChartPicture::setFontPixelSize(int pixels)
{
    gdi::LOGFONT font{};
    font.charSet = gdi::RUSSIAN_CHARSET;
    font.height = -pixels;
    panel_->m_labelFont = font;
    panel_->m_titleFont = font;
    // Tick length follows the font: 12-pixel text gives 4-pixel ticks. By integer division, text
    // under 3 pixels gives ticks of length 0.
    panel_->m_tickLen = pixels / 3;
}

QImage ChartPicture::toImage(QSize size) const
{
    // The ranges are found afresh for every picture.
    panel_->m_xRangeDone = panel_->m_yRangeDone = false;
    QtDrawDevice dc(size.width(), size.height());
    // The whole device, exactly the image size, is the drawing rectangle.
    panel_->Draw(dc, {0, 0, size.width(), size.height()});
    // The copy lets the returned image outlive the device it was drawn in.
    return dc.Image().copy();
}

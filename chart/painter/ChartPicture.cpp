/*
 * Draws a chart into an image for documents. It builds on an AutoPanel that the constructor sets
 * up with a closed frame, grid, no double buffer and black titles. The setters write series
 * pointers, colours, markers, titles and fonts into that panel. toImage draws the panel onto a
 * fresh white off-screen device and returns a copy of its image.
 */
#include "chart/painter/ChartPicture.h"

#include "chart/AutoPanel.h"
#include "chart/painter/QtDrawDevice.h"

#include <algorithm>

namespace dorvane::chart::painter
{

ChartPicture::ChartPicture() : panel_(std::make_unique<chart::AutoPanel>())
{
    panel_->style_ =
        chart::AutoAxis::kClosedFrame | chart::AutoAxis::kGridX | chart::AutoAxis::kGridY;
    // The picture is the buffer: nothing is drawn twice.
    panel_->doubleBuffer_ = false;
    panel_->titleColor_ = chart::gdi::RGB(0, 0, 0);
}

ChartPicture::~ChartPicture() = default;

void ChartPicture::setSeries(int index, std::span<const double> x, std::span<const double> y)
{
    if (index < 0)
        return;
    // Growing the array leaves series below index in their default state until they are set.
    if (index >= panel_->graphs_.GetSize())
        panel_->graphs_.SetSize(index + 1);
    chart::AutoGraph& g = panel_->graphs_[index];
    g.pX_ = x.data();
    g.pY_ = y.data();
    // Extra points of the longer span are ignored.
    g.count_ = static_cast<int>(std::min(x.size(), y.size()));
    // Points are not joined by lines.
    g.lineType_ = chart::AutoGraph::kLineNone;
    g.UpdateAccessors();
}

void ChartPicture::setSeriesColor(int index, const QColor& color)
{
    // The colour and marker setters ignore an index that setSeries has not created yet.
    if (index < 0 || index >= panel_->graphs_.GetSize())
        return;
    // Only red, green and blue are kept; alpha is dropped.
    panel_->graphs_[index].color_ = chart::gdi::RGB(static_cast<std::uint8_t>(color.red()),
                                                    static_cast<std::uint8_t>(color.green()),
                                                    static_cast<std::uint8_t>(color.blue()));
}

void ChartPicture::setSeriesMarker(int index, Marker marker, int size, int penWidth)
{
    if (index < 0 || index >= panel_->graphs_.GetSize())
        return;
    chart::AutoGraph& g = panel_->graphs_[index];
    switch (marker)
    {
    case Marker::None:
        g.markerStyle_ = chart::AutoGraph::kMarkerNone;
        break;
    case Marker::Circle:
        g.markerStyle_ = chart::AutoGraph::kMarkerCircle;
        break;
    case Marker::Square:
        g.markerStyle_ = chart::AutoGraph::kMarkerSquare;
        break;
    }
    g.markerSize_ = size;
    g.penWidth_ = penWidth;
}

void ChartPicture::setAxisTitle(Qt::Orientation axis, const QString& title)
{
    (axis == Qt::Horizontal ? panel_->xTitle_ : panel_->yTitle_) = title.toStdString();
}

void ChartPicture::setFontPixelSize(int pixels)
{
    chart::gdi::LOGFONT font{};
    font.charSet = chart::gdi::RUSSIAN_CHARSET;
    // A negative height asks for the character (em) height rather than the cell height.
    font.height = -pixels;
    panel_->labelFont_ = font;
    panel_->titleFont_ = font;
    // Integer division: 14 pixels give ticks 4 pixels long.
    panel_->tickLen_ = pixels / 3;
}

QImage ChartPicture::toImage(QSize size) const
{
    // The ranges are found afresh for every picture.
    panel_->xRangeDone_ = panel_->yRangeDone_ = false;
    QtDrawDevice dc(size.width(), size.height());
    panel_->Draw(dc, {0, 0, size.width(), size.height()});
    // The device's own image goes away with dc, so the result is a deep copy.
    return dc.Image().copy();
}

} // namespace dorvane::chart::painter

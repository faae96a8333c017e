#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>
#include <span>

namespace dorvane::chart
{
class AutoPanel;
}

namespace dorvane::chart::painter
{

// A chart drawn into an image, off any screen (for documents): series of (x, y) points with
// markers, a closed frame with a grid, axis titles. Everything is drawn in one font, in black
// titles on white.
class ChartPicture
{
public:
    enum class Marker
    {
        None, // the series only widens the axes to its points
        Circle,
        Square,
    };

    ChartPicture();
    ~ChartPicture();
    ChartPicture(const ChartPicture&) = delete;
    ChartPicture& operator=(const ChartPicture&) = delete;

    // Series index (created as needed, drawn in index order) at the points (x[i], y[i]) of the
    // shorter span, unjoined. The values must stay where they are until toImage.
    void setSeries(int index, std::span<const double> x, std::span<const double> y);
    void setSeriesColor(int index, const QColor& color);
    // A marker of size pixels from the centre, outlined with a pen penWidth pixels wide.
    void setSeriesMarker(int index, Marker marker, int size, int penWidth);

    void setAxisTitle(Qt::Orientation axis, const QString& title);
    // Character height of the labels and titles, in pixels; the ticks are a third of it.
    void setFontPixelSize(int pixels);

    QImage toImage(QSize size) const;

private:
    std::unique_ptr<chart::AutoPanel> panel_;
};

} // namespace dorvane::chart::painter

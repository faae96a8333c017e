#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <span>

namespace dorvane::chart::ui
{

class AutoCtrl;

// A live plot of a few series against a running sample number: set each series' values and
// colour, the background and the axis titles; the user zooms with a dragged box, scrolls with
// the bars that appear once the view is smaller than the data, and double-clicks to see all
// the data again. The chart reads each series' values where the owner keeps them (no copy)
// every time it paints, so changing the values and calling update() is enough.
class ChartWidget : public QWidget
{
    Q_OBJECT

public:
    // The background tells the user whether the readings have settled.
    enum class Background
    {
        Stable,
        Unstable,
    };

    explicit ChartWidget(QWidget* parent = nullptr);
    ~ChartWidget() override;

    // Series index (created as needed, drawn in index order) plots values[i] at
    // x = xStart + i * xStep, joined by straight lines. The values must stay where they are
    // until the series is set again; an empty span draws nothing.
    void setSeries(int index, std::span<const double> values, double xStart, double xStep);
    void setSeriesColor(int index, const QColor& color);
    int seriesCount() const;
    std::span<const double> seriesValues(int index) const;
    double seriesXStart(int index) const;
    double seriesXStep(int index) const;
    QColor seriesColor(int index) const;

    void setBackground(Background background);
    Background background() const;

    // Titles under the x axis (Qt::Horizontal) and beside the y axis, reading upwards.
    void setAxisTitle(Qt::Orientation axis, const QString& title);
    QString axisTitle(Qt::Orientation axis) const;
    // Character height of the titles, in pixels.
    void setTitlePixelSize(int pixels);
    int titlePixelSize() const;

    // A frame on all four sides of the plot rather than on the two axes only.
    void setClosedFrame(bool closed);
    bool closedFrame() const;

    // The button that drags the zoom box (Qt::NoButton: no zooming); the right one at first.
    void setZoomButton(Qt::MouseButton button);
    Qt::MouseButton zoomButton() const;

signals:
    // The user zoomed in with a box.
    void zoomed();
    // The user moved the view one step (or with the thumb) along an axis.
    void scrolled(Qt::Orientation axis);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void forwardToParent(QMouseEvent* event);

    AutoCtrl* chart_;
};

} // namespace dorvane::chart::ui

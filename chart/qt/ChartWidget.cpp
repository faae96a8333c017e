/*
 * Wraps the chart window in a widget with a plain Qt interface: each setter writes straight into
 * the chart it owns and calls update(), and each getter reads back from it. The chart fills this
 * widget and follows its size. Its zoom and scroll notifications become the zoomed() and
 * scrolled() signals. Mouse events that reach this widget are posted on, unchanged, to its parent.
 */
#include "chart/qt/ChartWidget.h"

#include "chart/qt/AutoCtrl.h"
#include "chart/painter/QtDrawDevice.h"

#include <QCoreApplication>
#include <QMouseEvent>

namespace dorvane::chart::ui
{

namespace
{
// These index the chart's preset background colours for the two Background values. background()
// recognises Unstable by colour alone.
constexpr int kStableBack = 0;
constexpr int kUnstableBack = 2;
} // namespace

ChartWidget::ChartWidget(QWidget* parent) : QWidget(parent), chart_(new AutoCtrl(this))
{
    // The chart covers the whole widget and paints every pixel of it, so neither is erased
    // first. The chart is not marked opaque: Qt would then take it for all of this widget and
    // skip the paints the owner asks of this one (update(), repaint()).
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    chart_->setAttribute(Qt::WA_OpaquePaintEvent, false);
    // Moves without a pressed button also reach mouseMoveEvent, so they are posted on to the
    // parent as well.
    setMouseTracking(true);
    // The chart is sized once here; resizeEvent keeps it covering the widget afterwards.
    chart_->setGeometry(rect());
    chart_->show();
    // The control id is ignored because this chart is the only sender connected here.
    connect(chart_, &AutoCtrl::Notify, this,
            [this](int, int code)
            {
                switch (code)
                {
                case AutoCtrl::ACN_ZOOMED:
                    emit zoomed();
                    break;
                case AutoCtrl::ACN_HSCROLLED:
                    emit scrolled(Qt::Horizontal);
                    break;
                case AutoCtrl::ACN_VSCROLLED:
                    emit scrolled(Qt::Vertical);
                    break;
                // Codes other than the three are dropped without a signal.
                default:
                    break;
                }
            });
}

ChartWidget::~ChartWidget() = default;

void ChartWidget::setSeries(int index, std::span<const double> values, double xStart, double xStep)
{
    if (index < 0)
        return;
    if (index >= chart_->graphs_.GetSize())
        chart_->graphs_.SetSize(index + 1);
    chart::AutoGraph& g = chart_->graphs_[index];
    // With no x array, x comes from xStart and xStep. For example, xStart 0 and xStep 0.5 put
    // values[4] at x = 2.
    g.pX_ = nullptr;
    g.pY_ = values.data();
    g.count_ = static_cast<int>(values.size());
    g.xStart_ = xStart;
    g.xStep_ = xStep;
    g.UpdateAccessors();
    update();
}

void ChartWidget::setSeriesColor(int index, const QColor& color)
{
    if (index < 0 || index >= chart_->graphs_.GetSize())
        return;
    chart_->graphs_[index].color_ = chart::gdi::RGB(static_cast<std::uint8_t>(color.red()),
                                                    static_cast<std::uint8_t>(color.green()),
                                                    static_cast<std::uint8_t>(color.blue()));
    update();
}

int ChartWidget::seriesCount() const
{
    return chart_->graphs_.GetSize();
}

// The index must be an existing series, below seriesCount(), and is not checked here; the same
// holds for the getters below.
std::span<const double> ChartWidget::seriesValues(int index) const
{
    const chart::AutoGraph& g = chart_->graphs_[index];
    // The span covers the owner's array as it was set, not a copy.
    return {g.pY_, static_cast<std::size_t>(g.count_)};
}

double ChartWidget::seriesXStart(int index) const
{
    return chart_->graphs_[index].xStart_;
}

double ChartWidget::seriesXStep(int index) const
{
    return chart_->graphs_[index].xStep_;
}

QColor ChartWidget::seriesColor(int index) const
{
    return painter::QtDrawDevice::ToQColor(chart_->graphs_[index].color_);
}

void ChartWidget::setBackground(Background background)
{
    chart_->backColor_ =
        chart_->presetBack_[background == Background::Stable ? kStableBack : kUnstableBack];
    update();
}

ChartWidget::Background ChartWidget::background() const
{
    // Only preset 2 reads as Unstable; any other colour, including one set on the chart directly,
    // reads as Stable.
    return chart_->backColor_ == chart_->presetBack_[kUnstableBack] ? Background::Unstable
                                                                    : Background::Stable;
}

void ChartWidget::setAxisTitle(Qt::Orientation axis, const QString& title)
{
    (axis == Qt::Horizontal ? chart_->xTitle_ : chart_->yTitle_) = title.toStdString();
    update();
}

QString ChartWidget::axisTitle(Qt::Orientation axis) const
{
    return QString::fromStdString(axis == Qt::Horizontal ? chart_->xTitle_ : chart_->yTitle_);
}

void ChartWidget::setTitlePixelSize(int pixels)
{
    // No face name: the chart's own choice of face, with Cyrillic.
    chart::gdi::LOGFONT font{};
    font.charSet = chart::gdi::RUSSIAN_CHARSET;
    // A negative height, in the LOGFONT manner, asks for character height. titlePixelSize returns
    // the magnitude, so 14 is stored as -14 and read back as 14.
    font.height = -pixels;
    // Only the title font changes here.
    chart_->titleFont_ = font;
    update();
}

int ChartWidget::titlePixelSize() const
{
    const int h = chart_->titleFont_.height;
    return h < 0 ? -h : h;
}

void ChartWidget::setClosedFrame(bool closed)
{
    if (closed)
        chart_->style_ |= chart::AutoAxis::kClosedFrame;
    else
        chart_->style_ &= ~AutoAxis::kClosedFrame;
    update();
}

bool ChartWidget::closedFrame() const
{
    return (chart_->style_ & chart::AutoAxis::kClosedFrame) != 0;
}

void ChartWidget::setZoomButton(Qt::MouseButton button)
{
    // Any other button, Qt::NoButton included, turns zooming off and stores the right button, so
    // zoomButton() then reports Qt::NoButton.
    chart_->zoomEnabled_ = button == Qt::LeftButton || button == Qt::RightButton;
    chart_->zoomButton_ =
        button == Qt::LeftButton ? AutoCtrl::kZoomLeftButton : AutoCtrl::kZoomRightButton;
}

Qt::MouseButton ChartWidget::zoomButton() const
{
    if (!chart_->zoomEnabled_)
        return Qt::NoButton;
    return chart_->zoomButton_ == AutoCtrl::kZoomLeftButton ? Qt::LeftButton : Qt::RightButton;
}

void ChartWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Keeps the chart covering the whole widget after every resize.
    chart_->setGeometry(rect());
}

// The chart hands on the mouse events it does not use; they go on to the owner unchanged, in
// the chart's own pixels.
void ChartWidget::forwardToParent(QMouseEvent* event)
{
    PostMouseEventToParent(this, event);
}

// None of the three mouse handlers acts on the event here; each one passes it to forwardToParent.
void ChartWidget::mousePressEvent(QMouseEvent* event)
{
    forwardToParent(event);
}

void ChartWidget::mouseReleaseEvent(QMouseEvent* event)
{
    forwardToParent(event);
}

void ChartWidget::mouseMoveEvent(QMouseEvent* event)
{
    forwardToParent(event);
}

} // namespace dorvane::chart::ui

#include "chart/qt/AutoCtrl.h"

#include "chart/painter/QtDrawDevice.h"

#include <QCoreApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace dorvane::chart::ui
{

namespace
{
// Scroll positions and ranges as window-system integers, whatever the doubles hold.
int ScrollInt(double v)
{
    if (!(v > 0))
        return 0;
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(v);
}

// The scroll code a Qt scroll bar action stands for; -1 for actions that change nothing.
int ScrollCode(int action)
{
    switch (action)
    {
    case QAbstractSlider::SliderSingleStepSub:
        return AutoCtrl::SB_LINELEFT;
    case QAbstractSlider::SliderSingleStepAdd:
        return AutoCtrl::SB_LINERIGHT;
    case QAbstractSlider::SliderPageStepSub:
        return AutoCtrl::SB_PAGELEFT;
    case QAbstractSlider::SliderPageStepAdd:
        return AutoCtrl::SB_PAGERIGHT;
    case QAbstractSlider::SliderMove:
        return AutoCtrl::SB_THUMBTRACK;
    default:
        return -1;
    }
}
} // namespace

AutoCtrl::AutoCtrl(QWidget* parent, int id)
    : QWidget(parent), hBar_(new QScrollBar(Qt::Horizontal, this)),
      vBar_(new QScrollBar(Qt::Vertical, this))
{
    SetControlId(id);
    // The paint covers the whole client area, so nothing is erased first (no flicker).
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Moves without a button still reach the parent.
    setMouseTracking(true);

    for (QScrollBar* bar : {hBar_, vBar_})
    {
        bar->hide();
        bar->setRange(0, 0);
        bar->setSingleStep(1);
        bar->setPageStep(1);
    }
    connect(hBar_, &QAbstractSlider::actionTriggered, this,
            [this](int action) { OnHScroll(ScrollCode(action), hBar_->sliderPosition()); });
    connect(vBar_, &QAbstractSlider::actionTriggered, this,
            [this](int action) { OnVScroll(ScrollCode(action), vBar_->sliderPosition()); });
}

AutoCtrl::~AutoCtrl() = default;

bool AutoCtrl::Create(const QRect& rect, QWidget* parent, int id)
{
    if (parent == nullptr)
        return false; // a child window needs its parent
    if (parentWidget() != parent)
        setParent(parent);
    setGeometry(rect);
    SetControlId(id);
    // A new child window lies over its siblings (the owner's placeholder stays under it).
    raise();
    show();
    return true;
}

bool AutoCtrl::ReplaceControl(QWidget* placeholder)
{
    if (placeholder == nullptr || placeholder == this)
        return false;
    QWidget* parent = placeholder->parentWidget();
    if (parent == nullptr)
        return false;
    const int id = placeholder->property(kControlIdProperty).toInt();
    const QRect rect = placeholder->geometry();

    if (parentWidget() != parent)
        setParent(parent);
    if (objectName().isEmpty())
        setObjectName(placeholder->objectName());
    if (QLayout* layout = parent->layout())
        delete layout->replaceWidget(placeholder, this);
    const bool created = Create(rect, parent, id);
    // Take the placeholder's place in the stacking and tab order before it goes.
    stackUnder(placeholder);
    setTabOrder(placeholder, this);
    delete placeholder;
    return created;
}

int AutoCtrl::ControlId() const
{
    return property(kControlIdProperty).toInt();
}

void AutoCtrl::SetControlId(int id)
{
    setProperty(kControlIdProperty, id);
}

void AutoCtrl::Invalidate()
{
    update();
}

QRect AutoCtrl::ClientRect() const
{
    const int ext = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int w = width() - (vBar_->isHidden() ? 0 : ext);
    const int h = height() - (hBar_->isHidden() ? 0 : ext);
    return QRect(0, 0, std::max(w, 0), std::max(h, 0));
}

void AutoCtrl::LayoutScrollBars()
{
    const int ext = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const QRect c = ClientRect();
    hBar_->setGeometry(0, height() - ext, c.width(), ext);
    vBar_->setGeometry(width() - ext, 0, ext, c.height());
}

void AutoCtrl::ShowScrollBar(QScrollBar* bar, bool show)
{
    if (bar->isHidden() != show)
        return;
    bar->setVisible(show);
    LayoutScrollBars();
}

void AutoCtrl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutScrollBars();
    update();
}

void AutoCtrl::UpdateDataExtent()
{
    if (autoX_ || trackX_)
        ComputeRangeX(dataXMin_, dataXMax_);
    if (autoY_ || trackY_)
        ComputeRangeY(dataYMin_, dataYMax_);
    TakeEffectiveRanges();
}

void AutoCtrl::UpdateScrollBars()
{
    ShowScrollBar(hBar_, hScrollEnabled_ && (dataXMax_ > xMax_ || xMin_ > dataXMin_));
    ShowScrollBar(vBar_, vScrollEnabled_ && (dataYMax_ > yMax_ || yMin_ > dataYMin_));

    // One position per tick step, with the steps the previous paint left.
    if (xTickStep_ > 0)
    {
        const double n = std::ceil(((dataXMax_ - dataXMin_) - (xMax_ - xMin_)) / xTickStep_);
        if (n > 0)
        {
            const QSignalBlocker block(hBar_);
            hBar_->setRange(0, ScrollInt(n));
            hBar_->setValue(ScrollInt(std::ceil((xMin_ - dataXMin_) / xTickStep_)));
        }
    }
    if (yTickStep_ > 0)
    {
        const double n = std::ceil(((dataYMax_ - dataYMin_) - (yMax_ - yMin_)) / yTickStep_);
        if (n > 0)
        {
            // Position 0 shows the top of the data.
            const QSignalBlocker block(vBar_);
            vBar_->setRange(0, ScrollInt(n));
            vBar_->setValue(ScrollInt(std::ceil((dataYMax_ - yMax_) / yTickStep_)));
        }
    }
}

void AutoCtrl::PaintPicture()
{
    // Every paint finds its ranges afresh, also after a paint too small for a plot.
    xRangeDone_ = yRangeDone_ = false;
    UpdateDataExtent();
    UpdateScrollBars();

    const QRect c = ClientRect();
    if (c.isEmpty())
    {
        screen_ = QImage();
    }
    else
    {
        if (screen_.size() != c.size())
            screen_ = QImage(c.size(), QImage::Format_RGB32);
        painter::QtDrawDevice dc(screen_);
        Draw(dc, chart::gdi::RECT{0, 0, c.width(), c.height()});
    }
    xRangeDone_ = yRangeDone_ = false;

    // Keep a box being dragged visible over the new picture.
    if (dragging_)
        InvertRectOnPicture(dragStart_, dragEnd_);
}

void AutoCtrl::paintEvent(QPaintEvent*)
{
    PaintPicture();
    if (screen_.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, screen_);
    // The square between the two bars belongs to neither.
    const QRect c = ClientRect();
    if (!hBar_->isHidden() && !vBar_->isHidden())
        painter.fillRect(
            QRect(c.right() + 1, c.bottom() + 1, width() - c.width(), height() - c.height()),
            palette().window());
}

void AutoCtrl::InvertRectOnPicture(const chart::gdi::POINT& a, const chart::gdi::POINT& b)
{
    if (screen_.isNull())
        return;
    // The outline a rectangle with a one-pixel pen covers: right and bottom exclusive.
    const int left = std::min(a.x, b.x), right = std::max(a.x, b.x);
    const int top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
    if (right <= left || bottom <= top)
        return;
    auto invert = [this](int x, int y)
    {
        if (x < 0 || y < 0 || x >= screen_.width() || y >= screen_.height())
            return;
        auto* line = reinterpret_cast<QRgb*>(screen_.scanLine(y));
        line[x] = 0xFF000000u | (~line[x] & 0x00FFFFFFu);
    };
    for (int x = left; x < right; ++x)
    {
        invert(x, top);
        if (bottom - 1 != top)
            invert(x, bottom - 1);
    }
    for (int y = top + 1; y < bottom - 1; ++y)
    {
        invert(left, y);
        if (right - 1 != left)
            invert(right - 1, y);
    }
}

void AutoCtrl::InvertDragRect()
{
    InvertRectOnPicture(dragStart_, dragEnd_);
    update();
}

Qt::MouseButton AutoCtrl::ZoomQtButton() const
{
    switch (zoomButton_)
    {
    case kZoomLeftButton:
        return Qt::LeftButton;
    case kZoomRightButton:
        return Qt::RightButton;
    default:
        return Qt::NoButton;
    }
}

void PostMouseEventToParent(QWidget* widget, QMouseEvent* event)
{
    event->accept();
    QWidget* parent = widget->parentWidget();
    if (parent == nullptr)
        return;
    // Posted unchanged: the position stays in the widget's own pixels.
    QCoreApplication::postEvent(
        parent, new QMouseEvent(event->type(), event->position(), event->scenePosition(),
                                event->globalPosition(), event->button(), event->buttons(),
                                event->modifiers(), event->pointingDevice()));
}

void AutoCtrl::ForwardToParent(QMouseEvent* event)
{
    PostMouseEventToParent(this, event);
}

void AutoCtrl::mousePressEvent(QMouseEvent* event)
{
    const Qt::MouseButton zoom = ZoomQtButton();
    if (zoom != Qt::NoButton && event->button() == zoom && zoomEnabled_ && !dragging_)
    {
        const QPoint p = event->position().toPoint();
        dragStart_ = dragEnd_ = chart::gdi::POINT{p.x(), p.y()};
        dragging_ = true;
        event->accept();
        return;
    }
    ForwardToParent(event);
}

void AutoCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    const Qt::MouseButton zoom = ZoomQtButton();
    if (zoom != Qt::NoButton && event->button() == zoom && dragging_)
    {
        event->accept();
        // Qt hands the release to the window that saw the press even when the cursor has left
        // it; a box let go outside the chart is no zoom. It stays drawn until the next move
        // over the chart finds the button up and takes it away.
        if (rect().contains(event->position().toPoint()))
            FinishZoom();
        return;
    }
    ForwardToParent(event);
}

void AutoCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const chart::gdi::POINT point{p.x(), p.y()};
    if (dragging_ && point != dragEnd_)
    {
        const Qt::MouseButton zoom = ZoomQtButton();
        InvertDragRect();
        if (zoom != Qt::NoButton && (event->buttons() & zoom))
        {
            dragEnd_ = point;
            InvertDragRect();
        }
        else
        {
            // The button went up elsewhere: the drag ends without a zoom.
            dragging_ = false;
        }
    }
    ForwardToParent(event);
}

void AutoCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Only the left double-click has a meaning; no double-click is passed on or taken as a
    // button press.
    event->accept();
    if (event->button() == Qt::LeftButton)
        OnLButtonDblClk();
}

void AutoCtrl::FinishZoom()
{
    dragging_ = false;
    InvertDragRect();
    if (std::abs(dragEnd_.x - dragStart_.x) <= 2 || std::abs(dragEnd_.y - dragStart_.y) <= 2)
        return;
    const chart::gdi::RECT r = rect_;
    const int w = r.right - r.left - 1, h = r.bottom - r.top - 1;
    if (w <= 0 || h <= 0)
        return; // no plot to map the box onto
    auto toX = [&](int px) { return xMin_ + double(px - r.left) * (xMax_ - xMin_) / w; };
    auto toY = [&](int py) { return yMax_ - double(py - r.top) * (yMax_ - yMin_) / h; };
    if (ZoomTo(toX(dragStart_.x), toY(dragStart_.y), toX(dragEnd_.x), toY(dragEnd_.y)))
        emit Notify(ControlId(), ACN_ZOOMED);
}

bool AutoCtrl::ZoomTo(double x1, double y1, double x2, double y2)
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    x1 = std::max(x1, xMin_);
    x2 = std::min(x2, xMax_);
    y1 = std::max(y1, yMin_);
    y2 = std::min(y2, yMax_);
    const bool wideX = std::fabs(x2 - x1) * 100000 > std::max(std::fabs(x1), std::fabs(x2));
    const bool wideY = std::fabs(y2 - y1) * 100000 > std::max(std::fabs(y1), std::fabs(y2));
    if (!wideX || !wideY)
        return false;
    // A box that lies wholly beside the view on one axis gives that axis back to the data.
    if (x1 >= x2)
    {
        autoX_ = true;
    }
    else
    {
        autoX_ = false;
        manualXMin_ = x1;
        manualXMax_ = x2;
    }
    if (y1 >= y2)
    {
        autoY_ = true;
    }
    else
    {
        autoY_ = false;
        manualYMin_ = y1;
        manualYMax_ = y2;
    }
    Invalidate();
    return true;
}

void AutoCtrl::OnLButtonDblClk()
{
    if (xMin_ <= dataXMin_ && dataXMax_ <= xMax_ && yMin_ <= dataYMin_ && dataYMax_ <= yMax_)
        return; // the view already shows all data
    if (dataXMin_ < dataXMax_)
    {
        manualXMin_ = dataXMin_;
        manualXMax_ = dataXMax_;
        autoX_ = trackX_;
        Invalidate();
    }
    if (dataYMin_ < dataYMax_)
    {
        manualYMin_ = dataYMin_;
        manualYMax_ = dataYMax_;
        autoY_ = trackY_;
        Invalidate();
    }
}

void AutoCtrl::OnHScroll(int code, int pos)
{
    const double w = xMax_ - xMin_;
    double lo = xMin_, hi = xMax_;
    switch (code)
    {
    case SB_LINELEFT:
    case SB_PAGELEFT:
        lo = std::max(xMin_ - xTickStep_, dataXMin_);
        if (lo == xMin_)
            return; // already at the start of the data: nothing to do, nothing to report
        hi = lo + w;
        break;
    case SB_LINERIGHT:
    case SB_PAGERIGHT:
        // Only the end that moves is compared: lo + w need not give back hi exactly.
        hi = std::min(xMax_ + xTickStep_, dataXMax_);
        if (hi == xMax_)
            return; // already at the end of the data
        lo = hi - w;
        break;
    case SB_THUMBTRACK:
        lo = std::min(pos * xTickStep_ + dataXMin_, dataXMax_ - w);
        hi = lo + w;
        break;
    default:
        return;
    }
    if (lo >= hi)
    {
        autoX_ = true;
    }
    else
    {
        autoX_ = false;
        // The view moves at once, so a second step before the next paint goes on from here.
        manualXMin_ = xMin_ = lo;
        manualXMax_ = xMax_ = hi;
    }
    Invalidate();
    emit Notify(ControlId(), ACN_HSCROLLED);
}

void AutoCtrl::OnVScroll(int code, int pos)
{
    const double h = yMax_ - yMin_;
    double lo = yMin_, hi = yMax_;
    switch (code)
    {
    case SB_LINEUP:
    case SB_PAGEUP:
        // Upwards the view may leave the data behind.
        hi = yMax_ + yTickStep_;
        lo = hi - h;
        break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
        lo = yMin_ - yTickStep_;
        hi = lo + h;
        break;
    case SB_THUMBTRACK:
        // The thumb never shows a view whose top lies below the bottom of the data + h.
        hi = std::max(dataYMax_ - pos * yTickStep_, dataYMin_ + h);
        lo = hi - h;
        break;
    default:
        return;
    }
    if (lo >= hi)
    {
        autoY_ = true;
    }
    else
    {
        autoY_ = false;
        manualYMin_ = yMin_ = lo;
        manualYMax_ = yMax_ = hi;
    }
    Invalidate();
    emit Notify(ControlId(), ACN_VSCROLLED);
}

} // namespace dorvane::chart::ui

#include "chart/qt/AutoCtrl.h"

#include "chart/qt/QtDrawDevice.h"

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
        return CAutoCtrl::SB_LINELEFT;
    case QAbstractSlider::SliderSingleStepAdd:
        return CAutoCtrl::SB_LINERIGHT;
    case QAbstractSlider::SliderPageStepSub:
        return CAutoCtrl::SB_PAGELEFT;
    case QAbstractSlider::SliderPageStepAdd:
        return CAutoCtrl::SB_PAGERIGHT;
    case QAbstractSlider::SliderMove:
        return CAutoCtrl::SB_THUMBTRACK;
    default:
        return -1;
    }
}
} // namespace

CAutoCtrl::CAutoCtrl(QWidget* parent, int id)
    : QWidget(parent), m_hBar(new QScrollBar(Qt::Horizontal, this)),
      m_vBar(new QScrollBar(Qt::Vertical, this))
{
    SetControlId(id);
    // The paint covers the whole client area, so nothing is erased first (no flicker).
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Moves without a button still reach the parent.
    setMouseTracking(true);

    for (QScrollBar* bar : {m_hBar, m_vBar})
    {
        bar->hide();
        bar->setRange(0, 0);
        bar->setSingleStep(1);
        bar->setPageStep(1);
    }
    connect(m_hBar, &QAbstractSlider::actionTriggered, this,
            [this](int action) { OnHScroll(ScrollCode(action), m_hBar->sliderPosition()); });
    connect(m_vBar, &QAbstractSlider::actionTriggered, this,
            [this](int action) { OnVScroll(ScrollCode(action), m_vBar->sliderPosition()); });
}

CAutoCtrl::~CAutoCtrl() = default;

bool CAutoCtrl::Create(const QRect& rect, QWidget* parent, int id)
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

bool CAutoCtrl::ReplaceControl(QWidget* placeholder)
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

int CAutoCtrl::ControlId() const
{
    return property(kControlIdProperty).toInt();
}

void CAutoCtrl::SetControlId(int id)
{
    setProperty(kControlIdProperty, id);
}

void CAutoCtrl::Invalidate()
{
    update();
}

QRect CAutoCtrl::ClientRect() const
{
    const int ext = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int w = width() - (m_vBar->isHidden() ? 0 : ext);
    const int h = height() - (m_hBar->isHidden() ? 0 : ext);
    return QRect(0, 0, std::max(w, 0), std::max(h, 0));
}

void CAutoCtrl::LayoutScrollBars()
{
    const int ext = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const QRect c = ClientRect();
    m_hBar->setGeometry(0, height() - ext, c.width(), ext);
    m_vBar->setGeometry(width() - ext, 0, ext, c.height());
}

void CAutoCtrl::ShowScrollBar(QScrollBar* bar, bool show)
{
    if (bar->isHidden() != show)
        return;
    bar->setVisible(show);
    LayoutScrollBars();
}

void CAutoCtrl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutScrollBars();
    update();
}

void CAutoCtrl::UpdateDataExtent()
{
    if (m_autoX || m_trackX)
        ComputeRangeX(m_dataXMin, m_dataXMax);
    if (m_autoY || m_trackY)
        ComputeRangeY(m_dataYMin, m_dataYMax);
    TakeEffectiveRanges();
}

void CAutoCtrl::UpdateScrollBars()
{
    ShowScrollBar(m_hBar, m_hScrollEnabled && (m_dataXMax > m_xMax || m_xMin > m_dataXMin));
    ShowScrollBar(m_vBar, m_vScrollEnabled && (m_dataYMax > m_yMax || m_yMin > m_dataYMin));

    // One position per tick step, with the steps the previous paint left.
    if (m_xTickStep > 0)
    {
        const double n = std::ceil(((m_dataXMax - m_dataXMin) - (m_xMax - m_xMin)) / m_xTickStep);
        if (n > 0)
        {
            const QSignalBlocker block(m_hBar);
            m_hBar->setRange(0, ScrollInt(n));
            m_hBar->setValue(ScrollInt(std::ceil((m_xMin - m_dataXMin) / m_xTickStep)));
        }
    }
    if (m_yTickStep > 0)
    {
        const double n = std::ceil(((m_dataYMax - m_dataYMin) - (m_yMax - m_yMin)) / m_yTickStep);
        if (n > 0)
        {
            // Position 0 shows the top of the data.
            const QSignalBlocker block(m_vBar);
            m_vBar->setRange(0, ScrollInt(n));
            m_vBar->setValue(ScrollInt(std::ceil((m_dataYMax - m_yMax) / m_yTickStep)));
        }
    }
}

void CAutoCtrl::PaintPicture()
{
    const std::lock_guard lock(m_lock);
    // Every paint finds its ranges afresh, also after a paint too small for a plot.
    m_xRangeDone = m_yRangeDone = false;
    UpdateDataExtent();
    UpdateScrollBars();

    const QRect c = ClientRect();
    if (c.isEmpty())
    {
        m_screen = QImage();
    }
    else
    {
        if (m_screen.size() != c.size())
            m_screen = QImage(c.size(), QImage::Format_RGB32);
        QtDrawDevice dc(m_screen);
        Draw(dc, gdi::RECT{0, 0, c.width(), c.height()});
    }
    m_xRangeDone = m_yRangeDone = false;

    // Keep a box being dragged visible over the new picture.
    if (m_dragging)
        InvertRectOnPicture(m_dragStart, m_dragEnd);
}

void CAutoCtrl::paintEvent(QPaintEvent*)
{
    const std::lock_guard lock(m_lock);
    PaintPicture();
    if (m_screen.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, m_screen);
    // The square between the two bars belongs to neither.
    const QRect c = ClientRect();
    if (!m_hBar->isHidden() && !m_vBar->isHidden())
        painter.fillRect(
            QRect(c.right() + 1, c.bottom() + 1, width() - c.width(), height() - c.height()),
            palette().window());
}

void CAutoCtrl::InvertRectOnPicture(const gdi::POINT& a, const gdi::POINT& b)
{
    if (m_screen.isNull())
        return;
    // The outline a rectangle with a one-pixel pen covers: right and bottom exclusive.
    const int left = std::min(a.x, b.x), right = std::max(a.x, b.x);
    const int top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
    if (right <= left || bottom <= top)
        return;
    auto invert = [this](int x, int y)
    {
        if (x < 0 || y < 0 || x >= m_screen.width() || y >= m_screen.height())
            return;
        auto* line = reinterpret_cast<QRgb*>(m_screen.scanLine(y));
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

void CAutoCtrl::InvertDragRect()
{
    InvertRectOnPicture(m_dragStart, m_dragEnd);
    update();
}

Qt::MouseButton CAutoCtrl::ZoomQtButton() const
{
    switch (m_zoomButton)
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

void CAutoCtrl::ForwardToParent(QMouseEvent* event)
{
    PostMouseEventToParent(this, event);
}

void CAutoCtrl::mousePressEvent(QMouseEvent* event)
{
    const Qt::MouseButton zoom = ZoomQtButton();
    if (zoom != Qt::NoButton && event->button() == zoom && m_zoomEnabled && !m_dragging)
    {
        const QPoint p = event->position().toPoint();
        m_dragStart = m_dragEnd = gdi::POINT{p.x(), p.y()};
        m_dragging = true;
        event->accept();
        return;
    }
    ForwardToParent(event);
}

void CAutoCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    const Qt::MouseButton zoom = ZoomQtButton();
    if (zoom != Qt::NoButton && event->button() == zoom && m_dragging)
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

void CAutoCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const gdi::POINT point{p.x(), p.y()};
    if (m_dragging && point != m_dragEnd)
    {
        const Qt::MouseButton zoom = ZoomQtButton();
        InvertDragRect();
        if (zoom != Qt::NoButton && (event->buttons() & zoom))
        {
            m_dragEnd = point;
            InvertDragRect();
        }
        else
        {
            // The button went up elsewhere: the drag ends without a zoom.
            m_dragging = false;
        }
    }
    ForwardToParent(event);
}

void CAutoCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Only the left double-click has a meaning; no double-click is passed on or taken as a
    // button press.
    event->accept();
    if (event->button() == Qt::LeftButton)
        OnLButtonDblClk();
}

void CAutoCtrl::FinishZoom()
{
    m_dragging = false;
    InvertDragRect();
    if (std::abs(m_dragEnd.x - m_dragStart.x) <= 2 || std::abs(m_dragEnd.y - m_dragStart.y) <= 2)
        return;
    const gdi::RECT r = m_rect;
    const int w = r.right - r.left - 1, h = r.bottom - r.top - 1;
    if (w <= 0 || h <= 0)
        return; // no plot to map the box onto
    auto toX = [&](int px) { return m_xMin + double(px - r.left) * (m_xMax - m_xMin) / w; };
    auto toY = [&](int py) { return m_yMax - double(py - r.top) * (m_yMax - m_yMin) / h; };
    if (ZoomTo(toX(m_dragStart.x), toY(m_dragStart.y), toX(m_dragEnd.x), toY(m_dragEnd.y)))
        emit Notify(ControlId(), ACN_ZOOMED);
}

bool CAutoCtrl::ZoomTo(double x1, double y1, double x2, double y2)
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    x1 = std::max(x1, m_xMin);
    x2 = std::min(x2, m_xMax);
    y1 = std::max(y1, m_yMin);
    y2 = std::min(y2, m_yMax);
    const bool wideX = std::fabs(x2 - x1) * 100000 > std::max(std::fabs(x1), std::fabs(x2));
    const bool wideY = std::fabs(y2 - y1) * 100000 > std::max(std::fabs(y1), std::fabs(y2));
    if (!wideX || !wideY)
        return false;
    // A box that lies wholly beside the view on one axis gives that axis back to the data.
    if (x1 >= x2)
    {
        m_autoX = true;
    }
    else
    {
        m_autoX = false;
        m_manualXMin = x1;
        m_manualXMax = x2;
    }
    if (y1 >= y2)
    {
        m_autoY = true;
    }
    else
    {
        m_autoY = false;
        m_manualYMin = y1;
        m_manualYMax = y2;
    }
    Invalidate();
    return true;
}

void CAutoCtrl::OnLButtonDblClk()
{
    if (m_xMin <= m_dataXMin && m_dataXMax <= m_xMax && m_yMin <= m_dataYMin &&
        m_dataYMax <= m_yMax)
        return; // the view already shows all data
    if (m_dataXMin < m_dataXMax)
    {
        m_manualXMin = m_dataXMin;
        m_manualXMax = m_dataXMax;
        m_autoX = m_trackX;
        Invalidate();
    }
    if (m_dataYMin < m_dataYMax)
    {
        m_manualYMin = m_dataYMin;
        m_manualYMax = m_dataYMax;
        m_autoY = m_trackY;
        Invalidate();
    }
}

void CAutoCtrl::OnHScroll(int code, int pos)
{
    const double w = m_xMax - m_xMin;
    double lo = m_xMin, hi = m_xMax;
    switch (code)
    {
    case SB_LINELEFT:
    case SB_PAGELEFT:
        lo = std::max(m_xMin - m_xTickStep, m_dataXMin);
        if (lo == m_xMin)
            return; // already at the start of the data: nothing to do, nothing to report
        hi = lo + w;
        break;
    case SB_LINERIGHT:
    case SB_PAGERIGHT:
        // Only the end that moves is compared: lo + w need not give back hi exactly.
        hi = std::min(m_xMax + m_xTickStep, m_dataXMax);
        if (hi == m_xMax)
            return; // already at the end of the data
        lo = hi - w;
        break;
    case SB_THUMBTRACK:
        lo = std::min(pos * m_xTickStep + m_dataXMin, m_dataXMax - w);
        hi = lo + w;
        break;
    default:
        return;
    }
    if (lo >= hi)
    {
        m_autoX = true;
    }
    else
    {
        m_autoX = false;
        // The view moves at once, so a second step before the next paint goes on from here.
        m_manualXMin = m_xMin = lo;
        m_manualXMax = m_xMax = hi;
    }
    Invalidate();
    emit Notify(ControlId(), ACN_HSCROLLED);
}

void CAutoCtrl::OnVScroll(int code, int pos)
{
    const double h = m_yMax - m_yMin;
    double lo = m_yMin, hi = m_yMax;
    switch (code)
    {
    case SB_LINEUP:
    case SB_PAGEUP:
        // Upwards the view may leave the data behind.
        hi = m_yMax + m_yTickStep;
        lo = hi - h;
        break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
        lo = m_yMin - m_yTickStep;
        hi = lo + h;
        break;
    case SB_THUMBTRACK:
        // The thumb never shows a view whose top lies below the bottom of the data + h.
        hi = std::max(m_dataYMax - pos * m_yTickStep, m_dataYMin + h);
        lo = hi - h;
        break;
    default:
        return;
    }
    if (lo >= hi)
    {
        m_autoY = true;
    }
    else
    {
        m_autoY = false;
        m_manualYMin = m_yMin = lo;
        m_manualYMax = m_yMax = hi;
    }
    Invalidate();
    emit Notify(ControlId(), ACN_VSCROLLED);
}

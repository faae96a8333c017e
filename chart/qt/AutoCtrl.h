#pragma once

#include "chart/AutoPanel.h"

#include <QImage>
#include <QWidget>

class QScrollBar;

namespace dorvane::chart::ui
{

// The chart window: a child widget that owns and paints the chart, with a zoom box dragged by
// one mouse button, its own horizontal and vertical scroll bars stepping by whole ticks, and a
// double-click that brings back the whole data. Zoom and scroll steps are reported to the
// owner through Notify; mouse events the chart does not use are posted on to the parent.
// Accepts a mouse event a chart widget does not use and posts it unchanged (the position in
// the widget's own pixels) to the widget's parent, if any.
void PostMouseEventToParent(QWidget* widget, QMouseEvent* event);

// Like every widget, used on the interface thread only, so it takes no lock.
class AutoCtrl : public QWidget, public chart::AutoPanel
{
    Q_OBJECT

public:
    // Notification codes carried by Notify.
    static constexpr int ACN_ZOOMED = 1025;
    static constexpr int ACN_HSCROLLED = 1026;
    static constexpr int ACN_VSCROLLED = 1027;
    // Scroll codes, as the window system numbers its scroll bar requests.
    static constexpr int SB_LINELEFT = 0;
    static constexpr int SB_LINEUP = 0;
    static constexpr int SB_LINERIGHT = 1;
    static constexpr int SB_LINEDOWN = 1;
    static constexpr int SB_PAGELEFT = 2;
    static constexpr int SB_PAGEUP = 2;
    static constexpr int SB_PAGERIGHT = 3;
    static constexpr int SB_PAGEDOWN = 3;
    static constexpr int SB_THUMBTRACK = 5;
    // Zoom buttons (zoomButton_).
    static constexpr int kZoomRightButton = 0;
    static constexpr int kZoomLeftButton = 1;
    // Dynamic property holding a widget's control id; ReplaceControl takes the placeholder's.
    static constexpr const char* kControlIdProperty = "controlId";

    explicit AutoCtrl(QWidget* parent = nullptr, int id = 0);
    ~AutoCtrl() override;

    // Places the chart in parent at rect with a control id, and shows it.
    bool Create(const QRect& rect, QWidget* parent, int id);
    // Takes the place of a placeholder widget (parent, control id, geometry, layout slot and
    // stacking position) and destroys the placeholder. False when there is nothing to replace.
    virtual bool ReplaceControl(QWidget* placeholder);

    int ControlId() const;
    void SetControlId(int id);

    // Shows the data rectangle (x1, y1)-(x2, y2), clipped to the current view. Refuses (false,
    // nothing changed) a range thinner than a hundred-thousandth of its magnitude.
    bool ZoomTo(double x1, double y1, double x2, double y2);
    // Ends the zoom drag: removes the box and zooms to it unless it is 2 pixels or less across.
    void FinishZoom();
    // Draws the zoom box inverted over the picture; a second call restores the pixels.
    void InvertDragRect();
    // Brings back the whole data (the double-click).
    void OnLButtonDblClk();
    // One step of the horizontal or vertical scroll bar (SB_* code, thumb position).
    void OnHScroll(int code, int pos);
    void OnVScroll(int code, int pos);

    // Repaints the whole window.
    void Invalidate();

    // The last painted picture of the client area (the window without its scroll bars).
    const QImage& Picture() const { return screen_; }
    // Paints the chart into Picture() as a paint event does, without showing it.
    void PaintPicture();
    // The client area: the window less its visible scroll bars.
    QRect ClientRect() const;
    QScrollBar* HorizontalBar() const { return hBar_; }
    QScrollBar* VerticalBar() const { return vBar_; }

    // Full data extent found in the last paint (the automatic range before tick snapping).
    double dataXMin_ = 0;
    double dataXMax_ = 0;
    double dataYMin_ = 0;
    double dataYMax_ = 0;
    bool zoomEnabled_ = true;
    bool hScrollEnabled_ = true;
    bool vScrollEnabled_ = true;
    bool trackX_ = true; // keep the full x extent up to date while x is manual
    bool trackY_ = true;
    bool dragging_ = false;
    int zoomButton_ = kZoomRightButton;
    chart::gdi::POINT dragStart_{};
    chart::gdi::POINT dragEnd_{};

signals:
    // Sent synchronously after a zoom or a scroll step changed the view.
    void Notify(int controlId, int code);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void UpdateDataExtent();
    void UpdateScrollBars();
    void ShowScrollBar(QScrollBar* bar, bool show);
    void LayoutScrollBars();
    Qt::MouseButton ZoomQtButton() const;
    void ForwardToParent(QMouseEvent* event);
    void InvertRectOnPicture(const chart::gdi::POINT& a, const chart::gdi::POINT& b);

    QScrollBar* hBar_;
    QScrollBar* vBar_;
    QImage screen_;
};

} // namespace dorvane::chart::ui

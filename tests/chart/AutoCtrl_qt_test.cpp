// The chart window: zoom box, scroll bars, double-click reset, notifications and the mouse
// events it passes on to its parent.

#include "chart/qt/AutoCtrl.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace dorvane::chart;
using namespace dorvane::chart::ui;

namespace
{
QApplication& App()
{
    static int argc = 1;
    static char name[] = "autoctrl_qt_test";
    static char* argv[] = {name, nullptr};
    // Left alive to the end of the process: widgets' statics outlive test programs' statics.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

struct AppFirst
{
    AppFirst() { App(); }
};

struct SeenEvent
{
    QEvent::Type type;
    Qt::MouseButton button;
    QPoint pos;
};

// A dialog stand-in that records the mouse events reaching it.
class RecordingParent : public QWidget
{
public:
    std::vector<SeenEvent> seen;

protected:
    void mousePressEvent(QMouseEvent* e) override { Record(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { Record(e); }
    void mouseMoveEvent(QMouseEvent* e) override { Record(e); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { Record(e); }

private:
    void Record(QMouseEvent* e)
    {
        seen.push_back({e->type(), e->button(), e->position().toPoint()});
    }
};

constexpr int kChartId = 2034;

// A chart of y = x for x = 0 .. 10 in a 400 x 300 window at (20, 10) of its parent.
class AutoCtrlTest : public testing::Test
{
protected:
    AutoCtrlTest()
    {
        parent.resize(500, 400);
        // Qt hands moves without a button only to widgets that track the mouse.
        parent.setMouseTracking(true);
        chart = new AutoCtrl(&parent, kChartId);
        chart->setGeometry(20, 10, 400, 300);
        chart->style_ = 8;
        chart->zoomButton_ = AutoCtrl::kZoomLeftButton;
        for (int i = 0; i <= 10; ++i)
            values.push_back(i);
        chart->graphs_.SetSize(1);
        AutoGraph& g = chart->graphs_[0];
        g.pY_ = values.data();
        g.count_ = static_cast<int>(values.size());
        g.xStart_ = 0;
        g.xStep_ = 1;
        g.UpdateAccessors();
        QObject::connect(chart, &AutoCtrl::Notify,
                         [this](int id, int code) { notes.emplace_back(id, code); });
        parent.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&parent));
        chart->PaintPicture();
    }

    QPoint At(double x, double y) const { return {chart->Column(x, y), chart->Row(x, y)}; }

    void Move(QPoint p, Qt::MouseButtons buttons)
    {
        QMouseEvent move(QEvent::MouseMove, p, chart->mapToGlobal(p), Qt::NoButton, buttons,
                         Qt::NoModifier);
        QApplication::sendEvent(chart, &move);
    }

    void Drag(QPoint from, QPoint to)
    {
        QTest::mousePress(chart, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(chart, (from + to) / 2);
        QTest::mouseMove(chart, to);
        QTest::mouseRelease(chart, Qt::LeftButton, Qt::NoModifier, to);
    }

    AppFirst app;
    RecordingParent parent;
    AutoCtrl* chart;
    std::vector<double> values;
    std::vector<std::pair<int, int>> notes;
};
} // namespace

TEST_F(AutoCtrlTest, FirstPaintFollowsTheData)
{
    EXPECT_TRUE(chart->autoX_);
    EXPECT_DOUBLE_EQ(chart->dataXMin_, 0);
    EXPECT_DOUBLE_EQ(chart->dataXMax_, 10);
    EXPECT_LE(chart->xMin_, 0);
    EXPECT_GE(chart->xMax_, 10);
    EXPECT_TRUE(chart->HorizontalBar()->isHidden());
    EXPECT_TRUE(chart->VerticalBar()->isHidden());
    // The plot lies inside the window with room for labels on the left and below.
    const gdi::RECT r = chart->rect_;
    EXPECT_GT(r.left, 10);
    EXPECT_LT(r.bottom, 290);
    EXPECT_EQ(chart->Picture().size(), QSize(400, 300));
}

TEST_F(AutoCtrlTest, ZoomBoxZoomsOnlyWhenBigEnough)
{
    // Too small: two pixels across.
    Drag(At(2, 8), At(2, 8) + QPoint(2, 80));
    EXPECT_TRUE(chart->autoX_);
    EXPECT_TRUE(chart->autoY_);
    EXPECT_TRUE(notes.empty());
    EXPECT_FALSE(chart->dragging_);

    // A good box: from (2, 8) to (6, 3) in data units.
    Drag(At(2, 8), At(6, 3));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], std::make_pair(kChartId, AutoCtrl::ACN_ZOOMED));
    EXPECT_FALSE(chart->autoX_);
    EXPECT_FALSE(chart->autoY_);
    const double px = (chart->xMax_ - chart->xMin_) / (chart->rect_.right - chart->rect_.left);
    const double py = (chart->yMax_ - chart->yMin_) / (chart->rect_.bottom - chart->rect_.top);
    EXPECT_NEAR(chart->manualXMin_, 2, px);
    EXPECT_NEAR(chart->manualXMax_, 6, px);
    EXPECT_NEAR(chart->manualYMin_, 3, py);
    EXPECT_NEAR(chart->manualYMax_, 8, py);

    // The zoomed view is what the next paint shows, with both scroll bars beside it.
    const QImage shot = chart->grab().toImage();
    EXPECT_DOUBLE_EQ(chart->xMin_, chart->manualXMin_);
    EXPECT_DOUBLE_EQ(chart->yMax_, chart->manualYMax_);
    EXPECT_FALSE(chart->HorizontalBar()->isHidden());
    EXPECT_FALSE(chart->VerticalBar()->isHidden());
    EXPECT_EQ(chart->Picture().size(), chart->ClientRect().size());
    EXPECT_LT(chart->ClientRect().width(), 400);
    EXPECT_EQ(shot.pixel(399, 299), chart->palette().window().color().rgb())
        << "corner between the bars left unpainted";
}

TEST_F(AutoCtrlTest, BoxBesideThePlotGivesThatAxisBackToTheData)
{
    // Wholly left of the plot, over the y labels: x follows the data again, y zooms.
    chart->autoX_ = false;
    chart->manualXMin_ = 2;
    chart->manualXMax_ = 8;
    chart->PaintPicture();
    const int left = chart->rect_.left;
    Drag(QPoint(2, At(0, 9).y()), QPoint(left - 6, At(0, 4).y()));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_TRUE(chart->autoX_);
    EXPECT_FALSE(chart->autoY_);
    EXPECT_NEAR(chart->manualYMin_, 4, 0.1);
    EXPECT_NEAR(chart->manualYMax_, 9, 0.1);
}

TEST_F(AutoCtrlTest, ZoomToRefusesTooThinARange)
{
    const bool autoX = chart->autoX_;
    EXPECT_FALSE(chart->ZoomTo(5, 1, 5.00001, 9)); // 1e-5 wide at 5: thinner than 5e-5
    EXPECT_FALSE(chart->ZoomTo(1, 0, 9, 0));       // no height at all
    EXPECT_EQ(chart->autoX_, autoX);
    EXPECT_TRUE(chart->ZoomTo(9, 9, 1, 1)); // corners in any order
    EXPECT_DOUBLE_EQ(chart->manualXMin_, 1);
    EXPECT_DOUBLE_EQ(chart->manualYMax_, 9);
}

TEST_F(AutoCtrlTest, MovingWithoutTheButtonCancelsTheDrag)
{
    QTest::mousePress(chart, Qt::LeftButton, Qt::NoModifier, At(2, 8));
    QTest::mouseMove(chart, At(5, 5));
    EXPECT_TRUE(chart->dragging_);
    // The button went up outside the window; the next move inside finds it up.
    Move(At(6, 6), Qt::NoButton);
    EXPECT_FALSE(chart->dragging_);
    QTest::mouseRelease(chart, Qt::LeftButton, Qt::NoModifier, At(6, 6));
    EXPECT_TRUE(chart->autoX_);
    EXPECT_TRUE(notes.empty());
}

TEST_F(AutoCtrlTest, ZoomBoxDrawnTwiceLeavesThePictureAsItWas)
{
    const QImage before = chart->Picture().copy();
    chart->dragStart_ = {30, 40};
    chart->dragEnd_ = {130, 90};
    chart->InvertDragRect();
    const QImage boxed = chart->Picture().copy();
    EXPECT_NE(boxed, before);
    // The outline is inverted; inside and outside stay.
    EXPECT_EQ(boxed.pixel(30, 40), ~before.pixel(30, 40) | 0xFF000000u);
    EXPECT_EQ(boxed.pixel(129, 89), ~before.pixel(129, 89) | 0xFF000000u);
    EXPECT_EQ(boxed.pixel(80, 60), before.pixel(80, 60));
    EXPECT_EQ(boxed.pixel(130, 90), before.pixel(130, 90));
    chart->InvertDragRect();
    EXPECT_EQ(chart->Picture(), before);

    // A repaint in the middle of a drag draws the box again over the new picture.
    chart->dragging_ = true;
    chart->InvertDragRect();
    chart->PaintPicture();
    EXPECT_EQ(chart->Picture(), boxed);
    chart->dragging_ = false;
    chart->InvertDragRect();
    EXPECT_EQ(chart->Picture(), before);
}

TEST_F(AutoCtrlTest, ScrollBarsStepByWholeTicks)
{
    // Data 0 .. 10, view 3 .. 7, tick step 1: positions 0 .. 6, at 3; the vertical bar counts
    // from the top of the data.
    chart->autoX_ = chart->autoY_ = false;
    chart->manualXMin_ = chart->manualYMin_ = 3;
    chart->manualXMax_ = chart->manualYMax_ = 7;
    chart->xTickStep_ = chart->yTickStep_ = 1;
    chart->PaintPicture();
    EXPECT_FALSE(chart->HorizontalBar()->isHidden());
    EXPECT_EQ(chart->HorizontalBar()->minimum(), 0);
    EXPECT_EQ(chart->HorizontalBar()->maximum(), 6);
    EXPECT_EQ(chart->HorizontalBar()->value(), 3);
    EXPECT_EQ(chart->VerticalBar()->maximum(), 6);
    EXPECT_EQ(chart->VerticalBar()->value(), 3);
    EXPECT_EQ(chart->Picture().height(), 300 - chart->HorizontalBar()->height());

    struct Case
    {
        bool horizontal;
        int code, pos;
        double from, to;         // view before
        double wantMin, wantMax; // view after
        bool notified;
        double dataMin = 0, dataMax = 10;
    };
    const Case cases[] = {
        {true, AutoCtrl::SB_LINELEFT, 0, 3, 7, 2, 6, true},
        {true, AutoCtrl::SB_PAGELEFT, 0, 0.5, 4.5, 0, 4, true},
        {true, AutoCtrl::SB_LINELEFT, 0, 0, 4, 0, 4, false}, // at the edge of the data
        {true, AutoCtrl::SB_LINERIGHT, 0, 6, 10, 6, 10, false},
        {true, AutoCtrl::SB_PAGERIGHT, 0, 3, 7, 4, 8, true},
        {true, AutoCtrl::SB_THUMBTRACK, 2, 5, 9, 2, 6, true},
        {true, AutoCtrl::SB_THUMBTRACK, 9, 3, 7, 6, 10, true}, // held at the data's end
        {true, 7, 0, 3, 7, 3, 7, false},                       // other codes do nothing
        // At an edge where min + width does not give back max exactly.
        {true, AutoCtrl::SB_LINELEFT, 0, 0.2, 0.9, 0.2, 0.9, false, 0.2, 1.5},
        {true, AutoCtrl::SB_LINERIGHT, 0, 0.2, 0.9, 0.2, 0.9, false, -1, 0.9},
        {false, AutoCtrl::SB_LINEUP, 0, 7, 11, 8, 12, true}, // may leave the data behind
        {false, AutoCtrl::SB_LINEDOWN, 0, 0, 4, -1, 3, true},
        {false, AutoCtrl::SB_THUMBTRACK, 1, 3, 7, 5, 9, true},
        {false, AutoCtrl::SB_THUMBTRACK, 9, 3, 7, 0, 4, true}, // top never below data min + h
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.horizontal ? "h" : "v") << " code " << c.code
                                        << " pos " << c.pos << " from " << c.from);
        notes.clear();
        double& lo = c.horizontal ? chart->xMin_ : chart->yMin_;
        double& hi = c.horizontal ? chart->xMax_ : chart->yMax_;
        lo = c.from;
        hi = c.to;
        chart->dataXMin_ = chart->dataYMin_ = c.dataMin;
        chart->dataXMax_ = chart->dataYMax_ = c.dataMax;
        chart->xTickStep_ = chart->yTickStep_ = 1;
        if (c.horizontal)
            chart->OnHScroll(c.code, c.pos);
        else
            chart->OnVScroll(c.code, c.pos);
        EXPECT_DOUBLE_EQ(lo, c.wantMin);
        EXPECT_DOUBLE_EQ(hi, c.wantMax);
        if (c.notified)
        {
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0].first, kChartId);
            EXPECT_EQ(notes[0].second,
                      c.horizontal ? AutoCtrl::ACN_HSCROLLED : AutoCtrl::ACN_VSCROLLED);
            EXPECT_FALSE(c.horizontal ? chart->autoX_ : chart->autoY_);
            EXPECT_DOUBLE_EQ(c.horizontal ? chart->manualXMin_ : chart->manualYMin_, c.wantMin);
        }
        else
        {
            EXPECT_TRUE(notes.empty());
        }
    }

    // The bar's own arrow reaches the same step.
    chart->xMin_ = 3;
    chart->xMax_ = 7;
    notes.clear();
    chart->HorizontalBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_DOUBLE_EQ(chart->manualXMin_, 4);
    EXPECT_EQ(notes.size(), 1u);
}

TEST_F(AutoCtrlTest, DoubleClickBringsBackTheWholeData)
{
    struct Case
    {
        bool track;
        double from, to; // manual view of both axes before
        bool autoAfter;
        double minAfter, maxAfter;
    };
    const Case cases[] = {
        {true, 3, 7, true, 0, 10},
        {false, 3, 7, false, 0, 10},
        {false, -1, 11, false, -1, 11}, // already shows all data: nothing changes
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "track " << c.track << " view " << c.from);
        chart->trackX_ = chart->trackY_ = c.track;
        chart->autoX_ = chart->autoY_ = false;
        chart->manualXMin_ = chart->manualYMin_ = c.from;
        chart->manualXMax_ = chart->manualYMax_ = c.to;
        chart->dataXMin_ = chart->dataYMin_ = 0;
        chart->dataXMax_ = chart->dataYMax_ = 10;
        chart->PaintPicture();
        notes.clear();
        QTest::mouseDClick(chart, Qt::LeftButton, Qt::NoModifier, At(5, 5));
        QTest::mouseRelease(chart, Qt::LeftButton, Qt::NoModifier, At(5, 5));
        EXPECT_EQ(chart->autoX_, c.autoAfter);
        EXPECT_EQ(chart->autoY_, c.autoAfter);
        EXPECT_DOUBLE_EQ(chart->manualXMin_, c.minAfter);
        EXPECT_DOUBLE_EQ(chart->manualYMax_, c.maxAfter);
        EXPECT_TRUE(notes.empty());
    }
}

TEST_F(AutoCtrlTest, UnusedMouseEventsReachTheParentUnchanged)
{
    struct Case
    {
        int zoomButton;
        bool zoomEnabled;
        QEvent::Type type;
        Qt::MouseButton button;
        bool forwarded;
    };
    const Case cases[] = {
        {AutoCtrl::kZoomLeftButton, true, QEvent::MouseButtonPress, Qt::RightButton, true},
        {AutoCtrl::kZoomLeftButton, true, QEvent::MouseButtonRelease, Qt::RightButton, true},
        {AutoCtrl::kZoomLeftButton, true, QEvent::MouseButtonPress, Qt::LeftButton, false},
        {AutoCtrl::kZoomLeftButton, true, QEvent::MouseButtonDblClick, Qt::LeftButton, false},
        {AutoCtrl::kZoomLeftButton, false, QEvent::MouseButtonPress, Qt::LeftButton, true},
        {AutoCtrl::kZoomLeftButton, false, QEvent::MouseButtonRelease, Qt::LeftButton, true},
        {AutoCtrl::kZoomRightButton, true, QEvent::MouseButtonPress, Qt::LeftButton, true},
        {AutoCtrl::kZoomRightButton, true, QEvent::MouseButtonRelease, Qt::LeftButton, true},
        {AutoCtrl::kZoomRightButton, true, QEvent::MouseButtonPress, Qt::RightButton, false},
        {AutoCtrl::kZoomRightButton, true, QEvent::MouseButtonDblClick, Qt::LeftButton, false},
        {AutoCtrl::kZoomRightButton, true, QEvent::MouseMove, Qt::NoButton, true},
    };
    const QPoint p(57, 43); // chart pixels; the chart sits at (20, 10) of the parent
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "zoom button " << c.zoomButton << " enabled " << c.zoomEnabled << " type "
                     << c.type << " button " << c.button);
        chart->zoomButton_ = c.zoomButton;
        chart->zoomEnabled_ = c.zoomEnabled;
        chart->dragging_ = false;
        parent.seen.clear();
        const Qt::MouseButtons held =
            c.type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(c.button);
        QMouseEvent e(c.type, p, chart->mapToGlobal(p), c.button, held, Qt::NoModifier);
        QApplication::sendEvent(chart, &e);
        QCoreApplication::sendPostedEvents(&parent);
        if (c.forwarded)
        {
            ASSERT_EQ(parent.seen.size(), 1u);
            EXPECT_EQ(parent.seen[0].type, c.type);
            EXPECT_EQ(parent.seen[0].button, c.button);
            EXPECT_EQ(parent.seen[0].pos, p);
        }
        else
        {
            EXPECT_TRUE(parent.seen.empty());
        }
    }

    // Moves during a drag are passed on as well.
    chart->zoomButton_ = AutoCtrl::kZoomLeftButton;
    chart->zoomEnabled_ = true;
    chart->dragging_ = false;
    parent.seen.clear();
    QTest::mousePress(chart, Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseMove(chart, p + QPoint(30, 30));
    QTest::mouseRelease(chart, Qt::LeftButton, Qt::NoModifier, p + QPoint(30, 30));
    QCoreApplication::sendPostedEvents(&parent);
    ASSERT_EQ(parent.seen.size(), 1u);
    EXPECT_EQ(parent.seen[0].type, QEvent::MouseMove);
}

TEST_F(AutoCtrlTest, ReplaceControlTakesThePlaceholdersPlace)
{
    QWidget dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* top = new QLabel(QStringLiteral("top"));
    QPointer<QLabel> placeholder = new QLabel(QStringLiteral("LeftPane"));
    placeholder->setProperty(AutoCtrl::kControlIdProperty, 1040);
    layout->addWidget(top);
    layout->addWidget(placeholder);
    dialog.resize(300, 200);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QRect where = placeholder->geometry();

    auto* replacement = new AutoCtrl;
    EXPECT_TRUE(replacement->ReplaceControl(placeholder));
    EXPECT_TRUE(placeholder.isNull());
    EXPECT_EQ(replacement->parentWidget(), &dialog);
    EXPECT_EQ(replacement->ControlId(), 1040);
    EXPECT_EQ(replacement->geometry(), where);
    EXPECT_EQ(layout->indexOf(replacement), 1);
    EXPECT_TRUE(replacement->isVisible());

    // Nothing to replace: nothing happens.
    AutoCtrl orphanChart;
    QLabel orphan;
    EXPECT_FALSE(orphanChart.ReplaceControl(&orphan));
    EXPECT_FALSE(orphanChart.ReplaceControl(nullptr));
}

// Qt hands the release to the chart even when the cursor has left it: let go outside, the box
// is no zoom; it stays drawn until the next move over the chart finds the button up.
TEST_F(AutoCtrlTest, ReleaseOutsideTheWindowDoesNotZoom)
{
    const QImage before = chart->Picture().copy();
    const QPoint from = At(2, 2);
    QTest::mousePress(chart, Qt::LeftButton, Qt::NoModifier, from);
    Move(At(8, 8), Qt::LeftButton);
    const QPoint outside(chart->width() + 40, -30);
    Move(outside, Qt::LeftButton);
    QTest::mouseRelease(chart, Qt::LeftButton, Qt::NoModifier, outside);
    EXPECT_TRUE(chart->autoX_);
    EXPECT_TRUE(chart->autoY_);
    EXPECT_TRUE(notes.empty());
    EXPECT_TRUE(chart->dragging_);

    Move(At(5, 5), Qt::NoButton);
    EXPECT_FALSE(chart->dragging_);
    EXPECT_TRUE(chart->autoX_);
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(chart->Picture(), before) << "the box is gone";
}

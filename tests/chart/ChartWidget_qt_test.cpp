// The chart widget and the chart picture: what their interfaces set is what the chart draws
// (the same pixels as the chart window or panel set up directly), the zoom and scroll signals,
// and the mouse events the widget passes on to its owner.

#include "chart/qt/AutoCtrl.h"
#include "chart/painter/ChartPicture.h"
#include "chart/qt/ChartWidget.h"
#include "chart/painter/QtDrawDevice.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace dorvane::chart;
using namespace dorvane::chart::painter;
using namespace dorvane::chart::ui;

namespace
{
QApplication& App()
{
    static int argc = 1;
    static char name[] = "chartwidget_qt_test";
    static char* argv[] = {name, nullptr};
    // Left alive to the end of the process: widgets' statics outlive test programs' statics.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

struct AppFirst
{
    AppFirst() { App(); }
};

// A window that records the mouse events reaching it, in its own pixels.
class RecordingParent : public QWidget
{
public:
    std::vector<std::pair<QEvent::Type, QPoint>> seen;

protected:
    void mousePressEvent(QMouseEvent* e) override { Record(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { Record(e); }

private:
    void Record(QMouseEvent* e) { seen.emplace_back(e->type(), e->position().toPoint()); }
};

// Fifteen noisy samples and three ten-point bands over the last ten, as a live chart shows.
struct LiveData
{
    std::vector<double> samples, mean, upper, lower;
    LiveData()
    {
        for (int i = 0; i < 15; ++i)
            samples.push_back(12345.6 + 3.0 * ((i * 7) % 5 - 2));
        for (int i = 0; i < 10; ++i)
        {
            mean.push_back(12345.6 + 0.1 * i);
            upper.push_back(mean.back() + 2.5);
            lower.push_back(mean.back() - 2.5);
        }
    }
};

constexpr QColor kColours[] = {QColor(7, 0, 224), QColor(17, 230, 0), QColor(0, 199, 16),
                               QColor(0, 199, 16)};
constexpr QSize kLiveSize(428, 151);
} // namespace

// The widget draws exactly what the chart window draws with the same settings made field by
// field, on either background.
TEST(ChartWidgetTest, DrawsWhatTheChartWindowDrawsWithTheSameSettings)
{
    AppFirst app;
    const LiveData d;
    const std::vector<double>* arrays[] = {&d.samples, &d.mean, &d.upper, &d.lower};
    for (const bool stable : {true, false})
    {
        SCOPED_TRACE(stable);
        ChartWidget widget;
        widget.resize(kLiveSize);
        widget.setClosedFrame(true);
        widget.setAxisTitle(Qt::Vertical, QStringLiteral("Код тензодатчика"));
        widget.setTitlePixelSize(11);
        widget.setBackground(stable ? ChartWidget::Background::Stable
                                    : ChartWidget::Background::Unstable);

        AutoCtrl direct;
        direct.resize(kLiveSize);
        direct.style_ = AutoAxis::kClosedFrame;
        direct.yTitle_ = "Код тензодатчика";
        direct.titleFont_ = gdi::LOGFONT{};
        direct.titleFont_.height = -11;
        direct.titleFont_.charSet = gdi::RUSSIAN_CHARSET;
        direct.backColor_ = direct.presetBack_[stable ? 0 : 2];
        direct.graphs_.SetSize(4);
        for (int s = 0; s < 4; ++s)
        {
            const double xStart = s == 0 ? 1.0 : 5.0;
            const double xStep = s == 0 ? 1.0 : 10.0 / 9;
            widget.setSeries(s, *arrays[s], xStart, xStep);
            widget.setSeriesColor(s, kColours[s]);
            AutoGraph& g = direct.graphs_[s];
            g.pY_ = arrays[s]->data();
            g.count_ = static_cast<int>(arrays[s]->size());
            g.xStart_ = xStart;
            g.xStep_ = xStep;
            g.color_ = gdi::RGB(kColours[s].red(), kColours[s].green(), kColours[s].blue());
            g.UpdateAccessors();
        }
        EXPECT_EQ(widget.background(),
                  stable ? ChartWidget::Background::Stable : ChartWidget::Background::Unstable);
        EXPECT_EQ(widget.seriesColor(3), kColours[3]);
        const QImage shown = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(shown, direct.grab().toImage().convertToFormat(QImage::Format_RGB32));

        // The chart reads the owner's values where they are: a changed value shows at once.
        const_cast<std::vector<double>&>(d.samples)[7] += 50;
        EXPECT_NE(widget.grab().toImage().convertToFormat(QImage::Format_RGB32), shown);
        const_cast<std::vector<double>&>(d.samples)[7] -= 50;
    }
}

// The picture draws exactly what a panel draws with the same settings made field by field.
TEST(ChartPictureTest, DrawsWhatThePanelDrawsWithTheSameSettings)
{
    AppFirst app;
    const std::vector<double> x = {500, 1000, 1500, 2000};
    const std::vector<double> found = {0.3, -0.2, 0.5, 0.1};
    const std::vector<double> left = {0.05, -0.02, 0.01, 0.0};
    const QSize size(900, 500);
    const int pixels = 24;

    ChartPicture picture;
    picture.setAxisTitle(Qt::Horizontal, QStringLiteral("Вес, г"));
    picture.setAxisTitle(Qt::Vertical, QStringLiteral("Расхождение, г"));
    picture.setFontPixelSize(pixels);
    picture.setSeries(0, x, found);
    picture.setSeriesColor(0, QColor(0, 70, 200));
    picture.setSeriesMarker(0, ChartPicture::Marker::Circle, 8, 2);
    picture.setSeries(1, x, left);
    picture.setSeriesColor(1, QColor(200, 0, 0));
    picture.setSeriesMarker(1, ChartPicture::Marker::Square, 8, 2);

    AutoPanel panel;
    panel.style_ = AutoAxis::kClosedFrame | AutoAxis::kGridX | AutoAxis::kGridY;
    panel.doubleBuffer_ = false;
    panel.xTitle_ = "Вес, г";
    panel.yTitle_ = "Расхождение, г";
    panel.titleColor_ = gdi::RGB(0, 0, 0);
    gdi::LOGFONT font{};
    font.charSet = gdi::RUSSIAN_CHARSET;
    font.height = -pixels;
    panel.labelFont_ = panel.titleFont_ = font;
    panel.tickLen_ = pixels / 3;
    const struct
    {
        const std::vector<double>* y;
        gdi::COLORREF color;
        int marker;
    } series[] = {{&found, gdi::RGB(0, 70, 200), AutoGraph::kMarkerCircle},
                  {&left, gdi::RGB(200, 0, 0), AutoGraph::kMarkerSquare}};
    for (const auto& s : series)
    {
        AutoGraph g;
        g.pX_ = x.data();
        g.pY_ = s.y->data();
        g.count_ = static_cast<int>(x.size());
        g.color_ = s.color;
        g.markerStyle_ = s.marker;
        g.markerSize_ = 8;
        g.penWidth_ = 2;
        g.lineType_ = AutoGraph::kLineNone;
        g.UpdateAccessors();
        panel.graphs_.Add(g);
    }
    QtDrawDevice dc(size.width(), size.height());
    panel.Draw(dc, {0, 0, size.width(), size.height()});

    const QImage drawn = picture.toImage(size);
    EXPECT_EQ(drawn, dc.Image());
    // A second picture is the same: nothing of the first one's layout is kept.
    EXPECT_EQ(picture.toImage(size), drawn);
}

namespace
{
// A widget of y = x for x = 0 .. 10 at (20, 10) of a recording parent, zooming with the left
// button.
class ChartWidgetMouseTest : public testing::Test
{
protected:
    ChartWidgetMouseTest()
    {
        parent.resize(500, 400);
        widget = new ChartWidget(&parent);
        widget->setGeometry(20, 10, 400, 300);
        widget->setZoomButton(Qt::LeftButton);
        for (int i = 0; i <= 10; ++i)
            values.push_back(i);
        widget->setSeries(0, values, 0, 1);
        chart = widget->findChild<AutoCtrl*>();
        parent.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&parent));
        chart->PaintPicture();
    }

    QPoint At(double x, double y) const { return {chart->Column(x, y), chart->Row(x, y)}; }

    void Drag(Qt::MouseButton button, QPoint from, QPoint to)
    {
        QTest::mousePress(chart, button, Qt::NoModifier, from);
        QMouseEvent move(QEvent::MouseMove, to, chart->mapToGlobal(to), Qt::NoButton, button,
                         Qt::NoModifier);
        QApplication::sendEvent(chart, &move);
        QTest::mouseRelease(chart, button, Qt::NoModifier, to);
    }

    AppFirst app;
    RecordingParent parent;
    ChartWidget* widget;
    AutoCtrl* chart;
    std::vector<double> values;
};
} // namespace

TEST_F(ChartWidgetMouseTest, ZoomAndScrollAreSignalled)
{
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(widget->zoomButton(), Qt::LeftButton);
    EXPECT_EQ(chart->geometry(), widget->rect());
    QSignalSpy zoomed(widget, &ChartWidget::zoomed);
    QSignalSpy scrolled(widget, &ChartWidget::scrolled);

    // The other button drags no box.
    Drag(Qt::RightButton, At(2, 8), At(6, 3));
    EXPECT_EQ(zoomed.count(), 0);
    Drag(Qt::LeftButton, At(2, 8), At(6, 3));
    EXPECT_EQ(zoomed.count(), 1);
    EXPECT_EQ(scrolled.count(), 0);

    chart->PaintPicture();
    for (const Qt::Orientation axis : {Qt::Horizontal, Qt::Vertical})
    {
        QScrollBar* bar = axis == Qt::Horizontal ? chart->HorizontalBar() : chart->VerticalBar();
        ASSERT_FALSE(bar->isHidden()) << axis;
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        ASSERT_EQ(scrolled.count(), 1) << axis;
        EXPECT_EQ(scrolled.takeFirst().at(0).value<Qt::Orientation>(), axis);
    }
}

// A widget without a zoom button drags no box; the presses it does not use reach its owner in
// the chart's own pixels.
TEST_F(ChartWidgetMouseTest, UnusedPressesReachTheOwner)
{
    widget->setZoomButton(Qt::NoButton);
    EXPECT_EQ(widget->zoomButton(), Qt::NoButton);
    QSignalSpy zoomed(widget, &ChartWidget::zoomed);
    Drag(Qt::LeftButton, At(2, 8), At(6, 3));
    EXPECT_EQ(zoomed.count(), 0);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(parent.seen.size(), 2u);
    EXPECT_EQ(parent.seen[0], std::make_pair(QEvent::MouseButtonPress, At(2, 8)));
    EXPECT_EQ(parent.seen[1], std::make_pair(QEvent::MouseButtonRelease, At(6, 3)));
}

// The owner changes its values and repaints the widget: the chart inside paints them.
TEST_F(ChartWidgetMouseTest, RepaintingTheWidgetPaintsTheChart)
{
    struct Case
    {
        bool now; // repaint() rather than update()
        double top;
    };
    for (const Case& c : {Case{true, 30}, Case{false, 40}})
    {
        SCOPED_TRACE(c.now);
        const QImage before = chart->Picture().copy();
        values[5] = c.top;
        if (c.now)
        {
            widget->repaint();
        }
        else
        {
            widget->update();
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
        }
        EXPECT_DOUBLE_EQ(chart->dataYMax_, c.top);
        EXPECT_NE(chart->Picture(), before);
    }
}

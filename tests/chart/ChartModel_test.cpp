#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "RecordingDevice.h"
#include "chart/AutoPanel.h"

using namespace dorvane::chart;

namespace
{
// Adds a series the way the calibration dialog does: grow the list, fill the new last element.
AutoGraph& AddSeries(AutoAxis& axis, const std::vector<double>& y)
{
    axis.graphs_.SetSize(axis.graphs_.GetSize() + 1);
    AutoGraph& g = axis.graphs_[axis.graphs_.GetSize() - 1];
    g.pY_ = y.data();
    g.count_ = static_cast<int>(y.size());
    g.UpdateAccessors();
    return g;
}

struct Range
{
    double min, max;
};

Range RangeY(AutoAxis& axis)
{
    axis.yRangeDone_ = false;
    Range r{};
    axis.ComputeRangeY(r.min, r.max);
    return r;
}

Range RangeX(AutoAxis& axis)
{
    axis.xRangeDone_ = false;
    Range r{};
    axis.ComputeRangeX(r.min, r.max);
    return r;
}
} // namespace

TEST(ChartRange, AutomaticRangesFollowTheData)
{
    const std::vector<double> fives(7, 5.0);
    const std::vector<double> close{1000.0, 1000.2};
    const std::vector<double> wide{-2, 8, 3};
    struct Case
    {
        const std::vector<double>* y;
        double min, max;
    };
    const Case cases[] = {
        {&fives, 4.9995, 5.0005},
        {&close, 999.5999, 1000.6001},
        {&wide, -2, 8},
    };
    for (const Case& c : cases)
    {
        AutoAxis axis;
        AddSeries(axis, *c.y);
        const Range r = RangeY(axis);
        EXPECT_NEAR(r.min, c.min, 1e-9);
        EXPECT_NEAR(r.max, c.max, 1e-9);
        EXPECT_EQ(axis.yMin_, r.min);
        EXPECT_EQ(axis.yMax_, r.max);
    }
}

TEST(ChartRange, GeneratedXAndDigits)
{
    AutoAxis axis;
    const std::vector<double> y(15, 1.0);
    AutoGraph& g = AddSeries(axis, y);
    g.xStart_ = 1;
    g.xStep_ = 1;
    const Range r = RangeX(axis);
    EXPECT_EQ(r.min, 1);
    EXPECT_EQ(r.max, 15);

    // Fewer digits allow only a coarser relative range.
    const std::vector<double> close{1000.0, 1000.2};
    AutoAxis coarse;
    coarse.yDigits_ = 2;
    AddSeries(coarse, close);
    const Range c = RangeY(coarse);
    EXPECT_NEAR(c.max - c.min, 10.002, 1e-9);
}

TEST(ChartRange, SeriesWithoutPointsLeaveTheRangeOfAnEmptyChart)
{
    const std::vector<double> y{3, 4};
    const std::vector<double> band{100};
    const std::vector<double> data{1, 2, 3};

    auto addEmpty = [&](AutoAxis& a)
    {
        AutoGraph& g = AddSeries(a, y);
        g.count_ = 0;
    };
    auto addBand = [&](AutoAxis& a)
    {
        AutoGraph& g = AddSeries(a, band);
        g.markerStyle_ = AutoGraph::kMarkerBands;
    };

    AutoAxis none, empties, bands;
    addEmpty(empties);
    addEmpty(empties);
    addBand(bands);
    for (AutoAxis* axis : {&none, &empties, &bands})
    {
        for (const Range& r : {RangeX(*axis), RangeY(*axis)})
        {
            EXPECT_DOUBLE_EQ(r.min, -0.0005);
            EXPECT_DOUBLE_EQ(r.max, 0.0005);
        }
    }

    // Beside real data they change nothing.
    AutoAxis mixed;
    addBand(mixed);
    AddSeries(mixed, data);
    addEmpty(mixed);
    const Range r = RangeY(mixed);
    EXPECT_EQ(r.min, 1);
    EXPECT_EQ(r.max, 3);
}

TEST(ChartRange, ComputedOncePerPaintAndFlagsShared)
{
    std::vector<double> y{1, 2, 3};
    AutoAxis axis;
    AutoGraph& g = AddSeries(axis, y);
    Range r = RangeY(axis);
    y[2] = 30;
    axis.ComputeRangeY(r.min, r.max); // still the same paint
    EXPECT_EQ(r.max, 3);
    EXPECT_EQ(RangeY(axis).max, 30);

    // The axis hands its flags to every series it ranges: log10 of 10 ... 1000 is 1 ... 3.
    const std::vector<double> decades{10, 100, 1000};
    g.pY_ = decades.data();
    axis.flags_ = AutoCoordObject::kLogY;
    r = RangeY(axis);
    EXPECT_EQ(axis.graphs_[0].flags_, AutoCoordObject::kLogY);
    EXPECT_DOUBLE_EQ(r.min, 1);
    EXPECT_DOUBLE_EQ(r.max, 3);

    // Polar: angle in x, radius in y.
    const std::vector<double> angles{0, M_PI / 2, M_PI};
    const std::vector<double> radii{2, 3, 1};
    AutoAxis polar;
    AutoGraph& p = AddSeries(polar, radii);
    p.pX_ = angles.data();
    polar.flags_ = AutoCoordObject::kPolar;
    const Range px = RangeX(polar);
    const Range py = RangeY(polar);
    EXPECT_NEAR(px.min, -1, 1e-12);
    EXPECT_NEAR(px.max, 2, 1e-12);
    EXPECT_NEAR(py.min, 0, 1e-12);
    EXPECT_NEAR(py.max, 3, 1e-12);
}

TEST(ChartMapping, CartesianEndsAndRounding)
{
    AutoCoordObject o;
    o.rect_ = {10, 20, 110, 70}; // 100 columns, 50 rows
    o.xMin_ = 0;
    o.xMax_ = 99;
    o.yMin_ = -1;
    o.yMax_ = 48;
    EXPECT_EQ(o.Column(0, 123), 10);
    EXPECT_EQ(o.Column(99, -5), 109);
    EXPECT_EQ(o.Column(49.5, 0), 59); // halves round down
    EXPECT_EQ(o.Column(49.51, 0), 60);
    EXPECT_EQ(o.Row(7, -1), 69);
    EXPECT_EQ(o.Row(7, 48), 20);
    EXPECT_EQ(o.Row(0, 23.5), 45); // halves round down, i.e. toward the bottom
    // Far-off and undefined values stay representable.
    EXPECT_EQ(o.Column(1e300, 0), AutoCoordObject::kPixelLimit);
    EXPECT_EQ(o.Column(NAN, 0), -AutoCoordObject::kPixelLimit);

    // Polar: angle and radius; the radius along the angle's direction.
    o.flags_ = AutoCoordObject::kPolar;
    o.BindMapping();
    EXPECT_EQ(o.Column(M_PI / 2, 99), 10);
    EXPECT_EQ(o.Row(M_PI / 2, 48), 20);
    EXPECT_EQ(o.Column(0, 99), 109);
    EXPECT_EQ(o.Row(0, 48), 69 - 1); // the radius along x gives y = 0, one unit above -1

    o.xMax_ = o.xMin_;
    o.yMax_ = o.yMin_;
    EXPECT_EQ(o.Column(5, 5), 0);
    EXPECT_EQ(o.Row(5, 5), 0);
}

TEST(ChartSeries, ReadersFollowTheOwnersFields)
{
    std::vector<double> ys{4, 5, 6};
    AutoGraph g;
    g.count_ = 3;
    g.xStart_ = 1;
    g.xStep_ = 0.5;
    g.pY_ = ys.data();
    g.UpdateAccessors();
    EXPECT_EQ(g.X(2), 2);
    EXPECT_EQ(g.Y(1), 5);
    // Values, start and step are read at every call.
    ys[1] = 50;
    g.xStart_ = 10;
    EXPECT_EQ(g.Y(1), 50);
    EXPECT_EQ(g.X(2), 11);

    g.pY_ = nullptr;
    g.yStart_ = 100;
    g.yStep_ = 10;
    g.flags_ = AutoCoordObject::kLogX | AutoCoordObject::kLogY;
    g.autoX_ = false;
    g.UpdateAccessors();
    EXPECT_TRUE(g.autoX_);
    EXPECT_DOUBLE_EQ(g.X(0), 1);  // log10(10)
    EXPECT_DOUBLE_EQ(g.Y(90), 3); // log10(100 + 900)
}

TEST(ChartSeries, ListKeepsSeriesByValue)
{
    AutoPanel panel;
    const std::vector<double> y{1, 2};
    AutoGraph& first = AddSeries(panel, y);
    first.color_ = gdi::RGB(255, 0, 0);
    panel.graphs_.SetSize(5); // may relocate: use indices, never kept pointers
    EXPECT_EQ(panel.graphs_[0].color_, gdi::RGB(255, 0, 0));
    EXPECT_EQ(panel.graphs_[0].pY_, y.data()); // the owner's array, not a copy
    EXPECT_EQ(panel.graphs_[4].X(3), 3);       // accessors bound on construction
    panel.graphs_.SetSize(1);
    EXPECT_EQ(panel.graphs_.GetSize(), 1);
}

// What a panel and its series do before the owner sets anything but the values, as the
// calibration dialog leaves most of them: a series is a thin solid black line through its
// points with no marker, in an open frame without a grid; series added by growing the list
// draw nothing and move no range; the titles stand out from the tick labels; a smooth line
// turned on steps 20 times between neighbouring points.
TEST(ChartSeries, DefaultsDrawAPlainLineInAnOpenFrame)
{
    const std::vector<double> y{0, 10, 5};
    struct Drawn
    {
        AutoPanel panel;
        RecordingDevice dc{300, 200};
        explicit Drawn(const std::vector<double>& y, int series)
        {
            panel.doubleBuffer_ = false;
            panel.xTitle_ = "x";
            panel.yTitle_ = "y";
            AddSeries(panel, y);
            panel.graphs_.SetSize(series);
            panel.Draw(dc, {0, 0, 300, 200});
        }
    };
    const Drawn one(y, 1);
    const AutoGraph& g = one.panel.graphs_[0];
    const gdi::RECT plot = one.panel.rect_;

    std::vector<gdi::POINT> seriesEnds;
    for (const RecordingDevice::Op& op : one.dc.OpsOf(RecordingDevice::Kind::LineTo))
        if (op.pen.style == gdi::PS_SOLID && op.pen.width <= 1 && op.pen.color == 0)
            seriesEnds.push_back({op.x2, op.y2});
    for (int i : {1, 2})
    {
        const gdi::POINT at{g.Column(i, y[i]), g.Row(i, y[i])};
        EXPECT_NE(std::find_if(seriesEnds.begin(), seriesEnds.end(),
                               [&](const gdi::POINT& p) { return p.x == at.x && p.y == at.y; }),
                  seriesEnds.end())
            << "no thin black line to point " << i;
    }
    EXPECT_TRUE(one.dc.OpsOf(RecordingDevice::Kind::Ellipse).empty()); // no marker
    for (const RecordingDevice::Op& op : one.dc.OpsOf(RecordingDevice::Kind::Rectangle))
        EXPECT_EQ(op.pen.style, gdi::PS_NULL); // the plot's background, no square marker
    for (const RecordingDevice::Op& op : one.dc.OpsOf(RecordingDevice::Kind::LineTo))
        EXPECT_FALSE(op.x2 == plot.right && op.y2 == plot.top - 1) << "the frame is closed";
    EXPECT_EQ(one.dc.CountPixels(one.panel.gridColor_, {0, 0, 300, 200}), 0);

    int titleHeight = 0, labelHeight = 0;
    for (const RecordingDevice::Op& op : one.dc.OpsOf(RecordingDevice::Kind::Text))
    {
        int& height = (op.text == "x" || op.text == "y") ? titleHeight : labelHeight;
        height = std::max(height, std::abs(op.font.height));
    }
    EXPECT_GT(labelHeight, 0);
    EXPECT_GT(titleHeight, labelHeight);

    const Drawn grown(y, 4);
    const auto shape = [](const RecordingDevice& dc)
    {
        std::vector<std::tuple<RecordingDevice::Kind, int, int, int, int, std::string>> ops;
        for (const RecordingDevice::Op& op : dc.ops)
            ops.emplace_back(op.kind, op.x1, op.y1, op.x2, op.y2, op.text);
        return ops;
    };
    EXPECT_EQ(shape(grown.dc), shape(one.dc));

    // Red only to tell the curve from the frame; x rises, so every step moves a column on.
    const std::vector<double> four{0, 1, 0, 1};
    AutoPanel smooth;
    smooth.doubleBuffer_ = false;
    AutoGraph& curve = AddSeries(smooth, four);
    curve.lineType_ = AutoGraph::kLineSmooth;
    curve.color_ = gdi::RGB(255, 0, 0);
    RecordingDevice dc{300, 200};
    smooth.Draw(dc, {0, 0, 300, 200});
    int steps = 0;
    for (const RecordingDevice::Op& op : dc.OpsOf(RecordingDevice::Kind::LineTo))
        steps += op.pen.color == gdi::RGB(255, 0, 0);
    EXPECT_EQ(steps, 3 * 20);
}

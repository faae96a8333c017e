#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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

TEST(ChartSeries, ListKeepsSeriesByValueWithInitialValues)
{
    AutoPanel panel;
    EXPECT_EQ(panel.style_, 0u); // open frame until the owner chooses
    EXPECT_EQ(panel.labelFont_.height, -11);
    EXPECT_EQ(panel.titleFont_.height, -13);

    const std::vector<double> y{1, 2};
    AutoGraph& first = AddSeries(panel, y);
    first.color_ = gdi::RGB(255, 0, 0);
    panel.graphs_.SetSize(5); // may relocate: use indices, never kept pointers
    EXPECT_EQ(panel.graphs_[0].color_, gdi::RGB(255, 0, 0));
    EXPECT_EQ(panel.graphs_[0].pY_, y.data()); // the owner's array, not a copy
    const AutoGraph& added = panel.graphs_[4];
    EXPECT_EQ(added.count_, 0);
    EXPECT_EQ(added.xEnd_, 100);
    EXPECT_EQ(added.lineType_, AutoGraph::kLineStraight);
    EXPECT_EQ(added.segments_, 20);
    EXPECT_EQ(added.markerSize_, 4);
    EXPECT_EQ(added.X(3), 3); // accessors bound on construction
    panel.graphs_.SetSize(1);
    EXPECT_EQ(panel.graphs_.GetSize(), 1);
}

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "chart/AutoPanel.h"

namespace
{
// Adds a series the way the calibration dialog does: grow the list, fill the new last element.
CAutoGraph& AddSeries(CAutoAxis& axis, const std::vector<double>& y)
{
    axis.m_graphs.SetSize(axis.m_graphs.GetSize() + 1);
    CAutoGraph& g = axis.m_graphs[axis.m_graphs.GetSize() - 1];
    g.m_pY = y.data();
    g.m_count = static_cast<int>(y.size());
    g.UpdateAccessors();
    return g;
}

struct Range
{
    double min, max;
};

Range RangeY(CAutoAxis& axis)
{
    axis.m_yRangeDone = false;
    Range r{};
    axis.ComputeRangeY(r.min, r.max);
    return r;
}

Range RangeX(CAutoAxis& axis)
{
    axis.m_xRangeDone = false;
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
        CAutoAxis axis;
        AddSeries(axis, *c.y);
        const Range r = RangeY(axis);
        EXPECT_NEAR(r.min, c.min, 1e-9);
        EXPECT_NEAR(r.max, c.max, 1e-9);
        EXPECT_EQ(axis.m_yMin, r.min);
        EXPECT_EQ(axis.m_yMax, r.max);
    }
}

TEST(ChartRange, GeneratedXAndDigits)
{
    CAutoAxis axis;
    const std::vector<double> y(15, 1.0);
    CAutoGraph& g = AddSeries(axis, y);
    g.m_xStart = 1;
    g.m_xStep = 1;
    const Range r = RangeX(axis);
    EXPECT_EQ(r.min, 1);
    EXPECT_EQ(r.max, 15);

    // Fewer digits allow only a coarser relative range.
    const std::vector<double> close{1000.0, 1000.2};
    CAutoAxis coarse;
    coarse.m_yDigits = 2;
    AddSeries(coarse, close);
    const Range c = RangeY(coarse);
    EXPECT_NEAR(c.max - c.min, 10.002, 1e-9);
}

TEST(ChartRange, SeriesWithoutPointsLeaveTheRangeOfAnEmptyChart)
{
    const std::vector<double> y{3, 4};
    const std::vector<double> band{100};
    const std::vector<double> data{1, 2, 3};

    auto addEmpty = [&](CAutoAxis& a)
    {
        CAutoGraph& g = AddSeries(a, y);
        g.m_count = 0;
    };
    auto addBand = [&](CAutoAxis& a)
    {
        CAutoGraph& g = AddSeries(a, band);
        g.m_markerStyle = CAutoGraph::kMarkerBands;
    };

    CAutoAxis none, empties, bands;
    addEmpty(empties);
    addEmpty(empties);
    addBand(bands);
    for (CAutoAxis* axis : {&none, &empties, &bands})
    {
        for (const Range& r : {RangeX(*axis), RangeY(*axis)})
        {
            EXPECT_DOUBLE_EQ(r.min, -0.0005);
            EXPECT_DOUBLE_EQ(r.max, 0.0005);
        }
    }

    // Beside real data they change nothing.
    CAutoAxis mixed;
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
    CAutoAxis axis;
    CAutoGraph& g = AddSeries(axis, y);
    Range r = RangeY(axis);
    y[2] = 30;
    axis.ComputeRangeY(r.min, r.max); // still the same paint
    EXPECT_EQ(r.max, 3);
    EXPECT_EQ(RangeY(axis).max, 30);

    // The axis hands its flags to every series it ranges: log10 of 10 ... 1000 is 1 ... 3.
    const std::vector<double> decades{10, 100, 1000};
    g.m_pY = decades.data();
    axis.m_flags = CAutoCoordObject::kLogY;
    r = RangeY(axis);
    EXPECT_EQ(axis.m_graphs[0].m_flags, CAutoCoordObject::kLogY);
    EXPECT_DOUBLE_EQ(r.min, 1);
    EXPECT_DOUBLE_EQ(r.max, 3);

    // Polar: angle in x, radius in y.
    const std::vector<double> angles{0, M_PI / 2, M_PI};
    const std::vector<double> radii{2, 3, 1};
    CAutoAxis polar;
    CAutoGraph& p = AddSeries(polar, radii);
    p.m_pX = angles.data();
    polar.m_flags = CAutoCoordObject::kPolar;
    const Range px = RangeX(polar);
    const Range py = RangeY(polar);
    EXPECT_NEAR(px.min, -1, 1e-12);
    EXPECT_NEAR(px.max, 2, 1e-12);
    EXPECT_NEAR(py.min, 0, 1e-12);
    EXPECT_NEAR(py.max, 3, 1e-12);
}

TEST(ChartMapping, CartesianEndsAndRounding)
{
    CAutoCoordObject o;
    o.m_rect = {10, 20, 110, 70}; // 100 columns, 50 rows
    o.m_xMin = 0;
    o.m_xMax = 99;
    o.m_yMin = -1;
    o.m_yMax = 48;
    EXPECT_EQ(o.Column(0, 123), 10);
    EXPECT_EQ(o.Column(99, -5), 109);
    EXPECT_EQ(o.Column(49.5, 0), 59); // halves round down
    EXPECT_EQ(o.Column(49.51, 0), 60);
    EXPECT_EQ(o.Row(7, -1), 69);
    EXPECT_EQ(o.Row(7, 48), 20);
    EXPECT_EQ(o.Row(0, 23.5), 45); // halves round down, i.e. toward the bottom
    // Far-off and undefined values stay representable.
    EXPECT_EQ(o.Column(1e300, 0), CAutoCoordObject::kPixelLimit);
    EXPECT_EQ(o.Column(NAN, 0), -CAutoCoordObject::kPixelLimit);

    // Polar: angle and radius; the radius along the angle's direction.
    o.m_flags = CAutoCoordObject::kPolar;
    o.BindMapping();
    EXPECT_EQ(o.Column(M_PI / 2, 99), 10);
    EXPECT_EQ(o.Row(M_PI / 2, 48), 20);
    EXPECT_EQ(o.Column(0, 99), 109);
    EXPECT_EQ(o.Row(0, 48), 69 - 1); // the radius along x gives y = 0, one unit above -1

    o.m_xMax = o.m_xMin;
    o.m_yMax = o.m_yMin;
    EXPECT_EQ(o.Column(5, 5), 0);
    EXPECT_EQ(o.Row(5, 5), 0);
}

TEST(ChartSeries, ReadersFollowTheOwnersFields)
{
    std::vector<double> ys{4, 5, 6};
    CAutoGraph g;
    g.m_count = 3;
    g.m_xStart = 1;
    g.m_xStep = 0.5;
    g.m_pY = ys.data();
    g.UpdateAccessors();
    EXPECT_EQ(g.X(2), 2);
    EXPECT_EQ(g.Y(1), 5);
    // Values, start and step are read at every call.
    ys[1] = 50;
    g.m_xStart = 10;
    EXPECT_EQ(g.Y(1), 50);
    EXPECT_EQ(g.X(2), 11);

    g.m_pY = nullptr;
    g.m_yStart = 100;
    g.m_yStep = 10;
    g.m_flags = CAutoCoordObject::kLogX | CAutoCoordObject::kLogY;
    g.m_autoX = false;
    g.UpdateAccessors();
    EXPECT_TRUE(g.m_autoX);
    EXPECT_DOUBLE_EQ(g.X(0), 1);  // log10(10)
    EXPECT_DOUBLE_EQ(g.Y(90), 3); // log10(100 + 900)
}

TEST(ChartSeries, ListKeepsSeriesByValueWithInitialValues)
{
    CAutoPanel panel;
    EXPECT_EQ(panel.m_style, 0u); // open frame until the owner chooses
    EXPECT_EQ(panel.m_labelFont.height, -11);
    EXPECT_EQ(panel.m_titleFont.height, -13);

    const std::vector<double> y{1, 2};
    CAutoGraph& first = AddSeries(panel, y);
    first.m_color = gdi::RGB(255, 0, 0);
    panel.m_graphs.SetSize(5); // may relocate: use indices, never kept pointers
    EXPECT_EQ(panel.m_graphs[0].m_color, gdi::RGB(255, 0, 0));
    EXPECT_EQ(panel.m_graphs[0].m_pY, y.data()); // the owner's array, not a copy
    const CAutoGraph& added = panel.m_graphs[4];
    EXPECT_EQ(added.m_count, 0);
    EXPECT_EQ(added.m_xEnd, 100);
    EXPECT_EQ(added.m_lineType, CAutoGraph::kLineStraight);
    EXPECT_EQ(added.m_segments, 20);
    EXPECT_EQ(added.m_markerSize, 4);
    EXPECT_EQ(added.X(3), 3); // accessors bound on construction
    panel.m_graphs.SetSize(1);
    EXPECT_EQ(panel.m_graphs.GetSize(), 1);
}

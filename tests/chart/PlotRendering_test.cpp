/*
 * Drives the chart's drawing classes onto a RecordingDevice, which keeps device calls as Ops
 * (kind, two points, pen, text, alignment) along with the pixels they paint, then checks both. The
 * helpers set fields of AutoCoordObject, AutoGraph, AutoAxis and AutoPanel directly. They pick
 * ranges so that one data unit is one pixel or a hundred pixels, which lets expected coordinates
 * be worked out by hand. Walker covers line clipping at the plot's edges, SeriesOnPlot feeds the
 * marker, smooth-curve and gap tests, and FramedPanel draws a whole panel for the frame, tick,
 * grid and label tests. Series read their arrays through pointers, so the vectors must outlive the
 * graphs that point at them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "RecordingDevice.h"
#include "chart/AutoPanel.h"

using namespace dorvane::chart;

namespace
{
using Kind = RecordingDevice::Kind;
constexpr gdi::COLORREF kRed = gdi::RGB(255, 0, 0);
// The background the drawing leaves inside the plot, as opposed to RecordingDevice::kBlank, which
// marks pixels nothing touched.
constexpr gdi::COLORREF kWhite = gdi::RGB(255, 255, 255);

// A walker on plot (10, 10) - (110, 60) whose data units are pixels: x = column - 10,
// y = 59 - row.
struct Walker
{
    // The device is larger than the plot so that calls and pixels beyond the plot's edges can be
    // checked.
    RecordingDevice dc{200, 100};
    AutoCoordObject o;
    Walker()
    {
        // The clipping tests show that columns 10 ... 109 and rows 10 ... 59 hold the plot: 100
        // columns over 0 ... 99 and 50 rows over 0 ... 49 make one data unit one pixel.
        o.rect_ = {10, 10, 110, 60};
        o.xMin_ = 0;
        o.xMax_ = 99;
        o.yMin_ = 0;
        o.yMax_ = 49;
        o.pDC_ = &dc;
    }
    // Start and To turn pixel positions back into data units, so each case can name the pixels it
    // expects.
    void Start(int px, int py) { o.MoveToData(px - 10, 59 - py); }
    void To(int px, int py) { o.LineToData(px - 10, 59 - py); }
    // Device calls after the walker's start.
    std::vector<RecordingDevice::Op> Drawn() const { return {dc.ops.begin() + 1, dc.ops.end()}; }
};

// A MoveTo is recorded with its point in both pairs, so callers pass that point twice.
void ExpectOp(const RecordingDevice::Op& op, Kind kind, int x1, int y1, int x2, int y2)
{
    EXPECT_EQ(op.kind, kind);
    EXPECT_EQ(op.x1, x1);
    EXPECT_EQ(op.y1, y1);
    EXPECT_EQ(op.x2, x2);
    EXPECT_EQ(op.y2, y2);
}

// A series drawn on its own with data units as pixels of a 401 x 401 plot over 0 ... 4.
AutoGraph SeriesOnPlot(RecordingDevice& dc, const std::vector<double>& x,
                       const std::vector<double>& y)
{
    // Returned by value while still pointing into x and y, so the caller's vectors must outlive
    // it. With 401 pixels over 0 ... 4, column = 100 x and row = 400 - 100 y; for example, the
    // marker tests' point (1, 2) sits at (100, 200).
    AutoGraph g;
    g.pX_ = x.data();
    g.pY_ = y.data();
    g.count_ = static_cast<int>(x.size());
    g.UpdateAccessors();
    g.rect_ = {0, 0, 401, 401};
    g.xMin_ = g.yMin_ = 0;
    g.xMax_ = g.yMax_ = 4;
    g.pDC_ = &dc;
    return g;
}

// Where a line ends, and the pixel a data point maps to in g's frame.
gdi::POINT End(const RecordingDevice::Op& op)
{
    // The second point of a LineTo is where the line ends; the device leaves that pixel unpainted.
    return {op.x2, op.y2};
}
gdi::POINT At(const AutoGraph& g, double x, double y)
{
    // Uses g's own Column and Row, so the expectations share the drawing's rounding instead of
    // repeating it.
    return {g.Column(x, y), g.Row(x, y)};
}

constexpr gdi::COLORREF kAxisColor = gdi::RGB(0, 128, 0);
// Grid lines are told apart from ticks and the frame by this pen colour, which FramedPanel never
// sets.
constexpr gdi::COLORREF kGridColor = gdi::RGB(191, 191, 191);

// A panel of one red series drawn straight onto a 300 x 200 device in the given style.
struct FramedPanel
{
    // Only y values are given to the series; no x array is set.
    std::vector<double> y{0, 10, 5};
    AutoPanel panel;
    RecordingDevice dc{300, 200};
    explicit FramedPanel(unsigned style)
    {
        panel.style_ = style;
        panel.axisColor_ = kAxisColor;
        // Turned off so that the panel's calls land on dc itself, where they are recorded.
        panel.doubleBuffer_ = false;
        panel.graphs_.SetSize(1);
        panel.graphs_[0].pY_ = y.data();
        panel.graphs_[0].count_ = 3;
        panel.graphs_[0].color_ = kRed;
        panel.graphs_[0].UpdateAccessors();
        // Drawing in the constructor leaves each test with a finished recording, and with
        // panel.rect_ set to the plot rectangle that Draw chose.
        panel.Draw(dc, {0, 0, 300, 200});
    }
};
} // namespace

TEST(SegmentWalker, ClipsToThePlot)
{
    {
        SCOPED_TRACE("inside to above ends on the top row, and back starts there");
        Walker w;
        // Row 0 lies above the plot, so the first line is cut at row 10, and the next segment
        // begins with a MoveTo to the point where it re-enters.
        w.Start(50, 30);
        w.To(50, 0);
        w.To(70, 30);
        const auto ops = w.Drawn();
        ASSERT_EQ(ops.size(), 3u);
        ExpectOp(ops[0], Kind::LineTo, 50, 30, 50, 10);
        ExpectOp(ops[1], Kind::MoveTo, 57, 10, 57, 10); // 50 + 20 * 10 / 30, rounded
        ExpectOp(ops[2], Kind::LineTo, 57, 10, 70, 30);
        EXPECT_EQ(w.dc.Pixel(50, 11), 0u);
        EXPECT_EQ(w.dc.Pixel(50, 10), RecordingDevice::kBlank); // end pixel not drawn
    }
    {
        SCOPED_TRACE("slanted exit through the top and through the right side");
        Walker w;
        w.Start(30, 40);
        w.To(60, -20);
        // The four ops are: the cut line to the top row, the MoveTo where the line from above
        // re-enters, the line to (60, 20), and the line cut at the right column.
        w.To(60, 20);
        w.To(160, 40);
        const auto ops = w.Drawn();
        ASSERT_EQ(ops.size(), 4u);
        // From (30, 40) towards (60, -20), x moves 30 while y falls 60, so climbing 30 rows to row
        // 10 gives x = 30 + 30 * 30 / 60 = 45.
        ExpectOp(ops[0], Kind::LineTo, 30, 40, 45, 10);
        ExpectOp(ops[3], Kind::LineTo, 60, 20, 109, 30); // 20 + 20 * 49 / 100, rounded
    }
    {
        SCOPED_TRACE("a segment across the whole plot with both ends outside is not drawn");
        Walker w;
        // All three segments start and end outside the plot, two of them crossing it, and none of
        // them leaves a call.
        w.Start(0, 30);
        w.To(200, 30);
        w.To(100, 80);
        w.To(-5, -5);
        EXPECT_TRUE(w.Drawn().empty());
    }
    {
        SCOPED_TRACE("repeated pixels do nothing");
        Walker w;
        w.Start(20, 20);
        // A step to the pixel already at the current point adds no call.
        w.To(20, 20);
        EXPECT_TRUE(w.Drawn().empty());
    }
}

TEST(SegmentWalker, SegmentsAlongAnEdgeStayOnIt)
{
    // Such segments meet a zero divisor in the clipping: no fault, and no end pushed off the
    // edge.
    struct Case
    {
        const char* name;
        int ax, ay, bx, by;
        int x1, y1, x2, y2; // the line drawn
    };
    // One coordinate stays fixed along every segment here. The cut end lands on the last column or
    // row inside the plot (109 or 59), not on the rectangle's right or bottom bound.
    const Case cases[] = {
        {"top row, inside to right", 50, 10, 200, 10, 50, 10, 109, 10},
        {"top row, left to inside", -100, 10, 50, 10, 10, 10, 50, 10},
        {"bottom row, inside to left", 60, 59, -30, 59, 60, 59, 10, 59},
        {"left column, inside to below", 10, 30, 10, 100, 10, 30, 10, 59},
        {"right column, above to inside", 109, -40, 109, 30, 109, 10, 109, 30},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Walker w;
        w.Start(c.ax, c.ay);
        w.To(c.bx, c.by);
        // A start outside the plot adds a MoveTo, so only the LineTo calls are compared.
        const auto ops = w.dc.OpsOf(Kind::LineTo);
        ASSERT_EQ(ops.size(), 1u);
        ExpectOp(ops[0], Kind::LineTo, c.x1, c.y1, c.x2, c.y2);
    }
}

TEST(Markers, ShapesAroundInsidePoints)
{
    struct Case
    {
        int style;
        std::vector<std::pair<Kind, std::array<int, 4>>> ops; // for the point at (100, 200)
    };
    // Every box is 96 ... 105 around (100, 200): half size 4, with the right and bottom bounds one
    // past the last pixel. The second diagonal runs from (104, 196) to (95, 205) so that, with its
    // end pixel left out, it stops at (96, 204).
    const Case cases[] = {
        {AutoGraph::kMarkerCircle, {{Kind::Ellipse, {96, 196, 105, 205}}}},
        {AutoGraph::kMarkerDiagonalCross,
         {{Kind::MoveTo, {96, 196, 96, 196}},
          {Kind::LineTo, {96, 196, 105, 205}},
          {Kind::MoveTo, {104, 196, 104, 196}},
          {Kind::LineTo, {104, 196, 95, 205}}}},
        {AutoGraph::kMarkerUprightCross,
         {{Kind::MoveTo, {100, 196, 100, 196}},
          {Kind::LineTo, {100, 196, 100, 205}},
          {Kind::MoveTo, {96, 200, 96, 200}},
          {Kind::LineTo, {96, 200, 105, 200}}}},
        {AutoGraph::kMarkerSquare, {{Kind::Rectangle, {96, 196, 105, 205}}}},
        {AutoGraph::kMarkerArrow, {{Kind::Ellipse, {96, 196, 105, 205}}}}, // no partner
        {AutoGraph::kMarkerNone, {}},
    };
    // Point 1 lies outside and gets no marker.
    const std::vector<double> x{1, 5};
    // Point 1 has x = 5, beyond the x range 0 ... 4.
    const std::vector<double> y{2, 1};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.style);
        RecordingDevice dc(401, 401);
        AutoGraph g = SeriesOnPlot(dc, x, y);
        g.markerStyle_ = c.style;
        g.DrawMarkers();
        // Equal counts show that the outside point added no call at all.
        ASSERT_EQ(dc.ops.size(), c.ops.size());
        for (std::size_t i = 0; i < c.ops.size(); ++i)
        {
            const auto& [kind, v] = c.ops[i];
            ExpectOp(dc.ops[i], kind, v[0], v[1], v[2], v[3]);
        }
    }
}

TEST(Markers, SizeFourIsANineByNineCircle)
{
    RecordingDevice dc(401, 401);
    const std::vector<double> x{1}, y{2};
    AutoGraph g = SeriesOnPlot(dc, x, y);
    g.markerStyle_ = AutoGraph::kMarkerCircle;
    // A red pen with the null brush draws only the outline, which BoundsOf and the hollow-centre
    // check rely on.
    dc.SelectPen(gdi::SolidPen(kRed));
    dc.SelectBrush(gdi::kNullBrush);
    g.DrawMarkers();
    EXPECT_EQ(dc.BoundsOf(kRed), (gdi::RECT{96, 196, 105, 205}));
    EXPECT_EQ(dc.Pixel(100, 200), RecordingDevice::kBlank); // an outline
    for (int d = -4; d <= 4; ++d)                           // symmetric about the point
    {
        // Each pair compares two pixels a half-turn apart around (100, 200): top row against
        // bottom row, and left column against right column.
        EXPECT_EQ(dc.Pixel(100 + d, 196), dc.Pixel(100 - d, 204));
        EXPECT_EQ(dc.Pixel(96, 200 + d), dc.Pixel(104, 200 - d));
    }
}

TEST(Markers, ArrowToThePartner)
{
    RecordingDevice dc(401, 401);
    const std::vector<double> x{1, 2, 3}, y{1, 1, 1};
    const std::vector<double> py{3, 1.02, 1.1}; // far above, within the marker, near
    AutoGraph partner;
    partner.pY_ = py.data();
    partner.pX_ = x.data();
    partner.count_ = 3;
    AutoGraph g = SeriesOnPlot(dc, x, y);
    g.markerStyle_ = AutoGraph::kMarkerArrow;
    // The arrow runs from a point's marker to the partner's value at the same index; the partner
    // uses the same x array as this series.
    g.pPartner_ = &partner;
    g.DrawMarkers();
    const auto lines = dc.OpsOf(Kind::LineTo);
    ASSERT_EQ(lines.size(), 4u);
    // Point 0 at (100, 300) points up to row 100 (partner y 3). Point 1's partner value is two
    // pixels away, inside the radius-4 circle, so it gets no line. Point 2's is ten pixels away:
    // enough for a shaft, but not for a head.
    ExpectOp(lines[0], Kind::LineTo, 100, 296, 100, 100); // shaft from the circle's top
    // The head strokes go 12 rows back from the tip and 2 columns to either side.
    ExpectOp(lines[1], Kind::LineTo, 100, 100, 98, 112);  // head strokes
    ExpectOp(lines[2], Kind::LineTo, 100, 100, 102, 112);
    ExpectOp(lines[3], Kind::LineTo, 300, 296, 300, 290); // short: no head
    EXPECT_EQ(dc.OpsOf(Kind::Ellipse).size(), 3u);

    // The partner is read with this series' readers: one without the y array this series
    // reads gets no arrow (and no read through a null pointer).
    RecordingDevice lone(401, 401);
    partner.pY_ = nullptr;
    g.pDC_ = &lone;
    g.DrawMarkers();
    EXPECT_TRUE(lone.OpsOf(Kind::LineTo).empty());
    EXPECT_EQ(lone.OpsOf(Kind::Ellipse).size(), 3u);
}

TEST(Markers, BandsAndTheirOverlaps)
{
    AutoAxis axis;
    // Each band runs from pX_ to pY_ and takes its colour from pKinds_: [1, 3] is kind 0, [2, 5]
    // is kind 1, [7, 8] is kind 9 and gets the 'other' colour, and [-3, -1] lies left of the plot.
    const std::vector<double> from{1, 2, 7, -3}, to{3, 5, 8, -1};
    const std::vector<int> kinds{0, 1, 9, 0};
    axis.graphs_.SetSize(1);
    AutoGraph& band = axis.graphs_[0];
    band.pX_ = from.data();
    band.pY_ = to.data();
    band.pKinds_ = kinds.data();
    band.count_ = 4;
    band.markerStyle_ = AutoGraph::kMarkerBands;
    band.UpdateAccessors();
    // Manual ranges put x up to 10 across 101 columns, so col(v) = 50 + 10 v.
    axis.autoX_ = axis.autoY_ = false;
    axis.manualXMax_ = 10;
    axis.manualYMax_ = 1;
    axis.labelFont_.height = -10;

    RecordingDevice dc(200, 100);
    const gdi::RECT plot{50, 10, 151, 60}; // ten pixels a unit
    axis.DrawPlot(dc, plot);
    const int row = 30;
    // col truncates, so col(2.5) = 75 falls inside the overlap [2, 3] and col(7.5) = 125 inside
    // [7, 8].
    auto col = [](double v) { return 50 + static_cast<int>(v * 10); };
    EXPECT_EQ(dc.Pixel(col(1.5), row), AutoGraph::kBandColor0);
    EXPECT_EQ(dc.Pixel(col(2.5), row), AutoGraph::kBandOverlapColor);
    EXPECT_EQ(dc.Pixel(col(4), row), AutoGraph::kBandColor1);
    EXPECT_EQ(dc.Pixel(col(7.5), row), AutoGraph::kBandColorOther);
    EXPECT_EQ(dc.Pixel(col(6), row), kWhite);
    EXPECT_EQ(dc.Pixel(col(0.5), row), kWhite); // the band left of the plot is not drawn
    // Bands cover the plot's full height and stop at its columns.
    EXPECT_EQ(dc.CountPixels(AutoGraph::kBandOverlapColor, {0, 0, 200, 100}),
              (col(3) - 1 - col(2)) * (plot.bottom - plot.top));
    // The overlap fills col(3) - 1 - col(2) = 9 columns by the plot's 50 rows, which is 450
    // pixels; the row two above the plot stays untouched.
    EXPECT_EQ(dc.Pixel(col(2.5), plot.top - 2), RecordingDevice::kBlank);
}

TEST(SmoothCurve, ExplicitFormForIncreasingX)
{
    RecordingDevice dc(401, 401);
    const std::vector<double> x{0, 1, 3, 4}, y{0, 1, 0, 1};
    AutoGraph g = SeriesOnPlot(dc, x, y);
    const int n = 4;
    g.segments_ = n;
    g.DrawSmooth();
    // 3n + 1 walker steps; the first repeats the start and draws nothing.
    const auto lines = dc.OpsOf(Kind::LineTo);
    ASSERT_EQ(lines.size(), 3u * n);
    // lines[k] ends k + 1 steps along, so lines[n - 1] closes the first interval and lines[2n - 1]
    // the second. In the middle interval x runs from 1 to 3 in steps of 0.5, giving columns 100,
    // 150, 200 and 250.
    EXPECT_EQ(End(lines[n - 1]), At(g, 1, 1));
    EXPECT_EQ(End(lines[2 * n - 1]), At(g, 3, 0));
    EXPECT_EQ(End(lines.back()), At(g, 4, 1));
    // The middle piece steps evenly in x.
    for (int j = 0; j < n; ++j)
        EXPECT_EQ(lines[n - 1 + j].x2, 100 + 50 * j);

    // Points between the data, worked out by hand (A = -0.5, B = 0.5, g = q = 0.5, E = 0.5):
    // the end pieces lie on the parabolas through the first and the last three points.
    struct Step
    {
        std::size_t index;
        double x, y;
    };
    // Index i ends at step i + 1, and each interval is split into quarters of its width. So index
    // 1 is x = 0.5, and indexes 4 to 6 are x = 1.5, 2 and 2.5 in the middle interval, whose width
    // is 2.
    const Step steps[] = {
        {1, 0.5, 0.625},    // first piece: parabola through (0,0), (1,1), (3,0)
        {4, 1.5, 1.171875}, // middle piece
        {5, 2.0, 1.25},     //
        {6, 2.5, 1.046875}, //
        {9, 3.5, 0.375},    // last piece: parabola through (1,1), (3,0), (4,1)
    };
    for (const Step& st : steps)
    {
        SCOPED_TRACE(st.x);
        EXPECT_EQ(End(lines[st.index]), At(g, st.x, st.y));
    }
}

TEST(SmoothCurve, ParametricFormWhenXTurnsBack)
{
    RecordingDevice dc(401, 401);
    // The repeated 2 means x does not keep increasing along the data.
    const std::vector<double> x{1, 2, 2, 3}, y{0, 1, 2, 3};
    AutoGraph g = SeriesOnPlot(dc, x, y);
    const int n = 5;
    g.segments_ = n;
    g.DrawSmooth();
    const auto lines = dc.OpsOf(Kind::LineTo);
    // With five steps an interval there are 15 LineTo calls; the repeated start again adds none.
    ASSERT_EQ(lines.size(), 3u * n);
    // The last step of each interval lands on a data point. lines[1], lines[6] and lines[11] below
    // are each the second of five steps in their piece, two fifths of the way along.
    EXPECT_EQ(End(lines[n - 1]), At(g, 2, 1));
    EXPECT_EQ(End(lines[2 * n - 1]), At(g, 2, 2));
    EXPECT_EQ(End(lines.back()), At(g, 3, 3));
    for (const auto& op : lines) // a finite curve near its points
    {
        // Pixel columns 80 ... 320 correspond to x from 0.8 to 3.2, just beyond the data's 1 ...
        // 3.
        EXPECT_GE(op.x2, 80);
        EXPECT_LE(op.x2, 320);
    }

    // One step inside each piece, worked out by hand: t = -0.6 on the first parabola,
    // t = 0.4 on the middle cubic, t = 1.4 on the last parabola.
    EXPECT_EQ(End(lines[1]), At(g, 1.52, 0.4));
    EXPECT_EQ(End(lines[6]), At(g, 2.024, 1.4));
    EXPECT_EQ(End(lines[11]), At(g, 2.28, 2.4));
}

TEST(SmoothCurve, LineTypeAndPointCountChooseTheDrawing)
{
    struct Case
    {
        int lineType;
        int count;
        std::size_t seriesLines;
    };
    const Case cases[] = {
        {AutoGraph::kLineSmooth, 3, 2},      // too few points: straight
        {AutoGraph::kLineSmooth, 4, 3 * 20}, // smooth, 20 pieces an interval
        {AutoGraph::kLineStraight, 4, 3},    {AutoGraph::kLineNone, 4, 0},
        {AutoGraph::kLineStraight, 1, 0}, // one point: marker only
    };
    const std::vector<double> y{1, 3, 2, 4};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.lineType << " x" << c.count);
        AutoAxis axis;
        axis.graphs_.SetSize(1);
        AutoGraph& g = axis.graphs_[0];
        g.pY_ = y.data();
        g.count_ = c.count;
        g.lineType_ = c.lineType;
        g.markerStyle_ = AutoGraph::kMarkerSquare;
        g.color_ = kRed;
        g.UpdateAccessors();
        axis.autoX_ = axis.autoY_ = false;
        // The manual ranges are wide enough for every point's square to land in the plot, as the
        // marker count confirms.
        axis.manualXMin_ = -1;
        axis.manualXMax_ = 4;
        axis.manualYMax_ = 5;
        RecordingDevice dc(600, 600);
        axis.DrawPlot(dc, {50, 50, 551, 551});
        std::size_t lines = 0, markers = 0;
        for (const auto& op : dc.ops)
        {
            // Only calls made with the series' red pen are counted, which leaves out the frame,
            // ticks and grid.
            lines += op.kind == Kind::LineTo && op.pen.color == kRed;
            markers += op.kind == Kind::Rectangle && op.pen.color == kRed;
        }
        EXPECT_EQ(lines, c.seriesLines);
        EXPECT_EQ(markers, static_cast<std::size_t>(c.count));
    }
}

TEST(Frame, StyleBitsChooseFrameTicksAndGrid)
{
    struct Case
    {
        unsigned style;
        bool closed, mirrored, gridX, gridY;
    };
    // As the cases use them, bit 8 closes the frame, bit 4 mirrors the ticks and also closes the
    // frame, bit 1 draws vertical grid lines, and bit 2 draws horizontal ones; 15 sets all four.
    const Case cases[] = {
        {0, false, false, false, false}, {8, true, false, false, false},
        {4, true, true, false, false},   {1, false, false, true, false},
        {2, false, false, false, true},  {15, true, true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.style);
        const FramedPanel f(c.style);
        const AutoPanel& panel = f.panel;
        const RecordingDevice& dc = f.dc;
        const gdi::RECT r = panel.rect_;
        ASSERT_FALSE(gdi::IsRectEmpty(r));

        int frame = 0, top = 0, bottom = 0, left = 0, right = 0, gridV = 0, gridH = 0;
        for (const auto& op : dc.OpsOf(Kind::LineTo))
        {
            // The frame is drawn with pen colour 0: two sides when open, four when closed.
            frame += op.pen.color == 0;
            if (op.pen.color == kAxisColor)
            {
                // Ticks are recognised by their outer ends, which sit tickOut_ past the frame
                // line. There is one per label on the bottom and left, and as many again on the
                // top and right when the ticks are mirrored.
                top += op.y1 == r.top - panel.tickOut_ - 1;
                bottom += op.y2 == r.bottom + 1 + panel.tickOut_;
                right += op.x1 == r.right + panel.tickOut_;
                left += op.x2 == r.left - panel.tickOut_ - 2;
            }
            if (op.pen.color == kGridColor)
            {
                gridV += op.x1 == op.x2;
                gridH += op.y1 == op.y2;
            }
        }
        EXPECT_EQ(frame, c.closed ? 4 : 2);
        // The frame lies just outside rect_, on column r.left - 1 and row r.top - 1, and on row
        // r.bottom and column r.right.
        EXPECT_EQ(dc.Pixel(r.left - 1, r.top - 1), 0u); // the frame's corners
        EXPECT_EQ(dc.Pixel(r.left - 1, r.bottom), 0u);
        EXPECT_EQ(dc.Pixel(r.right, r.top - 1) == 0, c.closed);
        EXPECT_GT(bottom, 1);
        EXPECT_GT(left, 1);
        EXPECT_EQ(top, c.mirrored ? bottom : 0);
        EXPECT_EQ(right, c.mirrored ? left : 0);
        // There is one grid line for each bottom or left tick.
        EXPECT_EQ(gridV, c.gridX ? bottom : 0);
        EXPECT_EQ(gridH, c.gridY ? left : 0);
        EXPECT_EQ(dc.OpsOf(Kind::Text).size(), static_cast<std::size_t>(bottom + left));
    }
}

TEST(Frame, TickMarksGridAndLabelsSitAtTheirOffsets)
{
    // Label font 11 high: tick length 3 into the plot, overhang 1, label gap 2.
    for (unsigned style : {3u, 15u})
    {
        SCOPED_TRACE(style);
        // kMirrorTicks is one of the style bits: 3 leaves it clear and 15 sets it.
        const bool mirror = style & AutoAxis::kMirrorTicks;
        const FramedPanel f(style);
        const AutoPanel& panel = f.panel;
        const RecordingDevice& dc = f.dc;
        const gdi::RECT r = panel.rect_;
        ASSERT_EQ(panel.tickLen_, 3);
        ASSERT_EQ(panel.tickOut_, 1);
        ASSERT_EQ(panel.labelGap_, 2);

        const auto lines = dc.OpsOf(Kind::LineTo);
        auto has = [&](gdi::COLORREF color, int x1, int y1, int x2, int y2)
        {
            return std::any_of(lines.begin(), lines.end(),
                               [&](const RecordingDevice::Op& op) {
                                   return op.pen.color == color && op.x1 == x1 && op.y1 == y1 &&
                                          op.x2 == x2 && op.y2 == y2;
                               });
        };
        int xTicks = 0, yTicks = 0;
        for (const auto& op : dc.OpsOf(Kind::Text))
        {
            const double v = std::strtod(op.text.c_str(), nullptr);
            // Centred, top-aligned text is a horizontal-axis label; right-aligned text on the
            // baseline is a vertical-axis label. Parsing the label back gives the value that its
            // tick should sit at.
            if (op.align == (gdi::TA_CENTER | gdi::TA_TOP))
            {
                ++xTicks;
                const int px = op.x1;
                EXPECT_EQ(px, panel.Column(v, 0)) << op.text;
                // The frame is on row r.bottom, the overhang on r.bottom + 1, and the gap on rows
                // r.bottom + 2 and + 3, so the label's top is r.bottom + 4.
                EXPECT_EQ(op.y1, r.bottom + 4);
                // The tick starts three rows into the plot at r.bottom - 3 and ends at r.bottom +
                // 2, a pixel it leaves out, so it paints through the frame down to the overhang
                // row.
                EXPECT_TRUE(has(kAxisColor, px, r.bottom - 3, px, r.bottom + 2)) << op.text;
                EXPECT_EQ(has(kAxisColor, px, r.top - 2, px, r.top + 3), mirror) << op.text;
                // With mirrored ticks, the grid line starts below the top tick at r.top + 3; in
                // both cases it stops short of the bottom tick at r.bottom - 3.
                EXPECT_TRUE(has(kGridColor, px, mirror ? r.top + 3 : r.top, px, r.bottom - 3))
                    << op.text;
            }
            else if (op.align == (gdi::TA_RIGHT | gdi::TA_BASELINE))
            {
                ++yTicks;
                const int py = op.y1;
                EXPECT_EQ(py, panel.Row(0, v)) << op.text;
                EXPECT_EQ(op.x1, r.left - 4);
                // Left ticks run leftwards from r.left + 2 to r.left - 3, whose pixel is left out.
                // Right ticks run from the overhang column r.right + 1 to r.right - 4.
                EXPECT_TRUE(has(kAxisColor, r.left + 2, py, r.left - 3, py)) << op.text;
                EXPECT_EQ(has(kAxisColor, r.right + 1, py, r.right - 4, py), mirror) << op.text;
                // The grid runs right to left, from one column short of the right tick or the
                // frame, and ends before r.left + 2, where the left tick begins.
                EXPECT_TRUE(
                    has(kGridColor, (mirror ? r.right - 3 : r.right) - 1, py, r.left + 2, py))
                    << op.text;
            }
        }
        EXPECT_GE(xTicks, 2);
        EXPECT_GE(yTicks, 2);
    }
}

// The value labels of the vertical axis are a line apart at least, whatever the plot's height
// and the range: the round step may come out below the spacing asked for.
TEST(Frame, ValueLabelsNeverOverlap)
{
    struct Case
    {
        double low, high;
    };
    // The ranges include narrow spans far from zero and spans around zero, each drawn at six plot
    // heights.
    const Case ranges[] = {{0, 10},           {19990.0034, 19990.0044}, {0, 1.4},
                           {-0.0005, 0.0005}, {1899.9995, 1900.0005},   {0, 14},
                           {3, 3.7}};
    for (const Case& c : ranges)
        for (int height : {60, 75, 90, 110, 140, 200})
        {
            SCOPED_TRACE(testing::Message() << c.low << " .. " << c.high << ", " << height);
            std::vector<double> y{c.low, c.high, (c.low + c.high) / 2};
            AutoPanel panel;
            RecordingDevice dc{300, height};
            // Style 3 draws grid lines on both axes without mirrored ticks.
            panel.style_ = 3;
            panel.doubleBuffer_ = false;
            panel.graphs_.SetSize(1);
            panel.graphs_[0].pY_ = y.data();
            panel.graphs_[0].count_ = 3;
            panel.graphs_[0].UpdateAccessors();
            panel.Draw(dc, {0, 0, 300, height});
            dc.SelectFont(panel.labelFont_);
            // The line height of the panel's own label font is the smallest spacing allowed
            // between label baselines.
            const int line = dc.GetTextMetrics().tmHeight;
            std::vector<int> rows;
            for (const auto& op : dc.OpsOf(Kind::Text))
                if (op.align == (gdi::TA_RIGHT | gdi::TA_BASELINE))
                    rows.push_back(op.y1);
            // Sorting by row makes neighbouring labels adjacent, whatever order they were drawn
            // in.
            std::sort(rows.begin(), rows.end());
            for (std::size_t i = 1; i < rows.size(); ++i)
                EXPECT_GE(rows[i] - rows[i - 1], line) << rows[i - 1] << " and " << rows[i];
        }
}

// A value that is not a number is a gap: the line stops before it and starts again at the next
// point, with no spike to the plot's edge, and it takes no part in the automatic range.
TEST(SegmentWalker, NonFiniteValuesBreakTheLine)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> x{0, 0.5, 1, 2, 3, 4};
    // NaN at index 1 and infinity at index 4 each split the series. (0, 1) stands alone, (1, 2) to
    // (2, 3) is the only line drawn, and (4, 1) starts afresh after (3, inf).
    const std::vector<double> y{1, nan, 2, 3, inf, 1};
    RecordingDevice dc(401, 401);
    AutoGraph g = SeriesOnPlot(dc, x, y);
    g.DrawPolyline();
    std::vector<gdi::POINT> moves, lines;
    for (const auto& op : dc.ops)
    {
        if (op.kind == Kind::MoveTo)
            moves.push_back({op.x1, op.y1});
        if (op.kind == Kind::LineTo)
            lines.push_back(End(op));
    }
    EXPECT_EQ(moves, (std::vector<gdi::POINT>{At(g, 0, 1), At(g, 1, 2), At(g, 4, 1)}));
    EXPECT_EQ(lines, (std::vector<gdi::POINT>{At(g, 2, 3)}));

    AutoAxis axis;
    axis.graphs_.SetSize(1);
    axis.graphs_[0].pY_ = y.data();
    axis.graphs_[0].count_ = static_cast<int>(y.size());
    double lo = 0, hi = 0;
    // The range comes back as the finite values' own extremes, 1 and 3; NaN and infinity play no
    // part in it.
    axis.ComputeRangeY(lo, hi);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 3);
}

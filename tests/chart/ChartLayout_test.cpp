#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "RecordingDevice.h"
#include "chart/AutoPanel.h"

using namespace dorvane::chart;

namespace
{
using Kind = RecordingDevice::Kind;

struct Chart
{
    std::vector<double> y{0.3, 4, 9.6, 7};
    AutoPanel panel;
    Chart()
    {
        panel.doubleBuffer_ = false;
        panel.graphs_.SetSize(1);
        AutoGraph& g = panel.graphs_[0];
        g.pY_ = y.data();
        g.count_ = static_cast<int>(y.size());
        g.xStart_ = 100;
        g.xStep_ = 25;
        g.UpdateAccessors();
    }
};

std::vector<RecordingDevice::Op> TextsAligned(const RecordingDevice& dc, unsigned align)
{
    std::vector<RecordingDevice::Op> out;
    for (const auto& op : dc.OpsOf(Kind::Text))
        if (op.align == align && op.font.escapement == 0)
            out.push_back(op);
    return out;
}
} // namespace

TEST(ChartLayout, LabelsFitBesideAndBelowThePlot)
{
    for (const gdi::RECT c : {gdi::RECT{0, 0, 400, 250}, gdi::RECT{30, 20, 230, 140}})
    {
        SCOPED_TRACE(c.right - c.left);
        Chart chart;
        RecordingDevice dc(500, 300);
        chart.panel.Draw(dc, c);
        const AutoPanel& p = chart.panel;
        const gdi::RECT r = p.rect_;
        ASSERT_FALSE(gdi::IsRectEmpty(r));
        dc.SelectFont(p.labelFont_);
        const gdi::TEXTMETRIC tm = dc.GetTextMetrics();

        // The automatic ranges still cover the data after snapping to ticks.
        EXPECT_LE(p.xMin_, 100);
        EXPECT_GE(p.xMax_, 175);
        EXPECT_LE(p.yMin_, 0.3);
        EXPECT_GE(p.yMax_, 9.6);

        const auto xLabels = TextsAligned(dc, gdi::TA_CENTER | gdi::TA_TOP);
        const auto yLabels = TextsAligned(dc, gdi::TA_RIGHT | gdi::TA_BASELINE);
        ASSERT_GE(xLabels.size(), 2u);
        ASSERT_GE(yLabels.size(), 2u);
        int widest = 0;
        for (const auto& op : xLabels)
            widest = std::max(widest, dc.GetTextExtent(op.text).cx);
        for (std::size_t i = 0; i < xLabels.size(); ++i)
        {
            const auto& op = xLabels[i];
            const int w = dc.GetTextExtent(op.text).cx;
            EXPECT_GE(op.x1 - w / 2, c.left) << op.text;
            EXPECT_LE(op.x1 + w / 2, c.right) << op.text;
            // Flush with the room kept for the (here empty) x title.
            EXPECT_EQ(op.y1 + tm.tmHeight, c.bottom - p.edgeGap_ - p.titleGap_);
            if (i > 0) // neighbours keep three characters apart
            {
                EXPECT_GE(op.x1 - xLabels[i - 1].x1, widest + 3 * tm.tmAveCharWidth);
            }
        }
        for (const auto& op : yLabels)
        {
            EXPECT_GE(op.x1 - dc.GetTextExtent(op.text).cx, c.left) << op.text;
            EXPECT_GE(op.y1, r.top);
            EXPECT_LT(op.y1, r.bottom);
        }
        // The top label's ascent stays inside the control.
        EXPECT_GE(r.top - tm.tmAscent, c.top);
    }
}

TEST(ChartLayout, TitlesTakeTheirHeight)
{
    // The gap beside each title is there with or without the title; the title adds its height.
    Chart plain, titled;
    titled.panel.xTitle_ = "Вес, кг";
    titled.panel.yTitle_ = "Code";
    RecordingDevice a(400, 300), b(400, 300);
    plain.panel.Draw(a, {0, 0, 400, 300});
    titled.panel.Draw(b, {0, 0, 400, 300});
    b.SelectFont(titled.panel.titleFont_);
    const int h = b.GetTextMetrics().tmHeight;
    const AutoPanel& t = titled.panel;
    EXPECT_EQ(plain.panel.rect_.bottom - t.rect_.bottom, h);
    EXPECT_EQ(t.rect_.left - plain.panel.rect_.left, h);

    const auto texts = b.OpsOf(Kind::Text);
    ASSERT_GE(texts.size(), 2u);
    const auto& x = texts[0];
    EXPECT_EQ(x.text, "Вес, кг");
    EXPECT_EQ(x.align, gdi::TA_BOTTOM | gdi::TA_RIGHT);
    EXPECT_EQ(x.font.escapement, 0);
    EXPECT_EQ(x.textColor, gdi::RGB(0, 0, 255));
    EXPECT_EQ(x.x1, 400 - t.edgeGap_ - 1);
    EXPECT_EQ(x.y1, 300 - t.edgeGap_);
    const auto& y = texts[1];
    EXPECT_EQ(y.text, "Code");
    EXPECT_EQ(y.align, gdi::TA_RIGHT | gdi::TA_TOP);
    EXPECT_EQ(y.font.escapement, 900);
    EXPECT_EQ(y.x1, t.edgeGap_);
    EXPECT_EQ(y.y1, t.edgeGap_ + 1);
}

TEST(ChartLayout, OffScreenPictureIsCopiedEvenWithoutRoomForAPlot)
{
    for (const gdi::RECT c : {gdi::RECT{20, 10, 320, 210}, gdi::RECT{20, 10, 40, 30}})
    {
        SCOPED_TRACE(c.right - c.left);
        Chart chart;
        chart.panel.doubleBuffer_ = true;
        chart.panel.backColor_ = chart.panel.presetBack_[1];
        chart.panel.xTitle_ = "t";
        RecordingDevice dc(400, 300);
        chart.panel.Draw(dc, c);
        EXPECT_EQ(dc.compatibleMade, 1);
        ASSERT_EQ(dc.ops.size(), 1u); // everything else went off screen
        EXPECT_EQ(dc.ops[0].kind, Kind::BitBlt);
        EXPECT_EQ(dc.Pixel(c.left, c.top), gdi::RGB(254, 252, 230));
        EXPECT_EQ(dc.Pixel(c.right - 1, c.top), gdi::RGB(254, 252, 230));
        EXPECT_EQ(dc.Pixel(c.left - 1, c.top), RecordingDevice::kBlank);
        EXPECT_EQ(dc.Pixel(c.right, c.bottom), RecordingDevice::kBlank);
        EXPECT_FALSE(chart.panel.xRangeDone_);
        EXPECT_FALSE(chart.panel.yRangeDone_);
    }
}

TEST(ChartLayout, EveryPaintFollowsTheCurrentData)
{
    Chart chart;
    RecordingDevice tiny(50, 50), big(400, 300);
    chart.panel.Draw(tiny, {0, 0, 12, 60}); // ranges found, but no room for a plot
    chart.y.assign({100, 200, 300, 250});
    chart.panel.Draw(big, {0, 0, 400, 300});
    EXPECT_GE(chart.panel.yMax_, 300);
    EXPECT_LE(chart.panel.yMin_, 100);
    EXPECT_GT(chart.panel.yMin_, 50);

    // The same data paint the same picture again.
    RecordingDevice again(400, 300);
    chart.panel.Draw(again, {0, 0, 400, 300});
    ASSERT_EQ(again.ops.size(), big.ops.size());
    for (std::size_t i = 0; i < big.ops.size(); ++i)
    {
        EXPECT_EQ(again.ops[i].x2, big.ops[i].x2);
        EXPECT_EQ(again.ops[i].text, big.ops[i].text);
    }
}

TEST(ChartLayout, PlotMarginsFollowFontsStyleAndTitles)
{
    // Title font 13 high: title gap 13 / 2 - 2 = 4, edge gap 13 / 6 = 2. Label font 11 high,
    // ascent 8: tick length 3, overhang 1, label gap 2. The outer rectangle before the labels'
    // widths are known: left edge gap + y title + title gap + label gap + overhang + 1; top the
    // ascent (or the frame's room when larger); right the frame's room; bottom edge gap + x
    // title + title gap + label height + label gap + overhang + 1.
    struct Case
    {
        unsigned style;
        bool titles;
        bool wideX;      // x labels so wide that half of one needs more room than the y labels
        gdi::RECT outer; // for a 400 x 300 control
    };
    const Case cases[] = {
        {0, false, false, {10, 8, 400, 279}}, {8, false, false, {10, 8, 399, 279}},
        {4, false, false, {10, 8, 398, 279}}, // mirrored ticks: frame plus overhang on the right
        {8, true, false, {23, 8, 399, 266}},  {8, false, true, {10, 8, 399, 279}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " titles " << c.titles);
        Chart chart;
        chart.panel.style_ = c.style;
        if (c.wideX)
        {
            chart.y.assign({0, 90, 45, 30});
            chart.panel.graphs_[0].xStart_ = 100000;
            chart.panel.graphs_[0].xStep_ = 25000;
        }
        if (c.titles)
        {
            chart.panel.xTitle_ = "t";
            chart.panel.yTitle_ = "Code";
        }
        RecordingDevice dc(400, 300);
        chart.panel.Draw(dc, {0, 0, 400, 300});
        const AutoPanel& p = chart.panel;
        EXPECT_EQ(p.titleGap_, 4);
        EXPECT_EQ(p.edgeGap_, 2);
        EXPECT_EQ(p.tickOut_, 1);
        EXPECT_EQ(p.labelGap_, 2);

        const auto xLabels = TextsAligned(dc, gdi::TA_CENTER | gdi::TA_TOP);
        const auto yLabels = TextsAligned(dc, gdi::TA_RIGHT | gdi::TA_BASELINE);
        ASSERT_FALSE(xLabels.empty());
        ASSERT_FALSE(yLabels.empty());
        dc.SelectFont(p.labelFont_);
        int wx = 0, wy = 0;
        for (const auto& op : xLabels)
            wx = std::max(wx, dc.GetTextExtent(op.text).cx);
        for (const auto& op : yLabels)
            wy = std::max(wy, dc.GetTextExtent(op.text).cx);
        if (c.wideX)
        {
            ASSERT_GT(wx / 2 - 1 - 2, wy);
        }

        // Half the widest x label left of the first tick and right of the last; the y labels
        // left of the plot.
        const gdi::RECT expected{c.outer.left + std::max(wx / 2 - 1 - 2, wy), c.outer.top,
                                 c.outer.right - (wx / 2 + 1), c.outer.bottom};
        EXPECT_EQ(p.rect_, expected);
        for (const auto& op : xLabels)
            EXPECT_EQ(op.y1, expected.bottom + 1 + 1 + 2) << op.text;
        for (const auto& op : yLabels)
            EXPECT_EQ(op.x1, expected.left - 1 - 2 - 1) << op.text;
    }
}

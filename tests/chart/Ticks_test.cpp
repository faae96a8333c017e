/*
 * Checks the chart's tick helpers against fixed tables. ComputeTicks picks a round step for the
 * available length and spacing, may widen low and high when snapping, and gives the first and last
 * ticks. TickRun expands them into the list of values, and NextTick advances one step.
 * FormatTickLabel and MeasureTickLabels turn values into text and widths, the latter measured on a
 * RecordingDevice with known font metrics.
 */
#include <gtest/gtest.h>

#include "RecordingDevice.h"
#include "chart/Ticks.h"

using namespace dorvane::chart;

namespace
{
// Formats each tick so a row's labels can be compared with one EXPECT_EQ.
std::vector<std::string> Labels(const std::vector<double>& ticks)
{
    std::vector<std::string> out;
    for (double v : ticks)
        out.push_back(FormatTickLabel(v));
    return out;
}
} // namespace

TEST(ComputeTicks, RoundStepsSnappingAndTickRuns)
{
    // spacing, length and snap are passed in; step, newLow, newHigh, first and last are the
    // expected results.
    struct Case
    {
        int spacing;
        double low, high;
        int length;
        bool snap;
        double step, newLow, newHigh, first, last;
        std::vector<std::string> labels; // checked when given
    };
    // clang-format off
    const Case cases[] = {
        {21, 0, 100, 400, true, 5, 0, 100, 0, 100, {}},
        // Neither end lies within half a step of a tick.
        {21, 0.3, 9.6, 400, true, 0.5, 0.3, 9.6, 0.5, 9.5, {}},
        {24, -3.7, 41.2, 300, true, 5, -5, 41.2, -5, 40,
         {"-5", "0", "5", "10", "15", "20", "25", "30", "35", "40"}},
        {24, -3.7, 41.2, 300, false, 5, -3.7, 41.2, 0, 40,
         {"0", "5", "10", "15", "20", "25", "30", "35", "40"}},
        {20, 0, 1, 80, true, 0.25, 0, 1, 0, 1, {"0", "0.25", "0.5", "0.75", "1"}},
        {30, 0.0003, 0.0097, 300, false, 0.001, 0.0003, 0.0097, 0.001, 0.009,
         {"0.001", "0.002", "0.003", "0.004", "0.005", "0.006", "0.007", "0.008", "0.009"}},
        // A tick up to a hundredth of a step outside the range still counts; further out not.
        {20, 2.01, 7.99, 60, false, 2, 2.01, 7.99, 2, 8, {"2", "4", "6", "8"}},
        {20, 2.05, 7.95, 60, false, 2, 2.05, 7.95, 4, 6, {"4", "6"}},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.low << " .. " << c.high << " snap " << c.snap);
        double low = c.low, high = c.high, step = 0, first = 0, last = 0;
        // low and high are in-out and may be widened by snapping, as -3.7 becomes -5 in the third
        // row; step, first and last are outputs only.
        ComputeTicks(c.spacing, low, high, step, c.length, first, last, c.snap);
        EXPECT_DOUBLE_EQ(step, c.step);
        EXPECT_DOUBLE_EQ(low, c.newLow);
        EXPECT_DOUBLE_EQ(high, c.newHigh);
        EXPECT_DOUBLE_EQ(first, c.first);
        EXPECT_DOUBLE_EQ(last, c.last);
        const auto ticks = TickRun(first, last, step);
        if (!c.labels.empty())
        {
            // Labels also pin the tick values through TickRun: for 0 .. 1 at step 0.25, five ticks
            // with no floating residue.
            EXPECT_EQ(Labels(ticks), c.labels);
        }
    }

    // Ends that stay put: ticks 0.5 ... 9.5 inside 0.3 ... 9.6, and 0 ... 100.
    double low = 0.3, high = 9.6, step, first, last;
    // step, first and last start uninitialised here, so this also shows ComputeTicks writes them.
    // 0.5 to 9.5 at step 0.5 is 9 / 0.5 + 1 = 19 ticks.
    ComputeTicks(21, low, high, step, 400, first, last, true);
    EXPECT_DOUBLE_EQ(first, 0.5);
    EXPECT_DOUBLE_EQ(last, 9.5);
    EXPECT_EQ(TickRun(first, last, step).size(), 19u);
}

TEST(ComputeTicks, DegenerateRangesGiveNoTicksInsteadOfAHang)
{
    // Covered here: an empty range (high equals low 0), an inverted one, an infinite high and a
    // NaN high.
    for (double high : {0.0, -1.0, std::numeric_limits<double>::infinity(),
                        std::numeric_limits<double>::quiet_NaN()})
    {
        double low = 0, h = high, step = 0, first = 0, last = 0;
        ComputeTicks(20, low, h, step, 100, first, last, true);
        // The step must still come out positive, so a caller that loops by step cannot stall.
        EXPECT_GT(step, 0);
        EXPECT_TRUE(TickRun(first, last, step).empty()) << high;
    }
    // Runs are bounded whatever the caller passes.
    EXPECT_LE(TickRun(0, 1e9, 1).size(), 10000u);
    // A zero step gives an empty run instead of repeating first forever.
    EXPECT_TRUE(TickRun(0, 10, 0).empty());
}

TEST(NextTick, RunsWithoutDrift)
{
    // v goes through NextTick while sum adds 0.1 directly, to show the difference.
    double v = 0, sum = 0;
    for (int i = 0; i < 10; ++i)
    {
        v = NextTick(v, 0.1);
        sum += 0.1;
    }
    EXPECT_EQ(v, 10000 * 0.0001);
    EXPECT_EQ(v, 1.0);
    // Adding the double 0.1 ten times gives 0.9999999999999999, not 1.0, while ten NextTick steps
    // land exactly on 1.0.
    EXPECT_NE(sum, 1.0); // plain additions drift

    // Long runs keep landing on round values.
    v = -3;
    // Sixty steps of 0.05 from -3 must reach exactly 0, so the label has no tiny residue or minus
    // sign.
    for (int i = 0; i < 60; ++i)
        v = NextTick(v, 0.05);
    EXPECT_EQ(FormatTickLabel(v), "0");
    v = 0;
    for (int i = 0; i < 1000; ++i)
        v = NextTick(v, 0.001);
    EXPECT_EQ(FormatTickLabel(v), "1");
}

TEST(TickLabels, FormatAndMeasure)
{
    // The double sum 0.1 + 0.2 is 0.30000000000000004, so the label must round it away.
    EXPECT_EQ(FormatTickLabel(0.1 + 0.2), "0.3");
    EXPECT_EQ(FormatTickLabel(-2.5), "-2.5");
    EXPECT_EQ(FormatTickLabel(1e-5), "1e-05");
    // Large values switch to exponent form, with nine significant digits kept here.
    EXPECT_EQ(FormatTickLabel(123456789012.0), "1.23456789e+11");
    // Negative zero prints as plain "0".
    EXPECT_EQ(FormatTickLabel(-0.0), "0");

    RecordingDevice dc;
    dc.SelectFont(gdi::PointFont("Arial", 80)); // 11 high: 5 pixels a character
    EXPECT_EQ(MeasureTickLabels({}, dc), 0);
    // The result equals the widest label: "-100" has 4 characters at 5 pixels each, wider than "5"
    // or "2.5".
    EXPECT_EQ(MeasureTickLabels({5, -100, 2.5}, dc), 4 * 5);
}

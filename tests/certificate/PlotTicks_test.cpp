// The plot's ticks: round 1-2-5 steps, at most the number asked for, covering the range, every
// label in one format.

#include "certificate/PlotTicks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace dorvane::certificate;

TEST(PlotTicks, RoundStepsCoverTheRangeInOneFormat)
{
    // Each case gives the range ends, the most ticks allowed and the exact labels expected;
    // zero-width ranges and a reversed range (3 down to -3) are included.
    const struct
    {
        double lo;
        double hi;
        int most;
        std::vector<std::string> labels;
    } cases[] = {
        {0, 5000, 10, {"0", "1000", "2000", "3000", "4000", "5000"}},
        {-120, 4800, 10, {"-1000", "0", "1000", "2000", "3000", "4000", "5000"}},
        {-0.75, 0.3, 10, {"-0.8", "-0.6", "-0.4", "-0.2", "0.0", "0.2", "0.4"}},
        // A range that once gave 25 ticks mixing 0.0001 and 9e-05.
        {-0.00003,
         0.00012,
         10,
         {"-0.00004", "-0.00002", "0.00000", "0.00002", "0.00004", "0.00006", "0.00008", "0.00010",
          "0.00012"}},
        {-10.4, 10.4, 10, {"-15", "-10", "-5", "0", "5", "10", "15"}},
        {-10.4, 10.4, 5, {"-20", "-10", "0", "10", "20"}},
        {0.5, 0.5, 10, {"0.44", "0.46", "0.48", "0.50", "0.52", "0.54", "0.56"}},
        {0, 0, 10, {"-1.0", "-0.5", "0.0", "0.5", "1.0"}},
        {3, -3, 10, {"-3", "-2", "-1", "0", "1", "2", "3"}},
    };
    for (const auto& c : cases)
    {
        // Tags any failure in this pass with the case's range and tick limit, since all cases
        // share one test.
        SCOPED_TRACE(testing::Message() << c.lo << " .. " << c.hi << " in " << c.most);
        const AxisTicks ticks = NiceTicks(c.lo, c.hi, c.most);
        std::vector<std::string> labels;
        // Labels come from the returned ticks' own Label, so zero prints as "0.0" among steps of
        // 0.2.
        for (double v : ticks.values)
            labels.push_back(ticks.Label(v));
        EXPECT_EQ(labels, c.labels);
        ASSERT_FALSE(ticks.values.empty());
        // Besides the exact labels, the limit is checked directly: never more ticks than asked
        // for.
        EXPECT_LE(ticks.values.size(), static_cast<std::size_t>(c.most));
        // The ticks must cover the range whichever end is given first, so the reversed case needs
        // ticks at or beyond -3 and 3.
        EXPECT_LE(ticks.values.front(), std::min(c.lo, c.hi));
        EXPECT_GE(ticks.values.back(), std::max(c.lo, c.hi));
    }
}

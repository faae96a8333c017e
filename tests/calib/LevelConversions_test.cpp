/*
 * Tests the level conversions: percent of level runs linearly between the weights read at 0 % and
 * 100 % and is not clamped outside them, and it may fall with weight. Millimetres of level are
 * worked in single precision with the gauge's own pi, and loop current maps percent to 4–20 mA.
 * Parameters that leave a zero divisor give non-finite results.
 */
#include "calib/LevelConversions.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace dorvane::calib;

namespace
{

TEST(LevelConversionsTest, LevelPercentIsLinearBetweenTheTwoWeightsAndUnclamped)
{
    struct Case
    {
        double w;
        float w0, w100;
        double expected;
    };
    const Case cases[] = {
        {200, 200, 600, 0},
        {600, 200, 600, 100},
        {400, 200, 600, 50},
        {800, 200, 600, 150},
        {0, 200, 600, -50},
        // A displacer loses weight as the level rises: 0 % is the heavier weight.
        {600, 600, 200, 0},
        {200, 600, 200, 100},
        {300, 600, 200, 75},
    };
    // Exact equality holds here because each slope is exact in binary, as with 100 / (200 - 600) =
    // -0.25, so (300 - 600) × -0.25 is exactly 75.
    for (const Case& c : cases)
        EXPECT_EQ(LevelPercent(c.w, c.w0, c.w100), c.expected)
            << c.w << " g between " << c.w0 << " and " << c.w100;
}

TEST(LevelConversionsTest, LevelPercentSlopeIsASingle)
{
    // 100/3 rounded to a single, times 3: the gauge shows 99.999996..., not 100.
    EXPECT_DOUBLE_EQ(LevelPercent(3, 0, 3), 99.99999618530273);
}

TEST(LevelConversionsTest, LevelMillimetres)
{
    // 4000*0.1 and 1000.1-1.2 are formed as singles, pi is the gauge's 3.1415926.
    EXPECT_DOUBLE_EQ(LevelMillimetres(1e6, 100, 0.1f, 1000.1f, 1.2f), 12.746417190239884);
    EXPECT_NEAR(LevelMillimetres(785.39815, 100, 1000, 1000, 0), 100.0, 1e-6);
    EXPECT_EQ(LevelMillimetres(0, 100, 1000, 1000, 0), 0.0);
}

TEST(LevelConversionsTest, DegenerateParametersGiveNonFiniteResults)
{
    EXPECT_FALSE(std::isfinite(LevelPercent(100, 500, 500)));
    EXPECT_FALSE(std::isfinite(LevelPercent(100, 0, 0)));
    EXPECT_FALSE(std::isfinite(LevelMillimetres(100, 0, 1000, 1000, 1.2f)));
    EXPECT_FALSE(std::isfinite(LevelMillimetres(100, 100, 1000, 850, 850)));
}

TEST(LevelConversionsTest, LoopCurrentIsFourToTwentyMilliampsUnclamped)
{
    // Each case is 4 + 0.16 mA per percent, with no clamp: -25 % gives 4 - 4 = 0 mA, and 125 %
    // gives 4 + 20 = 24 mA.
    const double cases[][2] = {{0, 4}, {50, 12}, {100, 20}, {-25, 0}, {125, 24}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(LoopCurrent(c[0]), c[1]) << c[0] << " %";
}

} // namespace

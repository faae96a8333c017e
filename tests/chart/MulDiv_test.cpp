#include <gtest/gtest.h>

#include <climits>

#include "chart/MulDiv.h"

using namespace dorvane::chart;

TEST(MulDiv, MatchesThePlatformRules)
{
    struct Case
    {
        int n, m, d, expected;
    };
    const Case cases[] = {
        {10, 20, 30, 7},                      // 6.67 rounds to nearest
        {1, 1, 2, 1},                         // half away from zero
        {-1, 1, 2, -1},                       // half away from zero, negative
        {1, -3, 2, -2},                       // -1.5
        {3, 1, -2, -2},                       // negative divisor
        {-3, -1, -2, -2},                     // three negatives
        {5, 2, 4, 3},                         // 2.5
        {7, 1, 3, 2},                         // 2.33
        {0, 5, 0, -1},                        // zero divisor, even with a zero product
        {12, 5, 0, -1},                       // zero divisor
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, // the product needs 64 bits
        {INT_MAX, 2, 1, -1},                  // result overflows
        {INT_MIN, 1, 1, -1},                  // below -INT_MAX counts as overflow
        {-INT_MAX, 1, 1, -INT_MAX},
        {100000, 100000, 100000, 100000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.n, c.m, c.d), c.expected) << c.n << " * " << c.m << " / " << c.d;
}

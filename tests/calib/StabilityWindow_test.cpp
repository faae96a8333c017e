/*
 * Tests the stability window. It keeps the latest fifteen samples and tests nothing until it holds
 * ten. Its band is sigmaMult standard errors of the mean around the mean, and after a disturbance
 * it stays unstable until enough quiet tests have passed. Results are read through IsStable and
 * the mean and band series.
 */
#include "calib/StabilityWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace dorvane::calib;

namespace
{

// Feeds one sample per test, as the dialog does on each tick, and returns the stable flag
// after each test as a string of 'S' (stable) and 'u' (unstable).
std::string FeedAndTest(StabilityWindow& window, const std::vector<double>& samples,
                        float sigmaMult = 3)
{
    std::string flags;
    for (double x : samples)
    {
        window.AddSample(x);
        // The flag is read before each test so the check below can confirm that TestStability
        // returns true exactly when the flag flipped.
        const bool before = window.IsStable();
        const bool changed = window.TestStability(sigmaMult);
        EXPECT_EQ(changed, before != window.IsStable());
        flags += window.IsStable() ? 'S' : 'u';
    }
    return flags;
}

TEST(StabilityWindowTest, SlidesOverTheLatestFifteenSamples)
{
    StabilityWindow window;
    // Samples 1 to 17 push out 1 and 2, leaving 3 through 17, oldest first.
    for (int i = 1; i <= 17; ++i)
        window.AddSample(i);
    EXPECT_EQ(window.SampleCount(), 15);
    EXPECT_EQ(window.SamplesOldestFirst().front(), 3.0);
    EXPECT_EQ(window.SamplesOldestFirst().back(), 17.0);
}

TEST(StabilityWindowTest, FewerThanTenSamplesChangeNothing)
{
    StabilityWindow window;
    // Nine wild values would break any band, yet no test runs below ten samples: the flag keeps
    // its initial stable state and the series stay at zero.
    for (double x : {1.0, 1e6, -1e6, 5.0, 0.0, 7.0, 1e9, 3.0, 2.0})
        window.AddSample(x);
    EXPECT_FALSE(window.TestStability(3));
    EXPECT_TRUE(window.IsStable());
    EXPECT_EQ(window.MeanSeries()[0], 0.0);
    EXPECT_EQ(window.UpperSeries()[9], 0.0);
}

TEST(StabilityWindowTest, ConstantReadingIsStableWithABandOfZeroWidth)
{
    StabilityWindow window;
    EXPECT_EQ(FeedAndTest(window, std::vector<double>(12, 4321.5)), std::string(12, 'S'));
    EXPECT_EQ(window.LastMean(), 4321.5);
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ(window.MeanSeries()[static_cast<std::size_t>(i)], 4321.5);
        EXPECT_EQ(window.UpperSeries()[static_cast<std::size_t>(i)], 4321.5);
        EXPECT_EQ(window.LowerSeries()[static_cast<std::size_t>(i)], 4321.5);
    }
}

TEST(StabilityWindowTest, DisturbanceHoldsOffUntilEightQuietTestsAfterItLeavesTheTest)
{
    StabilityWindow window;
    std::vector<double> samples(10, 0.0);
    samples.push_back(10); // stays among the newest ten for ten tests
    samples.resize(samples.size() + 20, 0.0);
    // Tests 1–10 see only zeros. The 10 is the 11th sample and stays among the newest ten for
    // tests 11–20. Tests 21–27 are the first seven quiet ones and are still unstable. The eighth
    // quiet test, 28, and the three after it are stable.
    const std::string expected =
        std::string(10, 'S') + std::string(10 + 7, 'u') + std::string(4, 'S');
    EXPECT_EQ(FeedAndTest(window, samples), expected);
}

TEST(StabilityWindowTest, BandIsSigmaMultStandardErrorsOfTheMean)
{
    // Nine zeros and one 10: mean 1, standard error of the mean 1 (a standard deviation
    // band would be sqrt(10) times wider). The 10 sits exactly on the band at 9.
    struct Case
    {
        float sigmaMult;
        bool stable;
    };
    // At 3 and 8.9 the upper band lies below 10, so the window is unstable. At 9 the sample sits
    // on the band, which counts as inside.
    const Case cases[] = {{3, false}, {8.9f, false}, {9, true}, {20, true}};
    for (const Case& c : cases)
    {
        StabilityWindow window;
        for (int i = 0; i < 9; ++i)
            window.AddSample(0);
        window.AddSample(10);
        window.TestStability(c.sigmaMult);
        EXPECT_EQ(window.IsStable(), c.stable) << "sigma_mult " << c.sigmaMult;
        EXPECT_EQ(window.LastMean(), 1.0);
        EXPECT_DOUBLE_EQ(window.UpperSeries()[0], 1.0 + c.sigmaMult);
        EXPECT_DOUBLE_EQ(window.LowerSeries()[0], 1.0 - c.sigmaMult);
    }
}

TEST(StabilityWindowTest, InvalidReadingIsADisturbance)
{
    for (double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    {
        StabilityWindow window;
        std::vector<double> samples(9, 100.0);
        samples.push_back(bad);
        // The bad reading is the tenth sample, so the very first test sees it.
        EXPECT_EQ(FeedAndTest(window, samples).back(), 'u') << bad;
    }
}

} // namespace

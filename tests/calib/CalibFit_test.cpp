#include "calib/CalibFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace dorvane::calib;

namespace
{

struct Raw
{
    float s, t, w;
};

// Weight from a known model, for synthetic points (chosen so the weights are exact singles).
float Model(const CalibFit::Coefficients& k, float s, float t)
{
    return static_cast<float>(k[0] + k[1] * s + k[2] * s * s + k[3] * s * t + k[4] * t);
}

std::vector<Raw> FromModel(const CalibFit::Coefficients& k,
                           const std::vector<std::pair<float, float>>& codes)
{
    std::vector<Raw> points;
    for (auto [s, t] : codes)
        points.push_back({s, t, Model(k, s, t)});
    return points;
}

CalibFit Loaded(const std::vector<Raw>& points)
{
    CalibFit fit;
    for (const Raw& p : points)
        fit.AddPoint(p.s, p.t, p.w);
    return fit;
}

struct FitCase
{
    std::string name;
    std::vector<Raw> points;
    CalibFit::Coefficients expected;
};

TEST(CalibFitTest, FitsOnlyAsManyTermsAsThereArePoints)
{
    const CalibFit::Coefficients full{10, 2, 0.5, 0.25, -3};
    const std::vector<FitCase> cases = {
        {"no points", {}, {0, 0, 0, 0, 0}},
        {"one point", {{1234.5f, 321.f, 750.25f}}, {750.25, 0, 0, 0, 0}},
        {"two points", {{1000, 5, 0}, {2000, 9, 1000}}, {-1000, 1, 0, 0, 0}},
        // Second pivot is exactly 0: the slope is dropped and K0 is the mean weight.
        {"two points, same strain code", {{1500, 5, 100}, {1500, 7, 200}}, {150, 0, 0, 0, 0}},
        {"three points, same strain code", {{3, 1, 10}, {3, 2, 20}, {3, 3, 60}}, {30, 0, 0, 0, 0}},
        {"three points",
         FromModel({10, 2, 0.5, 0, 0}, {{1, 5}, {2, 6}, {3, 7}}),
         {10, 2, 0.5, 0, 0}},
        // Four points never fit the temperature term, even when the weights depend on it.
        {"four points",
         FromModel(full, {{1, 0}, {2, 1}, {3, 2}, {4, 1}}),
         {13, -1.75, 1.25, -0.5, 0}},
        {"five points", FromModel(full, {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {1, 2}}), full},
        {"eight points",
         FromModel(full, {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 1}, {1, 2}, {2, 3}, {4, 4}}), full},
    };
    for (const FitCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CalibFit fit = Loaded(c.points);
        fit.SetCoefficients(1, 1, 1, 1, 1); // must not survive the fit
        fit.Fit();
        for (int i = 0; i < CalibFit::kTermCount; ++i)
        {
            if (c.expected[static_cast<std::size_t>(i)] == 0)
                EXPECT_EQ(fit.K(i), 0.0) << "K" << i;
            else
                EXPECT_NEAR(fit.K(i), c.expected[static_cast<std::size_t>(i)], 1e-9) << "K" << i;
        }
    }
}

TEST(CalibFitTest, TermProductsAreRoundedToSingle)
{
    CalibFit fit;
    fit.AddPoint(4097.f, 4099.f, 1.f); // 4097*4097 and 4097*4099 are not exact singles
    const CalibPoint& p = fit.Points()[0];
    EXPECT_EQ(p.phi[0], 1.0);
    EXPECT_EQ(p.phi[1], 4097.0);
    EXPECT_EQ(p.phi[2], 16785408.0);
    EXPECT_EQ(p.phi[3], 16793604.0);
    EXPECT_EQ(p.phi[4], 4099.0);
}

TEST(CalibFitTest, PointSetEditing)
{
    CalibFit fit = Loaded({{1, 1, 10}, {2, 2, 20}, {3, 3, 30}});
    fit.RemovePoint(3); // past the end: nothing happens
    fit.RemovePoint(~0u);
    ASSERT_EQ(fit.PointCount(), 3);

    fit.RemovePoint(1);
    ASSERT_EQ(fit.PointCount(), 2);
    EXPECT_EQ(fit.Points()[0].weight, 10.f);
    EXPECT_EQ(fit.Points()[1].weight, 30.f);

    // Clearing leaves the coefficients and the largest discrepancy until the next fit.
    fit.SetCoefficients(5, 0, 0, 0, 0);
    fit.Evaluate();
    fit.Clear();
    EXPECT_EQ(fit.PointCount(), 0);
    EXPECT_EQ(fit.K(0), 5.0);
    EXPECT_EQ(fit.LargestDiscrepancy(), 25.f);
}

TEST(CalibFitTest, WeightAtSumsInTheGaugesOrder)
{
    struct Case
    {
        CalibFit::Coefficients k;
        double s, t, expected;
    };
    const Case cases[] = {
        {{1, 2, 3, 4, 5}, 2, 3, 1 + 4 + 12 + 24 + 15},
        {{-7.5, 0, 0, 0, 0}, 1e6, -1e6, -7.5},
        // K1*s + K0 is rounded first (1e16 + 0.25 -> 1e16), so the result is 0, not 0.25.
        {{0.25, 1e16, -1e16, 0, 0}, 1, 0, 0},
    };
    for (const Case& c : cases)
    {
        CalibFit fit;
        fit.SetCoefficients(c.k[0], c.k[1], c.k[2], c.k[3], c.k[4]);
        EXPECT_EQ(fit.WeightAt(c.s, c.t), c.expected);
    }
}

TEST(CalibFitTest, EvaluateRatesTheEarliestLargestDiscrepancyAsWorst)
{
    struct Case
    {
        std::vector<float> weights; // against a constant model of 10 g
        float largest;
        int worst;
    };
    const Case cases[] = {
        {{}, 0, -1},
        {{10, 10, 10}, 0, -1},
        {{12, 8, 11}, 2, 0}, // tie between 0 and 1
        {{9, 13, 7}, 3, 1},  // tie between 1 and 2
        {{10, 10, 10.5}, 0.5, 2},
    };
    for (const Case& c : cases)
    {
        CalibFit fit;
        for (float w : c.weights)
            fit.AddPoint(100, 20, w);
        fit.SetCoefficients(10, 0, 0, 0, 0);
        fit.Evaluate();
        EXPECT_EQ(fit.LargestDiscrepancy(), c.largest);
        EXPECT_EQ(fit.WorstIndex(), c.worst);
        for (int i = 0; i < fit.PointCount(); ++i)
        {
            const CalibPoint& p = fit.Points()[static_cast<std::size_t>(i)];
            EXPECT_EQ(p.calculatedWeight, 10.f);
            EXPECT_EQ(p.discrepancy, std::fabs(p.weight - 10.f));
            EXPECT_EQ(p.worst, i == c.worst);
        }
    }
}

TEST(CalibFitTest, EvaluateMovesTheWorstFlagAndResetsTheLargest)
{
    CalibFit fit = Loaded({{1, 0, 10}, {2, 0, 20}});
    fit.SetCoefficients(0, 0, 0, 0, 0);
    fit.Evaluate();
    EXPECT_EQ(fit.WorstIndex(), 1);
    fit.SetCoefficients(30, 0, 0, 0, 0);
    fit.Evaluate();
    EXPECT_EQ(fit.WorstIndex(), 0);
    EXPECT_FALSE(fit.Points()[1].worst);

    fit.Clear();
    fit.Evaluate();
    EXPECT_EQ(fit.LargestDiscrepancy(), 0.f);
}

TEST(CalibFitTest, CalculatedWeightIsASingleSoStoredCoefficientsMatchExactly)
{
    // 0.1 as a double is not 0.1f; the gauge compares in single precision, so a point that
    // matches its coefficient exactly has no discrepancy.
    CalibFit fit = Loaded({{500, 40, 0.1f}});
    fit.SetCoefficients(0.1, 0, 0, 0, 0);
    fit.Evaluate();
    EXPECT_EQ(fit.Points()[0].calculatedWeight, 0.1f);
    EXPECT_EQ(fit.Points()[0].discrepancy, 0.f);
    EXPECT_EQ(fit.WorstIndex(), -1);
}

TEST(CalibFitTest, FitThenEvaluateOfConsistentPointsLeavesNoWorstPoint)
{
    CalibFit fit = Loaded({{1000, 20, 0}, {2000, 20, 1000}});
    fit.Fit();
    fit.Evaluate();
    EXPECT_EQ(fit.LargestDiscrepancy(), 0.f);
    EXPECT_EQ(fit.WorstIndex(), -1);

    fit.AddPoint(3000, 20, 2100); // 100 g off the line
    fit.Fit();
    fit.Evaluate();
    EXPECT_GT(fit.LargestDiscrepancy(), 0.f);
    EXPECT_NE(fit.WorstIndex(), -1);
}

} // namespace

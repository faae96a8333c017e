// A check point's uncertainty budget against one worked by hand, and the decision rules.

#include "calib/CheckRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

using namespace dorvane::calib;

namespace
{

using Source = UncertaintyComponent::Source;
using Distribution = UncertaintyComponent::Distribution;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Worked by hand:
//
//   Coefficients K0 = 200.5, K1 = 0.5, K2 = 2e-6, K3 = 1e-5, K4 = -0.3
//   Steady codes s = 10000, t = 2000; their standard deviations 1.5 and 0.8 codes.
//   W(s, t) = K0 + K1 s + K2 s^2 + K3 s t + K4 t
//           = 200.5 + 5000 + 200 + 200 - 600 = 5000.5 g
//   Reference: one F2 weight of 5 kg; the error is 5000.5 - 5000 = +0.5 g.
//
//   1. The weight: the table gives F2 5 kg 80 mg, so a = 0.080 g, rectangular:
//        u1 = 0.080 / sqrt(3) = 0.0461880 g            u1^2 = 0.0064 / 3 = 0.00213333
//   2. Strain code scatter, normal, dW/ds = K1 + 2 K2 s + K3 t = 0.5 + 0.04 + 0.02 = 0.56 g/code:
//        u2 = 0.56 * 1.5 = 0.84 g                       u2^2 = 0.7056
//   3. Temperature code scatter, normal, dW/dt = K3 s + K4 = 0.1 - 0.3 = -0.2 g/code:
//        u3 = |-0.2| * 0.8 = 0.16 g                     u3^2 = 0.0256
//   4. The display's step 0.01 g, half of it rectangular:
//        u4 = 0.005 / sqrt(3) = 0.00288675 g            u4^2 = 0.000025 / 3 = 0.00000833
//   5. The fit's largest discrepancy 0.3 g, rectangular:
//        u5 = 0.3 / sqrt(3) = 0.173205 g                u5^2 = 0.09 / 3 = 0.03
//   Sum of squares: 0.00213333 + 0.7056 + 0.0256 + 0.00000833 + 0.03 = 0.76334167
//   Combined u = sqrt(0.76334167) = 0.873694 g; expanded U = 2 u = 1.747389 g.
const CalibFit::Coefficients kK = {200.5, 0.5, 2e-6, 1e-5, -0.3};
constexpr double kS = 10000;
constexpr double kT = 2000;

TEST(CheckPoint, BudgetAsWorkedByHand)
{
    const WeightRegister weights{{{"Г-5к", 5000, WeightClass::F2, "7/26", {2028, 1, 1}}}};
    const WeightSet set = ResolveWeights(weights, {"Г-5к"}, {2027, 3, 15});
    const CheckPoint p = MakeCheckPoint(5000, set, kS, kT, 1.5, 0.8, 10, kK, 0.3);

    EXPECT_NEAR(p.indicated, 5000.5, 1e-9);
    EXPECT_NEAR(p.error, 0.5, 1e-9);
    EXPECT_TRUE(p.weightTraced);
    EXPECT_FALSE(p.weightExpired);
    EXPECT_TRUE(p.budget.weightKnown);
    struct Expected
    {
        Source source;
        Distribution distribution;
        double value;
        double sensitivity;
        double standard;
    };
    const Expected expected[] = {
        {Source::WeightClass, Distribution::Rectangular, 0.080, 1, 0.0461880},
        {Source::StrainRepeatability, Distribution::Normal, 1.5, 0.56, 0.84},
        {Source::TempRepeatability, Distribution::Normal, 0.8, -0.2, 0.16},
        {Source::Resolution, Distribution::Rectangular, 0.005, 1, 0.00288675},
        {Source::FitResidual, Distribution::Rectangular, 0.3, 1, 0.173205},
    };
    ASSERT_EQ(p.budget.components.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i)
    {
        SCOPED_TRACE(i);
        const UncertaintyComponent& c = p.budget.components[i];
        EXPECT_EQ(c.source, expected[i].source);
        EXPECT_EQ(c.distribution, expected[i].distribution);
        EXPECT_NEAR(c.value, expected[i].value, 1e-12);
        EXPECT_NEAR(c.sensitivity, expected[i].sensitivity, 1e-12);
        EXPECT_NEAR(c.standard, expected[i].standard, 1e-6);
    }
    EXPECT_NEAR(p.budget.combined, 0.873694, 1e-6);
    EXPECT_NEAR(p.budget.expanded, 1.747389, 1e-6);
}

// As found: no fit residual; a weight the register does not hold leaves its component out
// and the budget says so.
TEST(CheckPoint, WithoutTheFitOrTheWeightsError)
{
    const WeightSet unknown = ResolveWeights(WeightRegister{}, {"Г-5к"}, {2027, 3, 15});
    const CheckPoint p = MakeCheckPoint(5000, unknown, kS, kT, 1.5, 0.8, 10, kK, std::nullopt);
    EXPECT_FALSE(p.weightTraced);
    EXPECT_FALSE(p.budget.weightKnown);
    ASSERT_EQ(p.budget.components.size(), 3u);
    EXPECT_EQ(p.budget.components[0].source, Source::StrainRepeatability);
    EXPECT_EQ(p.budget.components[2].source, Source::Resolution);
    // By hand: sqrt(0.7056 + 0.0256 + 0.00000833) = sqrt(0.73120833) = 0.855107 g.
    EXPECT_NEAR(p.budget.combined, 0.855107, 1e-6);
    EXPECT_NEAR(p.budget.expanded, 1.710214, 1e-6);
}

TEST(Decide, SimpleAcceptanceAndGuardBand)
{
    struct Case
    {
        const char* what;
        double error, expanded, tolerance;
        bool guardBand;
        Verdict verdict;
    };
    const Case cases[] = {
        {"inside", 1.0, 0.5, 2.0, false, Verdict::Pass},
        {"at the limit", 2.0, 0.5, 2.0, false, Verdict::Pass},
        {"at the limit, below", -2.0, 0.5, 2.0, false, Verdict::Pass},
        {"past the limit", 2.01, 0.5, 2.0, false, Verdict::Fail},
        {"inside, but not by U", 1.5, 0.75, 2.0, true, Verdict::Fail},
        {"inside, but not by U, simple", 1.5, 0.75, 2.0, false, Verdict::Pass},
        {"guard band at its limit", 1.25, 0.75, 2.0, true, Verdict::Pass},
        {"U larger than the tolerance", 0.0, 2.5, 2.0, true, Verdict::Fail},
        {"error not a number", kNaN, 0.5, 2.0, false, Verdict::Fail},
        {"error not a number, guard band", kNaN, 0.5, 2.0, true, Verdict::Fail},
        {"U not a number", 0.0, kNaN, 2.0, true, Verdict::Fail},
        {"tolerance not a number", 0.0, 0.5, kNaN, false, Verdict::Fail},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Decide(c.error, c.expanded, c.tolerance, c.guardBand), c.verdict) << c.what;
    }
}

TEST(Tolerance, GramsOrPercentOfTheLargestReference)
{
    const Tolerance grams{Tolerance::Mode::Grams, 3.0};
    EXPECT_DOUBLE_EQ(grams.Grams(5000), 3.0);
    const Tolerance byDefault;
    EXPECT_EQ(byDefault.mode, Tolerance::Mode::PercentOfLargest);
    EXPECT_DOUBLE_EQ(byDefault.Grams(5000), 10.0);
    EXPECT_DOUBLE_EQ(byDefault.Grams(-5000), 10.0);
    EXPECT_DOUBLE_EQ((Tolerance{Tolerance::Mode::PercentOfLargest, 0.7}).Grams(1000), 7.0);
}

CheckPoint Point(double reference, double error, double expanded)
{
    CheckPoint p;
    p.reference = reference;
    p.indicated = reference + error;
    p.error = error;
    p.budget.expanded = expanded;
    return p;
}

// A run passes when it has points and each passes against the tolerance of the largest
// reference weight; an error exactly at a percentage limit passes, however the percentage
// comes out in binary.
TEST(Judge, EveryPointAgainstTheLargestReference)
{
    const Tolerance percent{Tolerance::Mode::PercentOfLargest, 0.7};
    CheckRun run;
    EXPECT_EQ(Judge(run, percent, 1000), Verdict::Fail) << "no points";
    run.points = {Point(200, 6.5, 0.2), Point(1000, 7.0, 0.2)};
    EXPECT_DOUBLE_EQ(run.LargestReference(), 1000);
    EXPECT_EQ(Judge(run.points[1], percent, run.LargestReference()), Verdict::Pass);
    EXPECT_EQ(Judge(run, percent, run.LargestReference()), Verdict::Pass);
    // The 200 g point is judged by the 1000 g weight's tolerance, not its own 1.4 g.
    EXPECT_EQ(Judge(run.points[0], percent, 200), Verdict::Fail);

    Tolerance guarded = percent;
    guarded.guardBand = true;
    EXPECT_EQ(Judge(run, guarded, run.LargestReference()), Verdict::Fail);
    run.points[1].error = 6.8;
    EXPECT_EQ(Judge(run, guarded, run.LargestReference()), Verdict::Pass);

    run.points.push_back(Point(500, kNaN, 0.2));
    EXPECT_EQ(Judge(run, percent, run.LargestReference()), Verdict::Fail);
}

} // namespace

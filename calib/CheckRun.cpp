/*
 * Builds as-found and as-left check points and decides whether they pass. MakeCheckPoint evaluates
 * a steady reading with the run's coefficients, takes the error against the reference and feeds
 * the weight set's error, the reading's scatter, the sensitivities at that reading and the display
 * resolution into MakeBudget. Judge then turns each point's error and expanded uncertainty into a
 * verdict through Tolerance::Grams and Decide. The largest reference weight is passed in by the
 * caller, not taken from the run.
 */
#include "calib/CheckRun.h"

#include <algorithm>
#include <cmath>

namespace dorvane::calib
{

namespace
{
// Divisor that turns a rectangular half-width into a standard uncertainty.
const double kSqrt3 = std::sqrt(3.0);

// The standard uncertainty is the value scaled to grams by the sensitivity's magnitude. A
// rectangular value is also divided by sqrt 3. For example, a resolution half-width of 0.005 g
// gives 0.005 / 1.732 = 0.00289 g.
UncertaintyComponent Component(UncertaintyComponent::Source source,
                               UncertaintyComponent::Distribution distribution, double value,
                               double sensitivity)
{
    UncertaintyComponent c;
    c.source = source;
    c.distribution = distribution;
    c.value = value;
    c.sensitivity = sensitivity;
    const double divisor =
        distribution == UncertaintyComponent::Distribution::Rectangular ? kSqrt3 : 1.0;
    c.standard = std::fabs(sensitivity) * value / divisor;
    return c;
}
} // namespace

// Components are added in a fixed order: weight class when known, strain, temperature, resolution,
// then the fit residual when given. Their standard uncertainties are combined as a root sum of
// squares. Components of 0.003 g and 0.004 g give combined 0.005 g and expanded 0.010 g.
UncertaintyBudget MakeBudget(const UncertaintyInputs& in)
{
    using Source = UncertaintyComponent::Source;
    using Distribution = UncertaintyComponent::Distribution;
    UncertaintyBudget budget;
    budget.weightKnown = in.weightMpe.has_value();
    // With no known reference error the component is left out rather than set to zero, and
    // weightKnown tells readers of the budget so.
    if (in.weightMpe)
        budget.components.push_back(
            Component(Source::WeightClass, Distribution::Rectangular, *in.weightMpe, 1));
    budget.components.push_back(Component(Source::StrainRepeatability, Distribution::Normal,
                                          in.strainStdDev, in.strainSensitivity));
    budget.components.push_back(Component(Source::TempRepeatability, Distribution::Normal,
                                          in.tempStdDev, in.tempSensitivity));
    // The display step is a full width, so half of it is the rectangular half-width.
    budget.components.push_back(
        Component(Source::Resolution, Distribution::Rectangular, in.resolution / 2, 1));
    if (in.fitResidual)
        budget.components.push_back(
            Component(Source::FitResidual, Distribution::Rectangular, *in.fitResidual, 1));
    double sum = 0;
    for (const UncertaintyComponent& c : budget.components)
        sum += c.standard * c.standard;
    budget.combined = std::sqrt(sum);
    budget.expanded = UncertaintyBudget::kCoverage * budget.combined;
    return budget;
}

double StrainSensitivity(const CalibFit::Coefficients& k, double s, double t)
{
    return k[1] + 2 * k[2] * s + k[3] * t;
}

// dW/dt = K3 s + K4 has no t in it, so t is unused.
double TempSensitivity(const CalibFit::Coefficients& k, double s, double /*t*/)
{
    return k[3] * s + k[4];
}

double Tolerance::Grams(double largestReference) const
{
    // In percent mode 0.2 % of a 1000 g largest reference gives 2 g. The reference's sign is
    // ignored.
    return mode == Mode::Grams ? value : value / 100.0 * std::fabs(largestReference);
}

const char* VerdictName(Verdict verdict)
{
    return verdict == Verdict::Pass ? "PASS" : "FAIL";
}

Verdict Decide(double error, double expanded, double toleranceGrams, bool guardBand)
{
    // With a guard band the expanded uncertainty narrows the limit: 2 g tolerance and U = 0.5 g
    // give 1.5 g. A U larger than the tolerance makes the limit negative, and then every point
    // fails.
    const double limit = guardBand ? toleranceGrams - expanded : toleranceGrams;
    // A limit worked out in binary may land a hair below its decimal value (0.7 % of 1000 g
    // comes out 6.999999999999999 g): an error exactly at the limit must still pass, so the
    // comparison allows a relative slack far below any weight's resolution.
    const double slack = 1e-9 * std::fabs(limit);
    // Written as "inside" so that a NaN fails.
    return std::fabs(error) <= limit + slack ? Verdict::Pass : Verdict::Fail;
}

double CheckRun::LargestReference() const
{
    // An empty run gives 0, which in percent mode makes a zero tolerance.
    double largest = 0;
    for (const CheckPoint& p : points)
        largest = std::max(largest, std::fabs(p.reference));
    return largest;
}

CheckPoint MakeCheckPoint(double reference, const WeightSet& weights, double strainCode,
                          double tempCode, double strainStdDev, double tempStdDev, int samples,
                          const CalibFit::Coefficients& k, std::optional<double> fitResidual)
{
    CheckPoint p;
    p.reference = reference;
    p.weightIds = weights.ids;
    p.strainCode = strainCode;
    p.tempCode = tempCode;
    p.strainStdDev = strainStdDev;
    p.tempStdDev = tempStdDev;
    p.samples = samples;
    // The weight display's own evaluation.
    CalibFit fit;
    // k holds K0..K4 in order, so the indication uses the same polynomial the sensitivities are
    // derived from.
    fit.SetCoefficients(k[0], k[1], k[2], k[3], k[4]);
    p.indicated = fit.WeightAt(strainCode, tempCode);
    p.error = p.indicated - reference;
    UncertaintyInputs in;
    // The set's error is used only when every id was found. Even then mpe may be empty, for a
    // weight whose class has no error at its value, and the budget then has no weight component.
    in.weightMpe = weights.unknown.empty() ? weights.mpe : std::nullopt;
    in.strainStdDev = strainStdDev;
    in.tempStdDev = tempStdDev;
    in.strainSensitivity = StrainSensitivity(k, strainCode, tempCode);
    in.tempSensitivity = TempSensitivity(k, strainCode, tempCode);
    in.fitResidual = fitResidual;
    p.budget = MakeBudget(in);
    p.weightExpired = !weights.expired.empty();
    // Expiry does not affect this flag; weightExpired records it separately.
    p.weightTraced = !weights.ids.empty() && weights.unknown.empty() && weights.mpe.has_value();
    return p;
}

Verdict Judge(const CheckPoint& point, const Tolerance& tolerance, double largestReference)
{
    return Decide(point.error, point.budget.expanded, tolerance.Grams(largestReference),
                  tolerance.guardBand);
}

Verdict Judge(const CheckRun& run, const Tolerance& tolerance, double largestReference)
{
    // A run with no points is never a pass.
    if (!run.Made())
        return Verdict::Fail;
    // Stops at the first failing point; all points are judged with the same tolerance in grams.
    for (const CheckPoint& p : run.points)
        if (Judge(p, tolerance, largestReference) == Verdict::Fail)
            return Verdict::Fail;
    return Verdict::Pass;
}

} // namespace dorvane::calib

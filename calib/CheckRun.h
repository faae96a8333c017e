#pragma once

// Checks of a gauge against reference weights, before the work (as found) and after it (as
// left): what the gauge's stored coefficients make of the steady codes under a known weight,
// the error, its uncertainty (the budget) and the decision against a tolerance.

#include "calib/CalibFit.h"
#include "calib/ReferenceWeight.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace dorvane::calib
{

// The weight display's step: weights are shown with two decimals.
inline constexpr double kWeightResolution = 0.01; // g

// One contribution to a check point's uncertainty, in grams.
struct UncertaintyComponent
{
    enum class Source
    {
        WeightClass,         // the reference weight's maximum permissible error
        StrainRepeatability, // scatter of the steady strain code
        TempRepeatability,   // scatter of the steady temperature code
        Resolution,          // the weight display's step
        FitResidual,         // as left: the fit's largest discrepancy on its own points
    };
    enum class Distribution
    {
        Rectangular, // value is the half-width
        Normal,      // value is a standard deviation
    };

    Source source = Source::WeightClass;
    Distribution distribution = Distribution::Rectangular;
    double value = 0;       // the half-width or standard deviation, in its own unit
    double sensitivity = 1; // grams per unit of value
    double standard = 0;    // its standard uncertainty in grams: |sensitivity| * value / divisor
};

// The budget of one check point: the components, their root sum of squares and the expanded
// uncertainty with coverage factor k = 2.
struct UncertaintyBudget
{
    static constexpr double kCoverage = 2.0;

    std::vector<UncertaintyComponent> components;
    double combined = 0; // g
    double expanded = 0; // g, kCoverage * combined
    // False when the reference weight's own error is not known (a weight not in the register):
    // the budget lacks that component and says so.
    bool weightKnown = true;
};

// What a check point's budget is made from.
struct UncertaintyInputs
{
    std::optional<double> weightMpe; // g, the reference's maximum permissible error (+-)
    double strainStdDev = 0;         // codes, standard deviation of the samples used
    double tempStdDev = 0;           // codes
    double strainSensitivity = 0;    // g per strain code: dW/ds = K1 + 2*K2*s + K3*t
    double tempSensitivity = 0;      // g per temperature code: dW/dt = K3*s + K4
    double resolution = kWeightResolution;
    std::optional<double> fitResidual; // g, as left only: the fit's largest discrepancy
};

UncertaintyBudget MakeBudget(const UncertaintyInputs& inputs);

// The sensitivities of W(s, t) = K0 + K1 s + K2 s^2 + K3 s t + K4 t at (s, t).
double StrainSensitivity(const CalibFit::Coefficients& k, double s, double t);
double TempSensitivity(const CalibFit::Coefficients& k, double s, double t);

// The tolerance of the checks: grams, or a percentage of the largest reference weight used.
struct Tolerance
{
    enum class Mode
    {
        Grams,
        PercentOfLargest,
    };
    static constexpr Mode kDefaultMode = Mode::PercentOfLargest;
    static constexpr double kDefaultValue = 0.2; // % of the largest reference weight

    Mode mode = kDefaultMode;
    double value = kDefaultValue;
    // The decision rule: false, simple acceptance (|error| <= tolerance); true, a guard band of
    // the expanded uncertainty (|error| <= tolerance - U).
    bool guardBand = false;

    // The tolerance in grams for this largest reference weight.
    double Grams(double largestReference) const;
};

enum class Verdict
{
    Pass,
    Fail,
};

// "PASS" / "FAIL".
const char* VerdictName(Verdict verdict);

Verdict Decide(double error, double expanded, double toleranceGrams, bool guardBand);

// One check: a reference weight hung and the steady reading under it.
struct CheckPoint
{
    double reference = 0;             // g: the weight button's value
    std::vector<std::string> weightIds; // the register's weights hung (empty: not tied)
    double strainCode = 0;            // mean of the samples used
    double tempCode = 0;
    double temperature = 0;           // deg C, the gauge's reading
    double strainStdDev = 0;          // of the samples used
    double tempStdDev = 0;
    int samples = 0;
    double indicated = 0;             // g: W(s, t) with the gauge's stored coefficients
    double error = 0;                 // g: indicated - reference
    UncertaintyBudget budget;
    bool weightExpired = false;       // a weight hung had an expired certificate
    bool weightTraced = false;        // every weight hung is in the register with its error
};

// A check run: as found (before any point is captured, with the coefficients the gauge held)
// or as left (after a confirmed save, with the coefficients read back from the gauge).
struct CheckRun
{
    enum class Kind
    {
        AsFound,
        AsLeft,
    };

    Kind kind = Kind::AsFound;
    CalibFit::Coefficients k{}; // the coefficients the points were evaluated with
    std::vector<CheckPoint> points;

    bool Made() const { return !points.empty(); }
    double LargestReference() const;
};

// A check point from a steady reading: the indication by k, the error and the budget.
// fitResidual only for as left.
CheckPoint MakeCheckPoint(double reference, const WeightSet& weights, double strainCode,
                          double tempCode, double strainStdDev, double tempStdDev, int samples,
                          const CalibFit::Coefficients& k, std::optional<double> fitResidual);

// A run's verdict: Pass when it has points and every one passes.
Verdict Judge(const CheckRun& run, const Tolerance& tolerance, double largestReference);
Verdict Judge(const CheckPoint& point, const Tolerance& tolerance, double largestReference);

} // namespace dorvane::calib

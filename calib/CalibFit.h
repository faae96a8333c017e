#pragma once

#include "calib/CalibPoint.h"

#include <array>
#include <vector>

namespace dorvane::calib
{

// The calibration working set and the five-term load-cell model
//   W(s, t) = K0 + K1*s + K2*s*s + K3*s*t + K4*t
// fitted by least squares. The gauge keeps singles, so the single-precision steps of its
// own firmware are reproduced here exactly (term products, calculated weight, discrepancy).
class CalibFit
{
public:
    static constexpr int kTermCount = CalibPoint::kTermCount;
    using Coefficients = std::array<double, kTermCount>;

    // Removes all points; coefficients and largest discrepancy stay until Fit / Evaluate.
    void Clear();
    // Appends a point and fixes its regression terms. Does not fit.
    void AddPoint(float strainCode, float tempCode, float weight);
    // Removes the point at index (later points move up); an index past the end does nothing.
    void RemovePoint(unsigned index);

    // Least squares over all points. With fewer than five points only the first
    // min(count, 5) terms are fitted and the others are 0; no points give all zeros.
    void Fit();
    // Recomputes every point's calculated weight, discrepancy and worst flag, and the
    // largest discrepancy. Ties keep the earlier point as the worst.
    void Evaluate();

    // Takes coefficients from outside (those stored in the gauge) without fitting.
    void SetCoefficients(double k0, double k1, double k2, double k3, double k4);
    double WeightAt(double strainCode, double tempCode) const;

    const std::vector<CalibPoint>& Points() const { return points_; }
    int PointCount() const { return static_cast<int>(points_.size()); }
    const Coefficients& K() const { return k_; }
    double K(int term) const { return k_[static_cast<std::size_t>(term)]; }
    float LargestDiscrepancy() const { return largestDiscrepancy_; }
    // Index of the point flagged worst by the last Evaluate, -1 when none is flagged.
    int WorstIndex() const;

private:
    std::vector<CalibPoint> points_;
    Coefficients k_{};
    float largestDiscrepancy_ = 0;
};

} // namespace dorvane::calib

#include "calib/CalibFit.h"

#include <cmath>
#include <cstddef>

namespace dorvane::calib
{

void CalibFit::Clear()
{
    points_.clear();
}

void CalibFit::AddPoint(float strainCode, float tempCode, float weight)
{
    CalibPoint point;
    point.strainCode = strainCode;
    point.tempCode = tempCode;
    point.weight = weight;
    // The products are formed in single precision first, as the gauge does.
    const float ss = strainCode * strainCode;
    const float st = strainCode * tempCode;
    point.phi[0] = 1.0;
    point.phi[1] = strainCode;
    point.phi[2] = ss;
    point.phi[3] = st;
    point.phi[4] = tempCode;
    points_.push_back(point);
}

void CalibFit::RemovePoint(unsigned index)
{
    if (index < points_.size())
        points_.erase(points_.begin() + static_cast<std::ptrdiff_t>(index));
}

void CalibFit::Fit()
{
    const int m = PointCount() < kTermCount ? PointCount() : kTermCount;
    double a[kTermCount][kTermCount] = {};
    double b[kTermCount] = {};
    k_.fill(0.0);

    // Normal equations, summed in list order.
    for (const CalibPoint& p : points_)
    {
        for (int i = 0; i < m; ++i)
        {
            for (int j = 0; j < m; ++j)
                a[i][j] += p.phi[i] * p.phi[j];
            b[i] += static_cast<double>(p.weight) * p.phi[i];
        }
    }

    // Gauss-Jordan without row exchanges: only an exact zero pivot is special, and then the
    // row is left alone and its coefficient becomes 0 (degenerate point sets, e.g. two points
    // with the same strain code, still give a usable lower-order fit).
    auto factor = [&a](int k, int i) { return a[i][i] == 0.0 ? 0.0 : a[k][i] / a[i][i]; };
    for (int i = 0; i < m - 1; ++i)
    {
        for (int k = i + 1; k < m; ++k)
        {
            const double f = factor(k, i);
            for (int j = i; j < m; ++j)
                a[k][j] -= f * a[i][j];
            b[k] -= f * b[i];
        }
    }
    for (int i = m - 1; i >= 1; --i)
    {
        for (int k = 0; k < i; ++k)
        {
            const double f = factor(k, i);
            a[k][i] = 0.0;
            b[k] -= f * b[i];
        }
    }
    for (int i = 0; i < m; ++i)
        k_[static_cast<std::size_t>(i)] = a[i][i] == 0.0 ? 0.0 : b[i] / a[i][i];
}

void CalibFit::Evaluate()
{
    largestDiscrepancy_ = 0;
    int worstIndex = -1;
    for (std::size_t n = 0; n < points_.size(); ++n)
    {
        CalibPoint& p = points_[n];
        p.calculatedWeight = static_cast<float>(WeightAt(p.strainCode, p.tempCode));
        p.discrepancy = std::fabs(p.weight - p.calculatedWeight);
        p.worst = false;
        if (p.discrepancy > largestDiscrepancy_)
        {
            largestDiscrepancy_ = p.discrepancy;
            worstIndex = static_cast<int>(n);
        }
    }
    if (worstIndex >= 0)
        points_[static_cast<std::size_t>(worstIndex)].worst = true;
}

void CalibFit::SetCoefficients(double k0, double k1, double k2, double k3, double k4)
{
    k_ = {k0, k1, k2, k3, k4};
}

double CalibFit::WeightAt(double strainCode, double tempCode) const
{
    // Summed in this order so that the result matches the gauge's own evaluation.
    double w = k_[1] * strainCode + k_[0];
    w += k_[2] * strainCode * strainCode;
    w += k_[3] * strainCode * tempCode;
    w += k_[4] * tempCode;
    return w;
}

int CalibFit::WorstIndex() const
{
    for (std::size_t n = 0; n < points_.size(); ++n)
        if (points_[n].worst)
            return static_cast<int>(n);
    return -1;
}

} // namespace dorvane::calib

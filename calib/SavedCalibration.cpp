/*
 * Builds what a calibration save writes to the gauge and checks it before and after.
 * CalibrationBlockFromFit narrows the fit's double coefficients to singles and adds fixed header
 * and auxiliary values. DevicePointsFromFit copies the same capped number of points, so block and
 * points agree on the count. AllFinite guards the write. CoefficientsMatchPoints refits the points
 * read back and compares the weights both coefficient sets give, which tells whether the block and
 * its points belong together.
 */
#include "calib/SavedCalibration.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace dorvane::calib
{

int SavedPointCount(const CalibFit& fit)
{
    // Caps the count at the gauge's capacity; extra fit points are not saved.
    return std::min(fit.PointCount(), link::kPointCapacity);
}

link::CalibrationBlock CalibrationBlockFromFit(const CalibFit& fit, int day, int month, int year)
{
    link::CalibrationBlock b;
    b.pointCount = static_cast<std::uint8_t>(SavedPointCount(fit));
    b.header1 = kCalibrationHeader1;
    b.header2 = kCalibrationHeader2;
    b.calibDay = static_cast<std::uint8_t>(day);
    b.calibMonth = static_cast<std::uint8_t>(month);
    // The year is stored as an offset from 1900 in one byte: 2026 becomes 126. Day, month and year
    // are not range-checked here.
    b.calibYear = static_cast<std::uint8_t>(year - 1900);
    b.maxDiscrepancy = fit.LargestDiscrepancy();
    b.blockReserved = 0.0f;
    b.K0 = static_cast<float>(fit.K(0));
    b.K1 = static_cast<float>(fit.K(1));
    b.K2 = static_cast<float>(fit.K(2));
    b.K3 = static_cast<float>(fit.K(3));
    b.K4 = static_cast<float>(fit.K(4));
    // bit_cast copies the exact bit patterns instead of converting a number, so the gauge receives
    // precisely these bits.
    b.auxValue0 = std::bit_cast<float>(kAuxValue0Bits);
    b.auxValue1 = std::bit_cast<float>(kAuxValue1Bits);
    b.auxValue2 = std::bit_cast<float>(kAuxValue2Bits);
    return b;
}

std::vector<link::DevicePoint> DevicePointsFromFit(const CalibFit& fit)
{
    std::vector<link::DevicePoint> out;
    const int count = SavedPointCount(fit);
    for (int i = 0; i < count; ++i)
    {
        const CalibPoint& p = fit.Points()[static_cast<std::size_t>(i)];
        // The fourth field is always written as 0.
        out.push_back(link::DevicePoint{p.strainCode, p.tempCode, p.weight, 0.0f});
    }
    return out;
}

bool AllFinite(const link::CalibrationBlock& b, const std::vector<link::DevicePoint>& points)
{
    // Only the values taken from the fit are checked; the header and auxiliary values are fixed
    // constants.
    for (float v : {b.maxDiscrepancy, b.K0, b.K1, b.K2, b.K3, b.K4})
        if (!std::isfinite(v))
            return false;
    return std::all_of(points.begin(), points.end(),
                       [](const link::DevicePoint& p) {
                           return std::isfinite(p.strainCode) && std::isfinite(p.tempCode) &&
                                  std::isfinite(p.weight);
                       });
}

bool CoefficientsMatchPoints(const link::CalibrationBlock& block, const link::DevicePoint* points,
                             int count)
{
    count = std::min(count, link::kPointCapacity);
    CalibFit fit;
    for (int i = 0; i < count; ++i)
        fit.AddPoint(points[i].strainCode, points[i].tempCode, points[i].weight);
    fit.Fit();
    // The copy keeps the same points, so only the coefficients differ between the two evaluations.
    CalibFit stored = fit;
    stored.SetCoefficients(block.K0, block.K1, block.K2, block.K3, block.K4);
    // Compared where it matters, at the points: the weights both sets of coefficients give.
    for (int i = 0; i < count; ++i)
    {
        const double s = points[i].strainCode;
        const double t = points[i].tempCode;
        const double a = fit.WeightAt(s, t);
        const double b = stored.WeightAt(s, t);
        // The allowed difference is 0.05 plus 1e-5 of the refit weight: 0.06 at 1000. Written as
        // "not within" so that a NaN from either set counts as a mismatch.
        if (!(std::fabs(a - b) <= 0.05 + 1e-5 * std::fabs(a)))
            return false;
    }
    return true;
}

} // namespace dorvane::calib

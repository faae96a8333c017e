#pragma once

// What a calibration save writes into the gauge: the block built from the fit, with the
// fixed header and auxiliary values this gauge expects, and the points as the gauge keeps
// them.

#include "calib/CalibFit.h"
#include "link/DeviceImage.h"

#include <cstdint>
#include <vector>

namespace dorvane::calib
{

// Fixed contents of a calibration block as the program writes it.
constexpr std::uint8_t kCalibrationHeader1 = 1;
constexpr std::uint8_t kCalibrationHeader2 = 60;
constexpr std::uint32_t kAuxValue0Bits = 0xBF99EEA2; // -1.2025950
constexpr std::uint32_t kAuxValue1Bits = 0x3E0E0EB6; //  0.138728
constexpr std::uint32_t kAuxValue2Bits = 0xB8A6E31C; // -7.9578e-5

// The gauge holds 40 points: the count written never exceeds the points written.
int SavedPointCount(const CalibFit& fit);

// The block for the fit's coefficients and largest discrepancy, dated day.month.year (the
// full year, e.g. 2026).
link::CalibrationBlock CalibrationBlockFromFit(const CalibFit& fit, int day, int month, int year);

// The fit's first SavedPointCount points as the gauge keeps them.
std::vector<link::DevicePoint> DevicePointsFromFit(const CalibFit& fit);

// Whether every weight, code, coefficient and the largest discrepancy is a finite number:
// nothing else may be written into a gauge.
bool AllFinite(const link::CalibrationBlock& block, const std::vector<link::DevicePoint>& points);

// Whether the block's coefficients are those a fit of its points gives (beyond the rounding of
// singles): a save cut short leaves a new block with some old points, which they are not.
// Only the first count points (at most 40) are looked at.
bool CoefficientsMatchPoints(const link::CalibrationBlock& block, const link::DevicePoint* points,
                             int count);

} // namespace dorvane::calib

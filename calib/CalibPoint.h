#pragma once

namespace dorvane::calib
{

// One calibration point: the settled raw readings of the gauge with the reference weight
// that was hung on the load cell, plus what the current coefficients make of it.
struct CalibPoint
{
    static constexpr int kTermCount = 5;

    float strainCode = 0;        // s: mean of the last ten live strain-gauge codes
    float tempCode = 0;          // t: mean of the last ten live temperature codes
    float weight = 0;            // reference weight, g
    float discrepancy = 0;       // |weight - calculated weight|, set by CalibFit::Evaluate
    float calculatedWeight = 0;  // W(s, t) with the current coefficients, set by Evaluate
    bool worst = false;          // the one point with the largest discrepancy
    double phi[kTermCount] = {}; // regression terms 1, s, s*s, s*t, t; fixed when added
};

} // namespace dorvane::calib

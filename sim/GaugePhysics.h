#pragma once

// The physics of the simulated gauge: what its load cell and temperature sensor read for a
// weight hanging on the displacer rod and a process temperature. The sensor's response is
// exactly the gauge's own calibration model
//     W = K0 + K1*s + K2*s^2 + K3*s*t + K4*t
// with fixed "true" coefficients, so a calibration over noise-free points recovers them.

#include "link/DeviceImage.h"

#include <random>

namespace dorvane::sim
{

struct GaugePhysics
{
    // The true response of the load cell: about 2 codes per gram around 8000 codes at no
    // load and 20 degrees, a slight bend, and a small drift of zero and span with temperature.
    static constexpr double kK0 = -4054.0;
    static constexpr double kK1 = 0.5;
    static constexpr double kK2 = 1e-7;
    static constexpr double kK3 = -2e-6;
    static constexpr double kK4 = 0.05;

    // Temperature code: 1000 codes at 0 degrees, 20 codes a degree.
    static constexpr double kTempCodeAtZero = 1000.0;
    static constexpr double kTempCodePerDegree = 20.0;

    static double TemperatureCode(double celsius);

    // The strain code that gives `grams` at temperature code t (the root of the model
    // nearest its linear part).
    static double StrainCode(double grams, double tempCode);

    // The true weight for a pair of codes.
    static double WeightAt(double strainCode, double tempCode);
};

// The six live readings (command 151) for an applied weight and temperature. The noise is
// the standard deviation of a gaussian disturbance of the weight in grams (the temperature
// is disturbed by a hundredth of it in degrees). The gauge's own values follow from its
// store: the weight by its calibration coefficients, the level in percent by its
// parameters and the loop current (4..20 mA) from the level.
link::LiveReadings ComputeLiveReadings(const link::DeviceImage& image, double grams, double celsius,
                                       double noiseGrams, std::mt19937& random);

// The weight the gauge computes from a pair of codes with its stored coefficients.
double GaugeWeight(const link::CalibrationBlock& block, double strainCode, double tempCode);

} // namespace dorvane::sim

/*
 * Turns an applied weight and temperature into the codes the gauge would report and the values it
 * derives from them. StrainCode inverts the true model that WeightAt evaluates.
 * ComputeLiveReadings then feeds the codes through the stored calibration with GaugeWeight, so a
 * store holding the true coefficients reports back roughly the applied weight.
 */
#include "sim/GaugePhysics.h"

#include <algorithm>
#include <cmath>

namespace dorvane::sim
{

double GaugePhysics::TemperatureCode(double celsius)
{
    // 20 degrees gives 1400.
    return kTempCodeAtZero + kTempCodePerDegree * celsius;
}

double GaugePhysics::StrainCode(double grams, double tempCode)
{
    // kK2*s^2 + b*s + c = 0; the form 2c / (-b - sqrt(..)) keeps precision for a small kK2.
    const double b = kK1 + kK3 * tempCode;
    const double c = kK0 + kK4 * tempCode - grams;
    const double discriminant = b * b - 4.0 * kK2 * c;
    if (discriminant < 0.0)
        return -c / b; // far outside the cell's range: the linear part is good enough
    // At 20 degrees and no load, b = 0.4972, c = -3984 and the square root is 0.4988, so the root
    // is 7968 / 0.996 = 8000.
    return -2.0 * c / (b + std::sqrt(discriminant));
}

double GaugePhysics::WeightAt(double strainCode, double tempCode)
{
    const double s = strainCode;
    const double t = tempCode;
    return kK0 + kK1 * s + kK2 * s * s + kK3 * s * t + kK4 * t;
}

double GaugeWeight(const link::CalibrationBlock& block, double strainCode, double tempCode)
{
    const double s = strainCode;
    const double t = tempCode;
    return block.K0 + block.K1 * s + block.K2 * s * s + block.K3 * s * t + block.K4 * t;
}

link::LiveReadings ComputeLiveReadings(const link::DeviceImage& image, double grams, double celsius,
                                       double noiseGrams, std::mt19937& random)
{
    if (noiseGrams > 0.0)
    {
        std::normal_distribution<double> noise(0.0, noiseGrams);
        // Noise takes two draws, weight first, and only when noiseGrams is positive, so zero noise
        // leaves the generator untouched.
        grams += noise(random);
        celsius += noise(random) * 0.01;
    }
    const double tempCode = GaugePhysics::TemperatureCode(celsius);
    const double strainCode = GaugePhysics::StrainCode(grams, tempCode);

    link::LiveReadings live;
    live.strainCode = static_cast<float>(strainCode);
    live.tempCode = static_cast<float>(tempCode);
    // The codes are rounded to float before the gauge's formula sees them, as the gauge would get
    // them.
    const double weight = GaugeWeight(image.calibration, live.strainCode, live.tempCode);
    live.liveValue3 = static_cast<float>(weight);

    const double span =
        static_cast<double>(image.params.level100Weight) - image.params.level0Weight;
    // A zero span gives level 0 rather than dividing by zero.
    const double level = span != 0.0 ? 100.0 * (weight - image.params.level0Weight) / span : 0.0;
    live.liveValue4 = static_cast<float>(level);
    live.temperature = static_cast<float>(celsius);
    // The loop saturates a little outside 4..20 mA, as a real transmitter does.
    live.liveValue6 = static_cast<float>(std::clamp(4.0 + 0.16 * level, 3.8, 20.5));
    return live;
}

} // namespace dorvane::sim

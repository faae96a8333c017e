#include "calib/LevelConversions.h"

namespace dorvane::calib
{

namespace
{
// The gauge's own value of pi, kept so that displayed heights match the gauge's.
constexpr double kPi = 3.1415926;
constexpr double kLoopCurrentAtZero = 4.0;      // mA
constexpr double kLoopCurrentPerPercent = 0.16; // mA per %
} // namespace

double LevelPercent(double weight, float level0Weight, float level100Weight)
{
    // Slope and offset are formed in single precision, as in the gauge.
    const float a = 100.0f / (level100Weight - level0Weight);
    const float b = (100.0f * level0Weight) / (level0Weight - level100Weight);
    return static_cast<double>(a) * weight + static_cast<double>(b);
}

double LevelMillimetres(double weight, float displacerDiameter, float displacerLength,
                        float liquidDensity, float gasDensity)
{
    const float lengthTerm = 4000.0f * displacerLength;
    const float densityDifference = liquidDensity - gasDensity;
    const double diameter = displacerDiameter;
    const double numerator = static_cast<double>(lengthTerm) * weight;
    const double denominator = diameter * kPi * diameter * static_cast<double>(densityDifference);
    return numerator / denominator;
}

double LoopCurrent(double levelPercent)
{
    return kLoopCurrentPerPercent * levelPercent + kLoopCurrentAtZero;
}

} // namespace dorvane::calib

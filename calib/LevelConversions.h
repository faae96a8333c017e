#pragma once

namespace dorvane::calib
{

// Conversions of a weight on the load cell into what the gauge reports. The parameters are
// singles, as the gauge holds them; the weight is a double. A zero span, a zero displacer
// diameter or equal densities give a non-finite result, which the caller shows as such.

// Level in percent: 100 * (w - w0) / (w100 - w0), w0 and w100 the weights (g) at 0 % and 100 %.
double LevelPercent(double weight, float level0Weight, float level100Weight);

// Level height in mm from the displacer diameter and length (mm) and the liquid and gas
// densities (kg/m3).
double LevelMillimetres(double weight, float displacerDiameter, float displacerLength,
                        float liquidDensity, float gasDensity);

// Loop current in mA: 4 mA at 0 %, 20 mA at 100 %; not clamped outside 0..100 %.
double LoopCurrent(double levelPercent);

} // namespace dorvane::calib

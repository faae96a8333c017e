#pragma once

// Round tick values for a printed axis: steps of 1, 2 or 5 times a power of ten, every label in
// one number format. No Qt: the plot and its tests share it.

#include <string>
#include <vector>

namespace dorvane::certificate
{

struct AxisTicks
{
    double step = 0;
    std::vector<double> values; // ascending, from at or below lo to at or above hi
    int decimals = 0;           // every label is printed with this many decimals

    // "-0.02", "0.00", "0.02": value with the axis' decimals, never "-0".
    std::string Label(double value) const;
};

// The fewest round ticks, at most mostTicks (at least 2), whose span covers [lo, hi]. A range
// of zero width (or not finite) is widened around its value first.
AxisTicks NiceTicks(double lo, double hi, int mostTicks);

} // namespace dorvane::certificate

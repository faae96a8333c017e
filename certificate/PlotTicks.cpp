/*
 * Chooses round axis ticks and prints them. NiceTicks first makes the range valid and non-empty.
 * It then tries 1, 2 and 5 times successive powers of ten until the multiples covering the range
 * number at most mostTicks. From the chosen step it sets the decimals that Label prints.
 */
#include "certificate/PlotTicks.h"

#include "base/TextFormat.h"

#include <algorithm>
#include <cmath>

namespace dorvane::certificate
{

std::string AxisTicks::Label(double value) const
{
    // A value a rounding away from 0 would print as "-0.00".
    if (std::fabs(value) < step * 1e-6)
        value = 0;
    return base::FormatText("%.*f", decimals, value);
}

AxisTicks NiceTicks(double lo, double hi, int mostTicks)
{
    // At least 2, so the division by mostTicks − 1 below never divides by zero.
    mostTicks = std::max(mostTicks, 2);
    if (!std::isfinite(lo) || !std::isfinite(hi))
        lo = hi = 0;
    if (lo > hi)
        std::swap(lo, hi);
    // A zero-width range is widened by 10% of its value each way, or by 1 around 0, e.g. 5..5
    // becomes 4.5..5.5.
    if (hi - lo <= std::max(std::fabs(lo), std::fabs(hi)) * 1e-9)
    {
        const double half = lo == 0 ? 1 : std::fabs(lo) * 0.1;
        lo -= half;
        hi += half;
    }
    AxisTicks ticks;
    // The smallest 1-2-5 step that needs no more than mostTicks ticks.
    double power = std::pow(10.0, std::floor(std::log10((hi - lo) / (mostTicks - 1))));
    // Trace for lo −0.05, hi 0.12, 10 ticks: power 0.01. Step 0.01 needs 18 ticks. Step 0.02 gives
    // −3..6, i.e. 10 ticks from −0.06 to 0.12, printed with 2 decimals.
    for (int tries = 0; tries < 8; ++tries, power *= 10)
    {
        bool found = false;
        for (const double mantissa : {1.0, 2.0, 5.0})
        {
            const double step = mantissa * power;
            // The 1e-9 keeps a bound that is already a multiple from gaining an extra tick through
            // rounding.
            const double first = std::floor(lo / step + 1e-9);
            const double last = std::ceil(hi / step - 1e-9);
            if (last - first + 1 <= mostTicks)
            {
                ticks.step = step;
                for (double i = first; i <= last; ++i)
                    ticks.values.push_back(i * step);
                found = true;
                break;
            }
        }
        if (found)
            break;
    }
    // A 1-2-5 step of 10^e needs max(0, -e) decimals.
    ticks.decimals = std::max(0, -static_cast<int>(std::floor(std::log10(ticks.step) + 1e-9)));
    return ticks;
}

} // namespace dorvane::certificate

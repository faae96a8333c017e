/*
 * Turns an axis range into a round tick step, generates the tick values and formats and measures
 * their labels. ComputeTicks sets the step and the first and last labelled ticks, and may snap the
 * ends of the range onto ticks. TickRun then walks from first to last with NextTick.
 * FormatTickLabel and MeasureTickLabels give the width that labels of that run need.
 */
#include "chart/Ticks.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "chart/DrawDevice.h"

namespace dorvane::chart
{

namespace
{
// No axis is long enough for more; the limit only stops a degenerate run.
constexpr std::size_t kMaxTicks = 10000;
} // namespace

void ComputeTicks(int spacing, double& low, double& high, double& step, int length, double& first,
                  double& last, bool snap)
{
    // The data span of one minimum spacing. Example: range 100, spacing 50, length 400 gives 12.5,
    // so e = 1, m = 1.25, the multiplier stays 1 and the step is 10.
    const double raw = (high - low) * spacing / length;
    if (!(raw > 0) || !std::isfinite(raw))
    {
        // An empty, reversed or unbounded range has no round step: no ticks at all.
        step = 1;
        first = 1;
        // first > last makes TickRun empty: with first 1, last 0 and step 1 the loop end is 0.5,
        // so no value is taken.
        last = 0;
        return;
    }
    const int e = static_cast<int>(std::floor(std::log10(raw)));
    const double m = raw * std::pow(10.0, -e);
    double multiplier = 1;
    if (m > 7.5)
        multiplier = 10;
    else if (m > 3.5)
        multiplier = 5;
    else if (m > 2.6)
        multiplier = 3;
    else if (m > 2.4)
        multiplier = 2.5;
    else if (m > 1.5)
        multiplier = 2;
    step = std::pow(10.0, e) * multiplier;

    const double lowTick = std::floor(low / step) * step;
    // Example: low 3 with step 10 gives lowTick 0; 3 < 5, so low and first become 0.
    if (snap && low - lowTick < step / 2)
    {
        low = lowTick;
        first = lowTick;
    }
    else
    {
        // The 0.01 tolerance keeps a tick that low exceeds only by rounding: low/step 2.004 still
        // gives first = 2 * step.
        first = std::ceil(low / step - 0.01) * step;
    }

    const double highTick = std::ceil(high / step) * step;
    if (snap && highTick - high < step / 2)
    {
        high = highTick;
        last = highTick;
    }
    else
    {
        last = std::floor(high / step + 0.01) * step;
    }
}

double NextTick(double v, double step)
{
    if (!(step > 0) || !std::isfinite(step))
        return v + step;
    // u is the rounding unit: step 0.25 gives 10^-4.
    const double u = std::pow(10.0, std::floor(std::log10(step)) - 3);
    // Rounds v + step to the nearest multiple of u, with halves going down.
    return std::ceil((v + step) / u - 0.5) * u;
}

std::vector<double> TickRun(double first, double last, double step)
{
    std::vector<double> ticks;
    if (!(step > 0) || !std::isfinite(first) || !std::isfinite(last) || !std::isfinite(step))
        return ticks;
    const double end = last + step / 2;
    for (double v = first; v < end && ticks.size() < kMaxTicks;)
    {
        ticks.push_back(v);
        const double next = NextTick(v, step);
        // Also stops a run that would not advance.
        if (!(next > v))
            break; // the step is lost in v's precision
        v = next;
    }
    return ticks;
}

std::string FormatTickLabel(double v)
{
    if (v == 0)
        v = 0; // a tick computed as -0 is labelled "0"
    char buf[64];
    // Precision 10 in general format, through to_chars, which ignores the locale.
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 10);
    return std::string(buf, res.ptr);
}

int MeasureTickLabels(const std::vector<double>& ticks, const DrawDevice& dc)
{
    int widest = 0;
    for (double v : ticks)
        widest = std::max(widest, dc.GetTextExtent(FormatTickLabel(v)).cx);
    return widest;
}

} // namespace dorvane::chart

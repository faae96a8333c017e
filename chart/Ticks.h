#pragma once

#include <string>
#include <vector>

namespace dorvane::chart
{

class DrawDevice;

// Round tick steps for an axis. spacing: the minimum distance between ticks in pixels; length:
// the axis length in pixels. With snap, an end of the range that lies within half a step of a
// tick moves onto that tick. first/last: the first and last labelled ticks.
void ComputeTicks(int spacing, double& low, double& high, double& step, int length, double& first,
                  double& last, bool snap);

// v + step rounded to a thousandth of the step's decade, so long runs do not drift.
double NextTick(double v, double step);

// The tick values first, NextTick(first), ... while below last + step / 2. Bounded, so a
// degenerate step can never loop for ever.
std::vector<double> TickRun(double first, double last, double step);

// "%.10g" with a '.' whatever the process locale.
std::string FormatTickLabel(double v);

// Widest label of the run in the font selected in dc, 0 for an empty run.
int MeasureTickLabels(const std::vector<double>& ticks, const DrawDevice& dc);

} // namespace dorvane::chart

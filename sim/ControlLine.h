#pragma once

// The control lines of dorvane-gauge-sim ("weight 1500", "fault cut-reply on", "status",
// ...), read from standard input while the gauge runs. Numbers are read and written in the
// C locale whatever the process locale is.

#include <string>
#include <string_view>

namespace dorvane::sim
{

class SimulatedGauge;

enum class ControlOutcome
{
    Done,    // carried out (or an empty or comment line)
    Refused, // unknown command or bad argument; the reply says why
    Quit,
};

// Carries out one line; `reply` gets the text to show (without a final newline).
ControlOutcome ApplyControlLine(SimulatedGauge& gauge, std::string_view line, std::string& reply);

// What the gauge holds and does, several lines.
std::string GaugeStatusText(const SimulatedGauge& gauge);

std::string ControlHelpText();

} // namespace dorvane::sim

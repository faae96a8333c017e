#pragma once

#include "cli/CliOptions.h"

#include <atomic>

namespace dorvane::cli
{

// dorvane-cli certificate --as-found A.json --as-left B.json OUT.pdf: the calibration
// certificate from two files `dump` printed before and after the work (needs no gauge). The
// technician, the place and the customer come from their options or are asked on a terminal,
// the last value (kept in the settings) offered; with neither, nothing is made. Prints
// {"certificate": PATH, "number": ...}. Returns the exit status; makes its own application
// object (Qt Gui, off screen).
int RunCertificate(const CliOptions& options, int& argc, char** argv,
                   const std::atomic<bool>& interrupted);

} // namespace dorvane::cli

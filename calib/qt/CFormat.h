#pragma once

#include <string>

// printf into a std::string with the "C" number conventions for this call only. Qt adopts the
// user's locale at start-up, and a Russian one would give "%g" a decimal comma; the dialog's
// displays, log lines and report must read the same whatever the locale is.
std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));

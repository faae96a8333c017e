#pragma once

#include <string>

// printf into a std::string of whatever length the text needs ("C" number conventions are the
// caller's: the link never changes the locale).
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dorvane::base
{

// Numbers in the program's own text formats ("%f" settings, log entries, reports) must read
// and write the same whatever the user's locale is: Qt adopts the user's locale at start-up,
// and a Russian one would turn the decimal point into a comma for printf and strtod.

// printf-style formatting with the "C" conventions: FormatText (base/TextFormat.h).

// The "%f" text of a value: six digits after a point, no grouping, no exponent.
std::string FormatFixed6(double value);

// The longest leading decimal real of the text with the "C" conventions: leading white
// space skipped, optional sign, point as decimal separator, optional exponent (also
// "inf"/"nan" as strtod takes them). Parsing stops at the first character that cannot
// continue the number, and at a null character. No numeric prefix gives nullopt. end, when
// given, receives the offset just past the number, so a caller can look at what follows it.
std::optional<double> ParseLeadingReal(std::string_view text, std::size_t* end = nullptr);

// As ParseLeadingReal, with 0.0 for text that holds no numeric prefix.
double ParseLeadingRealOrZero(std::string_view text);

// The longest leading decimal integer of the text: leading white space skipped, optional
// sign, digits; text after them ignored ("12abc" is 12). No digits, or a value outside 32
// bits, gives nullopt. end, when given, receives the offset just past the digits.
std::optional<std::int32_t> ParseLeadingInt32(std::string_view text, std::size_t* end = nullptr);

// Whether the text holds nothing but white space (" \t\n\v\f\r"), as after a number that is
// to be the whole of a field's text. True for an empty text.
bool IsBlankText(std::string_view text);

// A whole-text 32-bit integer: optional surrounding white space, optional sign, decimal
// digits only. Values up to 4294967295 are taken as the unsigned reading of the same 32 bits.
std::optional<std::int32_t> ParseInt32Text(std::string_view text);

} // namespace dorvane::base

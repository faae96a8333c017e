/*
 * Reads and writes numbers in the program's text formats without regard to the user's locale.
 * Formatting goes through FormatText. Real parsing runs strtod inside a ThreadCLocale scope, on a
 * copy of the text that begins after its white space. The integer readers scan digits themselves
 * or use from_chars, neither of which looks at the locale. Every white-space test uses IsCSpace's
 * fixed set of six characters rather than isspace.
 */
#include "base/NumberText.h"

#include "base/TextFormat.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <vector>

namespace dorvane::base
{

namespace
{

// The white space of the "C" locale, fixed so the result never follows the thread's locale.
bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

std::string FormatFixed6(double value)
{
    return base::FormatText("%f", value);
}

std::optional<double> ParseLeadingReal(std::string_view text, std::size_t* end)
{
    // A null character ends the text, as it ends a stored string.
    if (const auto zero = text.find('\0'); zero != std::string_view::npos)
        text = text.substr(0, zero);

    std::size_t start = 0;
    while (start < text.size() && IsCSpace(text[start]))
        ++start;
    // strtod needs a null-terminated string, which a string_view does not promise. The copy also
    // leaves out the white space already skipped, so offsets into it are added to start.
    const std::string rest(text.substr(start));

    // strtod would also read hexadecimal ("0x10" as 16); these texts are decimal, so such a
    // text is read as its leading zero only.
    const std::size_t sign = (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) ? 1 : 0;
    if (rest.size() > sign + 1 && rest[sign] == '0' &&
        (rest[sign + 1] == 'x' || rest[sign + 1] == 'X'))
    {
        if (end != nullptr)
            *end = start + sign + 1;
        // Example: "-0x10" gives -0.0 and end 2, just past the zero.
        return rest[0] == '-' ? -0.0 : 0.0;
    }

    base::ThreadCLocale cLocale;
    const char* begin = rest.c_str();
    char* stop = nullptr;
    const double value = std::strtod(begin, &stop);
    // No character consumed means no number at all, as with "abc" or ".".
    if (stop == begin)
        return std::nullopt;
    if (end != nullptr)
        *end = start + static_cast<std::size_t>(stop - begin);
    return value;
}

double ParseLeadingRealOrZero(std::string_view text)
{
    return ParseLeadingReal(text).value_or(0.0);
}

std::optional<std::int32_t> ParseLeadingInt32(std::string_view text, std::size_t* end)
{
    std::size_t i = 0;
    while (i < text.size() && IsCSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const std::size_t digitsStart = i;
    std::int64_t magnitude = 0;
    // One above INT32_MAX, so that "-2147483648" can be read. Its positive twin gets through the
    // digit loop and is refused at the value check below.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
    {
        magnitude = magnitude * 10 + (text[i] - '0');
        // Checked at every digit, so a long run of digits stops long before the 64-bit sum could
        // overflow.
        if (magnitude > kLimit)
            return std::nullopt;
        ++i;
    }
    if (i == digitsStart)
        return std::nullopt;
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    if (end != nullptr)
        *end = i;
    return static_cast<std::int32_t>(value);
}

bool IsBlankText(std::string_view text)
{
    for (const char c : text)
    {
        if (!IsCSpace(c))
            return false;
    }
    return true;
}

std::optional<std::int32_t> ParseInt32Text(std::string_view text)
{
    while (!text.empty() && IsCSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsCSpace(text.back()))
        text.remove_suffix(1);
    // from_chars takes a minus sign but no plus; a plus is allowed only before the digits.
    if (!text.empty() && text.front() == '+')
    {
        text.remove_prefix(1);
        if (text.empty() || text.front() < '0' || text.front() > '9')
            return std::nullopt;
    }
    if (text.empty())
        return std::nullopt;

    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    // Example: "4294967295" passes and becomes -1 through the uint32 cast, while "-2147483649" is
    // refused.
    if (value < INT32_MIN || value > static_cast<std::int64_t>(UINT32_MAX))
        return std::nullopt;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

} // namespace dorvane::base

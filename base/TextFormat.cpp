/*
 * Formats and measures text under fixed conventions. ThreadCLocale switches only the calling
 * thread to a "C" locale made once per process. FormatTextV prints under that locale into a stack
 * buffer, and uses the heap only when the text is longer. FormatText gathers its variadic
 * arguments and hands them to FormatTextV.
 */
#include "base/TextFormat.h"

#include <cstdio>
#include <locale.h>
#include <vector>

namespace dorvane::base
{

namespace
{
locale_t CLocaleHandle()
{
    // Made once for the life of the process; should it ever fail, the scope does nothing and
    // the thread's own conventions apply.
    static const locale_t handle = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return handle;
}
} // namespace

std::string_view TrimmedText(std::string_view text)
{
    constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";
    const auto first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos)
        return {};
    // Example: "  ab \n" gives first 2 and last 3, so the view is "ab".
    return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

ThreadCLocale::ThreadCLocale()
{
    if (CLocaleHandle() != nullptr)
        previous_ = uselocale(CLocaleHandle());
}

ThreadCLocale::~ThreadCLocale()
{
    if (previous_ != nullptr)
        uselocale(previous_);
}

std::string FormatTextV(const char* format, std::va_list arguments)
{
    ThreadCLocale cLocale;
    char small[256];
    // vsnprintf uses up a va_list. The first call therefore gets a copy, which leaves the original
    // for a second call when the text does not fit.
    std::va_list copy;
    va_copy(copy, arguments);
    const int needed = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (needed < 0)
        return {};
    // needed does not count the terminating null. A 300-character text needs 301 bytes, so it goes
    // to the heap.
    if (static_cast<std::size_t>(needed) < sizeof small)
        return std::string(small, static_cast<std::size_t>(needed));
    std::vector<char> large(static_cast<std::size_t>(needed) + 1);
    std::vsnprintf(large.data(), large.size(), format, arguments);
    return std::string(large.data(), static_cast<std::size_t>(needed));
}

std::string FormatText(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    std::string text = FormatTextV(format, arguments);
    va_end(arguments);
    return text;
}

std::size_t Utf8CharacterCount(std::string_view text)
{
    std::size_t count = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    return count;
}

} // namespace dorvane::base

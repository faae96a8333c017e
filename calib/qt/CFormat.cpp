/*
 * Formats printf-style arguments into a std::string under the C locale for the calling thread,
 * then restores the previous locale. The text is measured first with a null buffer, then written
 * into a buffer one byte longer for the terminator.
 */
#include "calib/qt/CFormat.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <locale.h>
#include <vector>

namespace
{
locale_t CLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}
} // namespace

std::string FormatC(const char* format, ...)
{
    // uselocale changes this thread only; the previous setting comes back afterwards.
    const locale_t previous = uselocale(CLocale());
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    // The first vsnprintf consumes args; the copy feeds the second pass.
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (n > 0)
    {
        std::vector<char> buffer(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, again);
        text.assign(buffer.data(), static_cast<std::size_t>(n));
    }
    va_end(again);
    uselocale(previous);
    return text;
}

#pragma once

#include <cstdarg>
#include <locale.h>
#include <string>
#include <string_view>

namespace dorvane::base
{

// printf into a std::string of whatever length the text needs, always with the "C" number
// conventions (a point, never a comma) for this call and this thread only. The windowed
// program adopts the user's locale at start-up, and log lines, settings texts, displays and
// reports must read the same whatever it is.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatTextV(const char* format, std::va_list arguments)
    __attribute__((format(printf, 1, 0)));

// The text without the white space at both ends (blank, tab, line and page breaks), as a
// view into it.
std::string_view TrimmedText(std::string_view text);

// The characters of a UTF-8 text (code points; a byte that is no part of one counts as one),
// the unit the length limits of names and places are given in.
std::size_t Utf8CharacterCount(std::string_view text);

// Switches the calling thread to the "C" conventions for the object's lifetime (for strtod
// and the like); other threads keep theirs.
class ThreadCLocale
{
public:
    ThreadCLocale();
    ~ThreadCLocale();
    ThreadCLocale(const ThreadCLocale&) = delete;
    ThreadCLocale& operator=(const ThreadCLocale&) = delete;

private:
    locale_t previous_ = nullptr;
};

} // namespace dorvane::base

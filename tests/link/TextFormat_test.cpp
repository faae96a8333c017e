/*
 * Checks, row by row, that TrimmedText removes spaces, tabs, newlines, vertical tabs, form feeds
 * and carriage returns at both ends only, keeping inner white space and Cyrillic text.
 */
#include "link/TextFormat.h"

#include <gtest/gtest.h>
#include <string_view>

using namespace dorvane::link;

namespace
{
TEST(TextFormat, TrimmedTextLosesWhiteSpaceAtBothEndsOnly)
{
    struct Row
    {
        std::string_view text;
        std::string_view trimmed;
    };
    const Row kRows[] = {
        {"", ""},
        {" \t\n\v\f\r", ""},
        {"TANK 7", "TANK 7"},
        {"  TANK \t 7\r\n", "TANK \t 7"},
        {"\vБак\f", "Бак"},
        {"x", "x"},
    };
    for (const Row& row : kRows)
        EXPECT_EQ(TrimmedText(row.text), row.trimmed) << '[' << row.text << ']';
}
} // namespace

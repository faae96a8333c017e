#include "base/TextFormat.h"

#include <gtest/gtest.h>
#include <string_view>

using namespace dorvane::base;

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

// Length limits count characters, not the bytes UTF-8 takes for them.
TEST(TextFormat, Utf8CharacterCountCountsCodePoints)
{
    struct Row
    {
        std::string_view text;
        std::size_t count;
    };
    const Row kRows[] = {
        {"", 0},
        {"TANK 7", 6},
        {"Бак", 3},              // two bytes each
        {"№ 7", 3},              // three bytes
        {"\xF0\x9F\x94\xA7", 1}, // four bytes
        {"\x80\x80", 0},         // stray continuation bytes start no character
        {"\xFF", 1},             // a byte no character starts with counts as one
    };
    for (const Row& row : kRows)
        EXPECT_EQ(Utf8CharacterCount(row.text), row.count) << '[' << row.text << ']';
}
} // namespace

/*
 * Tests the link's byte encodings: packed text (four characters in three bytes), floats, the block
 * CRC with its stored byte order, the XOR check byte, and dates kept as day, month and years since
 * 1900. Each test feeds table cases to the encoding functions and compares exact bytes or text.
 * Most functions are also driven back the other way (unpack, bytes to float, bytes to integer,
 * date to text), so both directions must agree.
 */
#include "link/Encodings.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

using namespace dorvane::link;

namespace
{
// The byte count comes from the text length, rounded down to whole groups: "TAG1" gives 4/4*3 = 3
// bytes. A 6-character text would also give 3 bytes, and its last two characters would never be
// packed.
std::vector<std::uint8_t> Pack(const std::string& text)
{
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3);
    // PackAscii is given the output byte count, not the text length.
    PackAscii(text.data(), static_cast<int>(bytes.size()), bytes.data());
    return bytes;
}

TEST(PackedAscii, PacksKnownWords)
{
    struct Case
    {
        std::string text;
        std::vector<std::uint8_t> bytes;
    };
    // Every text is one group of four characters, so each expectation is three bytes. The last
    // cases place bytes with no packed code (0xFF, 0x01, 0x80, the pair 0xD0 0x9F, a NUL) at
    // different positions; each byte takes one '?' slot without moving the others. The NUL case
    // needs the explicit length of 4, or the literal would stop at the NUL.
    const Case cases[] = {
        {"TAG1", {0x50, 0x11, 0xF1}},
        {"tag1", {0x50, 0x11, 0xF1}}, // lower case folds onto upper case
        {"    ", {0x82, 0x08, 0x20}},
        {"@@@@", {0x00, 0x00, 0x00}},
        {"0000", {0xC3, 0x0C, 0x30}},
        {"____", {0x7D, 0xF7, 0xDF}},
        // Characters without a packed code go out as '?' (0x3F) and leave their
        // neighbours intact.
        {std::string("\xFF"
                     "AAA"),
         {0xFC, 0x10, 0x41}},
        {std::string("A\x01"
                     "A\x80"),
         {0x07, 0xF0, 0x7F}},
        {std::string("\xD0\x9F"
                     "AA"),
         {0xFF, 0xF0, 0x41}},
        {std::string("AB\0C", 4), {0x04, 0x2F, 0xC3}},
    };
    // The message gives the size rather than the text because several texts hold unprintable bytes
    // or a NUL.
    for (const Case& c : cases)
        EXPECT_EQ(Pack(c.text), c.bytes) << "text of " << c.text.size() << " bytes";
}

TEST(PackedAscii, UnpacksKnownBytes)
{
    const std::uint8_t tag[] = {0x50, 0x11, 0xF1};
    EXPECT_EQ(UnpackAscii(tag, 3), "TAG1");

    // 24 bytes are eight groups, so 24/3*4 = 32 characters. All-zero bytes unpack to '@', matching
    // the "@@@@" pack case.
    std::array<std::uint8_t, 24> zeros{};
    EXPECT_EQ(UnpackAscii(zeros.data(), 24), std::string(32, '@'));

    std::array<std::uint8_t, 24> blanks{};
    // Repeats the three bytes that "    " packs to, once per group.
    for (int i = 0; i < 24; i += 3)
    {
        blanks[i] = 0x82;
        blanks[i + 1] = 0x08;
        blanks[i + 2] = 0x20;
    }
    EXPECT_EQ(UnpackAscii(blanks.data(), 24), std::string(32, ' '));
}

TEST(PackedAscii, EveryPrintableCharacterRoundTripsFoldedToUpperCase)
{
    std::string text;
    // 0x20 through 0x7F is 96 characters, a multiple of four, so Pack covers all of them in 72
    // bytes and the size check holds.
    for (int c = 0x20; c <= 0x7F; ++c)
        text.push_back(static_cast<char>(c));
    ASSERT_EQ(text.size() % 4, 0u);
    const std::vector<std::uint8_t> bytes = Pack(text);
    const std::string back = UnpackAscii(bytes.data(), static_cast<int>(bytes.size()));
    ASSERT_EQ(back.size(), text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        // Codes 0x60 to 0x7F come back 0x20 lower, so 'a' returns as 'A' and 0x7F as '_'.
        // Everything below 0x60 returns unchanged.
        const char expected = (c >= 0x60) ? static_cast<char>(c - 0x20) : c;
        EXPECT_EQ(back[i], expected) << "character 0x" << std::hex << (int)(unsigned char)c;
    }
}

TEST(PackedAscii, ZeroesBytesAfterTheLastWholeGroup)
{
    std::uint8_t out[5] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    // Five output bytes hold one whole group; the two bytes after it are zeroed rather than left
    // at 0xAA.
    PackAscii("TAG1", 5, out);
    EXPECT_EQ(out[2], 0xF1);
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(out[4], 0);
    // The partial group after the whole one yields no characters, so no '@' follows "TAG1" as it
    // would for a whole zero group.
    EXPECT_EQ(UnpackAscii(out, 5), "TAG1");
}

TEST(Floats, TravelMostSignificantByteFirst)
{
    struct Case
    {
        float value;
        std::array<std::uint8_t, 4> bytes;
    };
    // Expected bytes are the IEEE 754 single-precision pattern, sign-and-exponent byte first: 1.0f
    // is 0x3F800000, sent as 3F 80 00 00. Decoding must return the exact value, the non-round
    // -1.2025950f included.
    const Case cases[] = {
        {1.0f, {0x3F, 0x80, 0x00, 0x00}},  {10.0f, {0x41, 0x20, 0x00, 0x00}},
        {-2.5f, {0xC0, 0x20, 0x00, 0x00}}, {-1.2025950f, {0xBF, 0x99, 0xEE, 0xA2}},
        {0.0f, {0x00, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases)
    {
        std::array<std::uint8_t, 4> out{};
        FloatToBytes(c.value, out.data());
        EXPECT_EQ(out, c.bytes) << c.value;
        EXPECT_EQ(FloatFromBytes(c.bytes.data()), c.value);
    }
}

TEST(BlockCrc, MatchesTheCheckValueAndIsStoredLeastSignificantFirst)
{
    const char* digits = "123456789";
    // Over the nine ASCII digits the CRC must give this fixed value. The same value then checks
    // the storage order, with least significant byte 0xE7 first.
    EXPECT_EQ(BlockCrc(reinterpret_cast<const std::uint8_t*>(digits), 9), 0x0376E6E7u);

    std::uint8_t stored[4];
    UInt32ToBytesLsbFirst(0x0376E6E7u, stored);
    const std::uint8_t expected[4] = {0xE7, 0xE6, 0x76, 0x03};
    EXPECT_EQ(std::memcmp(stored, expected, 4), 0);
    EXPECT_EQ(UInt32FromBytesLsbFirst(expected), 0x0376E6E7u);

    // The default length is the 46-byte calibration block.
    std::uint8_t block[50] = {};
    block[46] = 0x55; // beyond the block: must not count
    // The one-argument form covers exactly 46 bytes. Byte 46 is 0x55 yet leaves the result equal
    // to the explicit 46, while a length of 47 takes it in and changes the CRC.
    EXPECT_EQ(BlockCrc(block), BlockCrc(block, 46));
    EXPECT_NE(BlockCrc(block, 46), BlockCrc(block, 47));
}

TEST(CheckByte, IsTheXorOfTheRun)
{
    const std::uint8_t shortFrame[] = {0x02, 0x83, 0x00, 0x00};
    // 0x02 ^ 0x83 ^ 0x00 ^ 0x00 = 0x81. For the long frame the running XOR goes 0x62, 0x83, 0x82,
    // 0x10, 0x15, 0x18, 0x18, and a zero length gives 0.
    EXPECT_EQ(CheckByte(shortFrame, 4), 0x81);
    const std::uint8_t longFrame[] = {0x82, 0xE0, 0xE1, 0x01, 0x92, 0x05, 0x0D, 0x00};
    EXPECT_EQ(CheckByte(longFrame, 8), 0x18);
    EXPECT_EQ(CheckByte(longFrame, 0), 0);
}

TEST(Dates, ShowDayMonthAndFullYear)
{
    struct Case
    {
        HartDate date;
        const char* text;
    };
    // The year is kept as years since 1900 (125 shows as 2025). DateText prints the day bare and
    // the month as two digits, and does no range check, so 0.00.1900 and 255.255.2155 print as
    // they are.
    const Case cases[] = {
        {{5, 3, 125}, "5.03.2025"},
        {{31, 12, 99}, "31.12.1999"},
        {{0, 0, 0}, "0.00.1900"},
        {{255, 255, 255}, "255.255.2155"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DateText(c.date), c.text);

    // MakeHartDate stores 2026 as 126.
    const HartDate d = MakeHartDate(16, 12, 2026);
    EXPECT_EQ(d.day, 16);
    EXPECT_EQ(d.month, 12);
    EXPECT_EQ(d.year, 126);
}

TEST(Dates, OnlyDaysOfTheCalendarAreDates)
{
    struct Case
    {
        int day, month, year;
        bool isDate;
    };
    // Leap years follow the Gregorian rule: 2024 and 2000 have 29 February, 2023 and 1900 do not.
    // Day 0, month 0, 31 April and out-of-range values are rejected.
    const Case cases[] = {
        {5, 11, 2023, true},  {31, 12, 1999, true}, {29, 2, 2024, true},     {29, 2, 2000, true},
        {29, 2, 2023, false}, {29, 2, 1900, false}, {31, 4, 2025, false},    {32, 13, 2155, false},
        {0, 1, 2025, false},  {1, 0, 2025, false},  {255, 255, 2155, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsCalendarDate(c.day, c.month, c.year), c.isDate)
            << c.day << "." << c.month << "." << c.year;
        // The same check through MakeHartDate shows the stored form keeps the answer, with 2155
        // stored as 255.
        EXPECT_EQ(IsCalendarDate(MakeHartDate(c.day, c.month, c.year)), c.isDate);
    }
}
} // namespace

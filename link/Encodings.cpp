/*
 * Implements the byte-level encodings: packed ASCII in both directions, a table-driven CRC-32 over
 * the calibration block, the XOR check byte, byte-order conversions of floats and 32-bit numbers,
 * and one-byte-per-part dates with their calendar check. The CRC table is built once at compile
 * time and shared by every BlockCrc call.
 */
#include "link/Encodings.h"

#include <array>
#include <bit>
#include <cstdio>

namespace dorvane::link
{

namespace
{
constexpr std::uint8_t kUnpackableSubstitute = '?';

constexpr std::array<std::uint32_t, 256> MakeCrcTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i)
    {
        // Each table entry is the register after the byte i, placed in the top eight bits, has
        // been shifted through the polynomial eight times, most significant bit first.
        std::uint32_t crc = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        table[i] = crc;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

// The 6-bit packed code of one 8-bit character.
std::uint32_t PackedCode(unsigned char c)
{
    // Folding a code outside 0x20..0x7F would give more than 6 bits and spill into the
    // neighbouring character, so such characters are sent as '?'.
    if (c < 0x20 || c > 0x7F)
        c = kUnpackableSubstitute;
    // Folds 0x60..0x7F onto 0x00..0x1F and then 0x40..0x5F onto the same range, so 'a' (0x61) and
    // 'A' (0x41) both become 0x01, while 0x20..0x3F stay as they are.
    if (c >= 0x60)
        c -= 0x60;
    if (c >= 0x40)
        c -= 0x40;
    return c;
}
} // namespace

void PackAscii(const char* text, int byteCount, std::uint8_t* out)
{
    if (byteCount <= 0)
        return;
    const int groups = byteCount / 3;
    for (int g = 0; g < groups; ++g)
    {
        // Four characters feed each group, so text must hold at least byteCount / 3 * 4
        // characters; no terminator is looked for.
        const char* chars = text + 4 * g;
        const std::uint32_t v = PackedCode(static_cast<unsigned char>(chars[0])) << 18 |
                                PackedCode(static_cast<unsigned char>(chars[1])) << 12 |
                                PackedCode(static_cast<unsigned char>(chars[2])) << 6 |
                                PackedCode(static_cast<unsigned char>(chars[3]));
        // The 24 bits go out most significant first: the first character sits in the top six bits
        // of the first byte.
        out[3 * g] = static_cast<std::uint8_t>(v >> 16);
        out[3 * g + 1] = static_cast<std::uint8_t>(v >> 8);
        out[3 * g + 2] = static_cast<std::uint8_t>(v);
    }
    for (int i = groups * 3; i < byteCount; ++i)
        out[i] = 0;
}

std::string UnpackAscii(const std::uint8_t* bytes, int byteCount)
{
    std::string text;
    if (byteCount <= 0)
        return text;
    const int groups = byteCount / 3;
    text.reserve(static_cast<std::size_t>(groups) * 4);
    for (int g = 0; g < groups; ++g)
    {
        const std::uint32_t v = std::uint32_t{bytes[3 * g]} << 16 |
                                std::uint32_t{bytes[3 * g + 1]} << 8 | bytes[3 * g + 2];
        for (int shift = 18; shift >= 0; shift -= 6)
        {
            const std::uint32_t code = (v >> shift) & 0x3F;
            // Codes 0x00..0x1F come back as 0x40..0x5F (0x01 gives 'A') and 0x20..0x3F as
            // themselves, so a folded lower-case letter returns in upper case.
            text.push_back(static_cast<char>(code < 0x20 ? code + 0x40 : code));
        }
    }
    return text;
}

std::uint32_t BlockCrc(const std::uint8_t* block, int length)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    // The register's top byte XOR the next input byte selects the table entry, and the register's
    // lower 24 bits move up to meet it.
    for (int i = 0; i < length; ++i)
        crc = (crc << 8) ^ kCrcTable[((crc >> 24) ^ block[i]) & 0xFF];
    return crc;
}

std::uint8_t CheckByte(const std::uint8_t* bytes, int count)
{
    std::uint8_t x = 0;
    for (int i = 0; i < count; ++i)
        x ^= bytes[i];
    return x;
}

float FloatFromBytes(const std::uint8_t* msbFirst)
{
    const std::uint32_t bits = std::uint32_t{msbFirst[0]} << 24 | std::uint32_t{msbFirst[1]} << 16 |
                               std::uint32_t{msbFirst[2]} << 8 | msbFirst[3];
    return std::bit_cast<float>(bits);
}

void FloatToBytes(float value, std::uint8_t* msbFirst)
{
    const auto bits = std::bit_cast<std::uint32_t>(value);
    msbFirst[0] = static_cast<std::uint8_t>(bits >> 24);
    msbFirst[1] = static_cast<std::uint8_t>(bits >> 16);
    msbFirst[2] = static_cast<std::uint8_t>(bits >> 8);
    msbFirst[3] = static_cast<std::uint8_t>(bits);
}

std::uint32_t UInt32FromBytesLsbFirst(const std::uint8_t* lsbFirst)
{
    return std::uint32_t{lsbFirst[0]} | std::uint32_t{lsbFirst[1]} << 8 |
           std::uint32_t{lsbFirst[2]} << 16 | std::uint32_t{lsbFirst[3]} << 24;
}

void UInt32ToBytesLsbFirst(std::uint32_t value, std::uint8_t* lsbFirst)
{
    // Byte i takes bits 8*i..8*i+7, so 0x11223344 goes out as 44 33 22 11.
    for (int i = 0; i < 4; ++i)
        lsbFirst[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

HartDate MakeHartDate(int day, int month, int fullYear)
{
    return HartDate{static_cast<std::uint8_t>(day), static_cast<std::uint8_t>(month),
                    static_cast<std::uint8_t>(fullYear - 1900)};
}

bool IsCalendarDate(int day, int month, int fullYear)
{
    if (month < 1 || month > 12 || day < 1)
        return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian rule: 1900 and 2100 are not leap years, 2000 is.
    const bool leap = (fullYear % 4 == 0 && fullYear % 100 != 0) || fullYear % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

bool IsCalendarDate(const HartDate& date)
{
    return IsCalendarDate(date.day, date.month, date.year + 1900);
}

std::string DateText(const HartDate& date)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d.%02d.%d", date.day, date.month, date.year + 1900);
    return text;
}

} // namespace dorvane::link

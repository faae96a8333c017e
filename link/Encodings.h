#pragma once

// The encodings of values exchanged with the gauge: HART packed ASCII, floats most
// significant byte first, the calibration block CRC (stored least significant byte
// first), the frame check byte and one-byte calendar dates.

#include <cstdint>
#include <string>

namespace dorvane::link
{

// Packed ASCII carries the 64 codes from the space (0x20) to '_' (0x5F) as themselves: capitals,
// digits, the blank and ASCII signs.
constexpr bool PackedAsciiCarries(char32_t code)
{
    return code >= 0x20 && code <= 0x5F;
}

// What a gauge text takes as typed: what packed ASCII carries, and lower-case letters, which go
// as upper case.
constexpr bool PackedAsciiTakes(char32_t code)
{
    return PackedAsciiCarries(code) || (code >= 'a' && code <= 'z');
}

// Packs byteCount / 3 * 4 characters of text into byteCount bytes (whole groups of three;
// any bytes after the last whole group are set to 0). Characters outside 0x20..0x7F have no
// packed code and go out as '?'; lower-case letters land on their upper-case codes.
void PackAscii(const char* text, int byteCount, std::uint8_t* out);

// Unpacks byteCount bytes into byteCount / 3 * 4 characters (all in 0x20..0x5F).
std::string UnpackAscii(const std::uint8_t* bytes, int byteCount);

// CRC-32/MPEG-2 (poly 0x04C11DB7, init 0xFFFFFFFF, no reflection, no final XOR).
std::uint32_t BlockCrc(const std::uint8_t* block, int length = 46);

// XOR of count bytes, starting from 0.
std::uint8_t CheckByte(const std::uint8_t* bytes, int count);

// IEEE 754 single precision, most significant byte first.
float FloatFromBytes(const std::uint8_t* msbFirst);
void FloatToBytes(float value, std::uint8_t* msbFirst);

// 32-bit number stored least significant byte first (the block CRC on the wire).
std::uint32_t UInt32FromBytesLsbFirst(const std::uint8_t* lsbFirst);
void UInt32ToBytesLsbFirst(std::uint32_t value, std::uint8_t* lsbFirst);

// A date as the gauge holds it: day of month, month 1..12, year minus 1900.
struct HartDate
{
    std::uint8_t day = 0;
    std::uint8_t month = 0;
    std::uint8_t year = 0; // calendar year minus 1900

    bool operator==(const HartDate&) const = default;
};

// From a calendar date (full year, e.g. 2025); each part is cut to its low 8 bits.
HartDate MakeHartDate(int day, int month, int fullYear);

// "%d.%02d.%d" with the year plus 1900: {5, 3, 125} gives "5.03.2025".
std::string DateText(const HartDate& date);

// Whether the day exists in the calendar: month 1..12, day 1..the month's length (29 February
// only in a leap year). A gauge can hold any byte in each part, so "32.13.2155" can be read.
bool IsCalendarDate(int day, int month, int fullYear);
bool IsCalendarDate(const HartDate& date);

} // namespace dorvane::link

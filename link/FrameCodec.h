#pragma once

#include "link/FrameLimits.h"

#include <array>
#include <cstdint>
#include <string>

namespace dorvane::link
{

// The envelope of one request and the event-log lines of the frames on the line.
namespace FrameCodec
{
constexpr std::uint8_t kShortRequestDelimiter = 0x02;
constexpr std::uint8_t kLongRequestDelimiter = 0x82;
constexpr std::uint8_t kPrimaryMasterBit = 0x80;
constexpr int kLongAddressLength = 5;

// Builds a request frame into out (kFrameBufferSize bytes): preambleCount 0xFF bytes (at
// most kMaxRequestPreambles + 1),
// the delimiter (short frame for command 0, long for every other), the address, the
// command, the byte count, the data and the XOR check byte. Returns the frame length.
int EncodeRequest(std::uint8_t* out, int preambleCount, std::uint8_t command,
                  std::uint8_t pollingAddress, const std::uint8_t* longAddress,
                  const std::uint8_t* data, int dataLength);

// "%02x " for every byte: two lower-case digits and one blank each.
std::string HexDump(const std::uint8_t* bytes, int count);

// "Отправка (%2d) --> %s" for an entry without index, "Отправка (%2d:%2d) --> %s" with one.
std::string SentLine(std::uint8_t command, std::int32_t index, const std::string& dump);
// "Получено (%2d) <-- %s [OK]" (accepted) or "Ошибка (%2d) <-- %s [OK]" (refused by the decoder).
std::string ReceivedLine(std::uint8_t command, bool accepted, const std::string& dump);
// "Сбой КС  (%2d) <-- %s [сбой КС]": the check byte did not match.
std::string CheckByteFailureLine(std::uint8_t command, const std::string& dump);
} // namespace FrameCodec

// "e0 e1 01 92 05": a long address as the lists, the reports and the log show it.
std::string LongAddressText(const std::array<std::uint8_t, 5>& longAddress);

} // namespace dorvane::link

#pragma once

#include "link/FrameLimits.h"

#include <array>
#include <cstdint>
#include <string>

namespace dorvane::link
{

// The envelope of one request, and the bytes of a frame as the event log shows them.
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
} // namespace FrameCodec

// "e0 e1 01 92 05": a long address as the lists, the reports and the log show it.
std::string LongAddressText(const std::array<std::uint8_t, 5>& longAddress);

} // namespace dorvane::link

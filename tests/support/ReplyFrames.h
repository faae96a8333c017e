#pragma once

// Reply frames as a gauge sends them, for tests that feed the receive side directly.

#include "link/Encodings.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace dorvane::test::reply_frames
{
using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kDefaultLongAddress[5] = {0xE0, 0xE1, 0x01, 0x92, 0x05};

// Preambles, delimiter (short frame for a 1-byte address, long for a 5-byte one), address,
// command, byte count (status bytes + data), the two status bytes (the first is the response
// code), data, check byte.
inline Bytes ReplyAt(const Bytes& address, std::uint8_t command, const Bytes& data,
                     std::uint8_t responseCode = 0, int preambles = 5)
{
    Bytes frame(static_cast<std::size_t>(preambles), 0xFF);
    const std::size_t start = frame.size();
    frame.push_back(address.size() == 5 ? 0x86 : 0x06);
    frame.insert(frame.end(), address.begin(), address.end());
    frame.push_back(command);
    frame.push_back(static_cast<std::uint8_t>(data.size() + 2));
    frame.push_back(responseCode);
    frame.push_back(0x00);
    frame.insert(frame.end(), data.begin(), data.end());
    frame.push_back(
        dorvane::link::CheckByte(frame.data() + start, static_cast<int>(frame.size() - start)));
    return frame;
}

// A reply of the default gauge: long frames to its long address, short ones to address 0.
inline Bytes Reply(std::uint8_t command, const Bytes& data, int preambles = 5,
                   bool longFrame = true, std::uint8_t responseCode = 0)
{
    const Bytes address =
        longFrame ? Bytes(kDefaultLongAddress, kDefaultLongAddress + 5) : Bytes{0x80};
    return ReplyAt(address, command, data, responseCode, preambles);
}

inline Bytes Coded(std::uint8_t command, const Bytes& data, std::uint8_t responseCode)
{
    return Reply(command, data, 5, true, responseCode);
}

inline Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}
} // namespace dorvane::test::reply_frames

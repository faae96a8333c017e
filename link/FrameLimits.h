#pragma once

// Sizes every part of the frame path agrees on.

#include <cstdint>

namespace dorvane::link
{

// The highest polling address: a short frame carries it in six bits.
inline constexpr std::uint32_t kMaxPollingAddress = 63;

// The receive and transmit buffers, and the most one read takes from the driver.
constexpr int kFrameBufferSize = 100;
// The most preambles a gauge may ask for: the largest request (50 data bytes, long address)
// with one preamble more than asked still fits the transmit buffer.
constexpr int kMaxRequestPreambles = 40;

// Largest request data: the calibration block with its CRC.
constexpr int kMaxRequestDataBytes = 50;

} // namespace dorvane::link

#pragma once

// The gauge's side of frame reception: collects the bytes a master sends into request
// frames. A request is taken only after at least the gauge's minimum number of preamble
// bytes (0xFF) followed by a master delimiter, 0x02 (short frame) or 0x82 (long frame).

#include <array>
#include <cstdint>

namespace dorvane::sim
{

constexpr std::uint8_t kShortRequestDelimiter = 0x02;
constexpr std::uint8_t kLongRequestDelimiter = 0x82;
constexpr int kShortAddressBytes = 1;
constexpr int kLongAddressBytes = 5;

struct RequestFrame
{
    bool longFrame = false;
    std::array<std::uint8_t, kLongAddressBytes> address{}; // 1 byte used in a short frame
    std::uint8_t command = 0;
    int dataLength = 0;
    std::array<std::uint8_t, 255> data{};
    bool checkByteOk = false;
    int preambles = 0; // 0xFF bytes seen before the delimiter
};

class RequestAssembler
{
public:
    explicit RequestAssembler(int minimumPreambles = 5);

    void SetMinimumPreambles(int count);

    // Takes one received byte; true when it completed a frame, which Frame() then holds
    // until the next byte.
    bool Feed(std::uint8_t byte);

    const RequestFrame& Frame() const { return frame_; }

    // True while part of a frame (delimiter and later) has been taken.
    bool InFrame() const { return inFrame_; }

    // Forgets a partly received frame and any preamble run.
    void Reset();

private:
    int minimumPreambles_;
    int preambleRun_ = 0;
    bool inFrame_ = false;
    int headerLength_ = 0; // delimiter + address
    int frameEnd_ = -1;    // index of the check byte, once the byte count is known
    int length_ = 0;
    std::array<std::uint8_t, 1 + kLongAddressBytes + 2 + 255 + 1> bytes_{};
    RequestFrame frame_;
};

} // namespace dorvane::sim

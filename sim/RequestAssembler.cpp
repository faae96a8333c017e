/*
 * Turns received bytes, one at a time, into request frames. Feed counts 0xFF bytes until a request
 * delimiter arrives, then stores the header, byte count, data and check byte. When the check byte
 * arrives it unpacks everything into frame_ and resets itself for the next frame.
 */
#include "sim/RequestAssembler.h"

#include "link/Encodings.h"

#include <algorithm>

namespace dorvane::sim
{

// A count below one is raised to one, so at least one preamble must come before a delimiter is
// taken.
RequestAssembler::RequestAssembler(int minimumPreambles)
    : minimumPreambles_(std::max(1, minimumPreambles))
{
}

void RequestAssembler::SetMinimumPreambles(int count)
{
    minimumPreambles_ = std::max(1, count);
}

void RequestAssembler::Reset()
{
    preambleRun_ = 0;
    inFrame_ = false;
    frameEnd_ = -1;
    length_ = 0;
}

bool RequestAssembler::Feed(std::uint8_t byte)
{
    if (!inFrame_)
    {
        if (byte == 0xFF)
        {
            ++preambleRun_;
            return false;
        }
        const bool delimiter = byte == kShortRequestDelimiter || byte == kLongRequestDelimiter;
        // Any other byte clears the run, so the preambles must come directly before the delimiter.
        if (!delimiter || preambleRun_ < minimumPreambles_)
        {
            preambleRun_ = 0;
            return false;
        }
        inFrame_ = true;
        headerLength_ =
            1 + (byte == kLongRequestDelimiter ? kLongAddressBytes : kShortAddressBytes);
        frameEnd_ = -1;
        bytes_[0] = byte;
        length_ = 1;
        return false;
    }

    const int index = length_;
    bytes_[static_cast<std::size_t>(index)] = byte;
    ++length_;
    // A short frame with 3 data bytes has a header of 2, so the check byte falls at 2 + 2 + 3 = 7.
    if (index == headerLength_ + 1) // the byte count
        frameEnd_ = headerLength_ + 2 + byte;
    if (frameEnd_ < 0 || index != frameEnd_)
        return false;

    frame_.longFrame = bytes_[0] == kLongRequestDelimiter;
    frame_.address.fill(0);
    std::copy(bytes_.begin() + 1, bytes_.begin() + headerLength_, frame_.address.begin());
    frame_.command = bytes_[static_cast<std::size_t>(headerLength_)];
    frame_.dataLength = bytes_[static_cast<std::size_t>(headerLength_ + 1)];
    std::copy_n(bytes_.begin() + headerLength_ + 2, frame_.dataLength, frame_.data.begin());
    // A mismatch still completes the frame, only with checkByteOk false.
    frame_.checkByteOk =
        link::CheckByte(bytes_.data(), frameEnd_) == bytes_[static_cast<std::size_t>(frameEnd_)];
    // Saved before Reset clears the run.
    frame_.preambles = preambleRun_;
    Reset();
    return true;
}

} // namespace dorvane::sim

/*
 * Implements the reply-frame state machine: bytes are counted as preambles until enough 0xFF have
 * run, a reply delimiter then opens a frame in the buffer, the byte count fixes the index of the
 * check byte, and the handler sees the finished frame just after the counters are reset.
 * BytesToComplete reads the same state to tell how many more bytes to wait for.
 */
#include "link/FrameAssembler.h"

#include "link/Encodings.h"

#include <algorithm>

namespace dorvane::link
{

namespace
{
constexpr std::uint8_t kPreamble = 0xFF;
constexpr std::uint8_t kShortReplyDelimiter = 0x06;
constexpr std::uint8_t kLongReplyDelimiter = 0x86;
} // namespace

bool FrameAssembler::Frame::CheckByteMatches() const
{
    return CheckByte(bytes, length - 1) == ReceivedCheckByte();
}

int FrameAssembler::Frame::DataLength() const
{
    // Data begins after header, command, byte count and the two status bytes (headerLength + 4)
    // and ends before the check byte, so it is byte count minus 2, or 0 when the count is below 2.
    const int n = length - 1 - (headerLength + 4);
    return n > 0 ? n : 0;
}

int FrameAssembler::BytesToComplete(int requiredPreambles) const
{
    constexpr int kShortestFrame = 5; // delimiter, address, command, byte count, check byte
    if (!inFrame)
        return std::max(0, requiredPreambles - preambleRun) + kShortestFrame;
    if (frameEnd >= 0)
        return frameEnd - rxLength + 1;
    return headerLength + 3 - rxLength;
}

void FrameAssembler::Reset()
{
    rxLength = 0;
    preambleRun = 0;
    inFrame = false;
    frameEnd = -1;
}

void FrameAssembler::Feed(const std::uint8_t* bytes, int count, int requiredPreambles,
                          const FrameHandler& onFrame)
{
    for (int i = 0; i < count; ++i)
    {
        const std::uint8_t b = bytes[i];
        if (rxLength >= kFrameBufferSize)
        {
            // Too long for the buffer: such a frame can never complete; drop it silently.
            Reset();
            continue;
        }
        if (!inFrame)
        {
            if (preambleRun < requiredPreambles)
            {
                preambleRun = (b == kPreamble) ? preambleRun + 1 : 0;
            }
            else if (b == kPreamble)
            {
                ++preambleRun;
            }
            else if (b == kShortReplyDelimiter || b == kLongReplyDelimiter)
            {
                frameEnd = -1;
                inFrame = true;
                headerLength = (b & 0x80) ? 6 : 2;
                buffer[0] = b;
                rxLength = 1;
            }
            else
            {
                Reset();
            }
            continue;
        }
        const int index = rxLength;
        buffer[index] = b;
        if (index == headerLength + 1)
            frameEnd = headerLength + 2 + b;
        if (frameEnd >= 0 && index == frameEnd)
        {
            Frame frame;
            frame.bytes = buffer;
            frame.length = frameEnd + 1;
            frame.headerLength = headerLength;
            // Reset only clears counters, so buffer still holds the frame while the handler reads
            // it; the next byte fed overwrites it.
            Reset();
            if (onFrame)
                onFrame(frame);
        }
        else
        {
            ++rxLength;
        }
    }
}

} // namespace dorvane::link

#pragma once

#include "link/FrameLimits.h"

#include <cstdint>
#include <functional>

namespace dorvane::link
{

// Collects the gauge's reply frames out of the received byte stream: counts the
// preambles, accepts only reply delimiters (0x06 short, 0x86 long; burst and master
// frames are ignored) and hands on each frame once its check byte has arrived.
// Knows nothing of ports, threads or the device image, so it can be fed any bytes.
class FrameAssembler
{
public:
    // One complete frame, delimiter through check byte; valid only inside the handler.
    struct Frame
    {
        const std::uint8_t* bytes = nullptr;
        int length = 0;       // delimiter .. check byte inclusive
        int headerLength = 2; // 2 (short) or 6 (long): index of the command number

        std::uint8_t Command() const { return bytes[headerLength]; }
        std::uint8_t ByteCount() const { return bytes[headerLength + 1]; }
        std::uint8_t ReceivedCheckByte() const { return bytes[length - 1]; }
        bool CheckByteMatches() const;
        // Data after the two status bytes; empty when the byte count is below 2.
        const std::uint8_t* Data() const { return bytes + headerLength + 4; }
        int DataLength() const;
    };

    using FrameHandler = std::function<void(const Frame&)>;

    // Offers a chunk of received bytes. requiredPreambles is how many 0xFF bytes must
    // precede a delimiter (the gauge's requestPreambles minus one). Every frame completed
    // inside the chunk reaches onFrame, in order; the assembler is reset after each.
    void Feed(const std::uint8_t* bytes, int count, int requiredPreambles,
              const FrameHandler& onFrame);

    // Back to searching for a delimiter; whatever was collected is dropped.
    void Reset();

    int RxLength() const { return rxLength; }

    // The fewest bytes that can still complete a frame from here: all of them once the byte
    // count is in, else the rest of the header and the check byte (a frame without data), and
    // before a delimiter also the preambles still missing.
    int BytesToComplete(int requiredPreambles) const;

private:
    std::uint8_t buffer[kFrameBufferSize]{};
    std::int32_t rxLength = 0;
    bool inFrame = false;
    std::int32_t preambleRun = 0;
    std::int32_t frameEnd = -1;
    std::int32_t headerLength = 2;
};

} // namespace dorvane::link

// Fuzz target: arbitrary received bytes, cut into arbitrary chunks, through the reply
// assembler and the link's receive side (no port involved).
//
// Input layout: byte 0 picks the preamble count the link expects, byte 1 seeds the chunk
// sizes (1 to 100 bytes, as the transport hands them over); the rest is the byte stream.

#include "link/CommandSet.h"
#include "link/FrameAssembler.h"
#include "link/ReplyReceiver.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using namespace dorvane::link;

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Invariants of the assembler alone, on the same stream and chunking.
void FeedAssembler(const std::uint8_t* bytes, std::size_t size, int required, std::uint32_t seed)
{
    FrameAssembler assembler;
    std::size_t at = 0;
    while (at < size)
    {
        seed = seed * 1103515245u + 12345u;
        const std::size_t chunk = std::min<std::size_t>(1 + (seed >> 16) % 100, size - at);
        assembler.Feed(bytes + at, static_cast<int>(chunk), required,
                       [](const FrameAssembler::Frame& f)
                       {
                           Check(f.length >= 1 && f.length <= kFrameBufferSize);
                           Check(f.headerLength == 2 || f.headerLength == 6);
                           Check(f.bytes[0] == 0x06 || f.bytes[0] == 0x86);
                           Check(f.length == f.headerLength + 3 + f.ByteCount());
                           Check(f.DataLength() == std::max(0, f.ByteCount() - 2));
                       });
        Check(assembler.RxLength() >= 0 && assembler.RxLength() <= kFrameBufferSize);
        at += chunk;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int preambles = data[0] % 8;
    const std::uint32_t seed = data[1];
    const std::uint8_t* stream = data + 2;
    const std::size_t length = size - 2;

    FeedAssembler(stream, length, preambles - 1, seed);

    CommandQueue queue;
    ReceivedState state;
    ReplyReceiver receiver(queue, state, {});
    ApplyOpenDefaults(state.image);
    state.image.identity.requestPreambles = static_cast<std::uint8_t>(preambles);
    // Heads of every kind: reads that may be given up after refusals, writes that may not.
    const QueuedCommand heads[] = {{0}, {13}, {153}, {155, 0}, {152}, {151}, {159}, {154, 0}};
    for (const QueuedCommand& head : heads)
        queue.Enqueue(head);
    std::uint32_t s = seed;
    std::size_t at = 0;
    std::uint64_t now = 0;
    while (at < length)
    {
        s = s * 1103515245u + 12345u;
        const std::size_t chunk = std::min<std::size_t>(1 + (s >> 16) % 100, length - at);
        if ((s & 0x100) != 0 && !receiver.Awaiting())
            if (const auto head = queue.PeekHead())
                receiver.Sent(*head, now);
        now += (s >> 9) % 1000;
        receiver.Feed(stream + at, static_cast<int>(chunk), now, 2200);
        at += chunk;
    }
    Check(queue.PendingCount() <= 8);
    Check(state.refusedWrites.size() <= 2);
    return 0;
}

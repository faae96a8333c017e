// The envelope of requests and replies: frame bytes, the receive assembler and the bytes as
// the log shows them (no port needed).

#include "link/CommandSet.h"
#include "link/Encodings.h"
#include "link/FrameAssembler.h"
#include "link/FrameCodec.h"
#include "support/ReplyFrames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace dorvane::link;
using namespace dorvane::test::reply_frames;

namespace
{

// Commands of every frame the assembler completes, fed in chunks of the given size.
std::vector<int> Assemble(const Bytes& stream, int chunk, int requiredPreambles = 4)
{
    // One assembler serves the whole stream, so a frame split across chunks must be joined from
    // its pieces.
    FrameAssembler assembler;
    std::vector<int> commands;
    // chunk must be positive; with 0, at would never advance.
    for (std::size_t at = 0; at < stream.size(); at += static_cast<std::size_t>(chunk))
    {
        // The last chunk is cut to what remains, e.g. a 30-byte stream in chunks of 7 ends with a
        // 2-byte feed.
        const int n = static_cast<int>(std::min<std::size_t>(chunk, stream.size() - at));
        // Each completed frame reports its command through the callback, so the vector lists
        // commands in the order the frames end. requiredPreambles goes with every feed.
        assembler.Feed(stream.data() + at, n, requiredPreambles,
                       [&](const FrameAssembler::Frame& f) { commands.push_back(f.Command()); });
    }
    return commands;
}

TEST(FrameCodec, RequestFramesByteForByte)
{
    struct Case
    {
        const char* name;
        std::uint8_t command;
        Bytes data;
        Bytes expected;
    };
    const Case cases[] = {
        {"command 0, address 3: short frame",
         0,
         {},
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x83, 0x00, 0x00, 0x81}},
        {"command 13: long frame to the default address",
         13,
         {},
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x82, 0xE0, 0xE1, 0x01, 0x92, 0x05, 0x0D, 0x00,
          0x18}},
        {"command 6 carries its data byte",
         6,
         {0x03},
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x82, 0xE0, 0xE1, 0x01, 0x92, 0x05, 0x06, 0x01, 0x03,
          0x11}},
    };
    for (const Case& c : cases)
    {
        std::uint8_t out[kFrameBufferSize];
        // Every case uses six preambles and polling address 3, and n is the encoded length. The
        // frame's last byte is the XOR of the bytes after the preambles: for command 6,
        // 0x82^0xE0^0xE1^0x01^0x92^0x05 = 0x15, then ^0x06^0x01^0x03 = 0x11. Command 0 comes out
        // as a short frame even though a long address is passed.
        const int n = FrameCodec::EncodeRequest(out, 6, c.command, 3, kDefaultLongAddress,
                                                c.data.data(), static_cast<int>(c.data.size()));
        EXPECT_EQ(Bytes(out, out + n), c.expected) << c.name;
    }
}

TEST(FrameCodec, HexDumpAndLongAddressAsTheLogShowsThem)
{
    const Bytes f = {0x02, 0x83, 0x00, 0x00, 0x81};
    // HexDump writes two lower-case hex digits and a space for each byte, so its text ends in a
    // space. LongAddressText puts spaces only between the five bytes.
    EXPECT_EQ(FrameCodec::HexDump(f.data(), static_cast<int>(f.size())), "02 83 00 00 81 ");
    EXPECT_EQ(LongAddressText({0xe0, 0xe1, 0x01, 0x92, 0x05}), "e0 e1 01 92 05");
}

TEST(FrameAssembler, PicksFramesOutOfTheStreamInAnyChunking)
{
    // Replies carrying 15 and 21 data bytes. Going by the case names, the helper's third argument
    // is the preamble count and false asks for a short frame.
    const Bytes good0 = Reply(0, Bytes(15, 0x11));
    const Bytes good13 = Reply(13, Bytes(21, 0x22));
    // Byte count 95: the check byte would lie at index 103, beyond the 100-byte buffer.
    Bytes tooLong = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x86, 0xE0, 0xE1, 0x01, 0x92, 0x05, 12, 95};
    // After the five preambles the frame is 8 header bytes plus these 93, 101 bytes in all.
    tooLong.resize(tooLong.size() + 93, 0x00); // fills the buffer, one byte more is dropped
    // A frame with delimiter 0x01, which the assembler must pass over without losing the reply
    // that follows it.
    const Bytes burst = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x80, 0x01, 0x02, 0x00, 0x00, 0x83};
    struct Case
    {
        const char* name;
        Bytes stream;
        std::vector<int> commands;
    };
    // Where a case lists fewer commands than the replies it holds, the missing one is a frame the
    // assembler must not complete.
    const Case cases[] = {
        {"two replies in one stream, in order", Join({good0, good13}), {0, 13}},
        {"three preambles are too few", Join({Reply(0, {1}, 3), good13}), {13}},
        {"four preambles are enough", Reply(0, {1}, 4), {0}},
        {"a stray byte starts the preamble count again",
         Join({{0xFF, 0xFF, 0xFF, 0x00}, Reply(0, {1}, 1)}),
         {}},
        {"many preambles are skipped", Reply(0, {1}, 24), {0}},
        {"a burst frame between replies is ignored", Join({good0, burst, good13}), {0, 13}},
        {"a master delimiter resets the search",
         Join({{0xFF, 0xFF, 0xFF, 0xFF, 0x02}, {0x06}}),
         {}},
        {"a frame too long for the buffer is dropped", Join({tooLong, good13}), {13}},
        {"a short frame is taken as well", Reply(0, {1, 2}, 5, false), {0}},
    };
    // Every case runs in chunks of 1, 3, 7 and 100 bytes, so the result must not depend on where
    // reads split the stream.
    for (const Case& c : cases)
        for (int chunk : {1, 3, 7, 100})
            EXPECT_EQ(Assemble(c.stream, chunk), c.commands) << c.name << ", chunk " << chunk;
}

TEST(FrameAssembler, ByteCountBelowTwoGivesEmptyData)
{
    // A short reply after four preambles whose byte count is 0.
    Bytes frame = {0xFF, 0xFF, 0xFF, 0xFF, 0x06, 0x80, 0x00, 0x00};
    // The check byte is the XOR of the four bytes after the preambles, so the frame passes its
    // check and only the count is under test.
    frame.push_back(CheckByte(frame.data() + 4, 4));
    FrameAssembler assembler;
    int seen = 0;
    assembler.Feed(frame.data(), static_cast<int>(frame.size()), 4,
                   [&](const FrameAssembler::Frame& f)
                   {
                       ++seen;
                       EXPECT_TRUE(f.CheckByteMatches());
                       // A count below two must give no data rather than a negative length.
                       EXPECT_EQ(f.DataLength(), 0);
                   });
    // Confirms the callback ran exactly once; without this, the checks inside it could pass
    // without ever running.
    EXPECT_EQ(seen, 1);
}

} // namespace

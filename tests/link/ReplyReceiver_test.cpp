// The receive side on its own: what becomes of each kind of reply, fed as the worker feeds it.

#include "link/CommandSet.h"
#include "link/Encodings.h"
#include "link/ReplyReceiver.h"
#include "support/ReplyFrames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace dorvane::link;
using namespace dorvane::test::reply_frames;

namespace
{

constexpr int kReplyWaitMs = 500;

Bytes PointData(int index, float weight)
{
    Bytes data(17, 0);
    data[0] = static_cast<std::uint8_t>(index);
    FloatToBytes(weight, data.data() + 9);
    return data;
}

Bytes BlockData(bool crcRight)
{
    Bytes data(50, 0);
    const std::uint32_t crc = BlockCrc(data.data());
    UInt32ToBytesLsbFirst(crcRight ? crc : ~crc, data.data() + 46);
    return data;
}

class Receiver : public ::testing::Test
{
protected:
    Receiver() : receiver(queue, state, [this](const LinkEvent& e) { events.push_back(e); })
    {
        ApplyOpenDefaults(state.image);
    }

    // Sends the head (as the worker does) and feeds the bytes as its reply.
    void Answer(const Bytes& bytes)
    {
        const std::optional<QueuedCommand> head = queue.PeekHead();
        ASSERT_TRUE(head.has_value());
        receiver.Sent(*head, now);
        Feed(bytes);
    }
    void Feed(const Bytes& bytes)
    {
        receiver.Feed(bytes.data(), static_cast<int>(bytes.size()), now, kReplyWaitMs);
    }
    std::vector<QueuedCommand> Pending() const { return queue.Entries(); }

    CommandQueue queue;
    ReceivedState state;
    // Whether the log holds this line (command, index and code as given; -1: any).
    bool Logged(LinkEventKind kind, int command, int index = -1, int code = -1, int count = -1)
    {
        return std::any_of(events.begin(), events.end(),
                           [&](const LinkEvent& e)
                           {
                               return e.kind == kind && e.command == command &&
                                      (index < 0 || e.index == index) &&
                                      (code < 0 || e.code == code) &&
                                      (count < 0 || e.count == count);
                           });
    }

    std::vector<LinkEvent> events;
    ReplyReceiver receiver;
    std::uint64_t now = 1000;
};

TEST_F(Receiver, EachReplyIsLoggedWithItsResult)
{
    queue.Enqueue(HartCommand::ReadTagDescriptorDate);
    Bytes badCheck = Reply(13, Bytes(21, 0));
    badCheck.back() ^= 0x5A;
    Answer(badCheck);
    Answer(Reply(13, Bytes(5, 0)));
    Answer(Reply(13, Bytes(21, 0)));
    // The line garbled a reply: the data is believed once a second read gives the same.
    EXPECT_FALSE(state.read.tagDescriptorDate);
    Answer(Reply(13, Bytes(21, 0)));
    const std::vector<LinkEventKind> kinds = {
        LinkEventKind::CheckByteFailed, LinkEventKind::Undecoded, LinkEventKind::Received,
        LinkEventKind::ReadAgain, LinkEventKind::Received};
    ASSERT_EQ(events.size(), kinds.size());
    for (std::size_t i = 0; i < kinds.size(); ++i)
    {
        EXPECT_EQ(events[i].kind, kinds[i]) << i;
        EXPECT_EQ(events[i].command, 13) << i;
    }
    EXPECT_EQ(events[0].frame,
              Bytes(std::find_if(badCheck.begin(), badCheck.end(),
                                 [](std::uint8_t b) { return b != 0xFF; }),
                    badCheck.end()))
        << "the frame as it came, after its preambles";
    EXPECT_TRUE(Pending().empty());
    EXPECT_TRUE(queue.gotReply);
    EXPECT_TRUE(state.read.tagDescriptorDate);
}

TEST_F(Receiver, BadCheckBytesNeverGiveAReadUp)
{
    queue.Enqueue(HartCommand::ReadDeviceParams);
    Bytes garbled = Reply(159, Bytes(28, 0));
    garbled.back() ^= 1;
    for (int i = 0; i < 10; ++i)
    {
        Answer(garbled);
        EXPECT_FALSE(receiver.Awaiting()) << "the request is to be sent again";
    }
    ASSERT_EQ(Pending().size(), 1u);
    Answer(Reply(159, Bytes(28, 0)));
    Answer(Reply(159, Bytes(28, 0)));
    EXPECT_TRUE(Pending().empty());
    EXPECT_TRUE(state.read.params);
}

// Two corrupted bytes can cancel in the check byte. Once the line has garbled anything, a
// read is believed only when two replies agree; on a clean line the first is taken.
TEST_F(Receiver, OnAGarblingLineReadsAreBelievedWhenTwoRepliesAgree)
{
    const Bytes right = PointData(2, 2002.0f);
    const Bytes wrong = PointData(2, 1770.0f);
    queue.Enqueue(HartCommand::ReadCalibrationPoint, 2);
    Answer(Reply(155, right));
    EXPECT_TRUE(Pending().empty()) << "a clean line: one reply is enough";
    EXPECT_FALSE(receiver.LineGarbled());

    Bytes garbled = Reply(155, right);
    garbled.back() ^= 1;
    queue.Enqueue(HartCommand::ReadCalibrationPoint, 2);
    Answer(garbled);
    EXPECT_TRUE(receiver.LineGarbled());
    Answer(Reply(155, wrong)); // passed the check byte, but is not what the gauge holds
    ASSERT_EQ(Pending().size(), 1u);
    Answer(Reply(155, right));
    ASSERT_EQ(Pending().size(), 1u) << "two replies that differ: asked again";
    Answer(Reply(155, right));
    EXPECT_TRUE(Pending().empty());
    EXPECT_EQ(state.image.points[2].weight, 2002.0f);
    EXPECT_TRUE(state.read.points[2]);

    // Writes and live readings are not read twice.
    queue.Enqueue(HartCommand::ReadLiveReadings);
    Answer(Reply(151, Bytes(24, 0)));
    EXPECT_TRUE(Pending().empty());
    queue.Enqueue(HartCommand::WriteDeviceParams);
    Answer(Reply(158, Bytes(28, 0)));
    EXPECT_TRUE(Pending().empty());
}

// A reply that carries another device's address is not the answer of the gauge asked.
TEST_F(Receiver, ReplyFromAnotherAddressIsNotTheGaugesAnswer)
{
    queue.Enqueue(HartCommand::ReadDeviceParams);
    Bytes other = Reply(159, Bytes(28, 0));
    other[6] ^= 0x01; // the first device-id byte of the long address
    other.back() ^= 0x01;
    Answer(other);
    EXPECT_EQ(Pending().size(), 1u);
    EXPECT_TRUE(receiver.Awaiting()) << "the wait for the gauge's own reply goes on";
    EXPECT_FALSE(state.read.params);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, LinkEventKind::OtherAddress);
    EXPECT_EQ(events.back().command, 159);
}

// A gauge that always answers another point than the one asked cannot hold the link: the
// read is given up like any refused one.
TEST_F(Receiver, PointAnsweredWithAnotherIndexIsGivenUpAfterThreeTries)
{
    queue.Enqueue(HartCommand::ReadCalibrationPoint, 3);
    for (int i = 0; i < ReplyReceiver::kRefusalLimit; ++i)
    {
        Answer(Reply(155, PointData(4, 100.0f)));
        const bool askedAgain = i + 1 < ReplyReceiver::kRefusalLimit;
        EXPECT_EQ(receiver.TakeResendPause(), askedAgain) << "a resend waits a pause first";
        EXPECT_FALSE(receiver.TakeResendPause()) << "one pause a resend";
    }
    EXPECT_TRUE(Pending().empty());
    EXPECT_FALSE(state.read.points[3]);
    EXPECT_TRUE(state.read.points[4]) << "what the gauge said is kept where it belongs";
}

TEST_F(Receiver, ThreeSoundRefusalsInARowGiveAReadUpAndLeaveItsPartUnread)
{
    state.image.points[3].weight = 77.0f;
    state.read.points[3] = true;
    queue.Enqueue(HartCommand::ReadCalibrationPoint, 3);
    queue.Enqueue(HartCommand::WriteCalibrationBlock);
    Answer(Reply(155, PointData(40, 1.0f)));
    Answer(Reply(155, PointData(40, 1.0f)));
    ASSERT_EQ(Pending().size(), 2u) << "two refusals keep the read";
    Answer(Coded(155, PointData(3, 5.0f), 2)); // a refusal code counts like refused content
    ASSERT_EQ(Pending().size(), 1u);
    EXPECT_EQ(Pending()[0].command, HartCommand::WriteCalibrationBlock);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, LinkEventKind::GivenUp);
    EXPECT_EQ(events.back().command, 155);
    EXPECT_EQ(events.back().index, 3);
    EXPECT_EQ(events.back().count, 3);
    EXPECT_EQ(state.image.points[3].weight, 77.0f);
    EXPECT_FALSE(state.read.points[3]);
    EXPECT_FALSE(queue.gotReply) << "a read given up is no reply";
}

TEST_F(Receiver, AnAcceptedReplyBetweenRefusalsStartsTheCountAgain)
{
    for (int i = 0; i < 4; ++i)
        queue.Enqueue(HartCommand::ReadCalibrationBlock);
    for (bool crcRight : {false, false, true, false, false})
        Answer(Reply(153, BlockData(crcRight)));
    EXPECT_EQ(Pending().size(), 3u);
}

TEST_F(Receiver, ARefusedWriteIsCompletedAndRecorded)
{
    queue.Enqueue(HartCommand::WriteCalibrationPoint, 7);
    queue.Enqueue(HartCommand::WriteDeviceParams);
    Answer(Coded(154, {}, 7));
    Answer(Coded(158, {}, 16));
    EXPECT_TRUE(Pending().empty());
    EXPECT_EQ(state.refusedWrites,
              (std::vector<WriteRefusal>{{154, 7, 7}, {158, -1, 16}}));
    EXPECT_TRUE(Logged(LinkEventKind::Refused, 154, 7, 7));
    EXPECT_TRUE(Logged(LinkEventKind::Refused, 158, -1, 16));
}

TEST_F(Receiver, ResponseCodes)
{
    struct Case
    {
        std::uint8_t code;
        bool completed;
        bool stored;
    };
    const Case cases[] = {
        {0, true, true},     // success
        {8, true, true},     // a warning: done, noted
        {31, true, true},    // a warning
        {0x82, false, false}, // bit 7: the gauge got our request garbled, it is sent again
        {5, false, false},   // a refusal: counted
    };
    for (const Case& c : cases)
    {
        CommandQueue q;
        ReceivedState s;
        ReplyReceiver r(q, s, {});
        q.Enqueue(HartCommand::ReadDeviceParams);
        r.Sent(*q.PeekHead(), now);
        Bytes data(28, 0);
        FloatToBytes(998.0f, data.data() + 12);
        const Bytes frame = Coded(159, data, c.code);
        r.Feed(frame.data(), static_cast<int>(frame.size()), now, kReplyWaitMs);
        EXPECT_EQ(q.PendingCount() == 0, c.completed) << "code " << int(c.code);
        EXPECT_EQ(s.read.params, c.stored) << "code " << int(c.code);
        EXPECT_FALSE(r.Awaiting()) << "code " << int(c.code);
    }
}

TEST_F(Receiver, AReplyNobodyAwaitsIsDroppedNeverCompletesTheNextEntry)
{
    queue.Enqueue(HartCommand::WriteCalibrationPoint, 0);
    queue.Enqueue(HartCommand::WriteCalibrationPoint, 1);
    // Two replies in one chunk: the second must not complete point 1's write.
    Answer(Join({Reply(154, {}), Reply(154, {})}));
    ASSERT_EQ(Pending().size(), 1u);
    EXPECT_EQ(Pending()[0].index, 1);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, LinkEventKind::Stray);
    EXPECT_EQ(events.back().command, 154);
}

TEST_F(Receiver, APointReplyForAnotherIndexIsStoredAndTheAskedPointAskedAgain)
{
    queue.Enqueue(HartCommand::ReadCalibrationPoint, 6);
    Answer(Reply(155, PointData(7, 12.5f)));
    EXPECT_EQ(state.image.points[7].weight, 12.5f);
    EXPECT_TRUE(state.read.points[7]);
    ASSERT_EQ(Pending().size(), 1u);
    EXPECT_EQ(Pending()[0].index, 6);
    Answer(Reply(155, PointData(6, 3.0f)));
    EXPECT_TRUE(Pending().empty());
    EXPECT_EQ(state.image.points[6].weight, 3.0f);
}

TEST_F(Receiver, AReplyStillIncompleteAfterTheWaitEndsTheWait)
{
    queue.Enqueue(HartCommand::ReadMessage);
    const Bytes reply = Reply(12, Bytes(24, 0));
    receiver.Sent(*queue.PeekHead(), now);
    receiver.Feed(reply.data(), 10, now + 100, kReplyWaitMs);
    EXPECT_TRUE(receiver.Awaiting());
    receiver.Feed(reply.data() + 10, 5, now + kReplyWaitMs + 1, kReplyWaitMs);
    EXPECT_FALSE(receiver.Awaiting());
    // The rest of the cut reply, arriving later, completes nothing.
    receiver.Feed(reply.data() + 15, static_cast<int>(reply.size()) - 15, now + 700, kReplyWaitMs);
    EXPECT_EQ(Pending().size(), 1u);
}
} // namespace

// The gauge's answer to one request, without a line: the forced response codes, the scope of
// a fault, the faults that wait for their own command, the live readings and the line noise.

#include "GaugeLine.h"

#include "link/CommandSet.h"
#include "sim/GaugeCommands.h"
#include "sim/ReplyToRequest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace dorvane::link;
using namespace dorvane::sim;

namespace
{
// The frame as the gauge takes it from the line.
RequestFrame Taken(const Bytes& bytes)
{
    RequestAssembler assembler;
    for (const std::uint8_t byte : bytes)
        if (assembler.Feed(byte))
            return assembler.Frame();
    ADD_FAILURE() << "not a whole request frame";
    return {};
}

struct Gauge
{
    GaugeStore store = InitialGaugeStore();
    LineFaults faults;

    RequestReply Ask(std::uint8_t command, const Bytes& data = {},
                     const std::optional<LiveReadings>& sensed = std::nullopt)
    {
        return ReplyToRequest(store, faults, Taken(LongRequest(command, data)), sensed);
    }

    // The one frame of a reply (a failure when there is not exactly one).
    ParsedReply Frame(std::uint8_t command, const Bytes& data = {})
    {
        const std::vector<ParsedReply> frames = ParseFrames(Ask(command, data).bytes);
        EXPECT_EQ(frames.size(), 1u) << "to " << int(command);
        return frames.empty() ? ParsedReply{} : frames[0];
    }
};

std::string MessageOf(const GaugeStore& store)
{
    return {store.image.message, store.image.message + kMessageBytes};
}

// A forced code that does not carry the request out leaves the store as it was and sends no
// data; a warning rides on a request the gauge carried out, and never hides the gauge's own
// refusal.
TEST(ReplyToRequest, ForcedResponseCodeDecidesWhatIsCarriedOut)
{
    const Bytes newMessage(kMessageBytes, 0x55);
    struct Case
    {
        const char* name;
        std::uint8_t forced;
        std::uint8_t command;
        Bytes data;
        std::uint8_t code; // in the reply
        bool dataSent;
        bool changed; // the store
    };
    const Case cases[] = {
        {"a warning on a write", 8, 17, newMessage, 8, true, true},
        {"a warning on a read", 31, 12, {}, 31, true, false},
        {"a refusal of a write", 16, 17, newMessage, 16, false, false},
        {"a refusal of a read", 7, 12, {}, 7, false, false},
        {"a garbled write", 0x82, 17, newMessage, 0x82, false, false},
        {"a warning on address 64", 8, 6, {64}, kResponseInvalidSelection, false, false},
        {"a warning on too short a write", 8, 17, {1, 2}, kResponseTooFewDataBytes, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Gauge gauge;
        const GaugeStore before = gauge.store;
        gauge.faults.SetResponseCode(c.forced, 1);
        const ParsedReply reply = gauge.Frame(c.command, c.data);
        EXPECT_TRUE(reply.checkByteOk);
        EXPECT_EQ(reply.responseCode, c.code);
        EXPECT_EQ(!reply.data.empty(), c.dataSent);
        EXPECT_EQ(MessageOf(gauge.store) != MessageOf(before), c.changed);
        EXPECT_EQ(gauge.store.pollingAddress, before.pollingAddress);
        EXPECT_EQ(gauge.faults.ResponseCode().code, 0) << "used up";
    }
}

// A fault spoils only the replies of its scope, counted from when it was switched; a wrong
// check byte marks a spoilt reply, a forced code 16 a coded one.
TEST(ReplyToRequest, FaultsAndCodesSpoilOnlyTheRepliesOfTheirScope)
{
    struct Case
    {
        const char* name;
        void (*arrange)(LineFaults&);
        std::vector<std::uint8_t> commands;
        std::vector<bool> spoilt;
    };
    const Case cases[] = {
        {"on for one command",
         [](LineFaults& f) { f.Set(GaugeFault::WrongCheckByte, true, {.command = 13}); },
         {12, 13, 12, 13},
         {false, true, false, true}},
        {"on for one reply in three",
         [](LineFaults& f) { f.Set(GaugeFault::WrongCheckByte, true, {.every = 3}); },
         {12, 12, 12, 12, 12, 12, 12},
         {true, false, false, true, false, false, true}},
        {"the next two replies",
         [](LineFaults& f) { f.Arm(GaugeFault::WrongCheckByte, 2); },
         {12, 13, 12, 13},
         {true, true, false, false}},
        {"two of every other reply to one command",
         [](LineFaults& f) { f.Arm(GaugeFault::WrongCheckByte, 2, {.command = 13, .every = 2}); },
         {13, 12, 13, 13, 12, 13, 13},
         {true, false, false, true, false, false, false}},
        {"a code for the next reply to one command",
         [](LineFaults& f) { f.SetResponseCode(16, 1, {.command = 13}); },
         {12, 13, 13},
         {false, true, false}},
        {"a code on every other reply",
         [](LineFaults& f) { f.SetResponseCode(16, kUntilOff, {.every = 2}); },
         {12, 12, 13, 13},
         {true, false, true, false}},
        {"switched off",
         [](LineFaults& f)
         {
             f.Set(GaugeFault::WrongCheckByte, true);
             f.SetResponseCode(16, kUntilOff);
             f.Clear();
         },
         {12, 13},
         {false, false}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.commands.size(), c.spoilt.size());
        Gauge gauge;
        c.arrange(gauge.faults);
        for (std::size_t i = 0; i < c.commands.size(); ++i)
        {
            const ParsedReply reply = gauge.Frame(c.commands[i]);
            EXPECT_EQ(!reply.checkByteOk || reply.responseCode == 16, c.spoilt[i])
                << "reply " << i << " to " << int(c.commands[i]);
        }
    }
}

// Faults that only make sense on one reply wait for it: an armed fault is not used up by the
// replies before.
TEST(ReplyToRequest, FaultsOfOneCommandWaitForIt)
{
    Bytes point(17, 0);
    point[0] = 3;
    struct Case
    {
        GaugeFault fault;
        std::uint8_t command;
        Bytes data;
    };
    const Case cases[] = {
        {GaugeFault::WrongBlockCrc, 153, {}},
        {GaugeFault::PointIndex40, 155, {3}},
        {GaugeFault::KeepsOldValues, 154, point},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(GaugeFaultName(c.fault)));
        Gauge gauge;
        gauge.store.image.points[3].weight = 1234.5f;
        Gauge unspoilt = gauge;
        const Bytes clean = unspoilt.Frame(c.command, c.data).data;
        gauge.faults.Arm(c.fault, 1);
        for (std::uint8_t other : {0, 12, 151, 159})
            gauge.Frame(other);
        EXPECT_NE(gauge.faults[c.fault].setting.replies, 0) << "still armed";
        const ParsedReply spoilt = gauge.Frame(c.command, c.data);
        EXPECT_TRUE(spoilt.checkByteOk);
        EXPECT_EQ(spoilt.responseCode, kResponseOk);
        EXPECT_EQ(gauge.faults[c.fault].setting.replies, 0) << "used up";
        if (c.fault == GaugeFault::KeepsOldValues)
            EXPECT_EQ(gauge.store.image.points[3].weight, 1234.5f) << "the write was not kept";
        else
            EXPECT_NE(spoilt.data, clean);
    }
}

// The live readings go out as the sensors read them when asked, and the gauge keeps them;
// without a reading, or when it does not carry the request out, the held ones stay.
TEST(ReplyToRequest, LiveReadingsAreTheSensorsReadingWhenCarriedOut)
{
    LiveReadings held;
    held.strainCode = 8000.0f;
    held.liveValue3 = 100.0f;
    LiveReadings sensed;
    sensed.strainCode = 9000.0f;
    sensed.liveValue3 = 600.0f;
    struct Case
    {
        const char* name;
        std::optional<LiveReadings> sensed;
        std::uint8_t forced;
        std::optional<float> sentStrain; // nothing: no data
        float keptStrain;
    };
    const Case cases[] = {
        {"a reading", sensed, 0, 9000.0f, 9000.0f},
        {"no reading", std::nullopt, 0, 8000.0f, 8000.0f},
        {"a reading with a warning", sensed, 8, 9000.0f, 9000.0f},
        {"a reading, refused", sensed, 16, std::nullopt, 8000.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Gauge gauge;
        gauge.store.image.live = held;
        gauge.faults.SetResponseCode(c.forced, 1);
        const std::vector<ParsedReply> frames =
            ParseFrames(gauge.Ask(HartCommand::ReadLiveReadings, {}, c.sensed).bytes);
        ASSERT_EQ(frames.size(), 1u);
        if (c.sentStrain)
        {
            ASSERT_EQ(frames[0].data.size(), 24u);
            EXPECT_EQ(FloatAt(frames[0].data, 0), *c.sentStrain);
        }
        else
        {
            EXPECT_TRUE(frames[0].data.empty());
        }
        EXPECT_EQ(gauge.store.image.live.strainCode, c.keptStrain);
    }
}

// Line noise replaces the share of reply bytes it is set to, each by another byte, in a
// sequence a seed repeats.
TEST(ReplyToRequest, LineNoiseReplacesItsShareOfTheBytesAndRepeatsFromASeed)
{
    const Bytes clean = Gauge().Ask(12).bytes;
    struct Case
    {
        double percent;
        std::size_t fewest; // bytes changed
        std::size_t most;
    };
    for (const Case c :
         {Case{0, 0, 0}, Case{100, clean.size(), clean.size()}, Case{50, 1, clean.size() - 1}})
    {
        SCOPED_TRACE(c.percent);
        Bytes noisy[2];
        for (Bytes& bytes : noisy)
        {
            Gauge gauge;
            gauge.faults.lineNoisePercent = c.percent;
            gauge.faults.lineRandom.seed(7);
            bytes = gauge.Ask(12).bytes;
        }
        EXPECT_EQ(noisy[0], noisy[1]) << "the same seed, the same noise";
        ASSERT_EQ(noisy[0].size(), clean.size());
        std::size_t changed = 0;
        for (std::size_t i = 0; i < clean.size(); ++i)
            changed += noisy[0][i] != clean[i];
        EXPECT_GE(changed, c.fewest);
        EXPECT_LE(changed, c.most);
    }
}
} // namespace

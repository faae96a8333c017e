// The control lines of dorvane-gauge-sim, applied to a gauge that is not started.

#include "sim/ControlLine.h"
#include "sim/SimulatedGauge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace dorvane::link;
using namespace dorvane::sim;

using Bytes = std::vector<std::uint8_t>;

// Every case runs on one gauge in order, so refused lines that follow good ones must leave the
// settings alone: "weight 15x" comes after "weight 1500", and the weight is still 1500 at the end.
TEST(ControlLine, CarriesOutGoodLinesAndRefusesBadOnes)
{
    struct Case
    {
        const char* line;
        // Done for applied lines, blank lines and comments, Refused for bad ones, Quit for "quit";
        // a refused line must also start its reply with "error: ".
        ControlOutcome outcome;
    } cases[] = {
        {"weight 1500", ControlOutcome::Done},
        {"  temperature\t-12.5 ", ControlOutcome::Done},
        {"noise 0.5", ControlOutcome::Done},
        {"firmware 13", ControlOutcome::Done},
        {"address 7", ControlOutcome::Done},
        {"fault cut-reply on", ControlOutcome::Done},
        {"fault wrong-block-crc once", ControlOutcome::Done},
        {"pacing on 40", ControlOutcome::Done},
        {"", ControlOutcome::Done},
        {"# a comment", ControlOutcome::Done},
        {"weight", ControlOutcome::Refused},
        {"weight 15x", ControlOutcome::Refused},
        {"weight 1,5", ControlOutcome::Refused},
        {"temperature nan", ControlOutcome::Refused},
        {"noise -1", ControlOutcome::Refused},
        {"firmware 256", ControlOutcome::Refused},
        {"address 64", ControlOutcome::Refused},
        {"fault no-such-fault on", ControlOutcome::Refused},
        {"fault silence maybe", ControlOutcome::Refused},
        {"pacing sometimes", ControlOutcome::Refused},
        {"launch", ControlOutcome::Refused},
        {"quit", ControlOutcome::Quit},
    };
    // Never started, so only the settings the lines change are tested, not anything sent on a
    // line.
    SimulatedGauge gauge;
    for (const Case& c : cases)
    {
        std::string reply;
        // The reply is added to the failure message, so a wrong outcome shows the gauge's own
        // explanation.
        EXPECT_EQ(ApplyControlLine(gauge, c.line, reply), c.outcome) << c.line << ": " << reply;
        if (c.outcome == ControlOutcome::Refused)
        {
            // rfind from position 0 can only match at the start, so this checks a prefix and
            // returns 0 only when the reply begins with "error: ".
            EXPECT_EQ(reply.rfind("error: ", 0), 0u) << c.line;
        }
    }
    // Exact comparison works because 1500, -12.5 and 0.5 are exactly representable as doubles.
    EXPECT_EQ(gauge.Weight(), 1500.0);
    EXPECT_EQ(gauge.Temperature(), -12.5);
    EXPECT_EQ(gauge.Noise(), 0.5);
    const GaugeStore store = gauge.Store();
    EXPECT_EQ(store.image.identity.softwareRev, 13);
    EXPECT_EQ(store.pollingAddress, 7);
    // "on" and "once" both leave a fault active; Silence was only named by the refused "maybe"
    // line.
    EXPECT_TRUE(gauge.FaultActive(GaugeFault::CutReply));
    EXPECT_TRUE(gauge.FaultActive(GaugeFault::WrongBlockCrc));
    EXPECT_FALSE(gauge.FaultActive(GaugeFault::Silence));
    // "pacing on 40" both switches pacing on and sets a 40 ms turnaround.
    EXPECT_TRUE(gauge.Paced());
    EXPECT_EQ(gauge.TurnaroundMs(), 40);

    std::string reply;
    ApplyControlLine(gauge, "status", reply);
    EXPECT_NE(reply.find("weight 1500 g, temperature -12.5 C"), std::string::npos) << reply;
    ApplyControlLine(gauge, "fault clear", reply);
    // "fault clear" must switch off every fault that AllGaugeFaults lists.
    for (GaugeFault fault : AllGaugeFaults())
        EXPECT_FALSE(gauge.FaultActive(fault)) << GaugeFaultName(fault);
}

// The lines that narrow a fault to one command and one reply in N, hold replies back, force a
// response code or spoil reply bytes: what they set, and what they refuse.
TEST(ControlLine, ScopedFaultsResponseCodesLateRepliesAndLineNoise)
{
    SimulatedGauge gauge;
    std::string reply;
    const auto apply = [&](const char* line) { return ApplyControlLine(gauge, line, reply); };

    // "on" without a count lasts until switched off (kUntilOff); 155 scopes it to that command and
    // "every 3" to one reply in three.
    ASSERT_EQ(apply("fault double-reply on 155 every 3"), ControlOutcome::Done) << reply;
    FaultSetting f = gauge.Fault(GaugeFault::DoubleReply);
    EXPECT_EQ(f.replies, kUntilOff);
    EXPECT_EQ(f.scope.command, 155);
    EXPECT_EQ(f.scope.every, 3);

    // The scope words may come in any order: "times 4" comes before the command here and limits
    // the fault to four replies.
    ASSERT_EQ(apply("fault point-index-40 on times 4 155"), ControlOutcome::Done) << reply;
    f = gauge.Fault(GaugeFault::PointIndex40);
    EXPECT_EQ(f.replies, 4);
    EXPECT_EQ(f.scope.command, 155);

    // The delay in milliseconds comes first, then the scope, and setting it also switches the
    // LateReply fault on.
    ASSERT_EQ(apply("late-reply 450 154 every 2"), ControlOutcome::Done) << reply;
    EXPECT_EQ(gauge.LateReplyDelay(), std::chrono::milliseconds(450));
    EXPECT_EQ(gauge.Fault(GaugeFault::LateReply).scope.command, 154);
    EXPECT_TRUE(gauge.FaultActive(GaugeFault::LateReply));

    // The code may be written in hex, and "times 1" limits it to the next reply.
    ASSERT_EQ(apply("response-code 0x82 158 times 1"), ControlOutcome::Done) << reply;
    ResponseCodeSetting code = gauge.ResponseCode();
    EXPECT_EQ(code.code, 0x82);
    EXPECT_EQ(code.replies, 1);
    EXPECT_EQ(code.scope.command, 158);

    ASSERT_EQ(apply("line-noise 1.5 seed 7"), ControlOutcome::Done) << reply;
    EXPECT_EQ(gauge.LineNoise(), 1.5);

    // Refused: every 0, command 256, both once and times, two commands, a missing or extra value,
    // code 300, every without a number, noise over 100, a negative seed and a decimal comma.
    for (const char* bad :
         {"fault silence on every 0", "fault silence on 256", "fault silence once times 2",
          "fault silence on 12 13", "late-reply", "late-reply 1 2 3", "response-code 300",
          "response-code 5 every", "line-noise 101", "line-noise 1 seed -1", "line-noise 1,5"})
    {
        EXPECT_EQ(apply(bad), ControlOutcome::Refused) << bad;
        EXPECT_EQ(reply.rfind("error: ", 0), 0u) << bad;
    }

    // "fault clear" also resets the late reply, the forced response code and the line noise.
    ASSERT_EQ(apply("fault clear"), ControlOutcome::Done);
    EXPECT_FALSE(gauge.FaultActive(GaugeFault::DoubleReply));
    EXPECT_FALSE(gauge.FaultActive(GaugeFault::LateReply));
    EXPECT_EQ(gauge.ResponseCode().code, 0);
    EXPECT_EQ(gauge.LineNoise(), 0.0);
}

// Gauges added to the line: what "gauge add" stores, what it refuses, and the list.
TEST(ControlLine, GaugesOnTheLine)
{
    SimulatedGauge gauge;
    std::string reply;
    const auto apply = [&](const char* line) { return ApplyControlLine(gauge, line, reply); };

    // Tag and message are uppercased, the message keeps its inner double space but not the
    // trailing one, and the six hex digits become the last three bytes of the long address after
    // e0 e1.
    ASSERT_EQ(apply("gauge add 3 0192a7 lt-203 Tank  3, north "), ControlOutcome::Done) << reply;
    EXPECT_EQ(reply, "ok: gauge 2: address 3, long address e0 e1 01 92 a7, tag \"LT-203\", "
                     "message \"TANK  3, NORTH\"");
    // With no tag or message the defaults are used, and the message carries the gauge's number.
    ASSERT_EQ(apply("gauge add 7 0192B8"), ControlOutcome::Done) << reply;
    EXPECT_EQ(reply, "ok: gauge 3: address 7, long address e0 e1 01 92 b8, tag \"LT-103\", "
                     "message \"SIMULATED GAUGE 3\"");
    // A long address already in use is accepted with a warning that the earlier gauge answers it.
    ASSERT_EQ(apply("gauge add 5 019205"), ControlOutcome::Done) << reply;
    EXPECT_NE(reply.find("the same long address as gauge 1: long frames are answered by gauge 1"),
              std::string::npos)
        << reply;
    ASSERT_EQ(apply("gauge add 7 0192c9"), ControlOutcome::Done) << reply;
    EXPECT_NE(reply.find("polling address 7 is gauge 3's too: gauge 3 answers it"),
              std::string::npos)
        << reply;

    // The gauge first on the line plus the four added ones; index 1 is gauge 2.
    const std::vector<GaugeStore> gauges = gauge.Gauges();
    ASSERT_EQ(gauges.size(), 5u);
    EXPECT_EQ(gauges[1].pollingAddress, 3);
    EXPECT_EQ(Bytes(gauges[1].image.identity.deviceId, gauges[1].image.identity.deviceId + 3),
              (Bytes{0x01, 0x92, 0xA7}));
    // TagText pads the tag with spaces to eight characters.
    EXPECT_EQ(TagText(gauges[1].image), "LT-203  ");

    // Refused: missing parts, address 64, five or non-hex digits, a nine-character tag, braces, a
    // 33-character message, removing gauge 1 or one that is not there, and an unknown word.
    for (const char* bad :
         {"gauge", "gauge add", "gauge add 64 0192a7", "gauge add 3", "gauge add 3 0192a",
          "gauge add 3 0192ag", "gauge add 3 0192a7 LONGTAG12", "gauge add 3 0192a7 T {braces}",
          "gauge add 3 0192a7 T 123456789012345678901234567890123", "gauge remove 1",
          "gauge remove 9", "gauge drop 2"})
    {
        EXPECT_EQ(apply(bad), ControlOutcome::Refused) << bad;
        EXPECT_EQ(reply.rfind("error: ", 0), 0u) << bad;
    }
    EXPECT_EQ(gauge.Gauges().size(), 5u) << "a refused line adds nothing";

    // Removing gauge 2 renumbers the rest, so the old gauge 3 (address 7) becomes gauge 2.
    ASSERT_EQ(apply("gauge remove 2"), ControlOutcome::Done) << reply;
    ASSERT_EQ(apply("gauges"), ControlOutcome::Done);
    EXPECT_EQ(reply.rfind("gauge 1: address 0, long address e0 e1 01 92 05", 0), 0u) << reply;
    EXPECT_NE(reply.find("\ngauge 2: address 7, long address e0 e1 01 92 b8"), std::string::npos)
        << "the later gauges moved up: " << reply;
    ApplyControlLine(gauge, "status", reply);
    EXPECT_NE(reply.find("also on the line: gauge 2: address 7"), std::string::npos) << reply;
    // "gauge clear" removes every added gauge and keeps the first.
    ASSERT_EQ(apply("gauge clear"), ControlOutcome::Done);
    EXPECT_EQ(gauge.Gauges().size(), 1u);
}

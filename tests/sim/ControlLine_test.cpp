// The control lines of dorvane-gauge-sim, applied to a gauge that is not started.

#include "sim/ControlLine.h"
#include "sim/SimulatedGauge.h"

#include <gtest/gtest.h>

TEST(ControlLine, CarriesOutGoodLinesAndRefusesBadOnes)
{
    struct Case
    {
        const char* line;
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
    SimulatedGauge gauge;
    for (const Case& c : cases)
    {
        std::string reply;
        EXPECT_EQ(ApplyControlLine(gauge, c.line, reply), c.outcome) << c.line << ": " << reply;
        if (c.outcome == ControlOutcome::Refused)
        {
            EXPECT_EQ(reply.rfind("error: ", 0), 0u) << c.line;
        }
    }
    EXPECT_EQ(gauge.Weight(), 1500.0);
    EXPECT_EQ(gauge.Temperature(), -12.5);
    EXPECT_EQ(gauge.Noise(), 0.5);
    const GaugeStore store = gauge.Store();
    EXPECT_EQ(store.image.identity.softwareRev, 13);
    EXPECT_EQ(store.pollingAddress, 7);
    EXPECT_TRUE(gauge.FaultActive(GaugeFault::CutReply));
    EXPECT_TRUE(gauge.FaultActive(GaugeFault::WrongBlockCrc));
    EXPECT_FALSE(gauge.FaultActive(GaugeFault::Silence));
    EXPECT_TRUE(gauge.Paced());
    EXPECT_EQ(gauge.TurnaroundMs(), 40);

    std::string reply;
    ApplyControlLine(gauge, "status", reply);
    EXPECT_NE(reply.find("weight 1500 g, temperature -12.5 C"), std::string::npos) << reply;
    ApplyControlLine(gauge, "fault clear", reply);
    for (GaugeFault fault : AllGaugeFaults())
        EXPECT_FALSE(gauge.FaultActive(fault)) << GaugeFaultName(fault);
}

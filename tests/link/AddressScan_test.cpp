// The polling-address scan over a pseudo-terminal against the simulated gauge with several
// gauges on its line: what it finds, garbled and foreign replies, a gauge at two addresses,
// a cancel in the middle and a line without a gauge.

#include "link/AddressScan.h"
#include "link/SerialTransport.h"
#include "sim/SimulatedGauge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace dorvane::link;
using namespace dorvane::sim;

namespace
{
class ScanOnLine : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(gauge.Start()) << gauge.LastError(); }

    ScanResult Scan(int lastAddress)
    {
        AddressScan scan;
        return scan.Run(gauge.SlavePath(), lastAddress, Hooks());
    }

    AddressScan::Hooks Hooks()
    {
        AddressScan::Hooks hooks;
        hooks.progress = [this](int n, int count)
        {
            std::lock_guard guard(lock);
            progress.emplace_back(n, count);
            progressed.notify_all();
        };
        hooks.log = [this](const LinkEvent& event)
        {
            std::lock_guard guard(lock);
            events.push_back(event);
        };
        hooks.found = [this](const FoundGauge& gauge)
        {
            std::lock_guard guard(lock);
            found.push_back(gauge);
        };
        return hooks;
    }

    // Log lines of this kind and command whose frame's hex dump begins with framePrefix.
    int EventsOf(LinkEventKind kind, int command = -1, const std::string& framePrefix = {})
    {
        std::lock_guard guard(lock);
        return static_cast<int>(std::count_if(
            events.begin(), events.end(),
            [&](const LinkEvent& e)
            {
                return e.kind == kind && (command < 0 || e.command == command) &&
                       FrameCodec::HexDump(e.frame.data(), static_cast<int>(e.frame.size()))
                               .rfind(framePrefix, 0) == 0;
            }));
    }

    std::size_t RequestsFor(std::uint8_t command) const
    {
        const std::vector<ReceivedRequest> taken = gauge.Requests();
        return static_cast<std::size_t>(std::count_if(taken.begin(), taken.end(),
                                                      [&](const ReceivedRequest& r)
                                                      { return r.command == command; }));
    }

    SimulatedGauge gauge;
    std::mutex lock;
    std::condition_variable progressed;
    std::vector<std::pair<int, int>> progress;
    std::vector<LinkEvent> events;
    std::vector<FoundGauge> found;
};

std::vector<int> Addresses(const ScanResult& result)
{
    std::vector<int> addresses;
    for (const FoundGauge& g : result.gauges)
        addresses.push_back(g.pollingAddress);
    return addresses;
}
} // namespace

// Gauges at 0, 3 and 15 are found by the narrow scan with their identities and texts, asked in
// the link's own frames; the one at 40 only by the wide scan.
TEST_F(ScanOnLine, FindsEveryGaugeOfTheRangeWithItsTexts)
{
    gauge.AddGauge(OtherGaugeStore(3, {0x01, 0x92, 0xA7}, "LT-203", "TANK 3"));
    gauge.AddGauge(OtherGaugeStore(15, {0x01, 0x92, 0xB8}, "LT-215", "TANK 15, NORTH"));
    gauge.AddGauge(OtherGaugeStore(40, {0x01, 0x92, 0xC9}, "LT-240", "FAR"));

    const ScanResult narrow = Scan(AddressScan::kNarrowLastAddress);
    EXPECT_FALSE(narrow.cancelled);
    EXPECT_FALSE(narrow.portError.Failed());
    EXPECT_EQ(narrow.addressCount, 16);
    EXPECT_EQ(narrow.addressesAsked, 16);
    EXPECT_TRUE(narrow.unidentified.empty());
    ASSERT_EQ(Addresses(narrow), (std::vector<int>{0, 3, 15}));
    const FoundGauge& first = narrow.gauges[0];
    EXPECT_EQ(first.longAddress, (std::array<std::uint8_t, 5>{0xE0, 0xE1, 0x01, 0x92, 0x05}));
    EXPECT_EQ(first.identity, gauge.Store().image.identity);
    EXPECT_EQ(first.tag, "LT-101");
    EXPECT_EQ(first.message, "SIMULATED GAUGE");
    EXPECT_EQ(LongAddressText(narrow.gauges[2].longAddress), "e0 e1 01 92 b8");
    EXPECT_EQ(narrow.gauges[2].tag, "LT-215");
    EXPECT_EQ(narrow.gauges[2].message, "TANK 15, NORTH");
    for (const FoundGauge& g : narrow.gauges)
        EXPECT_TRUE(g.sameLongAddressAt.empty());
    EXPECT_EQ(found, narrow.gauges) << "each gauge was handed on as it was read";

    std::vector<std::pair<int, int>> expected;
    for (int n = 1; n <= 16; ++n)
        expected.emplace_back(n, 16);
    EXPECT_EQ(progress, expected);

    // The link's log lines; the short frame to address 0 and the long ones to its long address.
    EXPECT_EQ(EventsOf(LinkEventKind::Sent, 0, "02 80 00 00 82 "), 1);
    EXPECT_EQ(EventsOf(LinkEventKind::Sent, 0), 16);
    EXPECT_EQ(EventsOf(LinkEventKind::Received, 0, "06 80 00 11 00 00 fe e0 e1 05 "), 1);
    EXPECT_EQ(EventsOf(LinkEventKind::Sent, 13, "82 e0 e1 01 92 05 0d 00 "), 1);
    EXPECT_EQ(EventsOf(LinkEventKind::Received, 13), 3);
    EXPECT_EQ(EventsOf(LinkEventKind::Received, 12), 3);
    EXPECT_EQ(RequestsFor(0), 3u);
    EXPECT_EQ(gauge.Counters().otherAddress, 13u) << "one request to every other address";

    progress.clear();
    const ScanResult wide = Scan(AddressScan::kWideLastAddress);
    EXPECT_EQ(wide.addressCount, 64);
    EXPECT_EQ(wide.addressesAsked, 64);
    ASSERT_EQ(Addresses(wide), (std::vector<int>{0, 3, 15, 40}));
    EXPECT_EQ(wide.gauges[3].message, "FAR");
    ASSERT_EQ(progress.size(), 64u);
    EXPECT_EQ(progress.back(), std::make_pair(64, 64));
}

// A garbled reply is asked once more; one that stays garbled leaves its address unidentified.
// A sound reply for another address is no answer. Texts that cannot be read stay unread.
TEST_F(ScanOnLine, GarbledAndForeignReplies)
{
    struct Case
    {
        const char* what;
        GaugeFault fault;
        int command;
        int replies;       // how many replies it spoils
        bool listed;       // the gauge at 0 is found
        bool unidentified; // address 0 is reported as unidentified
        bool tagRead;
        bool messageRead;
        LinkEventKind line;      // the log line that says what happened
        const char* framePrefix; // the start of its frame
        int requestsAt0;  // command 0 requests sent
    };
    const Case cases[] = {
        {"check byte, once", GaugeFault::WrongCheckByte, 0, 1, true, false, true, true,
         LinkEventKind::CheckByteFailed, "06 80 00 ", 2},
        {"flipped bit, once", GaugeFault::FlippedBit, 13, 1, true, false, true, true,
         LinkEventKind::CheckByteFailed, "86 e0 e1 01 92 05 0d ", 1},
        {"cut reply, once", GaugeFault::CutReply, 12, 1, true, false, true, true,
         LinkEventKind::ScanCut, "86 e0 ", 1},
        {"check byte, twice", GaugeFault::WrongCheckByte, 0, 2, false, true, false, false,
         LinkEventKind::CheckByteFailed, "", 2},
        {"cut reply, twice", GaugeFault::CutReply, 13, 2, true, false, false, true,
         LinkEventKind::ScanCut, "", 1},
        {"another address", GaugeFault::WrongAddress, 0, kUntilOff, false, false, false, false,
         LinkEventKind::ScanOtherAddress, "06 81 00 ", 1},
        {"another long address", GaugeFault::WrongAddress, 12, kUntilOff, true, false, true, false,
         LinkEventKind::ScanOtherAddress, "86 e0 e1 01 92 06 0c ", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        gauge.ClearFaults();
        gauge.ClearRequests();
        events.clear();
        if (c.replies == kUntilOff)
            gauge.SetFault(c.fault, true, {c.command});
        else
            gauge.ArmFault(c.fault, c.replies, {c.command});

        const ScanResult result = Scan(0);
        EXPECT_EQ(result.addressesAsked, 1);
        EXPECT_EQ(result.unidentified,
                  c.unidentified ? std::vector<std::uint8_t>{0} : std::vector<std::uint8_t>{});
        ASSERT_EQ(result.gauges.size(), c.listed ? 1u : 0u);
        if (c.listed)
        {
            EXPECT_EQ(result.gauges[0].tag.has_value(), c.tagRead);
            EXPECT_EQ(result.gauges[0].message.has_value(), c.messageRead);
        }
        EXPECT_EQ(EventsOf(c.line, c.command, c.framePrefix), c.replies == 2 ? 2 : 1);
        EXPECT_EQ(EventsOf(LinkEventKind::Sent, 0), c.requestsAt0);
    }

    // The gauge's own report of a garbled request is asked once more too.
    gauge.ClearFaults();
    events.clear();
    gauge.SetResponseCode(0x82, 1, {12});
    const ScanResult result = Scan(0);
    ASSERT_EQ(result.gauges.size(), 1u);
    EXPECT_EQ(result.gauges[0].message, "SIMULATED GAUGE");
    EXPECT_EQ(EventsOf(LinkEventKind::GarbledRequest, 12), 1);
    EXPECT_EQ(EventsOf(LinkEventKind::Sent, 12), 2);
}

// One gauge at two polling addresses is listed at both, each naming the other; its texts are
// read once, by its long address.
TEST_F(ScanOnLine, AGaugeAnsweringAtTwoAddressesIsListedTwice)
{
    GaugeStore twin = gauge.Store();
    twin.pollingAddress = 5;
    gauge.AddGauge(twin);
    gauge.AddGauge(OtherGaugeStore(2, {0x01, 0x92, 0xA7}, "LT-202", "TANK 2"));

    const ScanResult result = Scan(7);
    ASSERT_EQ(Addresses(result), (std::vector<int>{0, 2, 5}));
    const FoundGauge& at0 = result.gauges[0];
    const FoundGauge& at5 = result.gauges[2];
    EXPECT_EQ(at0.longAddress, at5.longAddress);
    EXPECT_EQ(at0.sameLongAddressAt, std::vector<std::uint8_t>{5});
    EXPECT_EQ(at5.sameLongAddressAt, std::vector<std::uint8_t>{0});
    EXPECT_TRUE(result.gauges[1].sameLongAddressAt.empty());
    EXPECT_EQ(at5.tag, "LT-101");
    EXPECT_EQ(at5.message, "SIMULATED GAUGE");
    EXPECT_EQ(RequestsFor(13), 2u) << "one tag read for each long address";
}

// A cancel from another thread ends the scan in the middle of its wait; what was found stays,
// and the port is free again at once.
TEST_F(ScanOnLine, CancelEndsTheScanAndFreesThePort)
{
    gauge.AddGauge(OtherGaugeStore(1, {0x01, 0x92, 0xA7}, "LT-201", "TANK 1"));
    AddressScan scan;
    ScanResult result;
    {
        std::jthread worker([&](std::stop_token stop)
                            { result = scan.Run(gauge.SlavePath(), 15, Hooks(), stop); });
        std::unique_lock guard(lock);
        ASSERT_TRUE(progressed.wait_for(guard, std::chrono::seconds(30),
                                        [&] { return progress.size() >= 4; }));
    } // the jthread asks to stop and joins
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(scan.Cancelled());
    EXPECT_GE(result.addressesAsked, 4);
    EXPECT_LT(result.addressesAsked, 16);
    EXPECT_EQ(Addresses(result), (std::vector<int>{0, 1}));
    EXPECT_FALSE(result.portError.Failed());

    SerialTransport port;
    EXPECT_TRUE(port.OpenPort(gauge.SlavePath())) << port.LastError();
    port.ClosePort();

    // Cancelled before it starts: nothing is sent.
    gauge.ClearRequests();
    AddressScan early;
    early.Cancel();
    const ScanResult none = early.Run(gauge.SlavePath(), 15);
    EXPECT_TRUE(none.cancelled);
    EXPECT_EQ(none.addressesAsked, 0);
    EXPECT_EQ(gauge.Counters().otherAddress + gauge.Counters().requests, 0u);
}

// A line where nothing answers: every address is asked, nothing is found. A port that does not
// open says why.
TEST_F(ScanOnLine, NoGaugeAtAllAndNoPort)
{
    gauge.SetFault(GaugeFault::Silence, true);
    const ScanResult result = Scan(AddressScan::kNarrowLastAddress);
    EXPECT_TRUE(result.gauges.empty());
    EXPECT_TRUE(result.unidentified.empty());
    EXPECT_EQ(result.addressesAsked, 16);
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(EventsOf(LinkEventKind::Sent, 0), 16);
    EXPECT_EQ(EventsOf(LinkEventKind::Received), 0);

    AddressScan scan;
    const ScanResult missing = scan.Run("/dev/no-such-modem", 15);
    EXPECT_EQ(missing.addressesAsked, 0);
    EXPECT_EQ(missing.portError, (PortError{PortErrorKind::Open, "/dev/no-such-modem", ENOENT}));
    EXPECT_TRUE(missing.gauges.empty());
}

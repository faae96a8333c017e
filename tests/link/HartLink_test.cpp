// The link engine over a pseudo-terminal against the simulated gauge, end to end: the connect
// course, writes and saves, bad replies, a lost port, and the link's threads. The status
// machine step by step is in ScriptedLink_test.cpp.

#include "link/CommandSet.h"
#include "link/Encodings.h"
#include "link/HartLink.h"
#include "base/TextFormat.h"
#include "sim/SimulatedGauge.h"
#include "support/LinkUnderTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace dorvane::base;
using namespace dorvane::link;
using namespace dorvane::sim;
using namespace dorvane::test;

namespace
{
using namespace std::chrono_literals;

// Points are compared up to `points` (the gauge keeps old points beyond what it was sent).
void ExpectSameImage(const DeviceImage& got, const DeviceImage& want, int points = kPointCapacity)
{
    EXPECT_EQ(0, std::memcmp(&got.identity, &want.identity, sizeof got.identity));
    EXPECT_EQ(0, std::memcmp(got.message, want.message, sizeof got.message));
    EXPECT_EQ(0, std::memcmp(got.tag, want.tag, sizeof got.tag));
    EXPECT_EQ(0, std::memcmp(got.descriptor, want.descriptor, sizeof got.descriptor));
    EXPECT_EQ(DateText(got.date), DateText(want.date));
    EXPECT_EQ(FinalAssemblyNumberValue(got), FinalAssemblyNumberValue(want));
    const DeviceParams& p = got.params;
    const DeviceParams& q = want.params;
    EXPECT_EQ(
        std::vector<float>({p.displacerDiameter, p.displacerMass, p.displacerLength,
                            p.liquidDensity, p.gasDensity, p.level0Weight, p.level100Weight}),
        std::vector<float>({q.displacerDiameter, q.displacerMass, q.displacerLength,
                            q.liquidDensity, q.gasDensity, q.level0Weight, q.level100Weight}));
    const CalibrationBlock& a = got.calibration;
    const CalibrationBlock& b = want.calibration;
    EXPECT_EQ(std::vector<int>(
                  {a.pointCount, a.header1, a.header2, a.calibDay, a.calibMonth, a.calibYear}),
              std::vector<int>(
                  {b.pointCount, b.header1, b.header2, b.calibDay, b.calibMonth, b.calibYear}));
    EXPECT_EQ(std::vector<float>({a.maxDiscrepancy, a.blockReserved, a.K0, a.K1, a.K2, a.K3, a.K4,
                                  a.auxValue0, a.auxValue1, a.auxValue2}),
              std::vector<float>({b.maxDiscrepancy, b.blockReserved, b.K0, b.K1, b.K2, b.K3, b.K4,
                                  b.auxValue0, b.auxValue1, b.auxValue2}));
    for (int i = 0; i < points; ++i)
    {
        const DevicePoint& x = got.points[i];
        const DevicePoint& y = want.points[i];
        EXPECT_EQ(std::vector<float>({x.strainCode, x.tempCode, x.weight, x.pointReserved}),
                  std::vector<float>({y.strainCode, y.tempCode, y.weight, y.pointReserved}))
            << "point " << i;
    }
}

std::vector<ReceivedRequest> Course(int points)
{
    std::vector<ReceivedRequest> r = {{0, -1},  {13, -1}, {12, -1},  {14, -1},
                                      {15, -1}, {16, -1}, {159, -1}, {153, -1}};
    for (int i = 0; i < points; ++i)
        r.push_back({155, i});
    return r;
}

std::vector<std::pair<int, int>> Pairs(const std::vector<ReceivedRequest>& requests)
{
    std::vector<std::pair<int, int>> out;
    for (const ReceivedRequest& r : requests)
        out.emplace_back(r.command, r.index);
    return out;
}

class LinkOnGauge : public ::testing::Test, protected LinkOnSimulatedGauge
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartGauge()) << gauge.LastError();
        HartLink::Hooks hooks;
        hooks.firmwareNotice = [this](const OldFirmwareNotice& notice, std::function<void()> ack)
        {
            std::lock_guard<std::mutex> guard(noticeLock);
            firmwareNotices.push_back(notice);
            acknowledge = std::move(ack);
            if (autoAcknowledge)
                acknowledge();
        };
        MakeLink(hooks);
    }

    DeviceImage ImageCopy() { return link->ImageCopy(); }

    // The jobs of this kind whose log line says they ended for this reason.
    int JobsEnded(JobKind kind, WriteReason reason) const
    {
        int n = 0;
        for (const LinkEvent& e : Events())
            n += e.kind == LinkEventKind::JobEnded && e.job == kind && e.reason == reason;
        return n;
    }

    std::mutex noticeLock;
    std::vector<OldFirmwareNotice> firmwareNotices;
    std::function<void()> acknowledge;
    bool autoAcknowledge = true;
};

TEST_F(LinkOnGauge, ConnectCourseReadsWhatTheGaugeHolds)
{
    ASSERT_TRUE(ConnectAndRead());
    EXPECT_TRUE(link->Identified());
    const GaugeStore store = gauge.Store();
    ExpectSameImage(ImageCopy(), store.image);
    EXPECT_EQ(Pairs(gauge.Requests()), Pairs(Course(store.image.calibration.pointCount)));

    const std::vector<LinkEvent> l = Events();
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l.front().kind, LinkEventKind::Sent);
    EXPECT_EQ(l.front().frame, (std::vector<std::uint8_t>{0x02, 0x80, 0x00, 0x00, 0x82}));
    EXPECT_EQ(EventsOf(LinkEventKind::Sent, 13, "82 e0 e1 01 92 05 0d 00 18 "), 1);
    EXPECT_EQ(EventsOf(LinkEventKind::Sent, 155, "82 e0 e1 01 92 05 9b 01 07 "), 1);
    EXPECT_EQ(EventsOf(LinkEventKind::Received), static_cast<int>(gauge.Requests().size()));
}

TEST_F(LinkOnGauge, FirmwareMessageWaitHoldsNoLockAndNeverBlocksAStop)
{
    gauge.SetFirmwareVersion(13);
    autoAcknowledge = false;
    link->Connect();
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            std::lock_guard<std::mutex> guard(noticeLock);
            return static_cast<bool>(acknowledge);
        }));
    {
        std::lock_guard<std::mutex> guard(noticeLock);
        ASSERT_FALSE(firmwareNotices.empty());
        EXPECT_EQ(firmwareNotices.back().softwareRev, 13);
        EXPECT_EQ(firmwareNotices.back().minimumRev, 14);
    }
    // The worker waits for the user without linkLock: the door stays open meanwhile.
    std::atomic<bool> doorOpen{false};
    std::thread reader(
        [&]
        {
            link->ImageCopy();
            link->PendingCount();
            doorOpen = true;
        });
    EXPECT_TRUE(WaitUntil([&] { return doorOpen.load(); }));
    reader.join();
    EXPECT_EQ(link->Status(), LinkStatus::Identifying);

    std::function<void()> stale;
    {
        std::lock_guard<std::mutex> guard(noticeLock);
        stale = acknowledge;
        acknowledge = nullptr;
    }
    link->Connect(); // returns although the message is still open
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            std::lock_guard<std::mutex> guard(noticeLock);
            return static_cast<bool>(acknowledge);
        }));
    {
        std::lock_guard<std::mutex> guard(noticeLock);
        ASSERT_FALSE(firmwareNotices.empty());
        EXPECT_EQ(firmwareNotices.back().softwareRev, 13);
        EXPECT_EQ(firmwareNotices.back().minimumRev, 14);
    }
    stale(); // a late click on the old message changes nothing
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(link->Status(), LinkStatus::Identifying);
    link->Shutdown(); // also returns while the message is open
    link.reset();
    std::function<void()> last;
    {
        std::lock_guard<std::mutex> guard(noticeLock);
        last = acknowledge;
    }
    last(); // the link is gone: harmless
}

TEST_F(LinkOnGauge, ParametersWrittenEndInTheGauge)
{
    ASSERT_TRUE(ConnectAndRead());
    const DeviceParams before = ImageCopy().params;
    const std::uint64_t job =
        link->WriteParams({71.5f, 3210.25f, 850.0f, 998.0f, 1.25f, 3200.0f, 1300.5f});
    ASSERT_TRUE(Idle());
    const JobReport report = *link->Report(job);
    EXPECT_EQ(report.outcome, JobOutcome::Confirmed);
    // What a record of changes needs: the gauge, and each field's old and new value.
    EXPECT_EQ(report.deviceId, "e0 e1 01 92 05");
    ASSERT_FALSE(report.changes.empty());
    EXPECT_EQ(report.changes[0],
              (FieldChange{"params", "displacerDiameter",
                           FormatText("%.9g", double(before.displacerDiameter)), "71.5"}));
    ExpectSameImage(ImageCopy(), gauge.Store().image);
    EXPECT_EQ(EventsOf(LinkEventKind::Sent, 158, "82 e0 e1 01 92 05 9e 1c "), 1);
}

// Saves a new calibration of `count` points as the calibration dialog does; adjust changes
// the image the block and points are taken from first.
std::uint64_t SaveCalibration(HartLink& link, int count,
                              const std::function<void(DeviceImage&)>& adjust = {})
{
    DeviceImage image;
    FillCalibration(image, count);
    if (adjust)
        adjust(image);
    return link.SaveCalibration(image.calibration,
                                std::vector<DevicePoint>(image.points, image.points + count));
}


TEST_F(LinkOnGauge, CalibrationSaveWritesBlockAndEveryPointThenReadsThemBack)
{
    ASSERT_TRUE(ConnectAndRead());
    gauge.ClearRequests();
    SaveCalibration(*link, 12);
    ASSERT_TRUE(Idle());
    // The gauge is checked first: command 0 at its polling address.
    std::vector<ReceivedRequest> want = {{0, -1}, {152, -1}, {160, -1}};
    for (int i = 0; i < 12; ++i)
        want.push_back({154, i});
    want.push_back({153, -1});
    for (int i = 0; i < 12; ++i)
        want.push_back({155, i});
    EXPECT_EQ(Pairs(gauge.Requests()), Pairs(want));
    EXPECT_EQ(link->LastCalibrationSave(), CalibrationSaveState::Confirmed);
    EXPECT_FALSE(link->WritesPending());
    ExpectSameImage(ImageCopy(), gauge.Store().image);
    EXPECT_EQ(EventsOf(LinkEventKind::Sent, 154, "82 e0 e1 01 92 05 9a 1c 0b "), 1);
}

// Closing the calibration dialog drops queued reads but never a save; a new connect is a new
// gauge: the save is ended as not done, said so, and nothing of it is sent to what answers next.
TEST_F(LinkOnGauge, SaveSurvivesDroppedReadsAndEndsUnconfirmedOnANewConnect)
{
    ASSERT_TRUE(ConnectAndRead());
    gauge.SetPacing(false, 300); // the replies come late
    gauge.ClearRequests();
    std::uint64_t job = SaveCalibration(*link, 6);
    EXPECT_TRUE(link->WritesPending());
    link->RequestLiveReadings();
    link->EndLiveReadings();
    ASSERT_TRUE(gauge.WaitForRequests(1, 5000));
    gauge.SetPacing(false, 0);
    ASSERT_TRUE(Idle());
    EXPECT_FALSE(link->WritesPending());
    EXPECT_EQ(link->Report(job)->outcome, JobOutcome::Confirmed);
    int pointWrites = 0;
    int liveReads = 0;
    for (const ReceivedRequest& r : gauge.Requests())
    {
        pointWrites += r.command == 154;
        liveReads += r.command == 151;
    }
    EXPECT_EQ(pointWrites, 6);
    EXPECT_EQ(liveReads, 0) << "closing the dialog drops the queued read";
    ExpectSameImage(ImageCopy(), gauge.Store().image, 6);

    gauge.SetPacing(false, 300);
    job = SaveCalibration(*link, 9, [](DeviceImage& image) { image.calibration.K0 = 1.5f; });
    ASSERT_TRUE(gauge.WaitForRequests(1, 5000));
    link->Connect();
    const std::optional<JobReport> report = link->Report(job);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->outcome, JobOutcome::NotConfirmed);
    EXPECT_EQ(link->LastCalibrationSave(), CalibrationSaveState::NotConfirmed);
    EXPECT_EQ(JobsEnded(JobKind::SaveCalibration, WriteReason::NewConnection), 1);
    gauge.SetPacing(false, 0);
    ASSERT_TRUE(Idle());
    EXPECT_NE(gauge.Store().image.calibration.K0, 1.5f);
}

// A save cut short, by a pulled line or by the program being stopped, ends not done, says how
// far its point writes got, and leaves nothing waiting for ever.
TEST_F(LinkOnGauge, SaveCutShortByALostPortOrAStopEndsNotDoneAndSaysSo)
{
    for (const bool pulled : {true, false})
    {
        SCOPED_TRACE(pulled ? "line pulled" : "program stopped");
        if (!gauge.IsRunning())
        {
            ASSERT_TRUE(gauge.Start());
            link->SetDevicePath(gauge.SlavePath());
        }
        ASSERT_TRUE(ConnectAndRead());
        gauge.SetPacing(true, 0);
        gauge.ClearRequests();
        const std::uint64_t job = SaveCalibration(*link, kPointCapacity);
        ASSERT_TRUE(WaitUntil(
            [&]
            {
                int writes = 0;
                for (const ReceivedRequest& r : gauge.Requests())
                    writes += r.command == HartCommand::WriteCalibrationPoint;
                return writes >= 3;
            }));
        if (pulled)
            gauge.Stop();
        else
            link->Shutdown();
        ASSERT_TRUE(WaitUntil([&] { return link->Report(job)->Finished(); }));
        EXPECT_EQ(link->Report(job)->outcome, JobOutcome::NotConfirmed);
        EXPECT_EQ(link->LastCalibrationSave(), CalibrationSaveState::NotConfirmed);
        EXPECT_FALSE(link->WritesPending());
        // The line is logged just after the job ends, outside the link's lock.
        EXPECT_TRUE(WaitUntil(
            [&] { return EventsOf(LinkEventKind::SaveCutShort) == 1; }));
        ClearEvents();
        gauge.SetPacing(false, 0);
    }
}

// Replies that come twice, or so late that the request was sent again, must never complete
// a later request: a 40-point save ends with the gauge holding every point (checked by the
// save's own read-back), and a 40-point read ends with the image holding every point.
TEST_F(LinkOnGauge, DoubledAndLateRepliesLoseNoPoint)
{
    struct Case
    {
        const char* name;
        std::function<void(SimulatedGauge&, int command)> arm;
    };
    const Case cases[] = {
        {"double reply", [](SimulatedGauge& g, int command)
         { g.SetFault(GaugeFault::DoubleReply, true, {command, 1}); }},
        {"late reply, one in three", [](SimulatedGauge& g, int command)
         { g.SetLateReply(450ms, {command, 3}); }},
    };
    link->SetTimingForTests(300, HartLink::kTimeoutLimit);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gauge.ClearFaults();
        ASSERT_TRUE(ConnectAndRead());

        c.arm(gauge, HartCommand::WriteCalibrationPoint);
        SaveCalibration(*link, kPointCapacity,
                        [](DeviceImage& image) { image.points[0].weight += 1.0f; });
        ASSERT_TRUE(WaitUntil(
            [&] { return link->Status() == LinkStatus::Idle && link->PendingCount() == 0; }, 60s));
        EXPECT_EQ(link->LastCalibrationSave(), CalibrationSaveState::Confirmed);
        EXPECT_GT(EventsOf(LinkEventKind::Stray, 154), 0) << "the fault did strike";
        const DeviceImage written = ImageCopy();
        ExpectSameImage(gauge.Store().image, written);

        gauge.ClearFaults();
        std::this_thread::sleep_for(500ms); // let a held reply go out before the next course
        c.arm(gauge, HartCommand::ReadCalibrationPoint);
        ASSERT_TRUE(ConnectAndRead());
        EXPECT_TRUE(link->PartsRead().PointsRead(kPointCapacity));
        EXPECT_GT(EventsOf(LinkEventKind::Stray, 155), 0) << "the fault did strike";
        ExpectSameImage(ImageCopy(), written);
    }
}

TEST_F(LinkOnGauge, BadRepliesAreRepeatedUntilGood)
{
    struct Case
    {
        GaugeFault fault;
        int checkFailures; // replies with a wrong check byte
        int undecoded;     // the command whose reply the decoder refused once, or -1
    };
    const Case cases[] = {
        {GaugeFault::WrongCheckByte, 1, -1},
        {GaugeFault::FlippedBit, 1, -1},
        {GaugeFault::FewPreambles, 0, -1},
        // A cut reply is dropped with the reply wait, so the repeated reply is read cleanly.
        {GaugeFault::CutReply, 0, -1},
        {GaugeFault::DroppedReply, 0, -1},
        {GaugeFault::DoubleReply, 0, -1},
        {GaugeFault::BurstFrames, 0, -1},
        {GaugeFault::ManyPreambles, 0, -1},
        {GaugeFault::WrongBlockCrc, 0, 153},
        {GaugeFault::PointIndex40, 0, 155},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(GaugeFaultName(c.fault)));
        ClearEvents();
        gauge.ClearFaults();
        gauge.ArmFault(c.fault, 1);
        ASSERT_TRUE(ConnectAndRead());
        ExpectSameImage(ImageCopy(), gauge.Store().image);
        EXPECT_EQ(EventsOf(LinkEventKind::CheckByteFailed), c.checkFailures);
        EXPECT_EQ(EventsOf(LinkEventKind::Undecoded), c.undecoded >= 0 ? 1 : 0);
        if (c.undecoded >= 0)
        {
            EXPECT_EQ(EventsOf(LinkEventKind::Undecoded, c.undecoded), 1);
        }
    }
}

TEST_F(LinkOnGauge, ReadRefusedOverAndOverIsSkipped)
{
    gauge.SetFault(GaugeFault::WrongBlockCrc, true);
    ASSERT_TRUE(ConnectAndRead());
    EXPECT_EQ(EventsOf(LinkEventKind::Undecoded, 153), ReplyReceiver::kRefusalLimit);
    EXPECT_EQ(EventsOf(LinkEventKind::GivenUp, 153), 1);
    EXPECT_EQ(ImageCopy().calibration.pointCount, 0) << "the image keeps its old block";
    const ImageParts read = link->PartsRead();
    EXPECT_FALSE(read.calibration);
    EXPECT_TRUE(read.identity && read.params);
}

TEST_F(LinkOnGauge, PartsReadFollowTheConnection)
{
    ASSERT_TRUE(ConnectAndRead());
    const int points = gauge.Store().image.calibration.pointCount;
    ASSERT_GT(points, 0);
    ImageParts all;
    all.identity = all.message = all.tagDescriptorDate = all.finalAssemblyNumber = true;
    all.params = all.calibration = true;
    for (int i = 0; i < points; ++i)
        all.points[static_cast<std::size_t>(i)] = true;
    EXPECT_EQ(link->PartsRead(), all);

    // A window's edit is not the gauge's word, and a reconnect forgets what was read.
    gauge.SetFault(GaugeFault::Silence, true);
    link->Connect();
    EXPECT_EQ(link->PartsRead(), ImageParts{});
    EXPECT_EQ(ImageCopy().params, DeviceParams{}) << "nothing of the gauge read before";
}

// A line that garbles every reply is the line's fault, not the gauge's answer: command 0 is
// asked again and again, nothing is given up, nothing shown as identified, and the firmware
// is not judged from an identity that was never read.
TEST_F(LinkOnGauge, GarbledLineIsAskedAgainWithoutGivingUp)
{
    gauge.SetFault(GaugeFault::WrongCheckByte, true);
    link->SetTimingForTests(200, HartLink::kTimeoutLimit);
    link->Connect();
    ASSERT_TRUE(WaitUntil([&] { return EventsOf(LinkEventKind::CheckByteFailed) >= 6; }));
    EXPECT_EQ(link->Status(), LinkStatus::Identifying);
    EXPECT_FALSE(link->Identified());
    EXPECT_TRUE(firmwareNotices.empty());
    EXPECT_EQ(EventsOf(LinkEventKind::GivenUp, 0), 0);
    EXPECT_EQ(link->PartsRead(), ImageParts{});
    for (const ReceivedRequest& r : gauge.Requests())
        EXPECT_EQ(r.command, 0);

    // Once the line is clean the same connect goes on as usual.
    gauge.ClearFaults();
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(link->Identified());
    ExpectSameImage(ImageCopy(), gauge.Store().image);
}

TEST_F(LinkOnGauge, LostPortStopsTheWorker)
{
    ASSERT_TRUE(ConnectAndRead());
    gauge.Stop();
    link->RequestLiveReadings();
    ASSERT_TRUE(WaitUntil([&] { return link->Status() == LinkStatus::PortError; }));
    EXPECT_TRUE(WaitUntil([&] { return !link->IsRunning(); }));
    EXPECT_TRUE(link->LastPortError().Failed());

    // The next connect opens again.
    ASSERT_TRUE(gauge.Start());
    link->SetDevicePath(gauge.SlavePath());
    EXPECT_TRUE(ConnectAndRead());
}

// The gauge's pseudo-terminal closes while the link idles (as a USB modem pulled out does):
// noticed with nothing asked, for the device itself and for a symbolic link to it; the next
// connect reads the gauge again once it is back.
TEST_F(LinkOnGauge, DeviceGoneWhileIdleIsNoticedWithNothingAsked)
{
    // The gauge makes the link and takes it away; the folder goes with the test.
    char made[] = "/tmp/dorvane-idle-XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    const std::unique_ptr<char, int (*)(const char*)> folder(made, &rmdir);
    const std::string symlink = std::string(made) + "/modem";
    for (const bool viaLink : {false, true})
    {
        SCOPED_TRACE(viaLink ? "a symbolic link to the device" : "the device itself");
        gauge.Stop();
        ASSERT_TRUE(gauge.Start(viaLink ? symlink : std::string())) << gauge.LastError();
        const std::string path = viaLink ? symlink : gauge.SlavePath();
        link->SetDevicePath(path);
        ASSERT_TRUE(ConnectAndRead());
        ClearEvents();
        gauge.ClearRequests();

        gauge.Stop();
        ASSERT_TRUE(WaitUntil([&] { return link->Status() == LinkStatus::PortError; }));
        EXPECT_TRUE(WaitUntil([&] { return !link->IsRunning(); }));
        EXPECT_TRUE(link->PortWasLost());
        const PortError gone{PortErrorKind::Disconnected, path, 0};
        EXPECT_EQ(link->LastPortError(), gone);
        ASSERT_EQ(Events().size(), 1u);
        EXPECT_EQ(Events()[0].kind, LinkEventKind::PortLost);
        EXPECT_EQ(Events()[0].port, gone);
        EXPECT_TRUE(gauge.Requests().empty());

        ASSERT_TRUE(gauge.Start(viaLink ? symlink : std::string())) << gauge.LastError();
        link->SetDevicePath(viaLink ? symlink : gauge.SlavePath());
        EXPECT_TRUE(ConnectAndRead());
        EXPECT_FALSE(link->PortWasLost());
    }
    gauge.Stop();
}

TEST_F(LinkOnGauge, AddressChangeUsesTheIdentifiedGaugesLongAddress)
{
    GaugeStore store = gauge.Store();
    store.image.identity.manufacturerId = 0x26;
    store.image.identity.deviceType = 0x31;
    store.image.identity.deviceId[0] = 0xA1;
    store.image.identity.deviceId[1] = 0xA2;
    store.image.identity.deviceId[2] = 0xA3;
    gauge.SetStore(store);
    ASSERT_TRUE(ConnectAndRead());

    // Command 6 goes to the identified gauge's long address, then the gauge is read again at
    // the new address and must be the same gauge.
    gauge.ClearRequests();
    const std::uint64_t job = link->ChangeAddress(5);
    ASSERT_TRUE(WaitUntil([&] { return link->Report(job)->Finished(); }));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(link->Report(job)->outcome, JobOutcome::Confirmed);
    EXPECT_EQ(gauge.Store().pollingAddress, 5);
    EXPECT_EQ(link->PollingAddress(), 5u);
    EXPECT_EQ(EventsOf(LinkEventKind::Sent, 6, "82 26 31 a1 a2 a3 06 01 05 "), 1);
    EXPECT_EQ(EventsOf(LinkEventKind::Sent, 6, "82 e0 e1 01 92 05 "), 0);
    EXPECT_EQ(EventsOf(LinkEventKind::Sent, 0, "02 85 "), 1) << "read at the new address";
    ExpectSameImage(ImageCopy(), gauge.Store().image);
}

TEST_F(LinkOnGauge, ConnectAfterShutdownIsStillStoppedWithTheLink)
{
    link->Shutdown();
    link->Connect();
    ASSERT_TRUE(link->IsRunning());
    link.reset(); // stops the worker instead of ending the program
    SUCCEED();
}

TEST_F(LinkOnGauge, StopWakesTheWorkerFromItsReplyWait)
{
    gauge.SetFault(GaugeFault::Silence, true);
    link->SetTimingForTests(60000, HartLink::kTimeoutLimit);
    link->Connect();
    ASSERT_TRUE(gauge.WaitForRequests(1, 5000));
    // With a one-minute reply wait, only the wake lets these return before the test's bound.
    std::thread stopper(
        [&]
        {
            link->Connect();
            link->Shutdown();
        });
    EXPECT_TRUE(WaitUntil([&] { return !link->IsRunning(); }, 20s));
    stopper.join();
}

// A raw pseudo-terminal in place of the gauge, to see every byte the link puts on the line.
class RawLine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        link.SetDevicePath(ptsname(master));
        link.SetTimingForTests(2000, HartLink::kTimeoutLimit);
    }
    void TearDown() override
    {
        link.Shutdown();
        close(master);
    }

    // Reads until `count` bytes have arrived (or a generous bound passed).
    std::vector<std::uint8_t> Read(std::size_t count)
    {
        std::vector<std::uint8_t> got;
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (got.size() < count && std::chrono::steady_clock::now() < until)
        {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 100) > 0 && (p.revents & POLLIN))
            {
                std::uint8_t buffer[256];
                const ssize_t n = read(master, buffer, std::min(sizeof buffer, count - got.size()));
                if (n > 0)
                    got.insert(got.end(), buffer, buffer + n);
            }
        }
        return got;
    }

    void Write(const std::vector<std::uint8_t>& bytes)
    {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    int master = -1;
    HartLink link;
};

TEST_F(RawLine, PreamblesFollowTheIdentifiedGauge)
{
    link.Connect();
    const std::vector<std::uint8_t> first = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                             0x02, 0x80, 0x00, 0x00, 0x82};
    ASSERT_EQ(Read(first.size()), first);

    // Command 0 reply: 3 preambles wanted, another long address, firmware 1.5.
    std::vector<std::uint8_t> reply = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x06, 0x80, 0x00, 17,
                                       0,    0,    254,  0x11, 0x22, 3,    5,    1,    15,
                                       8,    0,    0xB1, 0xB2, 0xB3, 5,    0,    0};
    reply.push_back(CheckByte(reply.data() + 5, static_cast<int>(reply.size() - 5)));
    Write(reply);
    const std::vector<std::uint8_t> second = {0xFF, 0xFF, 0xFF, 0xFF, 0x82, 0x11, 0x22,
                                              0xB1, 0xB2, 0xB3, 0x0D, 0x00, 0x0C};
    EXPECT_EQ(Read(second.size()), second);
}
} // namespace

// The link's status machine and its write jobs driven step by step on a scripted line: every
// frame the link writes is taken in turn and answered (or met with silence, a garbled reply or
// a hang-up) by the test, so nothing waits on the clock.

#include "link/CommandSet.h"
#include "link/HartLink.h"
#include "support/ScriptedLine.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace dorvane::link;
using namespace dorvane::sim;
using namespace dorvane::test;

namespace
{
using Asked = std::vector<std::pair<int, int>>;

// The connect course for a gauge of `points` points: identification, parameters, block, points.
Asked Course(int points)
{
    Asked r = {{0, -1}, {13, -1}, {12, -1}, {14, -1}, {15, -1}, {16, -1}, {159, -1}, {153, -1}};
    for (int i = 0; i < points; ++i)
        r.emplace_back(155, i);
    return r;
}

int Count(const Asked& asked, std::pair<int, int> request)
{
    return static_cast<int>(std::count(asked.begin(), asked.end(), request));
}

bool IsWrite(const std::pair<int, int>& request)
{
    return HartCommand::IsWriteCommand(static_cast<std::uint8_t>(request.first));
}

class ScriptedLink : public ::testing::Test, protected LinkOnScriptedLine
{
protected:
    using Answer = std::function<Bytes(const WrittenRequest&)>;

    // Answers every request with `answer` until the job has finished and the link is idle;
    // what was asked, in order.
    Asked Serve(std::uint64_t job, const Answer& answer)
    {
        Asked asked;
        const auto done = [&]
        { return JobTold(job) && link->Status() == LinkStatus::Idle && link->PendingCount() == 0; };
        while (const std::optional<WrittenRequest> request = line.NextRequest(done))
        {
            asked.push_back(request->CommandAndIndex());
            line.Reply(answer(*request));
        }
        return asked;
    }

    std::uint64_t Save(int points)
    {
        DeviceImage image;
        FillCalibration(image, points);
        return link->SaveCalibration(image.calibration,
                                     std::vector<DevicePoint>(image.points, image.points + points));
    }

    // The factory gauge with two points, as the link read it.
    void FactoryGauge()
    {
        gauge.store = InitialGaugeStore();
        gauge.store.image.calibration.pointCount = 2;
    }

    void SetUp() override
    {
        FactoryGauge();
        ASSERT_TRUE(ConnectAndRead());
    }
};

TEST(ScriptedLinkCourse, ConnectAsksInOrderAndTellsEveryStatus)
{
    LinkOnScriptedLine rig;
    rig.gauge.store.image.calibration.pointCount = 3;
    rig.link->Connect();
    EXPECT_EQ(rig.AnswerUntilIdle(), Course(3));
    EXPECT_TRUE(rig.link->Identified());
    ASSERT_TRUE(WaitUntil([&] { return rig.Statuses().size() >= 6; }));
    EXPECT_EQ(rig.Statuses(),
              (std::vector<LinkStatus>{
                  LinkStatus::Connecting, LinkStatus::Identifying, LinkStatus::LoadingParameters,
                  LinkStatus::ReadingCalibration, LinkStatus::ReadingPoints, LinkStatus::Idle}));
    EXPECT_EQ(rig.link->ImageCopy().calibration, rig.gauge.store.image.calibration);

    // A live reading from idle: sending, then idle again.
    rig.link->RequestLiveReadings();
    EXPECT_EQ(rig.AnswerUntilIdle(), (Asked{{151, -1}}));
    ASSERT_TRUE(WaitUntil([&] { return rig.Statuses().size() >= 8; }));
    EXPECT_EQ(rig.Statuses().size(), 8u);
    EXPECT_EQ(rig.Statuses()[6], LinkStatus::Sending);
    EXPECT_EQ(rig.Statuses()[7], LinkStatus::Idle);
}

TEST(ScriptedLinkCourse, PointCountAboveFortyReadsFortyPoints)
{
    LinkOnScriptedLine rig;
    rig.gauge.store.image.calibration.pointCount = 45;
    rig.link->Connect();
    EXPECT_EQ(rig.AnswerUntilIdle(), Course(kPointCapacity));
}

// A gauge that answers every request for point 1 with point 2 is asked three times, each
// resend after a pause, and the course goes on without point 1.
TEST(ScriptedLinkCourse, PointAnsweredWithAnotherIndexIsAskedAgainAfterAPause)
{
    LinkOnScriptedLine rig;
    rig.gauge.store.image.calibration.pointCount = 3;
    rig.link->Connect();
    Asked asked;
    while (const std::optional<WrittenRequest> request = rig.line.NextRequest(
               [&]
               { return rig.link->Status() == LinkStatus::Idle && rig.link->PendingCount() == 0; }))
    {
        asked.push_back(request->CommandAndIndex());
        WrittenRequest answered = *request;
        if (request->CommandAndIndex() == std::pair{155, 1})
            answered.data[0] = 2;
        rig.line.Reply(rig.gauge.Answer(answered));
    }
    EXPECT_EQ(Count(asked, {155, 1}), ReplyReceiver::kRefusalLimit);
    EXPECT_EQ(rig.link->ResendPauses(), std::uint32_t(ReplyReceiver::kRefusalLimit - 1));
    EXPECT_FALSE(rig.link->PartsRead().points[1]);
    EXPECT_TRUE(rig.link->PartsRead().points[2]);
}

// How a connect ends when the line or the gauge will not let it finish.
TEST(ScriptedLinkCourse, ConnectEndsInTheStatusOfWhatStoppedIt)
{
    struct Case
    {
        const char* name;
        std::function<void(LinkOnScriptedLine&)> script; // after Connect
        LinkStatus final;
        std::size_t frames; // written before it ended
        bool opens;
        bool portLost;
    };
    const Case cases[] = {
        {"firmware 1.3",
         [](LinkOnScriptedLine& rig)
         {
             rig.gauge.store.image.identity.softwareRev = 13;
             for (int i = 0; i < 6; ++i)
                 rig.line.Reply(rig.gauge.Answer(rig.Next()));
         },
         LinkStatus::OldFirmware, 6, true, false},
        {"firmware 1.4",
         [](LinkOnScriptedLine& rig)
         {
             rig.gauge.store.image.identity.softwareRev = 14;
             rig.gauge.store.image.calibration.pointCount = 0;
             rig.AnswerUntilIdle();
         },
         LinkStatus::Idle, 8, true, false},
        {"port that does not open", [](LinkOnScriptedLine&) {}, LinkStatus::PortError, 0, false,
         false},
        {"hang-up in the identification",
         [](LinkOnScriptedLine& rig)
         {
             rig.line.Reply(rig.gauge.Answer(rig.Next()));
             rig.Next();
             rig.line.HangUp();
         },
         LinkStatus::PortError, 2, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LinkOnScriptedLine rig;
        if (!c.opens)
            rig.line.FailOpens({PortErrorKind::Busy, "/dev/scripted", 0});
        rig.link->Connect();
        c.script(rig);
        ASSERT_TRUE(
            WaitUntil([&] { return !rig.Statuses().empty() && rig.Statuses().back() == c.final; }));
        EXPECT_EQ(rig.link->Status(), c.final);
        EXPECT_EQ(rig.line.FramesWritten(), c.frames);
        EXPECT_EQ(rig.link->PortWasLost(), c.portLost);
        if (c.final == LinkStatus::PortError)
        {
            EXPECT_TRUE(rig.link->LastPortError().Failed());
            EXPECT_TRUE(WaitUntil([&] { return !rig.link->IsRunning(); }));
        }
    }
}

// A write asked for while the connect course still reads waits for the course to end, then
// is checked, written and read back; asked in the course's last status, too.
TEST(ScriptedLinkCourse, WriteAskedDuringTheConnectCourseGoesAfterIt)
{
    const Asked write = {{0, -1}, {17, -1}, {12, -1}};
    struct Case
    {
        const char* name;
        int answeredFirst; // requests of the course answered before the write is asked
    };
    const Case cases[] = {{"at the connect", 0}, {"while the points are read", 9}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LinkOnScriptedLine rig;
        rig.gauge.store.image.calibration.pointCount = 2;
        rig.link->Connect();
        Asked asked;
        for (int i = 0; i < c.answeredFirst; ++i)
        {
            const WrittenRequest request = rig.Next();
            asked.push_back(request.CommandAndIndex());
            rig.line.Reply(rig.gauge.Answer(request));
        }
        const std::uint64_t job = rig.link->WriteMessage("AFTER THE COURSE");
        const Asked rest = rig.AnswerUntilIdle();
        asked.insert(asked.end(), rest.begin(), rest.end());
        Asked want = Course(2);
        want.insert(want.end(), write.begin(), write.end());
        EXPECT_EQ(asked, want);
        ASSERT_TRUE(rig.link->Report(job));
        EXPECT_EQ(rig.link->Report(job)->outcome, JobOutcome::Confirmed);
        EXPECT_EQ(rig.link->Status(), LinkStatus::Idle);
    }
}

// A device pulled out while the link has nothing to send (a USB modem unplugged) is noticed
// then and there, with no request to find it: the port is lost, said in the status and the
// log, and a later connect (the device back) reads the gauge again.
TEST(ScriptedLinkCourse, DeviceGoneWhileIdleIsNoticedWithoutARequest)
{
    struct Case
    {
        const char* name;
        std::function<void(LinkOnScriptedLine&)> settle; // until nothing is left to send
        LinkStatus idle;
    };
    const Case cases[] = {
        {"after the connect course",
         [](LinkOnScriptedLine& rig) { ASSERT_TRUE(rig.ConnectAndRead()); }, LinkStatus::Idle},
        {"after a live reading",
         [](LinkOnScriptedLine& rig)
         {
             ASSERT_TRUE(rig.ConnectAndRead());
             rig.link->RequestLiveReadings();
             rig.AnswerUntilIdle();
         },
         LinkStatus::Idle},
        {"with a firmware too old",
         [](LinkOnScriptedLine& rig)
         {
             rig.gauge.store.image.identity.softwareRev = 13;
             rig.link->Connect();
             for (int i = 0; i < 6; ++i)
                 rig.line.Reply(rig.gauge.Answer(rig.Next()));
             ASSERT_TRUE(
                 WaitUntil([&] { return rig.link->Status() == LinkStatus::OldFirmware; }));
         },
         LinkStatus::OldFirmware},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LinkOnScriptedLine rig;
        c.settle(rig);
        ASSERT_EQ(rig.link->Status(), c.idle);
        const std::size_t frames = rig.line.FramesWritten();
        rig.ClearEvents();

        rig.line.Unplug();
        ASSERT_TRUE(WaitUntil([&] { return !rig.link->IsRunning(); }));
        EXPECT_EQ(rig.link->Status(), LinkStatus::PortError);
        EXPECT_TRUE(WaitUntil([&] { return rig.Statuses().back() == LinkStatus::PortError; }));
        EXPECT_TRUE(rig.link->PortWasLost());
        const PortError gone{PortErrorKind::Disconnected, "scripted", 0};
        EXPECT_EQ(rig.link->LastPortError(), gone);
        ASSERT_EQ(rig.Events().size(), 1u);
        EXPECT_EQ(rig.Events()[0].kind, LinkEventKind::PortLost);
        EXPECT_EQ(rig.Events()[0].port, gone);
        EXPECT_EQ(rig.line.FramesWritten(), frames) << "noticed without a request";

        rig.gauge.store.image.identity.softwareRev = InitialGaugeStore().image.identity.softwareRev;
        EXPECT_TRUE(rig.ConnectAndRead());
        EXPECT_FALSE(rig.link->PortWasLost());
    }
}

// A gauge whose firmware is too old answers but is never written: a write asked for then ends
// at once, saying why, not that the gauge is out of reach.
TEST(ScriptedLinkCourse, WriteToOldFirmwareSaysWhy)
{
    LinkOnScriptedLine rig;
    rig.gauge.store.image.identity.softwareRev = 13;
    rig.link->Connect();
    for (int i = 0; i < 6; ++i)
        rig.line.Reply(rig.gauge.Answer(rig.Next()));
    ASSERT_TRUE(WaitUntil([&] { return rig.link->Status() == LinkStatus::OldFirmware; }));
    const std::uint64_t id = rig.link->WriteMessage("NEW TEXT");
    const std::optional<JobReport> report = rig.link->Report(id);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->outcome, JobOutcome::NotConfirmed);
    EXPECT_EQ(report->reason, WriteReason::OldFirmware);
}

// A reply the line garbled is asked for again at once; from then on the line is taken as one
// that garbles, and every read is believed only when a second read gives the same bytes.
TEST(ScriptedLinkCourse, GarbledReplyIsAskedAgainAndLaterReadsTwice)
{
    LinkOnScriptedLine rig;
    rig.gauge.store.image.calibration.pointCount = 1;
    rig.link->Connect();
    rig.line.Garble(rig.gauge.Answer(rig.Next()));
    Asked want;
    for (const auto& request : Course(1))
        want.insert(want.end(), 2, request);
    EXPECT_EQ(rig.AnswerUntilIdle(), want);
    EXPECT_EQ(rig.EventsOf(LinkEventKind::CheckByteFailed), 1);
    EXPECT_TRUE(rig.link->PartsRead().PointsRead(1));
}

// Command 0 unanswered: after the time-out limit, and not before, the gauge is taken as silent
// and nothing more is sent; the identification stays queued for the next connect.
TEST(ScriptedLinkCourse, SilentGaugeEndsInNoResponseAfterTheLimit)
{
    LinkOnScriptedLine rig;
    rig.link->Connect();
    const std::size_t limit = HartLink::kTimeoutLimit;
    for (std::size_t i = 0; i <= limit; ++i)
    {
        const WrittenRequest request = rig.Next();
        ASSERT_EQ(request.command, 0) << i;
        rig.line.Silence();
    }
    ASSERT_TRUE(WaitUntil([&] { return rig.link->Status() == LinkStatus::NoResponse; }));
    EXPECT_EQ(rig.link->ReplyTimeouts(), limit + 1);
    EXPECT_EQ(rig.line.FramesWritten(), limit + 1) << "nothing is sent in status 91";
    EXPECT_EQ(rig.link->PendingCount(), 6u) << "the identification stays queued";
    // A write asked for now could never be sent: it ends at once, not done.
    const std::uint64_t job = rig.link->WriteMessage("X");
    EXPECT_EQ(rig.link->Report(job)->outcome, JobOutcome::NotConfirmed);
}

// A gauge that answers writes without keeping them: each round writes again what the read-back
// found different, up to three rounds.
TEST_F(ScriptedLink, SaveIsWrittenAgainUntilTheGaugeKeepsItOrThreeRoundsAreUsed)
{
    struct Case
    {
        int forgetfulRounds; // rounds whose writes the gauge answers but does not keep
        JobOutcome outcome;
        int writesOfEachPoint;
    };
    for (const Case c : {Case{1, JobOutcome::Confirmed, 2}, Case{2, JobOutcome::Confirmed, 3},
                         Case{3, JobOutcome::NotConfirmed, 3}})
    {
        SCOPED_TRACE(c.forgetfulRounds);
        ClearEvents();
        FactoryGauge();
        int blockWrites = 0;
        const std::uint64_t job = Save(2);
        const Asked asked =
            Serve(job,
                  [&](const WrittenRequest& r)
                  {
                      blockWrites += r.command == HartCommand::WriteCalibrationBlock;
                      return blockWrites <= c.forgetfulRounds ? gauge.AnswerWithoutStoring(r)
                                                              : gauge.Answer(r);
                  });
        const JobReport report = *link->Report(job);
        EXPECT_EQ(report.outcome, c.outcome);
        EXPECT_EQ(Count(asked, {152, -1}), c.writesOfEachPoint);
        EXPECT_EQ(Count(asked, {154, 0}), c.writesOfEachPoint);
        EXPECT_EQ(Count(asked, {154, 1}), c.writesOfEachPoint);
        EXPECT_EQ(Count(asked, {153, -1}), c.writesOfEachPoint) << "each round is read back";
        const std::vector<LinkEvent> events = Events();
        const auto rewrites = std::count_if(
            events.begin(), events.end(),
            [](const LinkEvent& e)
            {
                return e.kind == LinkEventKind::Rewrite && e.job == JobKind::SaveCalibration &&
                       e.count == 2 && e.total == 3 &&
                       e.differing == std::vector<std::string>{"block", "point 0", "point 1"};
            });
        EXPECT_EQ(rewrites, 1);
        if (c.outcome == JobOutcome::NotConfirmed)
        {
            EXPECT_EQ(report.differing, (std::vector<std::string>{"block", "point 0", "point 1"}));
            EXPECT_EQ(link->LastCalibrationSave(), CalibrationSaveState::NotConfirmed);
        }
        else
        {
            EXPECT_EQ(link->LastCalibrationSave(), CalibrationSaveState::Confirmed);
        }
    }
}

// A refusal taken while its job runs (the windows take each at once, to say it) still belongs
// to the job: the refused write is not sent again, the job ends refused, and its report holds
// every refusal it met, those taken included.
TEST_F(ScriptedLink, RefusalTakenWhileItsJobRunsStillEndsItRefused)
{
    FactoryGauge();
    const std::uint64_t job = Save(2);
    std::vector<WriteRefusal> taken;
    const Asked asked = Serve(job,
                              [&](const WrittenRequest& r)
                              {
                                  // The request after a refused write finds its refusal there.
                                  for (const WriteRefusal& w : link->TakeWriteRefusals())
                                      taken.push_back(w);
                                  return gauge.Answer(r, r.command == 154 ? 7 : 0);
                              });
    const std::vector<WriteRefusal> both = {{HartCommand::WriteCalibrationPoint, 0, 7, job},
                                            {HartCommand::WriteCalibrationPoint, 1, 7, job}};
    EXPECT_EQ(taken, both);
    EXPECT_EQ(Count(asked, {154, 0}), 1);
    EXPECT_EQ(Count(asked, {154, 1}), 1);
    const JobReport report = *link->Report(job);
    EXPECT_EQ(report.outcome, JobOutcome::Refused);
    EXPECT_EQ(report.reason, WriteReason::Refused);
    EXPECT_EQ(report.refusals, both);
    EXPECT_TRUE(link->TakeWriteRefusals().empty());
}

// The first status byte of a point write's reply: a warning is done (the save is confirmed), any
// other code is the gauge's refusal, which is not sent again; the read-back shows what it kept.
TEST_F(ScriptedLink, ResponseCodeOfAPointWriteDecidesTheSave)
{
    struct Case
    {
        std::uint8_t code;
        JobOutcome outcome;
    };
    std::vector<Case> cases;
    for (std::uint8_t code : {8, 14, 24, 25, 26, 27, 30, 31})
        cases.push_back({code, JobOutcome::Confirmed});
    for (std::uint8_t code : {5, 7, 16})
        cases.push_back({code, JobOutcome::Refused});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.code));
        ClearEvents();
        FactoryGauge();
        const std::uint64_t job = Save(2);
        const Asked asked = Serve(job, [&](const WrittenRequest& r)
                                  { return gauge.Answer(r, r.command == 154 ? c.code : 0); });
        const JobReport report = *link->Report(job);
        EXPECT_EQ(report.outcome, c.outcome);
        EXPECT_EQ(Count(asked, {154, 0}), 1);
        EXPECT_EQ(Count(asked, {154, 1}), 1);
        if (c.outcome == JobOutcome::Refused)
        {
            EXPECT_EQ(report.refusals, (std::vector<WriteRefusal>{
                                           {HartCommand::WriteCalibrationPoint, 0, c.code, job},
                                           {HartCommand::WriteCalibrationPoint, 1, c.code, job}}));
            EXPECT_EQ(report.differing, (std::vector<std::string>{"point 0", "point 1"}));
            EXPECT_TRUE(link->TakeWriteRefusals().empty()) << "told with the job";
            const std::vector<LinkEvent> events = Events();
            EXPECT_EQ(std::count_if(events.begin(), events.end(),
                                    [&](const LinkEvent& e)
                                    {
                                        return e.kind == LinkEventKind::Refused &&
                                               e.command == 154 && e.index == 0 &&
                                               e.code == c.code;
                                    }),
                      1);
            EXPECT_EQ(std::count_if(events.begin(), events.end(),
                                    [](const LinkEvent& e)
                                    {
                                        return e.kind == LinkEventKind::JobEnded &&
                                               e.outcome == JobOutcome::Refused &&
                                               e.reason == WriteReason::Refused;
                                    }),
                      1);
            EXPECT_EQ(link->ImageCopy().points[0], gauge.store.image.points[0])
                << "the image shows what was read back";
        }
        else
        {
            EXPECT_TRUE(report.refusals.empty());
            const std::vector<LinkEvent> events = Events();
            EXPECT_EQ(std::count_if(events.begin(), events.end(),
                                    [&](const LinkEvent& e)
                                    {
                                        return e.kind == LinkEventKind::Warning &&
                                               e.command == 154 && e.code == c.code;
                                    }),
                      2);
        }
    }
}

// A warning on a read: the data is taken, the warning noted in the log.
TEST(ScriptedLinkCourse, WarningOnAReadKeepsWhatWasRead)
{
    LinkOnScriptedLine rig;
    rig.gauge.store.image.calibration.pointCount = 0;
    rig.link->Connect();
    for (int i = 0; i < 8; ++i)
    {
        const WrittenRequest r = rig.Next();
        rig.line.Reply(rig.gauge.Answer(r, r.command == 159 ? 8 : 0));
    }
    ASSERT_TRUE(rig.Idle());
    EXPECT_TRUE(rig.link->PartsRead().params);
    EXPECT_EQ(rig.link->ImageCopy().params, rig.gauge.store.image.params);
    const std::vector<LinkEvent> events = rig.Events();
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const LinkEvent& e) {
                                return e.kind == LinkEventKind::Warning && e.command == 159 &&
                                       e.code == 8;
                            }),
              1);
}

// Bit 7 of the first status byte: the gauge got the request garbled and did nothing; the
// request is sent again and the write goes on, its read-back read twice on a line that garbles.
TEST_F(ScriptedLink, RequestTheGaugeGotGarbledIsSentAgain)
{
    DeviceParams params = link->ImageCopy().params;
    params.liquidDensity = 998.5f;
    const std::uint64_t job = link->WriteParams(params);
    int writes = 0;
    const Asked asked = Serve(job,
                              [&](const WrittenRequest& r)
                              {
                                  const bool first = r.command == 158 && ++writes == 1;
                                  return first ? gauge.Answer(r, 0x82) : gauge.Answer(r);
                              });
    EXPECT_EQ(asked, (Asked{{0, -1}, {158, -1}, {158, -1}, {159, -1}, {159, -1}}));
    EXPECT_EQ(link->Report(job)->outcome, JobOutcome::Confirmed);
    EXPECT_EQ(gauge.store.image.params.liquidDensity, 998.5f);
    EXPECT_EQ(EventsOf(LinkEventKind::GarbledRequest, 158), 1);
}

// Writes queued behind an address change go to the gauge once it is read again at its new
// address, when the same gauge answers there; when another does, they end unwritten with the
// change's own reason, and nothing is written into the other gauge.
TEST_F(ScriptedLink, WritesQueuedBehindAnAddressChangeFollowTheGauge)
{
    struct Case
    {
        const char* name;
        bool sameGauge; // at the new address
    };
    const Case cases[] = {{"the same gauge", true}, {"another gauge", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        link->SetPollingAddress(0);
        FactoryGauge();
        ASSERT_TRUE(ConnectAndRead());
        ClearEvents();
        DeviceParams params = gauge.store.image.params;
        params.liquidDensity = 998.5f;
        const std::uint64_t change = link->ChangeAddress(5);
        const std::uint64_t paramsJob = link->WriteParams(params);
        const std::uint64_t messageJob = link->WriteMessage("NEW ADDRESS");
        const std::uint64_t saveJob = Save(2);
        bool moved = false;
        std::vector<WrittenRequest> afterMove;
        Serve(saveJob,
              [&](const WrittenRequest& r)
              {
                  if (moved)
                      afterMove.push_back(r);
                  const Bytes reply = gauge.Answer(r);
                  if (r.command == HartCommand::WritePollingAddress)
                  {
                      moved = true;
                      if (!c.sameGauge)
                          gauge.store.image.identity.deviceId[2] = 0x77;
                  }
                  return reply;
              });
        ASSERT_TRUE(moved);
        EXPECT_EQ(link->PollingAddress(), 5u);
        for (const WrittenRequest& r : afterMove)
        {
            EXPECT_TRUE(r.longFrame || r.pollingAddress == 5) << "command " << int(r.command);
        }

        const JobOutcome followers =
            c.sameGauge ? JobOutcome::Confirmed : JobOutcome::NotConfirmed;
        const WriteReason reason =
            c.sameGauge ? WriteReason::None : WriteReason::OtherAtNewAddress;
        for (const std::uint64_t job : {change, paramsJob, messageJob, saveJob})
        {
            SCOPED_TRACE(job);
            ASSERT_TRUE(link->Report(job));
            EXPECT_EQ(link->Report(job)->outcome, followers);
            EXPECT_EQ(link->Report(job)->reason, reason);
        }
        const bool written = std::any_of(afterMove.begin(), afterMove.end(),
                                         [](const WrittenRequest& r)
                                         { return IsWrite(r.CommandAndIndex()); });
        EXPECT_EQ(written, c.sameGauge);
        EXPECT_EQ(gauge.store.image.params.liquidDensity == 998.5f, c.sameGauge);
        EXPECT_EQ(MessageText(gauge.store.image).rfind("NEW ADDRESS", 0) == 0, c.sameGauge);
        const std::vector<LinkEvent> events = Events();
        EXPECT_EQ(std::count_if(events.begin(), events.end(),
                                [](const LinkEvent& e)
                                {
                                    return e.kind == LinkEventKind::JobEnded &&
                                           e.job == JobKind::WriteParams &&
                                           e.outcome == JobOutcome::Confirmed;
                                }),
                  c.sameGauge ? 1 : 0);
    }
}

// Another gauge answers at the polling address when a job checks the gauge: nothing is
// written, the job ends not done and the new gauge is read from the start.
TEST_F(ScriptedLink, OtherGaugeAtThePollingAddressGetsNoWrite)
{
    gauge.store.image.identity.deviceId[2] = 0x77;
    const std::uint64_t job = Save(2);
    const Asked asked = Serve(job, [&](const WrittenRequest& r) { return gauge.Answer(r); });
    EXPECT_TRUE(std::none_of(asked.begin(), asked.end(), IsWrite));
    Asked want = Course(2);
    want.insert(want.begin(), {0, -1}); // the check
    EXPECT_EQ(asked, want) << "the check, then the new gauge's course";
    const JobReport report = *link->Report(job);
    EXPECT_EQ(report.outcome, JobOutcome::NotConfirmed);
    EXPECT_EQ(report.reason, WriteReason::OtherGauge);
    EXPECT_EQ(link->ImageCopy().identity.deviceId[2], 0x77);
}
} // namespace

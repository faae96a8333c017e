/*
 * Keeps a HartLink under test and records what its hooks report: log events, status changes and
 * finished job ids. These lists sit under one mutex, because the hooks and the test's reads may
 * run at the same time. MakeLinkOn comes first: it drops any old link, fills the empty hooks with
 * recorders and builds the new link. LinkOnSimulatedGauge then points that link at the gauge's
 * line with a shorter reply wait, and ConnectAndRead waits for Idle.
 */
#include "support/LinkUnderTest.h"

#include "link/FrameCodec.h"

#include <algorithm>
#include <utility>

namespace dorvane::test
{

void FillCalibration(link::DeviceImage& image, int count)
{
    link::CalibrationBlock& b = image.calibration;
    b.pointCount = static_cast<std::uint8_t>(count);
    b.header1 = 1;
    b.header2 = 60;
    b.calibDay = 16;
    b.calibMonth = 12;
    b.calibYear = 126;
    b.maxDiscrepancy = 0.5f;
    b.K0 = -4000.5f;
    b.K1 = 0.51f;
    b.K2 = 2e-7f;
    b.K3 = -1e-6f;
    b.K4 = 0.04f;
    // The first `count` points rise by one per index (point 2 is 9002, 1402, 200, 0); the rest up
    // to kPointCapacity are zeroed.
    for (int i = 0; i < link::kPointCapacity; ++i)
        image.points[i] = i < count ? link::DevicePoint{9000.0f + i, 1400.0f + i, 100.0f * i, 0}
                                    : link::DevicePoint{};
}

LinkUnderTest::~LinkUnderTest()
{
    // Reset in the body, before the members go, because the link's hooks still lock lock_ and
    // append to the lists while it stops.
    link.reset();
}

std::vector<link::LinkEvent> LinkUnderTest::Events() const
{
    // Returns a copy, so the test can iterate while the link keeps logging.
    std::lock_guard guard(lock_);
    return events_;
}

int LinkUnderTest::EventsOf(link::LinkEventKind kind, int command,
                            const std::string& framePrefix) const
{
    int n = 0;
    // Works on the copy from Events(), so the lock is not held while dumping hex; an empty
    // framePrefix matches every frame because rfind of "" at 0 gives 0.
    for (const link::LinkEvent& e : Events())
        n += e.kind == kind && (command < 0 || e.command == command) &&
             link::FrameCodec::HexDump(e.frame.data(), static_cast<int>(e.frame.size()))
                     .rfind(framePrefix, 0) == 0;
    return n;
}

void LinkUnderTest::ClearEvents()
{
    std::lock_guard guard(lock_);
    events_.clear();
}

std::vector<link::LinkStatus> LinkUnderTest::Statuses() const
{
    std::lock_guard guard(lock_);
    return statuses_;
}

bool LinkUnderTest::JobTold(std::uint64_t job) const
{
    std::lock_guard guard(lock_);
    return std::find(jobsTold_.begin(), jobsTold_.end(), job) != jobsTold_.end();
}

bool LinkUnderTest::Idle(std::chrono::milliseconds bound)
{
    // True only when both hold at the same look, before bound passes.
    return WaitUntil(
        [this] { return link->Status() == link::LinkStatus::Idle && link->PendingCount() == 0; },
        bound, eachRound);
}

link::HartLink& LinkUnderTest::MakeLinkOn(link::HartLink::Hooks hooks,
                                          std::unique_ptr<link::LineTransport> line)
{
    // The old link stops, and its hooks finish, before the new one shares the same recorders.
    link.reset();
    // Only hooks the caller left empty are filled; with a caller's own log hook, Events() stays
    // empty.
    if (!hooks.log)
        hooks.log = [this](const link::LinkEvent& event)
        {
            std::lock_guard guard(lock_);
            events_.push_back(event);
        };
    if (!hooks.statusChanged)
        hooks.statusChanged = [this](link::LinkStatus status)
        {
            std::lock_guard guard(lock_);
            statuses_.push_back(status);
        };
    if (!hooks.jobFinished)
        hooks.jobFinished = [this](const link::JobReport& report)
        {
            std::lock_guard guard(lock_);
            jobsTold_.push_back(report.id);
        };
    link = std::make_unique<link::HartLink>(std::move(hooks), std::move(line));
    return *link;
}

LinkOnSimulatedGauge::~LinkOnSimulatedGauge()
{
    link.reset();
    gauge.Stop();
}

bool LinkOnSimulatedGauge::StartGauge(const std::function<void(sim::GaugeStore&)>& edit)
{
    if (edit)
    {
        // Edits a copy and writes it back before Start, so the gauge starts with the edited
        // values.
        sim::GaugeStore store = gauge.Store();
        edit(store);
        gauge.SetStore(store);
    }
    return gauge.Start();
}

link::HartLink& LinkOnSimulatedGauge::MakeLink(link::HartLink::Hooks hooks,
                                               const std::string& devicePath)
{
    link::HartLink& made = MakeLinkOn(std::move(hooks), nullptr);
    // An empty devicePath means the gauge's own pseudo-terminal.
    made.SetDevicePath(devicePath.empty() ? gauge.SlavePath() : devicePath);
    made.SetTimingForTests(kReplyWaitMs, link::HartLink::kTimeoutLimit);
    return made;
}

bool LinkOnSimulatedGauge::ConnectAndRead()
{
    // Idle() waits, up to kWaitBound, for the connect course to end at Idle with nothing pending.
    link->Connect();
    return Idle();
}

} // namespace dorvane::test

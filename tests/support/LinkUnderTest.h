#pragma once

// A link as the tests drive it: the link itself, the log lines it tells, and the waits for it to
// settle. LinkOnSimulatedGauge puts it on a simulated gauge over a pseudo-terminal; fixtures
// derive from it (next to ::testing::Test or another fixture base) and use `link` and `gauge`
// directly.

#include "link/HartLink.h"
#include "sim/SimulatedGauge.h"
#include "support/WaitUntil.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace dorvane::test
{

// A calibration of `count` points (points beyond them zero) that differs from the factory
// gauge's in the block and in every point.
void FillCalibration(link::DeviceImage& image, int count);

class LinkUnderTest
{
public:
    LinkUnderTest() = default;
    virtual ~LinkUnderTest(); // the link first: it logs while it stops
    LinkUnderTest(const LinkUnderTest&) = delete;
    LinkUnderTest& operator=(const LinkUnderTest&) = delete;

    // The link's log lines, oldest first (kept unless the hooks log elsewhere).
    std::vector<link::LinkEvent> Events() const;
    // Those of this kind, for this command (any when -1) whose frame's hex dump begins with
    // framePrefix ("82 e0 e1 ...").
    int EventsOf(link::LinkEventKind kind, int command = -1,
                 const std::string& framePrefix = {}) const;
    void ClearEvents();
    // The statuses the link has told, in order (unless the hooks take them elsewhere).
    std::vector<link::LinkStatus> Statuses() const;
    // The job has been told as finished, its log lines before it (unless the hooks take the
    // finished jobs elsewhere).
    bool JobTold(std::uint64_t job) const;

    // Status 10 with nothing queued and no job unfinished.
    bool Idle(std::chrono::milliseconds bound = kWaitBound);

    std::unique_ptr<link::HartLink> link;
    // Run between two looks while waiting (a window's fixture runs the Qt event loop there).
    std::function<void()> eachRound;

protected:
    // A new link (the old one goes first) with these hooks on this line (the serial port when
    // none); the hooks' empty log and status callbacks are filled with the keepers above.
    link::HartLink& MakeLinkOn(link::HartLink::Hooks hooks,
                               std::unique_ptr<link::LineTransport> line);

private:
    mutable std::mutex lock_;
    std::vector<link::LinkEvent> events_;
    std::vector<link::LinkStatus> statuses_;
    std::vector<std::uint64_t> jobsTold_;
};

class LinkOnSimulatedGauge : public LinkUnderTest
{
public:
    // Shorter than in the field so that lost replies cost little, long enough that a loaded
    // machine never loses a good one.
    static constexpr int kReplyWaitMs = 1000;

    ~LinkOnSimulatedGauge() override; // the link before the gauge

    // Starts the gauge, its store edited first when an edit is given; false: gauge.LastError().
    bool StartGauge(const std::function<void(sim::GaugeStore&)>& edit = {});
    // A new link to the gauge's line (or to devicePath), with the shorter reply wait.
    link::HartLink& MakeLink(link::HartLink::Hooks hooks = {}, const std::string& devicePath = {});
    // Connects and waits until every read of the connect course is done.
    bool ConnectAndRead();

    sim::SimulatedGauge gauge;
};

} // namespace dorvane::test

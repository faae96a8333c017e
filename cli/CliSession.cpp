/*
 * Runs the command line's waits on the link. Each public call may start a connection, then hands a
 * goal test to WaitUntil, which polls the link every 50 ms. On each pass WaitUntil refreshes the
 * status lines and turns failure statuses into exit codes. It returns Success once the test holds,
 * and GaugeSilent when neither the status nor the queue length has changed for waitSeconds. The
 * shared interrupted flag is checked after the goal test, so a goal reached on the same pass wins
 * over an interrupt.
 */
#include "cli/CliSession.h"

#include "core/LinkTexts.h"
#include "cli/CliOptions.h"
#include "link/PortAdvice.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace dorvane::cli
{

namespace
{
// This is the sleep between passes. With waitSeconds 10, roughly 200 unchanged passes run before a
// stalled link is given up.
constexpr auto kPollInterval = std::chrono::milliseconds(50);
}

CliSession::CliSession(link::HartLink& link, StatusLines& statusLines, int waitSeconds,
                       const std::atomic<bool>& interrupted)
    : link_(link), statusLines_(statusLines), waitSeconds_(waitSeconds), interrupted_(interrupted)
{
}

int CliSession::ConnectAndRead()
{
    // The wait after Connect decides when the reading is over: success needs the idle status with
    // nothing queued.
    link_.Connect();
    return Drain();
}

int CliSession::FinishJob(std::uint64_t job, link::JobReport& report)
{
    const int code = WaitUntil(
        [this, job]
        {
            // The report is fetched afresh on each pass. While the link has no report for the job,
            // the wait goes on.
            const std::optional<link::JobReport> r = link_.Report(job);
            return r && r->Finished() && link_.Status() == link::LinkStatus::Idle &&
                   link_.PendingCount() == 0;
        });
    // The report is fetched again after the wait, so report also gets the state of a job whose
    // wait ended by a failure or a timeout. Without a report, report keeps what the caller passed
    // in.
    if (const std::optional<link::JobReport> r = link_.Report(job))
        report = *r;
    return code;
}

int CliSession::ConnectAndIdentify()
{
    link_.Connect();
    return WaitUntil(
        [this]
        {
            const link::LinkStatus s = link_.Status();
            // Identified alone is not enough: the status must also have left Connecting and
            // Identifying.
            return link_.Identified() && s != link::LinkStatus::Connecting &&
                   s != link::LinkStatus::Identifying;
        });
}

int CliSession::Drain()
{
    return WaitUntil(
        [this] { return link_.Status() == link::LinkStatus::Idle && link_.PendingCount() == 0; });
}

int CliSession::WaitUntil(const std::function<bool()>& done)
{
    using Clock = std::chrono::steady_clock;
    // The silence clock starts at entry, so a link that never changes fails waitSeconds after the
    // call.
    link::LinkStatus lastStatus = link_.Status();
    std::size_t lastPending = link_.PendingCount();
    Clock::time_point progressAt = Clock::now();
    for (;;)
    {
        statusLines_.Update();
        const link::LinkStatus status = link_.Status();
        switch (status)
        {
        // Failure statuses are tested before done(), so a failed link never ends as Success even
        // if the goal test would hold.
        case link::LinkStatus::PortError:
            std::fprintf(stderr, "dorvane-cli: %s\n",
                         core::PortErrorText(link_.LastPortError()).toStdString().c_str());
            // Who holds the port (brltty, ModemManager, another program) and what to do.
            if (const link::PortAdvice advice =
                    link::AdviseOnPortError(link_.LastPortError(), link_.DevicePath());
                !advice.text.empty())
                std::fprintf(stderr, "dorvane-cli: %s\n",
                             core::PortAdviceText(advice.text).toStdString().c_str());
            // An empty device path means no serial device was found for the port number, so the
            // hint names the options that set one.
            if (link_.DevicePath().empty())
                std::fprintf(stderr,
                             "dorvane-cli: no serial device for port number %u; give "
                             "--port PATH or --port-number N (see --help)\n",
                             static_cast<unsigned>(link_.PortNumber()));
            return CliExit::PortError;
        case link::LinkStatus::ThreadError:
            return CliExit::Usage;
        case link::LinkStatus::NoResponse:
            return CliExit::GaugeSilent;
        case link::LinkStatus::OldFirmware:
            return CliExit::OldFirmware;
        default:
            break;
        }
        if (done())
            return CliExit::Success;
        if (interrupted_)
            return CliExit::Interrupted;
        const std::size_t pending = link_.PendingCount();
        // Any change of status or queue length restarts the clock. With waitSeconds 5 and the
        // queue stuck at 3 under the same status, the wait ends with GaugeSilent after just over 5
        // s.
        if (status != lastStatus || pending != lastPending)
        {
            lastStatus = status;
            lastPending = pending;
            progressAt = Clock::now();
        }
        else if (Clock::now() - progressAt > std::chrono::seconds(waitSeconds_))
        {
            std::fprintf(stderr,
                         "dorvane-cli: no reply accepted from the gauge (polling address %u, "
                         "port %s) for %d s; the event log shows the frames\n",
                         static_cast<unsigned>(link_.PollingAddress()),
                         link_.DevicePath().c_str(), waitSeconds_);
            return CliExit::GaugeSilent;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

} // namespace dorvane::cli

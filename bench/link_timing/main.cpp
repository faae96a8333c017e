// How long the link takes for its two longest courses against a simulated gauge that
// paces its replies like the real line (1200 baud, 11 bits a character, a fixed
// turnaround before each reply), next to the time the line itself needs for the same
// frames: bytes x 11 / 1200 s plus one turnaround per reply.
//
//   bench_link_timing [TURNAROUND_MS]     (default 20)
//
// On a pseudo-terminal the link's requests cross at once; the paced gauge makes up for it by
// starting each reply only after its request would have crossed the line at 1200 baud.

#include "link/HartLink.h"
#include "sim/SimulatedGauge.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace dorvane::link;
using namespace dorvane::sim;

namespace
{
using Clock = std::chrono::steady_clock;

// Holds every event the link's log hook reports. The hook appends under `lock`, and main takes the
// same lock to swap the whole vector out after each course, so each course's events are counted on
// their own.
struct Traffic
{
    std::mutex lock;
    std::vector<LinkEvent> lines;
};
// Totals for one course. Byte counts include the preambles added per frame, so they are bytes on
// the line rather than frame sizes.
struct LineFigures
{
    int requests = 0;
    int replies = 0;
    long requestBytes = 0;
    long replyBytes = 0;
};

// Each Sent event is a request and gets `requestPreambles` added to its frame size; any other
// event with a non-empty frame is a reply and gets `kSimReplyPreambles`. Other events with empty
// frames are skipped. Example: a 10-byte request with requestPreambles 6 adds 16 to requestBytes.
LineFigures Count(const std::vector<LinkEvent>& lines, int requestPreambles)
{
    LineFigures f;
    for (const LinkEvent& e : lines)
    {
        const auto bytes = static_cast<long>(e.frame.size());
        if (e.kind == LinkEventKind::Sent)
        {
            ++f.requests;
            f.requestBytes += requestPreambles + bytes;
        }
        else if (!e.frame.empty())
        {
            ++f.replies;
            f.replyBytes += kSimReplyPreambles + bytes;
        }
    }
    return f;
}

// True once the link is Idle with nothing pending. False after 5 minutes, or as soon as the status
// is NoResponse or anything ordered after it, so a failed course ends the wait early.
bool WaitIdle(HartLink& link)
{
    const auto until = Clock::now() + std::chrono::minutes(5);
    while (!(link.Status() == LinkStatus::Idle && link.PendingCount() == 0))
    {
        if (Clock::now() > until || link.Status() >= LinkStatus::NoResponse)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Line time is bytes × 11/1200 s plus one turnaround per reply. Example: 100 reply bytes and 4
// replies at 20 ms give 100 × 0.009167 = 0.917 s plus 0.080 s, or 0.997 s.
void Report(const char* name, double measured, const LineFigures& f, int turnaroundMs)
{
    const double character = 11.0 / 1200.0;
    const double turnarounds = f.replies * turnaroundMs / 1000.0;
    const double requestLine = f.requestBytes * character;
    const double replyLine = f.replyBytes * character + turnarounds;
    const double line = requestLine + replyLine;
    std::printf("%s\n", name);
    std::printf("  exchanges            %d requests, %d replies\n", f.requests, f.replies);
    std::printf("  bytes on the line    %ld request, %ld reply\n", f.requestBytes, f.replyBytes);
    std::printf("  measured             %8.3f s\n", measured);
    // The reply figure is printed without the turnarounds so the three parts add up to the total.
    std::printf("  line time, all       %8.3f s   (requests %.3f s, replies %.3f s, "
                "turnarounds %.3f s)\n",
                line, requestLine, replyLine - turnarounds, turnarounds);
    // A ratio near 1 means the link spends little time beyond what the line itself needs.
    std::printf("  ratio measured/line  %8.3f\n", measured / line);
}
} // namespace

int main(int argc, char** argv)
{
    // A non-numeric argument makes atoi return 0, which gives a zero turnaround.
    const int turnaroundMs = argc > 1 ? std::atoi(argv[1]) : 20;

    SimulatedGauge gauge;
    GaugeStore store = gauge.Store();
    // Every point slot is filled with values that differ from point to point, so the calibration
    // traffic has full size.
    store.image.calibration.pointCount = kPointCapacity;
    for (int i = 0; i < kPointCapacity; ++i)
        store.image.points[i] = {8000.0f + 200.0f * i, 1400.0f + (i % 2) * 400.0f, 100.0f * i, 0};
    gauge.SetStore(store);
    // Pacing is set before Start.
    gauge.SetPacing(true, turnaroundMs);
    if (!gauge.Start())
    {
        std::fprintf(stderr, "simulated gauge: %s\n", gauge.LastError().c_str());
        return 1;
    }

    Traffic traffic;
    HartLink::Hooks hooks;
    hooks.log = [&traffic](const LinkEvent& event)
    {
        std::lock_guard<std::mutex> guard(traffic.lock);
        traffic.lines.push_back(event);
    };
    // The hooks are handed over when the link is made.
    HartLink link(hooks);
    link.SetDevicePath(gauge.SlavePath());

    std::printf("Paced simulated gauge: 1200 baud, 11 bits a character, turnaround %d ms, "
                "%d points\n\n",
                turnaroundMs, kPointCapacity);

    auto start = Clock::now();
    link.Connect();
    if (!WaitIdle(link))
    {
        std::fprintf(stderr, "connect course did not finish (status %d)\n",
                     LinkStatusCode(link.Status()));
        return 1;
    }
    const double connect = std::chrono::duration<double>(Clock::now() - start).count();
    // The same per-request preamble count is applied to every course, the connect course included.
    const int requestPreambles = link.ImageCopy().identity.requestPreambles + 1;
    std::vector<LinkEvent> lines;
    {
        std::lock_guard<std::mutex> guard(traffic.lock);
        lines.swap(traffic.lines);
    }
    Report("Connect course (0, 13, 12, 14, 15, 16, 159, 153, 40 x 155)", connect,
           Count(lines, requestPreambles), turnaroundMs);

    // Each write job: the gauge check (command 0), the write, the read-back.
    const auto job = [&](const char* name, const std::function<std::uint64_t()>& start) -> bool
    {
        // Timing runs from the call that queues the job until the link is idle again, so it covers
        // the check, the write and the read-back.
        const auto begun = Clock::now();
        const std::uint64_t id = start();
        if (!WaitIdle(link))
        {
            std::fprintf(stderr, "%s did not finish (status %d)\n", name,
                         LinkStatusCode(link.Status()));
            return false;
        }
        const double took = std::chrono::duration<double>(Clock::now() - begun).count();
        {
            std::lock_guard<std::mutex> guard(traffic.lock);
            // Clearing first means the swap leaves an empty vector in `traffic`.
            lines.clear();
            lines.swap(traffic.lines);
        }
        std::printf("\n");
        // An unconfirmed job only prints a warning; its timing is still reported.
        if (link.Report(id)->outcome != JobOutcome::Confirmed)
            std::fprintf(stderr, "%s was not confirmed by its read-back\n", name);
        Report(name, took, Count(lines, requestPreambles), turnaroundMs);
        return true;
    };
    DeviceParams params = link.ImageCopy().params;
    // Each value is changed by one, so every write carries a value different from what the gauge
    // holds.
    params.liquidDensity += 1.0f;
    if (!job("Parameters (0, 158, read-back 159)", [&] { return link.WriteParams(params); }) ||
        !job("Message (0, 17, read-back 12)", [&] { return link.WriteMessage("BENCH MESSAGE"); }))
        return 1;
    CalibrationBlock block = link.ImageCopy().calibration;
    std::vector<DevicePoint> points(kPointCapacity);
    for (int i = 0; i < kPointCapacity; ++i)
    {
        points[static_cast<std::size_t>(i)] = link.ImageCopy().points[i];
        points[static_cast<std::size_t>(i)].weight += 1.0f;
    }
    block.pointCount = kPointCapacity;
    if (!job("Calibration save (0, 152, 160, 40 x 154, read-back 153, 40 x 155)",
             [&] { return link.SaveCalibration(block, points); }))
        return 1;

    link.Shutdown();
    gauge.Stop();
    return 0;
}

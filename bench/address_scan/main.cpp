// How long the polling-address scan takes against a simulated gauge that paces its replies
// like the real line (1200 baud, 11 bits a character, a fixed turnaround before each reply),
// next to the time the line itself needs for the same frames and waits: every frame's bytes
// x 11 / 1200 s, one turnaround per reply, and for every request nobody answers the 28
// character times a field device has to begin its reply.
//
//   bench_address_scan [TURNAROUND_MS] [GAUGE_ADDRESS]     (defaults 20 and 0)
//
// Two runs: addresses 0 to 15 and 0 to 63, one gauge on the line. The goal is a ratio of at
// most 1.2.

#include "link/AddressScan.h"
#include "sim/SimulatedGauge.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace dorvane::link;
using namespace dorvane::sim;

namespace
{
using Clock = std::chrono::steady_clock;

constexpr double kGoal = 1.2;

struct LineFigures
{
    int requests = 0;
    int replies = 0;
    long requestBytes = 0;
    long replyBytes = 0;
};

// Every request of the scan goes out with the same preamble count here: command 0 with the
// scan's own, the texts with the gauge's (the simulated gauge asks for 5, so 6 as well).
LineFigures Count(const std::vector<LinkEvent>& lines)
{
    LineFigures f;
    for (const LinkEvent& e : lines)
    {
        const auto bytes = static_cast<long>(e.frame.size());
        if (e.kind == LinkEventKind::Sent)
        {
            ++f.requests;
            f.requestBytes += AddressScan::kRequestPreambles + bytes;
        }
        else if (e.kind == LinkEventKind::Received)
        {
            ++f.replies;
            f.replyBytes += kSimReplyPreambles + bytes;
        }
    }
    return f;
}

bool Report(const char* name, double measured, const LineFigures& f, int turnaroundMs)
{
    const double character = AddressScan::kCharacterSeconds;
    const int silent = f.requests - f.replies;
    const double requestLine = f.requestBytes * character;
    const double replyLine = f.replyBytes * character;
    const double turnarounds = f.replies * turnaroundMs / 1000.0;
    const double timeouts = silent * AddressScan::kSlaveTimeoutCharacters * character;
    const double line = requestLine + replyLine + turnarounds + timeouts;
    const double ratio = measured / line;
    std::printf("%s\n", name);
    std::printf("  exchanges            %d requests, %d replies, %d unanswered\n", f.requests,
                f.replies, silent);
    std::printf("  bytes on the line    %ld request, %ld reply\n", f.requestBytes, f.replyBytes);
    std::printf("  measured             %8.3f s\n", measured);
    std::printf("  line time, all       %8.3f s   (requests %.3f s, replies %.3f s, turnarounds "
                "%.3f s, slave time-outs %.3f s)\n",
                line, requestLine, replyLine, turnarounds, timeouts);
    std::printf("  ratio measured/line  %8.3f   (goal %.1f: %s)\n", ratio, kGoal,
                ratio <= kGoal ? "met" : "missed");
    return ratio <= kGoal;
}

bool Scan(const SimulatedGauge& gauge, int lastAddress, int turnaroundMs)
{
    std::vector<LinkEvent> lines;
    AddressScan::Hooks hooks;
    hooks.log = [&lines](const LinkEvent& event) { lines.push_back(event); };
    AddressScan scan;
    const auto start = Clock::now();
    const ScanResult result = scan.Run(gauge.SlavePath(), lastAddress, hooks);
    const double measured = std::chrono::duration<double>(Clock::now() - start).count();
    if (result.portError.Failed())
    {
        std::fprintf(stderr, "the port did not open: %s (errno %d)\n",
                     result.portError.path.c_str(), result.portError.error);
        return false;
    }
    if (result.gauges.size() != 1 || !result.gauges[0].tag || !result.gauges[0].message)
    {
        std::fprintf(stderr, "the scan of 0..%d found %zu gauges (1 expected, texts read)\n",
                     lastAddress, result.gauges.size());
        return false;
    }
    const std::string name = "Scan of addresses 0.." + std::to_string(lastAddress) + ", gauge at " +
                             std::to_string(result.gauges[0].pollingAddress) +
                             " (0 at each address, then 13 and 12 by long address)";
    return Report(name.c_str(), measured, Count(lines), turnaroundMs);
}
} // namespace

int main(int argc, char** argv)
{
    const int turnaroundMs = argc > 1 ? std::atoi(argv[1]) : 20;
    const int gaugeAddress = argc > 2 ? std::atoi(argv[2]) : 0;
    if (gaugeAddress < 0 || gaugeAddress > AddressScan::kNarrowLastAddress)
    {
        std::fprintf(stderr, "the gauge's address is 0..15, so both scans find it\n");
        return 2;
    }

    SimulatedGauge gauge;
    gauge.SetPollingAddress(static_cast<std::uint8_t>(gaugeAddress));
    gauge.SetPacing(true, turnaroundMs);
    if (!gauge.Start())
    {
        std::fprintf(stderr, "simulated gauge: %s\n", gauge.LastError().c_str());
        return 1;
    }
    std::printf("Paced simulated gauge: 1200 baud, 11 bits a character, turnaround %d ms; slave "
                "time-out %d characters (%.1f ms), margin %d ms\n\n",
                turnaroundMs, AddressScan::kSlaveTimeoutCharacters,
                AddressScan::kSlaveTimeoutCharacters * AddressScan::kCharacterSeconds * 1000.0,
                AddressScan::kMarginMs);

    bool met = Scan(gauge, AddressScan::kNarrowLastAddress, turnaroundMs);
    std::printf("\n");
    met = Scan(gauge, AddressScan::kWideLastAddress, turnaroundMs) && met;
    gauge.Stop();
    return met ? 0 : 1;
}

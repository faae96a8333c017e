#pragma once

#include "cli/StatusLines.h"
#include "link/HartLink.h"

#include <atomic>
#include <functional>

namespace dorvane::cli
{

// Drives the link from the command line the way the main window does from its timer:
// requests a status and watches the link until a goal is reached or the link fails.
class CliSession
{
public:
    CliSession(link::HartLink& link, StatusLines& statusLines, int waitSeconds,
               const std::atomic<bool>& interrupted);

    // Connects (status 1) and waits for the idle status with an empty queue.
    int ConnectAndRead();
    // Connects and waits until the identification and the firmware check are done.
    int ConnectAndIdentify();
    // Waits until the link is idle again with nothing queued.
    int Drain();
    // Waits until the job has ended and the link is idle again; report gets its outcome.
    int FinishJob(std::uint64_t job, link::JobReport& report);

private:
    // Polls every 50 ms, reporting status changes on stderr, until done() holds (0) or the
    // link fails: 92 (port), 94 (no worker thread), 93 (firmware), 91 or no progress for
    // waitSeconds (silent).
    // Progress is a change of status or of the queue's length: only an accepted reply (or a
    // read skipped after repeated refusals) moves them, so a gauge that answers nothing but
    // spoilt frames cannot keep the program waiting for ever.
    int WaitUntil(const std::function<bool()>& done);

    link::HartLink& link_;
    StatusLines& statusLines_;
    int waitSeconds_;
    const std::atomic<bool>& interrupted_;
};

} // namespace dorvane::cli

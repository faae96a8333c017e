#pragma once

#include "link/HartLink.h"

#include <mutex>
#include <optional>

namespace dorvane::cli
{

// The link status texts on standard error, one line each time the status changes. Called
// both by the waiting loop and from the link's status-change hook on the worker thread, so statuses
// the worker passes through between two polls (identification, parameters, calibration)
// are shown too. The status is read under the lock, so lines never come out of order.
class StatusLines
{
public:
    // The link to watch; nullptr stops watching (before the link goes away).
    void Attach(const link::HartLink* link);
    // Prints the link's status text when it differs from the one shown last.
    void Update();

private:
    std::mutex lock_;
    const link::HartLink* link_ = nullptr;
    std::optional<link::LinkStatus> shown_; // none before the first line
};

} // namespace dorvane::cli

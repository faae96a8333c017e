#pragma once

#include "link/HartLink.h"
#include "base/Mutex.h"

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
    void Attach(const link::HartLink* link) EXCLUDES(lock_);
    // Prints the link's status text when it differs from the one shown last.
    void Update() EXCLUDES(lock_);

private:
    base::Mutex lock_;
    const link::HartLink* link_ GUARDED_BY(lock_) = nullptr;
    std::optional<link::LinkStatus> shown_ GUARDED_BY(lock_); // none before the first line
};

} // namespace dorvane::cli

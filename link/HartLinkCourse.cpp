// The status machine: what each status queues as it is entered, when the connect course moves
// on, the firmware notice, and the status notices told to the program in order.

#include "link/HartLink.h"

#include "link/CommandSet.h"
#include "link/WriteJob.h"

#include <algorithm>

namespace dorvane::link
{

namespace
{
const std::uint8_t kIdentificationGroup[] = {0, 13, 12, 14, 15, 16};
} // namespace

void HartLink::SetStatusLocked(LinkStatus code)
{
    status_ = code;
    statusNotices_.push_back(code);
    // Nothing is sent in an error status until the next connect: a job would wait for ever.
    if (code >= LinkStatus::NoResponse)
        EndJobs(NoWriteReason(code));
    EntryAction(code);
    WorkArrived();
}

void HartLink::NotifyStatusChanges()
{
    // One teller at a time, so that notices taken in order are told in order.
    base::MutexLock telling(noticeLock_);
    std::vector<LinkStatus> notices;
    {
        base::MutexLock guard(mutex_);
        notices.swap(statusNotices_);
    }
    if (hooks_.statusChanged)
        for (LinkStatus code : notices)
            hooks_.statusChanged(code);
}

void HartLink::SetStatusFromWorker(LinkStatus code, std::stop_token stop)
{
    {
        base::MutexLock guard(mutex_);
        // A worker asked to stop is about to be replaced: a status it set now would hold the
        // next worker in an error status.
        if (stop.stop_requested())
            return;
        SetStatusLocked(code);
    }
    FlushLog();
    NotifyStatusChanges();
}

void HartLink::EntryAction(LinkStatus code)
{
    switch (code)
    {
    case LinkStatus::Identifying:
        for (std::uint8_t command : kIdentificationGroup)
            queue_.Enqueue(command);
        break;
    case LinkStatus::LoadingParameters:
        queue_.Enqueue(HartCommand::ReadDeviceParams);
        break;
    case LinkStatus::ReadingCalibration:
        queue_.Enqueue(HartCommand::ReadCalibrationBlock);
        break;
    case LinkStatus::ReadingPoints:
    {
        // The image holds 40 points; a larger count from the gauge cannot be read beyond them.
        const int count = std::min<int>(received_.image.calibration.pointCount, kPointCapacity);
        for (int i = 0; i < count; ++i)
            queue_.Enqueue(HartCommand::ReadCalibrationPoint, i);
        break;
    }
    case LinkStatus::DropReads:
        queue_.KeepOnlyWrites();
        break;
    default:
        break; // the writing statuses are set by the jobs that queue their writes
    }
}

// Applies the advance rule of the current status. Called by the worker with the mutex held
// once; the lock is let go only while the user reads the firmware message.
void HartLink::AdvanceState(std::stop_token stop)
{
    AdvanceJobs();
    const LinkStatus code = status_.load();
    const bool empty = queue_.PendingCount() == 0;
    switch (code)
    {
    case LinkStatus::Connecting:
        // The worker that runs is the one the connect started (an older one was stopped
        // under the lock). It never requests 1 itself: that would make it join itself.
        SetStatusLocked(LinkStatus::Identifying);
        break;
    case LinkStatus::Identifying:
        if (empty && receiver_.IdentityGivenUp())
        {
            // Command 0 was given up after repeated refusals: the identity (firmware included)
            // was never read, so the gauge is neither identified nor judged by its firmware.
            SetStatusLocked(LinkStatus::NoResponse);
        }
        else if (empty)
        {
            identified_ = true;
            const std::uint8_t softwareRev = received_.image.identity.softwareRev;
            if (softwareRev >= kMinimumFirmware)
                SetStatusLocked(LinkStatus::LoadingParameters);
            else
            {
                // The user may take their time; nobody waits on the lock.
                base::MutexUnlock unlocked(mutex_);
                FlushLog();
                NotifyStatusChanges();
                ShowFirmwareMessage(softwareRev, stop);
            }
        }
        break;
    case LinkStatus::ReadingPoints:
        // The connect course ends here: jobs that waited for it start from idle.
        if (empty)
            SetStatusLocked(LinkStatus::Idle);
        break;
    case LinkStatus::WritingParameters:
    case LinkStatus::WritingCalibration:
    case LinkStatus::WritingPoints:
    case LinkStatus::Sending:
    case LinkStatus::Reading:
        if (empty && jobs_.empty())
            SetStatusLocked(LinkStatus::Idle);
        break;
    case LinkStatus::LoadingParameters:
        if (empty)
            SetStatusLocked(LinkStatus::ReadingCalibration);
        break;
    case LinkStatus::ReadingCalibration:
        if (empty)
            SetStatusLocked(LinkStatus::ReadingPoints);
        break;
    case LinkStatus::Idle:
        if (!empty)
            SetStatusLocked(LinkStatus::Sending);
        break;
    case LinkStatus::DropReads:
        SetStatusLocked(LinkStatus::Idle);
        break;
    default:
        break;
    }
}

// Whether the worker has something to do: a request to send, a job to move on, or an advance
// rule that acts on an empty queue. Idle (10) with nothing queued, the initial status and the
// error statuses wait for a caller.
bool HartLink::HasWork() const
{
    const LinkStatus code = status_.load();
    if (code >= LinkStatus::NoResponse)
        return false;
    if (queue_.PendingCount() > 0 || !jobs_.empty())
        return true;
    switch (code)
    {
    case LinkStatus::Connecting:
    case LinkStatus::Identifying:
    case LinkStatus::WritingParameters:
    case LinkStatus::LoadingParameters:
    case LinkStatus::ReadingCalibration:
    case LinkStatus::ReadingPoints:
    case LinkStatus::WritingCalibration:
    case LinkStatus::WritingPoints:
    case LinkStatus::DropReads:
    case LinkStatus::Sending:
    case LinkStatus::Reading:
        return true;
    default:
        return false;
    }
}

void HartLink::ShowFirmwareMessage(std::uint8_t softwareRev, std::stop_token stop)
{
    const OldFirmwareNotice notice{softwareRev, kMinimumFirmware};
    if (hooks_.firmwareNotice)
    {
        const std::shared_ptr<FirmwareAnswer> answer = firmwareAnswer_;
        const std::uint64_t target = ++firmwareMessages_; // a late click on an older message
                                                           // counts for nothing
        hooks_.firmwareNotice(notice,
                              [answer, target]
                              {
                                  std::uint64_t seen = answer->acknowledged.load();
                                  while (seen < target &&
                                         !answer->acknowledged.compare_exchange_weak(seen, target))
                                  {
                                  }
                                  ++answer->changes;
                                  answer->changes.notify_all();
                              });
        std::stop_callback onStop(stop,
                                  [answer]
                                  {
                                      ++answer->changes;
                                      answer->changes.notify_all();
                                  });
        for (;;)
        {
            const std::uint64_t changes = answer->changes.load();
            if (stop.stop_requested())
                return; // stopped by a connect or Shutdown: the next open decides again
            if (answer->acknowledged.load() >= target)
                break;
            answer->changes.wait(changes);
        }
    }
    SetStatusFromWorker(LinkStatus::OldFirmware, stop);
}
} // namespace dorvane::link

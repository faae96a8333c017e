// Opening and closing the port: a connect (the worker replaced, the gauge forgotten, the port
// opened again), a disconnect for a scan of the line, and the shutdown.

#include "link/HartLink.h"

#include "link/WriteJob.h"

#include <system_error>

namespace dorvane::link
{

void HartLink::Connect()
{
    const std::string path = DevicePath();
    {
        base::MutexLock guard(mutex_);
        // A connect still opening the same port and address is not begun again.
        if (status_.load() == LinkStatus::Connecting && workerRunning_.load() &&
            path == openedPath_ && activeAddress_ == static_cast<std::uint8_t>(pollingAddress_))
            return;
        SetStatusLocked(LinkStatus::Connecting);
        // The running worker must not move status 1 on before it is replaced; asking it to
        // stop under the lock settles that, since it decides only under the lock.
        worker_.request_stop();
    }
    NotifyStatusChanges();
    StopWorker();
    transport_->ClosePort();
    {
        base::MutexLock guard(mutex_);
        ForgetGauge(WriteReason::NewConnection);
    }
    FlushLog();
    Open();
}

void HartLink::Disconnect()
{
    StopWorker();
    transport_->ClosePort();
    {
        base::MutexLock guard(mutex_);
        ForgetGauge(WriteReason::NewConnection);
        if (status_.load() != LinkStatus::Init)
            SetStatusLocked(LinkStatus::Init);
    }
    FlushLog();
    NotifyStatusChanges();
}

void HartLink::StopWorker()
{
    std::jthread worker;
    {
        base::MutexLock guard(mutex_);
        worker = std::move(worker_);
    }
    if (worker.joinable())
    {
        worker.request_stop();
        worker.join();
    }
    transport_->ClearWake();
    workerRunning_ = false;
}

void HartLink::Open()
{
    replyTimeouts_ = 0;
    portLost_ = false;
    const std::string path = DevicePath();
    const bool opened = !path.empty() && transport_->OpenPort(path);
    {
        base::MutexLock guard(mutex_);
        openedPath_ = path;
        lastPortError_ = opened        ? PortError{}
                         : path.empty() ? PortError{PortErrorKind::NoDevice, {}, 0}
                                        : transport_->LastError();
        if (!opened)
        {
            LinkEvent failed;
            failed.kind = LinkEventKind::PortOpenFailed;
            failed.port = lastPortError_;
            LogLocked(std::move(failed));
            SetStatusLocked(LinkStatus::PortError);
        }
        else
        {
            try
            {
                workerRunning_ = true;
                worker_ = std::jthread([this](std::stop_token stop) { WorkerLoop(stop); });
            }
            catch (const std::system_error&)
            {
                workerRunning_ = false;
                transport_->ClosePort();
                SetStatusLocked(LinkStatus::ThreadError);
            }
        }
    }
    FlushLog();
    NotifyStatusChanges();
}

void HartLink::Shutdown()
{
    // Every time: a connect requested after an earlier Shutdown must not leave a worker
    // running when the link is destroyed.
    StopWorker();
    transport_->ClosePort();
    {
        base::MutexLock guard(mutex_);
        EndJobs(WriteReason::NoLink);
    }
    FlushLog();
}

void HartLink::ForgetGauge(WriteReason reason)
{
    EndJobs(reason);
    queue_.TakeAll();
    received_.image = DeviceImage{};
    ApplyOpenDefaults(received_.image);
    received_.read = {};
    received_.checkedLongAddress.reset();
    identified_ = false;
    queue_.gotReply = false;
    receiver_.Reset();
    activeAddress_ = static_cast<std::uint8_t>(pollingAddress_);
    receiver_.SetPollingAddress(activeAddress_);
    lineGarbles_ = false;
}
} // namespace dorvane::link

// The link's face to its callers: where the gauge is, the jobs asked for and the copies read.
// The rest of HartLink is in HartLinkWorker.cpp (the worker thread), HartLinkCourse.cpp (the
// status machine), HartLinkJobs.cpp (the write jobs, with WriteJob.cpp comparing what they
// wrote) and HartLinkPort.cpp (opening and closing the port).

#include "link/HartLink.h"

#include "link/CommandSet.h"
#include "link/PortNames.h"
#include "link/SerialTransport.h"
#include "link/WriteJob.h"

#include <algorithm>
#include <utility>

namespace dorvane::link
{

HartLink::HartLink(Hooks hooks, std::unique_ptr<LineTransport> transport)
    : hooks_(std::move(hooks)), firmwareAnswer_(std::make_shared<FirmwareAnswer>()),
      transport_(transport ? std::move(transport) : std::make_unique<SerialTransport>()),
      // The receiver logs only while the link holds mutex_ for it; the call reaches the lambda
      // through std::function, where the analysis cannot see the lock, so it is stated here.
      receiver_(queue_, received_,
                [this](const LinkEvent& event) REQUIRES(mutex_) { pendingLog_.push_back(event); })
{
    ApplyOpenDefaults(received_.image);
    receiver_.SetPollingAddress(static_cast<std::uint8_t>(pollingAddress_));
    transport_->SetErrorSink(
        [this](unsigned errorBits)
        {
            LinkEvent event;
            event.kind = LinkEventKind::LineErrors;
            event.code = static_cast<int>(errorBits);
            Log(event);
        });
}

HartLink::~HartLink()
{
    Shutdown();
}

void HartLink::Log(const LinkEvent& event) const
{
    if (hooks_.log)
        hooks_.log(event);
}

void HartLink::LogLocked(LinkEvent event)
{
    pendingLog_.push_back(std::move(event));
}

void HartLink::WorkArrived()
{
    workArrived_.notify_all();
    // Only while the worker waits idle: a wake-up left over would cut a reply wait short.
    if (idleWaiting_)
        transport_->Wake();
}

void HartLink::FlushLog()
{
    std::vector<LinkEvent> lines;
    std::vector<JobReport> jobs;
    {
        base::MutexLock guard(mutex_);
        lines.swap(pendingLog_);
        jobs.swap(pendingJobs_);
    }
    for (const LinkEvent& line : lines)
        Log(line);
    if (hooks_.jobFinished)
        for (const JobReport& job : jobs)
            hooks_.jobFinished(job);
    if (hooks_.stateChanged)
        hooks_.stateChanged();
}

// --- where the gauge is ---

void HartLink::SetPortNumber(std::uint32_t number)
{
    base::MutexLock guard(mutex_);
    portNumber_ = number;
}

void HartLink::SetDevicePath(const std::string& path)
{
    base::MutexLock guard(mutex_);
    devicePath_ = path;
}

void HartLink::SetPollingAddress(std::uint32_t address)
{
    base::MutexLock guard(mutex_);
    pollingAddress_ = address;
}

std::uint32_t HartLink::PortNumber() const
{
    base::MutexLock guard(mutex_);
    return portNumber_;
}

std::uint32_t HartLink::PollingAddress() const
{
    base::MutexLock guard(mutex_);
    return pollingAddress_;
}

std::string HartLink::DevicePath() const
{
    base::MutexLock guard(mutex_);
    if (!devicePath_.empty())
        return devicePath_;
    return DevicePathForPortNumber(portNumber_);
}

PortError HartLink::LastPortError() const
{
    base::MutexLock guard(mutex_);
    return lastPortError_;
}

void HartLink::SetTimingForTests(int replyWaitMs, std::uint32_t timeoutLimit)
{
    replyWaitMs_ = replyWaitMs;
    timeoutLimit_ = timeoutLimit;
}

// --- what callers read ---

DeviceImage HartLink::ImageCopy() const
{
    base::MutexLock guard(mutex_);
    return received_.image;
}

ImageParts HartLink::PartsRead() const
{
    base::MutexLock guard(mutex_);
    return received_.read;
}

LiveSnapshot HartLink::LatestLive() const
{
    base::MutexLock guard(mutex_);
    return {received_.image.live, received_.liveAnswered};
}

std::optional<JobReport> HartLink::Report(std::uint64_t job) const
{
    base::MutexLock guard(mutex_);
    for (const Job& j : jobs_)
        if (j.report.id == job)
            return j.report;
    for (const JobReport& r : reports_)
        if (r.id == job)
            return r;
    return std::nullopt;
}

std::vector<JobReport> HartLink::TakeFinishedJobs()
{
    base::MutexLock guard(mutex_);
    return std::exchange(finished_, {});
}

std::vector<WriteRefusal> HartLink::TakeWriteRefusals()
{
    base::MutexLock guard(mutex_);
    std::vector<WriteRefusal> taken = std::exchange(received_.refusedWrites, {});
    // Told already, a refusal still belongs to its job: the job ends refused instead of
    // writing again what the gauge refused, and its report holds every refusal it met.
    for (const WriteRefusal& w : taken)
        for (Job& job : jobs_)
            if (job.report.id == w.job)
                job.report.refusals.push_back(w);
    return taken;
}

CalibrationSaveState HartLink::LastCalibrationSave() const
{
    base::MutexLock guard(mutex_);
    for (const Job& job : jobs_)
        if (job.report.kind == JobKind::SaveCalibration)
            return CalibrationSaveState::InProgress;
    if (!lastSave_)
        return CalibrationSaveState::None;
    return *lastSave_ == JobOutcome::Confirmed ? CalibrationSaveState::Confirmed
                                                : CalibrationSaveState::NotConfirmed;
}

std::size_t HartLink::PendingCount() const
{
    base::MutexLock guard(mutex_);
    // A connect that has not queued its reads yet is work to wait for all the same.
    const std::size_t opening = status_.load() == LinkStatus::Connecting ? 1 : 0;
    return std::max(queue_.PendingCount() + jobs_.size(), opening);
}

bool HartLink::WritesPending() const
{
    base::MutexLock guard(mutex_);
    return !jobs_.empty();
}

bool HartLink::GotReply() const
{
    base::MutexLock guard(mutex_);
    return queue_.gotReply;
}

std::uint64_t HartLink::AddJob(Job job)
{
    std::uint64_t id;
    {
        base::MutexLock guard(mutex_);
        id = nextJob_++;
        job.report.id = id;
        jobs_.push_back(std::move(job));
        if (status_.load() >= LinkStatus::NoResponse || !workerRunning_.load())
            EndJobs(NoWriteReason(status_.load())); // nothing would ever send it
        WorkArrived();
    }
    FlushLog();
    return id;
}

std::uint64_t HartLink::WriteParams(const DeviceParams& params)
{
    Job job;
    job.report.kind = JobKind::WriteParams;
    job.payload.params = params;
    return AddJob(std::move(job));
}

std::uint64_t HartLink::WriteMessage(const std::string& utf8Text)
{
    Job job;
    job.report.kind = JobKind::WriteMessage;
    PackMessageText(job.payload.message, utf8Text);
    return AddJob(std::move(job));
}

std::uint64_t HartLink::ChangeAddress(std::uint32_t newAddress)
{
    Job job;
    job.report.kind = JobKind::ChangeAddress;
    job.newAddress = static_cast<std::uint8_t>(std::min(newAddress, kMaxPollingAddress));
    return AddJob(std::move(job));
}

std::uint64_t HartLink::SaveCalibration(const CalibrationBlock& block,
                                        const std::vector<DevicePoint>& points)
{
    Job job;
    job.report.kind = JobKind::SaveCalibration;
    job.payload.calibration = block;
    job.pointCount = std::min<int>(static_cast<int>(points.size()), kPointCapacity);
    for (int i = 0; i < job.pointCount; ++i)
        job.payload.points[i] = points[static_cast<std::size_t>(i)];
    return AddJob(std::move(job));
}

std::uint64_t HartLink::RequestLiveReadings()
{
    base::MutexLock guard(mutex_);
    if (queue_.PendingCount() > 0 || !jobs_.empty() || status_.load() >= LinkStatus::NoResponse)
        return 0;
    QueuedCommand entry;
    entry.command = HartCommand::ReadLiveReadings;
    entry.serial = ++liveRequests_;
    queue_.Enqueue(entry);
    WorkArrived();
    return entry.serial;
}

void HartLink::EndLiveReadings()
{
    {
        base::MutexLock guard(mutex_);
        if (status_.load() == LinkStatus::DropReads)
            return;
        SetStatusLocked(LinkStatus::DropReads);
    }
    NotifyStatusChanges();
}

} // namespace dorvane::link

#include "link/HartLink.h"

#include "link/CommandSet.h"
#include "link/FrameCodec.h"
#include "link/FrameLimits.h"
#include "link/ParamFields.h"
#include "link/PortNames.h"
#include "link/SerialTransport.h"
#include "base/TextFormat.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <system_error>
#include <utility>

namespace dorvane::link
{

namespace
{
constexpr const char* kFirmwareMessageFormat =
    "Версия прошивки %d.%d не поддерживается.\n\nНеобходимо прошить уровнемер версией %d.%d "
    "или боле новой.";
constexpr const char* kPortOpenFailedFormat = "Ошибка открытия порта: %s";
constexpr const char* kNoPortText = "порт не выбран";
constexpr const char* kPortLostFormat = "Связь с портом потеряна: %s";
constexpr const char* kSaveConfirmedText = "Градуировка записана в прибор и проверена чтением";
constexpr const char* kSaveRewriteFormat =
    "Градуировка в приборе отличается от записанной (%s): запись %d из %d";
constexpr const char* kSaveNotConfirmedFormat =
    "Градуировка не подтверждена прибором: отличаются %s";
constexpr const char* kSaveNotDoneFormat = "Градуировка не записана: %s";
constexpr const char* kSaveCutShortFormat =
    "Сохранение градуировки прервано: записано %d точек из %d";
constexpr const char* kParamsConfirmedText = "Параметры записаны в прибор и проверены чтением";
constexpr const char* kParamsRewriteFormat =
    "Параметры в приборе отличаются от записанных (%s): запись %d из %d";
constexpr const char* kParamsNotConfirmedFormat = "Параметры не подтверждены прибором: %s";
constexpr const char* kMessageConfirmedText = "Сообщение записано в прибор и проверено чтением";
constexpr const char* kMessageRewriteFormat =
    "Сообщение в приборе отличается от записанного: запись %d из %d";
constexpr const char* kMessageNotConfirmedFormat = "Сообщение не подтверждено прибором: %s";
constexpr const char* kAddressConfirmedFormat =
    "Адрес опроса %d записан в прибор: прибор отвечает по новому адресу";
constexpr const char* kAddressNotConfirmedFormat = "Адрес опроса %d не подтвержден: %s";
constexpr const char* kOtherGaugeFormat =
    "По адресу опроса %d отвечает другой прибор (%s вместо %s): ничего не записано, прибор "
    "читается заново";

// Reasons a job ends without being confirmed.
constexpr const char* kReasonNewConnection = "прервано новым подключением";
constexpr const char* kReasonNoLink = "нет связи с прибором";
constexpr const char* kReasonOldFirmware = "прошивка прибора слишком старая для записи";
constexpr const char* kReasonNotIdentified = "прибор не опознан";
constexpr const char* kReasonCheckFailed = "прибор не ответил на проверку перед записью";
constexpr const char* kReasonOtherGauge = "отвечает другой прибор";
constexpr const char* kReasonRefused = "прибор отклонил запись";
constexpr const char* kReasonDiffers = "после записи в приборе другие значения";
constexpr const char* kReasonNoAnswerAtNewAddress = "прибор не ответил по новому адресу";
constexpr const char* kReasonOtherAtNewAddress = "по новому адресу отвечает другой прибор";

const std::uint8_t kIdentificationGroup[] = {0, 13, 12, 14, 15, 16};

std::uint64_t NowMs()
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The fields a save writes and the gauge must give back; the reserved ones are the gauge's.
bool SameSavedBlock(const CalibrationBlock& a, const CalibrationBlock& b)
{
    CalibrationBlock x = a;
    CalibrationBlock y = b;
    x.blockReserved = y.blockReserved = 0;
    return x == y;
}

bool SameSavedPoint(const DevicePoint& a, const DevicePoint& b)
{
    return SameBits(a.strainCode, b.strainCode) && SameBits(a.tempCode, b.tempCode) &&
           SameBits(a.weight, b.weight);
}

std::string Joined(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& n : names)
        out += (out.empty() ? "" : ", ") + n;
    return out;
}

std::string LongAddressText(const std::array<std::uint8_t, 5>& a)
{
    return base::FormatText("%02x %02x %02x %02x %02x", a[0], a[1], a[2], a[3], a[4]);
}

bool InConnectCourse(LinkStatus status)
{
    return status == LinkStatus::Connecting || status == LinkStatus::Identifying ||
           status == LinkStatus::LoadingParameters || status == LinkStatus::ReadingCalibration ||
           status == LinkStatus::ReadingPoints;
}

// Why nothing is written in an error status: a gauge with old firmware does answer.
const char* NoWriteReason(LinkStatus status)
{
    return status == LinkStatus::OldFirmware ? kReasonOldFirmware : kReasonNoLink;
}

} // namespace

const char* JobKindName(JobKind kind)
{
    switch (kind)
    {
    case JobKind::WriteParams:
        return "write-params";
    case JobKind::WriteMessage:
        return "write-message";
    case JobKind::ChangeAddress:
        return "set-address";
    case JobKind::SaveCalibration:
        return "save-calibration";
    }
    return "";
}

const char* JobOutcomeName(JobOutcome outcome)
{
    switch (outcome)
    {
    case JobOutcome::Running:
        return "running";
    case JobOutcome::Confirmed:
        return "confirmed";
    case JobOutcome::NotConfirmed:
        return "not confirmed";
    case JobOutcome::Refused:
        return "refused";
    }
    return "";
}

HartLink::HartLink(Hooks hooks, std::unique_ptr<LineTransport> transport)
    : hooks_(std::move(hooks)), firmwareAnswer_(std::make_shared<FirmwareAnswer>()),
      transport_(transport ? std::move(transport) : std::make_unique<SerialTransport>()),
      // The receiver logs only while the link holds mutex_ for it; the call reaches the lambda
      // through std::function, where the analysis cannot see the lock, so it is stated here.
      receiver_(queue_, received_,
                [this](const std::string& line) REQUIRES(mutex_) { pendingLog_.push_back(line); })
{
    ApplyOpenDefaults(received_.image);
    receiver_.SetPollingAddress(static_cast<std::uint8_t>(pollingAddress_));
    transport_->SetErrorSink([this](const std::string& text) { Log(text); });
}

HartLink::~HartLink()
{
    Shutdown();
}

void HartLink::Log(const std::string& line) const
{
    if (hooks_.log)
        hooks_.log(line);
}

void HartLink::LogLocked(const std::string& line)
{
    pendingLog_.push_back(line);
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
    std::vector<std::string> lines;
    std::vector<JobReport> jobs;
    {
        base::MutexLock guard(mutex_);
        lines.swap(pendingLog_);
        jobs.swap(pendingJobs_);
    }
    for (const std::string& line : lines)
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

std::string HartLink::LastPortError() const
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
    return std::exchange(received_.refusedWrites, {});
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

// --- jobs ---

void HartLink::Queue(const Job& job, std::uint8_t command, std::int32_t index, EntryRole role)
{
    QueuedCommand entry;
    entry.command = command;
    entry.index = index;
    entry.job = job.report.id;
    entry.role = role;
    entry.dataLength = static_cast<std::uint8_t>(
        BuildRequest(job.payload, command, index, entry.data.data(), job.newAddress));
    queue_.Enqueue(entry);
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

void HartLink::StartJob(Job& job)
{
    job.gauge = receiver_.LongAddress();
    job.before = received_.image;
    job.readBefore = received_.read;
    job.addressBefore = activeAddress_;
    received_.checkedLongAddress.reset();
    if (job.report.kind == JobKind::WriteParams)
        SetStatusLocked(LinkStatus::WritingParameters);
    else if (job.report.kind == JobKind::SaveCalibration)
        SetStatusLocked(LinkStatus::WritingCalibration);
    Queue(job, HartCommand::ReadUniqueIdentifier, -1, EntryRole::CheckGauge);
    job.phase = Job::Phase::Check;
}

void HartLink::QueueWrites(Job& job, const std::vector<std::string>& differing)
{
    switch (job.report.kind)
    {
    case JobKind::WriteParams:
        Queue(job, HartCommand::WriteDeviceParams, -1, EntryRole::Write);
        break;
    case JobKind::WriteMessage:
        Queue(job, HartCommand::WriteMessage, -1, EntryRole::Write);
        break;
    case JobKind::ChangeAddress:
        Queue(job, HartCommand::WritePollingAddress, -1, EntryRole::Write);
        break;
    case JobKind::SaveCalibration:
        if (differing.empty())
        {
            // The first round: the block, then (once it is answered) 160 and every point.
            Queue(job, HartCommand::WriteCalibrationBlock, -1, EntryRole::Write);
            job.pointsQueued = false;
            break;
        }
        if (std::find(differing.begin(), differing.end(), "block") != differing.end())
            Queue(job, HartCommand::WriteCalibrationBlock, -1, EntryRole::Write);
        bool begun = false;
        job.pointWrites = 0;
        for (int i = 0; i < job.pointCount; ++i)
            if (std::find(differing.begin(), differing.end(), "point " + std::to_string(i)) !=
                differing.end())
            {
                if (!begun)
                    Queue(job, HartCommand::BeginPointWrites, -1, EntryRole::Write);
                begun = true;
                ++job.pointWrites;
                Queue(job, HartCommand::WriteCalibrationPoint, i, EntryRole::Write);
            }
        job.pointsQueued = true;
        break;
    }
    job.phase = Job::Phase::Write;
}

void HartLink::QueueReadBack(Job& job)
{
    // Read back what was written: a stray reply can complete the wrong write, and only the
    // gauge's own copy shows what it holds.
    switch (job.report.kind)
    {
    case JobKind::WriteParams:
        received_.read.params = false;
        Queue(job, HartCommand::ReadDeviceParams, -1, EntryRole::ReadBack);
        break;
    case JobKind::WriteMessage:
        received_.read.message = false;
        Queue(job, HartCommand::ReadMessage, -1, EntryRole::ReadBack);
        break;
    case JobKind::SaveCalibration:
        received_.read.calibration = false;
        Queue(job, HartCommand::ReadCalibrationBlock, -1, EntryRole::ReadBack);
        for (int i = 0; i < job.pointCount; ++i)
        {
            received_.read.points[static_cast<std::size_t>(i)] = false;
            Queue(job, HartCommand::ReadCalibrationPoint, i, EntryRole::ReadBack);
        }
        break;
    case JobKind::ChangeAddress:
        break;
    }
    job.phase = Job::Phase::ReadBack;
}

std::vector<std::string> HartLink::Differing(const Job& job) const
{
    std::vector<std::string> out;
    const DeviceImage& image = received_.image;
    switch (job.report.kind)
    {
    case JobKind::WriteParams:
    {
        const DeviceParams& got = image.params;
        const DeviceParams& want = job.payload.params;
        for (const auto& [name, member] : kParamFields)
            if (!received_.read.params || !SameBits(got.*member, want.*member))
                out.push_back(name);
        break;
    }
    case JobKind::WriteMessage:
        if (!received_.read.message ||
            std::memcmp(image.message, job.payload.message, kMessageBytes) != 0)
            out.push_back("message");
        break;
    case JobKind::SaveCalibration:
        if (!received_.read.calibration ||
            !SameSavedBlock(image.calibration, job.payload.calibration))
            out.push_back("block");
        for (int i = 0; i < job.pointCount; ++i)
            if (!received_.read.points[static_cast<std::size_t>(i)] ||
                !SameSavedPoint(image.points[i], job.payload.points[i]))
                out.push_back("point " + std::to_string(i));
        break;
    case JobKind::ChangeAddress:
        break;
    }
    return out;
}

namespace
{
std::string Number(float value)
{
    return base::FormatText("%.9g", double(value));
}

void AddChange(std::vector<FieldChange>& out, const std::string& part, const std::string& field,
               bool wasRead, float before, float after)
{
    if (!wasRead || !SameBits(before, after))
        out.push_back({part, field, wasRead ? Number(before) : "", Number(after)});
}
} // namespace

std::vector<FieldChange> HartLink::Changes(const Job& job) const
{
    std::vector<FieldChange> out;
    const DeviceImage& a = job.before;
    const DeviceImage& b = job.payload;
    switch (job.report.kind)
    {
    case JobKind::WriteParams:
    {
        for (const auto& [name, member] : kParamFields)
            AddChange(out, "params", name, job.readBefore.params, a.params.*member,
                      b.params.*member);
        break;
    }
    case JobKind::WriteMessage:
        if (!job.readBefore.message || std::memcmp(a.message, b.message, kMessageBytes) != 0)
            out.push_back({"message", "message", job.readBefore.message ? MessageText(a) : "",
                           MessageText(b)});
        break;
    case JobKind::ChangeAddress:
        out.push_back({"address", "pollingAddress", std::to_string(job.addressBefore),
                       std::to_string(job.newAddress)});
        break;
    case JobKind::SaveCalibration:
    {
        const bool was = job.readBefore.calibration;
        const CalibrationBlock& x = a.calibration;
        const CalibrationBlock& y = b.calibration;
        if (!was || x.pointCount != y.pointCount)
            out.push_back({"calibration", "pointCount", was ? std::to_string(x.pointCount) : "",
                           std::to_string(y.pointCount)});
        const std::string dateBefore =
            base::FormatText("%02d.%02d.%04d", x.calibDay, x.calibMonth, x.calibYear + 1900);
        const std::string dateAfter =
            base::FormatText("%02d.%02d.%04d", y.calibDay, y.calibMonth, y.calibYear + 1900);
        if (!was || dateBefore != dateAfter)
            out.push_back({"calibration", "date", was ? dateBefore : "", dateAfter});
        const std::pair<const char*, std::pair<float, float>> fields[] = {
            {"maxDiscrepancy", {x.maxDiscrepancy, y.maxDiscrepancy}},
            {"K0", {x.K0, y.K0}},
            {"K1", {x.K1, y.K1}},
            {"K2", {x.K2, y.K2}},
            {"K3", {x.K3, y.K3}},
            {"K4", {x.K4, y.K4}}};
        for (const auto& [name, values] : fields)
            AddChange(out, "calibration", name, was, values.first, values.second);
        for (int i = 0; i < job.pointCount; ++i)
        {
            const bool pointWas = job.readBefore.points[static_cast<std::size_t>(i)];
            const std::string part = "point " + std::to_string(i);
            AddChange(out, part, "strainCode", pointWas, a.points[i].strainCode,
                      b.points[i].strainCode);
            AddChange(out, part, "tempCode", pointWas, a.points[i].tempCode, b.points[i].tempCode);
            AddChange(out, part, "weight", pointWas, a.points[i].weight, b.points[i].weight);
        }
        break;
    }
    }
    return out;
}

namespace
{
// "блок, точки 1, 2" for the log.
std::string SaveDifferenceText(const std::vector<std::string>& differing)
{
    std::string what;
    std::string points;
    for (const std::string& d : differing)
    {
        if (d == "block")
            what = "блок";
        else if (d.rfind("point ", 0) == 0)
            points += (points.empty() ? " " : ", ") + d.substr(6);
    }
    if (!points.empty())
        what += (what.empty() ? "точки" : ", точки") + points;
    return what;
}
} // namespace

void HartLink::FinishJob(JobOutcome outcome, std::string reason, std::vector<std::string> differing)
{
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    JobReport& r = job.report;
    r.outcome = outcome;
    r.reason = std::move(reason);
    r.differing = std::move(differing);
    // The job's own refusals are told with its report, not a second time on their own.
    std::erase_if(received_.refusedWrites,
                  [&](const WriteRefusal& w)
                  {
                      if (w.job != r.id)
                          return false;
                      r.refusals.push_back(w);
                      return true;
                  });
    if (job.phase != Job::Phase::Waiting)
    {
        r.deviceId = LongAddressText(job.gauge);
        if (job.readBefore.tagDescriptorDate)
            r.tag = TagText(job.before);
        r.changes = Changes(job);
    }
    pendingJobs_.push_back(r);
    const std::string what = Joined(r.differing);
    switch (r.kind)
    {
    case JobKind::WriteParams:
        LogLocked(outcome == JobOutcome::Confirmed
                      ? std::string(kParamsConfirmedText)
                      : base::FormatText(kParamsNotConfirmedFormat,
                                   (r.reason + (what.empty() ? "" : " (" + what + ")")).c_str()));
        break;
    case JobKind::WriteMessage:
        LogLocked(outcome == JobOutcome::Confirmed
                      ? std::string(kMessageConfirmedText)
                      : base::FormatText(kMessageNotConfirmedFormat, r.reason.c_str()));
        break;
    case JobKind::ChangeAddress:
        LogLocked(outcome == JobOutcome::Confirmed
                      ? base::FormatText(kAddressConfirmedFormat, job.newAddress)
                      : base::FormatText(kAddressNotConfirmedFormat, job.newAddress, r.reason.c_str()));
        break;
    case JobKind::SaveCalibration:
        lastSave_ = outcome;
        if (outcome == JobOutcome::Confirmed)
            LogLocked(kSaveConfirmedText);
        else if (!r.differing.empty() || outcome == JobOutcome::Refused)
            LogLocked(base::FormatText(kSaveNotConfirmedFormat,
                                 r.differing.empty() ? r.reason.c_str()
                                                     : SaveDifferenceText(r.differing).c_str()));
        else
            LogLocked(base::FormatText(kSaveNotDoneFormat, r.reason.c_str()));
        break;
    }
    finished_.push_back(r);
    reports_.push_back(r);
    if (reports_.size() > 64)
        reports_.erase(reports_.begin());
}

void HartLink::EndJobs(const std::string& reason)
{
    // A save cut short in its point writes leaves the gauge with a new block and only some
    // new points: the log says how far it got.
    if (!jobs_.empty() && jobs_.front().report.kind == JobKind::SaveCalibration &&
        jobs_.front().pointsQueued)
    {
        const Job& job = jobs_.front();
        const std::uint64_t id = job.report.id;
        int left = 0;
        for (const QueuedCommand& e : queue_.Entries())
            left += e.job == id && e.command == HartCommand::WriteCalibrationPoint;
        if (job.phase == Job::Phase::Write || left > 0)
            LogLocked(base::FormatText(kSaveCutShortFormat, job.pointWrites - left, job.pointWrites));
    }
    while (!jobs_.empty())
        FinishJob(JobOutcome::NotConfirmed, reason);
    std::vector<QueuedCommand> entries = queue_.TakeAll();
    for (const QueuedCommand& e : entries)
        if (e.job == 0)
            queue_.Enqueue(e);
}

void HartLink::ForgetGauge(const std::string& reason)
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

void HartLink::RestartIdentification()
{
    // A gauge read afresh on the same port. After an address change the same gauge is looked
    // for at its new address: the change and the jobs queued behind it wait for it. Otherwise
    // another gauge answered, and everything of the former one is gone.
    std::deque<Job> keep;
    if (!jobs_.empty() && jobs_.front().phase == Job::Phase::NewAddress)
        keep.swap(jobs_);
    ForgetGauge(kReasonOtherGauge);
    replyTimeouts_ = 0;
    jobs_ = std::move(keep);
    SetStatusLocked(LinkStatus::Identifying);
}

void HartLink::AdvanceJobs()
{
    while (!jobs_.empty())
    {
        Job& job = jobs_.front();
        const std::uint64_t id = job.report.id;
        if (queue_.Any([id](const QueuedCommand& e) { return e.job == id; }))
            return;
        const bool refused = std::any_of(received_.refusedWrites.begin(),
                                         received_.refusedWrites.end(),
                                         [id](const WriteRefusal& w) { return w.job == id; });
        switch (job.phase)
        {
        case Job::Phase::Waiting:
            if (InConnectCourse(status_.load()))
                return;
            if (!received_.read.identity)
            {
                FinishJob(JobOutcome::NotConfirmed, kReasonNotIdentified);
                continue;
            }
            StartJob(job);
            return;
        case Job::Phase::Check:
        {
            const auto checked = received_.checkedLongAddress;
            if (!checked)
            {
                FinishJob(JobOutcome::NotConfirmed, kReasonCheckFailed);
                continue;
            }
            if (*checked != job.gauge)
            {
                LogLocked(base::FormatText(kOtherGaugeFormat, activeAddress_,
                                     LongAddressText(*checked).c_str(),
                                     LongAddressText(job.gauge).c_str()));
                FinishJob(JobOutcome::NotConfirmed, kReasonOtherGauge);
                RestartIdentification();
                return;
            }
            QueueWrites(job, {});
            return;
        }
        case Job::Phase::Write:
            if (job.report.kind == JobKind::SaveCalibration && !job.pointsQueued)
            {
                SetStatusLocked(LinkStatus::WritingPoints);
                Queue(job, HartCommand::BeginPointWrites, -1, EntryRole::Write);
                for (int i = 0; i < job.pointCount; ++i)
                    Queue(job, HartCommand::WriteCalibrationPoint, i, EntryRole::Write);
                job.pointsQueued = true;
                job.pointWrites = job.pointCount;
                return;
            }
            if (job.report.kind == JobKind::ChangeAddress)
            {
                if (refused)
                {
                    FinishJob(JobOutcome::Refused, kReasonRefused);
                    continue;
                }
                // The gauge answers at its new address from now on.
                pollingAddress_ = job.newAddress;
                job.phase = Job::Phase::NewAddress;
                RestartIdentification();
                return;
            }
            QueueReadBack(job);
            return;
        case Job::Phase::ReadBack:
        {
            std::vector<std::string> differing = Differing(job);
            if (refused)
            {
                FinishJob(JobOutcome::Refused, kReasonRefused, std::move(differing));
                continue;
            }
            if (differing.empty())
            {
                FinishJob(JobOutcome::Confirmed, "");
                continue;
            }
            if (job.round >= kWriteRounds)
            {
                FinishJob(JobOutcome::NotConfirmed, kReasonDiffers, std::move(differing));
                continue;
            }
            ++job.round;
            if (job.report.kind == JobKind::WriteParams)
                LogLocked(base::FormatText(kParamsRewriteFormat, Joined(differing).c_str(), job.round,
                                     kWriteRounds));
            else if (job.report.kind == JobKind::WriteMessage)
                LogLocked(base::FormatText(kMessageRewriteFormat, job.round, kWriteRounds));
            else
                LogLocked(base::FormatText(kSaveRewriteFormat, SaveDifferenceText(differing).c_str(),
                                     job.round, kWriteRounds));
            QueueWrites(job, differing);
            return;
        }
        case Job::Phase::NewAddress:
        {
            const LinkStatus status = status_.load();
            if (status == LinkStatus::Connecting || status == LinkStatus::Identifying)
                return;
            const char* failed = !received_.read.identity ? kReasonNoAnswerAtNewAddress
                                 : receiver_.LongAddress() != job.gauge
                                     ? kReasonOtherAtNewAddress
                                     : nullptr;
            if (failed == nullptr)
            {
                FinishJob(JobOutcome::Confirmed, "");
                continue; // the jobs behind it go on with the same gauge
            }
            // The jobs behind it were for the gauge that moved: none is written elsewhere.
            EndJobs(failed);
            return;
        }
        }
    }
}

// --- status machine ---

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
    const std::string text = base::FormatText(kFirmwareMessageFormat, softwareRev / 10, softwareRev % 10,
                                        kMinimumFirmware / 10, kMinimumFirmware % 10);
    if (hooks_.firmwareNotice)
    {
        const std::shared_ptr<FirmwareAnswer> answer = firmwareAnswer_;
        const std::uint64_t target = ++firmwareMessages_; // a late click on an older message
                                                           // counts for nothing
        hooks_.firmwareNotice(text,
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

// --- opening and closing ---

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
        ForgetGauge(kReasonNewConnection);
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
        ForgetGauge(kReasonNewConnection);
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
        lastPortError_ = opened ? "" : path.empty() ? kNoPortText : transport_->LastError();
        if (!opened)
        {
            LogLocked(base::FormatText(kPortOpenFailedFormat, lastPortError_.c_str()));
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
        EndJobs(kReasonNoLink);
    }
    FlushLog();
}

// --- the worker ---

void HartLink::WorkerLoop(std::stop_token stop)
{
    // A stop must end a reply wait or the idle wait at once; the resend pause takes the token
    // directly.
    std::stop_callback wake(stop, [this] { transport_->Wake(); });
    // Read without the lock: while a worker runs it alone changes the receiver (the interface
    // thread resets it only with no worker), and this is that worker.
    const auto awaiting = [this]() NO_THREAD_SAFETY_ANALYSIS { return receiver_.Awaiting(); };
    while (!stop.stop_requested())
    {
        if (awaiting())
        {
            ReceiveWaiting(stop);
            if (!workerRunning_)
                return; // the port was lost
            continue;
        }
        const std::optional<QueuedCommand> head = NextToSend(stop);
        if (!workerRunning_)
            return; // the port was lost while idle
        if (head)
            SendFrame(*head);
    }
}

// Advances the status and returns the head to send; sleeps while there is nothing to do,
// watching the port. Nothing when the worker is asked to stop or the port was lost.
std::optional<QueuedCommand> HartLink::NextToSend(std::stop_token stop)
{
    base::UniqueMutexLock lock(mutex_);
    for (;;)
    {
        if (stop.stop_requested())
            return std::nullopt;
        const LinkStatus before = status_.load();
        const std::size_t jobsBefore = jobs_.size();
        if (before < LinkStatus::NoResponse)
            AdvanceState(stop);
        if (stop.stop_requested())
            return std::nullopt;
        const LinkStatus now = status_.load();
        if (now < LinkStatus::NoResponse)
            if (std::optional<QueuedCommand> head = queue_.PeekHead())
            {
                if (receiver_.TakeResendPause())
                {
                    // Asked again after a pause, not at once (a stop ends the pause); then the
                    // head is looked at afresh.
                    ++resendPauses_;
                    workArrived_.wait_for(lock, stop, kResendPause, [] { return false; });
                    continue;
                }
                lock.unlock();
                FlushLog();
                NotifyStatusChanges();
                return head;
            }
        if (now != before || jobs_.size() != jobsBefore)
            continue; // the new status or the next job may have an advance of its own
        lock.unlock();
        FlushLog();
        NotifyStatusChanges();
        lock.lock();
        if (HasWork())
            continue;
        // Nothing to do: the port is watched for a hang-up meanwhile (a modem pulled out),
        // without a timer.
        idleWaiting_ = true;
        lock.unlock();
        const WaitOutcome outcome = transport_->WaitForWakeOrHangUp();
        lock.lock();
        idleWaiting_ = false;
        // The wake-up is spent here, or the reply wait of the next send would end at once. A
        // stop's wake-up spent with it is seen at the top of the loop.
        transport_->ClearWake();
        if (outcome == WaitOutcome::PortLost && !stop.stop_requested())
        {
            lock.unlock();
            OnPortLost(stop);
            return std::nullopt;
        }
    }
}

void HartLink::SendFrame(const QueuedCommand& entry)
{
    int preambles;
    std::uint8_t address;
    std::array<std::uint8_t, 5> longAddress;
    {
        base::MutexLock guard(mutex_);
        address = activeAddress_;
        preambles =
            std::min<int>(received_.image.identity.requestPreambles, kMaxRequestPreambles) + 1;
        longAddress = receiver_.LongAddress();
    }
    std::uint8_t frame[kFrameBufferSize];
    const int length = FrameCodec::EncodeRequest(frame, preambles, entry.command, address,
                                                 longAddress.data(), entry.data.data(),
                                                 entry.dataLength);
    Log(FrameCodec::SentLine(entry.command, entry.index,
                             FrameCodec::HexDump(frame + preambles, length - preambles)));
    // Nothing good can wait unread now: the last reply was taken, or its wait ran out.
    transport_->PurgeAll();
    transport_->WriteFrame(frame, length);
    base::MutexLock guard(mutex_);
    receiver_.Sent(entry, NowMs());
}

void HartLink::ReceiveWaiting(std::stop_token stop)
{
    const WaitOutcome outcome = transport_->WaitForCharacter(replyWaitMs_.load());
    switch (outcome)
    {
    case WaitOutcome::TimedOut:
        ++replyTimeouts_;
        {
            base::MutexLock guard(mutex_);
            receiver_.WaitEnded();
            lineGarbles_ = receiver_.GarbledInARow() >= kGarbledLineLimit;
        }
        FlushLog();
        CheckSilence(stop);
        break;
    case WaitOutcome::PortLost:
        OnPortLost(stop);
        break;
    case WaitOutcome::Character:
    {
        std::uint8_t buffer[kFrameBufferSize];
        // Everything the driver holds: frames after the awaited one are logged as stray.
        while (!stop.stop_requested())
        {
            const int n = transport_->ReadAvailable(buffer);
            if (n < 0)
            {
                OnPortLost(stop);
                return;
            }
            if (n == 0)
                break;
            {
                base::MutexLock guard(mutex_);
                receiver_.Feed(buffer, n, NowMs(), replyWaitMs_.load());
                lineGarbles_ = receiver_.GarbledInARow() >= kGarbledLineLimit;
            }
            FlushLog();
        }
        break;
    }
    case WaitOutcome::Woken:
    case WaitOutcome::NoCharacter:
        break;
    }
}

void HartLink::CheckSilence(std::stop_token stop)
{
    bool gotReply;
    {
        base::MutexLock guard(mutex_);
        gotReply = queue_.gotReply;
    }
    if (!gotReply && replyTimeouts_.load() > timeoutLimit_.load())
        SetStatusFromWorker(LinkStatus::NoResponse, stop);
}

void HartLink::OnPortLost(std::stop_token stop)
{
    // Never spin on a dead device: close it and wait for the next connect.
    const std::string reason = transport_->LastError();
    transport_->ClosePort();
    {
        base::MutexLock guard(mutex_);
        receiver_.WaitEnded();
        lastPortError_ = reason;
    }
    Log(base::FormatText(kPortLostFormat, reason.c_str()));
    portLost_ = true;
    SetStatusFromWorker(LinkStatus::PortError, stop);
    workerRunning_ = false;
}

} // namespace dorvane::link

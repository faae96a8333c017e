// The write jobs: the gauge checked before writing, the writes queued, read back and compared,
// written again while they differ, and each job ended with its report and log line.

#include "link/HartLink.h"

#include "link/CommandSet.h"
#include "link/FrameCodec.h"
#include "base/TextFormat.h"
#include "link/WriteJob.h"

#include <algorithm>
#include <string>
#include <utility>

namespace dorvane::link
{

namespace
{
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

std::string Joined(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& n : names)
        out += (out.empty() ? "" : ", ") + n;
    return out;
}

bool InConnectCourse(LinkStatus status)
{
    return status == LinkStatus::Connecting || status == LinkStatus::Identifying ||
           status == LinkStatus::LoadingParameters || status == LinkStatus::ReadingCalibration ||
           status == LinkStatus::ReadingPoints;
}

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
        r.changes = FieldChanges(job);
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
            std::vector<std::string> differing = DifferingFields(job, received_.image, received_.read);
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
} // namespace dorvane::link

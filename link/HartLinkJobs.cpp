// The write jobs: the gauge checked before writing, the writes queued, read back and compared,
// written again while they differ, and each job ended with its report and log line.

#include "link/HartLink.h"

#include "link/CommandSet.h"
#include "link/FrameCodec.h"
#include "link/WriteJob.h"

#include <algorithm>
#include <string>
#include <utility>

namespace dorvane::link
{

namespace
{
bool InConnectCourse(LinkStatus status)
{
    return status == LinkStatus::Connecting || status == LinkStatus::Identifying ||
           status == LinkStatus::LoadingParameters || status == LinkStatus::ReadingCalibration ||
           status == LinkStatus::ReadingPoints;
}
} // namespace

// Builds one queue entry tagged with the job's number. AdvanceJobs uses that tag to hold a phase
// until every entry of the job has left the queue, and EndJobs uses it to drop them. The data
// bytes and their length come from BuildRequest over the job's payload, the command, the point
// index (-1 when there is none) and the job's new address.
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

// Snapshots the gauge's long address, the image, its read flags and the active address before
// anything is written. FinishJob reports the gauge and the field changes against this snapshot.
// Clearing checkedLongAddress means only the answer to this job's own check can pass the Check
// phase. Only parameter and calibration jobs set a writing status here; other kinds leave it to
// AdvanceState, which goes from Idle to Sending once the queue is not empty.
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

// An empty differing list means the first round. A rewrite round queues only what DifferingFields
// named; for a save, that is "block" and "point N". For example, {"point 2", "point 5"} queues
// BeginPointWrites once, then points 2 and 5, with no block write and pointWrites = 2. The other
// kinds write their whole payload again each round.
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
        // The points wait for the block's answer: AdvanceJobs queues them in the Write phase while
        // pointsQueued is false.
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
        // Counts this round's point writes only; EndJobs reports a cut-short save against this
        // number.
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

// Each read flag is cleared before its read is queued, so that an earlier read of the same part
// does not stand in for this read-back when DifferingFields is given the read flags.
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
    // No read-back at the old address: an address change is checked by identifying the gauge again
    // at the new one, in the NewAddress phase.
    case JobKind::ChangeAddress:
        break;
    }
    job.phase = Job::Phase::ReadBack;
}

// Always ends the head job. The job's refusals still waiting in refusedWrites move into its
// report, so TakeWriteRefusals never hands them out again.
void HartLink::FinishJob(JobOutcome outcome, WriteReason reason, std::vector<std::string> differing)
{
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    JobReport& r = job.report;
    r.outcome = outcome;
    r.reason = reason;
    r.differing = std::move(differing);
    // The job's refusals not told yet are told with its report, not a second time on their
    // own; those told already are in the report before them.
    std::erase_if(received_.refusedWrites,
                  [&](const WriteRefusal& w)
                  {
                      if (w.job != r.id)
                          return false;
                      r.refusals.push_back(w);
                      return true;
                  });
    // A job ended while Waiting never took a snapshot, so its report carries no gauge, tag or
    // changes.
    if (job.phase != Job::Phase::Waiting)
    {
        r.deviceId = LongAddressText(job.gauge);
        if (job.readBefore.tagDescriptorDate)
            r.tag = TagText(job.before);
        r.changes = FieldChanges(job);
    }
    // The same report goes to the jobFinished hook through pendingJobs_, to TakeFinishedJobs
    // through finished_, and to Report() through reports_.
    pendingJobs_.push_back(r);
    if (r.kind == JobKind::SaveCalibration)
        lastSave_ = outcome;
    LinkEvent ended;
    ended.kind = LinkEventKind::JobEnded;
    ended.job = r.kind;
    ended.outcome = outcome;
    ended.reason = r.reason;
    ended.differing = r.differing;
    ended.address = job.newAddress;
    LogLocked(std::move(ended));
    finished_.push_back(r);
    reports_.push_back(r);
    // Report() remembers the last 64 finished jobs only: the 65th finish drops the oldest.
    if (reports_.size() > 64)
        reports_.erase(reports_.begin());
}

// Used when the link can no longer send for the jobs. Every unfinished job, Waiting ones included,
// ends as NotConfirmed with the given reason. Of the queue, only entries with job 0, the status
// machine's own reads, are kept.
void HartLink::EndJobs(WriteReason reason)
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
        {
            LinkEvent cut;
            cut.kind = LinkEventKind::SaveCutShort;
            // Example: 40 point writes queued and 15 still in the queue gives 25 of 40 out. A save
            // in its read-back with nothing left was fully written and logs nothing.
            cut.count = job.pointWrites - left;
            cut.total = job.pointWrites;
            LogLocked(std::move(cut));
        }
    }
    while (!jobs_.empty())
        FinishJob(JobOutcome::NotConfirmed, reason);
    std::vector<QueuedCommand> entries = queue_.TakeAll();
    for (const QueuedCommand& e : entries)
        if (e.job == 0)
            queue_.Enqueue(e);
}

// Called with the head job in the NewAddress phase, ForgetGauge sees an empty job list and the
// kept jobs are put back afterwards. The time-out count restarts for the new identification.
// Entering Identifying queues the identification reads again.
void HartLink::RestartIdentification()
{
    // A gauge read afresh on the same port. After an address change the same gauge is looked
    // for at its new address: the change and the jobs queued behind it wait for it. Otherwise
    // another gauge answered, and everything of the former one is gone.
    std::deque<Job> keep;
    if (!jobs_.empty() && jobs_.front().phase == Job::Phase::NewAddress)
        keep.swap(jobs_);
    ForgetGauge(WriteReason::OtherGauge);
    replyTimeouts_ = 0;
    jobs_ = std::move(keep);
    SetStatusLocked(LinkStatus::Identifying);
}

// Only the head job runs. Each branch either ends the head job and goes on to the next with
// continue, or returns to wait for the next call. A head with any entry still queued is left
// alone.
void HartLink::AdvanceJobs()
{
    while (!jobs_.empty())
    {
        Job& job = jobs_.front();
        const std::uint64_t id = job.report.id;
        if (queue_.Any([id](const QueuedCommand& e) { return e.job == id; }))
            return;
        // Includes refusals already handed out by TakeWriteRefusals and therefore present in the
        // report, as well as those still waiting in refusedWrites.
        const bool refused = !job.report.refusals.empty() ||
                             std::any_of(received_.refusedWrites.begin(),
                                         received_.refusedWrites.end(),
                                         [id](const WriteRefusal& w) { return w.job == id; });
        switch (job.phase)
        {
        case Job::Phase::Waiting:
            // A job asked for during a connect starts only once the connect course has reached
            // Idle or beyond, so it never runs against a half-read image.
            if (InConnectCourse(status_.load()))
                return;
            // Without the identity there is no gauge to check against, so nothing is written.
            if (!received_.read.identity)
            {
                FinishJob(JobOutcome::NotConfirmed, WriteReason::NotIdentified);
                continue;
            }
            StartJob(job);
            return;
        case Job::Phase::Check:
        {
            const auto checked = received_.checkedLongAddress;
            // No long address was recorded since StartJob cleared it: the check read got no usable
            // answer.
            if (!checked)
            {
                FinishJob(JobOutcome::NotConfirmed, WriteReason::CheckFailed);
                continue;
            }
            // Another gauge answers at this address. The job ends, and RestartIdentification
            // forgets the former gauge and reads the new one. The loop stops because jobs_ was
            // changed underneath it.
            if (*checked != job.gauge)
            {
                LinkEvent other;
                other.kind = LinkEventKind::OtherGauge;
                other.address = activeAddress_;
                other.found = *checked;
                other.expected = job.gauge;
                LogLocked(std::move(other));
                FinishJob(JobOutcome::NotConfirmed, WriteReason::OtherGauge);
                RestartIdentification();
                return;
            }
            QueueWrites(job, {});
            return;
        }
        case Job::Phase::Write:
            // First save round: the block has been answered, so BeginPointWrites and every point
            // are queued now, under WritingPoints.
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
            // A refused address change leaves the gauge where it was. Otherwise the job and those
            // behind it are kept across the new identification, and the NewAddress phase decides
            // the outcome.
            if (job.report.kind == JobKind::ChangeAddress)
            {
                if (refused)
                {
                    FinishJob(JobOutcome::Refused, WriteReason::Refused);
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
            // Worked out even for a refused job, so its report names what still differs.
            std::vector<std::string> differing = DifferingFields(job, received_.image, received_.read);
            if (refused)
            {
                FinishJob(JobOutcome::Refused, WriteReason::Refused, std::move(differing));
                continue;
            }
            if (differing.empty())
            {
                FinishJob(JobOutcome::Confirmed, WriteReason::None);
                continue;
            }
            // Once job.round reaches kWriteRounds (3), the job is given up rather than written
            // again.
            if (job.round >= kWriteRounds)
            {
                FinishJob(JobOutcome::NotConfirmed, WriteReason::Differs, std::move(differing));
                continue;
            }
            ++job.round;
            {
                LinkEvent rewrite;
                rewrite.kind = LinkEventKind::Rewrite;
                rewrite.job = job.report.kind;
                rewrite.differing = differing;
                rewrite.count = job.round;
                rewrite.total = kWriteRounds;
                LogLocked(std::move(rewrite));
            }
            QueueWrites(job, differing);
            return;
        }
        // Waits until identification at the new address is over. No identity means the gauge did
        // not answer there; a different long address means another gauge did. Either failure ends
        // this job and all behind it with that reason.
        case Job::Phase::NewAddress:
        {
            const LinkStatus status = status_.load();
            if (status == LinkStatus::Connecting || status == LinkStatus::Identifying)
                return;
            const WriteReason failed = !received_.read.identity ? WriteReason::NoAnswerAtNewAddress
                                       : receiver_.LongAddress() != job.gauge
                                           ? WriteReason::OtherAtNewAddress
                                           : WriteReason::None;
            if (failed == WriteReason::None)
            {
                FinishJob(JobOutcome::Confirmed, WriteReason::None);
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

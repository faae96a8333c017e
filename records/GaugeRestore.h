#pragma once

// A gauge given back what a record holds, through the link's jobs: the parameters and the
// message, and on request the calibration block and its points. Each part is a job of its
// own, confirmed by reading it back. The identity, tag, descriptor, date and final assembly
// number are never written: the gauge's command set has no write for them.

#include "records/GaugeRecord.h"
#include "records/RecordCompare.h"
#include "link/LinkJob.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dorvane::link
{
class HartLink;
}

namespace dorvane::records
{

// The same gauge: the same long address (manufacturer id, device type and device id).
bool SameGauge(const link::DeviceIdentity& a, const link::DeviceIdentity& b);

// "LT-101 (01 92 05)"; only the device id when the tag is not known.
std::string GaugeNameText(const link::DeviceImage& image, bool tagKnown = true);

// What a restore would write that no gauge can take (a value that is not a finite number);
// nullopt when there is nothing. calibration: the block and the points are written too.
std::optional<RecordProblem> RestoreProblem(const GaugeRecord& record, bool calibration);

enum class RestoreTarget
{
    Params,
    Message,
    Calibration, // the block and its points
};

// How a written part ended, or that it was not written.
enum class RestoreNote
{
    NotWritten,
    Running,
    Confirmed,
    NotConfirmed,
    Refused,
};

struct RestorePart
{
    RestoreTarget target = RestoreTarget::Params;
    std::uint64_t job = 0; // 0: not written (the calibration was not asked for)
    link::JobReport report; // its outcome is Running until the job has ended

    RestoreNote Note() const;
};

// Queues the jobs: the parameters, the message and, with calibration, the block and its
// points. Returns one part for each of the three targets, in that order.
std::vector<RestorePart> StartRestore(link::HartLink& link, const GaugeRecord& record,
                                      bool calibration);
// Takes each job's report from the link.
void CollectRestore(const link::HartLink& link, std::vector<RestorePart>& parts);

// The note a difference after a restore carries: "not written" for what the command set
// cannot write and for a part that was not written; else the outcome of its part's job.
RestoreNote NoteFor(RecordPart part, const std::vector<RestorePart>& parts);

// English names for the client: "params", "message", "calibration"; "not written",
// "running", "confirmed", "not confirmed", "refused".
const char* RestoreTargetName(RestoreTarget target);
const char* RestoreNoteName(RestoreNote note);

} // namespace dorvane::records

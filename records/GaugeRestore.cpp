/*
 * Checks a record before a restore, queues its restore jobs on the link, and maps the jobs'
 * reports to notes. StartRestore returns one RestorePart per target. CollectRestore then copies in
 * each job's latest report. Note and NoteFor turn a part's outcome into the note shown beside a
 * difference. A part whose job is 0 was never queued and always reads as not written.
 */
#include "records/GaugeRestore.h"

#include "link/HartLink.h"
#include "records/RecordFields.h"

#include <cmath>
#include <span>

namespace dorvane::records
{

namespace
{
// Walks one part's table of float members and returns the first that is NaN or infinite. The
// problem names it in full, such as "params." plus the field name.
template <class Part>
std::optional<RecordProblem> FirstNotFinite(const Part& values, const std::string& prefix,
                                            std::span<const RecordFloat<Part>> fields)
{
    for (const auto& [name, member] : fields)
        if (!std::isfinite(values.*member))
            return RecordProblem{
                "\"" + prefix + name + "\" is not a finite number; no gauge can take it",
                "\"" + prefix + name + "\" не является конечным числом, прибор его не примет"};
    return std::nullopt;
}
} // namespace

bool SameGauge(const link::DeviceIdentity& a, const link::DeviceIdentity& b)
{
    // The five bytes of the long address are compared one by one: manufacturer id, device type,
    // then the three device id bytes.
    return a.manufacturerId == b.manufacturerId && a.deviceType == b.deviceType &&
           a.deviceId[0] == b.deviceId[0] && a.deviceId[1] == b.deviceId[1] &&
           a.deviceId[2] == b.deviceId[2];
}

std::string GaugeNameText(const link::DeviceImage& image, bool tagKnown)
{
    std::string tag = tagKnown ? link::TagText(image) : std::string();
    // Trailing spaces are cut. For an empty or all-space tag, find_last_not_of gives npos, npos +
    // 1 wraps to 0, and the whole text is erased, so only the id is shown.
    tag.erase(tag.find_last_not_of(' ') + 1);
    const std::string id = GaugeIdText(image.identity);
    return tag.empty() ? id : tag + " (" + id + ")";
}

std::optional<RecordProblem> RestoreProblem(const GaugeRecord& record, bool calibration)
{
    const link::DeviceImage& image = record.image;
    if (auto problem = FirstNotFinite(image.params, "params.", ParamFloats()))
        return problem;
    // Without calibration, only the parameters are checked.
    if (!calibration)
        return std::nullopt;
    if (auto problem = FirstNotFinite(image.calibration, "calibration.", BlockFloats()))
        return problem;
    // Bounded by both pointCount and kPointCapacity, so only the points a restore would write are
    // checked.
    for (int i = 0; i < image.calibration.pointCount && i < link::kPointCapacity; ++i)
        if (auto problem = FirstNotFinite(image.points[i], "points[" + std::to_string(i) + "].",
                                          PointFloats()))
            return problem;
    return std::nullopt;
}

RestoreNote RestorePart::Note() const
{
    // A part never queued is not written, whatever its report says.
    if (job == 0)
        return RestoreNote::NotWritten;
    switch (report.outcome)
    {
    case link::JobOutcome::Running:
        return RestoreNote::Running;
    case link::JobOutcome::Confirmed:
        return RestoreNote::Confirmed;
    case link::JobOutcome::NotConfirmed:
        return RestoreNote::NotConfirmed;
    case link::JobOutcome::Refused:
        return RestoreNote::Refused;
    }
    // Reached only for a value outside the enumerators.
    return RestoreNote::NotWritten;
}

std::vector<RestorePart> StartRestore(link::HartLink& link, const GaugeRecord& record,
                                      bool calibration)
{
    const link::DeviceImage& image = record.image;
    // Always three parts, in the order params, message, calibration. The calibration part keeps
    // job 0 when calibration was not asked for.
    std::vector<RestorePart> parts(3);
    parts[0].target = RestoreTarget::Params;
    parts[0].job = link.WriteParams(image.params);
    parts[1].target = RestoreTarget::Message;
    parts[1].job = link.WriteMessage(link::MessageText(image));
    parts[2].target = RestoreTarget::Calibration;
    if (calibration)
    {
        // Points past kPointCapacity are not written.
        const int count = std::min<int>(image.calibration.pointCount, link::kPointCapacity);
        parts[2].job = link.SaveCalibration(
            image.calibration, std::vector<link::DevicePoint>(image.points, image.points + count));
    }
    for (RestorePart& part : parts)
        part.report.id = part.job;
    return parts;
}

void CollectRestore(const link::HartLink& link, std::vector<RestorePart>& parts)
{
    for (RestorePart& part : parts)
        if (part.job != 0)
            if (std::optional<link::JobReport> report = link.Report(part.job))
                part.report = std::move(*report);
}

RestoreNote NoteFor(RecordPart part, const std::vector<RestorePart>& parts)
{
    RestoreTarget target;
    switch (part)
    {
    case RecordPart::Params:
        target = RestoreTarget::Params;
        break;
    case RecordPart::Message:
        target = RestoreTarget::Message;
        break;
    case RecordPart::Calibration:
    // The points are written in the same job as the block, so they share its note.
    case RecordPart::Points:
        target = RestoreTarget::Calibration;
        break;
    // Identity, tag, descriptor, date and final assembly number have no write command.
    default:
        return RestoreNote::NotWritten;
    }
    // The first part with the target decides the note. A list without that target reads as not
    // written.
    for (const RestorePart& p : parts)
        if (p.target == target)
            return p.Note();
    return RestoreNote::NotWritten;
}

const char* RestoreTargetName(RestoreTarget target)
{
    switch (target)
    {
    case RestoreTarget::Params:
        return "params";
    case RestoreTarget::Message:
        return "message";
    case RestoreTarget::Calibration:
        return "calibration";
    }
    // An empty name for a value outside the enumerators.
    return "";
}

const char* RestoreNoteName(RestoreNote note)
{
    switch (note)
    {
    case RestoreNote::NotWritten:
        return "not written";
    case RestoreNote::Running:
        return "running";
    case RestoreNote::Confirmed:
        return "confirmed";
    case RestoreNote::NotConfirmed:
        return "not confirmed";
    case RestoreNote::Refused:
        return "refused";
    }
    // An empty name for a value outside the enumerators.
    return "";
}

} // namespace dorvane::records

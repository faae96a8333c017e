/*
 * Compares a write job's payload with what the gauge gave back after the write, and with what it
 * held when the job began. DifferingFields names each written field the read-back does not match,
 * and counts a part that was not read back as differing. FieldChanges lists each field whose new
 * value differs from the starting image as an old and new text pair, giving an empty old value
 * where the part was not read before. Both switch on the job's kind. Floats are compared by their
 * bits throughout, never with ==.
 */
#include "link/WriteJob.h"

#include "link/ParamFields.h"
#include "base/TextFormat.h"

#include <cstring>
#include <utility>

namespace dorvane::link
{

namespace
{
// A NaN written and read back with the same bits counts as equal, where == would call it
// different; +0 and -0 count as different.
bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The fields a save writes and the gauge must give back; the reserved ones are the gauge's.
bool SameSavedBlock(const CalibrationBlock& a, const CalibrationBlock& b)
{
    // The copies let the reserved field be zeroed on both sides without touching the caller's
    // blocks; everything else goes through the type's own ==.
    CalibrationBlock x = a;
    CalibrationBlock y = b;
    x.blockReserved = y.blockReserved = 0;
    return x == y;
}

bool SameSavedPoint(const DevicePoint& a, const DevicePoint& b)
{
    // Only these three floats are compared.
    return SameBits(a.strainCode, b.strainCode) && SameBits(a.tempCode, b.tempCode) &&
           SameBits(a.weight, b.weight);
}

std::string Number(float value)
{
    // %.9g keeps enough significant digits for a float to survive a round trip through text: 0.1f
    // prints as 0.100000001, not 0.1.
    return base::FormatText("%.9g", double(value));
}

void AddChange(std::vector<FieldChange>& out, const std::string& part, const std::string& field,
               bool wasRead, float before, float after)
{
    // A field that was not read before is always listed, with an empty old value that the change
    // record writes as null. A field that was read is listed only when its bits changed.
    if (!wasRead || !SameBits(before, after))
        out.push_back({part, field, wasRead ? Number(before) : "", Number(after)});
}
} // namespace

WriteReason NoWriteReason(LinkStatus status)
{
    return status == LinkStatus::OldFirmware ? WriteReason::OldFirmware : WriteReason::NoLink;
}

std::vector<std::string> DifferingFields(const WriteJob& job, const DeviceImage& image,
                                         const ImageParts& read)
{
    std::vector<std::string> out;
    switch (job.report.kind)
    {
    case JobKind::WriteParams:
    {
        const DeviceParams& got = image.params;
        const DeviceParams& want = job.payload.params;
        for (const auto& [name, member] : kParamFields)
            if (!read.params || !SameBits(got.*member, want.*member))
                out.push_back(name);
        break;
    }
    case JobKind::WriteMessage:
        if (!read.message ||
            std::memcmp(image.message, job.payload.message, kMessageBytes) != 0)
            out.push_back("message");
        break;
    case JobKind::SaveCalibration:
        if (!read.calibration ||
            !SameSavedBlock(image.calibration, job.payload.calibration))
            out.push_back("block");
        // Only points below job.pointCount were written, so only they are checked. read.points is
        // kept per point, so one unread point names only itself.
        for (int i = 0; i < job.pointCount; ++i)
            if (!read.points[static_cast<std::size_t>(i)] ||
                !SameSavedPoint(image.points[i], job.payload.points[i]))
                out.push_back("point " + std::to_string(i));
        break;
    case JobKind::ChangeAddress:
        break;
    }
    return out;
}

std::vector<FieldChange> FieldChanges(const WriteJob& job)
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
        // Follows AddChange's rule: the message is listed whenever it was not read before, even if
        // it is unchanged.
        if (!job.readBefore.message || std::memcmp(a.message, b.message, kMessageBytes) != 0)
            out.push_back({"message", "message", job.readBefore.message ? MessageText(a) : "",
                           MessageText(b)});
        break;
    case JobKind::ChangeAddress:
        // Always listed, even when the new address equals the old one.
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
        // The dates are compared as formatted text, with calibYear counted from 1900: day 5, month
        // 3 and year 124 give "05.03.2024".
        const std::string dateBefore =
            base::FormatText("%02d.%02d.%04d", x.calibDay, x.calibMonth, x.calibYear + 1900);
        const std::string dateAfter =
            base::FormatText("%02d.%02d.%04d", y.calibDay, y.calibMonth, y.calibYear + 1900);
        if (!was || dateBefore != dateAfter)
            out.push_back({"calibration", "date", was ? dateBefore : "", dateAfter});
        // Old and new values are paired per field, so one loop can list the block's floats through
        // AddChange.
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
            // Points have their own read flags; a point read before reports real old values even
            // if the block was not read.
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
} // namespace dorvane::link

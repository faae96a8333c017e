/*
 * Compares two device images field by field and collects each field whose text differs as a
 * RecordDifference. CompareImages walks identity, message, tag/descriptor/date, final assembly
 * number, parameters, calibration block and points in that order, taking names and order from the
 * shared field tables. Each float becomes its shortest text or its bit text before the comparison,
 * so two floats count as different when their bits differ. A part not marked in secondRead gives
 * one unread entry in place of its fields. The two-argument form marks every part of the second
 * image read through WholeRecordParts.
 */
#include "records/RecordCompare.h"

#include "base/TextFormat.h"
#include "link/Encodings.h"
#include "records/RecordFields.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace dorvane::records
{

namespace
{
// The text a comparison shows of a float: its shortest text, or its bits when no number
// carries it.
std::string FloatText(float value)
{
    // Infinities, NaNs and a negative zero take the bit text, so 0 and -0 (equal as floats) still
    // show as different, and so do two NaNs with different bits.
    if (!NumberCarries(value))
        return FloatBitsText(value);
    // to_chars without a precision writes the shortest text that reads back to the same float, and
    // 32 characters is room enough for it.
    char text[32];
    const auto written = std::to_chars(std::begin(text), std::end(text), value);
    return std::string(text, written.ptr);
}

// Collects the differences in the order they are added. Add drops a field whose two texts are
// equal, and Unread records only a part's name, with empty values and secondUnread set.
class Comparer
{
public:
    std::vector<RecordDifference> out;

    void Add(RecordPart part, const std::string& field, const std::string& a, const std::string& b)
    {
        // The test is on text, so values are compared as they are shown, and a point one side
        // lacks ("") differs from any value.
        if (a != b)
            out.push_back({part, field, a, b, false});
    }
    void Unread(RecordPart part, const char* name) { out.push_back({part, name, "", "", true}); }
};
} // namespace

std::vector<RecordDifference> CompareImages(const link::DeviceImage& first,
                                            const link::DeviceImage& second,
                                            const link::ImageParts& secondRead)
{
    Comparer c;
    // Bytes and counts are shown as decimal numbers.
    const auto number = [](unsigned value) { return std::to_string(value); };
    if (!secondRead.identity)
    {
        c.Unread(RecordPart::Identity, "identity");
    }
    else
    {
        const link::DeviceIdentity& a = first.identity;
        const link::DeviceIdentity& b = second.identity;
        for (const auto& f : kIdentityBytes)
            c.Add(RecordPart::Identity, std::string("identity.") + f.name, number(a.*f.member),
                  number(b.*f.member));
        // The three-byte arrays are compared as hex pairs such as "01 92 05".
        c.Add(RecordPart::Identity, "identity.deviceId", HexBytes(a.deviceId, 3),
              HexBytes(b.deviceId, 3));
        c.Add(RecordPart::Identity, "identity.identityTail", HexBytes(a.identityTail, 3),
              HexBytes(b.identityTail, 3));
    }
    if (!secondRead.message)
        c.Unread(RecordPart::Message, "message");
    else
        c.Add(RecordPart::Message, "message", link::MessageText(first), link::MessageText(second));
    if (!secondRead.tagDescriptorDate)
    {
        c.Unread(RecordPart::TagDescriptorDate, "tagDescriptorDate");
    }
    else
    {
        c.Add(RecordPart::TagDescriptorDate, "tag", link::TagText(first), link::TagText(second));
        c.Add(RecordPart::TagDescriptorDate, "descriptor", link::DescriptorText(first),
              link::DescriptorText(second));
        c.Add(RecordPart::TagDescriptorDate, "date", link::DateText(first.date),
              link::DateText(second.date));
    }
    if (!secondRead.finalAssemblyNumber)
        c.Unread(RecordPart::FinalAssemblyNumber, "finalAssemblyNumber");
    else
        c.Add(RecordPart::FinalAssemblyNumber, "finalAssemblyNumber",
              number(link::FinalAssemblyNumberValue(first)),
              number(link::FinalAssemblyNumberValue(second)));
    if (!secondRead.params)
    {
        c.Unread(RecordPart::Params, "params");
    }
    else
    {
        for (const auto& f : link::kParamFields)
            c.Add(RecordPart::Params, std::string("params.") + f.name,
                  FloatText(first.params.*f.member), FloatText(second.params.*f.member));
    }
    // Without the calibration block the second side's point count is unknown, so the points are
    // reported unread as well and comparing stops here.
    if (!secondRead.calibration)
    {
        c.Unread(RecordPart::Calibration, "calibration");
        c.Unread(RecordPart::Points, "points");
        return c.out;
    }
    const link::CalibrationBlock& a = first.calibration;
    const link::CalibrationBlock& b = second.calibration;
    for (const auto& f : link::kBlockBytes)
        c.Add(RecordPart::Calibration, std::string("calibration.") + f.name, number(a.*f.member),
              number(b.*f.member));
    for (const auto& f : link::kBlockFloats)
        c.Add(RecordPart::Calibration, std::string("calibration.") + f.name, FloatText(a.*f.member),
              FloatText(b.*f.member));
    // The points are reported unread when the second side's count is beyond the capacity, or when
    // secondRead does not report the points read up to that count.
    if (b.pointCount > link::kPointCapacity || !secondRead.PointsRead(b.pointCount))
    {
        c.Unread(RecordPart::Points, "points");
        return c.out;
    }
    // Points are compared up to the larger count. For example, if first holds 8 and second holds
    // 10, every float field of points[8] and points[9] gives a difference whose first value is "".
    const int points = std::max(PointsHeld(first), PointsHeld(second));
    for (int i = 0; i < points; ++i)
        for (const auto& f : link::kPointFloats)
            c.Add(RecordPart::Points, base::FormatText("points[%d].%s", i, f.name),
                  i < PointsHeld(first) ? FloatText(first.points[i].*f.member) : "",
                  i < PointsHeld(second) ? FloatText(second.points[i].*f.member) : "");
    return c.out;
}

std::vector<RecordDifference> CompareImages(const link::DeviceImage& first,
                                            const link::DeviceImage& second)
{
    // Both sides are treated as whole records, so the second side's points are marked read up to
    // its own count.
    return CompareImages(first, second, WholeRecordParts(second));
}

bool RestoreWritesPart(RecordPart part)
{
    return part == RecordPart::Message || part == RecordPart::Params ||
           part == RecordPart::Calibration || part == RecordPart::Points;
}

link::ImageParts WholeRecordParts(const link::DeviceImage& image)
{
    link::ImageParts parts;
    parts.identity = parts.message = parts.tagDescriptorDate = parts.finalAssemblyNumber = true;
    parts.params = parts.calibration = true;
    // Only the points the image holds are marked. The rest keep whatever a default-built
    // ImageParts has.
    for (int i = 0; i < PointsHeld(image); ++i)
        parts.points[static_cast<std::size_t>(i)] = true;
    return parts;
}

} // namespace dorvane::records

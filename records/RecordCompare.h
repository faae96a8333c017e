#pragma once

// Two images compared field by field: a record and another record, or a record and what the
// link read from a gauge. The compare dialog, the client's compare and the check after a
// restore show the differences.

#include "link/DeviceImage.h"
#include "link/ImageParts.h"

#include <string>
#include <vector>

namespace dorvane::records
{

enum class RecordPart
{
    Identity,
    Message,
    TagDescriptorDate,
    FinalAssemblyNumber,
    Params,
    Calibration,
    Points,
};

// One field whose values differ: "identity.deviceId", "message", "params.displacerMass",
// "calibration.K0", "points[3].weight"; or, when the second side's part was not read, the
// part's name alone ("params", "calibration", "points", "tagDescriptorDate", ...).
struct RecordDifference
{
    RecordPart part;
    std::string field;
    std::string first;  // the value as text; "" for a point the side does not hold
    std::string second; // "" also when secondUnread
    bool secondUnread = false;

    bool operator==(const RecordDifference&) const = default;
};

// Every field of first and second that differs, in the record's order. Floats are compared
// bit for bit. Parts not marked in secondRead give one difference each, marked unread.
std::vector<RecordDifference> CompareImages(const link::DeviceImage& first,
                                            const link::DeviceImage& second,
                                            const link::ImageParts& secondRead);
// Both sides whole (two records).
std::vector<RecordDifference> CompareImages(const link::DeviceImage& first,
                                            const link::DeviceImage& second);

// Whether a restore can write the part (parameters, message, calibration block and points);
// the identity, tag, descriptor, date and final assembly number it cannot.
bool RestoreWritesPart(RecordPart part);

// Every part of a record marked read (for CompareImages against another record).
link::ImageParts WholeRecordParts(const link::DeviceImage& image);

} // namespace dorvane::records

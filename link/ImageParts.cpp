/*
 * Each reply command, and for command 155 the point index, is mapped to the one flag in ImageParts
 * that says that part was read. MarkStored sets the flag and MarkUnread clears it, both through
 * the shared lookup PartOf. An unknown command or an out-of-range point index makes that lookup
 * return null, so nothing is changed. PointsRead checks only a leading run of the point flags.
 */
#include "link/ImageParts.h"

#include "link/CommandSet.h"

namespace dorvane::link
{

namespace
{
constexpr int kFinalAssemblyBytes = 3;

bool* PartOf(ImageParts& parts, std::uint8_t command, std::int32_t index)
{
    switch (command)
    {
    case HartCommand::ReadUniqueIdentifier:
        return &parts.identity;
    case HartCommand::ReadMessage:
        return &parts.message;
    case HartCommand::ReadTagDescriptorDate:
        return &parts.tagDescriptorDate;
    case HartCommand::ReadFinalAssemblyNumber:
        return &parts.finalAssemblyNumber;
    case HartCommand::ReadDeviceParams:
        return &parts.params;
    case HartCommand::ReadCalibrationBlock:
        return &parts.calibration;
    case HartCommand::ReadCalibrationPoint:
        // A negative index, or one at or past kPointCapacity, gives null rather than indexing past
        // the array.
        if (index >= 0 && index < kPointCapacity)
            return &parts.points[static_cast<std::size_t>(index)];
        return nullptr;
    default:
        return nullptr;
    }
}
} // namespace

void ImageParts::MarkStored(std::uint8_t command, const std::uint8_t* data, int dataLength)
{
    // A gauge without a final assembly number answers 16 with no data and stores nothing.
    if (command == HartCommand::ReadFinalAssemblyNumber &&
        dataLength < kFinalAssemblyBytes)
        return;
    // The point index is the reply's first data byte, so data[0] = 3 marks points[3]. With no
    // data, -1 makes PartOf return null.
    const std::int32_t index =
        command == HartCommand::ReadCalibrationPoint && dataLength > 0 ? data[0] : -1;
    if (bool* part = PartOf(*this, command, index))
        *part = true;
}

void ImageParts::MarkUnread(std::uint8_t command, std::int32_t index)
{
    if (bool* part = PartOf(*this, command, index))
        *part = false;
}

bool ImageParts::PointsRead(int count) const
{
    // A count above kPointCapacity is clamped to it, and a count of zero or less returns true.
    for (int i = 0; i < count && i < kPointCapacity; ++i)
        if (!points[static_cast<std::size_t>(i)])
            return false;
    return true;
}

} // namespace dorvane::link

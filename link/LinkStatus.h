#pragma once

#include <cstdint>
#include <iosfwd>

namespace dorvane::link
{

// The link's status codes, as the main window shows them.
enum class LinkStatus : std::int32_t
{
    Init = 0,
    Connecting = 1,
    Identifying = 2,
    WritingParameters = 3,
    LoadingParameters = 4,
    ReadingCalibration = 5,
    ReadingPoints = 6,
    WritingCalibration = 7,
    WritingPoints = 8,
    Idle = 10,
    DropReads = 11,
    Sending = 12,
    Reading = 13,
    NoResponse = 91,
    PortError = 92,
    OldFirmware = 93,
    ThreadError = 94,
};

// The number the status stands for, as the log and the messages print it.
constexpr std::int32_t LinkStatusCode(LinkStatus status)
{
    return static_cast<std::int32_t>(status);
}

// Writes the number (for test messages and diagnostics).
std::ostream& operator<<(std::ostream& out, LinkStatus status);

} // namespace dorvane::link

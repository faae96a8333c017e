#pragma once

// Which parts of the device image were really read from the gauge in this connection. A
// default, a value left from an earlier gauge or one a window has just edited is not "read":
// nothing may be shown or reported as the gauge's own unless its part is marked here.

#include "link/DeviceImage.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace dorvane::link
{

struct ImageParts
{
    bool identity = false;          // command 0
    bool message = false;           // command 12
    bool tagDescriptorDate = false; // command 13
    bool finalAssemblyNumber = false; // command 16 with the whole number
    bool params = false;            // command 159
    bool calibration = false;       // command 153
    std::array<bool, kPointCapacity> points{}; // command 155, by the index the reply carries

    bool operator==(const ImageParts&) const = default;

    // Marks the part an accepted reply stored (data: the reply's data after the status bytes).
    void MarkStored(std::uint8_t command, const std::uint8_t* data, int dataLength);
    // Marks the part a request would read as unread (a read given up, a read-back to come).
    void MarkUnread(std::uint8_t command, std::int32_t index);
    // Whether points 0 .. count - 1 were all read.
    bool PointsRead(int count) const;
};

} // namespace dorvane::link

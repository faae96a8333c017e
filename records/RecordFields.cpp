/*
 * Small helpers that record writing, reading and comparing share: how many points an image holds,
 * whether a float survives as a JSON number, and the hexadecimal texts of a float's bits and of a
 * run of bytes.
 */
#include "records/RecordFields.h"

#include "base/TextFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dorvane::records
{

int PointsHeld(const link::DeviceImage& image)
{
    // A count beyond the capacity is clipped, so a block counting 50 points gives kPointCapacity.
    return std::min<int>(image.calibration.pointCount, link::kPointCapacity);
}

bool NumberCarries(float value)
{
    // 0.0f == -0.0f is true, so the sign bit is what tells a negative zero apart.
    return std::isfinite(value) && !(value == 0.0f && std::signbit(value));
}

std::string FloatBitsText(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return base::FormatText("0x%08x", static_cast<unsigned>(bits));
}

std::string HexBytes(const std::uint8_t* bytes, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += base::FormatText(i == 0 ? "%02x" : " %02x", bytes[i]);
    return text;
}

} // namespace dorvane::records

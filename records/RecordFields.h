#pragma once

// The fields of a gauge record under the names the record gives them, in the record's order.
// The parameters, the calibration block and a point are the link's own tables
// (link/ParamFields.h), named and ordered as the wire carries them; the identity's bytes are
// the record's alone. Writing, reading and comparing records walk these tables, so each field
// is named in one place. Also the texts of a float and of bytes that the record and its
// comparison share.

#include "link/DeviceImage.h"
#include "link/ParamFields.h"

#include <cstdint>
#include <span>
#include <string>

namespace dorvane::records
{

template <class Part> using RecordFloat = link::FloatField<Part>;

// The identity's single bytes; deviceId and identityTail (three bytes each) follow them.
inline constexpr link::ByteField<link::DeviceIdentity> kIdentityBytes[] = {
    {"manufacturerId", &link::DeviceIdentity::manufacturerId},
    {"deviceType", &link::DeviceIdentity::deviceType},
    {"requestPreambles", &link::DeviceIdentity::requestPreambles},
    {"universalRev", &link::DeviceIdentity::universalRev},
    {"deviceRev", &link::DeviceIdentity::deviceRev},
    {"softwareRev", &link::DeviceIdentity::softwareRev},
    {"hardwareRev", &link::DeviceIdentity::hardwareRev},
    {"deviceFlags", &link::DeviceIdentity::deviceFlags},
};

// The block's bytes after pointCount, which comes first on the wire and in a record: reading
// checks it on its own (at most 40) before the others.
static_assert(link::kBlockBytes[0].member == &link::CalibrationBlock::pointCount);
inline constexpr auto kBlockBytesAfterCount = std::span(link::kBlockBytes).subspan<1>();

// The float tables as spans, for code that walks any of them alike.
inline std::span<const RecordFloat<link::DeviceParams>> ParamFloats()
{
    return link::kParamFields;
}
inline std::span<const RecordFloat<link::CalibrationBlock>> BlockFloats()
{
    return link::kBlockFloats;
}
inline std::span<const RecordFloat<link::DevicePoint>> PointFloats()
{
    return link::kPointFloats;
}

// The points the calibration block counts, at most the 40 an image holds.
int PointsHeld(const link::DeviceImage& image);

// Whether a JSON number carries the float back bit for bit: finite and not a negative zero
// (Qt writes -0 as 0).
bool NumberCarries(float value);

// "0x" and the eight hexadecimal digits of the float's 32 bits.
std::string FloatBitsText(float value);

// "01 92 05"
std::string HexBytes(const std::uint8_t* bytes, int count);

} // namespace dorvane::records

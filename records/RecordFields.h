#pragma once

// The fields of a gauge record under the names the record gives them, in the record's order:
// the bytes of the identity and of the calibration block, and the floats of the parameters
// (the link's own table, link/ParamFields.h), of the block and of a point. Writing, reading
// and comparing records walk these tables, so each field is named in one place. Also the
// texts of a float and of bytes that the record and its comparison share.

#include "link/DeviceImage.h"
#include "link/ParamFields.h"

#include <cstdint>
#include <span>
#include <string>

namespace dorvane::records
{

template <class Part> using RecordFloat = link::FloatField<Part>;

template <class Part> struct RecordByte
{
    const char* name;
    std::uint8_t Part::*member;
};

// The identity's single bytes; deviceId and identityTail (three bytes each) follow them.
inline constexpr RecordByte<link::DeviceIdentity> kIdentityBytes[] = {
    {"manufacturerId", &link::DeviceIdentity::manufacturerId},
    {"deviceType", &link::DeviceIdentity::deviceType},
    {"requestPreambles", &link::DeviceIdentity::requestPreambles},
    {"universalRev", &link::DeviceIdentity::universalRev},
    {"deviceRev", &link::DeviceIdentity::deviceRev},
    {"softwareRev", &link::DeviceIdentity::softwareRev},
    {"hardwareRev", &link::DeviceIdentity::hardwareRev},
    {"deviceFlags", &link::DeviceIdentity::deviceFlags},
};

// The block's bytes after pointCount, which comes first and is checked on its own (at most 40).
inline constexpr RecordByte<link::CalibrationBlock> kBlockBytes[] = {
    {"header1", &link::CalibrationBlock::header1},
    {"header2", &link::CalibrationBlock::header2},
    {"calibDay", &link::CalibrationBlock::calibDay},
    {"calibMonth", &link::CalibrationBlock::calibMonth},
    {"calibYear", &link::CalibrationBlock::calibYear},
};

inline constexpr RecordFloat<link::CalibrationBlock> kBlockFloats[] = {
    {"maxDiscrepancy", &link::CalibrationBlock::maxDiscrepancy},
    {"blockReserved", &link::CalibrationBlock::blockReserved},
    {"K0", &link::CalibrationBlock::K0},
    {"K1", &link::CalibrationBlock::K1},
    {"K2", &link::CalibrationBlock::K2},
    {"K3", &link::CalibrationBlock::K3},
    {"K4", &link::CalibrationBlock::K4},
    {"auxValue0", &link::CalibrationBlock::auxValue0},
    {"auxValue1", &link::CalibrationBlock::auxValue1},
    {"auxValue2", &link::CalibrationBlock::auxValue2},
};

inline constexpr RecordFloat<link::DevicePoint> kPointFloats[] = {
    {"strainCode", &link::DevicePoint::strainCode},
    {"tempCode", &link::DevicePoint::tempCode},
    {"weight", &link::DevicePoint::weight},
    {"pointReserved", &link::DevicePoint::pointReserved},
};

// The float tables as spans, for code that walks any of them alike.
inline std::span<const RecordFloat<link::DeviceParams>> ParamFloats()
{
    return link::kParamFields;
}
inline std::span<const RecordFloat<link::CalibrationBlock>> BlockFloats()
{
    return kBlockFloats;
}
inline std::span<const RecordFloat<link::DevicePoint>> PointFloats()
{
    return kPointFloats;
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

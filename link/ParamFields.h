#pragma once

#include "link/DeviceImage.h"
#include "link/Encodings.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace dorvane::link
{

// A float of one part of the image under the name records, logs and files know it by.
template <class Part> struct FloatField
{
    const char* name;
    float Part::*member;
};

// A byte of one part of the image, likewise.
template <class Part> struct ByteField
{
    const char* name;
    std::uint8_t Part::*member;
};

// The seven parameters in the order commands 158 and 159 carry them, four bytes each. Every
// place that walks the parameters walks this table, so a field is named and placed once.
inline constexpr FloatField<DeviceParams> kParamFields[] = {
    {"displacerDiameter", &DeviceParams::displacerDiameter},
    {"displacerMass", &DeviceParams::displacerMass},
    {"displacerLength", &DeviceParams::displacerLength},
    {"liquidDensity", &DeviceParams::liquidDensity},
    {"gasDensity", &DeviceParams::gasDensity},
    {"level0Weight", &DeviceParams::level0Weight},
    {"level100Weight", &DeviceParams::level100Weight},
};

inline constexpr std::size_t kParamCount = std::size(kParamFields);

namespace param_fields_check
{
// No name or member twice: a copied line would otherwise send one parameter in two places.
constexpr bool EachOnce()
{
    for (std::size_t i = 0; i < kParamCount; ++i)
        for (std::size_t j = i + 1; j < kParamCount; ++j)
            if (kParamFields[i].member == kParamFields[j].member ||
                std::string_view(kParamFields[i].name) == kParamFields[j].name)
                return false;
    return true;
}
} // namespace param_fields_check

static_assert(param_fields_check::EachOnce());
// With every member once, the size says none of DeviceParams is left out.
static_assert(sizeof(DeviceParams) == kParamCount * sizeof(float));

// The calibration block on the wire (commands 152 and 153): these six bytes, then the floats
// below, four bytes each, then the block's check. pointCount comes first.
inline constexpr ByteField<CalibrationBlock> kBlockBytes[] = {
    {"pointCount", &CalibrationBlock::pointCount},
    {"header1", &CalibrationBlock::header1},
    {"header2", &CalibrationBlock::header2},
    {"calibDay", &CalibrationBlock::calibDay},
    {"calibMonth", &CalibrationBlock::calibMonth},
    {"calibYear", &CalibrationBlock::calibYear},
};

inline constexpr FloatField<CalibrationBlock> kBlockFloats[] = {
    {"maxDiscrepancy", &CalibrationBlock::maxDiscrepancy},
    {"blockReserved", &CalibrationBlock::blockReserved},
    {"K0", &CalibrationBlock::K0},
    {"K1", &CalibrationBlock::K1},
    {"K2", &CalibrationBlock::K2},
    {"K3", &CalibrationBlock::K3},
    {"K4", &CalibrationBlock::K4},
    {"auxValue0", &CalibrationBlock::auxValue0},
    {"auxValue1", &CalibrationBlock::auxValue1},
    {"auxValue2", &CalibrationBlock::auxValue2},
};

// One calibration point on the wire (commands 154 and 155), after its index byte.
inline constexpr FloatField<DevicePoint> kPointFloats[] = {
    {"strainCode", &DevicePoint::strainCode},
    {"tempCode", &DevicePoint::tempCode},
    {"weight", &DevicePoint::weight},
    {"pointReserved", &DevicePoint::pointReserved},
};

// The live readings (command 1's successor, six floats in this order).
inline constexpr FloatField<LiveReadings> kLiveFloats[] = {
    {"strainCode", &LiveReadings::strainCode},
    {"tempCode", &LiveReadings::tempCode},
    {"liveValue3", &LiveReadings::liveValue3},
    {"liveValue4", &LiveReadings::liveValue4},
    {"temperature", &LiveReadings::temperature},
    {"liveValue6", &LiveReadings::liveValue6},
};

// The floats of a part in the order of its table, four bytes each, as the wire carries them.
template <class Part, std::size_t N>
void FloatFieldsToBytes(const Part& part, const FloatField<Part> (&fields)[N], std::uint8_t* out)
{
    for (const auto& [name, member] : fields)
    {
        FloatToBytes(part.*member, out);
        out += 4;
    }
}

template <class Part, std::size_t N>
void FloatFieldsFromBytes(const std::uint8_t* in, const FloatField<Part> (&fields)[N], Part& part)
{
    for (const auto& [name, member] : fields)
    {
        part.*member = FloatFromBytes(in);
        in += 4;
    }
}

namespace param_fields_check
{
// Every table names each member once; with the sizes below, no member of a structure is left
// out of its table.
template <class Field, std::size_t N> constexpr bool EachOnceIn(const Field (&fields)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = i + 1; j < N; ++j)
            if (fields[i].member == fields[j].member ||
                std::string_view(fields[i].name) == fields[j].name)
                return false;
    return true;
}
} // namespace param_fields_check

static_assert(param_fields_check::EachOnceIn(kBlockBytes));
static_assert(param_fields_check::EachOnceIn(kBlockFloats));
static_assert(param_fields_check::EachOnceIn(kPointFloats));
static_assert(param_fields_check::EachOnceIn(kLiveFloats));
static_assert(sizeof(CalibrationBlock) ==
              std::size(kBlockBytes) + 2 /* padding to the floats */ + std::size(kBlockFloats) * sizeof(float));
static_assert(sizeof(DevicePoint) == std::size(kPointFloats) * sizeof(float));

} // namespace dorvane::link

#pragma once

#include "link/DeviceImage.h"

#include <cstddef>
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

} // namespace dorvane::link

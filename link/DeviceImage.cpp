/*
 * Resets the identity and live readings an open must set, and turns the image's packed texts and
 * three-byte assembly number into the values callers show.
 */
#include "link/DeviceImage.h"

namespace dorvane::link
{

void ApplyOpenDefaults(DeviceImage& image)
{
    DeviceIdentity& id = image.identity;
    id.manufacturerId = kDefaultManufacturerId;
    id.deviceType = kDefaultDeviceType;
    id.requestPreambles = kDefaultRequestPreambles;
    for (int i = 0; i < 3; ++i)
        id.deviceId[i] = kDefaultDeviceId[i];
    // liveValue4, temperature and liveValue6 keep whatever the image held before.
    image.live.strainCode = 0;
    image.live.tempCode = 0;
    image.live.liveValue3 = 0;
}

std::string MessageText(const DeviceImage& image)
{
    return UnpackAscii(image.message, kMessageBytes);
}

std::string DescriptorText(const DeviceImage& image)
{
    return UnpackAscii(image.descriptor, kDescriptorBytes);
}

std::string TagText(const DeviceImage& image)
{
    return UnpackAscii(image.tag, kTagBytes);
}

std::uint32_t FinalAssemblyNumberValue(const DeviceImage& image)
{
    const std::uint8_t* n = image.finalAssemblyNumber;
    // Byte 2 is the most significant: {0x01, 0x02, 0x03} gives 0x030201 = 197121.
    return std::uint32_t{n[2]} << 16 | std::uint32_t{n[1]} << 8 | n[0];
}

} // namespace dorvane::link

#include "link/CommandSet.h"

#include "link/ParamFields.h"
#include "base/TextFormat.h"

#include <algorithm>
#include <cstring>

namespace dorvane::link
{

namespace
{
constexpr int kPointRequestBytes = 28; // 17 defined, the rest zero filler
constexpr int kPointDataBytes = 17;    // index and four floats
constexpr int kParamsBytes = 28;
constexpr int kLiveBytes = 24;
constexpr int kCommand0Bytes = 12;   // through the device id; older gauges stop here
constexpr int kCommand0TailEnd = 15; // identity tail in bytes 12..14
constexpr int kCommand13Bytes = 21;
constexpr int kFinalAssemblyBytes = 3;

static_assert(kCalibrationBlockBytes == std::size(kBlockBytes) + 4 * std::size(kBlockFloats));

// The 50 wire bytes of the calibration block: 46 bytes of fields and their CRC.
void EncodeCalibrationBlock(const CalibrationBlock& b, std::uint8_t* out)
{
    CalibrationBlockToBytes(b, out);
    UInt32ToBytesLsbFirst(BlockCrc(out, kCalibrationBlockBytes), out + kCalibrationBlockBytes);
}

static_assert(kPointDataBytes == 1 + 4 * std::size(kPointFloats));
static_assert(kParamsBytes == 4 * kParamCount);
static_assert(kLiveBytes == 4 * std::size(kLiveFloats));

void DecodeIdentity(const std::uint8_t* data, int dataLength, DeviceIdentity& id)
{
    id.manufacturerId = data[1];
    id.deviceType = data[2];
    id.requestPreambles = std::min<std::uint8_t>(data[3], kMaxRequestPreambles);
    id.universalRev = data[4];
    id.deviceRev = data[5];
    id.softwareRev = data[6];
    id.hardwareRev = data[7];
    id.deviceFlags = data[8];
    std::memcpy(id.deviceId, data + 9, 3);
    if (dataLength >= kCommand0TailEnd)
        std::memcpy(id.identityTail, data + 12, 3);
}

// One 8-bit character per UTF-8 code point: what packed ASCII carries as itself, anything
// else as '?'. A byte that does not start a well-formed sequence also counts as one character.
std::string ToEightBit(const std::string& utf8)
{
    std::string out;
    std::size_t i = 0;
    while (i < utf8.size())
    {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80)
        {
            out.push_back(PackedAsciiTakes(lead) ? static_cast<char>(lead) : '?');
            ++i;
            continue;
        }
        std::size_t length = 1;
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4;
        std::size_t taken = 1;
        while (taken < length && i + taken < utf8.size() &&
               (static_cast<unsigned char>(utf8[i + taken]) & 0xC0) == 0x80)
            ++taken;
        i += (taken == length) ? length : 1;
        out.push_back('?');
    }
    return out;
}
} // namespace

void CalibrationBlockToBytes(const CalibrationBlock& block, std::uint8_t* bytes)
{
    for (const auto& [name, member] : kBlockBytes)
        *bytes++ = block.*member;
    FloatFieldsToBytes(block, kBlockFloats, bytes);
}

CalibrationBlock CalibrationBlockFromBytes(const std::uint8_t* bytes)
{
    CalibrationBlock block;
    for (const auto& [name, member] : kBlockBytes)
        block.*member = *bytes++;
    FloatFieldsFromBytes(bytes, kBlockFloats, block);
    return block;
}

int MinimumReplyLength(std::uint8_t command)
{
    switch (command)
    {
    case HartCommand::ReadUniqueIdentifier:
        return kCommand0Bytes;
    case HartCommand::ReadMessage:
        return kMessageBytes;
    case HartCommand::ReadTagDescriptorDate:
        return kCommand13Bytes;
    case HartCommand::ReadLiveReadings:
        return kLiveBytes;
    case HartCommand::ReadCalibrationBlock:
        return kCalibrationBlockWireBytes;
    case HartCommand::ReadCalibrationPoint:
        return kPointDataBytes;
    case HartCommand::ReadDeviceParams:
        return kParamsBytes;
    default:
        return 0;
    }
}

int BuildRequest(const DeviceImage& image, std::uint8_t command, std::int32_t index,
                 std::uint8_t* destination, std::uint8_t pollingAddress)
{
    switch (command)
    {
    case HartCommand::WritePollingAddress:
        destination[0] = pollingAddress;
        return 1;
    case HartCommand::WriteMessage:
        std::memcpy(destination, image.message, kMessageBytes);
        return kMessageBytes;
    case HartCommand::WriteCalibrationBlock:
        EncodeCalibrationBlock(image.calibration, destination);
        return kCalibrationBlockWireBytes;
    case HartCommand::WriteCalibrationPoint:
    {
        std::memset(destination, 0, kPointRequestBytes);
        destination[0] = static_cast<std::uint8_t>(index);
        // An index the image does not hold sends a zero point rather than reading past it.
        if (index >= 0 && index < kPointCapacity)
        {
            const DevicePoint& p = image.points[index];
            FloatFieldsToBytes(p, kPointFloats, destination + 1);
        }
        return kPointRequestBytes;
    }
    case HartCommand::ReadCalibrationPoint:
        destination[0] = static_cast<std::uint8_t>(index);
        return 1;
    case HartCommand::WriteDeviceParams:
        FloatFieldsToBytes(image.params, kParamFields, destination);
        return kParamsBytes;
    default:
        return 0;
    }
}

int DecodeResponse(DeviceImage& image, std::uint8_t command, const std::uint8_t* data,
                   int dataLength)
{
    constexpr int kAccepted = 0;
    constexpr int kRefused = 1;

    // A cut-short reply would otherwise be read from bytes an earlier frame left behind.
    if (dataLength < MinimumReplyLength(command))
        return kRefused;

    switch (command)
    {
    case HartCommand::ReadUniqueIdentifier:
        DecodeIdentity(data, dataLength, image.identity);
        break;
    case HartCommand::ReadMessage:
        std::memcpy(image.message, data, kMessageBytes);
        break;
    case HartCommand::ReadTagDescriptorDate:
        std::memcpy(image.tag, data, kTagBytes);
        std::memcpy(image.descriptor, data + kTagBytes, kDescriptorBytes);
        image.date = HartDate{data[18], data[19], data[20]};
        break;
    case HartCommand::ReadFinalAssemblyNumber:
        // A gauge without this command answers with no data: that reply still ends the
        // request (refusing it would repeat the identification for ever), but only a full
        // number is stored. Sent most significant byte first; held least significant first.
        if (dataLength < kFinalAssemblyBytes)
            break;
        image.finalAssemblyNumber[0] = data[2];
        image.finalAssemblyNumber[1] = data[1];
        image.finalAssemblyNumber[2] = data[0];
        break;
    case HartCommand::ReadLiveReadings:
    {
        LiveReadings& l = image.live;
        FloatFieldsFromBytes(data, kLiveFloats, l);
        break;
    }
    case HartCommand::ReadCalibrationBlock:
        if (BlockCrc(data, kCalibrationBlockBytes) !=
            UInt32FromBytesLsbFirst(data + kCalibrationBlockBytes))
            return kRefused;
        image.calibration = CalibrationBlockFromBytes(data);
        break;
    case HartCommand::ReadCalibrationPoint:
    {
        // The point goes where the reply says, not where the request asked.
        const int j = data[0];
        if (j >= kPointCapacity)
            return kRefused;
        DevicePoint& p = image.points[j];
        FloatFieldsFromBytes(data + 1, kPointFloats, p);
        break;
    }
    case HartCommand::ReadDeviceParams:
        FloatFieldsFromBytes(data, kParamFields, image.params);
        break;
    default:
        break;
    }
    return kAccepted;
}

void PackMessageText(std::uint8_t (&message)[kMessageBytes], const std::string& utf8Text)
{
    std::string text = ToEightBit(std::string(base::TrimmedText(utf8Text)));
    text.resize(kMessageChars, ' ');
    PackAscii(text.data(), kMessageBytes, message);
}

bool MessageIsPackable(const std::string& utf8Text)
{
    for (char c : utf8Text)
        if (!PackedAsciiTakes(static_cast<unsigned char>(c)))
            return false;
    return true;
}

} // namespace dorvane::link

/*
 * Carries out one request against a GaugeStore: AnswerCommand switches on the command number and
 * hands the store and the request's data bytes to one reader or writer, which appends the reply's
 * data bytes with the Put helpers. Floats go through link's field tables, so a table's order is
 * the order on the wire. Each writer checks length and index before it touches the store. A
 * refusal carries only a response code and no data, and leaves the store as it was.
 */
#include "sim/GaugeCommands.h"

#include "link/CommandSet.h"
#include "link/ParamFields.h"

#include <algorithm>

namespace dorvane::sim
{

namespace
{
constexpr std::uint8_t kCommand0Expansion = 254; // first byte of the identity reply
constexpr std::uint8_t kUnitGram = 60;
constexpr int kParamsBytes = 28;
static_assert(kParamsBytes == 4 * link::kParamCount);
constexpr int kPointBytes = 16;
constexpr int kPointRequestBytes = 1 + kPointBytes;

void PutByte(std::vector<std::uint8_t>& out, std::uint8_t value)
{
    out.push_back(value);
}

void PutFloat(std::vector<std::uint8_t>& out, float value)
{
    std::uint8_t bytes[4];
    link::FloatToBytes(value, bytes);
    out.insert(out.end(), bytes, bytes + 4);
}

void PutBytes(std::vector<std::uint8_t>& out, const std::uint8_t* bytes, int count)
{
    out.insert(out.end(), bytes, bytes + count);
}

GaugeReply Refused(std::uint8_t code)
{
    GaugeReply reply;
    reply.responseCode = code;
    return reply;
}

// The floats of a part in the order of its table, appended.
template <class Part, std::size_t N>
void PutFloats(std::vector<std::uint8_t>& out, const Part& part,
               const link::FloatField<Part> (&fields)[N])
{
    // Grows the buffer by 4 bytes per table entry first, so FloatFieldsToBytes can write all N
    // floats in place after the bytes already there.
    const std::size_t at = out.size();
    out.resize(at + 4 * N);
    link::FloatFieldsToBytes(part, fields, out.data() + at);
}

void PutPoint(std::vector<std::uint8_t>& out, const link::DevicePoint& point)
{
    PutFloats(out, point, link::kPointFloats);
}

// Decodes with kPointFloats, the same table PutPoint encodes with, so both use one field order.
link::DevicePoint PointFromBytes(const std::uint8_t* bytes)
{
    link::DevicePoint point;
    link::FloatFieldsFromBytes(bytes, link::kPointFloats, point);
    return point;
}

// The expansion byte, the eight one-byte identity fields in the order listed, then three device id
// bytes and three tail bytes: 15 data bytes in all.
GaugeReply ReadIdentity(const GaugeStore& store)
{
    const link::DeviceIdentity& id = store.image.identity;
    GaugeReply reply;
    auto& out = reply.data;
    PutByte(out, kCommand0Expansion);
    for (std::uint8_t b : {id.manufacturerId, id.deviceType, id.requestPreambles, id.universalRev,
                           id.deviceRev, id.softwareRev, id.hardwareRev, id.deviceFlags})
        PutByte(out, b);
    PutBytes(out, id.deviceId, 3);
    PutBytes(out, id.identityTail, 3);
    return reply;
}

// Only the first data byte counts, and extra bytes are ignored. An address above
// link::kMaxPollingAddress is refused before the store changes, and an accepted one is echoed as
// the only data byte.
GaugeReply WritePollingAddress(GaugeStore& store, const std::uint8_t* data, int length)
{
    if (length < 1)
        return Refused(kResponseTooFewDataBytes);
    if (data[0] > link::kMaxPollingAddress)
        return Refused(kResponseInvalidSelection);
    store.pollingAddress = data[0];
    GaugeReply reply;
    PutByte(reply.data, store.pollingAddress);
    return reply;
}

GaugeReply ReadTagDescriptorDate(const GaugeStore& store)
{
    const link::DeviceImage& image = store.image;
    GaugeReply reply;
    PutBytes(reply.data, image.tag, link::kTagBytes);
    PutBytes(reply.data, image.descriptor, link::kDescriptorBytes);
    for (std::uint8_t b : {image.date.day, image.date.month, image.date.year})
        PutByte(reply.data, b);
    return reply;
}

// Transducer information: serial number, units, upper and lower limits, minimum span.
GaugeReply ReadTransducerInfo(const GaugeStore& store)
{
    GaugeReply reply;
    PutBytes(reply.data, store.image.identity.deviceId, 3);
    PutByte(reply.data, kUnitGram);
    // These limits are constants, not taken from the store: 10000 upper, 0 lower and 100 minimum
    // span.
    PutFloat(reply.data, 10000.0f);
    PutFloat(reply.data, 0.0f);
    PutFloat(reply.data, 100.0f);
    return reply;
}

// Device information: alarm selection, transfer function, range units, upper and lower
// range values, damping, write protect, private label distributor.
GaugeReply ReadDeviceInfo(const GaugeStore& store)
{
    GaugeReply reply;
    PutByte(reply.data, 0);
    PutByte(reply.data, 0);
    PutByte(reply.data, kUnitGram);
    // The upper range value is level0Weight, which in the factory store is the larger one (about
    // 3996.6 g against 1172.6 g), as the displacer weighs less when the level rises. Damping is
    // fixed at 1.0.
    PutFloat(reply.data, store.image.params.level0Weight);
    PutFloat(reply.data, store.image.params.level100Weight);
    PutFloat(reply.data, 1.0f);
    PutByte(reply.data, 0);
    PutByte(reply.data, store.image.identity.manufacturerId);
    return reply;
}

GaugeReply ReadFinalAssemblyNumber(const GaugeStore& store)
{
    const std::uint8_t* number = store.image.finalAssemblyNumber; // held least significant first
    GaugeReply reply;
    // Sent most significant first: 123456 is 0x01E240, held as 0x40, 0xE2, 0x01 and sent as 0x01,
    // 0xE2, 0x40.
    for (int i = 2; i >= 0; --i)
        PutByte(reply.data, number[i]);
    return reply;
}

GaugeReply WriteMessage(GaugeStore& store, const std::uint8_t* data, int length)
{
    // The whole message is needed; bytes past it are ignored, and the reply echoes what was
    // stored.
    if (length < link::kMessageBytes)
        return Refused(kResponseTooFewDataBytes);
    std::copy_n(data, link::kMessageBytes, store.image.message);
    GaugeReply reply;
    PutBytes(reply.data, store.image.message, link::kMessageBytes);
    return reply;
}

GaugeReply ReadLiveReadings(const GaugeStore& store)
{
    const link::LiveReadings& live = store.image.live;
    GaugeReply reply;
    PutFloats(reply.data, live, link::kLiveFloats);
    return reply;
}

GaugeReply WriteCalibrationBlock(GaugeStore& store, const std::uint8_t* data, int length)
{
    // The wire form is the block's bytes followed by a four-byte CRC, least significant byte
    // first.
    if (length < link::kCalibrationBlockWireBytes)
        return Refused(kResponseTooFewDataBytes);
    const std::uint32_t received =
        link::UInt32FromBytesLsbFirst(data + link::kCalibrationBlockBytes);
    // The CRC covers the block bytes only. On a mismatch nothing is decoded and the stored block
    // stays. An accepted write replies with no data.
    if (link::BlockCrc(data, link::kCalibrationBlockBytes) != received)
        return Refused(kResponseCommandError);
    store.image.calibration = link::CalibrationBlockFromBytes(data);
    return {};
}

GaugeReply ReadCalibrationBlock(const GaugeStore& store)
{
    GaugeReply reply;
    reply.data.resize(link::kCalibrationBlockWireBytes);
    link::CalibrationBlockToBytes(store.image.calibration, reply.data.data());
    // The CRC is computed over the bytes just serialised, in the layout a write expects, so a
    // block read here and sent back unchanged passes the write's check.
    link::UInt32ToBytesLsbFirst(link::BlockCrc(reply.data.data(), link::kCalibrationBlockBytes),
                                reply.data.data() + link::kCalibrationBlockBytes);
    return reply;
}

GaugeReply WriteCalibrationPoint(GaugeStore& store, const std::uint8_t* data, int length)
{
    // Byte 0 is the point index and the next 16 bytes are the point.
    if (length < kPointRequestBytes)
        return Refused(kResponseTooFewDataBytes);
    // Valid indexes run from 0 to kPointCapacity - 1; anything else is refused before a point is
    // stored.
    if (data[0] >= link::kPointCapacity)
        return Refused(kResponseInvalidSelection);
    store.image.points[data[0]] = PointFromBytes(data + 1);
    return {};
}

GaugeReply ReadCalibrationPoint(const GaugeStore& store, const std::uint8_t* data, int length)
{
    if (length < 1)
        return Refused(kResponseTooFewDataBytes);
    if (data[0] >= link::kPointCapacity)
        return Refused(kResponseInvalidSelection);
    GaugeReply reply;
    // The reply echoes the index ahead of the point's floats.
    PutByte(reply.data, data[0]);
    PutPoint(reply.data, store.image.points[data[0]]);
    return reply;
}

GaugeReply WriteDeviceParams(GaugeStore& store, const std::uint8_t* data, int length)
{
    if (length < kParamsBytes)
        return Refused(kResponseTooFewDataBytes);
    // The 28 bytes are decoded straight over the stored parameters, replacing them all at once;
    // their values are not checked.
    link::FloatFieldsFromBytes(data, link::kParamFields, store.image.params);
    return {};
}

GaugeReply ReadDeviceParams(const GaugeStore& store)
{
    GaugeReply reply;
    PutFloats(reply.data, store.image.params, link::kParamFields);
    return reply;
}
} // namespace

// A warning counts as carried out; which codes are warnings is decided by
// link::IsWarningResponseCode.
bool ResponseCarriesOut(std::uint8_t code)
{
    return code == kResponseOk || link::IsWarningResponseCode(code);
}

GaugeReply AnswerCommand(GaugeStore& store, std::uint8_t command, const std::uint8_t* data,
                         int dataLength)
{
    switch (command)
    {
    case link::HartCommand::ReadUniqueIdentifier:
        return ReadIdentity(store);
    case link::HartCommand::WritePollingAddress:
        return WritePollingAddress(store, data, dataLength);
    // Needs no request data and never refuses: the stored packed message goes back as it is.
    case link::HartCommand::ReadMessage:
    {
        GaugeReply reply;
        PutBytes(reply.data, store.image.message, link::kMessageBytes);
        return reply;
    }
    case link::HartCommand::ReadTagDescriptorDate:
        return ReadTagDescriptorDate(store);
    case link::HartCommand::ReadTransducerInfo:
        return ReadTransducerInfo(store);
    case link::HartCommand::ReadDeviceInfo:
        return ReadDeviceInfo(store);
    case link::HartCommand::ReadFinalAssemblyNumber:
        return ReadFinalAssemblyNumber(store);
    case link::HartCommand::WriteMessage:
        return WriteMessage(store, data, dataLength);
    case link::HartCommand::ReadLiveReadings:
        return ReadLiveReadings(store);
    case link::HartCommand::WriteCalibrationBlock:
        return WriteCalibrationBlock(store, data, dataLength);
    case link::HartCommand::ReadCalibrationBlock:
        return ReadCalibrationBlock(store);
    case link::HartCommand::WriteCalibrationPoint:
        return WriteCalibrationPoint(store, data, dataLength);
    case link::HartCommand::ReadCalibrationPoint:
        return ReadCalibrationPoint(store, data, dataLength);
    case link::HartCommand::WriteDeviceParams:
        return WriteDeviceParams(store, data, dataLength);
    case link::HartCommand::ReadDeviceParams:
        return ReadDeviceParams(store);
    case link::HartCommand::BeginPointWrites:
        return {}; // the gauge just acknowledges the start of a run of point writes
    default:
        // Any other command number is refused with kResponseNotImplemented and the store
        // untouched.
        return Refused(kResponseNotImplemented);
    }
}

} // namespace dorvane::sim

#include "sim/GaugeCommands.h"

#include "link/CommandSet.h"

#include <algorithm>

namespace
{
constexpr std::uint8_t kCommand0Expansion = 254; // first byte of the identity reply
constexpr std::uint8_t kUnitGram = 60;
constexpr int kParamsBytes = 28;
constexpr int kPointBytes = 16;
constexpr int kPointRequestBytes = 1 + kPointBytes;

void PutByte(std::vector<std::uint8_t>& out, std::uint8_t value)
{
    out.push_back(value);
}

void PutFloat(std::vector<std::uint8_t>& out, float value)
{
    std::uint8_t bytes[4];
    FloatToBytes(value, bytes);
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

void PutPoint(std::vector<std::uint8_t>& out, const DevicePoint& point)
{
    PutFloat(out, point.strainCode);
    PutFloat(out, point.tempCode);
    PutFloat(out, point.weight);
    PutFloat(out, point.pointReserved);
}

DevicePoint PointFromBytes(const std::uint8_t* bytes)
{
    DevicePoint point;
    point.strainCode = FloatFromBytes(bytes);
    point.tempCode = FloatFromBytes(bytes + 4);
    point.weight = FloatFromBytes(bytes + 8);
    point.pointReserved = FloatFromBytes(bytes + 12);
    return point;
}

float* ParamFields(DeviceParams& params, int i)
{
    float* fields[] = {&params.displacerDiameter, &params.displacerMass, &params.displacerLength,
                       &params.liquidDensity,     &params.gasDensity,    &params.level0Weight,
                       &params.level100Weight};
    return fields[i];
}

GaugeReply ReadIdentity(const GaugeStore& store)
{
    const DeviceIdentity& id = store.image.identity;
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

GaugeReply WritePollingAddress(GaugeStore& store, const std::uint8_t* data, int length)
{
    if (length < 1)
        return Refused(kResponseTooFewDataBytes);
    if (data[0] > kMaxPollingAddress)
        return Refused(kResponseInvalidSelection);
    store.pollingAddress = data[0];
    GaugeReply reply;
    PutByte(reply.data, store.pollingAddress);
    return reply;
}

GaugeReply ReadTagDescriptorDate(const GaugeStore& store)
{
    const DeviceImage& image = store.image;
    GaugeReply reply;
    PutBytes(reply.data, image.tag, kTagBytes);
    PutBytes(reply.data, image.descriptor, kDescriptorBytes);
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
    for (int i = 2; i >= 0; --i)
        PutByte(reply.data, number[i]);
    return reply;
}

GaugeReply WriteMessage(GaugeStore& store, const std::uint8_t* data, int length)
{
    if (length < kMessageBytes)
        return Refused(kResponseTooFewDataBytes);
    std::copy_n(data, kMessageBytes, store.image.message);
    GaugeReply reply;
    PutBytes(reply.data, store.image.message, kMessageBytes);
    return reply;
}

GaugeReply ReadLiveReadings(const GaugeStore& store)
{
    const LiveReadings& live = store.image.live;
    GaugeReply reply;
    for (float v : {live.strainCode, live.tempCode, live.liveValue3, live.liveValue4,
                    live.temperature, live.liveValue6})
        PutFloat(reply.data, v);
    return reply;
}

GaugeReply WriteCalibrationBlock(GaugeStore& store, const std::uint8_t* data, int length)
{
    if (length < kCalibrationBlockWireBytes)
        return Refused(kResponseTooFewDataBytes);
    const std::uint32_t received = UInt32FromBytesLsbFirst(data + kCalibrationBlockBytes);
    if (BlockCrc(data, kCalibrationBlockBytes) != received)
        return Refused(kResponseCommandError);
    store.image.calibration = CalibrationBlockFromBytes(data);
    return {};
}

GaugeReply ReadCalibrationBlock(const GaugeStore& store)
{
    GaugeReply reply;
    reply.data.resize(kCalibrationBlockWireBytes);
    CalibrationBlockToBytes(store.image.calibration, reply.data.data());
    UInt32ToBytesLsbFirst(BlockCrc(reply.data.data(), kCalibrationBlockBytes),
                          reply.data.data() + kCalibrationBlockBytes);
    return reply;
}

GaugeReply WriteCalibrationPoint(GaugeStore& store, const std::uint8_t* data, int length)
{
    if (length < kPointRequestBytes)
        return Refused(kResponseTooFewDataBytes);
    if (data[0] >= kPointCapacity)
        return Refused(kResponseInvalidSelection);
    store.image.points[data[0]] = PointFromBytes(data + 1);
    return {};
}

GaugeReply ReadCalibrationPoint(const GaugeStore& store, const std::uint8_t* data, int length)
{
    if (length < 1)
        return Refused(kResponseTooFewDataBytes);
    if (data[0] >= kPointCapacity)
        return Refused(kResponseInvalidSelection);
    GaugeReply reply;
    PutByte(reply.data, data[0]);
    PutPoint(reply.data, store.image.points[data[0]]);
    return reply;
}

GaugeReply WriteDeviceParams(GaugeStore& store, const std::uint8_t* data, int length)
{
    if (length < kParamsBytes)
        return Refused(kResponseTooFewDataBytes);
    for (int i = 0; i < 7; ++i)
        *ParamFields(store.image.params, i) = FloatFromBytes(data + 4 * i);
    return {};
}

GaugeReply ReadDeviceParams(const GaugeStore& store)
{
    DeviceParams params = store.image.params;
    GaugeReply reply;
    for (int i = 0; i < 7; ++i)
        PutFloat(reply.data, *ParamFields(params, i));
    return reply;
}
} // namespace

void CalibrationBlockToBytes(const CalibrationBlock& block, std::uint8_t* bytes)
{
    bytes[0] = block.pointCount;
    bytes[1] = block.header1;
    bytes[2] = block.header2;
    bytes[3] = block.calibDay;
    bytes[4] = block.calibMonth;
    bytes[5] = block.calibYear;
    const float floats[] = {block.maxDiscrepancy,
                            block.blockReserved,
                            block.K0,
                            block.K1,
                            block.K2,
                            block.K3,
                            block.K4,
                            block.auxValue0,
                            block.auxValue1,
                            block.auxValue2};
    for (int i = 0; i < 10; ++i)
        FloatToBytes(floats[i], bytes + 6 + 4 * i);
}

CalibrationBlock CalibrationBlockFromBytes(const std::uint8_t* bytes)
{
    CalibrationBlock block;
    block.pointCount = bytes[0];
    block.header1 = bytes[1];
    block.header2 = bytes[2];
    block.calibDay = bytes[3];
    block.calibMonth = bytes[4];
    block.calibYear = bytes[5];
    float* floats[] = {&block.maxDiscrepancy,
                       &block.blockReserved,
                       &block.K0,
                       &block.K1,
                       &block.K2,
                       &block.K3,
                       &block.K4,
                       &block.auxValue0,
                       &block.auxValue1,
                       &block.auxValue2};
    for (int i = 0; i < 10; ++i)
        *floats[i] = FloatFromBytes(bytes + 6 + 4 * i);
    return block;
}

bool ResponseCarriesOut(std::uint8_t code)
{
    return code == kResponseOk || IsWarningResponseCode(code);
}

GaugeReply AnswerCommand(GaugeStore& store, std::uint8_t command, const std::uint8_t* data,
                         int dataLength)
{
    switch (command)
    {
    case HartCommand::ReadUniqueIdentifier:
        return ReadIdentity(store);
    case HartCommand::WritePollingAddress:
        return WritePollingAddress(store, data, dataLength);
    case HartCommand::ReadMessage:
    {
        GaugeReply reply;
        PutBytes(reply.data, store.image.message, kMessageBytes);
        return reply;
    }
    case HartCommand::ReadTagDescriptorDate:
        return ReadTagDescriptorDate(store);
    case HartCommand::ReadTransducerInfo:
        return ReadTransducerInfo(store);
    case HartCommand::ReadDeviceInfo:
        return ReadDeviceInfo(store);
    case HartCommand::ReadFinalAssemblyNumber:
        return ReadFinalAssemblyNumber(store);
    case HartCommand::WriteMessage:
        return WriteMessage(store, data, dataLength);
    case HartCommand::ReadLiveReadings:
        return ReadLiveReadings(store);
    case HartCommand::WriteCalibrationBlock:
        return WriteCalibrationBlock(store, data, dataLength);
    case HartCommand::ReadCalibrationBlock:
        return ReadCalibrationBlock(store);
    case HartCommand::WriteCalibrationPoint:
        return WriteCalibrationPoint(store, data, dataLength);
    case HartCommand::ReadCalibrationPoint:
        return ReadCalibrationPoint(store, data, dataLength);
    case HartCommand::WriteDeviceParams:
        return WriteDeviceParams(store, data, dataLength);
    case HartCommand::ReadDeviceParams:
        return ReadDeviceParams(store);
    case HartCommand::BeginPointWrites:
        return {}; // the gauge just acknowledges the start of a run of point writes
    default:
        return Refused(kResponseNotImplemented);
    }
}

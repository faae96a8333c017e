#pragma once

// Everything the program knows about the connected gauge. Values are held in native
// form (floats as numbers, bytes as received); the texts stay packed and are unpacked on
// demand. Guarded by the link's mutex whenever one thread writes what another reads.

#include "link/Encodings.h"
#include "link/FrameLimits.h"

#include <cstdint>
#include <string>

namespace dorvane::link
{

// The gauge's texts, in characters and in the bytes they take packed (four characters in three
// bytes).
constexpr int kMessageChars = 32;
constexpr int kTagChars = 8;
constexpr int kDescriptorChars = 16;
constexpr int kMessageBytes = kMessageChars / 4 * 3;
constexpr int kTagBytes = kTagChars / 4 * 3;
constexpr int kDescriptorBytes = kDescriptorChars / 4 * 3;
constexpr int kPointCapacity = 40;         // points held in the image (indices 0..39)
constexpr int kCalibrationBlockBytes = 46; // block without its CRC
constexpr int kCalibrationBlockWireBytes = 50;

// Identity defaults set by every open or reconnect of the link.
constexpr std::uint8_t kDefaultManufacturerId = 0xE0;
constexpr std::uint8_t kDefaultDeviceType = 0xE1;
constexpr std::uint8_t kDefaultRequestPreambles = 5;
constexpr std::uint8_t kDefaultDeviceId[3] = {0x01, 0x92, 0x05};

// The data bytes 1 to 14 of the reply to command 0, in that order.
struct DeviceIdentity
{
    std::uint8_t manufacturerId = 0;
    std::uint8_t deviceType = 0;
    std::uint8_t requestPreambles = 0; // requests carry one more; at most kMaxRequestPreambles
    std::uint8_t universalRev = 0;
    std::uint8_t deviceRev = 0;
    std::uint8_t softwareRev = 0; // firmware version in tenths: 14 means 1.4
    std::uint8_t hardwareRev = 0;
    std::uint8_t deviceFlags = 0;
    std::uint8_t deviceId[3] = {0, 0, 0};
    std::uint8_t identityTail[3] = {0, 0, 0};

    bool operator==(const DeviceIdentity&) const = default;
};

// The six floats of the reply to command 151.
struct LiveReadings
{
    float strainCode = 0; // 0 means "no reading yet" to the calibration dialog
    float tempCode = 0;
    float liveValue3 = 0;
    float liveValue4 = 0;
    float temperature = 0;
    float liveValue6 = 0;

    bool operator==(const LiveReadings&) const = default;
};

// The 46-byte calibration block exchanged by commands 153 (read) and 152 (write).
struct CalibrationBlock
{
    std::uint8_t pointCount = 0;
    std::uint8_t header1 = 0;
    std::uint8_t header2 = 0;
    std::uint8_t calibDay = 0;
    std::uint8_t calibMonth = 0;
    std::uint8_t calibYear = 0; // year minus 1900
    float maxDiscrepancy = 0;
    float blockReserved = 0;
    float K0 = 0;
    float K1 = 0;
    float K2 = 0;
    float K3 = 0;
    float K4 = 0;
    float auxValue0 = 0;
    float auxValue1 = 0;
    float auxValue2 = 0;

    bool operator==(const CalibrationBlock&) const = default;
};

// One calibration point (commands 154 and 155).
struct DevicePoint
{
    float strainCode = 0;
    float tempCode = 0;
    float weight = 0; // gram
    float pointReserved = 0;

    bool operator==(const DevicePoint&) const = default;
};

// The seven parameters exchanged whole by commands 159 (read) and 158 (write).
struct DeviceParams
{
    float displacerDiameter = 0; // mm
    float displacerMass = 0;     // g
    float displacerLength = 0;   // mm
    float liquidDensity = 0;     // kg/m3
    float gasDensity = 0;        // kg/m3
    float level0Weight = 0;      // g
    float level100Weight = 0;    // g

    bool operator==(const DeviceParams&) const = default;
};

struct DeviceImage
{
    DeviceIdentity identity;
    std::uint8_t message[kMessageBytes] = {};
    std::uint8_t tag[kTagBytes] = {};
    std::uint8_t descriptor[kDescriptorBytes] = {};
    HartDate date;
    // Least significant byte first: the number is [2] * 65536 + [1] * 256 + [0].
    std::uint8_t finalAssemblyNumber[3] = {0, 0, 0};
    LiveReadings live;
    CalibrationBlock calibration;
    DevicePoint points[kPointCapacity] = {};
    DeviceParams params;

    bool operator==(const DeviceImage&) const = default;
};

// What every open or reconnect of the link resets: the identity defaults (manufacturer,
// device type, preambles, device id; the other identity bytes keep their values) and the
// first three live readings.
void ApplyOpenDefaults(DeviceImage& image);

// The packed texts, unpacked (ASCII, so also valid UTF-8), trailing blanks kept.
std::string MessageText(const DeviceImage& image);
std::string DescriptorText(const DeviceImage& image);
std::string TagText(const DeviceImage& image);

// finalAssemblyNumber as the 24-bit number the identification page shows.
std::uint32_t FinalAssemblyNumberValue(const DeviceImage& image);

} // namespace dorvane::link

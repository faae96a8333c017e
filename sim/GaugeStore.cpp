/*
 * Builds the factory gauge: identity, packed texts, displacer parameters, eight calibration points
 * and a block, then live readings for the initial weight. The points come from GaugePhysics's true
 * response and the block holds its true constants, so the gauge's formula reproduces them but for
 * rounding, which maxDiscrepancy measures. OtherGaugeStore starts from this store and changes only
 * what tells multidrop gauges apart.
 */
#include "sim/GaugeStore.h"

#include "sim/GaugePhysics.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>

namespace dorvane::sim
{

namespace
{
// The header and auxiliary values a calibrated gauge holds in its block.
constexpr std::uint8_t kCalibrationHeader1 = 1;
constexpr std::uint8_t kCalibrationHeader2 = 60;
// Raw bit patterns, made floats with bit_cast so the block holds exactly these bits.
constexpr std::uint32_t kAuxValue0Bits = 0xBF99EEA2;
constexpr std::uint32_t kAuxValue1Bits = 0x3E0E0EB6;
constexpr std::uint32_t kAuxValue2Bits = 0xB8A6E31C;
} // namespace

namespace
{
struct FactoryWeighing
{
    double grams;
    double celsius;
};

// Factory calibration: five weights at 20 degrees, three repeated at 40 degrees.
constexpr FactoryWeighing kFactoryPoints[] = {
    {0, 20}, {1000, 20}, {2000, 20}, {3000, 20}, {4000, 20}, {0, 40}, {2000, 40}, {4000, 40},
};

// A point holds the codes the true load cell reads for its weight and temperature, and that
// weight.
link::DevicePoint MakePoint(const FactoryWeighing& weighing)
{
    const double t = GaugePhysics::TemperatureCode(weighing.celsius);
    link::DevicePoint point;
    point.tempCode = static_cast<float>(t);
    point.strainCode = static_cast<float>(GaugePhysics::StrainCode(weighing.grams, t));
    point.weight = static_cast<float>(weighing.grams);
    point.pointReserved = 0;
    return point;
}
} // namespace

void SetPackedText(std::uint8_t* bytes, int byteCount, const char* text)
{
    std::string padded(text);
    // Packing puts four characters in three bytes, so the text is blank-padded or cut to
    // byteCount/3*4 characters: a 6-byte field takes 8.
    padded.resize(static_cast<std::size_t>(byteCount / 3 * 4), ' ');
    link::PackAscii(padded.c_str(), byteCount, bytes);
}

GaugeStore InitialGaugeStore()
{
    GaugeStore store;
    link::DeviceImage& image = store.image;

    link::DeviceIdentity& id = image.identity;
    id.manufacturerId = link::kDefaultManufacturerId;
    id.deviceType = link::kDefaultDeviceType;
    id.requestPreambles = link::kDefaultRequestPreambles;
    id.universalRev = 5;
    id.deviceRev = 1;
    id.softwareRev = kSimFirmwareVersion;
    id.hardwareRev = 0x08; // hardware 1, signalling code 0
    id.deviceFlags = 0;
    std::copy(std::begin(link::kDefaultDeviceId), std::end(link::kDefaultDeviceId), id.deviceId);
    id.identityTail[0] = 5; // preambles the gauge puts in front of its replies
    id.identityTail[1] = 0;
    id.identityTail[2] = 0;

    SetPackedText(image.message, link::kMessageBytes, "SIMULATED GAUGE");
    SetPackedText(image.tag, link::kTagBytes, "LT-101");
    SetPackedText(image.descriptor, link::kDescriptorBytes, "DISPLACER LEVEL");
    image.date = link::MakeHartDate(5, 11, 2023);
    // Least significant byte first; ReadFinalAssemblyNumber reverses it.
    image.finalAssemblyNumber[0] = kSimFinalAssemblyNumber & 0xFF;
    image.finalAssemblyNumber[1] = (kSimFinalAssemblyNumber >> 8) & 0xFF;
    image.finalAssemblyNumber[2] = (kSimFinalAssemblyNumber >> 16) & 0xFF;

    // A 60 mm x 1000 mm displacer of 4000 g in water under air.
    link::DeviceParams& params = image.params;
    params.displacerDiameter = 60.0f;
    params.displacerMass = 4000.0f;
    params.displacerLength = 1000.0f;
    params.liquidDensity = 1000.0f;
    params.gasDensity = 1.2f;
    // About 0.0028274 m3; density in kg/m3 times volume times 1000 is the buoyancy in grams. Gas
    // takes about 3.39 g off, so level0Weight is near 3996.61 g. Water takes about 2827.4 g off,
    // so level100Weight is near 1172.6 g.
    const double volume = 3.1415926 / 4.0 * 0.060 * 0.060 * 1.000; // m3
    params.level0Weight = static_cast<float>(4000.0 - volume * 1.2 * 1000.0);
    params.level100Weight = static_cast<float>(4000.0 - volume * 1000.0 * 1000.0);

    int count = 0;
    for (const FactoryWeighing& weighing : kFactoryPoints)
        image.points[count++] = MakePoint(weighing);

    link::CalibrationBlock& block = image.calibration;
    block.pointCount = static_cast<std::uint8_t>(count);
    block.header1 = kCalibrationHeader1;
    block.header2 = kCalibrationHeader2;
    block.calibDay = 12;
    block.calibMonth = 3;
    block.calibYear = 124; // 2024
    block.blockReserved = 0;
    block.K0 = static_cast<float>(GaugePhysics::kK0);
    block.K1 = static_cast<float>(GaugePhysics::kK1);
    block.K2 = static_cast<float>(GaugePhysics::kK2);
    block.K3 = static_cast<float>(GaugePhysics::kK3);
    block.K4 = static_cast<float>(GaugePhysics::kK4);
    block.auxValue0 = std::bit_cast<float>(kAuxValue0Bits);
    block.auxValue1 = std::bit_cast<float>(kAuxValue1Bits);
    block.auxValue2 = std::bit_cast<float>(kAuxValue2Bits);
    // The largest gap between a point's weight and the block's formula on its codes; with shared
    // constants it comes from rounding alone.
    double largest = 0;
    for (int i = 0; i < count; ++i)
    {
        const link::DevicePoint& p = image.points[i];
        largest =
            std::max(largest, std::fabs(p.weight - GaugeWeight(block, p.strainCode, p.tempCode)));
    }
    block.maxDiscrepancy = static_cast<float>(largest);

    // Noise 0 means ComputeLiveReadings never draws from it.
    std::mt19937 unused;
    // At 2500 g and 20 degrees the level is about 53 percent and the loop current about 12.5 mA.
    image.live = ComputeLiveReadings(image, kSimInitialGrams, kSimInitialCelsius, 0.0, unused);
    return store;
}

GaugeStore OtherGaugeStore(std::uint8_t pollingAddress, const std::array<std::uint8_t, 3>& deviceId,
                           const std::string& tag, const std::string& message)
{
    GaugeStore store = InitialGaugeStore();
    store.pollingAddress = pollingAddress;
    std::copy(deviceId.begin(), deviceId.end(), store.image.identity.deviceId);
    SetPackedText(store.image.tag, link::kTagBytes, tag.c_str());
    SetPackedText(store.image.message, link::kMessageBytes, message.c_str());
    return store;
}

} // namespace dorvane::sim

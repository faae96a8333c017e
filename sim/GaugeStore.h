#pragma once

// What the simulated gauge holds: its device image (identity, texts, calibration block,
// 40 points, parameters, last live readings) and its polling address.

#include "link/DeviceImage.h"

#include <array>
#include <cstdint>
#include <string>

namespace dorvane::sim
{

constexpr std::uint8_t kSimFirmwareVersion = 15; // 1.5
constexpr std::uint32_t kSimFinalAssemblyNumber = 123456;
constexpr double kSimInitialGrams = 2500.0; // weight on the load cell at start
constexpr double kSimInitialCelsius = 20.0;

struct GaugeStore
{
    link::DeviceImage image;
    std::uint8_t pollingAddress = 0;
};

// A plausible gauge as it leaves the factory: the identity the link expects by default,
// texts, a date, seven parameters of a 60 x 1000 mm displacer in water, and a calibration
// at 20 and 40 degrees whose coefficients are the load cell's true response.
GaugeStore InitialGaugeStore();

// Another gauge for a multidrop line: the factory gauge with its own polling address, device
// id (the last three bytes of its long address), tag and message.
GaugeStore OtherGaugeStore(std::uint8_t pollingAddress, const std::array<std::uint8_t, 3>& deviceId,
                           const std::string& tag, const std::string& message);

// The gauge's texts are blank-padded to their packed length and packed.
void SetPackedText(std::uint8_t* bytes, int byteCount, const char* text);

} // namespace dorvane::sim

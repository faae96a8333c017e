#pragma once

#include <array>
#include <cstddef>

namespace dorvane::calib
{

inline constexpr int kGradLevelCount = 20;

// The run-time calibration settings: the sigma multiplier of the stability test and the
// reference weights (grams) offered by the calibration dialog. Loaded once at start-up,
// edited and saved by the settings dialog, read by the calibration dialog at any time. Where
// they are kept between runs is the settings store's business (core/SettingsStore.h).
struct CalibrationSettings
{
    float sigma_mult = 3.0f;
    std::array<float, kGradLevelCount> grad_level = DefaultGradLevels();

    // 0, 500, 1000, ... 9500 grams.
    static constexpr std::array<float, kGradLevelCount> DefaultGradLevels()
    {
        std::array<float, kGradLevelCount> levels{};
        for (int i = 0; i < kGradLevelCount; ++i)
            levels[static_cast<std::size_t>(i)] = static_cast<float>(i * 500.0);
        return levels;
    }

    void SetDefaults()
    {
        sigma_mult = 3.0f;
        grad_level = DefaultGradLevels();
    }
};

} // namespace dorvane::calib

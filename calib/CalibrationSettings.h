#pragma once

#include <array>
#include <cstddef>

inline constexpr int kGradLevelCount = 20;

// The run-time calibration settings: the sigma multiplier of the stability test and the
// reference weights (grams) the calibration dialog offers on its twenty buttons. Plain data:
// loading and saving them is the settings store's business.
struct CalibrationSettings
{
    float sigma_mult = 3.0f;
    std::array<float, kGradLevelCount> grad_level = DefaultGradLevels();

    static constexpr std::array<float, kGradLevelCount> DefaultGradLevels()
    {
        std::array<float, kGradLevelCount> levels{};
        for (int i = 0; i < kGradLevelCount; ++i)
            levels[static_cast<std::size_t>(i)] = static_cast<float>(i * 500.0);
        return levels;
    }
};

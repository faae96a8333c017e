#pragma once

#include <array>
#include <string>

class SettingsStore;

inline constexpr int kGradLevelCount = 20;

// The run-time calibration settings: the sigma multiplier of the stability test and the
// reference weights (grams) offered by the calibration dialog. Loaded once at start-up,
// edited and saved by the settings dialog, read by the calibration dialog at any time.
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

    void SetDefaults();
    // Defaults first, then each stored value read with the current value as its default.
    void Load(const SettingsStore& store);
    // "sigma_mult" first, then the weights in index order; failed writes are ignored.
    void Save(const SettingsStore& store) const;
};

std::string GradLevelValueName(int index); // "grad_level_<index>"

// The program-wide holder. Start-up owns it and installs it right after the log; the settings
// dialog edits the installed one. Without one installed, theSettingsDlg() gives a holder with
// the default values.
void InstallCalibrationSettings(CalibrationSettings* settings);
CalibrationSettings& theSettingsDlg();

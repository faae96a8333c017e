#include "app/CalibrationSettings.h"

#include "app/NumberText.h"
#include "app/SettingsStore.h"

#include <atomic>

namespace
{
constinit std::atomic<CalibrationSettings*> installedSettings{nullptr};
}

void CalibrationSettings::SetDefaults()
{
    sigma_mult = 3.0f;
    grad_level = DefaultGradLevels();
}

void CalibrationSettings::Load(const SettingsStore& store)
{
    SetDefaults();
    sigma_mult = static_cast<float>(store.ReadSettingReal(kSigmaMultValue, sigma_mult));
    for (int i = 0; i < kGradLevelCount; ++i)
    {
        float& level = grad_level[static_cast<std::size_t>(i)];
        level = static_cast<float>(store.ReadSettingReal(GradLevelValueName(i), level));
    }
}

void CalibrationSettings::Save(const SettingsStore& store) const
{
    store.WriteSettingReal(kSigmaMultValue, sigma_mult);
    for (int i = 0; i < kGradLevelCount; ++i)
        store.WriteSettingReal(GradLevelValueName(i), grad_level[static_cast<std::size_t>(i)]);
}

std::string GradLevelValueName(int index)
{
    return FormatCLocale(kGradLevelValueFormat, index);
}

void InstallCalibrationSettings(CalibrationSettings* settings)
{
    installedSettings.store(settings);
}

CalibrationSettings& theSettingsDlg()
{
    if (CalibrationSettings* settings = installedSettings.load())
        return *settings;
    static CalibrationSettings* const defaults = new CalibrationSettings;
    return *defaults;
}

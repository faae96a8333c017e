/*
 * Keeps an atomic pointer to the installed calibration settings and, while none is installed,
 * hands out one default-constructed holder.
 */
#include "core/CalibrationSettings.h"

#include <atomic>

namespace dorvane::core
{

namespace
{
constinit std::atomic<calib::CalibrationSettings*> installedSettings{nullptr};
}

void InstallCalibrationSettings(calib::CalibrationSettings* settings)
{
    installedSettings.store(settings);
}

calib::CalibrationSettings& InstalledCalibrationSettings()
{
    if (calib::CalibrationSettings* settings = installedSettings.load())
        return *settings;
    // Never deleted, so callers late in process exit still get it.
    static calib::CalibrationSettings* const defaults = new calib::CalibrationSettings;
    return *defaults;
}

} // namespace dorvane::core

/*
 * Keeps one program-wide pointer to the installed calibration settings, falling back to a
 * never-destroyed default holder when none is installed.
 */
#include "app/CalibrationSettings.h"

#include <atomic>

namespace
{
constinit std::atomic<CalibrationSettings*> installedSettings{nullptr};
}

void InstallCalibrationSettings(CalibrationSettings* settings)
{
    installedSettings.store(settings);
}

CalibrationSettings& InstalledCalibrationSettings()
{
    if (CalibrationSettings* settings = installedSettings.load())
        return *settings;
    static CalibrationSettings* const defaults = new CalibrationSettings;
    return *defaults;
}

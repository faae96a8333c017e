#pragma once

#include "calib/CalibrationSettings.h"

namespace dorvane::core
{

// The program-wide holder of the calibration settings. Start-up owns it, loads it from the
// settings store (SettingsStore::LoadCalibrationSettings) and installs it right after the
// log; the settings dialog edits the installed one. Without one installed,
// InstalledCalibrationSettings() gives a holder with the default values.
void InstallCalibrationSettings(calib::CalibrationSettings* settings);
calib::CalibrationSettings& InstalledCalibrationSettings();

} // namespace dorvane::core

#pragma once

#include "core/CalibrationSettings.h"
#include "core/SettingsStore.h"
#include "widgets/TemplateDialog.h"

namespace dorvane::windows
{

// The dialog "Настройки": the sigma multiplier of the stability test and the twenty reference
// weights the calibration dialog offers. It edits the program-wide settings in place and
// stores them when closed with OK; Cancel leaves both as they were.
class SettingsDialog : public widgets::TemplateDialog
{
    Q_OBJECT

public:
    static constexpr int kSigmaMultId = 1003;
    static constexpr int kFirstGradLevelId = 1004; // weight i has the id 1004 + i
    static constexpr int GradLevelId(int index) { return kFirstGradLevelId + index; }

    // The program-wide settings (InstalledCalibrationSettings()) and the program's settings store.
    explicit SettingsDialog(QWidget* parent = nullptr);
    SettingsDialog(calib::CalibrationSettings& settings, core::SettingsStore store,
                   QWidget* parent = nullptr);

public slots:
    void accept() override; // OnOK

protected:
    void DoDataExchange(widgets::DataExchange& exchange) override;

private:
    calib::CalibrationSettings& settings_;
    core::SettingsStore store_;
    // The fields' values; taken into settings_ only when all 21 are accepted.
    calib::CalibrationSettings values_;
};

} // namespace dorvane::windows

#pragma once

#include "app/CalibrationSettings.h"
#include "app/SettingsStore.h"
#include "widgets/TemplateDialog.h"

namespace dorvane::app::ui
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
    SettingsDialog(calib::CalibrationSettings& settings, app::SettingsStore store,
                   QWidget* parent = nullptr);

public slots:
    void accept() override; // OnOK

protected:
    void DoDataExchange(widgets::DataExchange& exchange) override;

private:
    calib::CalibrationSettings& settings_;
    app::SettingsStore store_;
    // The fields' values; taken into settings_ only when all 21 are accepted.
    calib::CalibrationSettings values_;
};

} // namespace dorvane::app::ui

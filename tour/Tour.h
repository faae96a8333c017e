#pragma once

// The guided tour (--tour DIR): on the simulated gauge the program walks through its windows by
// itself and saves a picture of each in DIR: the main window once connected (each tab), the
// progress window during a load, the device parameters dialog, the program settings dialog,
// the about box, the gauge search, the backup's save and open file dialogs and its comparison
// with the gauge, the calibration dialog with its CSV file dialog, the technician's dialog and
// the certificate's file dialog, and the simulator window. Each file's path is printed as it is
// saved; the tour ends the program, telling which step failed when one did.
//
// This is the script (which windows, in which order); TourRunner walks it.

#include "tour/TourRunner.h"

#include <QObject>
#include <QString>

class QCommandLineParser;
class QFileDialog;
class QWidget;

namespace dorvane::sim
{
class SimulatedGauge;
}

namespace dorvane::tour
{

inline constexpr const char* kTourOption = "tour";
// The exit status of a tour that failed (0 when it went through; the simulated mode's own when
// the simulated gauge did not start).
inline constexpr int kExitTourFailed = 1;

class Tour : public QObject
{
    Q_OBJECT

public:
    // Names --tour DIR.
    static void AddOption(QCommandLineParser& parser);
    // On --tour, once the main window exists and before it is shown: starts the simulated mode
    // and, when its gauge runs, the tour, whose end sets the program's exit status. False
    // without the option.
    static bool Apply(const QCommandLineParser& parser, windows::MainWindow& window);

    Tour(windows::MainWindow& window, sim::SimulatedGauge& gauge, QWidget* simulatorWindow,
         QString folder, QObject* parent = nullptr);

private:
    void AddMainSteps();
    void AddProgressSteps();
    void AddDialogSteps();
    // The gauge search, and the main window connected again after it.
    void AddSearchSteps();
    // A backup saved and compared with the gauge.
    void AddBackupSteps();
    // The file dialog of the backup menu's entry, pictured once it has listed its folder and
    // then closed so.
    TourRunner::Modal<QFileDialog> BackupFileDialog(int entry,
                                                    std::function<void(QFileDialog&)> close);
    // The calibration course: open the dialog, capture points, remove one, picture, the CSV
    // file dialog, save, the certificate's dialogs, close.
    void AddCalibrationSteps();
    // Puts the weight and temperature on the simulated gauge (through the simulator window's
    // fields when it is there, as the user would).
    void SetGaugeConditions(double grams, double celsius);
    void SetGaugeNoise(double grams);

    TourRunner runner_;
    windows::MainWindow& window_;
    sim::SimulatedGauge& gauge_;
    QWidget* simulator_;
    int pointsBefore_ = 0; // the calibration dialog's points when the current step began
    QString shownBefore_;  // its live strain code then
    bool armed_ = false;   // the weight button of the current point is pressed
    QString backupFile_;   // where the tour saved its backup
};

} // namespace dorvane::tour

#pragma once

// The guided tour (--tour DIR): on the simulated gauge the program walks through its windows by
// itself and saves a picture of each in DIR: the main window once connected (each tab), the
// progress window during a load, the device parameters dialog, the program settings dialog,
// the about box, the gauge search, the backup's save and open file dialogs and its comparison
// with the gauge, the calibration dialog with its CSV file dialog, the technician's dialog and
// the certificate's file dialog, and the simulator window. Each file's path is printed as it is
// saved; the tour ends the program, telling which step failed when one did.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <vector>

class QAbstractButton;
class QAction;
class QFileDialog;
class QWidget;
namespace dorvane::calib::ui
{
class CalibDialog;
}
namespace dorvane::sim
{
class SimulatedGauge;
}

namespace dorvane::app::ui
{

class MainWindow;

class Tour : public QObject
{
    Q_OBJECT

public:
    // How long a step may wait for the program before the tour gives up.
    static constexpr std::chrono::milliseconds kConnectLimit{30000};
    static constexpr std::chrono::milliseconds kStepLimit{15000};

    Tour(MainWindow& window, sim::SimulatedGauge& gauge, QWidget* simulatorWindow, QString folder,
         QObject* parent = nullptr);

    // Starts walking once the event loop runs; finished() tells the end.
    void Start();

    const QStringList& SavedFiles() const { return saved_; }
    // Empty while running and after a tour that went through.
    const QString& FailedStep() const { return failedStep_; }

signals:
    // ok: every picture was saved. Either way the main window has been ended.
    void finished(bool ok);

private:
    struct Step
    {
        QString name;
        // Called on every look until it returns true; may act (click, grab) on the way.
        std::function<bool()> done;
        std::chrono::milliseconds limit;
    };

    void Look();
    void Fail(const QString& why);
    void Finish(bool ok);
    void Add(QString name, std::function<bool()> done,
             std::chrono::milliseconds limit = kStepLimit);
    void AddPause(std::chrono::milliseconds pause);
    // Saves a picture of the widget as <NN>-<name>.png; false (the tour fails) when it cannot.
    bool Save(QWidget* widget, const QString& name);
    void ClickLater(int controlId);
    void ClickLater(QAbstractButton* button);
    void TriggerLater(QAction* action);
    // Saves a picture of a file dialog once it has had time to list its folder; false until
    // then.
    bool SaveFileDialog(QFileDialog* dialog, const QString& name);
    // The gauge search, and the main window connected again after it.
    void AddSearchSteps();
    // A backup saved and compared with the gauge.
    void AddBackupSteps();
    // The calibration course: open the dialog, capture points, remove one, picture, the CSV
    // file dialog, save, the certificate's dialogs, close.
    void AddCalibrationSteps();
    // Puts the weight and temperature on the simulated gauge (through the simulator window's
    // fields when it is there, as the user would).
    void SetGaugeConditions(double grams, double celsius);
    void SetGaugeNoise(double grams);
    QString StatusText() const;
    bool LinkIdle() const;

    MainWindow& window_;
    sim::SimulatedGauge& gauge_;
    QWidget* simulator_;
    QString folder_;
    std::vector<Step> steps_;
    std::size_t current_ = 0;
    QElapsedTimer stepClock_;
    QTimer ticker_;
    QStringList saved_;
    QString failedStep_;
    QString reason_;
    bool clicked_ = false; // the current step has clicked its button
    int retries_ = 0;
    int pointsBefore_ = 0; // the calibration dialog's points when the current step began
    QString shownBefore_;  // its live strain code then
    int looks_ = 0;
    bool armed_ = false; // the weight button of the current point is pressed
    QString backupFile_; // where the tour saved its backup
};

} // namespace dorvane::app::ui

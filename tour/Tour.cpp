/*
 * Adds a command-line option that, when given, starts the program on a simulated gauge, walks the
 * main window and its dialogs, and saves a picture of each into the given folder. Tour registers
 * its steps on a TourRunner in a fixed order: the main pages, a slowed load under the progress
 * window, the parameter, settings and about dialogs, a gauge search, a backup saved and then
 * compared, a full calibration with its certificate, and last the simulator window. Each step is a
 * function that returns false while it still waits and true once it is done. A step keeps its own
 * progress in runner_.Step() (clicked, retries, looks) and shares shownBefore_, pointsBefore_,
 * armed_ and backupFile_ with other steps. Later steps rely on earlier ones: the comparison opens
 * the file the save step chose, and every calibration step needs the dialog that calibration-open
 * brought up.
 */
#include "tour/Tour.h"

#include "calib/qt/CalibDialog.h"
#include "calib/qt/CalibDialogIds.h"
#include "calib/qt/CertificateDetailsDialog.h"
#include "calib/qt/WeightsDialog.h"
#include "core/CalibrationSettings.h"
#include "sim/SimulatedGauge.h"
#include "sim/qt/SimulatedGaugeHost.h"
#include "sim/qt/SimulatedGaugeMode.h"
#include "sim/qt/SimulatorWindow.h"
#include "tour/Tr.h"
#include "widgets/ControlIds.h"
#include "windows/AboutDialog.h"
#include "windows/DeviceParameters.h"
#include "windows/MainWindow.h"
#include "windows/ProgressWindow.h"
#include "windows/RecordCompareDialog.h"
#include "windows/ScanDialog.h"
#include "windows/SettingsDialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QApplication>
#include <QCommandLineParser>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

namespace dorvane::tour
{

using windows::MainWindow;

namespace
{

// The progress window is grabbed once its bar had time to move.
constexpr std::chrono::milliseconds kProgressShowing{1200};
// How many times the progress-window step may close a dialog that opened before any progress
// window and ask again; after the third, such a dialog is left open and the step keeps waiting.
constexpr int kProgressRetries = 3;
// The backup menu's entries, in order.
enum BackupEntry
{
    // Indexes into the backup menu's action list: saving is action 0, comparing action 1.
    kSaveBackupEntry,
    kCompareBackupEntry,
};

// The calibration points the tour captures: the weight button and the temperature. Two
// temperatures, so the temperature terms of the fit have something to go on.
struct TourPoint
{
    // Used both as an index into grad_level for the load and as an offset from kFirstWeightButton
    // to find the button.
    int button;
    double celsius;
};
// Seven points: buttons 2, 6, 10 and 14 at 20 °C, and 4, 8 and 12 at 45 °C.
constexpr TourPoint kTourPoints[] = {{2, 20}, {6, 20}, {10, 20}, {14, 20},
                                     {4, 45}, {8, 45}, {12, 45}};
// The check made before the calibration: the weight button.
constexpr int kTourCheckButton = 8;
// The register's weights typed in the tour's picture of it, and the buttons tied to them.
struct TourWeight
{
    // In the order of the weights table's columns, as the WeightsDialog step writes them.
    const char* id;
    const char* nominal;
    const char* weightClass;
    const char* certificate;
    const char* validUntil;
};
constexpr TourWeight kTourWeights[] = {
    {"Г-1к", "1000", "F1", "0412/26", "2027-03-31"},
    {"Г-2к", "2000", "F1", "0413/26", "2027-03-31"},
    {"Г-5к", "5000", "F2", "0520/25", "2026-11-30"},
};
struct TourTie
{
    // The row in the ties table, which is the weight button's index.
    int button;
    // Written as the text of column 1 of that row.
    const char* weights;
};
// Buttons 2, 4, 6 and 10 get ties; button 6 is tied to two weights.
constexpr TourTie kTourTies[] = {{2, "Г-1к"}, {4, "Г-2к"}, {6, "Г-2к+Г-1к"}, {10, "Г-5к"}};
// The row removed again (0-based), and how long live readings go on before the picture.
constexpr int kRemovedRow = 3;
// Measured from the start of the final calibration step, by StepTime.
constexpr std::chrono::milliseconds kLiveReadings{1500};
// Looks after which a load that shows no new reading is taken as the one already on.
constexpr int kSameLoadLooks = 20;
// No noise on the weight: every sample of the test must lie within the band of three standard
// errors of the mean, which white noise rarely gives ten times in a row.
constexpr double kTourNoise = 0;

// Finds the push button whose object name is the id in decimal, so id 12 is "12"; null when there
// is none.
QPushButton* ButtonOf(QWidget* dialog, int id)
{
    return dialog->findChild<QPushButton*>(QString::number(id));
}

// Scans the top-level widgets for the first visible progress window; a hidden one counts as gone
// and gives null.
windows::ProgressWindow* VisibleProgressWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
    {
        if (auto* progress = qobject_cast<windows::ProgressWindow*>(widget);
            progress && progress->isVisible())
            return progress;
    }
    return nullptr;
}

// QFileDialog's accept, which takes the selected file.
void AcceptFile(QFileDialog& dialog)
{
    // The call goes through QDialog, where accept is public; being virtual, it still runs
    // QFileDialog's own accept.
    static_cast<QDialog&>(dialog).accept();
}

} // namespace

void Tour::AddOption(QCommandLineParser& parser)
{
    // Registers kTourOption with one value, the folder, shown in the help as DIR.
    parser.addOption({QString::fromLatin1(kTourOption),
                      Tr::tr("На имитаторе прибора обойти окна программы, сохранить "
                             "снимок каждого в каталоге DIR (PNG) и завершиться. Настройки "
                             "и записи обхода ведутся в DIR/profile, с пометкой ИМИТАЦИЯ."),
                      QStringLiteral("DIR")});
}

bool Tour::Apply(const QCommandLineParser& parser, MainWindow& window)
{
    // Without the option, nothing is started and false is returned.
    if (!parser.isSet(QString::fromLatin1(kTourOption)))
        return false;
    sim::ui::SimulatedGaugeMode* mode = sim::ui::SimulatedGaugeMode::Start(window);
    // The simulated mode did not start: the option still counts as handled (true), but no tour is
    // built.
    if (!mode->Running())
        return true;
    // Parented to mode, so the tour lives as long as the mode object and is deleted with it.
    auto* tour = new Tour(window, mode->Host().Gauge(), mode->Window(),
                          parser.value(QString::fromLatin1(kTourOption)), mode);
    // The runner's verdict becomes the exit status: 0 when it finished well, kExitTourFailed
    // otherwise.
    connect(&tour->runner_, &TourRunner::finished, mode,
            [mode](bool ok) { mode->SetExitStatus(ok ? 0 : kExitTourFailed); });
    // A zero-delay timer starts the runner only once control reaches the event loop, after Apply
    // has returned.
    QTimer::singleShot(0, &tour->runner_, &TourRunner::Start);
    return true;
}

Tour::Tour(MainWindow& window, sim::SimulatedGauge& gauge, QWidget* simulatorWindow, QString folder,
           QObject* parent)
    : QObject(parent), runner_(window, std::move(folder)), window_(window), gauge_(gauge),
      simulator_(simulatorWindow)
{
    // Registration order is run order; the simulator's picture comes last.
    AddMainSteps();
    AddProgressSteps();
    AddDialogSteps();
    AddSearchSteps();
    AddBackupSteps();
    AddCalibrationSteps();
    runner_.Add(QStringLiteral("simulator"),
                [this]
                {
                    // No simulator window: the failure is recorded and the step ends, so the run
                    // can still finish.
                    if (simulator_ == nullptr)
                    {
                        runner_.Fail(QStringLiteral("нет окна имитатора"));
                        return true;
                    }
                    return runner_.Save(simulator_, QStringLiteral("simulator"));
                });
}

void Tour::AddMainSteps()
{
    // Waits for the first connection (pages filled, link idle) for up to kConnectLimit.
    runner_.Add(
        QStringLiteral("connect"), [this] { return window_.PagesFilled() && runner_.LinkIdle(); },
        TourRunner::kConnectLimit);
    runner_.Add(QStringLiteral("main-identification"),
                [this]
                {
                    // Tab 0 is put in front before the shot, whichever tab was showing.
                    window_.findChild<QTabWidget*>(widgets::ControlName(MainWindow::kTabId))
                        ->setCurrentIndex(0);
                    return runner_.Save(&window_, QStringLiteral("main-identification"));
                });
    runner_.Add(QStringLiteral("main-setup"),
                [this]
                {
                    auto* tabs =
                        window_.findChild<QTabWidget*>(widgets::ControlName(MainWindow::kTabId));
                    tabs->setCurrentIndex(1);
                    const bool saved = runner_.Save(&window_, QStringLiteral("main-setup"));
                    // The first tab is brought back so later pictures of the main window show
                    // identification.
                    tabs->setCurrentIndex(0);
                    return saved;
                });
}

void Tour::AddProgressSteps()
{
    // A load long enough to be seen: the gauge answers at the line's real speed while the
    // program connects again, and "Параметры" waits for the load with the progress window.
    runner_.Add(QStringLiteral("progress-start-load"),
                [this]
                {
                    // First call: the gauge is paced at the line's speed, a click on Connect is
                    // queued, and false is returned. Later calls end the step once the new load is
                    // under way: link busy and pages not yet filled.
                    if (!runner_.Step().clicked)
                    {
                        gauge_.SetPacing(true, 0);
                        runner_.ClickLater(MainWindow::kConnectId);
                        runner_.Step().clicked = true;
                        return false;
                    }
                    return !runner_.LinkIdle() && !window_.PagesFilled();
                });
    runner_.Add(QStringLiteral("progress-window"),
                [this]
                {
                    // Done as soon as a progress window shows.
                    if (VisibleProgressWindow() != nullptr)
                        return true;
                    TourRunner::StepState& step = runner_.Step();
                    // The queue may have been empty for a moment between two stages of the
                    // load, and the parameters dialog opened at once: close it and ask again.
                    if (QDialog* early = ModalOf<QDialog>();
                        early != nullptr && early != &window_ && step.retries < kProgressRetries)
                    {
                        // Rejected and counted, and the click flag is cleared so the code just
                        // below queues a new Parameters click in this same call.
                        early->reject();
                        ++step.retries;
                        step.clicked = false;
                    }
                    if (!step.clicked)
                    {
                        runner_.ClickLater(MainWindow::kParametersId);
                        step.clicked = true;
                    }
                    return false;
                });
    // Gives the bar time to move before the picture.
    runner_.AddPause(kProgressShowing);
    runner_.Add(QStringLiteral("progress-load"),
                [this]
                {
                    windows::ProgressWindow* progress = VisibleProgressWindow();
                    // No progress window yet: keep waiting.
                    if (progress == nullptr)
                        return false;
                    // A failed shot ends the step without the cancel and without restoring the
                    // pacing.
                    if (!runner_.Save(progress, QStringLiteral("progress-load")))
                        return true;
                    progress->Cancel(); // "Параметры" stops there; the load goes on
                    // Back to full speed for the rest of the tour.
                    gauge_.SetPacing(false, 0);
                    return true;
                });
}

void Tour::AddDialogSteps()
{
    // The load goes on after the cancel, so the parameters dialog is opened only when the pages
    // are filled and the link is idle again, within kConnectLimit.
    runner_.AddModal<windows::DeviceParameters>(
        QStringLiteral("device-parameters"),
        {.mayOpen = [this] { return window_.PagesFilled() && runner_.LinkIdle(); },
         .open = [this] { runner_.ClickLater(MainWindow::kParametersId); },
         .limit = TourRunner::kConnectLimit});
    // Settings and About need only the main window on top.
    runner_.AddModal<windows::SettingsDialog>(
        QStringLiteral("program-settings"),
        {.mayOpen = [this] { return runner_.MainOnTop(); },
         .open = [this] { runner_.ClickLater(MainWindow::kSettingsId); }});
    runner_.AddModal<windows::AboutDialog>(
        QStringLiteral("about"), {.mayOpen = [this] { return runner_.MainOnTop(); },
                                  .open = [this] { runner_.ClickLater(MainWindow::kAboutId); }});
}

void Tour::AddSearchSteps()
{
    // "Найти прибор": the search runs over the line to its end, then is closed; the main
    // window connects again.
    runner_.AddModal<windows::ScanDialog>(
        QStringLiteral("scan"),
        {.mayOpen = [this] { return runner_.MainOnTop() && runner_.LinkIdle(); },
         .open = [this] { runner_.ClickLater(MainWindow::kFindGaugeId); },
         .ready = [](windows::ScanDialog& dialog) { return !dialog.Scanning() && dialog.isVisible(); },
         .close = [](windows::ScanDialog& dialog)
         { ButtonOf(&dialog, windows::ScanDialog::kCloseId)->click(); },
         .limit = TourRunner::kConnectLimit});
    // Closing the search makes the main window connect again; this waits until the pages are
    // filled and the link is idle.
    runner_.Add(
        QStringLiteral("scan-reconnect"),
        [this] { return runner_.MainOnTop() && window_.PagesFilled() && runner_.LinkIdle(); },
        TourRunner::kConnectLimit);
}

TourRunner::Modal<QFileDialog> Tour::BackupFileDialog(int entry,
                                                      std::function<void(QFileDialog&)> close)
{
    // Opened by triggering backup menu action number entry; ready once the file dialog has listed
    // its folder; closed by the function given.
    return {.mayOpen = [this] { return runner_.MainOnTop(); },
            .open = [this, entry]
            { runner_.TriggerLater(window_.BackupMenu()->actions().value(entry)); },
            .ready = [this](QFileDialog&) { return runner_.FileDialogListed(); },
            .close = std::move(close)};
}

void Tour::AddBackupSteps()
{
    // A backup saved where the program suggests, then compared with the gauge: the save and
    // open dialogs and the comparison are pictured on the way.
    runner_.AddModal(QStringLiteral("file-save-backup"),
                     BackupFileDialog(kSaveBackupEntry,
                                      [this](QFileDialog& dialog)
                                      {
                                          // Never over a file that is there already (a backup
                                          // of an earlier tour, or a technician's own): the
                                          // next free name beside it.
                                          backupFile_ = dialog.selectedFiles().value(0);
                                          const QFileInfo suggested(backupFile_);
                                          // Worked: if "backup.dat" is taken, "backup-2.dat" is
                                          // tried, then "backup-3.dat" and so on; completeBaseName
                                          // keeps every dot but the last, so "a.b.dat" becomes
                                          // "a.b-2.dat".
                                          for (int n = 2; QFileInfo::exists(backupFile_); ++n)
                                              backupFile_ = suggested.dir().filePath(
                                                  QStringLiteral("%1-%2.%3")
                                                      .arg(suggested.completeBaseName())
                                                      .arg(n)
                                                      .arg(suggested.suffix()));
                                          // The free name is put in the dialog before accepting,
                                          // so the dialog returns it.
                                          dialog.selectFile(backupFile_);
                                          AcceptFile(dialog);
                                      }));
    runner_.Add(QStringLiteral("backup-saved"),
                []
                {
                    // Waits for any modal message box after the save and accepts it, which ends
                    // the step.
                    if (auto* box = ModalOf<QMessageBox>())
                    {
                        box->accept();
                        return true;
                    }
                    return false;
                });
    runner_.AddModal(QStringLiteral("file-open-backup"),
                     BackupFileDialog(kCompareBackupEntry,
                                      [this](QFileDialog& dialog)
                                      {
                                          // The file the save step chose, so this step must come
                                          // after it.
                                          dialog.selectFile(backupFile_);
                                          AcceptFile(dialog);
                                      }));
    // Opened by the open dialog's file.
    runner_.AddModal<windows::RecordCompareDialog>(
        QStringLiteral("record-compare"),
        {.refused =
             []
         {
             // If a message box shows instead of the comparison, its text becomes the reason given
             // for the failure.
             const auto* box = ModalOf<QMessageBox>();
             return box != nullptr
                        ? QStringLiteral("резервная копия не прочитана: %1").arg(box->text())
                        : QString();
         },
         .limit = TourRunner::kConnectLimit});
}

void Tour::AddCalibrationSteps()
{
    runner_.Add(
        QStringLiteral("calibration-open"),
        [this]
        {
            // Done once the calibration dialog is modal; the button is clicked only once, and only
            // when the main window is on top with the link idle.
            if (ModalOf<calib::ui::CalibDialog>() != nullptr)
                return true;
            if (!runner_.Step().clicked && runner_.MainOnTop() && runner_.LinkIdle())
            {
                runner_.ClickLater(MainWindow::kCalibrationId);
                runner_.Step().clicked = true;
            }
            return false;
        },
        TourRunner::kConnectLimit);
    // The calibration dialog of the steps that work in it; the tour fails when it has gone.
    const auto calibDialog = [this]
    {
        // Each calibration step starts with this; on null the failure is already recorded and the
        // step returns true to end.
        calib::ui::CalibDialog* dialog = ModalOf<calib::ui::CalibDialog>();
        if (dialog == nullptr)
            runner_.Fail(QStringLiteral("окно градуировки закрылось"));
        return dialog;
    };
    // The register of weights and the tolerance, typed in and pictured; not kept (the tour
    // writes no register of its own into the settings' folder).
    runner_.AddModal<calib::ui::WeightsDialog>(
        QStringLiteral("weights"),
        {.mayOpen = [] { return ModalOf<calib::ui::CalibDialog>() != nullptr; },
         .open =
             [this]
         {
             // Opened with the calibration dialog's weights button.
             runner_.ClickLater(
                 ButtonOf(ModalOf<calib::ui::CalibDialog>(), calib::ui::calib_ids::kWeights));
         },
         .ready =
             [](calib::ui::WeightsDialog& dialog)
         {
             auto* weights = dialog.findChild<QTableWidget*>(
                 QString::number(calib::ui::WeightsDialog::kWeightsId));
             auto* ties = dialog.findChild<QTableWidget*>(
                 QString::number(calib::ui::WeightsDialog::kTiesId));
             // Filled only while the table is empty, so a later poll does not add the weights a
             // second time.
             if (weights->rowCount() == 0)
             {
                 for (const TourWeight& w : kTourWeights)
                 {
                     const int row = weights->rowCount();
                     weights->insertRow(row);
                     const char* cells[] = {w.id, w.nominal, w.weightClass, w.certificate,
                                            w.validUntil};
                     // One cell per column, in kTourWeights' field order.
                     for (int c = 0; c < calib::ui::WeightsDialog::kColumnCount; ++c)
                         weights->setItem(row, c, new QTableWidgetItem(QString::fromUtf8(cells[c])));
                 }
                 weights->resizeColumnsToContents();
                 // Ties rows are indexed by weight button; column 1 takes the ids of the weights
                 // tied to it.
                 for (const TourTie& tie : kTourTies)
                     ties->item(tie.button, 1)->setText(QString::fromUtf8(tie.weights));
             }
             // Ready once the dialog reports no problem with what was typed.
             return dialog.Problem().isEmpty();
         }});
    // A check as found before any point changes: the weight hung, its button pressed in check
    // mode, the check in the list.
    runner_.Add(
        QStringLiteral("calibration-check"),
        [this, calibDialog]
        {
            calib::ui::CalibDialog* dialog = calibDialog();
            if (dialog == nullptr)
                return true;
            TourRunner::StepState& step = runner_.Step();
            auto* strain =
                dialog->findChild<QLineEdit*>(QString::number(calib::ui::calib_ids::kStrainCode));
            if (!step.clicked)
            {
                // First call: no noise, the check's load at grad_level[8] and 20 °C, then the
                // check mode box clicked; if check mode does not come on, the tour fails here.
                SetGaugeNoise(kTourNoise);
                SetGaugeConditions(core::InstalledCalibrationSettings()
                                       .grad_level[static_cast<std::size_t>(kTourCheckButton)],
                                   20);
                dialog->findChild<QCheckBox*>(QString::number(calib::ui::calib_ids::kCheckMode))
                    ->click();
                if (!dialog->Checking())
                {
                    runner_.Fail(QStringLiteral("проверка не включилась"));
                    return true;
                }
                // The reading shown now, compared later to see when the new load appears.
                shownBefore_ = strain->text();
                step.looks = 0;
                armed_ = false;
                step.clicked = true;
            }
            else if (dialog->FoundChecks().Made())
            {
                // A check was found: one more tick, the picture, then check mode switched off
                // again before the calibration points.
                dialog->OnTimer();
                if (!runner_.Save(dialog, QStringLiteral("calibration-check")))
                    return true;
                dialog->findChild<QCheckBox*>(QString::number(calib::ui::calib_ids::kCheckMode))
                    ->click();
                return true;
            }
            else if (!armed_ && (strain->text() != shownBefore_ || ++step.looks > kSameLoadLooks))
            {
                ButtonOf(dialog, calib::ui::calib_ids::kFirstWeightButton + kTourCheckButton)
                    ->click();
                armed_ = true;
            }
            // One tick on every poll that has not ended the step.
            dialog->OnTimer();
            return false;
        });
    // The gauge's own points go, so the picture shows this calibration only.
    runner_.Add(QStringLiteral("calibration-reset"),
                [this, calibDialog]
                {
                    calib::ui::CalibDialog* dialog = calibDialog();
                    if (dialog == nullptr)
                        return true;
                    // Reset is clicked on each call until the fit holds no points, and the noise
                    // is set to zero once more.
                    ButtonOf(dialog, calib::ui::calib_ids::kReset)->click();
                    SetGaugeNoise(kTourNoise);
                    return dialog->Fit().PointCount() == 0;
                });
    for (const TourPoint& point : kTourPoints)
    {
        const calib::CalibrationSettings& settings = core::InstalledCalibrationSettings();
        // Read when the steps are registered, so each step's load and name are fixed then; a
        // grad_level of 1000 gives "calibration-point-1000g".
        const double grams = settings.grad_level[static_cast<std::size_t>(point.button)];
        runner_.Add(QStringLiteral("calibration-point-%1g").arg(grams),
                    [this, calibDialog, point, grams]
                    {
                        calib::ui::CalibDialog* dialog = calibDialog();
                        if (dialog == nullptr)
                            return true;
                        TourRunner::StepState& step = runner_.Step();
                        auto* strain = dialog->findChild<QLineEdit*>(
                            QString::number(calib::ui::calib_ids::kStrainCode));
                        if (!step.clicked)
                        {
                            // The weight is hung on first; its button is pressed once the dialog
                            // shows its reading, as the technician does.
                            SetGaugeConditions(grams, point.celsius);
                            // The step is done once the fit holds more points than this.
                            pointsBefore_ = dialog->Fit().PointCount();
                            shownBefore_ = strain->text();
                            step.looks = 0;
                            armed_ = false;
                            step.clicked = true;
                        }
                        else if (dialog->Fit().PointCount() > pointsBefore_)
                        {
                            // The point was captured.
                            return true;
                        }
                        else if (!armed_ &&
                                 (strain->text() != shownBefore_ || ++step.looks > kSameLoadLooks))
                        {
                            // Armed: captured once both codes have settled on the new load.
                            ButtonOf(dialog,
                                     calib::ui::calib_ids::kFirstWeightButton + point.button)
                                ->click();
                            // Stops the button from being pressed twice for the same load.
                            armed_ = true;
                        }
                        // Faster than the dialog's own timer: a tick whenever the last reading is
                        // in (a tick while the queue is busy does nothing).
                        dialog->OnTimer();
                        return false;
                    });
    }
    runner_.Add(QStringLiteral("calibration-remove"),
                [calibDialog]
                {
                    calib::ui::CalibDialog* dialog = calibDialog();
                    if (dialog == nullptr)
                        return true;
                    auto* list = dialog->findChild<QTableWidget*>(
                        QString::number(calib::ui::calib_ids::kPointList));
                    // Taken fresh on each call; the selection is cleared first so that only row 3,
                    // the fourth point, is removed.
                    const int before = dialog->Fit().PointCount();
                    list->clearSelection();
                    list->selectRow(kRemovedRow);
                    ButtonOf(dialog, calib::ui::calib_ids::kRemove)->click();
                    // Done when the fit holds one point fewer.
                    return dialog->Fit().PointCount() == before - 1;
                });
    runner_.Add(QStringLiteral("calibration"),
                [this, calibDialog]
                {
                    calib::ui::CalibDialog* dialog = calibDialog();
                    if (dialog == nullptr)
                        return true;
                    // Readings for a while longer, so both charts run on past the last capture.
                    if (runner_.StepTime() < kLiveReadings)
                    {
                        dialog->OnTimer();
                        return false;
                    }
                    // After the wait, either chart with no samples fails the tour instead of
                    // picturing an empty chart.
                    if (dialog->StrainWindow().SampleCount() == 0 ||
                        dialog->TempWindow().SampleCount() == 0)
                    {
                        runner_.Fail(QStringLiteral("графики без показаний"));
                        return true;
                    }
                    return runner_.Save(dialog, QStringLiteral("calibration"));
                });
    // "Запись в CSV": the file dialog it opens, closed without a file.
    runner_.AddModal<QFileDialog>(
        QStringLiteral("file-save-csv"),
        {.mayOpen = [] { return ModalOf<calib::ui::CalibDialog>() != nullptr; },
         .open =
             [this]
         {
             // The CSV button of the modal calibration dialog; the file dialog is only pictured,
             // with no close given.
             runner_.ClickLater(ModalOf<calib::ui::CalibDialog>()->findChild<QAbstractButton*>(
                 QString::number(calib::ui::calib_ids::kRecordCsv)));
         },
         .ready = [this](QFileDialog&) { return runner_.FileDialogListed(); }});
    // Saved into the simulated gauge; once the gauge has confirmed it, a certificate: its
    // details are asked (offered as given last), then the file.
    runner_.Add(
        QStringLiteral("calibration-save"),
        [this, calibDialog]
        {
            calib::ui::CalibDialog* dialog = calibDialog();
            if (dialog == nullptr)
                return true;
            if (!runner_.Step().clicked)
            {
                // Save is clicked once; every poll ticks the dialog.
                ButtonOf(dialog, calib::ui::calib_ids::kSave)->click();
                runner_.Step().clicked = true;
            }
            dialog->OnTimer();
            // The certificate button turning enabled ends the step, within kConnectLimit.
            return ButtonOf(dialog, calib::ui::calib_ids::kCertificate)->isEnabled();
        },
        TourRunner::kConnectLimit);
    runner_.Add(QStringLiteral("certificate-details"),
                [this]
                {
                    // The details dialog is modal: its fields are typed, a picture is taken, and
                    // it is accepted whatever Save returned.
                    if (auto* dialog = ModalOf<calib::ui::CertificateDetailsDialog>())
                    {
                        const auto type = [dialog](int id, const char* text)
                        {
                            dialog->findChild<QLineEdit*>(QString::number(id))
                                ->setText(QString::fromUtf8(text));
                        };
                        using Details = calib::ui::CertificateDetailsDialog;
                        type(Details::kTechnicianId, "Иванов И. И.");
                        type(Details::kPlaceId, "Стенд поверки");
                        type(Details::kCustomerId, "ООО «Заказчик»");
                        type(Details::kLaboratoryId, "ООО «Метролог», г. Тюмень, ул. Мира, 5");
                        type(Details::kTemperatureId, "21,5");
                        runner_.Save(dialog, QStringLiteral("certificate-details"));
                        dialog->accept();
                        return true;
                    }
                    // Otherwise, with the calibration dialog modal, the certificate button is
                    // clicked once.
                    if (auto* dialog = ModalOf<calib::ui::CalibDialog>();
                        dialog != nullptr && !runner_.Step().clicked)
                    {
                        runner_.ClickLater(ButtonOf(dialog, calib::ui::calib_ids::kCertificate));
                        runner_.Step().clicked = true;
                    }
                    return false;
                });
    // Opened by the details' answer.
    runner_.AddModal<QFileDialog>(
        QStringLiteral("file-save-certificate"),
        {.ready = [this](QFileDialog&) { return runner_.FileDialogListed(); }});
    // Closed: the main window waits for the writes.
    runner_.Add(
        QStringLiteral("calibration-close"),
        [this]
        {
            // While the calibration dialog remains, Close is clicked once and the step waits.
            if (auto* dialog = ModalOf<calib::ui::CalibDialog>())
            {
                if (!runner_.Step().clicked)
                {
                    ButtonOf(dialog, calib::ui::calib_ids::kClose)->click();
                    runner_.Step().clicked = true;
                }
                return false;
            }
            // Then done once the main window is on top, the link is idle and no progress window
            // shows.
            return runner_.MainOnTop() && runner_.LinkIdle() && VisibleProgressWindow() == nullptr;
        },
        TourRunner::kConnectLimit);
}

// Load and temperature go through the simulator window's spin boxes when both are found, so the
// window shows them; otherwise both are set straight on the gauge.
void Tour::SetGaugeConditions(double grams, double celsius)
{
    auto* weight = simulator_ != nullptr ? simulator_->findChild<QDoubleSpinBox*>(
                                               widgets::ControlName(sim::ui::SimulatorWindow::kWeightId))
                                         : nullptr;
    auto* temperature = simulator_ != nullptr
                            ? simulator_->findChild<QDoubleSpinBox*>(
                                  widgets::ControlName(sim::ui::SimulatorWindow::kTemperatureId))
                            : nullptr;
    if (weight != nullptr && temperature != nullptr)
    {
        weight->setValue(grams);
        temperature->setValue(celsius);
        return;
    }
    gauge_.SetWeight(grams);
    gauge_.SetTemperature(celsius);
}

// Noise goes through the simulator window's spin box when found, otherwise straight to the gauge.
void Tour::SetGaugeNoise(double grams)
{
    auto* noise = simulator_ != nullptr ? simulator_->findChild<QDoubleSpinBox*>(
                                              widgets::ControlName(sim::ui::SimulatorWindow::kNoiseId))
                                        : nullptr;
    if (noise != nullptr)
        noise->setValue(grams);
    else
        gauge_.SetNoise(grams);
}

} // namespace dorvane::tour

#include "app/qt/Tour.h"

#include "app/CalibrationSettings.h"
#include "app/LinkTexts.h"
#include "app/qt/AboutDialog.h"
#include "app/qt/DeviceParameters.h"
#include "app/qt/MainWindow.h"
#include "app/qt/ProgressWindow.h"
#include "app/qt/RecordCompareDialog.h"
#include "app/qt/ScanDialog.h"
#include "app/qt/SettingsDialog.h"
#include "app/qt/SimulatorWindow.h"
#include "calib/qt/CalibDialog.h"
#include "calib/qt/CalibDialogIds.h"
#include "calib/qt/TechnicianDialog.h"
#include "link/LinkStatus.h"
#include "sim/SimulatedGauge.h"
#include "widgets/ControlIds.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <cstdio>

namespace dorvane::app::ui
{

namespace
{

constexpr std::chrono::milliseconds kLookPeriod{50};
// The progress window is grabbed once its bar had time to move.
constexpr std::chrono::milliseconds kProgressShowing{1200};
constexpr int kProgressRetries = 3;
// A file dialog is grabbed once it has listed its folder.
constexpr int kFileDialogLooks = 10;
// The backup menu's entries, in order.
enum BackupEntry
{
    kSaveBackupEntry,
    kCompareBackupEntry,
};

// The calibration points the tour captures: the weight button and the temperature. Two
// temperatures, so the temperature terms of the fit have something to go on.
struct TourPoint
{
    int button;
    double celsius;
};
constexpr TourPoint kTourPoints[] = {{2, 20}, {6, 20}, {10, 20}, {14, 20},
                                     {4, 45}, {8, 45}, {12, 45}};
// The row removed again (0-based), and how long live readings go on before the picture.
constexpr int kRemovedRow = 3;
constexpr std::chrono::milliseconds kLiveReadings{1500};
// Looks after which a load that shows no new reading is taken as the one already on.
constexpr int kSameLoadLooks = 20;
// No noise on the weight: every sample of the test must lie within the band of three standard
// errors of the mean, which white noise rarely gives ten times in a row.
constexpr double kTourNoise = 0;

QPushButton* ButtonOf(QWidget* dialog, int id)
{
    return dialog->findChild<QPushButton*>(QString::number(id));
}

template <class Dialog> Dialog* ModalOf()
{
    return qobject_cast<Dialog*>(QApplication::activeModalWidget());
}

ProgressWindow* VisibleProgressWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
    {
        if (auto* progress = qobject_cast<ProgressWindow*>(widget);
            progress && progress->isVisible())
            return progress;
    }
    return nullptr;
}

} // namespace

Tour::Tour(MainWindow& window, sim::SimulatedGauge& gauge, QWidget* simulatorWindow, QString folder,
           QObject* parent)
    : QObject(parent), window_(window), gauge_(gauge), simulator_(simulatorWindow),
      folder_(std::move(folder))
{
    ticker_.setInterval(kLookPeriod);
    connect(&ticker_, &QTimer::timeout, this, &Tour::Look);

    Add(
        QStringLiteral("connect"), [this] { return window_.PagesFilled() && LinkIdle(); },
        kConnectLimit);

    Add(QStringLiteral("main-identification"),
        [this]
        {
            window_.findChild<QTabWidget*>(widgets::ControlName(MainWindow::kTabId))
                ->setCurrentIndex(0);
            return Save(&window_, QStringLiteral("main-identification"));
        });
    Add(QStringLiteral("main-setup"),
        [this]
        {
            auto* tabs = window_.findChild<QTabWidget*>(widgets::ControlName(MainWindow::kTabId));
            tabs->setCurrentIndex(1);
            const bool saved = Save(&window_, QStringLiteral("main-setup"));
            tabs->setCurrentIndex(0);
            return saved;
        });

    // A load long enough to be seen: the gauge answers at the line's real speed while the
    // program connects again, and "Параметры" waits for the load with the progress window.
    Add(QStringLiteral("progress-start-load"),
        [this]
        {
            if (!clicked_)
            {
                gauge_.SetPacing(true, 0);
                ClickLater(MainWindow::kConnectId);
                clicked_ = true;
                return false;
            }
            return !LinkIdle() && !window_.PagesFilled();
        });
    Add(QStringLiteral("progress-window"),
        [this]
        {
            if (VisibleProgressWindow() != nullptr)
                return true;
            // The queue may have been empty for a moment between two stages of the load, and
            // the parameters dialog opened at once: close it and ask again.
            if (QDialog* early = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                early != nullptr && early != &window_ && retries_ < kProgressRetries)
            {
                early->reject();
                ++retries_;
                clicked_ = false;
            }
            if (!clicked_)
            {
                ClickLater(MainWindow::kParametersId);
                clicked_ = true;
            }
            return false;
        });
    AddPause(kProgressShowing);
    Add(QStringLiteral("progress-load"),
        [this]
        {
            ProgressWindow* progress = VisibleProgressWindow();
            if (progress == nullptr)
                return false;
            if (!Save(progress, QStringLiteral("progress-load")))
                return true;
            progress->Cancel(); // "Параметры" stops there; the load goes on
            gauge_.SetPacing(false, 0);
            return true;
        });

    Add(
        QStringLiteral("device-parameters"),
        [this]
        {
            if (auto* dialog = ModalOf<DeviceParameters>())
            {
                Save(dialog, QStringLiteral("device-parameters"));
                dialog->reject();
                return true;
            }
            if (!clicked_ && window_.PagesFilled() && LinkIdle())
            {
                ClickLater(MainWindow::kParametersId);
                clicked_ = true;
            }
            return false;
        },
        kConnectLimit);
    Add(QStringLiteral("program-settings"),
        [this]
        {
            if (auto* dialog = ModalOf<SettingsDialog>())
            {
                Save(dialog, QStringLiteral("program-settings"));
                dialog->reject();
                return true;
            }
            if (!clicked_ && QApplication::activeModalWidget() == &window_)
            {
                ClickLater(MainWindow::kSettingsId);
                clicked_ = true;
            }
            return false;
        });
    Add(QStringLiteral("about"),
        [this]
        {
            if (auto* dialog = ModalOf<AboutDialog>())
            {
                Save(dialog, QStringLiteral("about"));
                dialog->reject();
                return true;
            }
            if (!clicked_ && QApplication::activeModalWidget() == &window_)
            {
                ClickLater(MainWindow::kAboutId);
                clicked_ = true;
            }
            return false;
        });
    AddSearchSteps();
    AddBackupSteps();
    AddCalibrationSteps();
    Add(QStringLiteral("simulator"),
        [this]
        {
            if (simulator_ == nullptr)
            {
                Fail(QStringLiteral("нет окна имитатора"));
                return true;
            }
            return Save(simulator_, QStringLiteral("simulator"));
        });
}

void Tour::AddSearchSteps()
{
    // "Найти прибор": the search runs over the line to its end, then is closed; the main
    // window connects again.
    Add(
        QStringLiteral("scan"),
        [this]
        {
            if (auto* dialog = ModalOf<ScanDialog>())
            {
                if (dialog->Scanning() || !dialog->isVisible())
                    return false;
                Save(dialog, QStringLiteral("scan"));
                ButtonOf(dialog, ScanDialog::kCloseId)->click();
                return true;
            }
            if (!clicked_ && QApplication::activeModalWidget() == &window_ && LinkIdle())
            {
                ClickLater(MainWindow::kFindGaugeId);
                clicked_ = true;
            }
            return false;
        },
        kConnectLimit);
    Add(
        QStringLiteral("scan-reconnect"),
        [this] {
            return QApplication::activeModalWidget() == &window_ && window_.PagesFilled() &&
                   LinkIdle();
        },
        kConnectLimit);
}

void Tour::AddBackupSteps()
{
    // A backup saved where the program suggests, then compared with the gauge: the save and
    // open dialogs and the comparison are pictured on the way.
    Add(QStringLiteral("file-save-backup"),
        [this]
        {
            if (auto* dialog = ModalOf<QFileDialog>())
            {
                if (!SaveFileDialog(dialog, QStringLiteral("file-save-backup")))
                    return false;
                // Never over a file that is there already (a backup of an earlier tour, or a
                // technician's own): the next free name beside it.
                backupFile_ = dialog->selectedFiles().value(0);
                const QFileInfo suggested(backupFile_);
                for (int n = 2; QFileInfo::exists(backupFile_); ++n)
                    backupFile_ = suggested.dir().filePath(QStringLiteral("%1-%2.%3")
                                                               .arg(suggested.completeBaseName())
                                                               .arg(n)
                                                               .arg(suggested.suffix()));
                dialog->selectFile(backupFile_);
                // QFileDialog's accept, which takes the selected file.
                static_cast<QDialog*>(dialog)->accept();
                return true;
            }
            if (!clicked_ && QApplication::activeModalWidget() == &window_)
            {
                TriggerLater(window_.BackupMenu()->actions().value(kSaveBackupEntry));
                clicked_ = true;
            }
            return false;
        });
    Add(QStringLiteral("backup-saved"),
        []
        {
            if (auto* box = ModalOf<QMessageBox>())
            {
                box->accept();
                return true;
            }
            return false;
        });
    Add(QStringLiteral("file-open-backup"),
        [this]
        {
            if (auto* dialog = ModalOf<QFileDialog>())
            {
                if (!SaveFileDialog(dialog, QStringLiteral("file-open-backup")))
                    return false;
                dialog->selectFile(backupFile_);
                static_cast<QDialog*>(dialog)->accept();
                return true;
            }
            if (!clicked_ && QApplication::activeModalWidget() == &window_)
            {
                TriggerLater(window_.BackupMenu()->actions().value(kCompareBackupEntry));
                clicked_ = true;
            }
            return false;
        });
    Add(
        QStringLiteral("record-compare"),
        [this]
        {
            if (ModalOf<QMessageBox>() != nullptr)
            {
                Fail(QStringLiteral("резервная копия не прочитана: %1")
                         .arg(ModalOf<QMessageBox>()->text()));
                return true;
            }
            auto* dialog = ModalOf<RecordCompareDialog>();
            if (dialog == nullptr)
                return false;
            Save(dialog, QStringLiteral("record-compare"));
            dialog->reject();
            return true;
        },
        kConnectLimit);
}

bool Tour::SaveFileDialog(QFileDialog* dialog, const QString& name)
{
    // Its folder is listed by a thread of its own: given a few looks.
    if (++looks_ < kFileDialogLooks)
        return false;
    return Save(dialog, name);
}

void Tour::AddCalibrationSteps()
{
    Add(
        QStringLiteral("calibration-open"),
        [this]
        {
            if (ModalOf<calib::ui::CalibDialog>() != nullptr)
                return true;
            if (!clicked_ && QApplication::activeModalWidget() == &window_ && LinkIdle())
            {
                ClickLater(MainWindow::kCalibrationId);
                clicked_ = true;
            }
            return false;
        },
        kConnectLimit);
    // The gauge's own points go, so the picture shows this calibration only.
    Add(QStringLiteral("calibration-reset"),
        [this]
        {
            calib::ui::CalibDialog* dialog = ModalOf<calib::ui::CalibDialog>();
            if (dialog == nullptr)
            {
                Fail(QStringLiteral("окно градуировки закрылось"));
                return true;
            }
            ButtonOf(dialog, calib::ui::calib_ids::kReset)->click();
            SetGaugeNoise(kTourNoise);
            return dialog->Fit().PointCount() == 0;
        });
    for (const TourPoint& point : kTourPoints)
    {
        const calib::CalibrationSettings& settings = app::InstalledCalibrationSettings();
        const double grams = settings.grad_level[static_cast<std::size_t>(point.button)];
        Add(QStringLiteral("calibration-point-%1g").arg(grams),
            [this, point, grams]
            {
                calib::ui::CalibDialog* dialog = ModalOf<calib::ui::CalibDialog>();
                if (dialog == nullptr)
                {
                    Fail(QStringLiteral("окно градуировки закрылось"));
                    return true;
                }
                auto* strain = dialog->findChild<QLineEdit*>(
                    QString::number(calib::ui::calib_ids::kStrainCode));
                if (!clicked_)
                {
                    // The weight is hung on first; its button is pressed once the dialog
                    // shows its reading, as the technician does.
                    SetGaugeConditions(grams, point.celsius);
                    pointsBefore_ = dialog->Fit().PointCount();
                    shownBefore_ = strain->text();
                    looks_ = 0;
                    armed_ = false;
                    clicked_ = true;
                }
                else if (dialog->Fit().PointCount() > pointsBefore_)
                {
                    return true;
                }
                else if (!armed_ && (strain->text() != shownBefore_ || ++looks_ > kSameLoadLooks))
                {
                    // Armed: captured once both codes have settled on the new load.
                    ButtonOf(dialog, calib::ui::calib_ids::kFirstWeightButton + point.button)
                        ->click();
                    armed_ = true;
                }
                // Faster than the dialog's own timer: a tick whenever the last reading is in
                // (a tick while the queue is busy does nothing).
                dialog->OnTimer();
                return false;
            });
    }
    Add(QStringLiteral("calibration-remove"),
        [this]
        {
            calib::ui::CalibDialog* dialog = ModalOf<calib::ui::CalibDialog>();
            if (dialog == nullptr)
            {
                Fail(QStringLiteral("окно градуировки закрылось"));
                return true;
            }
            auto* list =
                dialog->findChild<QTableWidget*>(QString::number(calib::ui::calib_ids::kPointList));
            const int before = dialog->Fit().PointCount();
            list->clearSelection();
            list->selectRow(kRemovedRow);
            ButtonOf(dialog, calib::ui::calib_ids::kRemove)->click();
            return dialog->Fit().PointCount() == before - 1;
        });
    Add(QStringLiteral("calibration"),
        [this]
        {
            calib::ui::CalibDialog* dialog = ModalOf<calib::ui::CalibDialog>();
            if (dialog == nullptr)
            {
                Fail(QStringLiteral("окно градуировки закрылось"));
                return true;
            }
            // Readings for a while longer, so both charts run on past the last capture.
            if (std::chrono::milliseconds(stepClock_.elapsed()) < kLiveReadings)
            {
                dialog->OnTimer();
                return false;
            }
            if (dialog->StrainWindow().SampleCount() == 0 ||
                dialog->TempWindow().SampleCount() == 0)
            {
                Fail(QStringLiteral("графики без показаний"));
                return true;
            }
            return Save(dialog, QStringLiteral("calibration"));
        });
    // "Запись в CSV": the file dialog it opens, closed without a file.
    Add(QStringLiteral("file-save-csv"),
        [this]
        {
            if (auto* dialog = ModalOf<QFileDialog>())
            {
                if (!SaveFileDialog(dialog, QStringLiteral("file-save-csv")))
                    return false;
                dialog->reject();
                return true;
            }
            if (auto* dialog = ModalOf<calib::ui::CalibDialog>(); dialog != nullptr && !clicked_)
            {
                ClickLater(dialog->findChild<QAbstractButton*>(
                    QString::number(calib::ui::calib_ids::kRecordCsv)));
                clicked_ = true;
            }
            return false;
        });
    // Saved into the simulated gauge; once the gauge has confirmed it, a certificate: the
    // technician's name and place are asked (the tour's settings have none), then the file.
    Add(
        QStringLiteral("calibration-save"),
        [this]
        {
            calib::ui::CalibDialog* dialog = ModalOf<calib::ui::CalibDialog>();
            if (dialog == nullptr)
            {
                Fail(QStringLiteral("окно градуировки закрылось"));
                return true;
            }
            if (!clicked_)
            {
                ButtonOf(dialog, calib::ui::calib_ids::kSave)->click();
                clicked_ = true;
            }
            dialog->OnTimer();
            return ButtonOf(dialog, calib::ui::calib_ids::kCertificate)->isEnabled();
        },
        kConnectLimit);
    Add(QStringLiteral("technician"),
        [this]
        {
            if (auto* dialog = ModalOf<calib::ui::TechnicianDialog>())
            {
                Save(dialog, QStringLiteral("technician"));
                dialog
                    ->findChild<QLineEdit*>(
                        QString::number(calib::ui::TechnicianDialog::kTechnicianId))
                    ->setText(QStringLiteral("Иванов И. И."));
                dialog
                    ->findChild<QLineEdit*>(QString::number(calib::ui::TechnicianDialog::kPlaceId))
                    ->setText(QStringLiteral("Стенд поверки"));
                dialog->accept();
                return true;
            }
            if (clicked_ && ModalOf<QFileDialog>() != nullptr)
            {
                // The technician was kept from an earlier run, so the question is not asked:
                // pictured as it would come up, the save dialog left for the next step.
                calib::ui::TechnicianDialog asked({}, {}, &window_);
                asked.show();
                const bool saved = Save(&asked, QStringLiteral("technician"));
                asked.close();
                return saved;
            }
            if (auto* dialog = ModalOf<calib::ui::CalibDialog>(); dialog != nullptr && !clicked_)
            {
                ClickLater(ButtonOf(dialog, calib::ui::calib_ids::kCertificate));
                clicked_ = true;
            }
            return false;
        });
    Add(QStringLiteral("file-save-certificate"),
        [this]
        {
            auto* dialog = ModalOf<QFileDialog>();
            if (dialog == nullptr ||
                !SaveFileDialog(dialog, QStringLiteral("file-save-certificate")))
                return false;
            dialog->reject();
            return true;
        });
    // Closed: the main window waits for the writes.
    Add(
        QStringLiteral("calibration-close"),
        [this]
        {
            if (auto* dialog = ModalOf<calib::ui::CalibDialog>())
            {
                if (!clicked_)
                {
                    ButtonOf(dialog, calib::ui::calib_ids::kClose)->click();
                    clicked_ = true;
                }
                return false;
            }
            return QApplication::activeModalWidget() == &window_ && LinkIdle() &&
                   VisibleProgressWindow() == nullptr;
        },
        kConnectLimit);
}

void Tour::SetGaugeConditions(double grams, double celsius)
{
    auto* weight = simulator_ != nullptr ? simulator_->findChild<QDoubleSpinBox*>(
                                               widgets::ControlName(SimulatorWindow::kWeightId))
                                         : nullptr;
    auto* temperature = simulator_ != nullptr
                            ? simulator_->findChild<QDoubleSpinBox*>(
                                  widgets::ControlName(SimulatorWindow::kTemperatureId))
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

void Tour::SetGaugeNoise(double grams)
{
    auto* noise = simulator_ != nullptr ? simulator_->findChild<QDoubleSpinBox*>(
                                              widgets::ControlName(SimulatorWindow::kNoiseId))
                                        : nullptr;
    if (noise != nullptr)
        noise->setValue(grams);
    else
        gauge_.SetNoise(grams);
}

void Tour::Start()
{
    if (!QDir().mkpath(folder_))
    {
        failedStep_ = QStringLiteral("folder");
        reason_ = QStringLiteral("не удалось создать каталог %1").arg(folder_);
        QTimer::singleShot(0, this, [this] { Finish(false); });
        return;
    }
    stepClock_.start();
    ticker_.start();
}

void Tour::Add(QString name, std::function<bool()> done, std::chrono::milliseconds limit)
{
    steps_.push_back({std::move(name), std::move(done), limit});
}

void Tour::AddPause(std::chrono::milliseconds pause)
{
    steps_.push_back({QStringLiteral("pause"),
                      [this, pause]
                      { return std::chrono::milliseconds(stepClock_.elapsed()) >= pause; },
                      pause + kStepLimit});
}

void Tour::Look()
{
    if (current_ >= steps_.size() || !failedStep_.isEmpty())
        return;
    Step& step = steps_[current_];
    const bool done = step.done();
    if (!failedStep_.isEmpty())
    {
        Finish(false);
        return;
    }
    if (done)
    {
        ++current_;
        clicked_ = false;
        retries_ = 0;
        looks_ = 0;
        stepClock_.restart();
        if (current_ == steps_.size())
            Finish(true);
        return;
    }
    if (std::chrono::milliseconds(stepClock_.elapsed()) > step.limit)
    {
        Fail(QStringLiteral("не дождались за %1 с (состояние связи: \"%2\")")
                 .arg(step.limit.count() / 1000)
                 .arg(StatusText()));
        Finish(false);
    }
}

void Tour::Fail(const QString& why)
{
    if (!failedStep_.isEmpty())
        return;
    failedStep_ = current_ < steps_.size() ? steps_[current_].name : QStringLiteral("end");
    reason_ = why;
}

void Tour::Finish(bool ok)
{
    ticker_.stop();
    if (ok)
        std::printf("Обход окон завершён: %lld снимков в %s\n",
                    static_cast<long long>(saved_.size()),
                    qPrintable(QDir(folder_).absolutePath()));
    else
        std::fprintf(stderr, "Обход окон прерван на шаге %s: %s\n", qPrintable(failedStep_),
                     qPrintable(reason_));
    std::fflush(stdout);
    std::fflush(stderr);
    emit finished(ok);
    // Whatever is open (a dialog, the progress wait) ends with the main window; and again
    // while the program runs on, for a box that a rejected dialog opened on its way out.
    QMetaObject::invokeMethod(
        &window_, [this] { window_.EndNow(); }, Qt::QueuedConnection);
    connect(&ticker_, &QTimer::timeout, &window_, [this] { window_.EndNow(); });
    ticker_.start();
}

bool Tour::Save(QWidget* widget, const QString& name)
{
    const QString file =
        QStringLiteral("%1-%2.png").arg(saved_.size() + 1, 2, 10, QLatin1Char('0')).arg(name);
    const QString path = QDir(folder_).absoluteFilePath(file);
    if (!widget->grab().save(path))
    {
        Fail(QStringLiteral("не удалось сохранить %1").arg(path));
        return false;
    }
    saved_ << path;
    std::printf("%s\n", qPrintable(path));
    std::fflush(stdout);
    return true;
}

void Tour::ClickLater(int controlId)
{
    auto* button = window_.findChild<QAbstractButton*>(widgets::ControlName(controlId));
    if (button == nullptr)
    {
        Fail(QStringLiteral("нет кнопки %1").arg(controlId));
        return;
    }
    ClickLater(button);
}

void Tour::ClickLater(QAbstractButton* button)
{
    // Clicked from the event loop, not from inside this look: the button may open a dialog
    // whose own loop then keeps the tour's looks coming.
    if (button == nullptr)
    {
        Fail(QStringLiteral("нет кнопки"));
        return;
    }
    QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
}

void Tour::TriggerLater(QAction* action)
{
    if (action == nullptr)
    {
        Fail(QStringLiteral("нет пункта меню"));
        return;
    }
    QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
}

QString Tour::StatusText() const
{
    const auto* status = window_.findChild<QLabel*>(widgets::ControlName(MainWindow::kStatusId));
    return status != nullptr ? status->text() : QString();
}

bool Tour::LinkIdle() const
{
    return StatusText() == app::LinkText(link::LinkStatusText(link::LinkStatus::Idle));
}

} // namespace dorvane::app::ui

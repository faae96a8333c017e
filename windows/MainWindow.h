#pragma once

#include "windows/BackupActions.h"
#include "windows/LostPortWatch.h"
#include "windows/PortList.h"
#include "windows/QueueProgressWait.h"

#include "link/LinkEvent.h"
#include "link/LinkJob.h"
#include "link/LinkStatus.h"
#include "base/Mutex.h"
#include "widgets/TemplateLayout.h"

#include <QDialog>
#include <QString>
#include <QUrl>

#include <QStringList>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
namespace dorvane::base
{
struct LogWriteFailure;
}
namespace dorvane::calib::ui
{
class CalibDialog;
}
namespace dorvane::link
{
class HartLink;
struct WriteRefusal;
} // namespace dorvane::link

namespace dorvane::windows
{

class BackupActions;
class LinkWatcher;
class IdentPage;
class SetupPage;

// What the main window takes from its surroundings; tests replace the system's parts.
struct MainWindowOptions
{
    SerialDeviceLister listDevices = SystemSerialDevices;
    QueueWaitOptions queueWait;
    // Opens the log in the desktop's viewer; false when nothing could open it.
    std::function<bool(const QUrl&)> openUrl;
    // The log file's path (the program's log when empty).
    std::function<QString()> logPath;
    // The file dialogs of "Резервная копия…" (Qt's, in Russian, when empty).
    BackupFileChoice backupFiles;
    // Where USB adapters' /dev/serial/by-id names are read ("": that folder).
    QString byIdFolder;
    // Where the port advice looks for the processes that hold a port.
    std::string procRoot = "/proc";
};

// The program's only top-level window: port and polling address, connect, the link status,
// the two pages and the buttons that reach every other function. It drives the link through
// its narrow door and reads the link's state from the watcher's looks, which the link's own
// notices bring; no clock runs while nothing happens (a lost port's look-out aside).
class MainWindow : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kTabId = 1001;
    static constexpr int kPortListId = 1002;
    static constexpr int kAddressListId = 1003;
    static constexpr int kStatusId = 1004;
    static constexpr int kConnectId = 1005;
    static constexpr int kCalibrationId = 1022;
    static constexpr int kSettingsId = 1023;
    static constexpr int kOpenLogId = 1024;
    static constexpr int kParametersId = 1025;
    static constexpr int kAboutId = 1028;
    static constexpr int kExitId = 2;
    // Beneath the status line: why the port would not open, and what to do.
    static constexpr int kPortAdviceId = 1049;
    // Beneath the port advice: what the technician must know of the program itself (the event
    // log is not written, a saved setting was not used), one line each.
    static constexpr int kNoticeId = 1050;
    // "Резервная копия…": a menu of save, compare and restore (BackupActions).
    static constexpr int kBackupId = 1060;
    // "Найти прибор": lets the port go, scans the line and connects to the gauge chosen.
    static constexpr int kFindGaugeId = 1051;

    static constexpr int kAddressCount = 7; // "Адрес 0" ... "Адрес 6"
    // How often a port lost while connected is looked for (only while it is gone).
    static constexpr std::chrono::milliseconds kLostPortLookPeriod{500};

    MainWindow(link::HartLink& link, LinkWatcher& watcher, MainWindowOptions options = {},
               QWidget* parent = nullptr);
    ~MainWindow() override;

    IdentPage* IdentifyPage() const { return identify_; }
    SetupPage* SetupTab() const { return setup_; }
    PortList* Ports() const { return ports_; }
    bool PagesFilled() const { return pagesFilled_; }
    // The menu "Резервная копия…" opens: save, compare, restore.
    QMenu* BackupMenu() const { return backupMenu_; }

    // The first showing runs it; it selects the saved port and address, starts the watcher and
    // connects. Safe to call once more (does nothing then).
    void OnInitDialog();
    // Opens this device instead of the saved port at the next connect. remember: a path that
    // maps to a port number becomes the saved port (a typed path); otherwise the saved number
    // stays as it was (the command line's --port).
    void UseDevicePath(const QString& path, bool remember = false);
    // The connect action: empties the identification page and connects again.
    void OnConnect();
    // Waits, with the progress window, until the link's queue has drained; true when the
    // user cancelled the wait (the commands stay queued).
    bool RunQueueWithProgress(bool writing);
    // Whether a write is still queued or a calibration save has not finished its read-back.
    bool WritesQueued() const;
    // Ends the window at once, without asking (a termination signal): open dialogs and the
    // progress wait are ended first.
    void EndNow();
    // Adds a line to the notices beneath the pages; a text already there is not added again.
    void ShowNotice(const QString& text);

public slots:
    void reject() override; // "Выход", the close box: asks when writes are still queued

protected:
    void showEvent(QShowEvent* event) override;
    // Esc is taken and does nothing: in the program's only top-level window it would end the
    // program, also when it is a held Esc repeating on after the dialog it closed.
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The room a control of the template needs for its text.
    widgets::TextRoom Room(const widgets::TemplateLayout::Placed& p) const;
    void LayOut();
    void OnTick();
    void UpdateStatusText();
    void FillPages();
    void FillPortList();
    void OnPortChosen(std::uint32_t number);
    void OnPathTyped(const QString& path);
    void OnAddressChosen(int index);
    // Gives the identified gauge this address; with none identified, polls there instead.
    void SetNewAddress(std::int32_t address);
    // The address list shows the address the link polls, whatever was chosen or typed.
    void ShowPollingAddress();
    void WriteMessage(const QString& message);
    void OnCalibration();
    // The calibration dialog opens here, between the load and the write waits; true when a
    // save was asked in it.
    bool RunCalibrationDialog();
    void OnParameters();
    void OnProgramSettings();
    void OnOpenLog();
    void OnAbout();
    void OnBackup();
    // A restore's jobs run (true) or have been reported by it (false): their outcomes are
    // kept back meanwhile and not said a second time.
    void OnRestoring(bool running);
    // Takes the refused writes and shows them from the event loop (on a tick).
    void ReportRefusedWrites();
    // Jobs that ended since the last look: the pages are filled again from what the gauge
    // holds, and a job that was not confirmed is said.
    void ReportFinishedJobs();
    void ShowJobsNotDone(const QStringList& lines);
    // Keeps why the last calibration save was not confirmed, for its message.
    void NoteSaveReason(const std::vector<link::JobReport>& jobs);
    // Empties both pages: nothing of an earlier gauge stays on screen.
    void ClearPages();
    void ShowRefusedWrites(const std::vector<link::WriteRefusal>& refused);
    void ShowCalibrationNotSaved();

    // --- the port and the gauge search (MainWindowPort.cpp) ---
    void OnFindGauge();
    // After a connect: the device opened is remembered for the lost-port watch.
    void RememberOpenedPort();
    // On each look: a port lost while connected is watched until its device is back, then
    // connected again; meanwhile a look comes every kLostPortLookPeriod.
    void WatchLostPort();
    // The advice strip's text and the status tooltip's for the link's status now.
    PortErrorTexts CurrentPortAdvice(link::LinkStatus status);

    link::HartLink& link_;
    LinkWatcher& watcher_;
    MainWindowOptions options_;

    QTabWidget* tabs_ = nullptr;
    IdentPage* identify_ = nullptr;
    SetupPage* setup_ = nullptr;
    PortList* ports_ = nullptr;
    QComboBox* addresses_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* portAdvice_ = nullptr;
    QLabel* notice_ = nullptr;
    QStringList notices_;
    widgets::TemplateLayout layout_;

    bool initialised_ = false;
    bool pagesFilled_ = false;           // this connection's identification is on the pages
    bool inCalibration_ = false;         // calibration dialog or its write wait: refusals kept back
    bool saveWarned_ = false;            // the unconfirmed save was told
    // Refusals said on their own, until their job's end is said.
    std::vector<link::WriteRefusal> refusalsSaid_;
    // Why the last save was not confirmed.
    link::WriteReason saveReason_ = link::WriteReason::None;
    bool ending_ = false;                // EndNow has run: nothing more is started or asked
    bool inRestore_ = false;             // a restore's jobs run: their outcomes are its to say
    calib::ui::CalibDialog* calibration_ = nullptr; // while it runs
    QString explicitPath_;               // a device opened by its path, not by the saved number
    BackupActions* backup_ = nullptr;
    QMenu* backupMenu_ = nullptr;
    LostPortWatch lostPort_;
    QTimer lostPortLook_; // runs only while lostPort_ watches
    // The advice last built for a port error, kept until the error, the device or the
    // connection changes (it reads /proc).
    struct
    {
        link::PortError error;
        QString path;
        PortErrorTexts texts;
    } adviceKept_;
};

// Notices for the main window from any thread and at any time (the event log's failure comes
// from whichever thread writes): kept until a window is attached, then shown in it.
class WindowNotices
{
public:
    void Post(const QString& text) EXCLUDES(lock_);
    // Interface thread. Shows what was kept; nullptr detaches, before the window goes.
    void Attach(MainWindow* window) EXCLUDES(lock_);

private:
    base::Mutex lock_;
    MainWindow* window_ GUARDED_BY(lock_) = nullptr;
    QStringList pending_ GUARDED_BY(lock_);
};

// "Журнал событий не записывается: нет места на диске (<path>)"
QString LogNotWrittenText(const base::LogWriteFailure& failure, const std::string& logPath);
// Shows the link's firmware notice (HartLink::Hooks::firmwareNotice) as a warning over the
// active window, in the program's language; returns once the technician has closed it.
void ShowFirmwareNotice(const link::OldFirmwareNotice& notice);

inline constexpr const char* kLogNotWrittenFormat =
    QT_TRANSLATE_NOOP("Dorvane::Windows", "Журнал событий не записывается: %1");
inline constexpr const char* kMainCaptionFormat =
    QT_TRANSLATE_NOOP("Dorvane::Windows", "Программа настройки уровнемера  -  версия: %1");
// Every reply for a while has been spoilt on the line; the requests go on being repeated.
inline constexpr const char* kLineGarblesText = QT_TRANSLATE_NOOP(
    "Dorvane::Windows",
    "Линия искажает каждый ответ прибора: проверьте модем, кабель и скорость линии.\n"
    "Запросы повторяются.");
inline constexpr const char* kCalibrationNotSavedText =
    QT_TRANSLATE_NOOP("Dorvane::Windows", "Градуировка сохранена не полностью");
inline constexpr const char* kLeaveWithWritesText =
    QT_TRANSLATE_NOOP("Dorvane::Windows", "В прибор записаны не все данные. Выйти?");
inline constexpr const char* kAddressEntryFormat =
    QT_TRANSLATE_NOOP("Dorvane::Windows", "Адрес %1");
inline constexpr const char* kModemGoneText =
    QT_TRANSLATE_NOOP("Dorvane::Windows", "Модем отключён");
inline constexpr const char* kPortGoneAdviceFormat = QT_TRANSLATE_NOOP(
    "Dorvane::Windows",
    "Порт %1 пропал (модем отключён?). Подключите модем: программа подключится сама.");
inline constexpr const char* kPortGoneLogFormat = "Порт %1 пропал";
inline constexpr const char* kPortBackLogFormat = "Порт %1 снова доступен: подключение";

} // namespace dorvane::windows

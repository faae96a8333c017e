// The main window and its port, against the simulated gauge over a pseudo-terminal: "Найти
// прибор" lets the port go, scans a line of several gauges and connects to the one chosen; a
// port lost while connected is said, watched from the ticks and connected again once its
// device is back (at the same path, or under its by-id name at another); a port another
// program holds names it, short in the strip and whole in the tooltip.

#include "support/QtTestSupport.h"

#include "core/EventLog.h"
#include "core/LinkTexts.h"
#include "windows/IdentPage.h"
#include "windows/LinkWatcher.h"
#include "windows/LostPortWatch.h"
#include "windows/MainWindow.h"
#include "windows/ScanDialog.h"
#include "link/HartLink.h"
#include "link/PortAdvice.h"
#include "link/SerialTransport.h"
#include "sim/PseudoTerminal.h"
#include "sim/SimulatedGauge.h"
#include "support/LinkUnderTest.h"
#include "widgets/ControlIds.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

using namespace dorvane::base;
using namespace dorvane::calib;
using namespace dorvane::core;
using namespace dorvane::link;
using namespace dorvane::records;
using namespace dorvane::sim;
using namespace dorvane::test;
using namespace dorvane::widgets;
using namespace dorvane::windows;

namespace
{
using namespace std::chrono_literals;
namespace fs = std::filesystem;

const char* const kByIdName = "usb-Dorvane_HART_Modem_D0001-if00-port0";

class MainWindowPort : public WidgetTest, protected LinkOnSimulatedGauge
{
protected:
    void SetUp() override
    {
        eachRound = ProcessEventsOnce;
        ASSERT_TRUE(folder.isValid());
        fs::create_directories(ByIdFolder());
        log.Start(folder.path().toStdString(),
                  [](const std::string& text) { ADD_FAILURE() << text; });
        InstallEventLog(&log);
    }

    void TearDown() override
    {
        window.reset();
        watcher.reset();
        link.reset();
        gauge.Stop();
        InstallEventLog(nullptr);
    }

    // The link on this device and the window over it, told by the link as in the program.
    void Make(const std::string& devicePath, HartLink::Hooks hooks = {})
    {
        LinkWatcher::Tell(hooks);
        MakeLink(hooks, devicePath);
        watcher = std::make_unique<LinkWatcher>(*link);
        MainWindowOptions options;
        options.listDevices = [] { return std::vector<QString>{}; };
        options.queueWait.round = 1ms;
        options.queueWait.profile = SettingsStore(folder.filePath("profile.ini"));
        options.byIdFolder = QString::fromStdString(ByIdFolder());
        options.procRoot = ProcRoot();
        window = std::make_unique<MainWindow>(*link, *watcher, options);
    }

    // The link finds out that the port is gone at its next request.
    bool LoseThePort()
    {
        gauge.Stop();
        link->RequestLiveReadings();
        return QtWaitUntil([this] { return link->Status() == LinkStatus::PortError; }, 20s) &&
               link->PortWasLost();
    }

    // After the port came back: the gauge read again through the same path, nothing amiss.
    void ExpectConnectedAgainAt(const std::string& path)
    {
        ASSERT_TRUE(Idle());
        watcher->Tick();
        EXPECT_EQ(link->DevicePath(), path);
        EXPECT_EQ(Tag(), "LT-101");
        EXPECT_FALSE(gauge.Requests().empty()) << "the connect course ran again";
        EXPECT_EQ(StatusText(), "Ожидание");
        EXPECT_TRUE(Advice()->isHidden());
    }

    QLabel* Label(int id) { return FindControl<QLabel>(window.get(), id); }
    QString StatusText() { return Label(MainWindow::kStatusId)->text(); }
    QLabel* Advice() { return Label(MainWindow::kPortAdviceId); }
    // The tag as the page shows it, its padding blanks dropped.
    std::string Tag()
    {
        return window->IdentifyPage()->FieldText(IdentPage::kTagId).trimmed().toStdString();
    }
    QString LogText()
    {
        QFile file(QString::fromStdString(log.LogPath()));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    std::string ByIdFolder() const { return folder.filePath("by-id").toStdString(); }
    std::string ProcRoot() const { return folder.filePath("proc").toStdString(); }
    void ByIdLinkTo(const std::string& device)
    {
        const fs::path link = fs::path(ByIdFolder()) / kByIdName;
        fs::remove(link);
        if (!device.empty())
            fs::create_symlink(device, link);
    }
    // The advice fits the strip's two lines uncut.
    void ExpectFitsTheStrip(const QString& text)
    {
        const QRect needed = Advice()->fontMetrics().boundingRect(
            QRect(0, 0, Advice()->width(), 10000), Qt::TextWordWrap, text);
        EXPECT_LE(needed.height(), Advice()->height()) << text.toStdString();
        EXPECT_LE(needed.width(), Advice()->width()) << text.toStdString();
    }

    QTemporaryDir folder;
    EventLog log;
    std::unique_ptr<LinkWatcher> watcher;
    std::unique_ptr<MainWindow> window;
};

// The scan dialog that is showing, if any.
ScanDialog* ShownScan()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<ScanDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}
} // namespace

// Two more gauges share the line: one in the address list, one beyond it. Whatever is chosen
// (or nothing, or while the scan still runs), the scan ran over the port the link let go, its
// frames are in the event log, and the window connects again: to the gauge chosen, or at the
// address it had.
TEST_F(MainWindowPort, FindGaugeScansTheLineAndConnectsToTheChoice)
{
    ASSERT_TRUE(gauge.Start()) << gauge.LastError();
    gauge.AddGauge(OtherGaugeStore(3, {0x01, 0x92, 0xA7}, "LT-203", "TANK 3"));
    gauge.AddGauge(OtherGaugeStore(12, {0x01, 0x92, 0xB8}, "LT-312", "TANK 12"));
    Make(gauge.SlavePath());
    window->show();
    ASSERT_TRUE(Idle());
    watcher->Tick();
    ASSERT_EQ(Tag(), "LT-101");
    auto* addresses = FindControl<QComboBox>(window.get(), MainWindow::kAddressListId);

    struct Case
    {
        const char* what;
        int choose;       // the address chosen in the list; -1: closed without a choice
        bool atOnce;      // chosen or closed as soon as it can be, the scan still running
        int pollingAfter; // the link's address afterwards
        int listIndex;    // the address list's selection afterwards
        const char* tag;  // of the gauge read afterwards
    };
    const Case cases[] = {
        {"a gauge beyond the address list", 12, false, 12, -1, "LT-312"},
        {"a gauge of the address list, while scanning", 3, true, 3, 3, "LT-203"},
        {"closed without a choice while scanning", -1, true, 3, 3, "LT-203"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const qsizetype logBefore = LogText().size();
        bool scanned = false;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout,
                         [&]
                         {
                             ScanDialog* dialog = ShownScan();
                             if (dialog == nullptr || scanned || (!c.atOnce && dialog->Scanning()))
                                 return;
                             auto* list = FindControl<QTreeWidget>(dialog, ScanDialog::kListId);
                             if (c.choose < 0)
                             {
                                 // Once the scan has asked something, so that it is logged.
                                 if (list->topLevelItemCount() == 0 && dialog->Scanning())
                                     return;
                                 scanned = true;
                                 FindControl<QPushButton>(dialog, ScanDialog::kCloseId)->click();
                                 return;
                             }
                             for (int row = 0; row < list->topLevelItemCount(); ++row)
                                 if (list->topLevelItem(row)->text(0).toInt() == c.choose)
                                 {
                                     scanned = true;
                                     list->setCurrentItem(list->topLevelItem(row));
                                 }
                             if (!scanned)
                             {
                                 if (!dialog->Scanning())
                                     FindControl<QPushButton>(dialog, ScanDialog::kCloseId)
                                         ->click(); // the gauge was not found: fails below
                                 return;
                             }
                             if (!dialog->Scanning())
                                 SaveShot(dialog, "MainWindow_find_gauge");
                             FindControl<QPushButton>(dialog, ScanDialog::kChooseId)->click();
                         });
        driver.start(5);
        FindControl<QPushButton>(window.get(), MainWindow::kFindGaugeId)->click();
        driver.stop();
        ASSERT_TRUE(scanned);

        EXPECT_EQ(link->PollingAddress(), static_cast<std::uint32_t>(c.pollingAfter));
        EXPECT_EQ(addresses->currentIndex(), c.listIndex);
        ASSERT_TRUE(Idle());
        watcher->Tick();
        EXPECT_EQ(Tag(), c.tag);
        // The scan's frames are in the log: every address of 0..15 when it ran to its end.
        const QString logged = LogText().mid(logBefore);
        EXPECT_TRUE(logged.contains("Отправка ( 0) --> 02 80 00 00 82 ")) << logged.toStdString();
        if (!c.atOnce)
        {
            EXPECT_TRUE(logged.contains("Отправка ( 0) --> 02 8f 00 00 8d "))
                << logged.toStdString();
        }
    }
}

// The port's device goes and comes back at the same path (a symbolic link, as udev's names
// are): said in the status, the strip and the log, and connected again by itself.
TEST_F(MainWindowPort, LostPortIsSaidAndConnectedAgainWhenItsPathIsBack)
{
    const std::string path = folder.filePath("modem").toStdString();
    ASSERT_TRUE(gauge.Start(path)) << gauge.LastError();
    Make(path);
    window->show();
    ASSERT_TRUE(Idle());
    watcher->Tick();
    ASSERT_EQ(Tag(), "LT-101");

    ASSERT_TRUE(LoseThePort());
    watcher->Tick();
    const QString gone = QStringLiteral("Порт %1 пропал (модем отключён?). Подключите модем: "
                                        "программа подключится сама.")
                             .arg(QString::fromStdString(path));
    EXPECT_EQ(StatusText(), "Модем отключён");
    EXPECT_FALSE(Advice()->isHidden());
    EXPECT_EQ(Advice()->text(), gone);
    ExpectFitsTheStrip(gone);
    SaveShot(window.get(), "MainWindow_modem_gone");
    // Further ticks while it stays away: the same, and said once in the log.
    watcher->Tick();
    watcher->Tick();
    EXPECT_EQ(link->Status(), LinkStatus::PortError);
    EXPECT_EQ(LogText().count(QStringLiteral("Порт %1 пропал").arg(QString::fromStdString(path))),
              1);

    gauge.ClearRequests();
    ASSERT_TRUE(gauge.Start(path)) << gauge.LastError();
    watcher->Tick();
    EXPECT_TRUE(LogText().contains(
        QStringLiteral("Порт %1 снова доступен: подключение").arg(QString::fromStdString(path))));
    ExpectConnectedAgainAt(path);
}

// The modem is pulled out while the window sits connected with nothing asked: the link
// notices by itself, the window says so and connects again once the device is back, whether
// the port typed is a symbolic link made and taken away with the device (as udev's names are)
// or the adapter's by-id name.
TEST_F(MainWindowPort, ModemPulledWhileIdleIsSaidAndConnectedAgain)
{
    struct Case
    {
        const char* what;
        bool byId;
    };
    const Case cases[] = {
        {"a symbolic link to the device", false},
        {"the adapter's by-id name", true},
    };
    const std::string ownLink = folder.filePath("modem-link").toStdString();
    const std::string byIdPath = (fs::path(ByIdFolder()) / kByIdName).string();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        window.reset();
        watcher.reset();
        link.reset();
        gauge.Stop();
        // The device (back) and the name that leads to it.
        const auto plugIn = [&]
        {
            if (!c.byId)
                return gauge.Start(ownLink);
            if (!gauge.Start())
                return false;
            ByIdLinkTo(gauge.SlavePath());
            return true;
        };
        ASSERT_TRUE(plugIn()) << gauge.LastError();
        const std::string port = c.byId ? byIdPath : ownLink;
        Make(port);
        window->show();
        ASSERT_TRUE(Idle());
        watcher->Tick();
        ASSERT_EQ(Tag(), "LT-101");
        ClearEvents();
        const qsizetype logBefore = LogText().size();

        gauge.Stop();
        if (c.byId)
            ByIdLinkTo({});
        ASSERT_TRUE(QtWaitUntil([this] { return link->Status() == LinkStatus::PortError; }));
        EXPECT_TRUE(link->PortWasLost());
        EXPECT_EQ(EventsOf(LinkEventKind::PortLost), 1);
        EXPECT_EQ(EventsOf(LinkEventKind::Sent), 0) << "noticed with nothing asked";
        watcher->Tick();
        EXPECT_EQ(StatusText(), "Модем отключён");
        EXPECT_FALSE(Advice()->isHidden());
        EXPECT_TRUE(LogText().mid(logBefore).contains(QStringLiteral(" пропал")));

        gauge.ClearRequests();
        ASSERT_TRUE(plugIn()) << gauge.LastError();
        watcher->Tick();
        EXPECT_TRUE(
            LogText().mid(logBefore).contains(QStringLiteral(" снова доступен: подключение")));
        ExpectConnectedAgainAt(port);
    }
}

// A USB adapter is known by its by-id name: back under another device it is opened there,
// and another device at its old path is left alone.
TEST_F(MainWindowPort, LostAdapterIsFollowedByItsByIdName)
{
    ASSERT_TRUE(gauge.Start()) << gauge.LastError();
    const std::string before = gauge.SlavePath();
    ByIdLinkTo(before);
    Make(before);
    window->show();
    ASSERT_TRUE(Idle());

    ASSERT_TRUE(LoseThePort());
    ByIdLinkTo({}); // udev takes the name away with the device
    watcher->Tick();
    const QString label = QStringLiteral("%1 (%2)").arg(QString::fromStdString(before), kByIdName);
    EXPECT_EQ(Advice()->text(), QStringLiteral("Порт %1 пропал (модем отключён?). Подключите "
                                               "модем: программа подключится сама.")
                                    .arg(label));
    EXPECT_TRUE(LogText().contains(QStringLiteral("Порт %1 пропал").arg(label)));
    ExpectFitsTheStrip(Advice()->text());

    // Something else now at the old path (a pseudo-terminal takes the lowest free number):
    // not the adapter, so not opened.
    PseudoTerminal other;
    ASSERT_TRUE(other.Open()) << other.LastError();
    watcher->Tick();
    EXPECT_EQ(link->Status(), LinkStatus::PortError);
    EXPECT_EQ(StatusText(), "Модем отключён");

    ASSERT_TRUE(gauge.Start()) << gauge.LastError();
    const std::string after = gauge.SlavePath();
    ASSERT_NE(after, other.SlavePath());
    ByIdLinkTo(after);
    watcher->Tick();
    EXPECT_EQ(link->DevicePath(), after);
    EXPECT_TRUE(LogText().contains(QStringLiteral("Порт %1 (%2) снова доступен: подключение")
                                       .arg(QString::fromStdString(after), kByIdName)));
    ASSERT_TRUE(Idle());
    watcher->Tick();
    EXPECT_EQ(Tag(), "LT-101");
    EXPECT_TRUE(Advice()->isHidden());
}

// A port held by another program: the strip names the holder and the command to type in two
// lines at most; the status and the strip carry the whole advice as their tooltip.
TEST_F(MainWindowPort, PortHeldByAServiceNamesItAndItsRemedy)
{
    ASSERT_TRUE(gauge.Start()) << gauge.LastError();
    SerialTransport holder;
    ASSERT_TRUE(holder.OpenPort(gauge.SlavePath())) << holder.LastError();
    // What /proc would show of ModemManager probing the device.
    const fs::path process = fs::path(ProcRoot()) / "812";
    fs::create_directories(process / "fd");
    std::ofstream(process / "comm") << "ModemManager\n";
    fs::create_symlink(gauge.SlavePath(), process / "fd" / "7");

    Make(gauge.SlavePath());
    window->show();
    ASSERT_TRUE(QtWaitUntil([this] { return link->Status() == LinkStatus::PortError; }));
    watcher->Tick();
    const QString device = QString::fromStdString(gauge.SlavePath());
    EXPECT_EQ(StatusText(), "Ошибка подключения порта");
    EXPECT_EQ(Advice()->text(),
              QStringLiteral("Порт %1 держит служба ModemManager (PID 812). Остановите её: «sudo "
                             "systemctl stop ModemManager». Подробнее — в подсказке к этой "
                             "строке.")
                  .arg(device));
    const QString details = Label(MainWindow::kStatusId)->toolTip();
    EXPECT_TRUE(details.contains("sudo systemctl disable --now ModemManager"))
        << details.toStdString();
    EXPECT_TRUE(details.contains("ID_MM_DEVICE_IGNORE")) << details.toStdString();
    EXPECT_EQ(Advice()->toolTip(), details);
    SaveShot(window.get(), "MainWindow_port_held");

    // Every short form fits, for the longest name a device has.
    const QString byId = QStringLiteral("/dev/serial/by-id/") + kByIdName;
    const PortError busy{PortErrorKind::Busy, byId.toStdString(), 0};
    const PortError missing{PortErrorKind::Open, byId.toStdString(), ENOENT};
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, const char*>> holding;
        std::vector<std::pair<int, const char*>> running;
        PortError error;
    };
    const Case cases[] = {
        {"brltty holds it", {{100, "brltty"}}, {}, busy},
        {"ModemManager holds it", {{200, "ModemManager"}}, {}, busy},
        {"brltty runs", {}, {{100, "brltty"}}, busy},
        {"ModemManager runs", {}, {{200, "ModemManager"}}, busy},
        {"nobody seen", {}, {}, busy},
        {"gone while brltty runs", {}, {{100, "brltty"}}, missing},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const fs::path root = folder.filePath("proc-case").toStdString();
        fs::remove_all(root);
        auto add = [&](int pid, const char* name, bool holds)
        {
            const fs::path p = root / std::to_string(pid);
            fs::create_directories(p / "fd");
            std::ofstream(p / "comm") << name << '\n';
            if (holds)
                fs::create_symlink(byId.toStdString(), p / "fd" / "3");
        };
        for (const auto& [pid, name] : c.holding)
            add(pid, name, true);
        for (const auto& [pid, name] : c.running)
            add(pid, name, false);
        const PortErrorTexts texts = PortErrorAdviceTexts(c.error, byId, root.string());
        ExpectFitsTheStrip(texts.strip);
    }
}

// What the lower layers say of a port that does not open, a busy port and an old firmware, as
// the strip, the status's tooltip, the search and the notice box show it: in English when the
// program speaks English (the device's path and the version kept), byte for byte the link's
// own words in Russian.
TEST_F(MainWindowPort, LowerLayerTextsInTheWindowsLanguage)
{
    ASSERT_TRUE(gauge.Start()) << gauge.LastError();
    const std::string notTty = folder.filePath("not-a-tty").toStdString();
    std::ofstream(notTty) << "not a serial port\n";
    SerialTransport holder;
    ASSERT_TRUE(holder.OpenPort(gauge.SlavePath())) << holder.LastError();
    const std::string busy = gauge.SlavePath();
    static const QRegularExpression kCyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));

    struct Case
    {
        const char* what;
        std::string device;
    };
    const Case cases[] = {{"a port that does not open", notTty}, {"a busy port", busy}};
    for (const Language language : kLanguages)
    {
        const LanguageScope scope(language);
        // The texts shown, each with the old (Russian) text made of the link's own words.
        std::vector<std::tuple<std::string, QString, QString>> shown;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            window.reset();
            watcher.reset();
            Make(c.device);
            window->show();
            ASSERT_TRUE(QtWaitUntil([this] { return link->Status() == LinkStatus::PortError; }));
            watcher->Tick();
            const PortError error = link->LastPortError();
            const PortAdvice advice = AdviseOnPortError(error, c.device, ProcRoot());
            const QString strip =
                advice.text.empty()
                    ? QStringLiteral("Порт не открывается: ") +
                          QString::fromStdString(PortErrorRussian(error))
                    : QString::fromStdString(PortAdviceRussian(advice.summary)) +
                          QStringLiteral(" Подробнее — в подсказке к этой строке.");
            const QString details =
                advice.text.empty() ? strip
                                    : QString::fromStdString(PortAdviceRussian(advice.text));
            shown.emplace_back(c.device, Advice()->text(), strip);
            shown.emplace_back(c.device, Label(MainWindow::kStatusId)->toolTip(), details);
            SaveShot(window.get(), QStringLiteral("MainWindow_port_%1%2")
                                       .arg(c.device == busy ? "busy" : "not_open")
                                       .arg(LanguageSuffix(language)));

            ScanDialog scan(QString::fromStdString(c.device));
            scan.show();
            ASSERT_TRUE(QtWaitUntil([&] { return !scan.Scanning(); }));
            const PortError scanError = scan.LastResult().portError;
            ASSERT_TRUE(scanError.Failed());
            shown.emplace_back(c.device,
                               FindControl<QLabel>(&scan, ScanDialog::kProgressTextId)->text(),
                               QStringLiteral("Поиск не начат: ") +
                                   QString::fromStdString(PortErrorRussian(scanError)));
            const std::string notes =
                PortAdviceRussian(AdviseOnPortError(scanError, c.device).text);
            if (!notes.empty())
                shown.emplace_back(c.device,
                                   FindControl<QLabel>(&scan, ScanDialog::kNotesId)->text(),
                                   QString::fromStdString(notes));
        }

        // The gauge's firmware is older than the program takes.
        window.reset();
        watcher.reset();
        holder.ClosePort();
        gauge.SetFirmwareVersion(13);
        std::string notice;
        HartLink::Hooks hooks;
        hooks.firmwareNotice = [&notice](const OldFirmwareNotice& told, std::function<void()> seen)
        {
            notice = OldFirmwareRussian(told);
            QMetaObject::invokeMethod(
                qApp,
                [told, seen]
                {
                    ShowFirmwareNotice(told);
                    seen();
                },
                Qt::QueuedConnection);
        };
        MessageBoxAnswerer answerer;
        Make(gauge.SlavePath(), hooks);
        window->show();
        ASSERT_TRUE(QtWaitUntil([&] { return !answerer.seen.empty(); }));
        shown.emplace_back("1.3", answerer.seen.front().text, QString::fromStdString(notice));
        gauge.SetFirmwareVersion(kSimFirmwareVersion);
        window.reset();
        watcher.reset();
        link.reset(); // lets the port go
        ASSERT_TRUE(holder.OpenPort(busy)) << holder.LastError();

        for (const auto& [particular, text, russian] : shown)
        {
            SCOPED_TRACE(russian.toStdString());
            if (language == Language::Russian)
            {
                EXPECT_EQ(text.toStdString(), russian.toStdString());
                continue;
            }
            EXPECT_FALSE(text.contains(kCyrillic)) << text.toStdString();
            EXPECT_TRUE(text.contains(QString::fromStdString(particular))) << text.toStdString();
        }
    }
}

// The watch itself: a device is back only after it was seen gone, and an adapter with a by-id
// name only under that name.
TEST(LostPortWatch, BackOnlyAfterSeenGone)
{
    QTemporaryDir folder;
    const fs::path dir = folder.path().toStdString();
    const fs::path byId = dir / "by-id";
    fs::create_directories(byId);
    const std::string first = (dir / "ttyUSB0").string();
    const std::string second = (dir / "ttyUSB1").string();
    auto device = [](const std::string& path, bool present)
    {
        if (present)
            std::ofstream(path).put('\n');
        else
            fs::remove(path);
    };

    // Lost while its device stays (a driver's error): never opened again by itself.
    device(first, true);
    LostPortWatch watch(byId.string());
    watch.Opened(first);
    EXPECT_EQ(watch.ByIdName(), "");
    EXPECT_TRUE(watch.Lost());
    EXPECT_FALSE(watch.Lost()) << "already watching";
    EXPECT_EQ(watch.Look(), std::nullopt);
    EXPECT_FALSE(watch.Gone());
    device(first, false);
    EXPECT_EQ(watch.Look(), std::nullopt);
    EXPECT_TRUE(watch.Gone());
    device(first, true);
    EXPECT_EQ(watch.Look(), first);
    EXPECT_FALSE(watch.Watching());

    // With a by-id name: the old path alone is not the adapter; the name, at another device, is.
    fs::create_symlink("../ttyUSB0", byId / kByIdName);
    watch.Opened(first);
    EXPECT_EQ(watch.ByIdName(), kByIdName);
    watch.Lost();
    fs::remove(byId / kByIdName);
    device(first, false);
    EXPECT_EQ(watch.Look(), std::nullopt);
    device(first, true); // another adapter took the number
    EXPECT_EQ(watch.Look(), std::nullopt);
    device(second, true);
    fs::create_symlink("../ttyUSB1", byId / kByIdName);
    EXPECT_EQ(watch.Look(), second);

    // Opened again elsewhere: the watch ends.
    watch.Lost();
    watch.Opened(second);
    EXPECT_FALSE(watch.Watching());
}

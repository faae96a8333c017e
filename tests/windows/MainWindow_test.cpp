// The main window against the simulated gauge over a pseudo-terminal: the connect course
// fills both pages once, the connect button empties the identification page, an address
// change writes the new address and reconnects, leaving asks while writes are queued, Esc
// never ends the program, the port list and the port advice, the notices of the program
// itself, and opening the log.

#include "support/QtTestSupport.h"

#include "core/EventLog.h"
#include "windows/DeviceParameters.h"
#include "windows/IdentPage.h"
#include "windows/LinkWatcher.h"
#include "windows/MainWindow.h"
#include "windows/ProgressWindow.h"
#include "windows/SetupPage.h"
#include "calib/qt/CalibDialog.h"
#include "calib/qt/CalibDialogIds.h"
#include "link/CommandSet.h"
#include "link/HartLink.h"
#include "sim/SimulatedGauge.h"
#include "support/LinkUnderTest.h"
#include "support/WindowTexts.h"
#include "widgets/ControlIds.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <thread>

using namespace dorvane::base;
using namespace dorvane::calib;
using namespace dorvane::calib::ui;
using namespace dorvane::certificate;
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

// The top-level window of this kind that is showing, if any.
template <class W> W* ShownTopLevel()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
    {
        if (auto* w = qobject_cast<W*>(widget); w != nullptr && w->isVisible())
            return w;
    }
    return nullptr;
}

int CountOf(const std::vector<ReceivedRequest>& requests, std::uint8_t command)
{
    int n = 0;
    for (const ReceivedRequest& r : requests)
        n += r.command == command;
    return n;
}

} // namespace

class MainWindowOnGauge : public WidgetTest, protected LinkOnSimulatedGauge
{
protected:
    void SetUp() override
    {
        eachRound = ProcessEventsOnce;
        speaking = std::make_unique<LanguageScope>(WindowLanguage());
        ASSERT_TRUE(StartGauge()) << gauge.LastError();
        HartLink::Hooks hooks;
        LinkWatcher::Tell(hooks);
        MakeLink(hooks);
        // The link's notices bring the looks, as in the program; Tick forces one.
        watcher = std::make_unique<LinkWatcher>(*link);

        MainWindowOptions options;
        options.listDevices = [this] { return devices; };
        options.queueWait.round = 1ms;
        options.queueWait.profile = SettingsStore(folder.filePath("profile.ini"));
        options.openUrl = [this](const QUrl& url)
        {
            opened.push_back(url);
            return viewerPresent;
        };
        options.logPath = [] { return QStringLiteral("/home/user/Documents/Dorvane/dorvane.log"); };
        window = std::make_unique<MainWindow>(*link, *watcher, options);
    }

    void TearDown() override
    {
        window.reset();
        watcher.reset();
        link.reset();
        gauge.Stop();
        speaking.reset();
    }

    // The language the window speaks (the test's own choice: never the machine's locale).
    virtual Language WindowLanguage() const { return Language::Russian; }

    // The address changes to this address the link has told as ended, in its log.
    int AddressChangesToldFor(int address) const
    {
        int n = 0;
        for (const LinkEvent& e : Events())
            n += e.kind == LinkEventKind::JobEnded && e.job == JobKind::ChangeAddress &&
                 e.address == address;
        return n;
    }

    // Shown, connected and every read of the course done.
    bool ShowAndConnect()
    {
        window->show();
        return Idle();
    }

    template <class W> W* Control(QWidget* parent, int id) { return FindControl<W>(parent, id); }
    QPushButton* Button(int id) { return Control<QPushButton>(window.get(), id); }
    QString IdentText(int id) { return window->IdentifyPage()->FieldText(id); }

    QTemporaryDir folder;
    std::unique_ptr<LanguageScope> speaking;
    std::unique_ptr<LinkWatcher> watcher;
    std::unique_ptr<MainWindow> window;
    std::vector<QString> devices;
    std::vector<QUrl> opened;
    bool viewerPresent = true;
};

TEST_F(MainWindowOnGauge, CaptionAndAddressList)
{
    EXPECT_EQ(window->windowTitle(), "Программа настройки уровнемера  -  версия: 0.5");
    auto* addresses = Control<QComboBox>(window.get(), MainWindow::kAddressListId);
    ASSERT_EQ(addresses->count(), 7);
    EXPECT_EQ(addresses->itemText(0), "Адрес 0");
    EXPECT_EQ(addresses->itemText(6), "Адрес 6");
    auto* tabs = Control<QTabWidget>(window.get(), MainWindow::kTabId);
    EXPECT_EQ(tabs->tabText(0), "Основные");
    EXPECT_EQ(tabs->tabText(1), "Настройки");
    EXPECT_EQ(Control<QLabel>(window.get(), MainWindow::kStatusId)->text(), "...");
}

TEST_F(MainWindowOnGauge, ConnectCourseFillsBothPagesOnce)
{
    ASSERT_TRUE(ShowAndConnect());
    watcher->Tick();
    ASSERT_TRUE(window->PagesFilled());
    const DeviceImage& gaugeImage = gauge.Store().image;
    EXPECT_EQ(IdentText(IdentPage::kAddressId), "0");
    EXPECT_EQ(IdentText(IdentPage::kDeviceIdId), DeviceIdText(gaugeImage));
    EXPECT_EQ(IdentText(IdentPage::kMessageId), QString::fromStdString(MessageText(gaugeImage)));
    EXPECT_EQ(IdentText(IdentPage::kTagId), QString::fromStdString(TagText(gaugeImage)));
    EXPECT_EQ(IdentText(IdentPage::kAssemblyNumberId), QString::number(kSimFinalAssemblyNumber));
    EXPECT_EQ(window->SetupTab()->FieldText(SetupPage::kMessageId),
              QString::fromStdString(MessageText(gaugeImage)));
    EXPECT_EQ(Control<QLabel>(window.get(), MainWindow::kStatusId)->text(), "Ожидание");

    // Filled once: later ticks leave what the user sees alone.
    Control<QLineEdit>(window->SetupTab(), SetupPage::kMessageId)->setText("TYPED");
    watcher->Tick();
    EXPECT_EQ(window->SetupTab()->FieldText(SetupPage::kMessageId), "TYPED");

    // The connect button empties both pages at once (a connect is a new gauge), and the next
    // identification fills both again.
    gauge.ClearRequests();
    Button(MainWindow::kConnectId)->click();
    for (int id : IdentPage::kFieldIds)
        EXPECT_EQ(IdentText(id), "") << id;
    EXPECT_EQ(window->SetupTab()->FieldText(SetupPage::kMessageId), "");
    EXPECT_FALSE(window->PagesFilled());
    ASSERT_TRUE(Idle());
    watcher->Tick();
    EXPECT_TRUE(window->PagesFilled());
    EXPECT_EQ(IdentText(IdentPage::kDeviceIdId), DeviceIdText(gaugeImage));
    EXPECT_EQ(window->SetupTab()->FieldText(SetupPage::kMessageId),
              QString::fromStdString(MessageText(gaugeImage)));
    EXPECT_EQ(CountOf(gauge.Requests(), HartCommand::ReadUniqueIdentifier), 1);
}

// The window is told by the link, not ticking: once the link's notices are handled, with no
// look forced and no clock run, the pages show what was read and the status line the status.
// The link does its work meanwhile without the event loop, so nothing else can bring a look.
TEST_F(MainWindowOnGauge, ToldByTheLinkWithoutATick)
{
    struct Heard
    {
        LinkStatus status;
        bool filled;
        QString statusText;
    };
    std::vector<Heard> heard;
    auto* status = Control<QLabel>(window.get(), MainWindow::kStatusId);
    QObject::connect(watcher.get(), &LinkWatcher::statusChanged, window.get(), [&](LinkStatus s)
                     { heard.push_back({s, window->PagesFilled(), status->text()}); });
    const auto settled = [this]
    { return link->Status() == LinkStatus::Idle && link->PendingCount() == 0; };

    window->show();
    ASSERT_TRUE(WaitUntil(settled));
    QCoreApplication::sendPostedEvents();
    ASSERT_FALSE(heard.empty());
    // Heard of "Ожидание", the window already shows it and the gauge read.
    EXPECT_EQ(heard.back().status, LinkStatus::Idle);
    EXPECT_TRUE(heard.back().filled);
    EXPECT_EQ(heard.back().statusText, "Ожидание");
    EXPECT_EQ(IdentText(IdentPage::kDeviceIdId), DeviceIdText(gauge.Store().image));

    // A job's end: the gauge at its new address is read again and shown there.
    auto* addresses = Control<QComboBox>(window.get(), MainWindow::kAddressListId);
    addresses->setCurrentIndex(3);
    emit addresses->activated(3);
    ASSERT_TRUE(WaitUntil([&] { return link->PollingAddress() == 3u && settled(); }));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(IdentText(IdentPage::kAddressId), "3");
    EXPECT_EQ(addresses->currentIndex(), 3);
    EXPECT_EQ(status->text(), "Ожидание");
}

TEST_F(MainWindowOnGauge, AddressListMovesTheIdentifiedGaugeAndReadsItThere)
{
    ASSERT_TRUE(ShowAndConnect());
    watcher->Tick();
    ASSERT_TRUE(link->PartsRead().identity);
    gauge.ClearRequests();

    auto* addresses = Control<QComboBox>(window.get(), MainWindow::kAddressListId);
    addresses->setCurrentIndex(3);
    emit addresses->activated(3);
    ASSERT_TRUE(QtWaitUntil([this] { return link->PollingAddress() == 3u; }));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(gauge.Store().pollingAddress, 3);
    EXPECT_EQ(CountOf(gauge.Requests(), HartCommand::WritePollingAddress), 1);
    watcher->Tick();
    EXPECT_EQ(IdentText(IdentPage::kAddressId), "3");

    // Choosing the address in use again sends nothing.
    gauge.ClearRequests();
    emit addresses->activated(3);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(CountOf(gauge.Requests(), HartCommand::WritePollingAddress), 0);
}

// With no gauge identified there is nobody to give a new address: the gauge is looked for at
// the chosen one, and nothing is written.
TEST_F(MainWindowOnGauge, AddressListWithoutAGaugeOnlyLooksThere)
{
    gauge.SetFault(GaugeFault::Silence, true);
    window->show();
    watcher->Tick();
    auto* addresses = Control<QComboBox>(window.get(), MainWindow::kAddressListId);
    addresses->setCurrentIndex(2);
    emit addresses->activated(2);
    EXPECT_EQ(link->PollingAddress(), 2u);
    QTest::qWait(1500);
    EXPECT_EQ(CountOf(gauge.Requests(), HartCommand::WritePollingAddress), 0);
    EXPECT_EQ(gauge.Store().pollingAddress, 0);
}

TEST_F(MainWindowOnGauge, SetupPageNewAddressSelectsItAndConnects)
{
    ASSERT_TRUE(ShowAndConnect());
    watcher->Tick();
    gauge.ClearRequests();
    SetupPage* setup = window->SetupTab();
    EXPECT_EQ(setup->FieldText(SetupPage::kNewAddressId), "0");
    Control<QLineEdit>(setup, SetupPage::kNewAddressId)->setText("20");
    auto* addresses = Control<QComboBox>(window.get(), MainWindow::kAddressListId);
    Control<QPushButton>(setup, SetupPage::kSetAddressId)->click();
    // The link polls address 0 until the gauge has taken the new one (on a quick gauge the
    // change may have ended while the click was handled).
    EXPECT_TRUE(addresses->currentIndex() == 0 || link->PollingAddress() == 20u)
        << addresses->currentIndex();
    ASSERT_TRUE(QtWaitUntil([this] { return link->PollingAddress() == 20u; }));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(gauge.Store().pollingAddress, 20);
    EXPECT_GE(CountOf(gauge.Requests(), HartCommand::WritePollingAddress), 1);
    watcher->Tick();
    EXPECT_EQ(IdentText(IdentPage::kAddressId), "20");
    EXPECT_EQ(addresses->currentIndex(), -1) << "20 is not in the list";
}

// Whatever becomes of a new address, the list shows the address the link polls, and
// "Подключить" looks for the gauge there.
TEST_F(MainWindowOnGauge, AddressListShowsTheAddressPolled)
{
    struct Case
    {
        const char* what;
        std::function<void(SimulatedGauge&)> fault;
        bool identified;      // a gauge was identified before the change
        std::uint32_t polled; // where the link polls once the change has ended
        int gaugeAddress;     // where the gauge answers then
    };
    const Case cases[] = {
        {"no gauge identified", [](SimulatedGauge& g) { g.SetFault(GaugeFault::Silence, true); },
         false, 4, 0},
        {"refused",
         [](SimulatedGauge& g) {
             g.SetResponseCode(7, kUntilOff, {HartCommand::WritePollingAddress, 1});
         },
         true, 0, 0},
        {"answered, but kept the old address",
         [](SimulatedGauge& g) { g.SetFault(GaugeFault::KeepsOldValues, true); }, true, 4, 0},
    };
    // No answer at an address is "no response" after a few time-outs, not hundreds.
    link->SetTimingForTests(kReplyWaitMs, 3);
    auto* addresses = Control<QComboBox>(window.get(), MainWindow::kAddressListId);
    SetupPage* setup = window->SetupTab();
    window->show();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (QPushButton* setAddress : {Control<QPushButton>(setup, SetupPage::kSetAddressId),
                                        static_cast<QPushButton*>(nullptr)})
        {
            SCOPED_TRACE(setAddress != nullptr ? "setup page" : "address list");
            gauge.ClearFaults();
            gauge.SetPollingAddress(0);
            link->SetPollingAddress(0);
            Button(MainWindow::kConnectId)->click();
            ASSERT_TRUE(Idle());
            watcher->Tick();
            ASSERT_TRUE(window->PagesFilled());
            c.fault(gauge);
            if (!c.identified)
            {
                Button(MainWindow::kConnectId)->click();
                watcher->Tick();
                ASSERT_FALSE(window->PagesFilled());
            }

            MessageBoxAnswerer answerer;
            ClearEvents();
            gauge.ClearRequests();
            if (setAddress != nullptr)
            {
                Control<QLineEdit>(setup, SetupPage::kNewAddressId)->setText("4");
                setAddress->click();
            }
            else
            {
                addresses->setCurrentIndex(4);
                emit addresses->activated(4);
            }
            EXPECT_EQ(addresses->currentIndex(), static_cast<int>(link->PollingAddress()));
            if (c.identified)
            {
                ASSERT_TRUE(
                    QtWaitUntil([this] { return AddressChangesToldFor(4) == 1; }));
            }
            ASSERT_TRUE(QtWaitUntil([this] { return !link->WritesPending(); }));
            watcher->Tick();
            QApplication::processEvents();
            EXPECT_EQ(link->PollingAddress(), c.polled);
            EXPECT_EQ(addresses->currentIndex(), static_cast<int>(c.polled));
            EXPECT_EQ(gauge.Store().pollingAddress, c.gaugeAddress);
            EXPECT_EQ(CountOf(gauge.Requests(), HartCommand::WritePollingAddress) > 0,
                      c.identified);

            // A connect asks for the gauge at the address shown.
            ClearEvents();
            Button(MainWindow::kConnectId)->click();
            const std::string asked = c.polled == 0 ? "02 80 " : "02 84 ";
            EXPECT_TRUE(
                QtWaitUntil([&] { return EventsOf(LinkEventKind::Sent, 0, asked) >= 1; }));
            EXPECT_EQ(addresses->currentIndex(), static_cast<int>(c.polled));
        }
    }
}

TEST_F(MainWindowOnGauge, LeavingAsksOnlyWhileWritesAreQueued)
{
    ASSERT_TRUE(ShowAndConnect());
    gauge.SetFault(GaugeFault::Silence, true);
    QLineEdit* message = Control<QLineEdit>(window->SetupTab(), SetupPage::kMessageId);
    message->setText("NEW");
    Control<QPushButton>(window->SetupTab(), SetupPage::kWriteMessageId)->click();
    ASSERT_GT(link->PendingCount(), 0u);
    // "Выход" and the close box both ask; the answer is no.
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"exit button", [this] { Button(MainWindow::kExitId)->click(); }},
        {"close box", [this] { window->close(); }},
    };
    for (const auto& [name, leave] : ways)
    {
        SCOPED_TRACE(name);
        MessageBoxAnswerer answerer(std::string(name) == "exit button"
                                        ? QStringLiteral("MainWindow_leave_question")
                                        : QString());
        leave();
        ASSERT_EQ(answerer.seen.size(), 1u);
        EXPECT_EQ(answerer.seen[0].text, "В прибор записаны не все данные. Выйти?");
        EXPECT_EQ(answerer.seen[0].buttonTexts, QStringList({"Да", "Нет"}));
        EXPECT_TRUE(window->isVisible());
    }

    gauge.SetFault(GaugeFault::Silence, false);
    ASSERT_TRUE(QtWaitUntil([this] { return link->PendingCount() == 0; }));
    EXPECT_EQ(MessageText(gauge.Store().image), "NEW" + std::string(29, ' '));

    // A calibration save counts until its read-back is done, whoever asked for it: with only
    // the read-back left in the queue, leaving still asks.
    gauge.SetFault(GaugeFault::Silence, true, {HartCommand::ReadCalibrationPoint, 1});
    gauge.ClearRequests();
    {
        const DeviceImage image = link->ImageCopy();
        link->SaveCalibration(image.calibration,
                              std::vector<DevicePoint>(image.points,
                                                       image.points + image.calibration.pointCount));
    }
    ASSERT_TRUE(QtWaitUntil(
        [this] { return CountOf(gauge.Requests(), HartCommand::ReadCalibrationPoint) > 0; }));
    ASSERT_EQ(link->LastCalibrationSave(), CalibrationSaveState::InProgress);
    {
        MessageBoxAnswerer answerer;
        window->close();
        ASSERT_EQ(answerer.seen.size(), 1u);
        EXPECT_EQ(answerer.seen[0].text, "В прибор записаны не все данные. Выйти?");
        EXPECT_TRUE(window->isVisible());
    }
    gauge.SetFault(GaugeFault::Silence, false);
    ASSERT_TRUE(QtWaitUntil(
        [this] { return link->LastCalibrationSave() == CalibrationSaveState::Confirmed; }));

    MessageBoxAnswerer answerer;
    window->close();
    EXPECT_TRUE(answerer.seen.empty());
    EXPECT_FALSE(window->isVisible());
}

// Esc never ends the program. A held Esc goes to the window that has the keys, and its
// repeats go on to the main window once that one is gone: after it closed the parameters
// dialog (opened after a load wait) or cancelled the load wait. An Esc pressed in the main
// window itself does nothing either, writes queued or not.
TEST_F(MainWindowOnGauge, EscapeNeverEndsTheProgram)
{
    ASSERT_TRUE(ShowAndConnect());
    for (const bool inDialog : {true, false})
    {
        SCOPED_TRACE(inDialog ? "parameters dialog" : "load wait");
        ASSERT_TRUE(Idle());
        // A read held back by a silent gauge: "Параметры" waits for it first.
        gauge.SetFault(GaugeFault::Silence, true);
        ASSERT_NE(link->RequestLiveReadings(), 0u);
        gauge.ClearRequests();
        MessageBoxAnswerer answerer;
        bool waitSeen = false;
        bool dialogSeen = false;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout,
                         [&]
                         {
                             if (auto* progress = ShownTopLevel<ProgressWindow>();
                                 progress != nullptr && !waitSeen)
                             {
                                 waitSeen = true;
                                 if (!inDialog)
                                     QTest::keyPress(progress, Qt::Key_Escape);
                                 else
                                     gauge.SetFault(GaugeFault::Silence, false);
                             }
                             auto* dialog =
                                 qobject_cast<DeviceParameters*>(QApplication::activeModalWidget());
                             if (dialog != nullptr && !dialogSeen)
                             {
                                 dialogSeen = true;
                                 QTest::keyPress(dialog, Qt::Key_Escape);
                             }
                         });
        driver.start(1);
        Button(MainWindow::kParametersId)->click();
        driver.stop();
        EXPECT_TRUE(waitSeen);
        EXPECT_EQ(dialogSeen, inDialog);
        // The key still held: its repeats, then its release, reach the main window, where
        // its window hands keys on (to its focus widget, or itself without one).
        QApplication::processEvents();
        QWidget* keys = window->focusWidget() != nullptr ? window->focusWidget() : window.get();
        for (int i = 0; i < 2; ++i)
        {
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
            QApplication::sendEvent(keys, &repeat);
        }
        QTest::keyRelease(keys, Qt::Key_Escape);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(answerer.seen.empty());
        gauge.SetFault(GaugeFault::Silence, false);
        ASSERT_TRUE(Idle());
        EXPECT_EQ(CountOf(gauge.Requests(), HartCommand::WriteDeviceParams), 0);
    }

    // In a field of a page, with a write queued (so leaving would ask): nothing.
    gauge.SetFault(GaugeFault::Silence, true);
    QLineEdit* message = Control<QLineEdit>(window->SetupTab(), SetupPage::kMessageId);
    message->setText("NEW");
    Control<QPushButton>(window->SetupTab(), SetupPage::kWriteMessageId)->click();
    ASSERT_TRUE(window->WritesQueued());
    MessageBoxAnswerer answerer;
    QTest::keyClick(message, Qt::Key_Escape);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(answerer.seen.empty());
    EXPECT_TRUE(window->isVisible());
    gauge.SetFault(GaugeFault::Silence, false);
    ASSERT_TRUE(QtWaitUntil([this] { return link->PendingCount() == 0; }));
}

TEST_F(MainWindowOnGauge, PortListFromTheDevicesPresent)
{
    devices = {"/dev/ttyS0", "/dev/ttyS9", "/dev/ttyS1", "/dev/pts/4"};
    link->SetPortNumber(2);
    link->SetDevicePath({}); // the saved port, which the list shows
    int listings = 0;
    const SerialDeviceLister counted = [&]
    {
        ++listings;
        return devices;
    };
    window.reset();
    MainWindowOptions options;
    options.listDevices = counted;
    options.queueWait.profile = SettingsStore(folder.filePath("profile.ini"));
    window = std::make_unique<MainWindow>(*link, *watcher, options);
    // The system is asked for its devices once the window is up, not before.
    window->show();
    EXPECT_EQ(listings, 0);
    PortList* ports = window->Ports();
    ASSERT_TRUE(QtWaitUntil([&] { return listings > 0; }));
    EXPECT_EQ(listings, 1);
    ASSERT_EQ(ports->count(), 3);
    EXPECT_EQ(ports->itemText(0), "/dev/ttyS0");
    EXPECT_EQ(ports->itemText(1), "/dev/ttyS1");
    EXPECT_EQ(ports->itemText(2), "/dev/ttyS9");
    EXPECT_EQ(ports->currentText(), "/dev/ttyS1");
    EXPECT_EQ(ports->SelectedNumber(), 2u);
}

TEST_F(MainWindowOnGauge, PortThatWillNotOpenSaysWhy)
{
    devices = {"/dev/ttyS0"};
    window->UseDevicePath(folder.filePath("no-such-tty"));
    window->show();
    ASSERT_TRUE(QtWaitUntil([this] { return link->Status() == LinkStatus::PortError; }));
    QApplication::processEvents();
    // The list filled after showing keeps the device given by its path, unselected.
    EXPECT_EQ(window->Ports()->count(), 1);
    EXPECT_EQ(window->Ports()->currentText(), folder.filePath("no-such-tty"));
    EXPECT_EQ(window->Ports()->SelectedNumber(), 0u);
    watcher->Tick();
    auto* advice = Control<QLabel>(window.get(), MainWindow::kPortAdviceId);
    EXPECT_EQ(Control<QLabel>(window.get(), MainWindow::kStatusId)->text(),
              "Ошибка подключения порта");
    EXPECT_FALSE(advice->isHidden());
    EXPECT_TRUE(advice->text().startsWith("Нет такого устройства")) << advice->text().toStdString();
    SaveShot(window.get(), "MainWindow_port_error");
    // Every advice fits its strip uncut.
    for (const PortError& error : {PortError{PortErrorKind::Open, "/dev/ttyUSB0", EACCES},
                                   PortError{PortErrorKind::Busy, "/dev/ttyUSB0", 0},
                                   PortError{PortErrorKind::Open, "/dev/ttyUSB0", ENODEV}})
    {
        const QString text = PortErrorAdvice(error, "/dev/ttyUSB0");
        const QRect needed = advice->fontMetrics().boundingRect(QRect(0, 0, advice->width(), 10000),
                                                                Qt::TextWordWrap, text);
        EXPECT_LE(needed.height(), advice->height()) << error;
        EXPECT_LE(needed.width(), advice->width()) << error;
    }

    // The simulated gauge's device typed into the list opens, and the advice goes away.
    window->Ports()->lineEdit()->setText(QString::fromStdString(gauge.SlavePath()));
    emit window->Ports()->lineEdit()->returnPressed();
    EXPECT_EQ(link->DevicePath(), gauge.SlavePath());
    EXPECT_EQ(link->PortNumber(), 0u) << "a pseudo-terminal has no number to save";
    Button(MainWindow::kConnectId)->click();
    ASSERT_TRUE(Idle());
    watcher->Tick();
    EXPECT_TRUE(advice->isHidden());
}

// What the window must say of the program itself: a saved value that was not used (said
// before the window exists) and an event log that cannot be written (told by the log on
// whichever thread writes). Each is said once, beneath the pages and below the port advice,
// whole.
TEST_F(MainWindowOnGauge, NoticesOfTheProgramBeneathThePages)
{
    const QString setting = QStringLiteral("Файл настроек settings.ini: значение ShortAddress=-5 "
                                           "не подходит (адрес опроса должен быть от 0 до 63), "
                                           "используется 0");
    WindowNotices notices;
    std::thread([&] { notices.Post(setting); }).join();

    const std::filesystem::path logFile =
        std::filesystem::path(folder.path().toStdString()) / "Dorvane" / "dorvane.log";
    std::filesystem::create_directories(logFile / "x");
    EventLog log;
    log.SetWriteFailureNotice([&](const LogWriteFailure& failure)
                              { notices.Post(LogNotWrittenText(failure, log.LogPath())); });
    log.Start(folder.path().toStdString(), [](const std::string& text) { ADD_FAILURE() << text; });
    const QString logNotice = QStringLiteral("Журнал событий не записывается: по этому пути "
                                             "каталог (%1)")
                                  .arg(QString::fromStdString(logFile.string()));

    auto* notice = Control<QLabel>(window.get(), MainWindow::kNoticeId);
    EXPECT_TRUE(notice->isHidden());
    const int plainHeight = window->height();
    notices.Attach(window.get());
    EXPECT_FALSE(notice->isHidden());
    EXPECT_EQ(notice->text(), setting + "\n" + logNotice);

    // Later, from another thread: shown once the event loop runs; a text said already and the
    // log's next failures add nothing.
    std::thread(
        [&]
        {
            log.Write("still not written");
            notices.Post(setting);
            notices.Post(QStringLiteral("Ещё одно замечание"));
        })
        .join();
    ASSERT_TRUE(
        QtWaitUntil([&] { return notice->text().endsWith(QStringLiteral("Ещё одно замечание")); }));
    QApplication::processEvents();
    EXPECT_EQ(notice->text(), setting + "\n" + logNotice + "\nЕщё одно замечание");
    SaveShot(window.get(), "MainWindow_notices_only");

    // With the port advice above them: nothing overlaps, nothing is cut, all in the window.
    window->UseDevicePath(folder.filePath("no-such-tty"));
    window->show();
    ASSERT_TRUE(QtWaitUntil([this] { return link->Status() == LinkStatus::PortError; }));
    watcher->Tick();
    auto* advice = Control<QLabel>(window.get(), MainWindow::kPortAdviceId);
    ASSERT_FALSE(advice->isHidden());
    EXPECT_GE(notice->y(), advice->geometry().bottom());
    EXPECT_GE(notice->height(), notice->heightForWidth(notice->width()));
    EXPECT_GT(window->height(), plainHeight);
    const QRect inside(QPoint(0, 0), window->size());
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    {
        if (child->isHidden())
            continue;
        EXPECT_TRUE(inside.contains(child->geometry())) << child->objectName().toStdString();
        if (child != notice)
        {
            EXPECT_FALSE(child->geometry().intersects(notice->geometry()))
                << child->objectName().toStdString();
        }
    }
    SaveShot(window.get(), "MainWindow_notices");
    notices.Attach(nullptr);
}

TEST_F(MainWindowOnGauge, OpenLogShowsThePathWhenNothingCanOpenIt)
{
    for (bool present : {true, false})
    {
        SCOPED_TRACE(present);
        viewerPresent = present;
        opened.clear();
        MessageBoxAnswerer answerer;
        Button(MainWindow::kOpenLogId)->click();
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], QUrl::fromLocalFile("/home/user/Documents/Dorvane/dorvane.log"));
        ASSERT_EQ(answerer.seen.size(), present ? 0u : 1u);
        if (!present)
        {
            EXPECT_TRUE(answerer.seen[0].text.contains("/home/user/Documents/Dorvane/dorvane.log"));
        }
    }
}

TEST_F(MainWindowOnGauge, ParametersDialogWritesWhatWasAccepted)
{
    ASSERT_TRUE(ShowAndConnect());
    bool seenDialog = false;
    QTimer answer;
    QObject::connect(
        &answer, &QTimer::timeout,
        [&]
        {
            auto* dialog = qobject_cast<DeviceParameters*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            seenDialog = true;
            Control<QLineEdit>(dialog, DeviceParameters::kLiquidDensityId)->setText("998.5");
            dialog->accept();
        });
    answer.start(1);
    Button(MainWindow::kParametersId)->click();
    answer.stop();
    ASSERT_TRUE(seenDialog);
    ASSERT_TRUE(QtWaitUntil([this] { return link->PendingCount() == 0; }));
    EXPECT_EQ(gauge.Store().image.params.liquidDensity, 998.5f);
    EXPECT_EQ(gauge.Store().image.params.displacerMass, link->ImageCopy().params.displacerMass)
        << "the other fields were the gauge's own";
}

// A calibration save the gauge does not take: the refused writes and the unconfirmed save are
// all said, each once. The gauge refuses every point, so the refusals of the later points may
// come in a box of their own, as they are taken; none is said twice.
TEST_F(MainWindowOnGauge, UnconfirmedCalibrationSaveIsSaid)
{
    ASSERT_TRUE(ShowAndConnect());
    gauge.SetResponseCode(7, kUntilOff, {HartCommand::WriteCalibrationPoint, 1});
    // The window is told as soon as the save ends, so the boxes may come while the test waits.
    MessageBoxAnswerer answerer;
    CalibrationBlock block = link->ImageCopy().calibration;
    block.pointCount = 2;
    link->SaveCalibration(block, {{1000, 2000, 500, 0}, {3000, 2000, 1500, 0}});
    ASSERT_TRUE(QtWaitUntil(
        [this]
        {
            return link->LastCalibrationSave() == CalibrationSaveState::NotConfirmed &&
                   link->PendingCount() == 0;
        }));
    watcher->Tick();
    ASSERT_TRUE(QtWaitUntil([&] { return answerer.seen.size() >= 2; }));
    watcher->Tick();
    QApplication::processEvents();
    QStringList lines;
    for (const auto& seen : answerer.seen)
        lines << seen.text.split(QLatin1Char('\n'));
    lines.sort();
    ASSERT_GE(lines.size(), 2) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lines.count("Градуировка сохранена не полностью: прибор отклонил запись"), 1)
        << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lines.count("Прибор не выполнил запись (команда 154:0, код ответа 7)."), 1)
        << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_LE(lines.count("Прибор не выполнил запись (команда 154:1, код ответа 7)."), 1)
        << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lines.removeDuplicates(), 0) << lines.join(QLatin1Char('|')).toStdString();
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith("Градуировка сохранена не полностью") ||
                    line.startsWith("Прибор не выполнил запись (команда 154:"))
            << line.toStdString();
}

// The same refusal met by a new write is news: two writes in a row, both refused alike, and
// each one's refusal is said once. The window looks while the job still reads back (held by a
// gauge silent to that read), so the refusal is said on its own before its job ends; the job's
// end then says nothing of it again, and forgets it.
TEST_F(MainWindowOnGauge, SameRefusalOfTheNextWriteIsSaidAgain)
{
    struct Case
    {
        const char* what;
        int refused;  // the command the gauge refuses
        int readBack; // the first read of the read-back
        std::function<std::uint64_t()> write;
        const char* said;
    };
    const Case cases[] = {
        {"calibration save", HartCommand::WriteCalibrationPoint,
         HartCommand::ReadCalibrationBlock,
         [this]
         {
             CalibrationBlock block = link->ImageCopy().calibration;
             block.pointCount = 2;
             return link->SaveCalibration(block, {{1000, 2000, 500, 0}, {3000, 2000, 1500, 0}});
         },
         "Прибор не выполнил запись (команда 154:0, код ответа 7)"},
        {"parameters", HartCommand::WriteDeviceParams, HartCommand::ReadDeviceParams,
         [this]
         {
             DeviceParams params = link->ImageCopy().params;
             params.liquidDensity += 1;
             return link->WriteParams(params);
         },
         "Прибор не выполнил запись (команда 158, код ответа 7)"},
    };
    ASSERT_TRUE(ShowAndConnect());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        gauge.SetResponseCode(7, kUntilOff, {c.refused, 1});
        for (int round = 1; round <= 2; ++round)
        {
            SCOPED_TRACE(round);
            MessageBoxAnswerer answerer;
            const auto saidTimes = [&]
            {
                int n = 0;
                for (const MessageBoxAnswerer::Seen& box : answerer.seen)
                    n += box.text.count(QString::fromUtf8(c.said));
                return n;
            };
            // No event is handled from the write until the second look: the window looks
            // exactly twice.
            gauge.SetFault(GaugeFault::Silence, true, {c.readBack, 1});
            gauge.ClearRequests();
            const std::uint64_t job = c.write();
            ASSERT_TRUE(WaitUntil([&] { return CountOf(gauge.Requests(), c.readBack) > 0; }));
            watcher->Tick(); // the refusal, the job still reading back
            gauge.SetFault(GaugeFault::Silence, false);
            ASSERT_TRUE(WaitUntil([&] { return link->Report(job)->Finished(); }));
            watcher->Tick(); // the job's end
            EXPECT_TRUE(QtWaitUntil([&] { return saidTimes() >= 1; }));
            // Whatever else comes (the unconfirmed save), the refusal is not said twice.
            ASSERT_TRUE(Idle());
            watcher->Tick();
            QApplication::processEvents();
            EXPECT_EQ(saidTimes(), 1);
        }
        gauge.SetResponseCode(0, 0);
    }
}

// A write the gauge answers but does not keep: the box names, in the window's words, each
// field that still differs.
TEST_F(MainWindowOnGauge, UnconfirmedWriteNamesTheFieldsThatDiffer)
{
    struct Case
    {
        const char* what;
        std::function<void()> write;
        const char* text;
    };
    const Case cases[] = {
        {"parameters",
         [this]
         {
             DeviceParams params = link->ImageCopy().params;
             params.displacerDiameter += 1;
             params.gasDensity += 1;
             params.level100Weight += 1;
             link->WriteParams(params);
         },
         "Параметры прибора не подтверждены прибором: после записи в приборе другие значения. "
         "Отличаются: диаметр буйка, плотность газа, вес при 100 %. Страницы показывают то, что "
         "прибор хранит сейчас."},
        {"message", [this] { link->WriteMessage("CHANGED"); },
         "Сообщение не подтверждено прибором: после записи в приборе другие значения. "
         "Отличаются: сообщение. Страницы показывают то, что прибор хранит сейчас."},
    };
    ASSERT_TRUE(ShowAndConnect());
    gauge.SetFault(GaugeFault::KeepsOldValues, true);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The window is told as soon as the write ends, so the box may come while the test
        // waits.
        MessageBoxAnswerer answerer;
        c.write();
        ASSERT_TRUE(QtWaitUntil([this] { return link->PendingCount() == 0; }));
        watcher->Tick();
        ASSERT_TRUE(QtWaitUntil([&] { return !answerer.seen.empty(); }));
        QApplication::processEvents();
        ASSERT_EQ(answerer.seen.size(), 1u);
        EXPECT_EQ(answerer.seen[0].text, c.text);
    }
}

// "Градуировка": the load wait, the calibration dialog, then the write wait of what it saved.
// What became of the save and the writes the gauge refused are said once, after the write
// wait, never while the dialog is up.
TEST_F(MainWindowOnGauge, CalibrationDialogBetweenTheWaits)
{
    ASSERT_TRUE(ShowAndConnect());
    const QString notSaved = "Градуировка сохранена не полностью";
    struct Case
    {
        const char* name;
        std::function<void()> before; // on the gauge, before "Градуировка"
        std::function<void()> inDialog; // after "Сохранить градуировку", the dialog still up
        bool cancelWriteWait;
        std::vector<QString> said;    // the messages' starts, in order
        CalibrationSaveState settled; // once the gauge is left alone
        bool saidWhole = false;       // the messages are exactly `said`, nothing added
    };
    const Case refused = {
        "point writes refused",
        [this] {
            gauge.SetResponseCode(7, kUntilOff, {HartCommand::WriteCalibrationPoint, 1});
        },
        [this]
        {
            // The refusals and the unconfirmed save come while the dialog is up: a tick then
            // says nothing.
            ASSERT_TRUE(QtWaitUntil(
                [this]
                { return link->LastCalibrationSave() == CalibrationSaveState::NotConfirmed; }));
            watcher->Tick();
        },
        false,
        {notSaved, "Прибор не выполнил запись (команда 154:0, код ответа 7)"},
        CalibrationSaveState::NotConfirmed};
    // The second refused save is said as the first was.
    const std::vector<Case> cases = {
        {"confirmed", [] {}, [] {}, false, {}, CalibrationSaveState::Confirmed},
        refused,
        refused,
        {"write wait cancelled",
         [this] { gauge.SetFault(GaugeFault::Silence, true); },
         [] {},
         true,
         {notSaved},
         CalibrationSaveState::Confirmed,
         // Still running when the wait is cancelled: no reason yet, and never the one of the
         // refused save before it.
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Idle());
        c.before();
        MessageBoxAnswerer answerer;
        bool dialogSeen = false;
        std::size_t saidWhileOpen = 0;
        bool writeWaitSeen = false;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout,
                         [&]
                         {
                             if (auto* progress = ShownTopLevel<ProgressWindow>();
                                 progress != nullptr && dialogSeen &&
                                 progress->windowTitle().contains("Запись параметров в прибор"))
                             {
                                 writeWaitSeen = true;
                                 if (c.cancelWriteWait)
                                     progress->Cancel();
                             }
                             auto* dialog = ShownTopLevel<CalibDialog>();
                             if (dialog == nullptr || dialogSeen)
                                 return;
                             dialogSeen = true;
                             // A change to save: the first point goes.
                             auto* list = dialog->findChild<QTableWidget*>(
                                 QString::number(calib_ids::kPointList));
                             list->selectRow(0);
                             FindControl<QPushButton>(dialog, calib_ids::kRemove)->click();
                             FindControl<QPushButton>(dialog, calib_ids::kSave)->click();
                             c.inDialog();
                             saidWhileOpen = answerer.seen.size();
                             FindControl<QPushButton>(dialog, calib_ids::kClose)->click();
                         });
        driver.start(1);
        Button(MainWindow::kCalibrationId)->click();
        driver.stop();

        ASSERT_TRUE(dialogSeen);
        EXPECT_EQ(saidWhileOpen, 0u);
        if (c.cancelWriteWait)
        {
            EXPECT_TRUE(writeWaitSeen);
        }
        if (!c.cancelWriteWait)
        {
            EXPECT_EQ(link->PendingCount(), 0u) << "the write wait ran until the queue was empty";
        }
        ASSERT_EQ(answerer.seen.size(), c.said.size());
        for (std::size_t i = 0; i < c.said.size(); ++i)
        {
            EXPECT_TRUE(c.saidWhole ? answerer.seen[i].text == c.said[i]
                                    : answerer.seen[i].text.startsWith(c.said[i]))
                << answerer.seen[i].text.toStdString();
        }

        // Left alone, the link finishes; later ticks say nothing more of this save.
        gauge.SetFault(GaugeFault::Silence, false);
        gauge.SetResponseCode(0, 0);
        ASSERT_TRUE(QtWaitUntil([&] { return link->LastCalibrationSave() == c.settled; }));
        ASSERT_TRUE(Idle());
        watcher->Tick();
        watcher->Tick();
        QApplication::processEvents();
        EXPECT_EQ(answerer.seen.size(), c.said.size());
        if (c.settled == CalibrationSaveState::Confirmed)
        {
            EXPECT_EQ(gauge.Store().image.calibration.pointCount,
                      link->ImageCopy().calibration.pointCount);
        }
    }
}

// Another port is another gauge: after switching to a second, silent gauge nothing of the
// first is on the pages, and the calibration and parameters dialogs open on nothing of it.
TEST_F(MainWindowOnGauge, AnotherPortShowsAndOpensNothingOfTheFirstGauge)
{
    ASSERT_TRUE(ShowAndConnect());
    watcher->Tick();
    ASSERT_TRUE(window->PagesFilled());
    SimulatedGauge second;
    ASSERT_TRUE(second.Start());
    second.SetFault(GaugeFault::Silence, true);
    window->Ports()->lineEdit()->setText(QString::fromStdString(second.SlavePath()));
    emit window->Ports()->lineEdit()->returnPressed();
    watcher->Tick();
    for (int id : IdentPage::kFieldIds)
        EXPECT_EQ(IdentText(id), "") << id;
    EXPECT_EQ(window->SetupTab()->FieldText(SetupPage::kMessageId), "");
    EXPECT_EQ(link->PartsRead(), ImageParts{});
    EXPECT_FALSE(link->Identified());

    // The calibration dialog waits for the reads first; cancelled, nothing opens.
    int rows = -1;
    QString note;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout,
                     [&]
                     {
                         if (auto* progress = ShownTopLevel<ProgressWindow>())
                             FindControl<QPushButton>(progress, ProgressWindow::kCancelId)->click();
                         if (auto* dialog = ShownTopLevel<CalibDialog>())
                         {
                             rows = dialog->findChild<QTableWidget*>(
                                           QString::number(calib_ids::kPointList))
                                        ->rowCount();
                             note = dialog->findChild<QLabel*>(
                                           QString::number(calib_ids::kPointLimitNote))
                                        ->text();
                             dialog->reject();
                         }
                     });
    driver.start(1);
    Button(MainWindow::kCalibrationId)->click();
    if (rows >= 0)
    {
        // Opened without waiting (the link is in an error status): with nothing in it.
        EXPECT_EQ(rows, 0) << link->Status();
        EXPECT_EQ(note, CalibDialog::kNotReadText);
    }
    rows = -1;

    // The second gauge answers but its calibration cannot be read: the dialog opens empty and
    // says why, with nothing of the first gauge's points.
    second.SetFault(GaugeFault::Silence, false);
    second.SetFault(GaugeFault::WrongBlockCrc, true);
    Button(MainWindow::kConnectId)->click();
    ASSERT_TRUE(Idle());
    Button(MainWindow::kCalibrationId)->click();
    driver.stop();
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(note, CalibDialog::kNotReadText);
    second.Stop();
}

// A line that garbles every reply: the status area says so after a while, and goes on asking.
TEST_F(MainWindowOnGauge, LineThatGarblesEveryReplyIsSaid)
{
    gauge.SetFault(GaugeFault::WrongCheckByte, true);
    link->SetTimingForTests(100, HartLink::kTimeoutLimit);
    window->show();
    ASSERT_TRUE(QtWaitUntil([this] { return link->LineGarbles(); }));
    watcher->Tick();
    auto* advice = Control<QLabel>(window.get(), MainWindow::kPortAdviceId);
    EXPECT_EQ(advice->text(), QString::fromUtf8(kLineGarblesText));
    EXPECT_FALSE(advice->isHidden());
    gauge.SetFault(GaugeFault::WrongCheckByte, false);
    ASSERT_TRUE(Idle());
    watcher->Tick();
    EXPECT_TRUE(advice->isHidden());
}

// A termination signal while the calibration dialog holds unsaved points: the dialog and the
// main window end at once, without the question about the points or any other message.
TEST_F(MainWindowOnGauge, EndNowClosesTheCalibrationDialogWithoutAsking)
{
    ASSERT_TRUE(ShowAndConnect());
    MessageBoxAnswerer answerer;
    bool unsaved = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout,
                     [&]
                     {
                         auto* dialog = ShownTopLevel<CalibDialog>();
                         if (dialog == nullptr || unsaved)
                             return;
                         FindControl<QPushButton>(dialog, calib_ids::kReset)->click();
                         unsaved = dialog->HasUnsavedChanges();
                         window->EndNow();
                     });
    driver.start(1);
    Button(MainWindow::kCalibrationId)->click();
    driver.stop();
    ASSERT_TRUE(unsaved);
    EXPECT_TRUE(answerer.seen.empty());
    EXPECT_EQ(ShownTopLevel<CalibDialog>(), nullptr);
    EXPECT_FALSE(window->isVisible());
}

// The window in each language the program speaks.
class MainWindowInLanguage : public MainWindowOnGauge,
                             public ::testing::WithParamInterface<Language>
{
protected:
    Language WindowLanguage() const override { return GetParam(); }
};

// Every control inside the window with every text whole and none over another, in either
// language; the English window has the Russian window's places and sizes.
TEST_P(MainWindowInLanguage, Pictures)
{
    ASSERT_TRUE(ShowAndConnect());
    watcher->Tick();
    const QString suffix = LanguageSuffix(GetParam());
    SaveShot(window.get(), "MainWindow_identify" + suffix);
    Control<QTabWidget>(window.get(), MainWindow::kTabId)->setCurrentIndex(1);
    SaveShot(window.get(), "MainWindow_setup" + suffix);
    if (GetParam() == Language::English)
    {
        EXPECT_EQ(CyrillicWindowTexts(window.get()).join(" | ").toStdString(), "");
    }
    const QRect inside(QPoint(0, 0), window->size());
    const QList<QWidget*> controls = window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : controls)
    {
        if (child->isHidden())
            continue;
        SCOPED_TRACE(child->objectName().toStdString());
        EXPECT_TRUE(inside.contains(child->geometry()));
        const QFontMetrics metrics(child->font());
        if (auto* button = qobject_cast<QPushButton*>(child))
        {
            for (const QString& line : button->text().split('\n'))
            {
                EXPECT_LE(metrics.horizontalAdvance(line), button->width() - 4)
                    << line.toStdString();
            }
            EXPECT_LE(metrics.lineSpacing() * (button->text().count('\n') + 1), button->height());
        }
        else if (auto* label = qobject_cast<QLabel*>(child); label && !label->wordWrap())
        {
            EXPECT_LE(metrics.horizontalAdvance(label->text()), label->width())
                << label->text().toStdString();
        }
        for (QWidget* other : controls)
        {
            if (other != child && !other->isHidden())
            {
                EXPECT_FALSE(child->geometry().intersects(other->geometry()))
                    << "over " << other->objectName().toStdString();
            }
        }
    }
    EXPECT_EQ(Control<QLabel>(window.get(), MainWindow::kStatusId)->text(),
              GetParam() == Language::English ? "Idle" : "Ожидание");
    if (GetParam() == Language::English)
    {
        std::map<QString, QRect> english;
        for (QWidget* child : controls)
            english[child->objectName()] = child->geometry();
        const QSize englishSize = window->size();
        RemoveTranslators();
        const MainWindow russian(*link, *watcher);
        EXPECT_EQ(englishSize, russian.size());
        for (QWidget* child : russian.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        {
            EXPECT_EQ(english[child->objectName()], child->geometry())
                << child->objectName().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, MainWindowInLanguage, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<Language>& info)
                         { return info.param == Language::English ? "English" : "Russian"; });

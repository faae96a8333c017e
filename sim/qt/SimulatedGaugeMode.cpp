/*
 * Puts the simulated gauge into the main window. Apply checks the command-line option and calls
 * Start, which creates the mode as a child of the window, starts the host's gauge, points the
 * window at the gauge's device for this run only and builds the simulator window. That window is
 * placed beside the main window once the event loop runs. The exit status is kept both in the mode
 * and in a file-level copy that outlives it.
 */
#include "sim/qt/SimulatedGaugeMode.h"

#include "sim/qt/SimulatedGaugeHost.h"
#include "sim/qt/SimulatorWindow.h"
#include "sim/qt/Tr.h"
#include "windows/MainWindow.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <cstdio>

namespace dorvane::sim::ui
{

namespace
{
// Kept apart from the mode, which is destroyed with the main window, so start-up can still read
// the status after the window has ended.
int lastExitStatus = 0; // interface thread only
} // namespace

void AddSimulatedModeOptions(QCommandLineParser& parser)
{
    parser.addOption({QString::fromLatin1(kSimulateOption),
                      Tr::tr("Работать с имитатором прибора внутри программы (без "
                             "модема); открывается окно \"Имитатор прибора\". Настройки "
                             "и записи ведутся отдельно от настоящих, в "
                             "~/.local/share/dorvane/practice, с пометкой ИМИТАЦИЯ.")});
}

int SimulatedModeExitStatus()
{
    return lastExitStatus;
}

SimulatedGaugeMode::SimulatedGaugeMode(windows::MainWindow& window)
    : QObject(&window), window_(window), host_(std::make_unique<SimulatedGaugeHost>())
{
}

SimulatedGaugeMode::~SimulatedGaugeMode()
{
    // The simulator window holds a reference to the gauge inside host_, so it is deleted first.
    // QPointer gives null if the window was already destroyed, and deleting null does nothing.
    delete simulator_.data();
    host_->Stop();
}

void SimulatedGaugeMode::SetExitStatus(int status)
{
    exitStatus_ = lastExitStatus = status;
}

SimulatedGaugeMode* SimulatedGaugeMode::Apply(const QCommandLineParser& parser, windows::MainWindow& window)
{
    if (!parser.isSet(QString::fromLatin1(kSimulateOption)))
        return nullptr;
    return Start(window);
}

SimulatedGaugeMode* SimulatedGaugeMode::Start(windows::MainWindow& window)
{
    auto* mode = new SimulatedGaugeMode(window); // owned by the window
    if (!mode->host_->Start())
    {
        std::fprintf(
            stderr, "%s\n",
            qPrintable(Tr::tr("Имитатор прибора не запустился: %1").arg(mode->host_->LastError())));
        mode->SetExitStatus(kExitGaugeNotStarted);
        // Deferred to the event loop because Start runs before the window is shown. The mode is
        // still returned, with Running() false.
        QTimer::singleShot(0, &window, [&window] { window.EndNow(); });
        return mode;
    }
    mode->running_ = true;
    const QString device = mode->host_->DevicePath();
    // The simulated gauge's device is used for this run only: the saved port stays.
    window.UseDevicePath(device, false);

    mode->simulator_ = new SimulatorWindow(mode->host_->Gauge(), device);
    mode->simulator_->FollowModalWindows();
    QTimer::singleShot(0, mode, &SimulatedGaugeMode::ShowSimulatorBeside);

    return mode;
}

void SimulatedGaugeMode::ShowSimulatorBeside()
{
    if (simulator_ == nullptr)
        return;
    // To the right of the main window when the screen has room, else where the desktop puts it.
    simulator_->adjustSize();
    const QRect main = window_.frameGeometry();
    const QScreen* screen = window_.screen();
    // The place is 8 pixels right of the main frame, at the same top. The window is moved there
    // only when its whole frame fits the screen's available area, which is why adjustSize comes
    // first.
    const QPoint place(main.right() + 8, main.top());
    if (screen != nullptr &&
        screen->availableGeometry().contains(QRect(place, simulator_->frameSize())))
        simulator_->move(place);
    simulator_->show();
}

} // namespace dorvane::sim::ui

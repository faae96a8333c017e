#pragma once

// The program's simulated mode. `--simulate` starts the simulated gauge inside the program,
// connects to it (its device is never saved as the port) and opens "Имитатор прибора". The
// tour (`--tour DIR`, tour/) starts the same mode for itself.

#include "sim/qt/SimulatorWindow.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QCommandLineParser;

namespace dorvane::windows
{
class MainWindow;
}

namespace dorvane::sim::ui
{

class SimulatedGaugeHost;

inline constexpr const char* kSimulateOption = "simulate";

// The exit status when the simulated gauge did not start (0 otherwise, unless the mode's user
// sets its own).
inline constexpr int kExitGaugeNotStarted = 3;

void AddSimulatedModeOptions(QCommandLineParser& parser);

class SimulatedGaugeMode : public QObject
{
    Q_OBJECT

public:
    // Acts on --simulate once the main window exists and before it is shown; the mode lives
    // as long as the window. Nothing happens (nullptr) without the option.
    static SimulatedGaugeMode* Apply(const QCommandLineParser& parser, windows::MainWindow& window);
    // Starts the mode (see Apply). When its gauge does not start, that is said, the window is
    // ended and the exit status is kExitGaugeNotStarted.
    static SimulatedGaugeMode* Start(windows::MainWindow& window);

    ~SimulatedGaugeMode() override;

    // The simulated gauge runs.
    bool Running() const { return running_; }
    // What the program should end with: 0, kExitGaugeNotStarted or what SetExitStatus said.
    int ExitStatus() const { return exitStatus_; }
    void SetExitStatus(int status);
    SimulatedGaugeHost& Host() { return *host_; }
    SimulatorWindow* Window() const { return simulator_; }

private:
    SimulatedGaugeMode(windows::MainWindow& window);
    void ShowSimulatorBeside();

    windows::MainWindow& window_;
    std::unique_ptr<SimulatedGaugeHost> host_;
    QPointer<SimulatorWindow> simulator_;
    bool running_ = false;
    int exitStatus_ = 0;
};

// The exit status the last simulated mode asked for (0 when there was none); start-up returns
// it once the main window has ended.
int SimulatedModeExitStatus();

} // namespace dorvane::sim::ui

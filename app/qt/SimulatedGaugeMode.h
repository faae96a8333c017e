#pragma once

// The program's simulated mode. `--simulate` starts the simulated gauge inside the program,
// connects to it (its device is never saved as the port) and opens "Имитатор прибора";
// `--tour DIR` does the same and walks through the windows by itself, saving a picture of each
// in DIR (see Tour).

#include "app/qt/SimulatorWindow.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QCommandLineParser;

namespace dorvane::app::ui
{

class MainWindow;
class SimulatedGaugeHost;
class Tour;

inline constexpr const char* kSimulateOption = "simulate";
inline constexpr const char* kTourOption = "tour";

// Exit statuses of the simulated mode (0 otherwise).
inline constexpr int kExitTourFailed = 1;
inline constexpr int kExitGaugeNotStarted = 3;

void AddSimulatedModeOptions(QCommandLineParser& parser);

class SimulatedGaugeMode : public QObject
{
    Q_OBJECT

public:
    // Acts on --simulate and --tour once the main window exists and before it is shown; the
    // mode lives as long as the window. Nothing happens (nullptr) without either option.
    static SimulatedGaugeMode* Apply(const QCommandLineParser& parser, MainWindow& window);

    ~SimulatedGaugeMode() override;

    // What the program should end with: 0, kExitTourFailed or kExitGaugeNotStarted.
    int ExitStatus() const { return exitStatus_; }
    SimulatedGaugeHost& Host() { return *host_; }
    SimulatorWindow* Window() const { return simulator_; }

private:
    SimulatedGaugeMode(MainWindow& window);
    void ShowSimulatorBeside();

    MainWindow& window_;
    std::unique_ptr<SimulatedGaugeHost> host_;
    QPointer<SimulatorWindow> simulator_;
    Tour* tour_ = nullptr;
    int exitStatus_ = 0;
};

// The exit status the last simulated mode asked for (0 when there was none); start-up returns
// it once the main window has ended.
int SimulatedModeExitStatus();

} // namespace dorvane::app::ui

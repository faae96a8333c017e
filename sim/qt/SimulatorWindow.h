#pragma once

// "Имитатор прибора": the technician's hand on the simulated gauge. The weight hanging on the
// load cell, the process temperature, the noise on the readings and the gauge's firmware
// version are set here, and faults of the line and the gauge are switched on and off, so a
// whole calibration (and its failures) can be practised without hardware. Every change
// reaches the gauge at once; the window keeps no state of its own.

#include "sim/GaugeFault.h"

#include <QWidget>

#include <vector>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;
namespace dorvane::sim
{
class SimulatedGauge;
}

namespace dorvane::sim::ui
{

class SimulatorWindow : public QWidget
{
    Q_OBJECT

public:
    // Control ids (object names), for the owner and for tests.
    static constexpr int kDevicePathId = 3001;  // the device the program talks to
    static constexpr int kWeightId = 3002;      // grams on the load cell
    static constexpr int kTemperatureId = 3003; // °C
    static constexpr int kNoiseId = 3004;       // grams, standard deviation
    static constexpr int kFirmwareId = 3005;    // version in tenths shown as 1.5
    static constexpr int kStrainCodeId = 3006;  // the strain code for the weight, no noise
    static constexpr int kTempCodeId = 3007;    // the temperature code, no noise
    static constexpr int kClearFaultsId = 3008; // every fault off
    static constexpr int kFirstFaultId = 3100;  // one check box a fault, in GaugeFault order
    static constexpr int FaultId(sim::GaugeFault fault)
    {
        return kFirstFaultId + static_cast<int>(fault);
    }

    SimulatorWindow(sim::SimulatedGauge& gauge, const QString& devicePath,
                    QWidget* parent = nullptr);

    // The window's own text for a fault.
    static QString FaultText(sim::GaugeFault fault);

    // Keeps this window usable while a modal dialog or the progress wait blocks the program's
    // other windows (the weight must change while the calibration dialog is open, a fault must
    // go off while a load waits): it becomes a child window of the topmost modal window.
    void FollowModalWindows();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FollowTopModal();
    void MoveUnder(QWidget* owner);
    void ShowReadings();
    void ClearFaults();

    sim::SimulatedGauge& gauge_;
    QDoubleSpinBox* weight_;
    QDoubleSpinBox* temperature_;
    QDoubleSpinBox* noise_;
    QDoubleSpinBox* firmware_;
    QLabel* strainCode_;
    QLabel* tempCode_;
    std::vector<QCheckBox*> faults_;
    bool following_ = false;
    bool followQueued_ = false;
};

} // namespace dorvane::sim::ui

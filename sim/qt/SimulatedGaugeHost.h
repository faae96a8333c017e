#pragma once

// The simulated gauge run inside the program (the simulated mode): it answers on a
// pseudo-terminal whose slave side the link opens like any serial port, so the whole link
// engine and transport work as with a modem.

#include "sim/SimulatedGauge.h"

#include <QString>

namespace dorvane::sim::ui
{

class SimulatedGaugeHost
{
public:
    SimulatedGaugeHost() = default;
    ~SimulatedGaugeHost(); // stops the gauge
    SimulatedGaugeHost(const SimulatedGaugeHost&) = delete;
    SimulatedGaugeHost& operator=(const SimulatedGaugeHost&) = delete;

    // Opens the pseudo-terminal and starts answering. False with the reason in LastError().
    bool Start();
    void Stop();
    bool IsRunning() const { return gauge_.IsRunning(); }

    // The device to open, e.g. "/dev/pts/3"; empty until started.
    QString DevicePath() const;
    QString LastError() const;

    // The gauge itself: its world (weight, temperature, noise) and its faults.
    sim::SimulatedGauge& Gauge() { return gauge_; }

private:
    sim::SimulatedGauge gauge_;
};

} // namespace dorvane::sim::ui

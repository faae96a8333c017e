/*
 * Wraps the simulated gauge held in gauge_: start and stop pass straight through, the device path
 * and last error come back as Qt strings, and destruction stops the gauge.
 */
#include "app/qt/SimulatedGaugeHost.h"

namespace dorvane::app::ui
{

SimulatedGaugeHost::~SimulatedGaugeHost()
{
    Stop();
}

bool SimulatedGaugeHost::Start()
{
    return gauge_.Start();
}

void SimulatedGaugeHost::Stop()
{
    gauge_.Stop();
}

QString SimulatedGaugeHost::DevicePath() const
{
    return QString::fromStdString(gauge_.SlavePath());
}

QString SimulatedGaugeHost::LastError() const
{
    return QString::fromStdString(gauge_.LastError());
}

} // namespace dorvane::app::ui

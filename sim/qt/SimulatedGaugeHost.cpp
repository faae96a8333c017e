/*
 * Thin Qt-facing wrapper that owns one simulated gauge, passes start and stop to it and turns its
 * device path and error into QString.
 */
#include "sim/qt/SimulatedGaugeHost.h"

namespace dorvane::sim::ui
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

} // namespace dorvane::sim::ui

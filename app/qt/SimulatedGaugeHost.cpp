#include "app/qt/SimulatedGaugeHost.h"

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

#include "ExtraOptions.h"

#include "app/qt/SimulatedGaugeMode.h"

#include <QCommandLineParser>

void AddExtraOptions(QCommandLineParser& parser)
{
    AddSimulatedModeOptions(parser);
}

void ApplyExtraOptions(const QCommandLineParser& parser, MainWindow& window)
{
    SimulatedGaugeMode::Apply(parser, window);
}

#include "ExtraOptions.h"

#include "app/qt/SimulatedGaugeMode.h"

#include <QCommandLineParser>

using namespace dorvane::app::ui;
using namespace dorvane::sim;

void AddExtraOptions(QCommandLineParser& parser)
{
    AddSimulatedModeOptions(parser);
}

void ApplyExtraOptions(const QCommandLineParser& parser, MainWindow& window)
{
    SimulatedGaugeMode::Apply(parser, window);
}

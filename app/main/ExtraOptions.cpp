#include "ExtraOptions.h"

#include "app/qt/SimulatedGaugeMode.h"
#include "app/tour/Tour.h"

#include <QCommandLineParser>

using namespace dorvane::app::tour;
using namespace dorvane::app::ui;

void AddExtraOptions(QCommandLineParser& parser)
{
    AddSimulatedModeOptions(parser);
    Tour::AddOption(parser);
}

void ApplyExtraOptions(const QCommandLineParser& parser, MainWindow& window)
{
    // The tour runs the simulated mode itself: --simulate beside it changes nothing.
    if (!Tour::Apply(parser, window))
        SimulatedGaugeMode::Apply(parser, window);
}

#include "ExtraOptions.h"

#include "sim/qt/SimulatedGaugeMode.h"
#include "tour/Tour.h"

#include <QCommandLineParser>

using namespace dorvane::sim;
using namespace dorvane::sim::ui;
using namespace dorvane::tour;
using namespace dorvane::windows;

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

#pragma once

namespace dorvane::windows
{
class MainWindow;
}
class QCommandLineParser;

// Room for the command-line options that start the program in a special mode (a simulated
// gauge, a guided tour). AddExtraOptions names them before the command line is read;
// ApplyExtraOptions acts on them once the main window exists and before it is shown.
void AddExtraOptions(QCommandLineParser& parser);
void ApplyExtraOptions(const QCommandLineParser& parser, dorvane::windows::MainWindow& window);

#include "ExtraOptions.h"

#include <QCommandLineParser>

void AddExtraOptions(QCommandLineParser&) {}

void ApplyExtraOptions(const QCommandLineParser&, CDorvaneDlg&) {}

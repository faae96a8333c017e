#pragma once

#include <QStringList>

class QWidget;

namespace dorvane::test
{

// The window's own texts that still contain Cyrillic letters: the title, and every button,
// label, frame title, tab and list heading in it, shown or not. Edit boxes and lists of
// choices are left out (they show what the gauge holds and the names of ports and files).
QStringList CyrillicWindowTexts(const QWidget* window);

} // namespace dorvane::test

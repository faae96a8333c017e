#pragma once

#include <QString>

class QWidget;

namespace dorvane::widgets
{

// Asks a yes/no question in a modal box over the parent, with the buttons' texts given in the
// caller's own language. "No" is the default button and Esc and the close box answer it too:
// true only when "yes" was pressed.
bool AskYesNo(QWidget* parent, const QString& title, const QString& text, const QString& yes,
              const QString& no);

} // namespace dorvane::widgets

#pragma once

#include <QString>

#include <string>

namespace dorvane::core
{

// A text the link made (its status, why a write was not confirmed) as the windows show it: in
// the program's language when it is one of the link's fixed texts, as it is otherwise. The
// event log keeps the link's own (Russian) words.
QString LinkText(const std::string& text);

// A message of the lower layers with its particulars in it (a port that does not open and who
// holds it, the firmware notice, the event log's folder): in English when the program speaks
// English and every sentence of it is one the translation knows, with the particulars as they
// are; the text as it stands otherwise (always when the program speaks Russian).
QString LinkMessageText(const std::string& text);

} // namespace dorvane::core

#pragma once

#include <QString>

#include <string>

// A text the link made (its status, why a write was not confirmed) as the windows show it: in
// the program's language when it is one of the link's fixed texts, as it is otherwise. The
// event log keeps the link's own (Russian) words.
QString LinkText(const std::string& text);

#pragma once

#include <QApplication>

namespace dorvane::test
{

// The test program's application object, made on first use, with a folder of the program's
// own for every per-user file (settings files, the documents folder), removed at exit: tests
// never touch the user's files or each other's when CTest runs programs side by side.
QApplication& IsolatedTestApp();

} // namespace dorvane::test

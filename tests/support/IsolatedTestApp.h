#pragma once

#include <QApplication>

namespace dorvane::test
{

// The test program's application object, made on first use, with a folder of the program's
// own for every per-user file (settings files, the documents folder), removed at exit: tests
// never touch the user's files or each other's when CTest runs programs side by side. On the
// off-screen platform the screen is a 1920 x 1080 desktop's, unless the test gave it one.
QApplication& IsolatedTestApp();

} // namespace dorvane::test

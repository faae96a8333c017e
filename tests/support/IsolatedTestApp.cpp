#include "support/IsolatedTestApp.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace dorvane::test
{

QApplication& IsolatedTestApp()
{
    static int argc = 1;
    static char name[] = "dorvane_test";
    static char* argv[] = {name, nullptr};
    static QTemporaryDir home;
    static QApplication* app = []
    {
        const QString config = home.filePath(QStringLiteral("config"));
        const QString documents = home.filePath(QStringLiteral("Documents"));
        QDir().mkpath(config);
        QDir().mkpath(documents);
        QFile dirs(QDir(config).filePath(QStringLiteral("user-dirs.dirs")));
        if (dirs.open(QIODevice::WriteOnly))
            dirs.write(QStringLiteral("XDG_DOCUMENTS_DIR=\"%1\"\n").arg(documents).toUtf8());
        dirs.close();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        // Left alive to the end of the process: widgets' statics outlive the test's statics.
        return new QApplication(argc, argv);
    }();
    return *app;
}

} // namespace dorvane::test

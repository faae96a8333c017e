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
        // The off-screen platform's own screen (800 x 800) is smaller than the windows: they
        // would shrink their fonts to fit it. The tests see them at their own size on a desktop
        // screen, unless a test gave the platform a screen of its own.
        if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
        {
            QFile screen(home.filePath(QStringLiteral("screen.json")));
            if (screen.open(QIODevice::WriteOnly))
                screen.write(R"({"windowFrameMargins": true, "screens": [{"name": "desktop", "x": 0, "y": 0,
                    "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96,
                    "dpr": 1.0}]})");
            screen.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screen.fileName()));
        }
        // Left alive to the end of the process: widgets' statics outlive the test's statics.
        return new QApplication(argc, argv);
    }();
    return *app;
}

} // namespace dorvane::test

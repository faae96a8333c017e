#include "QtTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

QApplication& TestApp()
{
    static int argc = 1;
    static char name[] = "app_qt_test";
    static char* argv[] = {name, nullptr};
    // A folder of this test program's own for every per-user file (both settings files, the
    // documents folder), removed at exit: tests never touch the user's files or each other's
    // when CTest runs programs side by side.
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

QString TestConfigFolder()
{
    TestApp();
    return QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
}

QString SaveShot(QWidget* window, const QString& name)
{
    const QString folder = qEnvironmentVariable("DORVANE_SHOT_DIR");
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return {};
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    return window->grab().save(path) ? path : QString();
}

MessageBoxAnswerer::MessageBoxAnswerer(QString shotName) : shotName_(std::move(shotName))
{
    connect(&timer_, &QTimer::timeout, this, &MessageBoxAnswerer::Answer);
    timer_.start(1);
}

void MessageBoxAnswerer::Answer()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible())
        return;
    if (seen.empty() && !shotName_.isEmpty())
        SaveShot(box, shotName_);
    QStringList buttonTexts;
    for (const QAbstractButton* button : box->buttons())
        buttonTexts << button->text();
    seen.push_back({box->windowTitle(), box->text(), box->icon(),
                    static_cast<int>(box->buttons().size()),
                    box->button(QMessageBox::Ok) != nullptr, box->parentWidget(), buttonTexts});
    if (QAbstractButton* ok = box->button(QMessageBox::Ok))
        ok->click();
    else
        box->reject();
}

LanguageScope::LanguageScope(Language language)
{
    TestApp();
    RemoveTranslators();
    if (language != Language::Russian)
    {
        EXPECT_TRUE(InstallTranslators(language));
    }
}

LanguageScope::~LanguageScope()
{
    RemoveTranslators();
}

QString LanguageSuffix(Language language)
{
    return language == Language::English ? QStringLiteral("_en") : QString();
}

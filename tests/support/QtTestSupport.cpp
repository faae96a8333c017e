#include "support/QtTestSupport.h"

#include "support/IsolatedTestApp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace dorvane::test
{

QApplication& TestApp()
{
    return IsolatedTestApp();
}

QString TestConfigFolder()
{
    TestApp();
    return QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
}

LanguageScope::LanguageScope(app::Language language)
{
    TestApp();
    app::RemoveTranslators();
    if (language != app::Language::Russian)
    {
        EXPECT_TRUE(app::InstallTranslators(language));
    }
}

LanguageScope::~LanguageScope()
{
    app::RemoveTranslators();
}

QString LanguageSuffix(app::Language language)
{
    return language == app::Language::English ? QStringLiteral("_en") : QString();
}

} // namespace dorvane::test

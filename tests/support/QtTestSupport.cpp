/*
 * Thin Qt helpers for tests: the shared application object, its configuration folder, and a scope
 * that installs one language's translators and removes them again.
 */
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
    // Made first, because making the application is what sets XDG_CONFIG_HOME.
    TestApp();
    return QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
}

LanguageScope::LanguageScope(core::Language language)
{
    TestApp();
    core::RemoveTranslators();
    // Russian installs nothing and leaves the sources' texts; a failed install fails the test, but
    // the scope still stands.
    if (language != core::Language::Russian)
    {
        EXPECT_TRUE(core::InstallTranslators(language));
    }
}

LanguageScope::~LanguageScope()
{
    core::RemoveTranslators();
}

QString LanguageSuffix(core::Language language)
{
    return language == core::Language::English ? QStringLiteral("_en") : QString();
}

} // namespace dorvane::test

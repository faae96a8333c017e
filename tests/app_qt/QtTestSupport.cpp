/*
 * Helpers for the Qt tests, all of which first call TestApp so the shared application from
 * IsolatedTestApp exists before they read the environment or touch translators. LanguageScope
 * removes any installed translators, installs those of its language unless that language is
 * Russian, and removes them again when it goes out of scope.
 */
#include "QtTestSupport.h"

#include "support/IsolatedTestApp.h"
#include <QAbstractButton>
#include <QApplication>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace dorvane::app;
using namespace dorvane::test;

QApplication& TestApp()
{
    return IsolatedTestApp();
}

QString TestConfigFolder()
{
    TestApp();
    return QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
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

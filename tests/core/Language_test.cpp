// The language the windows speak: the system locale's, English or else Russian, and --lang's
// values.

#include "core/Language.h"

#include <gtest/gtest.h>

using namespace dorvane::core;

namespace
{

struct LocaleCase
{
    const char* messages;    // LC_ALL, LC_MESSAGES or LANG, the first set
    QStringList uiLanguages; // as QLocale::system() lists them
    Language expected;
};

TEST(LanguageTest, EnglishOnlyForAnEnglishLocale)
{
    const LocaleCase cases[] = {
        {"en_US.UTF-8", {"en-US", "en"}, Language::English},
        {"en_GB.UTF-8", {"en-GB"}, Language::English},
        {"ru_RU.UTF-8", {"ru-RU", "ru"}, Language::Russian},
        {"de_DE.UTF-8", {"de-DE", "de"}, Language::Russian},
        // LANGUAGE's list: the first of Russian and English in it decides.
        {"de_DE.UTF-8", {"de", "en"}, Language::English},
        {"en_US.UTF-8", {"ru", "en"}, Language::Russian},
        // No locale, or the C or POSIX locale: the program's own texts, whatever LANGUAGE says.
        {"", {"en"}, Language::Russian},
        {"C", {"en"}, Language::Russian},
        {"C.UTF-8", {"en-US"}, Language::Russian},
        {"POSIX", {"en"}, Language::Russian},
        {"en_US.UTF-8", {}, Language::Russian},
    };
    for (const LocaleCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.messages) + " / " + c.uiLanguages.join(':').toStdString());
        EXPECT_EQ(LocaleLanguage(QString::fromLatin1(c.messages), c.uiLanguages), c.expected);
    }
}

TEST(LanguageTest, OptionOverridesTheSystemAndRefusesOtherValues)
{
    EXPECT_EQ(ChooseLanguage(QStringLiteral("en")), Language::English);
    EXPECT_EQ(ChooseLanguage(QStringLiteral("EN")), Language::English);
    EXPECT_EQ(ChooseLanguage(QStringLiteral("ru")), Language::Russian);
    EXPECT_EQ(ChooseLanguage(QString()), SystemLanguage());
    for (const char* bad : {"de", "english", "e", "ru_RU", " en"})
        EXPECT_EQ(ChooseLanguage(QString::fromLatin1(bad)), std::nullopt) << bad;
}

} // namespace

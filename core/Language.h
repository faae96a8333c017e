#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace dorvane::core
{

// The language the program speaks to the technician: Russian (the texts in the sources) or
// English (translations/dorvane_en.ts, built into the program).
enum class Language
{
    Russian,
    English,
};

// The language of the system locale as Qt reads it (LANGUAGE, LC_ALL, LC_MESSAGES, LANG):
// English when the first language of the user's list that is Russian or English is English,
// Russian otherwise (also for the C and POSIX locales, or no locale set at all).
Language SystemLanguage();
// The same from the messages locale (the first of LC_ALL, LC_MESSAGES and LANG that is set)
// and the user's languages in order (QLocale::uiLanguages(): LANGUAGE's list, or the locale's).
Language LocaleLanguage(const QString& messagesLocale, const QStringList& uiLanguages);

// The language to speak: the option's "ru" or "en" (letter case aside) when given, else the
// system's. nullopt for any other option value.
std::optional<Language> ChooseLanguage(const QString& option);

// The values --lang takes.
inline constexpr const char* kLanguageOptionValues = "ru|en";

// Puts the translations of the language into the application object (which must exist): the
// program's own texts and Qt's dialogs and buttons. Russian needs no translation of the
// program's texts, only Qt's (qtbase_ru); English needs the program's only. False when a
// translation could not be loaded (the texts stay as they are written in the sources).
bool InstallTranslators(Language language);
// The language InstallTranslators was last given (Russian before it is called).
Language InstalledLanguage();
// Takes out what InstallTranslators put in: the texts are the sources' again.
void RemoveTranslators();

} // namespace dorvane::core

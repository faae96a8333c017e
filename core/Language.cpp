/*
 * Picks the program's language from a command-line option or from the locale variables and Qt's UI
 * languages, then swaps Qt translators on the application object. InstallTranslators first removes
 * everything it put in before, so its translators never pile up over repeated calls. The atomic
 * keeps the language last requested, and the list of QPointers lets removal skip translators that
 * Qt has already destroyed.
 */
#include "core/Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QList>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include <atomic>

namespace dorvane::core
{

Language LocaleLanguage(const QString& messagesLocale, const QStringList& uiLanguages)
{
    // As gettext does: no locale, or the C or POSIX locale, asks for the program's own texts
    // whatever LANGUAGE says.
    if (messagesLocale.isEmpty() || messagesLocale == QLatin1String("C") ||
        messagesLocale == QLatin1String("POSIX") || messagesLocale.startsWith(QLatin1String("C.")))
        return Language::Russian;
    // The first entry that is Russian or English decides. For example, ["de-DE", "en-US", "ru"]
    // gives English, and a list with neither language falls back to Russian.
    for (const QString& name : uiLanguages)
    {
        const QLocale locale(name);
        if (locale.language() == QLocale::English)
            return Language::English;
        if (locale.language() == QLocale::Russian)
            return Language::Russian;
    }
    return Language::Russian;
}

Language SystemLanguage()
{
    QString messages;
    // The first variable that is set and not empty wins, so an empty LC_ALL falls through to
    // LC_MESSAGES.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        messages = qEnvironmentVariable(name);
        if (!messages.isEmpty())
            break;
    }
    return LocaleLanguage(messages, QLocale::system().uiLanguages());
}

std::optional<Language> ChooseLanguage(const QString& option)
{
    if (option.isEmpty())
        return SystemLanguage();
    const QString name = option.toLower();
    if (name == QLatin1String("ru"))
        return Language::Russian;
    if (name == QLatin1String("en"))
        return Language::English;
    return std::nullopt;
}

namespace
{

std::atomic<Language> installed{Language::Russian};
// What InstallTranslators put in (interface thread only).
QList<QPointer<QTranslator>> translators;

bool InstallTranslator(const QString& file, const QString& folder)
{
    // Parented to the application so that it is freed with it. A failed load or install deletes it
    // at once and records nothing.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(file, folder) || !QCoreApplication::installTranslator(translator))
    {
        delete translator;
        return false;
    }
    translators << translator;
    return true;
}

} // namespace

bool InstallTranslators(Language language)
{
    RemoveTranslators();
    // Stored before loading, so InstalledLanguage reports the request even when the translation
    // fails to load.
    installed = language;
    if (language == Language::English)
        return InstallTranslator(QStringLiteral("dorvane_en"), QStringLiteral(":/i18n"));
    return InstallTranslator(QStringLiteral("qtbase_ru"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

Language InstalledLanguage()
{
    return installed;
}

void RemoveTranslators()
{
    for (const QPointer<QTranslator>& translator : std::as_const(translators))
    {
        // A translator already destroyed, for example together with the application object, reads
        // as null and is skipped.
        if (translator != nullptr)
        {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }
    translators.clear();
    installed = Language::Russian;
}

} // namespace dorvane::core

// Start-up of the windowed program. Practice (--simulate) and the tour (--tour) first install a
// profile of their own (core/Profile.h), so that nothing of the user's is read or written. The
// program-wide objects are built here, in this order, and go away in the reverse order when
// main returns:
//   1. the event log            (InstalledEventLog)
//   2. the calibration settings (InstalledCalibrationSettings)
//   3. the application object   (QApplication)
//   4. the link                 (HartLink, with the saved port and polling address)
// (the record of changes, app/ChangeRecord.h, is made just before the link, beside the log)
// The program hands the link the saved "ComPort" and "ShortAddress" and, once the main window
// has ended, saves them again before the link closes the port; the log's stop entry is the
// last thing written. The log is started once the application object exists (it may show its
// folder error) and before the port and address are read.
//
// A saved value that makes no sense (a polling address outside 0..63, a sigma multiplier that
// is not a number above 0, a weight that is not finite) is not used: its default is, and that
// is said once in the log and beneath the main window's pages, as is an event log that
// cannot be written.
//
// The windows speak the language of the system locale, Russian or English (--lang overrides
// it); the command line's own texts (--help, its errors) are read in that language too, with
// an application object of their own that needs no display.

#include "ExtraOptions.h"
#include "TerminationSignals.h"

#include "core/CalibrationSettings.h"
#include "records/ChangeRecord.h"
#include "core/EventLog.h"
#include "core/Language.h"
#include "core/LinkTexts.h"
#include "core/Profile.h"
#include "core/SettingsStore.h"
#include "windows/CursorRest.h"
#include "windows/LinkWatcher.h"
#include "windows/MainWindow.h"
#include "sim/qt/SimulatedGaugeMode.h"
#include "link/HartLink.h"
#include "tour/Tour.h"

#include "app/Tr.h"
#include "dorvane_version.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QMessageBox>
#include <QMetaObject>

#include <cstdio>
#include <vector>

using namespace dorvane::base;
using namespace dorvane::calib;
using namespace dorvane::core;
using namespace dorvane::link;
using namespace dorvane::records;
using namespace dorvane::sim;
using namespace dorvane::sim::ui;
using namespace dorvane::widgets;
using namespace dorvane::windows;

// The program's own texts are in the app's translation context (app/Tr.h).
namespace dorvane::app
{
namespace
{

struct CommandLine
{
    bool exitNow = false; // --help or --version answered, or a bad --lang said
    bool parsed = false;  // false: read again once Qt has taken its own options (-platform ...)
    int exitStatus = 0;   // when exitNow: 2 for a --lang of no language the program speaks
};

constexpr const char* kLanguageOption = "lang";

// The value of --lang, looked at before the options are described: their texts are in it.
QString LanguageOption(const QStringList& arguments)
{
    const QString option = QStringLiteral("--") + QLatin1String(kLanguageOption);
    for (qsizetype i = 1; i < arguments.size(); ++i)
    {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--"))
            break;
        if (argument == option)
            return i + 1 < arguments.size() ? arguments[i + 1] : QString();
        if (argument.startsWith(option + QLatin1Char('=')))
            return argument.mid(option.size() + 1);
    }
    return {};
}

// Read before any program-wide object exists, so --help and --version need no display.
CommandLine ReadCommandLine(QCommandLineParser& parser, const QStringList& arguments)
{
    parser.setApplicationDescription(Tr::tr("Программа настройки уровнемера: идентификация, "
                                            "адрес, сообщение, параметры и градуировка прибора "
                                            "по HART."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addOption({QStringLiteral("port"),
                      Tr::tr("Открыть этот последовательный порт (путь к "
                             "устройству) вместо сохранённого; выбор не "
                             "сохраняется."),
                      QStringLiteral("PATH")});
    parser.addOption({QString::fromLatin1(kLanguageOption),
                      Tr::tr("Язык окон: ru (русский) или en (английский). "
                             "Без него: язык системы (LANGUAGE, LC_ALL, "
                             "LC_MESSAGES, LANG), английский для "
                             "английского, иначе русский."),
                      QString::fromLatin1(kLanguageOptionValues)});
    AddExtraOptions(parser);

    CommandLine line;
    line.parsed = parser.parse(arguments);
    const QString language = parser.value(QString::fromLatin1(kLanguageOption));
    if (!ChooseLanguage(language))
    {
        std::fprintf(
            stderr, "%s\n%s\n",
            qPrintable(Tr::tr("Неизвестный язык «%1»: --lang ru или --lang en.").arg(language)),
            qPrintable(Tr::tr("Справка: dorvane --help")));
        line.exitNow = true;
        line.exitStatus = 2;
    }
    else if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all")))
    {
        // Without an application object yet, the parser cannot name the program itself.
        std::fputs(qPrintable(parser.helpText().replace(QStringLiteral("<executable_name>"),
                                                        QCoreApplication::applicationName())),
                   stdout);
        line.exitNow = true;
    }
    else if (parser.isSet(version))
    {
        std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
                    qPrintable(QCoreApplication::applicationVersion()));
        line.exitNow = true;
    }
    return line;
}

// Whether every option the parser did not know is one QApplication takes itself (-platform,
// -style ...): those are read again once the application object has removed them.
bool OnlyQtOptionsUnknown(const QCommandLineParser& parser)
{
    static const QStringList kQtOptions = {
        QStringLiteral("platform"),     QStringLiteral("platformpluginpath"),
        QStringLiteral("platformtheme"), QStringLiteral("plugin"),
        QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowicon"),
        QStringLiteral("qwindowtitle"), QStringLiteral("reverse"),
        QStringLiteral("session"),      QStringLiteral("style"),
        QStringLiteral("stylesheet"),   QStringLiteral("widgetcount"),
        QStringLiteral("display"),      QStringLiteral("geometry"),
        QStringLiteral("title"),        QStringLiteral("name"),
        QStringLiteral("nograb"),       QStringLiteral("dograb"),
        QStringLiteral("sync"),         QStringLiteral("qmljsdebugger"),
    };
    const QStringList unknown = parser.unknownOptionNames();
    if (unknown.isEmpty())
        return false; // a known option with its value missing, or the like
    for (const QString& name : unknown)
        if (!kQtOptions.contains(name))
            return false;
    return true;
}

// Practice (--simulate) and the tour (--tour DIR) write apart from the user's own records:
// practice into a profile kept from one practice run to the next, the tour into DIR/profile,
// emptied first. 0, or the exit status when the tour's profile cannot be had.
int InstallModeProfile(const QCommandLineParser& parser)
{
    const QString tourOption = QString::fromLatin1(dorvane::tour::kTourOption);
    if (parser.isSet(tourOption))
    {
        const QString folder = TourProfileFolder(parser.value(tourOption));
        QString refusal;
        switch (PrepareTourProfile(folder))
        {
        case TourProfileResult::Ready:
            InstallProfile(ProfileIn(ProfileKind::Tour, folder));
            return 0;
        case TourProfileResult::NotEmptied:
            refusal = Tr::tr("Обход окон не начат: каталог %1 прежнего обхода не удалось "
                             "очистить.")
                          .arg(folder);
            break;
        case TourProfileResult::NotMade:
            refusal = Tr::tr("Обход окон не начат: не удалось создать каталог %1.").arg(folder);
            break;
        }
        std::fprintf(stderr, "%s\n", qPrintable(refusal));
        return dorvane::tour::kExitTourFailed;
    }
    if (parser.isSet(QString::fromLatin1(kSimulateOption)))
        InstallProfile(ProfileIn(ProfileKind::Practice, PracticeProfileFolder()));
    return 0;
}

int RefuseCommandLine(const QCommandLineParser& parser)
{
    std::fprintf(stderr, "%s\n%s\n", qPrintable(parser.errorText()),
                 qPrintable(Tr::tr("Справка: dorvane --help")));
    return 2;
}

// The values of the settings file that were not used, as the main window says them: in the
// log's words, or in English.
QString CorrectionsShown(const std::vector<SettingCorrection>& corrections, const std::string& file)
{
    if (InstalledLanguage() != Language::English)
        return QString::fromStdString(CorrectionsText(corrections, file));
    QStringList values;
    for (const SettingCorrection& c : corrections)
        values << Tr::tr("%1=%2 (используется %3)")
                      .arg(QString::fromStdString(c.name), QString::fromStdString(c.stored),
                           QString::fromStdString(c.used));
    return Tr::tr("Файл настроек %1: не подходят и не используются значения "
                  "%2")
        .arg(QString::fromStdString(file), values.join(QStringLiteral(", ")));
}

// The values of the settings file that were not used: each in the log, all together beneath
// the main window's pages (twenty weights must not make the window taller than the screen).
void SayCorrections(const std::vector<SettingCorrection>& corrections, const SettingsStore& store,
                    WindowNotices& notices)
{
    if (corrections.empty())
        return;
    const std::string file = store.FilePath().toStdString();
    for (const SettingCorrection& correction : corrections)
        InstalledEventLog().WriteText(correction.Text(file));
    notices.Post(CorrectionsShown(corrections, file));
}

// The link reaches the log, the windows and the user through these; what comes from its
// worker thread is only posted to the interface thread.
HartLink::Hooks LinkHooks(ChangeRecord& changes)
{
    HartLink::Hooks hooks;
    hooks.log = [](const LinkEvent& event) { InstalledEventLog().WriteText(LinkLogLine(event)); };
    hooks.firmwareNotice = [](const OldFirmwareNotice& notice, std::function<void()> acknowledge)
    {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [notice, acknowledge]
            {
                ShowFirmwareNotice(notice);
                acknowledge();
            },
            Qt::QueuedConnection);
    };
    LinkWatcher::Tell(hooks);
    hooks.jobFinished = [&changes](const JobReport& report) { changes.Add(report); };
    return hooks;
}

// The saved port and polling address, handed to the link for its first connect; a value that
// makes no sense is said and not used.
void UseSavedPlace(HartLink& link, WindowNotices& notices)
{
    const SettingsStore store = SettingsStore::ProgramSettings();
    const auto read = [&store, &notices](const char* name)
    {
        std::vector<SettingCorrection> corrections;
        const std::uint32_t value = store.ReadLinkSetting(name, corrections);
        SayCorrections(corrections, store, notices);
        return value;
    };
    link.SetPortNumber(read(HartLink::kPortSetting));
    link.SetPollingAddress(read(HartLink::kAddressSetting));
}

// The port and polling address the link used last, for the next run (a device given by its
// path alone leaves the saved number as it was).
void SavePlace(const HartLink& link)
{
    const SettingsStore store = SettingsStore::ProgramSettings();
    store.WriteSettingInt(HartLink::kPortSetting, static_cast<std::int32_t>(link.PortNumber()));
    store.WriteSettingInt(HartLink::kAddressSetting,
                          static_cast<std::int32_t>(link.PollingAddress()));
}

void StartLog()
{
    InstalledEventLog().Start(DocumentsFolder().toStdString(),
                              [](const std::string& folder)
                              {
                                  QMessageBox::warning(nullptr,
                                                       QGuiApplication::applicationDisplayName(),
                                                       LogFolderErrorText(folder));
                              });
}

// What the application object does once every program-wide object exists: run the main window
// until it ends.
int RunProgram(HartLink& link, const QCommandLineParser& parser, WindowNotices& notices)
{
    LinkWatcher watcher(link);
    MainWindow window(link, watcher);
    // Nobody at the machine: the text cursor stops blinking, and the program sleeps.
    const CursorRest cursorRest;
    notices.Attach(&window);
    // --port: this device instead of the saved port, for this run only.
    const QString port = parser.value(QStringLiteral("port"));
    if (!port.isEmpty())
        window.UseDevicePath(port);
    ApplyExtraOptions(parser, window);

    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &window,
                     [&window](int signalNumber)
                     {
                         InstalledEventLog().Write("Получен сигнал %d: программа завершается",
                                                   signalNumber);
                         window.EndNow();
                     });
    window.exec();
    SavePlace(link);
    // The link lets its port go before the window and a simulated gauge with it: a port closed
    // under the link would be logged as lost.
    link.Shutdown();
    notices.Attach(nullptr);
    // A tour that failed, or a simulated gauge that did not start, ends the program non-zero.
    return SimulatedModeExitStatus();
}

// What the main window says of a change record that cannot be written: the record's Russian
// text as the log has it, or its English.
QString ChangesNotWrittenShown(const LogWriteFailure& failure, const std::string& path,
                               const std::string& text)
{
    if (InstalledLanguage() != Language::English)
        return QString::fromStdString(text);
    QString why = QString::fromStdString(failure.reason);
    if (!path.empty())
        why += QStringLiteral(" (%1)").arg(QString::fromStdString(path));
    return Tr::tr("Файл изменений не записывается: %1").arg(why);
}

} // namespace
} // namespace dorvane::app

using namespace dorvane::app;

int main(int argc, char* argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("dorvane"));
    // --version gives the whole version, as the package and the client do; the log, the title
    // and the about box keep their "0.5" (GetProgramVersion).
    QCoreApplication::setApplicationVersion(QStringLiteral(DORVANE_VERSION_STRING));
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    // A bad --lang is said in the system's language.
    const Language language = ChooseLanguage(LanguageOption(arguments)).value_or(SystemLanguage());
    bool parsed = false;
    {
        // The command line's texts, translated: an application object that needs no display.
        QCoreApplication early(argc, argv);
        InstallTranslators(language);
        const CommandLine line = ReadCommandLine(parser, arguments);
        if (line.exitNow)
            return line.exitStatus;
        if (!line.parsed && !OnlyQtOptionsUnknown(parser))
            return RefuseCommandLine(parser); // said before Qt looks for a display
        parsed = line.parsed;
        // Before anything is read or written: the settings, the log.
        if (const int refused = InstallModeProfile(parser); refused != 0)
            return refused;
    }

    // What the main window must say of the program itself; outlives the log, which posts here.
    WindowNotices notices;
    // 1. The event log: started once the application object can show its folder error. An
    // entry that cannot be written is said once, beneath the main window's pages.
    EventLog log;
    InstallEventLog(&log);
    log.SetWriteFailureNotice([&log, &notices](const LogWriteFailure& failure)
                              { notices.Post(LogNotWrittenText(failure, log.LogPath())); });
    // 2. The calibration settings, read from the settings store.
    CalibrationSettings settings;
    const SettingsStore store = SettingsStore::ProgramSettings();
    const std::vector<SettingCorrection> corrections = store.LoadCalibrationSettings(settings);
    InstallCalibrationSettings(&settings);
    // 3. The application object.
    QApplication app(argc, argv);
    InstallTranslators(language);
    if (!parsed && !parser.parse(QCoreApplication::arguments()))
        return RefuseCommandLine(parser);
    StartLog();
    SayCorrections(corrections, store, notices);
    // The record of every change made to a gauge, beside the log; a file that cannot be
    // written is said once, in the log and beneath the main window's pages.
    ChangeRecord changes("dorvane");
    changes.SetWriteFailureNotice(
        [&notices](const LogWriteFailure& failure, const std::string& path)
        {
            const std::string text = ChangesNotWrittenText(failure, path);
            InstalledEventLog().WriteText(text);
            notices.Post(ChangesNotWrittenShown(failure, path, text));
        });
    changes.Start(ChangeRecordFolder(InstalledEventLog().LogPath()));
    // 4. The link, with the saved port and polling address.
    HartLink link(LinkHooks(changes));
    UseSavedPlace(link, notices);

    return RunProgram(link, parser, notices);
}

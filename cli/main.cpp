// dorvane-cli: the gauge from the command line, through the same link engine as the
// desktop program, writing the same event log. Port and address saved by the desktop
// program are read as defaults but never changed.

#include "records/ChangeRecord.h"
#include "records/RecordJson.h"
#include "core/EventLog.h"
#include "base/InputFile.h"
#include "core/Language.h"
#include "core/LinkTexts.h"
#include "core/Profile.h"
#include "core/SettingsStore.h"
#include "calib/SavedCalibration.h"
#include "cli/CertificateCommand.h"
#include "cli/CliOptions.h"
#include "cli/CliSession.h"
#include "cli/ImageJson.h"
#include "cli/RecordCommands.h"
#include "cli/ScanCommand.h"
#include "cli/StatusLines.h"
#include "dorvane_version.h"
#include "link/CommandSet.h"
#include "link/HartLink.h"
#include "base/TextFormat.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

using namespace dorvane::base;
using namespace dorvane::calib;
using namespace dorvane::cli;
using namespace dorvane::core;
using namespace dorvane::link;
using namespace dorvane::records;

namespace
{
std::atomic<bool> gInterrupted{false};

constexpr std::size_t kParamsFileLimit = 64 * 1024;

// The write end wakes the watch (WatchEndingSignals) from the signal handler.
int gSignalPipe[2] = {-1, -1};

// How long the work in hand has to end by itself after an ending signal.
constexpr auto kEndingGrace = std::chrono::milliseconds(500);

extern "C" void OnSignal(int)
{
    gInterrupted = true;
    const int saved = errno;
    if (gSignalPipe[1] >= 0)
    {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = write(gSignalPipe[1], &byte, 1);
    }
    errno = saved;
}

// The watch's thread: waits for the first ending signal, then for the grace, then ends.
void WatchForEnding()
{
    char byte = 0;
    for (;;)
    {
        const ssize_t n = read(gSignalPipe[0], &byte, 1);
        if (n == 1)
            break;
        if (n == 0 || errno != EINTR)
            return;
    }
    std::this_thread::sleep_for(kEndingGrace);
    constexpr char kSaid[] = "dorvane-cli: interrupted; the work in hand is abandoned\n";
    [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, kSaid, sizeof kSaid - 1);
    _exit(CliExit::Interrupted);
}

// Not all work looks at the flag: laying out a certificate's pages runs in library code that
// never does. Such work is ended from outside: the watch waits for the first
// ending signal, gives the run kEndingGrace to end by itself, and then ends the process with
// 130. The kernel closes the port with the process (its exclusive flag and its lock go with
// the descriptor), and output files only take their names when whole (QSaveFile), so nothing
// half-written is left under a name that says it is done.
void WatchEndingSignals()
{
    if (pipe2(gSignalPipe, O_CLOEXEC) != 0)
        return;
    fcntl(gSignalPipe[1], F_SETFL, fcntl(gSignalPipe[1], F_GETFL) | O_NONBLOCK);
    // The watch takes no signals itself, so a blocking call elsewhere is the one interrupted.
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&ending, signal);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &ending, &previous);
    try
    {
        std::thread(WatchForEnding).detach();
    }
    catch (const std::system_error&)
    {
        // No thread to spare: the run still ends where it looks at the flag.
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// Ctrl+C, SIGTERM and SIGHUP (the terminal closed) all end the run the same way: the waiting
// loop sees the flag, the link closes the port (clearing its exclusive flag) and the client
// exits with 130; work that does not look at the flag is ended by the watch. No SA_RESTART: a
// blocking call gives way at once.
void CatchEndingSignals()
{
    WatchEndingSignals();
    struct sigaction action
    {
    };
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
    {
        // A signal ignored by whoever started us stays ignored (nohup, a background job).
        struct sigaction previous
        {
        };
        if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &action, nullptr);
    }
    // Output piped into a program that quits early (| head) must not kill us with the port
    // still open and exclusive: the write fails, and that is reported.
    std::signal(SIGPIPE, SIG_IGN);
}

// Everything on stdout goes through here, so a full disk or a closed pipe is never an exit 0
// with the output lost.
bool WriteOutput(const char* text, std::size_t size)
{
    errno = 0;
    if (std::fwrite(text, 1, size, stdout) == size && std::fflush(stdout) == 0)
        return true;
    const int error = errno;
    std::fprintf(stderr, "dorvane-cli: the output could not be written: %s\n",
                 error != 0 ? std::strerror(error) : "write error");
    return false;
}

bool Print(const QJsonObject& json)
{
    const QByteArray text = QJsonDocument(json).toJson(QJsonDocument::Indented);
    return WriteOutput(text.constData(), static_cast<std::size_t>(text.size()));
}

QJsonObject Connection(const HartLink& link)
{
    return QJsonObject{{"port", QString::fromStdString(link.DevicePath())},
                       {"pollingAddress", static_cast<qint64>(link.PollingAddress())}};
}

void Merge(QJsonObject& into, const QJsonObject& from)
{
    for (auto it = from.begin(); it != from.end(); ++it)
        into.insert(it.key(), it.value());
}

std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// The parameters object of a JSON file, checked (names and numbers) before the gauge is
// touched. Returns a status other than Success when the run must end.
int ReadParamsFile(const std::string& path, QJsonObject& json)
{
    std::string content;
    std::string error;
    switch (ReadInputFile(path, kParamsFileLimit, gInterrupted, content, error))
    {
    case InputFileResult::Read:
        break;
    case InputFileResult::Interrupted:
        return CliExit::Interrupted;
    case InputFileResult::Failed:
        std::fprintf(stderr, "dorvane-cli: %s\n", error.c_str());
        return CliExit::Usage;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(
        QByteArray(content.data(), static_cast<qsizetype>(content.size())), &parseError);
    if (doc.isNull() || !doc.isObject())
    {
        std::fprintf(stderr, "dorvane-cli: %s: %s\n", path.c_str(),
                     doc.isNull() ? parseError.errorString().toStdString().c_str()
                                  : "not a JSON object");
        return CliExit::Usage;
    }
    json = doc.object();
    DeviceParams check{};
    if (!ParamsFromJson(json, check, error))
    {
        std::fprintf(stderr, "dorvane-cli: %s: %s\n", path.c_str(), error.c_str());
        return CliExit::Usage;
    }
    if (json.isEmpty())
    {
        std::fprintf(stderr, "dorvane-cli: %s gives no parameter; nothing is written\n",
                     path.c_str());
        return CliExit::Usage;
    }
    return CliExit::Success;
}

// Marks what the output holds but was not read in this connection; Unread when anything was.
int MarkUnread(const HartLink& link, const PrintedParts& printed, QJsonObject& out)
{
    const std::vector<std::string> unread =
        UnreadParts(link.PartsRead(), link.ImageCopy(), printed);
    if (unread.empty())
        return CliExit::Success;
    QJsonArray names;
    for (const std::string& name : unread)
        names.append(QString::fromStdString(name));
    out.insert("unread", names);
    std::fprintf(stderr,
                 "dorvane-cli: not read from the gauge in this connection: %s (the output "
                 "shows what the program holds instead; see \"unread\")\n",
                 Joined(unread).c_str());
    return CliExit::Unread;
}

// What the gauge holds that does not add up, under "notes" and on stderr (the values are
// printed as they are).
void NoteOddities(const DeviceImage& image, const ImageParts& read, QJsonObject& out)
{
    QJsonArray notes;
    const auto note = [&notes](const char* name, const std::string& text)
    {
        notes.append(name);
        std::fprintf(stderr, "dorvane-cli: %s\n", text.c_str());
    };
    const CalibrationBlock& b = image.calibration;
    const int count = std::min<int>(b.pointCount, kPointCapacity);
    if (read.calibration && b.pointCount > kPointCapacity)
        note("pointCountOver40", FormatText("the calibration block counts %d points; the gauge "
                                            "holds at most 40, and 40 are printed",
                                            int(b.pointCount)));
    if (read.calibration && read.PointsRead(count) &&
        !CoefficientsMatchPoints(b, image.points, count))
        note("calibrationLooksIncomplete",
             "the calibration's coefficients are not those its points give: a save may have "
             "been cut short; save the calibration again");
    if (read.tagDescriptorDate && !IsCalendarDate(image.date))
        note("dateOutOfRange", "the gauge's date " + DateText(image.date) + " is not a date");
    if (read.calibration && count > 0 &&
        !IsCalendarDate(b.calibDay, b.calibMonth, int(b.calibYear) + 1900))
        note("calibrationDateOutOfRange",
             FormatText("the calibration date %02d.%02d.%04d is not a date", int(b.calibDay),
                        int(b.calibMonth), int(b.calibYear) + 1900));
    if (!notes.isEmpty())
        out.insert("notes", notes);
}

// The worse of two outcomes: a refused write before an unconfirmed one before unread parts
// before success.
int Worse(int a, int b)
{
    for (int worst : {CliExit::WriteRefused, CliExit::NotConfirmed})
        if (a == worst || b == worst)
            return worst;
    return a != CliExit::Success ? a : b;
}

// How a write job ended, under "write" in out and on stderr when it was not confirmed.
int ReportJob(const JobReport& report, QJsonObject& out)
{
    QJsonObject write{{"outcome", JobOutcomeName(report.outcome)}};
    if (report.reason != WriteReason::None)
        write.insert("reason", QString::fromStdString(WriteReasonRussian(report.reason)));
    QJsonArray differing;
    for (const std::string& name : report.differing)
        differing.append(QString::fromStdString(name));
    if (!differing.isEmpty())
        write.insert("differing", differing);
    if (!report.refusals.empty())
        write.insert("refusedWrites", RefusalsJson(report.refusals));
    out.insert("write", write);
    switch (report.outcome)
    {
    case JobOutcome::Confirmed:
        return CliExit::Success;
    case JobOutcome::Refused:
        for (const WriteRefusal& r : report.refusals)
            std::fprintf(stderr,
                         "dorvane-cli: the gauge refused command %u with response code %u; "
                         "that write did not happen\n",
                         static_cast<unsigned>(r.command), static_cast<unsigned>(r.code));
        return CliExit::WriteRefused;
    default:
        std::fprintf(stderr, "dorvane-cli: the write was not confirmed (%s)%s%s\n",
                     JobOutcomeName(report.outcome),
                     report.differing.empty() ? "" : "; still different: ",
                     Joined(report.differing).c_str());
        return CliExit::NotConfirmed;
    }
}

int Run(const CliOptions& options, HartLink& link, StatusLines& statusLines)
{
    CliSession session(link, statusLines, options.waitSeconds, gInterrupted);
    QJsonObject out = Connection(link);
    int code = CliExit::Success;
    int outcome = CliExit::Success; // refused writes and unread parts, once the run is through
    switch (options.action)
    {
    case CliOptions::Action::Identify:
    {
        code = session.ConnectAndIdentify();
        if (code != CliExit::Success)
            return code;
        Merge(out, IdentificationJson(link.ImageCopy()));
        outcome = MarkUnread(link, {.identification = true}, out);
        break;
    }
    case CliOptions::Action::Dump:
    {
        code = session.ConnectAndRead();
        if (code != CliExit::Success)
            return code;
        outcome = PrintRecord(link, out);
        NoteOddities(link.ImageCopy(), link.PartsRead(), out);
        break;
    }
    case CliOptions::Action::Backup:
    case CliOptions::Action::Compare:
    case CliOptions::Action::Restore:
    {
        const CommandEnd end = RunRecordCommand(options, link, session, gInterrupted, out);
        if (!end.print)
            return end.code;
        outcome = end.code;
        break;
    }
    case CliOptions::Action::WriteParams:
    {
        // Absent fields keep what the gauge holds, so the parameters are read first.
        QJsonObject given;
        code = ReadParamsFile(options.argument, given);
        if (code != CliExit::Success)
            return code;
        code = session.ConnectAndRead();
        if (code != CliExit::Success)
            return code;
        const std::vector<std::string> missing = ParamsMissingFrom(given);
        if (!link.PartsRead().params && !missing.empty())
        {
            // The image holds no parameters of this gauge: the absent fields would be
            // filled with whatever it happens to hold.
            std::fprintf(stderr,
                         "dorvane-cli: the gauge's parameters could not be read in this "
                         "connection, so the fields missing from %s (%s) have no value to "
                         "keep; give all seven to write them. Nothing was written.\n",
                         options.argument.c_str(), Joined(missing).c_str());
            return CliExit::Unread;
        }
        std::string error;
        DeviceParams params = link.ImageCopy().params;
        ParamsFromJson(given, params, error);
        JobReport report;
        code = session.FinishJob(link.WriteParams(params), report);
        if (code != CliExit::Success)
            return code;
        outcome = ReportJob(report, out);
        out.insert("params", ParamsJson(link.ImageCopy().params));
        outcome = Worse(outcome, MarkUnread(link, {.params = true}, out));
        break;
    }
    case CliOptions::Action::WriteMessage:
    {
        if (!MessageIsPlainAscii(options.argument))
            std::fprintf(stderr,
                         "dorvane-cli: the gauge's message holds only letters (sent as capitals), "
                         "digits, blanks and ASCII signs; ` { | } ~, control characters and "
                         "characters outside ASCII are written as '?'\n");
        code = session.ConnectAndRead();
        if (code != CliExit::Success)
            return code;
        JobReport report;
        code = session.FinishJob(link.WriteMessage(options.argument), report);
        if (code != CliExit::Success)
            return code;
        outcome = ReportJob(report, out);
        out.insert("message", QString::fromStdString(MessageText(link.ImageCopy())));
        outcome = Worse(outcome, MarkUnread(link, {.message = true}, out));
        break;
    }
    case CliOptions::Action::SetAddress:
    {
        code = session.ConnectAndRead();
        if (code != CliExit::Success)
            return code;
        // As the setup page does it: command 6 to the identified gauge, then the gauge read
        // again at its new address, which must be the same gauge.
        JobReport report;
        code = session.FinishJob(link.ChangeAddress(options.newAddress), report);
        if (code != CliExit::Success)
            return code;
        outcome = ReportJob(report, out);
        Merge(out, Connection(link));
        if (report.outcome == JobOutcome::Confirmed)
        {
            Merge(out, IdentificationJson(link.ImageCopy()));
            outcome = Worse(outcome, MarkUnread(link, {.identification = true}, out));
        }
        break;
    }
    case CliOptions::Action::Scan:
    {
        // The link never opens the port here: the scan does, on its own.
        out.remove("pollingAddress");
        if (link.DevicePath().empty())
        {
            std::fprintf(stderr,
                         "dorvane-cli: no serial device for port number %u; give --port PATH or "
                         "--port-number N (see --help)\n",
                         static_cast<unsigned>(link.PortNumber()));
            return CliExit::PortError;
        }
        outcome = RunScan(link.DevicePath(), options.scanAll, gInterrupted, out);
        if (outcome != CliExit::Success && outcome != CliExit::GaugeSilent)
            return outcome;
        break;
    }
    case CliOptions::Action::Certificate:
        break; // made before the link exists
    }
    return Print(out) ? outcome : CliExit::Usage;
}
} // namespace

int main(int argc, char** argv)
{
    std::string error;
    const std::optional<CliOptions> options = ParseCliOptions(argc, argv, error);
    if (!options)
    {
        std::fprintf(stderr, "dorvane-cli: %s\n\n%s", error.c_str(), kCliUsage);
        return CliExit::Usage;
    }
    CatchEndingSignals();
    if (options->showHelp)
        return WriteOutput(kCliUsage, std::strlen(kCliUsage)) ? CliExit::Success : CliExit::Usage;
    if (options->showVersion)
    {
        const std::string version = std::string("dorvane-cli ") + DORVANE_VERSION_STRING + "\n";
        return WriteOutput(version.data(), version.size()) ? CliExit::Success : CliExit::Usage;
    }

    // The certificate needs no gauge, only its own application object (Qt Gui).
    if (options->action == CliOptions::Action::Certificate)
        return RunCertificate(*options, argc, argv, gInterrupted);

    QCoreApplication app(argc, argv);
    // The link's texts on stderr in the technician's language (the windows' rule); Russian,
    // the sources' own, needs nothing put in: the lines stay byte for byte as they are.
    const Language language =
        ChooseLanguage(QString::fromStdString(options->language.value_or(""))).value();
    if (language == Language::English && !InstallTranslators(language))
        std::fprintf(stderr, "dorvane-cli: the English texts could not be loaded; the link's "
                             "texts stay Russian\n");

    // Program-wide objects in their order: the event log, the settings, the link.
    EventLog log;
    InstallEventLog(&log);
    // Once, on the first entry that cannot be written; the run goes on without the log.
    log.SetWriteFailureNotice(
        [&log](const std::string& reason)
        {
            std::fprintf(stderr,
                         "dorvane-cli: the event log %s cannot be written (%s); going on "
                         "without it\n",
                         log.LogPath().c_str(), reason.c_str());
        });
    // The real profile's: the client has no practice of its own.
    log.Start(DocumentsFolder().toStdString(), [](const std::string& folder)
              { std::fprintf(stderr, "%s\n", LogFolderErrorText(folder).toStdString().c_str()); });

    // Every write to a gauge goes into the record of changes beside the log; a record that
    // cannot be written is said once, and the run goes on.
    ChangeRecord changes("dorvane-cli");
    changes.SetWriteFailureNotice(
        [](const LogWriteFailure& failure, const std::string& path)
        {
            std::fprintf(stderr,
                         "dorvane-cli: the record of changes %s cannot be written (%s); going on "
                         "without it\n",
                         path.empty() ? kChangesFileName : path.c_str(), failure.reason.c_str());
        });
    changes.Start(ChangeRecordFolder(log.LogPath()));

    const SettingsStore settings = SettingsStore::ProgramSettings();
    StatusLines statusLines;
    HartLink::Hooks hooks;
    hooks.log = [](const LinkEvent& event)
    { InstalledEventLog().Write("%s", LinkLogLine(event).c_str()); };
    hooks.statusChanged = [&statusLines](LinkStatus) { statusLines.Update(); };
    hooks.firmwareNotice = [](const OldFirmwareNotice& notice, std::function<void()> acknowledge)
    {
        std::fprintf(stderr, "%s\n", OldFirmwareText(notice).toStdString().c_str());
        acknowledge();
    };
    hooks.jobFinished = [&changes](const JobReport& report) { changes.Add(report); };

    int code;
    {
        HartLink link(hooks);
        // The desktop program's saved port and address, read and never saved here.
        link.SetPortNumber(
            static_cast<std::uint32_t>(settings.ReadSettingInt(HartLink::kPortSetting)));
        link.SetPollingAddress(
            static_cast<std::uint32_t>(settings.ReadSettingInt(HartLink::kAddressSetting)));
        if (options->devicePath)
            link.SetDevicePath(*options->devicePath);
        if (options->portNumber)
            link.SetPortNumber(*options->portNumber);
        if (options->address)
        {
            link.SetPollingAddress(*options->address);
        }
        else if (link.PollingAddress() > kMaxPollingAddress)
        {
            // A HART polling address is 0..63; anything else saved is not an address at all.
            std::fprintf(stderr,
                         "dorvane-cli: the saved polling address %lld is not one of 0..63; "
                         "using 0 (give --address A for another)\n",
                         static_cast<long long>(static_cast<std::int32_t>(link.PollingAddress())));
            link.SetPollingAddress(0);
        }
        statusLines.Attach(&link);
        code = Run(*options, link, statusLines);
        statusLines.Attach(nullptr);
        link.Shutdown();
    }
    return code;
}

/*
 * Makes a calibration certificate PDF from two JSON dumps of one gauge, the as-found state and the
 * as-left state. RunCertificate reads and compares both dumps, then gets the technician, place and
 * customer from options or from questions on a terminal, and fills a CertificateInput. It checks
 * that input's text lengths, saves those three answers as the last values, writes the PDF, and
 * prints the PDF's path and number as JSON on standard output. Every failure prints a reason on
 * standard error and returns a CliExit code. An interruption flag is checked while reading, asking
 * and writing, and turns into CliExit::Interrupted.
 */
#include "cli/CertificateCommand.h"

#include "base/InputFile.h"
#include "core/SettingsStore.h"
#include "certificate/CertificatePdf.h"
#include "cli/DumpCalibration.h"
#include "base/TextFormat.h"

#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

namespace dorvane::cli
{

namespace
{
// This is the most bytes a dump may have, handed to ReadInputFile.
constexpr std::size_t kDumpFileLimit = 1024 * 1024;

// Reads a dump; false after saying why.
bool ReadDump(const std::string& path, const std::atomic<bool>& interrupted, DumpedGauge& gauge,
              int& status)
{
    std::string content;
    std::string error;
    // Each failing outcome sets status before returning false, so the caller can return that
    // status as it is.
    switch (base::ReadInputFile(path, kDumpFileLimit, interrupted, content, error))
    {
    case base::InputFileResult::Read:
        break;
    case base::InputFileResult::Interrupted:
        status = CliExit::Interrupted;
        return false;
    case base::InputFileResult::Failed:
        std::fprintf(stderr, "dorvane-cli: %s\n", error.c_str());
        status = CliExit::Usage;
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(
        QByteArray(content.data(), static_cast<qsizetype>(content.size())), &parseError);
    if (!doc.isObject() || !DumpedGaugeFromJson(doc.object(), gauge, error))
    {
        // One message serves three failures. It gives the parse error when the text is not JSON, a
        // fixed text when it is JSON but not an object, and otherwise the reason
        // DumpedGaugeFromJson gave.
        std::fprintf(stderr, "dorvane-cli: %s: %s\n", path.c_str(),
                     doc.isNull()      ? parseError.errorString().toStdString().c_str()
                     : !doc.isObject() ? "not a JSON object"
                                       : error.c_str());
        status = CliExit::Usage;
        return false;
    }
    return true;
}

// Only Given can bring in the last value: with None or TooLong the stored value is never used.
enum class Answer
{
    Given,
    None,    // the input ended, or was interrupted
    TooLong, // longer than a settings text may be
};

// One line from standard input without its line end. Reading stops once the line is longer
// than any answer is let be, so an endless line is neither kept nor waited for.
Answer AskLine(const char* question, const std::atomic<bool>& interrupted, std::string& answer)
{
    // Four bytes a character at most in UTF-8, and a line end.
    constexpr std::size_t kMostBytes = 4 * core::kSettingTextLimit + 2;
    // The question goes to standard error, which keeps standard output for the JSON result.
    std::fputs(question, stderr);
    std::fflush(stderr);
    answer.clear();
    for (;;)
    {
        // errno is cleared before each read, so an EINTR seen at EOF belongs to this fgetc.
        errno = 0;
        const int c = std::fgetc(stdin);
        if (c == EOF)
        {
            // If a signal broke the read but did not set the flag, the error state is cleared and
            // reading goes on. If the flag is set, or the input really ended or failed, the answer
            // is None.
            if (errno == EINTR && !interrupted)
            {
                std::clearerr(stdin);
                continue;
            }
            return Answer::None;
        }
        if (c == '\n')
            break;
        answer += static_cast<char>(c);
        // Bytes are counted while reading, so an overlong line stops here without the rest being
        // read. A 100-character limit would allow 402 bytes, and the 403rd byte would end the
        // read.
        if (answer.size() > kMostBytes)
            return Answer::TooLong;
    }
    // A CR left before the LF is dropped before trimming.
    if (!answer.empty() && answer.back() == '\r')
        answer.pop_back();
    // Trimming through QString removes Unicode white space as well as ASCII.
    answer = QString::fromStdString(answer).trimmed().toStdString();
    // The final check counts UTF-8 characters after trimming: "Ёлка" is 4 characters but 8 bytes.
    return base::Utf8CharacterCount(answer) <= static_cast<std::size_t>(core::kSettingTextLimit)
               ? Answer::Given
               : Answer::TooLong;
}

// Who did the work, where and for whom: given as options, or asked on a terminal with the last
// value shown, which an empty answer keeps. Nothing is saved here (KeepLastValues).
int PeopleAndPlace(const CliOptions& options, const std::atomic<bool>& interrupted,
                   certificate::CertificateInput& input)
{
    const core::SettingsStore settings = core::SettingsStore::ProgramSettings();
    // Each row gives the settings name, the option named in messages, the question, the option as
    // given, and where the result goes.
    const struct
    {
        const char* name;
        const char* option;
        const char* question;
        const std::optional<std::string>* given;
        std::string* value;
    } asked[] = {
        {core::kCertificateTechnicianValue, "--technician", "Technician's name for the certificate",
         &options.technician, &input.technician},
        {core::kCertificatePlaceValue, "--place", "Place of the work (site, tank)", &options.place,
         &input.place},
        {core::kCertificateCustomerValue, "--customer", "Customer (owner of the gauge)",
         &options.customer, &input.customer},
    };
    const std::string file = settings.FilePath().toStdString();
    // Without a terminal nothing is asked and no old value is taken on trust: the missing
    // options are named.
    if (!isatty(STDIN_FILENO))
    {
        std::string missing;
        // This names every missing option at once, comma-separated, such as "--place, --customer".
        for (const auto& a : asked)
            if (!*a.given)
                missing += std::string(missing.empty() ? "" : ", ") + a.option;
        if (!missing.empty())
        {
            std::fprintf(stderr,
                         "dorvane-cli: standard input is not a terminal, so nothing can be asked; "
                         "give %s (no certificate is made)\n",
                         missing.c_str());
            return CliExit::Usage;
        }
    }
    for (const auto& a : asked)
    {
        // A given option is used without asking, even on a terminal. An option that trims to empty
        // is refused.
        if (*a.given)
        {
            *a.value = QString::fromStdString(**a.given).trimmed().toStdString();
            if (a.value->empty())
            {
                std::fprintf(stderr, "dorvane-cli: %s is empty; no certificate is made\n",
                             a.option);
                return CliExit::Usage;
            }
            continue;
        }
        std::vector<core::SettingCorrection> corrections;
        const std::string last = settings.ReadSettingText(a.name, corrections);
        // A stored value that is too long is reported, but asking still goes on.
        if (!corrections.empty())
            std::fprintf(stderr,
                         "dorvane-cli: the settings file %s: %s is longer than %d characters; it "
                         "is not used\n",
                         file.c_str(), a.name, core::kSettingTextLimit);
        // The last value is offered in brackets, as in "Place of the work (site, tank) [Tank 2]:
        // ".
        const std::string question =
            last.empty() ? std::string(a.question) + ": "
                         : std::string(a.question) + " [" + last + "]: ";
        const Answer answer = AskLine(question.c_str(), interrupted, *a.value);
        // The flag is checked before the answer, so an interruption takes precedence over whatever
        // AskLine returned.
        if (interrupted)
            return CliExit::Interrupted;
        if (answer == Answer::TooLong)
        {
            std::fprintf(stderr,
                         "\ndorvane-cli: the answer is longer than %d characters; no certificate "
                         "is made\n",
                         core::kSettingTextLimit);
            return CliExit::Usage;
        }
        // An empty answer keeps the last value.
        if (answer == Answer::Given && a.value->empty())
            *a.value = last;
        // Still empty here means there was no answer and no last value to fall back on.
        if (a.value->empty())
        {
            std::fprintf(stderr,
                         "\ndorvane-cli: a certificate names the technician, the place and the "
                         "customer; answer the question or give %s\n",
                         a.option);
            return CliExit::Usage;
        }
    }
    // Laboratory and signatory come only from options and are never asked or saved. When given
    // they are trimmed, and an empty one is not refused.
    if (options.laboratory)
        input.laboratory = QString::fromStdString(*options.laboratory).trimmed().toStdString();
    if (options.signatory)
        input.signatory = QString::fromStdString(*options.signatory).trimmed().toStdString();
    // Ambient conditions pass through as given, unchecked here.
    input.ambientTemperature = options.ambientTemperature;
    input.ambientHumidity = options.humidity;
    return CliExit::Success;
}
// The technician, the place and the customer become the last values, once the certificate is
// known to be made of them: a refusal leaves the settings as they were.
void KeepLastValues(const certificate::CertificateInput& input)
{
    const core::SettingsStore settings = core::SettingsStore::ProgramSettings();
    const std::string file = settings.FilePath().toStdString();
    const std::pair<const char*, const std::string*> kept[] = {
        {core::kCertificateTechnicianValue, &input.technician},
        {core::kCertificatePlaceValue, &input.place},
        {core::kCertificateCustomerValue, &input.customer},
    };
    // Each value is written on its own; a failed write is reported but does not stop the
    // certificate.
    for (const auto& [name, value] : kept)
        if (!settings.WriteSettingText(name, *value))
            std::fprintf(stderr, "dorvane-cli: %s could not be saved in %s as the last value\n",
                         name, file.c_str());
}
} // namespace

int RunCertificate(const CliOptions& options, int& argc, char** argv,
                   const std::atomic<bool>& interrupted)
{
    // A PDF needs fonts but no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    int status = CliExit::Success;
    DumpedGauge found;
    DumpedGauge left;
    // The as-left dump is not read if the as-found dump fails. Either failure leaves its reason in
    // status.
    if (!ReadDump(options.asFoundPath, interrupted, found, status) ||
        !ReadDump(options.asLeftPath, interrupted, left, status))
        return status;
    // This is checked before any question, so a mismatched pair of dumps asks nothing.
    if (!SameGauge(found.identity, left.identity))
    {
        std::fprintf(stderr,
                     "dorvane-cli: %s and %s are not of the same gauge (device ids "
                     "differ); no certificate is made\n",
                     options.asFoundPath.c_str(), options.asLeftPath.c_str());
        return CliExit::Usage;
    }

    certificate::CertificateInput input;
    status = PeopleAndPlace(options, interrupted, input);
    if (status != CliExit::Success)
        return status;
    // The identity comes from the as-left dump, whose device id matched the as-found one.
    input.identity = left.identity;
    input.madeAt = QDateTime::currentDateTime();
    input.asFound = found.calibration;
    input.asLeft = left.calibration;
    // Two dumps hold no checks against reference weights; both runs are said not made. A work
    // that changed something else (the message) is no calibration.
    input.calibrationMade = !certificate::SameCalibration(found.calibration, left.calibration);
    // The as-left check names only the dump's file name, without its directories: /tmp/left.json
    // gives left.json.
    input.asLeftCheck = base::FormatText(
        certificate::kReadFromFileFormat,
        QFileInfo(QString::fromStdString(options.asLeftPath)).fileName().toStdString().c_str());

    // This is checked before KeepLastValues, so a refusal here leaves the stored last values
    // unchanged.
    if (const std::optional<certificate::OverlongText> overlong =
            certificate::FindOverlongText(input))
    {
        std::fprintf(stderr,
                     "dorvane-cli: the certificate's %s is longer than %zu characters; no "
                     "certificate is made\n",
                     overlong->name, overlong->limit);
        return CliExit::Usage;
    }
    // The values are saved before the PDF is written, so a later write failure still keeps the
    // answers.
    KeepLastValues(input);
    QString error;
    const QString path = QString::fromStdString(options.argument);
    // Interrupted before the file took its name: no file, and nothing said of one.
    const bool written = certificate::WriteCertificatePdf(
        input, path, error, [&interrupted] { return interrupted.load(); });
    // A failure with the flag set counts as an interruption and prints nothing.
    if (!written && interrupted)
        return CliExit::Interrupted;
    if (!written)
    {
        std::fprintf(stderr, "dorvane-cli: the certificate %s was not written: %s\n",
                     options.argument.c_str(), error.toStdString().c_str());
        return CliExit::Usage;
    }
    // This prints the absolute path and the certificate number, as in {"certificate":
    // "/home/u/c.pdf", "number": ...}.
    const QJsonObject out{{"certificate", QFileInfo(path).absoluteFilePath()},
                          {"number", QString::fromStdString(certificate::CertificateNumber(
                                         input.identity, input.madeAt))}};
    const QByteArray text = QJsonDocument(out).toJson(QJsonDocument::Indented);
    // errno is cleared so that a failure that leaves errno unset reads as "write error".
    errno = 0;
    // A short write and a failed flush both fail the command, even though the PDF now exists.
    if (std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout) !=
            static_cast<std::size_t>(text.size()) ||
        std::fflush(stdout) != 0)
    {
        std::fprintf(stderr, "dorvane-cli: the output could not be written: %s\n",
                     errno != 0 ? std::strerror(errno) : "write error");
        return CliExit::Usage;
    }
    return CliExit::Success;
}

} // namespace dorvane::cli

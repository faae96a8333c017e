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

namespace dorvane::cli
{

namespace
{
constexpr std::size_t kDumpFileLimit = 1024 * 1024;

// Reads a dump; false after saying why.
bool ReadDump(const std::string& path, const std::atomic<bool>& interrupted, DumpedGauge& gauge,
              int& status)
{
    std::string content;
    std::string error;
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
        std::fprintf(stderr, "dorvane-cli: %s: %s\n", path.c_str(),
                     doc.isNull()      ? parseError.errorString().toStdString().c_str()
                     : !doc.isObject() ? "not a JSON object"
                                       : error.c_str());
        status = CliExit::Usage;
        return false;
    }
    return true;
}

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
    std::fputs(question, stderr);
    std::fflush(stderr);
    answer.clear();
    for (;;)
    {
        errno = 0;
        const int c = std::fgetc(stdin);
        if (c == EOF)
        {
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
        if (answer.size() > kMostBytes)
            return Answer::TooLong;
    }
    if (!answer.empty() && answer.back() == '\r')
        answer.pop_back();
    answer = QString::fromStdString(answer).trimmed().toStdString();
    return base::Utf8CharacterCount(answer) <= static_cast<std::size_t>(core::kSettingTextLimit)
               ? Answer::Given
               : Answer::TooLong;
}

// The technician and the place: kept in the settings, asked once when missing.
int TechnicianAndPlace(const std::atomic<bool>& interrupted, std::string& technician,
                       std::string& place)
{
    const core::SettingsStore settings = core::SettingsStore::ProgramSettings();
    const struct
    {
        const char* name;
        const char* question;
        std::string* value;
    } asked[] = {
        {core::kCertificateTechnicianValue, "Technician's name for the certificate: ", &technician},
        {core::kCertificatePlaceValue, "Place of the work (site, tank): ", &place},
    };
    const std::string file = settings.FilePath().toStdString();
    for (const auto& a : asked)
    {
        std::vector<core::SettingCorrection> corrections;
        *a.value = settings.ReadSettingText(a.name, corrections);
        if (!corrections.empty())
            std::fprintf(stderr,
                         "dorvane-cli: the settings file %s: %s is longer than %d characters; it "
                         "is not used\n",
                         file.c_str(), a.name, core::kSettingTextLimit);
        if (!a.value->empty())
            continue;
        const Answer answer = AskLine(a.question, interrupted, *a.value);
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
        if (answer == Answer::None || a.value->empty())
        {
            std::fprintf(stderr,
                         "\ndorvane-cli: a certificate names the technician and the place; give "
                         "them on standard input (asked once, then kept in %s)\n",
                         file.c_str());
            return CliExit::Usage;
        }
        if (!settings.WriteSettingText(a.name, *a.value))
            std::fprintf(stderr,
                         "dorvane-cli: %s could not be saved in %s; it is asked again "
                         "next time\n",
                         a.name, file.c_str());
    }
    return CliExit::Success;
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
    if (!ReadDump(options.asFoundPath, interrupted, found, status) ||
        !ReadDump(options.asLeftPath, interrupted, left, status))
        return status;
    if (!SameGauge(found.identity, left.identity))
    {
        std::fprintf(stderr,
                     "dorvane-cli: %s and %s are not of the same gauge (device ids "
                     "differ); no certificate is made\n",
                     options.asFoundPath.c_str(), options.asLeftPath.c_str());
        return CliExit::Usage;
    }

    certificate::CertificateInput input;
    status = TechnicianAndPlace(interrupted, input.technician, input.place);
    if (status != CliExit::Success)
        return status;
    input.identity = left.identity;
    input.madeAt = QDateTime::currentDateTime();
    input.asFound = found.calibration;
    input.asLeft = left.calibration;
    input.asLeftCheck = base::FormatText(
        certificate::kReadFromFileFormat,
        QFileInfo(QString::fromStdString(options.asLeftPath)).fileName().toStdString().c_str());

    if (const std::optional<certificate::OverlongText> overlong =
            certificate::FindOverlongText(input))
    {
        std::fprintf(stderr,
                     "dorvane-cli: the certificate's %s is longer than %zu characters; no "
                     "certificate is made\n",
                     overlong->name, overlong->limit);
        return CliExit::Usage;
    }
    QString error;
    const QString path = QString::fromStdString(options.argument);
    // Interrupted before the file took its name: no file, and nothing said of one.
    const bool written = certificate::WriteCertificatePdf(
        input, path, error, [&interrupted] { return interrupted.load(); });
    if (!written && interrupted)
        return CliExit::Interrupted;
    if (!written)
    {
        std::fprintf(stderr, "dorvane-cli: the certificate %s was not written: %s\n",
                     options.argument.c_str(), error.toStdString().c_str());
        return CliExit::Usage;
    }
    const QJsonObject out{{"certificate", QFileInfo(path).absoluteFilePath()},
                          {"number", QString::fromStdString(certificate::CertificateNumber(
                                         input.identity, input.madeAt))}};
    const QByteArray text = QJsonDocument(out).toJson(QJsonDocument::Indented);
    errno = 0;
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

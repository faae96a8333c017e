/*
 * Runs the backup, compare and restore commands on gauge records, and prints the link's image as a
 * record. RunRecordCommand dispatches on the action. Each command returns a CommandEnd: an exit
 * status and a flag that the commands set false on the failures that end them before their result
 * is gathered. Backup, restore and a one-file compare read the whole gauge through CliSession,
 * then work on copies of the link's image. Parts not read in this connection go under "unread",
 * are never counted as differences, and turn a success into Unread.
 */
#include "cli/RecordCommands.h"

#include "records/GaugeRecord.h"
#include "records/GaugeRestore.h"
#include "records/RecordCompare.h"
#include "records/RecordJson.h"
#include "records/RecordRead.h"
#include "core/LinkTexts.h"
#include "cli/CliOptions.h"
#include "cli/CliSession.h"
#include "cli/ImageJson.h"
#include "link/HartLink.h"

#include <QSaveFile>

#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace dorvane::cli
{

namespace
{
// The names are comma-separated: {"tag", "params"} gives "tag, params", and an empty list gives an
// empty string.
std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

QJsonArray Strings(const std::vector<std::string>& names)
{
    QJsonArray array;
    for (const std::string& name : names)
        array.append(QString::fromStdString(name));
    return array;
}

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// Reads and checks a backup file; the reason goes to stderr when it cannot be used.
int ReadBackup(const std::string& path, const std::atomic<bool>& interrupted,
               records::GaugeRecord& record)
{
    records::RecordProblem problem;
    switch (records::ReadRecordFile(path, interrupted, record, problem))
    {
    case records::RecordFileResult::Read:
        return CliExit::Success;
    case records::RecordFileResult::Interrupted:
        return CliExit::Interrupted;
    case records::RecordFileResult::Failed:
        break;
    }
    std::fprintf(stderr, "dorvane-cli: %s\n", problem.en.c_str());
    // Any unusable backup file ends as a usage error, with problem's English text on stderr.
    return CliExit::Usage;
}

// A backup as one side of a comparison.
QJsonObject FileSide(const std::string& path, const records::GaugeRecord& record)
{
    // Names the file, the gauge, and when and where the backup was saved, so the two sides of a
    // comparison can be told apart.
    return QJsonObject{{"file", Text(path)},
                       {"gauge", Text(records::GaugeNameText(record.image))},
                       {"savedAt", Text(record.origin.savedAt)},
                       {"port", Text(record.origin.port)},
                       {"pollingAddress", static_cast<qint64>(record.origin.pollingAddress)}};
}

void SayUnread(const std::vector<std::string>& unread, const char* consequence)
{
    std::fprintf(stderr, "dorvane-cli: not read from the gauge in this connection: %s%s\n",
                 Joined(unread).c_str(), consequence);
}

CommandEnd Backup(const CliOptions& options, link::HartLink& link, CliSession& session,
                  QJsonObject& out)
{
    const std::string& path = options.argument;
    // A folder, a device or a pipe at the path is never replaced by a backup.
    struct stat status
    {
    };
    // A failing stat, as for a path that does not exist yet, lets the backup go on. Only an
    // existing path that is not a regular file is refused.
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
    {
        std::fprintf(stderr, "dorvane-cli: cannot write the backup to %s: %s\n", path.c_str(),
                     S_ISDIR(status.st_mode) ? "it is a folder" : "it is not a regular file");
        return {CliExit::Usage, false};
    }
    const int code = session.ConnectAndRead();
    if (code != CliExit::Success)
        return {code, false};
    // The parts are asked after the copy: a part marked read was read into what was copied.
    const records::GaugeRecord record{link.ImageCopy(),
                                  records::OriginNow(link.DevicePath(), link.PollingAddress())};
    // The check runs on the copied record, so it judges exactly what would be saved.
    const std::vector<std::string> unread = records::RecordPartsUnread(link.PartsRead(), record.image);
    if (!unread.empty())
    {
        out.insert("unread", Strings(unread));
        SayUnread(unread, "; no backup was written (it would not hold the whole gauge)");
        return {CliExit::Unread, true};
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier file at the path as it was.
    QSaveFile file(QString::fromLocal8Bit(path.c_str()));
    const QByteArray text = records::RecordText(record);
    // A short write fails as well as a failed open or commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
    {
        std::fprintf(stderr, "dorvane-cli: the backup could not be written to %s: %s\n",
                     path.c_str(), file.errorString().toStdString().c_str());
        return {CliExit::Usage, false};
    }
    out.insert("backup", Text(path));
    out.insert("gauge", Text(records::GaugeNameText(record.image)));
    out.insert("savedAt", Text(record.origin.savedAt));
    out.insert("pointCount", record.image.calibration.pointCount);
    return {CliExit::Success, true};
}

CommandEnd Compare(const CliOptions& options, link::HartLink& link, CliSession& session,
                   const std::atomic<bool>& interrupted, QJsonObject& out)
{
    records::GaugeRecord first;
    int code = ReadBackup(options.argument, interrupted, first);
    if (code != CliExit::Success)
        return {code, false};
    link::DeviceImage second;
    link::ImageParts read;
    QJsonObject secondSide;
    if (!options.argument2.empty())
    {
        records::GaugeRecord other;
        code = ReadBackup(options.argument2, interrupted, other);
        if (code != CliExit::Success)
            return {code, false};
        second = other.image;
        // For a second file, the read parts are derived from its own image by WholeRecordParts
        // rather than from a connection.
        read = records::WholeRecordParts(second);
        secondSide = FileSide(options.argument2, other);
        out = QJsonObject(); // no port was opened
    }
    else
    {
        code = session.ConnectAndRead();
        if (code != CliExit::Success)
            return {code, false};
        second = link.ImageCopy();
        read = link.PartsRead();
        // Whatever the connection had put into out becomes the second side, with the gauge's name
        // added. out is then cleared for the comparison's own fields.
        secondSide = out;
        secondSide.insert("gauge", Text(records::GaugeNameText(second, read.tagDescriptorDate)));
        out = QJsonObject(); // the port and address are the second side's
    }
    QJsonArray differences;
    // Differences in parts the second side did not read are dropped here; those parts appear under
    // "unread" instead.
    for (const records::RecordDifference& d : records::CompareImages(first.image, second, read))
        if (!d.secondUnread)
            differences.append(QJsonObject{
                {"field", Text(d.field)}, {"first", Text(d.first)}, {"second", Text(d.second)}});
    const std::vector<std::string> unread = records::RecordPartsUnread(read, second);
    out.insert("first", FileSide(options.argument, first));
    out.insert("second", secondSide);
    // A comparison that skipped parts is never reported as equal.
    out.insert("equal", differences.isEmpty() && unread.empty());
    out.insert("differences", differences);
    if (!unread.empty())
    {
        out.insert("unread", Strings(unread));
        SayUnread(unread, "; those parts are not compared");
    }
    // Differences outrank unread parts: having both gives Differ.
    if (!differences.isEmpty())
    {
        std::fprintf(stderr, "dorvane-cli: %lld field(s) differ (see \"differences\")\n",
                     static_cast<long long>(differences.size()));
        return {CliExit::Differ, true};
    }
    return {unread.empty() ? CliExit::Success : CliExit::Unread, true};
}

// Gives the words for the stderr messages. The final empty string covers a value outside the three
// targets.
const char* TargetWords(records::RestoreTarget target)
{
    switch (target)
    {
    case records::RestoreTarget::Params:
        return "the parameters";
    case records::RestoreTarget::Message:
        return "the message";
    case records::RestoreTarget::Calibration:
        return "the calibration";
    }
    return "";
}

// A part of a restore under "parts", said on stderr when it was not confirmed; returns its
// exit status.
int ReportPart(const records::RestorePart& part, bool calibrationDiffers, QJsonObject& parts)
{
    const link::JobReport& r = part.report;
    const records::RestoreNote note = part.Note();
    QJsonObject json{{"outcome", records::RestoreNoteName(note)}};
    // Optional fields are added only when they carry something; a part with no reason, no
    // differing fields and no refusals has only "outcome".
    if (r.reason != link::WriteReason::None)
        json.insert("reason", Text(core::WriteReasonRussian(r.reason)));
    if (!r.differing.empty())
        json.insert("differing", Strings(r.differing));
    if (!r.refusals.empty())
        json.insert("refusedWrites", RefusalsJson(r.refusals));
    parts.insert(records::RestoreTargetName(part.target), json);
    switch (note)
    {
    case records::RestoreNote::Confirmed:
        return CliExit::Success;
    case records::RestoreNote::NotWritten:
        // NotWritten is not a failure. It is said on stderr only when calibrationDiffers, which
        // Restore sets from the comparison after the writes.
        if (calibrationDiffers)
            std::fprintf(stderr, "dorvane-cli: the calibration of the file differs from the "
                                 "gauge's and was not written (give --calibration to write it)\n");
        return CliExit::Success;
    case records::RestoreNote::Refused:
        // One line is printed per refused command. For example, command 158 refused with code 7
        // gives "the gauge refused command 158 with response code 7".
        for (const link::WriteRefusal& w : r.refusals)
            std::fprintf(stderr,
                         "dorvane-cli: the gauge refused command %u with response code %u; %s "
                         "were not written\n",
                         static_cast<unsigned>(w.command), static_cast<unsigned>(w.code),
                         TargetWords(part.target));
        return CliExit::WriteRefused;
    // Running and NotConfirmed both end in the not-confirmed message after the switch.
    case records::RestoreNote::Running:
    case records::RestoreNote::NotConfirmed:
        break;
    }
    std::fprintf(stderr, "dorvane-cli: %s were not confirmed (%s)%s%s\n", TargetWords(part.target),
                 core::WriteReasonText(r.reason).toStdString().c_str(),
                 r.differing.empty() ? "" : "; still different: ", Joined(r.differing).c_str());
    return CliExit::NotConfirmed;
}

// WriteRefused wins over NotConfirmed, both win over anything else, and otherwise the first
// non-success status is kept. Worse(Unread, WriteRefused) is WriteRefused, and Worse(Success,
// Unread) is Unread.
int Worse(int a, int b)
{
    for (int worst : {CliExit::WriteRefused, CliExit::NotConfirmed})
        if (a == worst || b == worst)
            return worst;
    return a != CliExit::Success ? a : b;
}

CommandEnd Restore(const CliOptions& options, link::HartLink& link, CliSession& session,
                   const std::atomic<bool>& interrupted, QJsonObject& out)
{
    const std::string& path = options.argument;
    records::GaugeRecord record;
    int code = ReadBackup(path, interrupted, record);
    if (code != CliExit::Success)
        return {code, false};
    // The file is checked before any port is opened, so a bad file writes nothing and needs no
    // gauge.
    if (const auto problem = records::RestoreProblem(record, options.calibration))
    {
        std::fprintf(stderr, "dorvane-cli: %s: %s; nothing was written\n", path.c_str(),
                     problem->en.c_str());
        return {CliExit::Usage, false};
    }
    code = session.ConnectAndRead();
    if (code != CliExit::Success)
        return {code, false};
    const link::DeviceImage before = link.ImageCopy();
    const link::ImageParts readBefore = link.PartsRead();
    // Without the gauge's identity, the file cannot be matched to the gauge, so nothing is
    // written.
    if (!readBefore.identity)
    {
        out.insert("unread", Strings({"identity"}));
        std::fprintf(stderr,
                     "dorvane-cli: the gauge's identity could not be read in this connection, so "
                     "it cannot be told whether %s is its backup; nothing was written\n",
                     path.c_str());
        return {CliExit::Unread, true};
    }
    const bool same = records::SameGauge(record.image.identity, before.identity);
    const std::string fileGauge = records::GaugeNameText(record.image);
    const std::string gauge = records::GaugeNameText(before, readBefore.tagDescriptorDate);
    // A different gauge is written only with --clone, and the output then has clone true.
    if (!same && !options.clone)
    {
        std::fprintf(stderr,
                     "dorvane-cli: %s is the backup of another gauge, %s; the gauge at this "
                     "address is %s. Nothing was written; give --clone to write the file into "
                     "this gauge\n",
                     path.c_str(), fileGauge.c_str(), gauge.c_str());
        return {CliExit::Usage, false};
    }

    // Parts whose job is 0 are skipped without a wait.
    std::vector<records::RestorePart> parts = records::StartRestore(link, record, options.calibration);
    for (const records::RestorePart& part : parts)
    {
        link::JobReport report;
        if (part.job == 0)
            continue;
        // Jobs are waited for one by one. A failing wait ends the restore with that status, and
        // the remaining jobs are not waited for.
        code = session.FinishJob(part.job, report);
        if (code != CliExit::Success)
            return {code, false};
    }
    // CollectRestore runs only after every job's wait has succeeded.
    records::CollectRestore(link, parts);

    const link::DeviceImage after = link.ImageCopy();
    const link::ImageParts readAfter = link.PartsRead();
    // The file is compared with a copy taken after the writes, so each difference shows what the
    // restore left in place.
    const std::vector<records::RecordDifference> differences =
        records::CompareImages(record.image, after, readAfter);
    bool calibrationDiffers = false;
    QJsonArray differencesJson;
    std::vector<std::string> notWritable;
    for (const records::RecordDifference& d : differences)
    {
        if (d.secondUnread)
            continue;
        const records::RestoreNote note = records::NoteFor(d.part, parts);
        differencesJson.append(QJsonObject{{"field", Text(d.field)},
                                           {"file", Text(d.first)},
                                           {"gauge", Text(d.second)},
                                           {"restore", records::RestoreNoteName(note)}});
        // A part the restore cannot write is listed on stderr. A writable part left unwritten sets
        // calibrationDiffers for ReportPart.
        if (!records::RestoreWritesPart(d.part))
            notWritable.push_back(d.field);
        else if (note == records::RestoreNote::NotWritten)
            calibrationDiffers = true;
    }
    int outcome = CliExit::Success;
    QJsonObject partsJson;
    // Every part is reported even after a bad one, and Worse keeps the gravest status.
    for (const records::RestorePart& part : parts)
        outcome = Worse(outcome, ReportPart(part, calibrationDiffers, partsJson));
    if (!notWritable.empty())
        std::fprintf(stderr,
                     "dorvane-cli: not written, the gauge has no command to write them: %s\n",
                     Joined(notWritable).c_str());
    out.insert("file", Text(path));
    out.insert("fileGauge", Text(fileGauge));
    out.insert("gauge", Text(gauge));
    out.insert("clone", !same);
    out.insert("parts", partsJson);
    out.insert("differences", differencesJson);
    const std::vector<std::string> unread = records::RecordPartsUnread(readAfter, after);
    if (!unread.empty())
    {
        out.insert("unread", Strings(unread));
        SayUnread(unread, "; those parts are not compared with the file");
    }
    // As in Compare, unread parts keep equal false.
    out.insert("equal", differencesJson.isEmpty() && unread.empty());
    return {outcome, true};
}
} // namespace

// Copies the record JSON's top-level fields into out. Fields already in out stay, but same-named
// ones are replaced.
int PrintRecord(const link::HartLink& link, QJsonObject& out)
{
    const records::GaugeRecord record{link.ImageCopy(),
                                  records::OriginNow(link.DevicePath(), link.PollingAddress())};
    const QJsonObject json = records::RecordJson(record);
    for (auto it = json.begin(); it != json.end(); ++it)
        out.insert(it.key(), it.value());
    const std::vector<std::string> unread = records::RecordPartsUnread(link.PartsRead(), record.image);
    if (unread.empty())
        return CliExit::Success;
    out.insert("unread", Strings(unread));
    // The exit status is Unread, yet the output still holds the program's values for the unread
    // parts.
    SayUnread(unread, " (the output shows what the program holds instead; see \"unread\")");
    return CliExit::Unread;
}

CommandEnd RunRecordCommand(const CliOptions& options, link::HartLink& link, CliSession& session,
                            const std::atomic<bool>& interrupted, QJsonObject& out)
{
    switch (options.action)
    {
    case CliOptions::Action::Backup:
        return Backup(options, link, session, out);
    case CliOptions::Action::Compare:
        return Compare(options, link, session, interrupted, out);
    case CliOptions::Action::Restore:
        return Restore(options, link, session, interrupted, out);
    // Any other action is not a record command and ends as a usage error.
    default:
        return {CliExit::Usage, false};
    }
}

} // namespace dorvane::cli

/*
 * Builds the change record's JSON lines and appends them. Line turns a finished JobReport into one
 * object written by hand, so its keys keep a fixed order: time, program, gauge, job and outcome
 * first; then any reason, differing fields, refused writes and simulation marks; the changes array
 * last. ChangeRecord keeps the appender, the simulated flag and a one-shot failure notice under
 * one mutex. Add does nothing until Start has run. The first failed append is handed to the notice
 * after the lock is released.
 */
#include "records/ChangeRecord.h"

#include "base/RegularFile.h"
#include "base/TextFormat.h"
#include "core/LinkTexts.h"
#include "core/Profile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <filesystem>
#include <utility>
#include <vector>

namespace dorvane::records
{

namespace
{
QString Text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// A value the gauge was not read to hold before the job is null, not an empty text.
QJsonValue Value(const std::string& text)
{
    // Only the empty text becomes null, so an old value that really was an empty string cannot be
    // told apart from one that was never read.
    return text.empty() ? QJsonValue() : QJsonValue(Text(text));
}

using Fields = std::vector<std::pair<const char*, QJsonValue>>;

// A value in JSON text.
std::string JsonText(const QJsonValue& value)
{
    // QJsonDocument writes only arrays and objects, so the value is wrapped in a one-element array
    // and the brackets are cut off: "x" becomes ["x"] and then "x" with its quotes.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2).toStdString(); // without the brackets
}

// An object with its keys in the order given (a QJsonObject would sort them: a reader looks for
// the time first, the changed fields last), then keys whose values are JSON text already.
std::string Object(const Fields& fields,
                   const std::vector<std::pair<const char*, std::string>>& texts = {})
{
    std::string text = "{";
    // Adds a comma before every key but the first, which it detects by the text being longer than
    // the opening brace. Key names go in without escaping.
    const auto key = [&text](const char* name)
    {
        if (text.size() > 1)
            text += ',';
        text += '"';
        text += name;
        text += "\":";
    };
    for (const auto& [name, value] : fields)
    {
        key(name);
        text += JsonText(value);
    }
    // These values are already JSON text, so they are appended verbatim after all the plain
    // fields.
    for (const auto& [name, json] : texts)
    {
        key(name);
        text += json;
    }
    return text + "}";
}
} // namespace

std::string ChangeRecordFolder(const std::string& logPath)
{
    // "logs/x.log" gives "logs". An empty log path gives "", which leaves the record without a
    // file.
    return logPath.empty() ? std::string() : std::filesystem::path(logPath).parent_path().string();
}

std::string ChangesNotWrittenText(const base::LogWriteFailure& failure, const std::string& path)
{
    std::string why = failure.reasonRu;
    if (!path.empty())
        why += " (" + path + ")";
    return base::FormatText(kChangesNotWrittenFormat, why.c_str());
}

ChangeRecord::ChangeRecord(std::string program) : program_(std::move(program)) {}

void ChangeRecord::Start(const std::string& folder)
{
    base::MutexLock guard(lock_);
    // Start may run again; each call takes the profile's simulated flag anew and replaces the
    // appender with one for the new folder.
    started_ = true;
    simulated_ = core::InstalledProfile().Simulated();
    // An empty folder gives an appender with an empty path. Add then reports ENOENT for every job.
    appender_ = base::LockedAppender(folder.empty()
                                   ? std::string()
                                   : (std::filesystem::path(folder) / kChangesFileName).string());
}

void ChangeRecord::SetWriteFailureNotice(WriteFailureNotice notice)
{
    base::MutexLock guard(lock_);
    // Once the notice has fired, any later notice is dropped, so nobody is told twice.
    if (!noticed_)
        notice_ = std::move(notice);
}

std::string ChangeRecord::Path() const
{
    base::MutexLock guard(lock_);
    return appender_.Path();
}

void ChangeRecord::Add(const link::JobReport& report)
{
    if (!report.Finished())
        return;
    // The time is taken before waiting on the lock, so the line carries the moment Add was called.
    const QDateTime now = QDateTime::currentDateTime();
    WriteFailureNotice notice;
    base::LogWriteFailure failure;
    std::string path;
    {
        base::MutexLock guard(lock_);
        if (!started_)
            return;
        const std::string line = Line(report, program_, now, simulated_);
        path = appender_.Path();
        // With no file there is nothing to append to, and the failure is described as a missing
        // file.
        if (path.empty())
            failure = base::DescribeFileError(ENOENT);
        else if (const auto refused = appender_.Append(line))
            failure = *refused;
        else
            return;
        // Later failures go unreported. The notice is moved out and called after the lock is
        // released, so it can call Path() without waiting on a lock this thread holds.
        if (noticed_ || !notice_)
            return;
        noticed_ = true;
        notice = std::move(notice_);
    }
    notice(failure, path);
}

std::string ChangeRecord::Line(const link::JobReport& report, const std::string& program,
                               const QDateTime& at, bool simulated)
{
    // The local time with its offset from UTC, so lines from a trip across zones still sort.
    const QDateTime local = at.toOffsetFromUtc(at.offsetFromUtc());
    Fields fields = {
        {"time", local.toString(Qt::ISODate)},
        {"program", Text(program)},
        {"deviceId", Text(report.deviceId)},
        {"tag", Text(report.tag)},
        {"write", link::JobKindName(report.kind)},
        {"outcome", link::JobOutcomeName(report.outcome)},
    };
    if (report.reason != link::WriteReason::None)
        fields.emplace_back("reason", Text(core::WriteReasonRussian(report.reason)));
    if (!report.differing.empty())
    {
        QJsonArray differing;
        for (const std::string& d : report.differing)
            differing.append(Text(d));
        fields.emplace_back("differing", differing);
    }
    if (!report.refusals.empty())
    {
        QJsonArray refusals;
        for (const link::WriteRefusal& r : report.refusals)
        {
            QJsonObject refusal{{"command", r.command}, {"responseCode", r.code}};
            // A negative index means the refused command had no index, and the key is then left
            // out.
            if (r.index >= 0)
                refusal.insert("index", r.index);
            refusals.append(refusal);
        }
        fields.emplace_back("refusedWrites", refusals);
    }
    if (simulated)
    {
        // After the members scripts read, which stay as they are.
        fields.emplace_back("simulated", true);
        fields.emplace_back("mode", Text(core::kSimulatedProfileMark));
    }
    // The changes are built as text, because Object is what keeps part, field, oldValue and
    // newValue in this order; a QJsonObject would sort them.
    std::string changes = "[";
    for (const link::FieldChange& c : report.changes)
    {
        if (changes.size() > 1)
            changes += ',';
        changes += Object({{"part", Text(c.part)},
                           {"field", Text(c.field)},
                           {"oldValue", Value(c.oldValue)},
                           {"newValue", Text(c.newValue)}});
    }
    changes += ']';
    // The changes array always comes last, even when empty ("[]"). The line feed ends the line in
    // the JSONL file.
    return Object(fields, {{"changes", changes}}) + "\n";
}

} // namespace dorvane::records

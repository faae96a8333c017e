#pragma once

// The record of every change the programs make to a gauge: "<documents>/Dorvane/changes.jsonl",
// beside the event log, one JSON object a line for every write job that ended (confirmed, not
// confirmed or refused): when, which program, the gauge's device id and tag, what the job was,
// each field it set out to change with the old and the new value, and how it ended. Both
// programs append to it under the event log's discipline (base/LockedAppender.h); nothing is
// ever cut from it. In practice and the tour each line says it was simulated.

#include "core/EventLog.h"
#include "base/LockedAppender.h"
#include "link/LinkJob.h"
#include "base/Mutex.h"

#include <QDateTime>

#include <functional>
#include <string>

namespace dorvane::records
{

class ChangeRecord
{
public:
    // Told once in the record's life, for the first job that could not be written, with the
    // file's path ("" when there is no folder for it). Called on the thread that ended the
    // job, without the record's lock held.
    using WriteFailureNotice =
        std::function<void(const base::LogWriteFailure& failure, const std::string& path)>;

    // program: "dorvane" or "dorvane-cli", written into every line.
    explicit ChangeRecord(std::string program);
    ChangeRecord(const ChangeRecord&) = delete;
    ChangeRecord& operator=(const ChangeRecord&) = delete;

    // folder: where the event log is ("<documents>/Dorvane"); "" leaves the record without a
    // file, and every job is then a failure to write it.
    void Start(const std::string& folder) EXCLUDES(lock_);
    void SetWriteFailureNotice(WriteFailureNotice notice) EXCLUDES(lock_);
    std::string Path() const EXCLUDES(lock_);

    // Appends the line of a finished job (a running one is not recorded). Any thread.
    void Add(const link::JobReport& report) EXCLUDES(lock_);

    // One line as it goes into the file, with its line feed. A simulated one (practice, the
    // tour) also has "simulated": true and "mode": "ИМИТАЦИЯ".
    static std::string Line(const link::JobReport& report, const std::string& program,
                            const QDateTime& at, bool simulated = false);

private:
    const std::string program_;
    mutable base::Mutex lock_;
    bool started_ GUARDED_BY(lock_) = false;
    // Started in a profile that is not the real one (core/Profile.h).
    bool simulated_ GUARDED_BY(lock_) = false;
    base::LockedAppender appender_ GUARDED_BY(lock_);
    WriteFailureNotice notice_ GUARDED_BY(lock_);
    bool noticed_ GUARDED_BY(lock_) = false;
};

// The folder of the event log at logPath ("" for none), where the record goes.
std::string ChangeRecordFolder(const std::string& logPath);
// kChangesNotWrittenFormat with the Russian reason and the path.
std::string ChangesNotWrittenText(const base::LogWriteFailure& failure, const std::string& path);

inline constexpr const char* kChangesFileName = "changes.jsonl";
// What the windowed program says beneath its pages and in the log: "... : нет места на диске
// (<path>)".
inline constexpr const char* kChangesNotWrittenFormat = "Файл изменений не записывается: %s";

} // namespace dorvane::records

#pragma once

#include "base/Mutex.h"
#include "base/RegularFile.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace dorvane::core
{

// When an append leaves the log longer than trimAbove bytes, the log is cut down to about its
// last keepBytes bytes, starting at a line start. Tests shrink both; the program uses the
// defaults.
struct LogTrimLimits
{
    std::uint64_t trimAbove = 80'000'000;
    std::uint64_t keepBytes = 40'000'000;
};


// The program's event log: a UTF-8 text file "<documents>/Dorvane/dorvane.log" that every
// thread may append to. Each entry is opened, appended and closed on its own, so a viewer or
// a crash never sees a held file. The windowed program and the client write the same file: an
// advisory lock on a file beside it makes each append, with the trim it may trigger, whole
// against the other process. Entries before Start and after destruction are dropped.
//
// No call waits for long: the log and its lock file are opened without blocking and used only
// when they are regular files (a named pipe, a device or a folder there is refused), and the
// lock is waited for at most kLogLockWait. An entry that cannot have the lock goes in without
// it (and without the trim), and the log says so once.
class EventLog
{
public:
    // Receives the folder that could not be made; the caller says so (LogFolderErrorText, in
    // a message box or on stderr). The logger itself stays free of any user-interface code.
    using FolderErrorReport = std::function<void(const std::string& folder)>;
    // Told why an entry could not be written.
    using WriteFailureNotice = std::function<void(const base::LogWriteFailure& failure)>;

    explicit EventLog(LogTrimLimits limits = {});
    virtual ~EventLog(); // writes the stop entry, then drops every later entry
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    // documentsFolder: the user's documents folder (created when missing). An empty one
    // leaves the log without a path: the error is reported and entries are dropped, rather
    // than written to whatever the working folder happens to be. Started in a profile that is
    // not the real one (core/Profile.h), every entry says so after its time: "ИМИТАЦИЯ: ...".
    void Start(const std::string& documentsFolder, const FolderErrorReport& reportFolderError)
        EXCLUDES(lock_);

    // printf-style entry; format and arguments are UTF-8, numbers use the "C" conventions.
    void Write(const char* format, ...) __attribute__((format(printf, 2, 3))) EXCLUDES(lock_);
    void WriteText(std::string_view message) EXCLUDES(lock_);

    // Called at most once in this logger's life, for the first entry that cannot be written
    // (the log path is a folder, the disk is full, ...), on the writing thread and without
    // the logger's lock held, so it may write to the log itself. Entries go on being tried.
    void SetWriteFailureNotice(WriteFailureNotice notice) EXCLUDES(lock_);

    std::string LogPath() const EXCLUDES(lock_); // empty before Start and once destruction has begun

    // One entry as it goes into the file: CR LF, local date and time, a space, the message.
    static std::string FormatEntry(const std::tm& localTime, std::string_view message);

private:
    // The entry of message as FormatEntry makes it now, with the profile's mark.
    std::string Entry(std::string_view message) const;
    // Nullopt when the entry was written (or dropped on purpose: not started, stopped);
    // otherwise why it could not be.
    std::optional<base::LogWriteFailure> Append(const std::string& entry) EXCLUDES(lock_);
    void Trim() REQUIRES(lock_); // and the lock file held

    // Serialises appends and trims of this process; the lock file serialises them between
    // processes and is taken inside this one.
    mutable base::Mutex lock_;
    std::string logPath_ GUARDED_BY(lock_);
    WriteFailureNotice writeFailureNotice_ GUARDED_BY(lock_);
    bool writeFailureNoticed_ GUARDED_BY(lock_) = false;
    // The lock stayed taken by another process for a whole wait: the next appends try it once
    // without waiting, until they have it again.
    bool lockBusy_ GUARDED_BY(lock_) = false;
    // The log has said once that it goes unlocked.
    bool lockNoticed_ GUARDED_BY(lock_) = false;

    const LogTrimLimits limits_;
    // Set by Start, before any entry is written.
    std::atomic<bool> simulated_{false};
};

// The program-wide log. Start-up owns the object and installs it first; a logger removes
// itself when destroyed. Without an installed logger InstalledEventLog() is an idle one that drops
// every entry.
void InstallEventLog(EventLog* log);
EventLog& InstalledEventLog();

// "major.minor" of the version compiled into the program, e.g. "0.5".
std::string GetProgramVersion();

inline constexpr const char* kLogFolderName = "Dorvane";
inline constexpr const char* kLogFileName = "dorvane.log";
// A trim copies the kept tail to "dorvane.log1", then renames it over the log.
inline constexpr const char* kLogTrimTempSuffix = "1";
inline constexpr const char* kLogStartMessage = "Программа запущена - версия %s";
inline constexpr const char* kLogStopMessage =
    "Программа остановлена\r\n-------------------------------------------------";
// Said once in the log when an entry goes in without the lock: the lock file's path and why.
inline constexpr const char* kLogUnlockedMessage =
    "Блокировка журнала %s не получена (%s): записи делаются без неё, а журнал не сокращается, "
    "пока её нет";

} // namespace dorvane::core

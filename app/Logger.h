#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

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
class CLogger
{
public:
    // Receives the text of the folder-creation error; the caller shows it (message box,
    // stderr). The logger itself stays free of any user-interface code.
    using FolderErrorReport = std::function<void(const std::string& text)>;
    // Told why an entry could not be written ("No space left on device", ...).
    using WriteFailureNotice = std::function<void(const std::string& reason)>;

    explicit CLogger(LogTrimLimits limits = {});
    virtual ~CLogger(); // writes the stop entry, then drops every later entry
    CLogger(const CLogger&) = delete;
    CLogger& operator=(const CLogger&) = delete;

    // documentsFolder: the user's documents folder (created when missing). An empty one
    // leaves the log without a path: the error is reported and entries are dropped, rather
    // than written to whatever the working folder happens to be.
    void Start(const std::string& documentsFolder, const FolderErrorReport& reportFolderError);

    // printf-style entry; format and arguments are UTF-8, numbers use the "C" conventions.
    void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void WriteText(std::string_view message);

    // Called at most once in this logger's life, for the first entry that cannot be written
    // (the log path is a folder, the disk is full, ...), on the writing thread and without
    // the logger's lock held, so it may write to the log itself. Entries go on being tried.
    void SetWriteFailureNotice(WriteFailureNotice notice);

    std::string LogPath() const; // empty before Start and once destruction has begun

    // One entry as it goes into the file: CR LF, local date and time, a space, the message.
    static std::string FormatEntry(const std::tm& localTime, std::string_view message);

private:
    // Empty when the entry was written (or dropped on purpose: not started, stopped);
    // otherwise why it could not be.
    std::string Append(const std::string& entry);
    void Trim(); // expects lock_ and the lock file held

    // Serialises appends and trims of this process; the lock file serialises them between
    // processes and is taken inside this one.
    mutable std::mutex lock_;
    std::string logPath_;                   // guarded by lock_
    WriteFailureNotice writeFailureNotice_; // guarded by lock_
    bool writeFailureNoticed_ = false;      // guarded by lock_
    const LogTrimLimits limits_;
};

// The program-wide log. Start-up owns the object and installs it first; a logger removes
// itself when destroyed. Without an installed logger theLog() is an idle one that drops
// every entry.
void InstallLog(CLogger* log);
CLogger& theLog();

// "major.minor" of the version compiled into the program, e.g. "0.5".
std::string GetProgramVersion();

inline constexpr const char* kLogFolderName = "Dorvane";
inline constexpr const char* kLogFileName = "dorvane.log";
// Beside the log: "dorvane.log.lock", locked with flock() for each append and trim by every
// process that writes the log.
inline constexpr const char* kLogLockSuffix = ".lock";
// A trim copies the kept tail to "dorvane.log1", then renames it over the log.
inline constexpr const char* kLogTrimTempSuffix = "1";
inline constexpr const char* kLogStartMessage = "Программа запущена - версия %s";
inline constexpr const char* kLogStopMessage =
    "Программа остановлена\r\n-------------------------------------------------";
inline constexpr const char* kLogFolderErrorMessage =
    "Ошибка создания каталога %s\nНе получается создать каталог для файла журнала";

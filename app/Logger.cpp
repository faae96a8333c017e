#include "app/Logger.h"

#include "dorvane_version.h"
#include "link/TextFormat.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

constinit std::atomic<CLogger*> installedLog{nullptr};

constexpr std::size_t kScanBlockBytes = 64 * 1024;
constexpr std::size_t kCopyBlockBytes = 1024 * 1024;

// Closes a C stream when leaving scope; fclose's result is checked explicitly where it counts.
struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Why a path could not be used: the errno of the call that failed, or the kind of file that
// stands there when it is not a regular file.
struct Refusal
{
    int error = 0;
    mode_t type = 0; // S_IFDIR, S_IFIFO, ... when error is 0
};

std::string ErrorText(int error)
{
    return error != 0 ? std::error_code(error, std::generic_category()).message() : "write error";
}

std::string ErrorTextRu(int error)
{
    switch (error)
    {
    case ENOSPC:
        return "нет места на диске";
    case EDQUOT:
        return "исчерпана дисковая квота";
    case EFBIG:
        return "файл слишком велик";
    case EACCES:
    case EPERM:
        return "нет прав на запись";
    case EROFS:
        return "диск только для чтения";
    case ENOENT:
    case ENOTDIR:
        return "нет каталога журнала";
    case EISDIR:
        return "по этому пути каталог";
    case EIO:
        return "ошибка ввода-вывода";
    case EMFILE:
    case ENFILE:
        return "открыто слишком много файлов";
    case 0:
        return "ошибка записи";
    default:
        return "ошибка " + std::to_string(error) + " (" + ErrorText(error) + ")";
    }
}

LogWriteFailure Describe(const Refusal& refusal)
{
    if (refusal.error != 0 || refusal.type == S_IFDIR)
    {
        const int error = refusal.error != 0 ? refusal.error : EISDIR;
        return {ErrorText(error), ErrorTextRu(error)};
    }
    switch (refusal.type)
    {
    case S_IFIFO:
        return {"a named pipe, not a regular file", "это именованный канал, а не обычный файл"};
    case S_IFCHR:
    case S_IFBLK:
        return {"a device, not a regular file", "это устройство, а не обычный файл"};
    case S_IFSOCK:
        return {"a socket, not a regular file", "это сокет, а не обычный файл"};
    default:
        return {"not a regular file", "это не обычный файл"};
    }
}

// A regular file's kind, or its refusal when something else stands at the path. A missing
// path is no refusal: opening it with O_CREAT makes the file.
std::optional<Refusal> NotRegular(const std::string& path)
{
    struct stat status
    {
    };
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
        return Refusal{0, status.st_mode & S_IFMT};
    return std::nullopt;
}

// Opens path only when it is a regular file. The open itself never waits (O_NONBLOCK: a named
// pipe without a reader or writer, a device) and what was opened is looked at again, since
// the path may have changed between the look and the open. lookFirst false: the caller has
// just looked. Returns -1 with refusal set; opened, when given, receives what was opened.
int OpenRegular(const std::string& path, int flags, Refusal& refusal, bool lookFirst = true,
                struct stat* opened = nullptr)
{
    if (const auto other = lookFirst ? NotRegular(path) : std::nullopt)
    {
        refusal = *other;
        return -1;
    }
    const int fd = open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
    {
        refusal = {errno, 0};
        return -1;
    }
    struct stat status
    {
    };
    if (fstat(fd, &status) != 0)
        refusal = {errno, 0};
    else if (!S_ISREG(status.st_mode))
        refusal = {0, status.st_mode & S_IFMT};
    else
    {
        if (opened != nullptr)
            *opened = status;
        return fd;
    }
    close(fd);
    return -1;
}

// The advisory lock on the lock file beside the log, taken for one append (with the trim it
// may trigger) and released when the object goes. Both programs take it, so their appends and
// trims never overlap. Closing the descriptor releases the lock, also when a process dies.
// A lock another process keeps is tried every kLogLockPoll for at most wait, never longer.
class LogFileLock
{
public:
    LogFileLock(const std::string& path, std::chrono::milliseconds wait)
        : fd_(OpenRegular(path, O_RDWR | O_CREAT, refusal_))
    {
        if (fd_ < 0)
            return;
        const auto until = std::chrono::steady_clock::now() + wait;
        for (;;)
        {
            if (flock(fd_, LOCK_EX | LOCK_NB) == 0)
            {
                held_ = true;
                return;
            }
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK)
            {
                refusal_ = {errno, 0};
                return;
            }
            if (std::chrono::steady_clock::now() >= until)
            {
                busy_ = true;
                return;
            }
            std::this_thread::sleep_for(kLogLockPoll);
        }
    }
    ~LogFileLock()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    LogFileLock(const LogFileLock&) = delete;
    LogFileLock& operator=(const LogFileLock&) = delete;

    bool Held() const { return held_; }
    // Another process kept it through the whole wait.
    bool Busy() const { return busy_; }
    // Why it is not held, in Russian, for the log.
    std::string WhyNotHeld() const
    {
        return busy_ ? "её держит другой процесс" : Describe(refusal_).reasonRu;
    }

private:
    Refusal refusal_;
    int fd_;
    bool held_ = false;
    bool busy_ = false;
};

// The whole text, however the writes split it; false with errno set when it cannot be.
bool WriteAll(int fd, std::string_view text)
{
    while (!text.empty())
    {
        const ssize_t written = write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            if (written == 0)
                errno = EIO;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::tm LocalNow()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// Position of the first byte to keep: just after the last line feed at or before cut, or cut
// itself when there is none. Nullopt on a read error.
std::optional<std::uint64_t> KeepStart(std::FILE* in, std::uint64_t length, std::uint64_t cut)
{
    std::vector<char> block(kScanBlockBytes);
    std::uint64_t end = std::min(cut + 1, length); // the byte at cut is examined too
    while (end > 0)
    {
        const std::uint64_t begin = end > block.size() ? end - block.size() : 0;
        const std::size_t count = static_cast<std::size_t>(end - begin);
        if (fseeko(in, static_cast<off_t>(begin), SEEK_SET) != 0 ||
            std::fread(block.data(), 1, count, in) != count)
            return std::nullopt;
        for (std::size_t i = count; i > 0; --i)
            if (block[i - 1] == '\n')
                return begin + i;
        end = begin;
    }
    return cut;
}

bool CopyTail(std::FILE* in, std::FILE* out, std::uint64_t keepBytes)
{
    if (fseeko(in, 0, SEEK_END) != 0)
        return false;
    const off_t size = ftello(in);
    if (size < 0)
        return false;
    const std::uint64_t length = static_cast<std::uint64_t>(size);
    const std::uint64_t cut = length > keepBytes ? length - keepBytes : 0;
    const auto start = KeepStart(in, length, cut);
    if (!start || fseeko(in, static_cast<off_t>(*start), SEEK_SET) != 0)
        return false;

    std::vector<char> block(kCopyBlockBytes);
    for (;;)
    {
        const std::size_t got = std::fread(block.data(), 1, block.size(), in);
        if (got > 0 && std::fwrite(block.data(), 1, got, out) != got)
            return false;
        if (got < block.size())
            return std::ferror(in) == 0;
    }
}

} // namespace

CLogger::CLogger(LogTrimLimits limits) : limits_(limits) {}

CLogger::~CLogger()
{
    WriteText(kLogStopMessage);
    {
        std::lock_guard guard(lock_);
        logPath_.clear();
    }
    CLogger* self = this;
    installedLog.compare_exchange_strong(self, nullptr);
}

void CLogger::Start(const std::string& documentsFolder, const FolderErrorReport& reportFolderError)
{
    const fs::path folder = fs::path(documentsFolder) / kLogFolderName;
    std::error_code error;
    bool haveFolder = !documentsFolder.empty() && fs::is_directory(folder, error);
    if (!haveFolder && !documentsFolder.empty())
    {
        fs::create_directories(folder, error); // also creates a missing documents folder
        haveFolder = fs::is_directory(folder, error);
    }
    if (!haveFolder && reportFolderError)
        reportFolderError(FormatText(kLogFolderErrorMessage, folder.string().c_str()));

    if (!documentsFolder.empty())
    {
        // Set even when the folder is missing: appends then fail and drop their entries.
        std::lock_guard guard(lock_);
        logPath_ = (folder / kLogFileName).string();
    }
    Write(kLogStartMessage, GetProgramVersion().c_str());
}

void CLogger::Write(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    const std::string message = FormatTextV(format, arguments);
    va_end(arguments);
    WriteText(message);
}

void CLogger::WriteText(std::string_view message)
{
    // Message and time stamp are made before the lock is taken, so a slow disk holds up
    // other writers as little as possible.
    const std::optional<LogWriteFailure> failure = Append(FormatEntry(LocalNow(), message));
    if (!failure)
        return;
    WriteFailureNotice notice;
    {
        std::lock_guard guard(lock_);
        if (writeFailureNoticed_ || !writeFailureNotice_)
            return;
        writeFailureNoticed_ = true;
        notice = std::move(writeFailureNotice_);
    }
    notice(*failure);
}

void CLogger::SetWriteFailureNotice(WriteFailureNotice notice)
{
    std::lock_guard guard(lock_);
    if (!writeFailureNoticed_)
        writeFailureNotice_ = std::move(notice);
}

std::string CLogger::LogPath() const
{
    std::lock_guard guard(lock_);
    return logPath_;
}

std::string CLogger::FormatEntry(const std::tm& localTime, std::string_view message)
{
    std::string entry =
        FormatText("\r\n%02d.%02d.%04d %02d:%02d:%02d ", localTime.tm_mday, localTime.tm_mon + 1,
                   localTime.tm_year + 1900, localTime.tm_hour, localTime.tm_min, localTime.tm_sec);
    entry.append(message);
    return entry;
}

std::optional<LogWriteFailure> CLogger::Append(const std::string& entry)
{
    std::lock_guard guard(lock_);
    if (logPath_.empty())
        return std::nullopt;
    // No lock is waited for when the log is no file to write.
    if (const auto other = NotRegular(logPath_))
        return Describe(*other);
    // Without the lock the entry still goes in (an append of one entry is harmless), but the
    // trim waits for an append that has it: two unserialised trims lose entries.
    const std::string lockPath = logPath_ + kLogLockSuffix;
    const LogFileLock fileLock(lockPath, lockBusy_ ? std::chrono::milliseconds(0) : kLogLockWait);
    lockBusy_ = fileLock.Busy();
    std::string text = entry;
    const bool sayUnlocked = !fileLock.Held() && !lockNoticed_;
    if (sayUnlocked)
        text += FormatEntry(LocalNow(), FormatText(kLogUnlockedMessage, lockPath.c_str(),
                                                   fileLock.WhyNotHeld().c_str()));

    Refusal refusal;
    struct stat opened
    {
    };
    const int fd = OpenRegular(logPath_, O_WRONLY | O_APPEND | O_CREAT, refusal, false, &opened);
    if (fd < 0)
        return Describe(refusal); // the entry is lost, as any entry that cannot be written
    if (!WriteAll(fd, text))
    {
        const int error = errno;
        close(fd);
        return Describe({error, 0});
    }
    lockNoticed_ = lockNoticed_ || sayUnlocked;
    if (close(fd) != 0)
        return Describe({errno, 0});
    // With the lock held nobody else appends or trims, so the length is what was there at the
    // open and this entry.
    const std::uint64_t length = static_cast<std::uint64_t>(opened.st_size) + text.size();
    if (fileLock.Held() && length > limits_.trimAbove)
        Trim();
    return std::nullopt;
}

// Runs under both locks. The tail is copied to the temporary file, which then replaces the log
// in one rename: whatever fails, the log keeps its old content and the next append tries
// again, and a crash mid-trim leaves the log whole (and a leftover that the next trim clears).
void CLogger::Trim()
{
    const std::string tempPath = logPath_ + kLogTrimTempSuffix;
    std::error_code error;
    // A leftover of an interrupted trim goes first; if it cannot, nothing is touched. O_EXCL
    // then makes sure we write a fresh file of our own, not through a link planted there.
    fs::remove(tempPath, error);
    if (error)
        return;
    const int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    FileHandle out(fdopen(fd, "wb"));
    if (!out)
    {
        close(fd);
        fs::remove(tempPath, error);
        return;
    }

    bool copied = false;
    {
        Refusal refusal;
        const int inFd = OpenRegular(logPath_, O_RDONLY, refusal);
        FileHandle in(inFd >= 0 ? fdopen(inFd, "rb") : nullptr);
        if (inFd >= 0 && !in)
            close(inFd);
        if (in)
            copied = CopyTail(in.get(), out.get(), limits_.keepBytes);
        copied = std::fclose(out.release()) == 0 && copied;
    }
    if (copied)
        fs::rename(tempPath, logPath_, error);
    if (!copied || error)
        fs::remove(tempPath, error);
}

void InstallLog(CLogger* log)
{
    installedLog.store(log);
}

CLogger& theLog()
{
    if (CLogger* log = installedLog.load())
        return *log;
    // Never destroyed, so a late caller during process exit still finds an idle logger.
    static CLogger* const idle = new CLogger;
    return *idle;
}

std::string GetProgramVersion()
{
    return std::to_string(DORVANE_VERSION_MAJOR) + "." + std::to_string(DORVANE_VERSION_MINOR);
}

#include "core/EventLog.h"

#include "base/RegularFile.h"
#include "core/Profile.h"

#include "dorvane_version.h"
#include "base/TextFormat.h"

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

namespace dorvane::core
{

namespace fs = std::filesystem;

namespace
{

constinit std::atomic<EventLog*> installedLog{nullptr};

constexpr std::size_t kScanBlockBytes = 64 * 1024;
constexpr std::size_t kCopyBlockBytes = 1024 * 1024;

// Closes a C stream when leaving scope; fclose's result is checked explicitly where it counts.
struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

constexpr const char* kNoLogFolderRu = "нет каталога журнала";

base::LogWriteFailure Describe(const base::FileRefusal& refusal)
{
    return base::DescribeRefusal(refusal, kNoLogFolderRu);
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

EventLog::EventLog(LogTrimLimits limits) : limits_(limits) {}

EventLog::~EventLog()
{
    WriteText(kLogStopMessage);
    {
        base::MutexLock guard(lock_);
        logPath_.clear();
    }
    EventLog* self = this;
    installedLog.compare_exchange_strong(self, nullptr);
}

void EventLog::Start(const std::string& documentsFolder, const FolderErrorReport& reportFolderError)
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
        reportFolderError(folder.string());

    // Practice and the tour say so on every line, their start included.
    simulated_ = InstalledProfile().Simulated();
    if (!documentsFolder.empty())
    {
        // Set even when the folder is missing: appends then fail and drop their entries.
        base::MutexLock guard(lock_);
        logPath_ = (folder / kLogFileName).string();
    }
    Write(kLogStartMessage, GetProgramVersion().c_str());
}

void EventLog::Write(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    const std::string message = base::FormatTextV(format, arguments);
    va_end(arguments);
    WriteText(message);
}

void EventLog::WriteText(std::string_view message)
{
    // Message and time stamp are made before the lock is taken, so a slow disk holds up
    // other writers as little as possible.
    const std::optional<base::LogWriteFailure> failure = Append(Entry(message));
    if (!failure)
        return;
    WriteFailureNotice notice;
    {
        base::MutexLock guard(lock_);
        if (writeFailureNoticed_ || !writeFailureNotice_)
            return;
        writeFailureNoticed_ = true;
        notice = std::move(writeFailureNotice_);
    }
    notice(*failure);
}

void EventLog::SetWriteFailureNotice(WriteFailureNotice notice)
{
    base::MutexLock guard(lock_);
    if (!writeFailureNoticed_)
        writeFailureNotice_ = std::move(notice);
}

std::string EventLog::LogPath() const
{
    base::MutexLock guard(lock_);
    return logPath_;
}

std::string EventLog::FormatEntry(const std::tm& localTime, std::string_view message)
{
    std::string entry = base::FormatText("\r\n%02d.%02d.%04d %02d:%02d:%02d ", localTime.tm_mday,
                                         localTime.tm_mon + 1, localTime.tm_year + 1900,
                                         localTime.tm_hour, localTime.tm_min, localTime.tm_sec);
    entry.append(message);
    return entry;
}

std::string EventLog::Entry(std::string_view message) const
{
    if (!simulated_)
        return FormatEntry(LocalNow(), message);
    return FormatEntry(LocalNow(), std::string(kSimulatedProfileMark) + ": " + std::string(message));
}

std::optional<base::LogWriteFailure> EventLog::Append(const std::string& entry)
{
    base::MutexLock guard(lock_);
    if (logPath_.empty())
        return std::nullopt;
    // No lock is waited for when the log is no file to write.
    if (const auto other = base::NotRegularFile(logPath_))
        return Describe(*other);
    // Without the lock the entry still goes in (an append of one entry is harmless), but the
    // trim waits for an append that has it: two unserialised trims lose entries.
    const std::string lockPath = logPath_ + base::kLogLockSuffix;
    const base::AppendLock fileLock(lockPath, lockBusy_ ? std::chrono::milliseconds(0) : base::kLogLockWait);
    lockBusy_ = fileLock.Busy();
    std::string text = entry;
    const bool sayUnlocked = !fileLock.Held() && !lockNoticed_;
    if (sayUnlocked)
        text += Entry(base::FormatText(kLogUnlockedMessage, lockPath.c_str(),
                                       fileLock.WhyNotHeld(kNoLogFolderRu).c_str()));

    base::FileRefusal refusal;
    struct stat opened
    {
    };
    const int fd =
        base::OpenRegularFile(logPath_, O_WRONLY | O_APPEND | O_CREAT, refusal, false, &opened);
    if (fd < 0)
        return Describe(refusal); // the entry is lost, as any entry that cannot be written
    if (!base::WriteWhole(fd, text))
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
void EventLog::Trim()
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
        base::FileRefusal refusal;
        const int inFd = base::OpenRegularFile(logPath_, O_RDONLY, refusal);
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

void InstallEventLog(EventLog* log)
{
    installedLog.store(log);
}

EventLog& InstalledEventLog()
{
    if (EventLog* log = installedLog.load())
        return *log;
    // Never destroyed, so a late caller during process exit still finds an idle logger.
    static EventLog* const idle = new EventLog;
    return *idle;
}

std::string GetProgramVersion()
{
    return std::to_string(DORVANE_VERSION_MAJOR) + "." + std::to_string(DORVANE_VERSION_MINOR);
}

} // namespace dorvane::core

/*
 * Appends text to a file while holding an advisory flock on a lock file beside it, and turns each
 * failure into an English and a Russian reason. Append checks the path's type, takes the lock
 * through FileLock (which opens the lock file through OpenRegular), opens the target through
 * OpenRegular and writes with WriteAll. A lock still busy after the wait is recorded, so the next
 * append tries only once. A failed write made under the lock cuts the file back to its earlier
 * length, and a write made without the lock is recorded in lastUnlocked_.
 */
#include "app/LockedAppend.h"

#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

std::string ErrorText(int error)
{
    // An errno of 0 has no useful system message, so a fixed text is given instead.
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
        return "нет каталога";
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
        // Unlisted codes keep their number, with the system's English message in parentheses.
        return "ошибка " + std::to_string(error) + " (" + ErrorText(error) + ")";
    }
}

// Takes only the S_IFMT bits; a directory is reported with the EISDIR text, so it reads like a
// failed open.
LogWriteFailure DescribeType(mode_t type)
{
    switch (type)
    {
    case S_IFDIR:
        return DescribeFileError(EISDIR);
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

// Opens path only when it is (or becomes, with O_CREAT) a regular file; the open never waits
// and what was opened is looked at again. -1 with failure set otherwise.
int OpenRegular(const std::string& path, int flags, LogWriteFailure& failure)
{
    struct stat status
    {
    };
    // A failed stat (a missing path) passes, so that O_CREAT can make the file; anything else that
    // is not a regular file is refused without being opened.
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
    {
        failure = DescribeType(status.st_mode & S_IFMT);
        return -1;
    }
    // O_NONBLOCK keeps a pipe or device from blocking the open, O_CLOEXEC keeps the descriptor out
    // of started programs, O_NOCTTY keeps a terminal from becoming the controlling one; 0666 is
    // reduced by the umask.
    const int fd = open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
    {
        failure = DescribeFileError(errno);
        return -1;
    }
    // The opened object is checked again, because the path may have been replaced between the stat
    // and the open.
    if (fstat(fd, &status) != 0)
        failure = DescribeFileError(errno);
    else if (!S_ISREG(status.st_mode))
        failure = DescribeType(status.st_mode & S_IFMT);
    else
        return fd;
    close(fd);
    return -1;
}

// The lock on "<file>.lock" for one append, released when the object goes.
class FileLock
{
public:
    FileLock(const std::string& path, std::chrono::milliseconds wait)
    {
        // A lock file that cannot be opened is not reported: the lock is simply neither held nor
        // busy, and the append goes on without it.
        LogWriteFailure ignored;
        fd_ = OpenRegular(path, O_RDWR | O_CREAT, ignored);
        if (fd_ < 0)
            return;
        const auto until = std::chrono::steady_clock::now() + wait;
        for (;;)
        {
            // LOCK_NB makes each try return at once, so the loop polls until the deadline instead
            // of blocking.
            if (flock(fd_, LOCK_EX | LOCK_NB) == 0)
            {
                held_ = true;
                return;
            }
            if (errno == EINTR)
                continue;
            // Any other error gives up at once with neither held_ nor busy_ set.
            if (errno != EWOULDBLOCK)
                return;
            // With a zero wait, the first EWOULDBLOCK already ends here with busy_ set, since now
            // is at or past until.
            if (std::chrono::steady_clock::now() >= until)
            {
                busy_ = true;
                return;
            }
            std::this_thread::sleep_for(kLogLockPoll);
        }
    }
    ~FileLock()
    {
        // Closing the descriptor also releases the flock.
        if (fd_ >= 0)
            close(fd_);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool Held() const { return held_; }
    bool Busy() const { return busy_; }

private:
    int fd_ = -1;
    bool held_ = false;
    bool busy_ = false;
};

bool WriteAll(int fd, std::string_view text)
{
    // Partial writes are resumed: for 10 bytes, a write of 4 leaves 6 for the next round.
    while (!text.empty())
    {
        const ssize_t written = write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            // A zero-byte write sets no errno, so EIO is set to give the caller a code to
            // describe.
            if (written == 0)
                errno = EIO;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

LogWriteFailure DescribeFileError(int error)
{
    return {ErrorText(error), ErrorTextRu(error)};
}

std::optional<LogWriteFailure> LockedAppender::Append(std::string_view text)
{
    // Reset first, so every early return reports that the last append was not an unlocked one.
    lastUnlocked_ = false;
    // No path means nothing is to be written; the text is dropped and success is reported.
    if (path_.empty())
        return std::nullopt;
    LogWriteFailure failure;
    // No lock is waited for when the file is no file to write.
    struct stat status
    {
    };
    if (stat(path_.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
        return DescribeType(status.st_mode & S_IFMT);
    // After a wait that ran out, the next call tries only once, so a lock that another process
    // keeps does not delay every append; lockBusy_ clears once a try no longer finds it busy.
    const FileLock lock(path_ + kLogLockSuffix,
                        lockBusy_ ? std::chrono::milliseconds(0) : kLogLockWait);
    lockBusy_ = lock.Busy();
    const int fd = OpenRegular(path_, O_WRONLY | O_APPEND | O_CREAT, failure);
    if (fd < 0)
        return failure;
    struct stat before
    {
    };
    // The length is taken before writing; with the lock held, it is the length to restore if the
    // write fails.
    const bool sized = fstat(fd, &before) == 0;
    if (!WriteAll(fd, text))
    {
        const int error = errno;
        // A record cut short (a full disk) would spoil the next one: with the lock held nobody
        // else appended meanwhile, so the file goes back to its length before.
        if (lock.Held() && sized)
        {
            // The truncate's result is ignored: the write's own error is reported either way.
            [[maybe_unused]] const int restored = ftruncate(fd, before.st_size);
        }
        close(fd);
        return DescribeFileError(error);
    }
    // A failing close is reported like a failed write.
    if (close(fd) != 0)
        return DescribeFileError(errno);
    // Set only after a successful write, and only when it was made without the lock.
    lastUnlocked_ = !lock.Held();
    return std::nullopt;
}

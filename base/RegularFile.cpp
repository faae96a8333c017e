/*
 * Implements the shared file discipline. OpenRegularFile checks the path with stat, opens it
 * without blocking, and checks the opened descriptor again with fstat; any failure fills a
 * FileRefusal. DescribeRefusal turns a refusal into an English and a Russian reason. WriteWhole
 * pushes a text out through however many partial writes it takes. AppendLock opens the lock file
 * through OpenRegularFile, then polls flock until it has the lock or the wait runs out.
 */
#include "base/RegularFile.h"

#include <cerrno>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace dorvane::base
{

namespace
{

std::string ErrorText(int error)
{
    // The English is the system's message for the errno; 0 has no such message, so it gets its own
    // text.
    return error != 0 ? std::error_code(error, std::generic_category()).message() : "write error";
}

std::string ErrorTextRu(int error, const char* noFolderRu)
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
        return noFolderRu;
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
        // An errno with no Russian wording of its own keeps its number and the English text.
        return "ошибка " + std::to_string(error) + " (" + ErrorText(error) + ")";
    }
}

} // namespace

LogWriteFailure DescribeRefusal(const FileRefusal& refusal, const char* noFolderRu)
{
    // A folder is reported through EISDIR, so it gets the same wording as an open that fails on a
    // folder.
    if (refusal.error != 0 || refusal.type == S_IFDIR)
    {
        const int error = refusal.error != 0 ? refusal.error : EISDIR;
        return {ErrorText(error), ErrorTextRu(error, noFolderRu)};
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

LogWriteFailure DescribeFileError(int error)
{
    return DescribeRefusal({error, 0});
}

std::optional<FileRefusal> NotRegularFile(const std::string& path)
{
    struct stat status
    {
    };
    // A failed stat, a missing path among them, is no refusal here; the open that follows reports
    // its own errno.
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
        return FileRefusal{0, status.st_mode & S_IFMT};
    return std::nullopt;
}

int OpenRegularFile(const std::string& path, int flags, FileRefusal& refusal, bool lookFirst,
                    struct stat* opened)
{
    if (const auto other = lookFirst ? NotRegularFile(path) : std::nullopt)
    {
        refusal = *other;
        return -1;
    }
    // O_CLOEXEC keeps the descriptor out of child processes. O_NOCTTY stops a terminal at the path
    // from becoming the controlling terminal.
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
    // Every refusal after a successful open closes the descriptor, so a -1 return never leaves one
    // open.
    close(fd);
    return -1;
}

bool WriteWhole(int fd, std::string_view text)
{
    while (!text.empty())
    {
        const ssize_t written = write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            // A write that returns 0 sets no errno, so EIO is set for the caller.
            if (written == 0)
                errno = EIO;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

AppendLock::AppendLock(const std::string& lockPath, std::chrono::milliseconds wait)
    : fd_(OpenRegularFile(lockPath, O_RDWR | O_CREAT, refusal_))
{
    if (fd_ < 0)
        return;
    const auto until = std::chrono::steady_clock::now() + wait;
    // Example: with kLogLockWait at 1000 ms and kLogLockPoll at 20 ms, about 50 tries are made
    // before busy_ is set.
    for (;;)
    {
        if (flock(fd_, LOCK_EX | LOCK_NB) == 0)
        {
            held_ = true;
            return;
        }
        if (errno == EINTR)
            continue;
        // Any other failure is kept in refusal_, and the lock is given up at once without waiting
        // out the time.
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

AppendLock::~AppendLock()
{
    // Closing the descriptor also releases the flock taken on it.
    if (fd_ >= 0)
        close(fd_);
}

std::string AppendLock::WhyNotHeld(const char* noFolderRu) const
{
    return busy_ ? "её держит другой процесс" : DescribeRefusal(refusal_, noFolderRu).reasonRu;
}

} // namespace dorvane::base

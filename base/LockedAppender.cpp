#include "base/LockedAppender.h"

#include "base/RegularFile.h"

#include <cerrno>
#include <chrono>

#include <fcntl.h>
#include <unistd.h>

namespace dorvane::base
{

std::optional<LogWriteFailure> LockedAppender::Append(std::string_view text)
{
    lastUnlocked_ = false;
    if (path_.empty())
        return std::nullopt;
    // No lock is waited for when the file is no file to write.
    if (const auto other = NotRegularFile(path_))
        return DescribeRefusal(*other);
    const AppendLock lock(path_ + kLogLockSuffix,
                          lockBusy_ ? std::chrono::milliseconds(0) : kLogLockWait);
    lockBusy_ = lock.Busy();
    FileRefusal refusal;
    struct stat before
    {
    };
    const int fd = OpenRegularFile(path_, O_WRONLY | O_APPEND | O_CREAT, refusal, false, &before);
    if (fd < 0)
        return DescribeRefusal(refusal);
    if (!WriteWhole(fd, text))
    {
        const int error = errno;
        // A record cut short (a full disk) would spoil the next one: with the lock held nobody
        // else appended meanwhile, so the file goes back to its length before.
        if (lock.Held())
        {
            [[maybe_unused]] const int restored = ftruncate(fd, before.st_size);
        }
        close(fd);
        return DescribeFileError(error);
    }
    if (close(fd) != 0)
        return DescribeFileError(errno);
    lastUnlocked_ = !lock.Held();
    return std::nullopt;
}

} // namespace dorvane::base

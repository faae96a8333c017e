#pragma once

// The file discipline the event log and the record of changes share: only a regular file is
// opened (a named pipe, a device, a socket or a folder at the path is refused, and the open
// itself never waits), the advisory lock on "<file>.lock" is waited for a bounded time, and a
// text goes out whole or not at all. Failures are described in English and Russian.


#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include <sys/stat.h>

namespace dorvane::base
{

// Why entries cannot be written, in English for the client and in Russian for the windows.
struct LogWriteFailure
{
    std::string reason;   // "No space left on device", "a named pipe, not a regular file", ...
    std::string reasonRu; // "нет места на диске", "это именованный канал, а не обычный файл", ...

    // For a notice that takes only the reason's text.
    operator const std::string&() const { return reason; }
};

// Beside the log: "dorvane.log.lock", locked with flock() for each append and trim by every
// process that writes the log.
inline constexpr const char* kLogLockSuffix = ".lock";
// How long an append waits for the lock file, trying it every kLogLockPoll.
inline constexpr std::chrono::milliseconds kLogLockWait{1000};
inline constexpr std::chrono::milliseconds kLogLockPoll{20};


// Why a path could not be used: the errno of the call that failed, or the kind of file that
// stands there when it is not a regular file (error 0).
struct FileRefusal
{
    int error = 0;
    mode_t type = 0; // S_IFDIR, S_IFIFO, ... when error is 0
};

// noFolderRu: the Russian for a missing folder (ENOENT, ENOTDIR), which each file names its
// own way.
LogWriteFailure DescribeRefusal(const FileRefusal& refusal,
                                const char* noFolderRu = "нет каталога");

// A failure to create or open a file: errno (0 for "write error") in English and Russian.
LogWriteFailure DescribeFileError(int error);

// The refusal of what stands at path when it is not a regular file. A missing path is no
// refusal: opening it with O_CREAT makes the file.
std::optional<FileRefusal> NotRegularFile(const std::string& path);

// Opens path only when it is a regular file. The open never waits (O_NONBLOCK: a named pipe
// without a reader or writer, a device) and what was opened is looked at again, since the
// path may have changed between the look and the open. lookFirst false: the caller has just
// looked. Returns -1 with refusal set; opened, when given, receives what was opened.
int OpenRegularFile(const std::string& path, int flags, FileRefusal& refusal, bool lookFirst = true,
                    struct stat* opened = nullptr);

// The whole text, however the writes split it; false with errno set when it cannot be.
bool WriteWhole(int fd, std::string_view text);

// The advisory lock on a lock file, taken for one append and released when the object goes.
// Closing the descriptor releases it, also when a process dies. A lock another process keeps
// is tried every kLogLockPoll for at most wait, never longer.
class AppendLock
{
public:
    AppendLock(const std::string& lockPath, std::chrono::milliseconds wait);
    ~AppendLock();
    AppendLock(const AppendLock&) = delete;
    AppendLock& operator=(const AppendLock&) = delete;

    bool Held() const { return held_; }
    // Another process kept it through the whole wait.
    bool Busy() const { return busy_; }
    // Why it is not held, in Russian, for the log.
    std::string WhyNotHeld(const char* noFolderRu = "нет каталога") const;

private:
    FileRefusal refusal_;
    int fd_;
    bool held_ = false;
    bool busy_ = false;
};

} // namespace dorvane::base

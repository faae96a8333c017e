/*
 * Reads a whole file into a string without ever blocking. The descriptor is opened non-blocking,
 * and each read waits in poll() slices of 100 ms, between which the interrupted flag is checked. A
 * folder is refused. A regular file already over the limit is refused before reading. Anything
 * else, pipes included, is read to end of file, with the limit checked after each block. content
 * is written only after a complete read, and error only on Failed.
 */
#include "cli/InputFile.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr int kWaitSliceMs = 100; // how soon a Ctrl+C is seen while nothing arrives

std::string ErrorText(int error)
{
    // Turns an errno value into its system message.
    return std::error_code(error, std::generic_category()).message();
}

// Owns the descriptor and closes it on every return of ReadInputFile. A negative value from a
// failed open is never closed.
class Descriptor
{
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};
} // namespace

InputFileResult ReadInputFile(const std::string& path, std::size_t limitBytes,
                              const std::atomic<bool>& interrupted, std::string& content,
                              std::string& error)
{
    // Non-blocking, so neither the open of a pipe without a writer nor a read can hold us
    // past a Ctrl+C; poll() waits in short slices instead.
    const Descriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.Get() < 0)
    {
        error = "cannot read " + path + ": " + ErrorText(errno);
        return InputFileResult::Failed;
    }
    struct stat status
    {
    };
    if (fstat(file.Get(), &status) != 0)
    {
        error = "cannot read " + path + ": " + ErrorText(errno);
        return InputFileResult::Failed;
    }
    if (S_ISDIR(status.st_mode))
    {
        error = "cannot read " + path + ": it is a folder";
        return InputFileResult::Failed;
    }
    const std::string tooLarge =
        path + " is larger than " + std::to_string(limitBytes / 1024) + " KiB";
    // Only a regular file's size is checked before reading. Other kinds are held to the limit only
    // while they are read.
    if (S_ISREG(status.st_mode) && static_cast<std::uint64_t>(status.st_size) > limitBytes)
    {
        error = tooLarge;
        return InputFileResult::Failed;
    }

    std::string text;
    char block[4096];
    for (;;)
    {
        if (interrupted)
            return InputFileResult::Interrupted;
        pollfd wait{file.Get(), POLLIN, 0};
        const int ready = poll(&wait, 1, kWaitSliceMs);
        if (ready < 0 && errno != EINTR)
        {
            error = "cannot read " + path + ": " + ErrorText(errno);
            return InputFileResult::Failed;
        }
        // A timeout or an interrupted poll goes back to the interrupted check.
        if (ready <= 0)
            continue;
        const ssize_t got = read(file.Get(), block, sizeof block);
        if (got < 0)
        {
            // A non-blocking read can still find nothing after a ready poll, so the loop simply
            // waits again.
            if (errno == EAGAIN || errno == EINTR)
                continue;
            error = "cannot read " + path + ": " + ErrorText(errno);
            return InputFileResult::Failed;
        }
        // A zero-byte read is end of file; for a pipe, every writer has closed it.
        if (got == 0)
            break;
        // A file that grows while it is read, or a pipe, is held to the same limit.
        if (text.size() + static_cast<std::size_t>(got) > limitBytes)
        {
            error = tooLarge;
            return InputFileResult::Failed;
        }
        text.append(block, static_cast<std::size_t>(got));
    }
    content = std::move(text);
    return InputFileResult::Read;
}

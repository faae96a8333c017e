/*
 * Reads a small input file whole and gives back its text, or a reason in English and Russian when
 * it cannot. The path is checked with stat, opened without blocking, checked again with fstat,
 * held to the byte limit by its reported size, then read in 4096-byte blocks. Each block is again
 * held to the limit, and the interrupted flag is checked before it. The second overload keeps only
 * the English reason.
 */
#include "base/InputFile.h"

#include <cerrno>
#include <cstdint>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dorvane::base
{

namespace
{
std::string ErrorText(int error)
{
    return std::error_code(error, std::generic_category()).message();
}

// Only a few common error codes get their own Russian wording; any other code keeps the English
// system message in parentheses.
std::string ErrorTextRu(int error)
{
    switch (error)
    {
    case ENOENT:
        return "файл не найден";
    case EACCES:
    case EPERM:
        return "нет прав на чтение";
    case EISDIR:
        return "это папка";
    default:
        return "ошибка чтения (" + ErrorText(error) + ")";
    }
}

struct Reason
{
    std::string en;
    std::string ru;
};

// What stands at the path when it is not a regular file; empty for a regular file.
Reason NotRegularText(mode_t mode)
{
    // Callers pass only modes that are not regular, so the empty reason for a regular file is not
    // shown to anyone.
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return {"it is a folder", "это папка"};
    if (S_ISFIFO(mode))
        return {"it is a named pipe, not a regular file",
                "это именованный канал, а не обычный файл"};
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return {"it is a device, not a regular file", "это устройство, а не обычный файл"};
    if (S_ISSOCK(mode))
        return {"it is a socket, not a regular file", "это сокет, а не обычный файл"};
    return {"it is not a regular file", "это не обычный файл"};
}

// The English and Russian messages are built from the same path and reason, so the two always
// describe the same failure.
InputFileProblem CannotRead(const std::string& path, const Reason& why)
{
    return {"cannot read " + path + ": " + why.en, "файл " + path + " не прочитан: " + why.ru};
}

InputFileProblem CannotRead(const std::string& path, int error)
{
    return CannotRead(path, {ErrorText(error), ErrorTextRu(error)});
}

// Closes the descriptor when it goes out of scope, on every return path; a failed open leaves -1,
// which is not closed. Copying is deleted so the descriptor is closed only once.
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
                              InputFileProblem& problem)
{
    // Only a regular file is read: a named pipe without a writer, a terminal or a device could
    // keep us waiting for ever. What stands at the path is looked at before it is opened (a
    // device is never opened at all), and what was opened is looked at again; the open itself
    // never waits (O_NONBLOCK).
    struct stat status
    {
    };
    // When stat fails (for example, the file is missing), the function goes on; the open below
    // then reports the error through errno.
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
    {
        problem = CannotRead(path, NotRegularText(status.st_mode));
        return InputFileResult::Failed;
    }
    const Descriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    // The path may have changed between stat and open, so what was actually opened is checked
    // again.
    if (file.Get() < 0 || fstat(file.Get(), &status) != 0)
    {
        problem = CannotRead(path, errno);
        return InputFileResult::Failed;
    }
    if (!S_ISREG(status.st_mode))
    {
        problem = CannotRead(path, NotRegularText(status.st_mode));
        return InputFileResult::Failed;
    }
    // The limit is shown in MiB only when it is a whole number of them: 2097152 gives "2 MiB",
    // while 1572864 gives "1536 KiB".
    const bool mebibytes = limitBytes % (1024 * 1024) == 0;
    const std::string limit = mebibytes ? std::to_string(limitBytes / (1024 * 1024)) + " MiB"
                                        : std::to_string(limitBytes / 1024) + " KiB";
    const std::string limitRu = mebibytes ? std::to_string(limitBytes / (1024 * 1024)) + " МиБ"
                                          : std::to_string(limitBytes / 1024) + " КиБ";
    const InputFileProblem tooLarge = {path + " is larger than " + limit,
                                       "файл " + path + " не прочитан: он больше " + limitRu};
    if (static_cast<std::uint64_t>(status.st_size) > limitBytes)
    {
        problem = tooLarge;
        return InputFileResult::Failed;
    }

    std::string text;
    char block[4096];
    for (;;)
    {
        // Checked before every block, so an interrupt stops the read after at most one more block
        // of 4096 bytes.
        if (interrupted)
            return InputFileResult::Interrupted;
        const ssize_t got = read(file.Get(), block, sizeof block);
        if (got < 0)
        {
            // A read cut short by a signal is simply retried.
            if (errno == EINTR)
                continue;
            problem = CannotRead(path, errno);
            return InputFileResult::Failed;
        }
        if (got == 0)
            break;
        // A file that grows while it is read is held to the same limit.
        if (text.size() + static_cast<std::size_t>(got) > limitBytes)
        {
            problem = tooLarge;
            return InputFileResult::Failed;
        }
        text.append(block, static_cast<std::size_t>(got));
    }
    // Content is replaced only on success; after a failure or an interrupt it keeps its earlier
    // value.
    content = std::move(text);
    return InputFileResult::Read;
}

InputFileResult ReadInputFile(const std::string& path, std::size_t limitBytes,
                              const std::atomic<bool>& interrupted, std::string& content,
                              std::string& error)
{
    InputFileProblem problem;
    const InputFileResult result = ReadInputFile(path, limitBytes, interrupted, content, problem);
    if (result == InputFileResult::Failed)
        error = problem.en;
    return result;
}

} // namespace dorvane::base

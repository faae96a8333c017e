#pragma once

#include <atomic>
#include <cstddef>
#include <string>

namespace dorvane::base
{

// A small input file (parameters, a backup of a gauge) read whole, with a size limit. Only a
// regular file is read: a named pipe, a terminal or a device is refused at once rather than
// waited for.
enum class InputFileResult
{
    Read,
    Failed,      // cannot be opened or read, not a regular file, or over the limit (see error)
    Interrupted, // interrupted became true while it was read
};

// Why a file was not read, in the client's English and the windows' Russian.
struct InputFileProblem
{
    std::string en; // "cannot read PATH: it is a named pipe, not a regular file"
    std::string ru; // "файл PATH не прочитан: это именованный канал, а не обычный файл"
};

InputFileResult ReadInputFile(const std::string& path, std::size_t limitBytes,
                              const std::atomic<bool>& interrupted, std::string& content,
                              InputFileProblem& problem);
// The same with the English reason alone.
InputFileResult ReadInputFile(const std::string& path, std::size_t limitBytes,
                              const std::atomic<bool>& interrupted, std::string& content,
                              std::string& error);

} // namespace dorvane::base

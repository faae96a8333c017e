#pragma once

#include <atomic>
#include <cstddef>
#include <string>

// A small input file (the parameters of write-params) read whole, with a size limit. Only a
// regular file is read: a named pipe, a terminal or a device is refused at once rather than
// waited for.
enum class InputFileResult
{
    Read,
    Failed,      // cannot be opened or read, not a regular file, or over the limit (see error)
    Interrupted, // interrupted became true while it was read
};

InputFileResult ReadInputFile(const std::string& path, std::size_t limitBytes,
                              const std::atomic<bool>& interrupted, std::string& content,
                              std::string& error);

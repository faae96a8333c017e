#pragma once

#include <atomic>
#include <cstddef>
#include <string>

// A small input file (the parameters of write-params) read whole, with a size limit, giving
// way to Ctrl+C while it waits: a named pipe or a slow device may keep it waiting for ever.
enum class InputFileResult
{
    Read,
    Failed,      // cannot be opened or read, not a file, or larger than the limit (see error)
    Interrupted, // interrupted became true while it was read
};

InputFileResult ReadInputFile(const std::string& path, std::size_t limitBytes,
                              const std::atomic<bool>& interrupted, std::string& content,
                              std::string& error);

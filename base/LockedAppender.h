#pragma once

// Appends whole records to a file that both programs write, under the same discipline as the
// event log: only a regular file is written (a named pipe, a device or a folder at the path is
// refused), every open is non-blocking, and an advisory lock on "<file>.lock" keeps the other
// process's appends apart. The lock is waited for at most kLogLockWait; when another process
// keeps it that long the record goes in without it, and the following appends try the lock
// once without waiting until they have it again. No call waits longer than that.

#include "base/RegularFile.h"

#include <optional>
#include <string>
#include <string_view>

namespace dorvane::base
{

class LockedAppender
{
public:
    // path: the file appended to ("" appends nothing and reports no failure).
    explicit LockedAppender(std::string path = {}) : path_(std::move(path)) {}

    const std::string& Path() const { return path_; }

    // Appends text in one write. Nullopt when it went in; otherwise why it could not. Not
    // thread-safe: the owner serialises calls.
    std::optional<LogWriteFailure> Append(std::string_view text);

    // The last append went in without the lock (another process kept it, or the lock file
    // could not be used).
    bool LastAppendUnlocked() const { return lastUnlocked_; }

private:
    std::string path_;
    bool lockBusy_ = false;
    bool lastUnlocked_ = false;
};

} // namespace dorvane::base

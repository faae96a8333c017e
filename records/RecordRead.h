#pragma once

// A gauge record read back from its JSON (RecordJson.h) or from a file, every field checked.

#include "records/GaugeRecord.h"

#include <QByteArray>

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>

namespace dorvane::records
{

inline constexpr std::size_t kRecordFileLimit = 1024 * 1024;

// Every field must be there with a value it can hold (bytes 0 to 255, floats within single
// precision, at most 40 points, texts of the gauge's characters and lengths); no other field
// may be. A dump that lists parts under "unread" is refused: it does not hold the whole gauge.
std::optional<GaugeRecord> RecordFromJson(const QByteArray& text, RecordProblem& problem);

enum class RecordFileResult
{
    Read,
    Failed,      // see problem
    Interrupted, // interrupted became true while it was read
};

// A regular file of at most kRecordFileLimit bytes (a named pipe or a device is refused at
// once), read and checked by RecordFromJson.
RecordFileResult ReadRecordFile(const std::string& path, const std::atomic<bool>& interrupted,
                                GaugeRecord& record, RecordProblem& problem);

} // namespace dorvane::records

#pragma once

// What a caller asks the link to do to the gauge, and how it ended. Each job carries its own
// data from the call onwards; the link checks that the gauge answering is the one that was
// read, writes, reads back and compares, and writes again what differs (at most three rounds).

#include <cstdint>
#include <string>
#include <vector>

#include "link/ReplyReceiver.h"

namespace dorvane::link
{

enum class JobKind
{
    WriteParams,
    WriteMessage,
    ChangeAddress,
    SaveCalibration,
};

enum class JobOutcome
{
    Running,
    Confirmed,    // read back, the gauge holds what was written
    NotConfirmed, // not written, or still different after the rewrites (see reason, differing)
    Refused,      // the gauge refused a write (see refusals)
};

// One field a job set out to change: what the gauge held when the job began (as read in this
// connection, "" when it was not read) and what was written.
struct FieldChange
{
    std::string part;  // "params", "message", "address", "calibration", "point N"
    std::string field; // e.g. "displacerMass", "K0", "weight"
    std::string oldValue;
    std::string newValue;

    bool operator==(const FieldChange&) const = default;
};

struct JobReport
{
    std::uint64_t id = 0;
    JobKind kind = JobKind::WriteParams;
    JobOutcome outcome = JobOutcome::Running;
    // Why it is not confirmed, in the program's words ("" when confirmed).
    std::string reason;
    // Fields still different after the last read-back (parameter names, "message", "block",
    // "point N", "address").
    std::vector<std::string> differing;
    std::vector<WriteRefusal> refusals;
    // The gauge the job was for, as read in this connection (device id "e0 e1 01 92 05").
    std::string deviceId;
    std::string tag;
    // The fields whose written value differs from what the gauge held.
    std::vector<FieldChange> changes;

    bool Finished() const { return outcome != JobOutcome::Running; }
};

// Short English names, for the client's JSON and tests.
const char* JobKindName(JobKind kind);
const char* JobOutcomeName(JobOutcome outcome);

} // namespace dorvane::link

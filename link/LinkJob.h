#pragma once

// What a caller asks the link to do to the gauge, and how it ended. Each job carries its own
// data from the call onwards; the link checks that the gauge answering is the one that was
// read, writes, reads back and compares, and writes again what differs (at most three rounds).

#include <cstdint>
#include <string>
#include <vector>

namespace dorvane::link
{

// A write the gauge answered with a refusal code.
struct WriteRefusal
{
    std::uint8_t command = 0;
    std::int32_t index = -1;
    std::uint8_t code = 0;
    std::uint64_t job = 0; // the job whose write it was

    bool operator==(const WriteRefusal&) const = default;
};

enum class JobKind
{
    WriteParams,
    WriteMessage,
    ChangeAddress,
    SaveCalibration,
};

// Why a job ended without being confirmed.
enum class WriteReason
{
    None,                 // confirmed, or still running
    NewConnection,        // a new connect (or a disconnect) ended it
    NoLink,               // no link to the gauge: nothing would ever send it
    OldFirmware,          // the gauge's firmware is too old to be written
    NotIdentified,        // the gauge was never identified
    CheckFailed,          // the gauge did not answer the check before the writes
    OtherGauge,           // another gauge answers at the polling address
    Refused,              // the gauge refused a write
    Differs,              // still different after the last rewrite
    NoAnswerAtNewAddress, // an address change: nothing answers at the new address
    OtherAtNewAddress,    // an address change: another gauge answers at the new address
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
    // Why it is not confirmed (None when confirmed).
    WriteReason reason = WriteReason::None;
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

#pragma once

// What the link (and the address scan) has to say for the event log, as data: one kind per
// line the log shows, with the particulars that line needs. The program makes the words
// (core/LinkTexts), the same in every language.

#include "link/LinkJob.h"
#include "link/PortError.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace dorvane::link
{

enum class LinkEventKind
{
    // The frames on the line (frame: the bytes as logged).
    Sent,            // command, index (-1: none), frame without preambles
    Received,        // command, frame: decoded and taken
    Undecoded,       // command, frame: the decoder refused its data
    CheckByteFailed, // command, frame
    Stray,           // command, frame: no reply was awaited
    OtherAddress,    // command, frame: from an address the request did not go to
    GarbledRequest,  // command, frame, code: the gauge saw the request garbled
    // What the gauge answered.
    Refused,       // command, index, code
    Warning,       // command, code
    GivenUp,       // command, index, count: refusals in a row
    OtherPoint,    // index: the point asked, count: the point answered
    ReadAgain,     // command: a garbling line, the reply is checked by a second read
    ReadDisagrees, // command: the second read gave other bytes
    // The address scan's own.
    ScanOtherAddress, // command, frame
    ScanCut,          // command, frame: the reply began but did not end
    // The port.
    LineErrors,     // code: LineError bits
    PortOpenFailed, // port
    PortLost,       // port
    // The write jobs.
    JobEnded,     // job, outcome, reason, differing, address (an address change's new one)
    Rewrite,      // job, differing, count: the round now begun, of total
    SaveCutShort, // count: point writes done, of total
    OtherGauge,   // address, found, expected: another gauge at the polling address
};

struct LinkEvent
{
    LinkEventKind kind = LinkEventKind::Sent;
    std::uint8_t command = 0;
    std::int32_t index = -1;
    int code = 0;
    int count = 0;
    int total = 0;
    std::vector<std::uint8_t> frame;
    PortError port;
    JobKind job = JobKind::WriteParams;
    JobOutcome outcome = JobOutcome::Running;
    WriteReason reason = WriteReason::None;
    std::vector<std::string> differing;
    int address = 0;
    std::array<std::uint8_t, 5> found{};
    std::array<std::uint8_t, 5> expected{};
};

// A gauge whose firmware is older than the link can write to (both in tenths: 13 is 1.3).
struct OldFirmwareNotice
{
    int softwareRev = 0;
    int minimumRev = 0;
};

} // namespace dorvane::link

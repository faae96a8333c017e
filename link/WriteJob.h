#pragma once

// One write job as the link runs it (what the caller asked written, the gauge it is for and
// what that gauge held when it began), and how what the gauge gives back is compared with it.
// Inside the link only: callers see the job's JobReport.

#include "link/DeviceImage.h"
#include "link/ImageParts.h"
#include "link/LinkJob.h"
#include "link/LinkStatus.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace dorvane::link
{

struct WriteJob
{
    enum class Phase
    {
        Waiting,   // behind another job, or the connect course still reading
        Check,     // command 0: is the gauge that answers the one that was read?
        Write,     // the writes queued
        ReadBack,  // what was written, read back
        NewAddress // the gauge read again at its new polling address
    };
    JobReport report;
    Phase phase = Phase::Waiting;
    int round = 1;
    bool pointsQueued = false; // a save: 160 and the point writes are queued
    int pointWrites = 0;       // a save: point writes queued in this round
    DeviceImage payload;       // what the caller asked to be written
    int pointCount = 0;        // a save: points 0 .. pointCount - 1 are written
    std::uint8_t newAddress = 0;
    std::array<std::uint8_t, 5> gauge{}; // the long address of the gauge it is for
    DeviceImage before;                  // what the gauge held when the job began
    ImageParts readBefore;
    std::uint8_t addressBefore = 0;
};

// Why nothing is written in an error status: a gauge with old firmware does answer.
WriteReason NoWriteReason(LinkStatus status);

// The fields the gauge, as read back into image (read: the parts that were), does not hold
// as the job wrote them: parameter names, "message", "block", "point N".
std::vector<std::string> DifferingFields(const WriteJob& job, const DeviceImage& image,
                                         const ImageParts& read);

// The fields whose written value differs from what the gauge held when the job began.
std::vector<FieldChange> FieldChanges(const WriteJob& job);

} // namespace dorvane::link

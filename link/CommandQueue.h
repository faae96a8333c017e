#pragma once

// The first-in-first-out queue of requests for the gauge. Each entry carries the request's
// data bytes, fixed when it was queued: nothing that arrives from the line afterwards can
// change what a queued write sends. Not thread-safe by itself: HartLink guards it with its
// own mutex.

#include "link/FrameLimits.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace dorvane::link
{

// Why an entry is in the queue; a job's entries are never dropped with the reads.
enum class EntryRole : std::uint8_t
{
    Read,       // a read of the connect course or a live reading
    Write,      // a job's write
    ReadBack,   // a job's read of what it wrote
    CheckGauge, // command 0 before a job writes: is the gauge that answers the one read?
};

struct QueuedCommand
{
    std::uint8_t command = 0;
    std::int32_t index = -1; // point number for commands 154 and 155, else -1
    std::uint64_t job = 0;   // the job the entry belongs to; 0 for none
    std::uint64_t serial = 0; // live readings: the request's number, counted from 1
    EntryRole role = EntryRole::Read;
    std::uint8_t dataLength = 0;
    std::array<std::uint8_t, kMaxRequestDataBytes> data{};

    bool operator==(const QueuedCommand&) const = default;
};

class CommandQueue
{
public:
    void Enqueue(const QueuedCommand& entry);
    // A read without data of its own (155 carries its index).
    void Enqueue(std::uint8_t command, std::int32_t index = -1);
    std::size_t PendingCount() const { return entries_.size(); }
    std::optional<QueuedCommand> PeekHead() const;
    // Removes the head (and sets gotReply) only when its command equals the given one;
    // the index is not compared.
    void CompleteHead(std::uint8_t command);
    // Removes the head whatever it is, without setting gotReply (a read given up).
    void DropHead();
    // Removes every entry except the write commands 152, 154, 156, 158, 160 and the entries of
    // jobs, keeping order.
    void KeepOnlyWrites();
    // Removes every entry and returns them, head first.
    std::vector<QueuedCommand> TakeAll();
    template <typename Predicate> bool Any(Predicate predicate) const
    {
        for (const QueuedCommand& e : entries_)
            if (predicate(e))
                return true;
        return false;
    }
    std::vector<QueuedCommand> Entries() const { return {entries_.begin(), entries_.end()}; }

    // An accepted reply has removed a queue head since the link last opened.
    bool gotReply = false;

private:
    std::deque<QueuedCommand> entries_;
};

} // namespace dorvane::link

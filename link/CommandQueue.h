#pragma once

// The first-in-first-out queue of requests for the gauge. The interface thread appends;
// the link's worker sends the head and the reply decoder removes it once the matching
// reply has been accepted. linkLock also guards the device image.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

struct QueuedCommand
{
    std::uint8_t command;
    std::int32_t index = -1; // point number for commands 154 and 155, else -1
    // A read-back that checks a calibration save: kept when reads are dropped, like the
    // writes it checks.
    bool checksSave = false;

    bool operator==(const QueuedCommand&) const = default;
};

class CommandQueue
{
public:
    // Recursive: the worker holds it while decoding a reply, and decoding completes the head.
    mutable std::recursive_mutex linkLock;
    // An accepted reply has removed a queue head since the link last opened.
    std::atomic<bool> gotReply{false};

    void Enqueue(std::uint8_t command, std::int32_t index = -1);
    void Enqueue(const QueuedCommand& entry);
    std::size_t PendingCount() const;
    std::optional<QueuedCommand> PeekHead() const;
    // Removes the head (and sets gotReply) only when its command equals the given one;
    // the index is not compared.
    void CompleteHead(std::uint8_t command);
    // Removes every entry except the write commands 152, 154, 156, 158, 160 (and the
    // read-backs of a calibration save), keeping order.
    void KeepOnlyWrites();
    // Whether any entry satisfies the predicate.
    template <typename Predicate> bool Any(Predicate predicate) const
    {
        std::lock_guard lock(linkLock);
        for (const QueuedCommand& e : entries_)
            if (predicate(e))
                return true;
        return false;
    }
    // A copy of all entries, head first.
    std::vector<QueuedCommand> Entries() const;

private:
    std::deque<QueuedCommand> entries_;
};

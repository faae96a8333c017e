#include "link/CommandQueue.h"

#include <algorithm>

namespace
{
// The write commands are the even numbers from 152 to 160.
bool IsWriteCommand(std::uint8_t command)
{
    return command >= 152 && command <= 160 && command % 2 == 0;
}
} // namespace

void CommandQueue::Enqueue(std::uint8_t command, std::int32_t index)
{
    std::lock_guard lock(linkLock);
    entries_.push_back(QueuedCommand{command, index});
}

std::size_t CommandQueue::PendingCount() const
{
    std::lock_guard lock(linkLock);
    return entries_.size();
}

std::optional<QueuedCommand> CommandQueue::PeekHead() const
{
    std::lock_guard lock(linkLock);
    if (entries_.empty())
        return std::nullopt;
    return entries_.front();
}

void CommandQueue::CompleteHead(std::uint8_t command)
{
    std::lock_guard lock(linkLock);
    // Only the command is compared: a point reply completes the head even when the gauge
    // answered with another point than the one asked for.
    if (entries_.empty() || entries_.front().command != command)
        return;
    entries_.pop_front();
    gotReply = true;
}

void CommandQueue::KeepOnlyWrites()
{
    std::lock_guard lock(linkLock);
    std::erase_if(entries_, [](const QueuedCommand& e) { return !IsWriteCommand(e.command); });
}

std::vector<QueuedCommand> CommandQueue::Entries() const
{
    std::lock_guard lock(linkLock);
    return {entries_.begin(), entries_.end()};
}

#include "link/CommandQueue.h"

#include "link/CommandSet.h"

#include <algorithm>

void CommandQueue::Enqueue(std::uint8_t command, std::int32_t index)
{
    std::lock_guard lock(linkLock);
    entries_.push_back(QueuedCommand{command, index});
}

void CommandQueue::Enqueue(const QueuedCommand& entry)
{
    std::lock_guard lock(linkLock);
    entries_.push_back(entry);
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
    std::erase_if(entries_, [](const QueuedCommand& e)
                  { return !HartCommand::IsKeptWhenReadsDropped(e.command) && !e.checksSave; });
}

std::vector<QueuedCommand> CommandQueue::Entries() const
{
    std::lock_guard lock(linkLock);
    return {entries_.begin(), entries_.end()};
}

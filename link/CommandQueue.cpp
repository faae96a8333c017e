/*
 * Keeps requests first in, first out in a deque. PeekHead copies the head. CompleteHead removes
 * the head only when its command matches, then sets gotReply. DropHead gives up the head without
 * setting it. KeepOnlyWrites and TakeAll filter or drain the queue.
 */
#include "link/CommandQueue.h"

#include "link/CommandSet.h"

#include <algorithm>

namespace dorvane::link
{

void CommandQueue::Enqueue(const QueuedCommand& entry)
{
    entries_.push_back(entry);
}

void CommandQueue::Enqueue(std::uint8_t command, std::int32_t index)
{
    QueuedCommand entry;
    entry.command = command;
    entry.index = index;
    if (command == HartCommand::ReadCalibrationPoint)
    {
        // Index 3 is sent as the single data byte 3.
        entry.data[0] = static_cast<std::uint8_t>(index);
        entry.dataLength = 1;
    }
    entries_.push_back(entry);
}

std::optional<QueuedCommand> CommandQueue::PeekHead() const
{
    if (entries_.empty())
        return std::nullopt;
    return entries_.front();
}

void CommandQueue::CompleteHead(std::uint8_t command)
{
    // Only the command is compared: a point reply completes the head even when the gauge
    // answered with another point than the one asked for.
    if (entries_.empty() || entries_.front().command != command)
        return;
    entries_.pop_front();
    // Set only when an entry was actually removed.
    gotReply = true;
}

void CommandQueue::DropHead()
{
    if (!entries_.empty())
        entries_.pop_front();
}

void CommandQueue::KeepOnlyWrites()
{
    // An entry survives if its command is kept or it belongs to a job (job nonzero).
    std::erase_if(entries_, [](const QueuedCommand& e)
                  { return !HartCommand::IsKeptWhenReadsDropped(e.command) && e.job == 0; });
}

std::vector<QueuedCommand> CommandQueue::TakeAll()
{
    std::vector<QueuedCommand> all(entries_.begin(), entries_.end());
    entries_.clear();
    return all;
}

} // namespace dorvane::link

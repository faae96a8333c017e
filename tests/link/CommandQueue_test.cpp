/*
 * Tests the queue of pending gauge requests, where each entry is a command plus an index that
 * defaults to -1. Entries stay in arrival order, duplicates included, and PeekHead reads the head
 * without removing it. CompleteHead pops the head and sets gotReply only when the head's command
 * matches. KeepOnlyWrites drops every entry except the even commands 152 to 160 and entries tied
 * to a job.
 */
#include "link/CommandQueue.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace dorvane::link;

namespace
{
using Entries = std::vector<std::pair<int, int>>;

// Flattens the queue into (command, index) pairs in queue order, so one EXPECT_EQ compares a whole
// queue state.
Entries Contents(const CommandQueue& queue)
{
    Entries out;
    for (const QueuedCommand& e : queue.Entries())
        out.emplace_back(e.command, e.index);
    return out;
}

TEST(CommandQueue, KeepsOrderAndDuplicates)
{
    CommandQueue queue;
    queue.Enqueue(6);
    queue.Enqueue(155, 3);
    queue.Enqueue(6);
    EXPECT_EQ(queue.PendingCount(), 3u);
    EXPECT_EQ(Contents(queue), (Entries{{6, -1}, {155, 3}, {6, -1}}));

    const auto head = queue.PeekHead();
    ASSERT_TRUE(head.has_value());
    EXPECT_EQ(head->command, 6);
    EXPECT_EQ(head->index, -1);
    EXPECT_EQ(queue.PendingCount(), 3u); // peeking leaves the head in place
}

TEST(CommandQueue, PeekOnEmptyGivesNothing)
{
    CommandQueue queue;
    EXPECT_FALSE(queue.PeekHead().has_value());
    EXPECT_EQ(queue.PendingCount(), 0u);
}

TEST(CommandQueue, CompleteHeadComparesTheCommandOnly)
{
    struct Case
    {
        Entries before;
        int completed;
        Entries after;
        bool gotReplyBefore;
        bool gotReply;
    };
    const Case cases[] = {
        {{{155, 6}, {155, 7}}, 155, {{155, 7}}, false, true},           // index not compared
        {{{152, -1}}, 151, {{152, -1}}, false, false},                  // other command: nothing
        {{{152, -1}}, 151, {{152, -1}}, true, true},                    // ... not even a clear
        {{}, 151, {}, false, false},                                    // empty queue
        {{}, 151, {}, true, true},                                      // ... nor here
        {{{12, -1}, {13, -1}}, 13, {{12, -1}, {13, -1}}, false, false}, // only the head counts
    };
    for (const Case& c : cases)
    {
        CommandQueue queue;
        // gotReply is set before the entries so the cases that start true can show that a
        // non-matching or empty completion leaves it as it was rather than clearing it.
        queue.gotReply = c.gotReplyBefore;
        for (auto [command, index] : c.before)
            queue.Enqueue(static_cast<std::uint8_t>(command), index);
        queue.CompleteHead(static_cast<std::uint8_t>(c.completed));
        EXPECT_EQ(Contents(queue), c.after) << "completing " << c.completed;
        EXPECT_EQ(queue.gotReply, c.gotReply) << "completing " << c.completed;
    }
}

TEST(CommandQueue, KeepOnlyWritesLeavesTheWriteCommandsInOrder)
{
    CommandQueue queue;
    for (auto [command, index] :
         Entries{{151, -1}, {152, -1}, {6, -1}, {154, 0}, {17, -1}, {154, 1}, {153, -1}})
        queue.Enqueue(static_cast<std::uint8_t>(command), index);
    // 151, 6, 17 and 153 are dropped; 152 and both 154 entries keep their order and their indexes.
    queue.KeepOnlyWrites();
    EXPECT_EQ(Contents(queue), (Entries{{152, -1}, {154, 0}, {154, 1}}));

    // The range edges: even numbers 152 to 160 stay, neighbours go.
    CommandQueue edges;
    for (int command : {150, 156, 161, 160, 159, 158, 162, 0})
        edges.Enqueue(static_cast<std::uint8_t>(command));
    // 150 and 162 lie just outside the range, 159 and 161 are odd and 0 is far below, so three of
    // the eight remain, still in enqueued order.
    edges.KeepOnlyWrites();
    EXPECT_EQ(Contents(edges), (Entries{{156, -1}, {160, -1}, {158, -1}}));
}

TEST(CommandQueue, JobEntriesSurviveDroppedReads)
{
    // A job's read-back and gauge check are dropped with nothing: the job would never end.
    CommandQueue queue;
    QueuedCommand check;
    check.command = 0;
    check.job = 7;
    check.role = EntryRole::CheckGauge;
    QueuedCommand readBack = check;
    readBack.command = 159;
    readBack.role = EntryRole::ReadBack;
    queue.Enqueue(151);
    queue.Enqueue(check);
    queue.Enqueue(0);
    queue.Enqueue(readBack);
    // The plain 151 and 0 are dropped while the job's 0 and 159 stay, so the job or role on an
    // entry keeps it, not its command number.
    queue.KeepOnlyWrites();
    EXPECT_EQ(Contents(queue), (Entries{{0, -1}, {159, -1}}));
    for (const QueuedCommand& e : queue.Entries())
        EXPECT_EQ(e.job, 7u);
}
} // namespace

#include "link/CommandQueue.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

namespace
{
using Entries = std::vector<std::pair<int, int>>;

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
        queue.gotReply = c.gotReplyBefore;
        for (auto [command, index] : c.before)
            queue.Enqueue(static_cast<std::uint8_t>(command), index);
        queue.CompleteHead(static_cast<std::uint8_t>(c.completed));
        EXPECT_EQ(Contents(queue), c.after) << "completing " << c.completed;
        EXPECT_EQ(queue.gotReply.load(), c.gotReply) << "completing " << c.completed;
    }
}

TEST(CommandQueue, KeepOnlyWritesLeavesTheWriteCommandsInOrder)
{
    CommandQueue queue;
    for (auto [command, index] :
         Entries{{151, -1}, {152, -1}, {6, -1}, {154, 0}, {17, -1}, {154, 1}, {153, -1}})
        queue.Enqueue(static_cast<std::uint8_t>(command), index);
    queue.KeepOnlyWrites();
    EXPECT_EQ(Contents(queue), (Entries{{152, -1}, {154, 0}, {154, 1}}));

    // The range edges: even numbers 152 to 160 stay, neighbours go.
    CommandQueue edges;
    for (int command : {150, 156, 161, 160, 159, 158, 162, 0})
        edges.Enqueue(static_cast<std::uint8_t>(command));
    edges.KeepOnlyWrites();
    EXPECT_EQ(Contents(edges), (Entries{{156, -1}, {160, -1}, {158, -1}}));
}

TEST(CommandQueue, CompleteHeadMayRunWhileTheCallerHoldsTheLock)
{
    // The reply decoder completes the head while the worker already holds linkLock.
    CommandQueue queue;
    queue.Enqueue(0);
    std::lock_guard lock(queue.linkLock);
    queue.CompleteHead(0);
    EXPECT_EQ(queue.PendingCount(), 0u);
}

TEST(CommandQueue, AppendsFromSeveralThreadsAreAllKept)
{
    CommandQueue queue;
    constexpr int kPerThread = 2000;
    auto producer = [&queue](std::uint8_t command)
    {
        for (int i = 0; i < kPerThread; ++i)
            queue.Enqueue(command, i);
    };
    std::thread a(producer, 151);
    std::thread b(producer, 155);
    std::thread consumer(
        [&queue]
        {
            for (int i = 0; i < kPerThread; ++i)
                if (auto head = queue.PeekHead())
                    queue.CompleteHead(200); // never matches: removes nothing
        });
    a.join();
    b.join();
    consumer.join();
    EXPECT_EQ(queue.PendingCount(), 2u * kPerThread);
    // Each producer's entries keep their own order.
    int next151 = 0, next155 = 0;
    for (const QueuedCommand& e : queue.Entries())
        EXPECT_EQ(e.index, e.command == 151 ? next151++ : next155++);
}
} // namespace

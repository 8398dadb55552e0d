/*
 * Runs the queue through flushing, clearing, creation on first push and concurrent pushes, mostly
 * once per creation mode so that both must behave alike. The threaded test joins its pushing
 * threads before it pops, so the order checks run on one thread over a queue that no longer
 * changes.
 */
#include "core/threads/ProducerTokenQueue.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <thread>
#include <vector>

namespace runa
{
namespace
{

using Status = MultithreadedQueueHelpers::ReturnStatus;

constexpr QueueCreation bothCreations[] = {QueueCreation::AtOnce, QueueCreation::OnFirstPush};

TEST(ProducerTokenQueue, FlushStatusesDecideWhatStaysQueued)
{
    struct Case
    {
        Status statusAtThree;
        std::vector<int> expectedSeen;
        int expectedLeft;
    };

    // Item 3 is consumed whatever its status. Stop then keeps 4 and 5, so 5 - 3 = 2 are left,
    // while SkipRest drops them without calling back and leaves 0.
    const Case cases[] = {
        {Status::Continue, {1, 2, 3, 4, 5}, 0},
        {Status::SkipRest, {1, 2, 3}, 0},
        {Status::Stop, {1, 2, 3}, 2},
    };

    for (const auto creation : bothCreations)
        for (const auto& c : cases)
        {
            ProducerTokenQueue<int> q(2, creation);

            for (int i = 1; i <= 5; ++i)
                EXPECT_TRUE(q.push(i)); // grows beyond the initial capacity

            std::vector<int> seen;
            q.flush(
                [&](int& v)
                {
                    seen.push_back(v);
                    return v == 3 ? c.statusAtThree : Status::Continue;
                });

            EXPECT_EQ(seen, c.expectedSeen);
            EXPECT_EQ(q.getNumElements(), c.expectedLeft);
        }
}

TEST(ProducerTokenQueue, EmptyCallbackDestroysEveryItem)
{
    for (const auto creation : bothCreations)
    {
        auto shared = std::make_shared<int>(7);
        ProducerTokenQueue<std::shared_ptr<int>> q(4, creation);
        q.push(shared);
        q.push(shared);
        // One reference is the local pointer and two are the queued copies, so a drop to 1 proves
        // that both items were really destroyed.
        EXPECT_EQ(shared.use_count(), 3);

        q.clear();
        EXPECT_EQ(shared.use_count(), 1);
        EXPECT_TRUE(q.isEmpty());

        // the queue's destructor destroys what is left
        {
            ProducerTokenQueue<std::shared_ptr<int>> left(4, creation);
            left.push(shared);
        }

        EXPECT_EQ(shared.use_count(), 1);
    }
}

// The counter covers the whole process and only grows, so just the difference between two readings
// means anything.
long minorFaultsSoFar()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

TEST(ProducerTokenQueue, AQueueMadeOnFirstPushIsEmptyAndTouchesNoMemoryUntilThen)
{
    // about 4 MB of blocks once made
    constexpr int capacity = 1 << 20;
    const auto before = minorFaultsSoFar();
    ProducerTokenQueue<int> q(capacity, QueueCreation::OnFirstPush);
    // With 4 KB pages, touching 4 MB would cost about 1024 faults; the bound of 50 leaves room for
    // unrelated ones.
    EXPECT_LT(minorFaultsSoFar() - before, 50);

    int v = 0;
    EXPECT_FALSE(q.pop(v));
    q.flush([](int&) { return Status::Continue; });
    EXPECT_TRUE(q.isEmpty());
    EXPECT_EQ(q.getNumElements(), 0);

    EXPECT_TRUE(q.push(5));
    EXPECT_TRUE(q.push(6));
    EXPECT_EQ(q.getNumElements(), 2);
    EXPECT_TRUE(q.pop(v));
    EXPECT_EQ(v, 5);
}

void pushFromManyThreads(QueueCreation creation)
{
    // with a queue made on first push, the threads race to make it
    constexpr int NumThreads = 6;
    constexpr int PerThread = 2000;
    ProducerTokenQueue<int> q(16, creation);

    std::vector<std::thread> threads;
    std::atomic<int> registeredReady{0};

    for (int t = 0; t < NumThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                // half the threads push through a registered token, half without
                if (t % 2 == 0)
                    q.registerThreads({juce::Thread::getCurrentThreadId()});

                registeredReady++;

                // Each value carries its thread and position: t = 2, i = 5 pushes 4005, which the
                // pop loop splits into 4005 / 2000 = 2 and 4005 % 2000 = 5.
                for (int i = 0; i < PerThread; ++i)
                    q.push(t * PerThread + i);
            });
    }

    for (auto& th : threads)
        th.join();

    // Starting at -1 lets position 0 pass the strictly-greater check, which catches repeats as
    // well as reordering.
    std::vector<int> last(NumThreads, -1);
    int count = 0;
    int v = 0;

    while (q.pop(v))
    {
        const int t = v / PerThread;
        EXPECT_GT(v % PerThread, last[static_cast<size_t>(t)]);
        last[static_cast<size_t>(t)] = v % PerThread;
        ++count;
    }

    EXPECT_EQ(count, NumThreads * PerThread);
    EXPECT_EQ(registeredReady.load(), NumThreads);
}

TEST(ProducerTokenQueue, ManyThreadsPushInOrderPerThread)
{
    for (const auto creation : bothCreations)
    {
        pushFromManyThreads(creation);

        // A failed EXPECT in the helper does not end this test, so the second mode is skipped
        // here.
        if (::testing::Test::HasFailure())
            return;
    }
}

} // namespace
} // namespace runa

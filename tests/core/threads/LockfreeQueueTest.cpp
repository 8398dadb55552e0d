/*
 * Checks a queue of fixed capacity that several threads may push to: first order, capacity and the
 * ways of consuming on a single thread, then four producers against one consumer. A push to a full
 * queue and a pop from an empty one answer false instead of waiting, so callers that must get
 * through retry.
 */
#include "core/threads/LockfreeQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

using Status = MultithreadedQueueHelpers::ReturnStatus;

TEST(LockfreeQueue, PopsInPushOrderAndFailsWhenEmpty)
{
    LockfreeQueue<int> q(16);
    ASSERT_TRUE(q.isSetUp());
    EXPECT_TRUE(q.isEmpty());

    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(q.push(i));

    EXPECT_EQ(q.size(), 10);

    int v = -1;

    for (int i = 0; i < 10; ++i)
    {
        ASSERT_TRUE(q.pop(v));
        EXPECT_EQ(v, i);
    }

    EXPECT_FALSE(q.pop(v));
    EXPECT_TRUE(q.isEmpty());
}

TEST(LockfreeQueue, HoldsExactlyItsCapacityAcrossManyLaps)
{
    // Sizes that are not powers of two are included because the queue must hold exactly the number
    // asked for, not a rounded one.
    for (int capacity : {1, 2, 3, 100, 1024})
    {
        LockfreeQueue<int> q(capacity);
        int next = 0, expected = 0;

        // fill, drain half, refill: the ring wraps many times
        for (int lap = 0; lap < 5; ++lap)
        {
            while (q.push(next))
                ++next;

            EXPECT_EQ(q.size(), capacity) << capacity;

            // Rounding up makes capacity 1 drain as well. With capacity 3, the first lap pushes 0,
            // 1, 2 and pops 0, 1; the second pushes 3, 4 and pops 2, 3, so order is checked across
            // the wrap.
            for (int i = 0; i < (capacity + 1) / 2; ++i)
            {
                int v = -1;
                ASSERT_TRUE(q.pop(v));
                EXPECT_EQ(v, expected++) << capacity;
            }
        }

        q.clear();
        EXPECT_TRUE(q.isEmpty());
        EXPECT_TRUE(q.push(12345));
    }
}

TEST(LockfreeQueue, PoppedCellsReleaseWhatTheyHeld)
{
    LockfreeQueue<std::shared_ptr<int>> q(4);
    auto value = std::make_shared<int>(7);
    ASSERT_TRUE(q.push(value));

    std::shared_ptr<int> out;
    ASSERT_TRUE(q.pop(out));
    out.reset();
    // Only the local pointer is left, so the popped cell kept no copy that would hold the object
    // alive until the cell is written again.
    EXPECT_EQ(value.use_count(), 1);
}

TEST(LockfreeQueue, QueueWithoutCapacityIsNotSetUp)
{
    LockfreeQueue<int> q(0);
    EXPECT_FALSE(q.isSetUp());
    EXPECT_FALSE(q.push(1));

    int calls = 0;
    q.consumeElements(
        [&](int&)
        {
            ++calls;
            return Status::Continue;
        });
    EXPECT_EQ(calls, 0);
}

TEST(LockfreeQueue, CallForEveryElementStopsWhenTheFunctionSaysSo)
{
    LockfreeQueue<int> q(16);

    for (int i = 0; i < 5; ++i)
        q.push(i);

    std::vector<int> seen;
    // The element for which the function answers false has already been taken out: 0 and 1 are
    // gone and three of five remain.
    EXPECT_FALSE(q.callForEveryElement(
        [&](int& v)
        {
            seen.push_back(v);
            return v != 1;
        }));

    EXPECT_EQ(seen, (std::vector<int>{0, 1}));
    EXPECT_EQ(q.size(), 3);

    EXPECT_TRUE(q.callForEveryElement(
        [&](int& v)
        {
            seen.push_back(v);
            return true;
        }));
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(q.isEmpty());
}

TEST(LockfreeQueue, ConsumeElementsFollowsTheReturnedStatus)
{
    struct Case
    {
        Status onSecond;
        int expectedCalls;
        int expectedLeft;
    };

    // Five elements, with the status given on the second call. SkipRest makes no more calls but
    // still empties the queue; Stop leaves the three elements not yet visited.
    const Case cases[] = {
        {Status::Continue, 5, 0},
        {Status::SkipRest, 2, 0},
        {Status::Stop, 2, 3},
    };

    for (const auto& c : cases)
    {
        LockfreeQueue<int> q(16);

        for (int i = 0; i < 5; ++i)
            q.push(i);

        int calls = 0;
        q.consumeElements(
            [&](int&)
            {
                ++calls;
                return calls == 2 ? c.onSecond : Status::Continue;
            });

        EXPECT_EQ(calls, c.expectedCalls) << static_cast<int>(c.onSecond);
        EXPECT_EQ(q.size(), c.expectedLeft) << static_cast<int>(c.onSecond);
    }

    LockfreeQueue<int> q(16);
    q.push(1);
    q.push(2);
    // An empty function is not called; the elements are discarded.
    q.consumeElements({});
    EXPECT_TRUE(q.isEmpty());
}

// Several producers and one consumer at once: every element comes out exactly
// once, and each producer's elements in the order it pushed them.
TEST(LockfreeQueue, ConcurrentProducersLoseAndDuplicateNothing)
{
    constexpr int numProducers = 4;
    constexpr int perProducer = 20000;
    LockfreeQueue<int> q(1024);

    std::atomic<int> producersDone{0};
    std::vector<std::thread> producers;

    for (int p = 0; p < numProducers; ++p)
    {
        producers.emplace_back(
            [&, p]
            {
                for (int i = 0; i < perProducer; ++i)
                {
                    // The value carries its producer: number 2 at step 5 pushes 40005, and 40005 /
                    // 20000 gives 2 again. The queue holds far fewer than the 80000 elements, so a
                    // full queue is expected and the push is repeated.
                    while (!q.push(p * perProducer + i))
                        std::this_thread::yield();
                }

                ++producersDone;
            });
    }

    // Starts below zero so that the very first value, 0 from producer 0, already counts as rising.
    std::vector<int> lastOf(numProducers, -1);
    std::vector<int> counts(numProducers * perProducer, 0);
    int received = 0;

    while (received < numProducers * perProducer)
    {
        int v;

        if (q.pop(v))
        {
            const int p = v / perProducer;
            EXPECT_GT(v, lastOf[static_cast<size_t>(p)]);
            lastOf[static_cast<size_t>(p)] = v;
            ++counts[static_cast<size_t>(v)];
            ++received;
        }
        else
        {
            std::this_thread::yield();
        }
    }

    for (auto& t : producers)
        t.join();

    int v;
    // With all producers joined and every expected element received, anything still in the queue
    // would be a duplicate.
    EXPECT_FALSE(q.pop(v));

    for (int c : counts)
        ASSERT_EQ(c, 1);
}

} // namespace
} // namespace runa

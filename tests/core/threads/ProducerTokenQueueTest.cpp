#include "core/threads/ProducerTokenQueue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace runa
{
namespace
{

using Status = MultithreadedQueueHelpers::ReturnStatus;

TEST(ProducerTokenQueue, FlushStatusesDecideWhatStaysQueued)
{
    struct Case
    {
        Status statusAtThree;
        std::vector<int> expectedSeen;
        int expectedLeft;
    };

    const Case cases[] = {
        {Status::Continue, {1, 2, 3, 4, 5}, 0},
        {Status::SkipRest, {1, 2, 3}, 0},
        {Status::Stop, {1, 2, 3}, 2},
    };

    for (const auto& c : cases)
    {
        ProducerTokenQueue<int> q(2);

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
    auto shared = std::make_shared<int>(7);
    ProducerTokenQueue<std::shared_ptr<int>> q(4);
    q.push(shared);
    q.push(shared);
    EXPECT_EQ(shared.use_count(), 3);

    q.clear();
    EXPECT_EQ(shared.use_count(), 1);
    EXPECT_TRUE(q.isEmpty());
}

TEST(ProducerTokenQueue, ManyThreadsPushInOrderPerThread)
{
    constexpr int NumThreads = 6;
    constexpr int PerThread = 2000;
    ProducerTokenQueue<int> q(16);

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

                for (int i = 0; i < PerThread; ++i)
                    q.push(t * PerThread + i);
            });
    }

    for (auto& th : threads)
        th.join();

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

} // namespace
} // namespace runa

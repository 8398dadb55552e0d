// Counts heap allocations and blocking locks of the engine's block processing.
#include "product/engine/Engine.h"

#include "tests/AllocationCounting.h"
#include "tests/product/engine/EngineTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace quarnorvel
{

using runa::test::ScopedAllocationCounter;
using runa::test::ScopedLockCounter;

// Shows that the counter does count, without which the zeros expected of the block processing
// would prove nothing.
TEST(EngineAllocation, CounterSeesAllocations)
{
    ScopedAllocationCounter counter;
    int* volatile p = new int(3); // volatile: the pair may not be left out
    delete p;
    EXPECT_EQ(counter.getNumAllocations(), 1);
    EXPECT_EQ(counter.getNumDeallocations(), 1);
}

TEST(EngineAllocation, CounterSeesLocks)
{
    if (!ScopedLockCounter::isActive())
        GTEST_SKIP() << "the sanitizers intercept the lock functions";

    std::mutex m;
    // Made before the counter starts, so that only the lock calls below fall in its scope.
    auto shared = std::make_shared<int>(1);
    ScopedLockCounter counter;
    m.lock();
    m.unlock();
    // The unlock is not counted, only the lock.
    EXPECT_EQ(counter.getNumLocks(), 1);

    // an atomic load of a shared pointer takes the standard library's lock
    EXPECT_EQ(*std::atomic_load(&shared), 1);
    EXPECT_EQ(counter.getNumLocks(), 2);
}

TEST(EngineAllocation, BlockProcessingNeitherAllocatesNorLocks)
{
    constexpr double fs = 48000.0;
    constexpr int maxBlock = 8192;

    test::TemporaryFolder folder;
    Engine engine;
    // Preparing and loading the bank stay outside the counted scope, so they are free to allocate
    // and lock.
    engine.prepare(fs, maxBlock);
    ASSERT_TRUE(test::loadBank(engine, folder, test::smallSineBank()));

    // plucks, a slide and silence, in blocks of changing sizes up to the maximum
    auto input = test::pluckedTone(fs, 1.0, 196.0);
    // The pitch climbs a quarter of an octave per second, from 220 Hz to about 261.6 Hz after one
    // second.
    const auto slide = test::pluckedTone(fs, 1.0, [](double t) { return 220.0 * std::pow(2.0, t * 0.25); });
    input.insert(input.end(), slide.begin(), slide.end());
    input.resize(input.size() + static_cast<std::size_t>(fs / 2), 0.0);

    std::vector<float> l(maxBlock), r(maxBlock);
    // The sizes repeat every nine blocks and include the full maxBlock. The empty block leaves the
    // position where it was, but k still moves on, so the loop cannot stall on it.
    const int sizes[] = {1, 64, 1024, 37, 8192, 1000, 128, 0, 5000};
    std::size_t position = 0;
    long allocations = 0;
    long locks = 0;
    int voicesSeen = 0;

    for (int k = 0; position < input.size(); ++k)
    {
        // The last block is cut to the samples that remain.
        const int n =
            static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(sizes[k % 9]), input.size() - position));
        for (int i = 0; i < n; ++i)
            l[static_cast<std::size_t>(i)] = r[static_cast<std::size_t>(i)] =
                static_cast<float>(input[position + static_cast<std::size_t>(i)]);

        {
            // The counters live just around processBlock and are read before they go out of scope.
            // Work the test does for itself between blocks, such as filling the buffers, stays out
            // of the totals.
            ScopedAllocationCounter counter;
            ScopedLockCounter lockCounter;
            engine.processBlock(l.data(), r.data(), n);
            allocations += counter.getNumAllocations();
            locks += lockCounter.getNumLocks();
        }

        // The largest count over the run is kept, because the input ends in silence and a reading
        // taken only at the end could miss voices that had played.
        voicesSeen = std::max(voicesSeen, static_cast<int>(engine.getDisplayValue(Engine::Voices)));
        position += static_cast<std::size_t>(n);
    }

    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(locks, 0);
    EXPECT_GE(voicesSeen, 1); // the sampled voice really played
}

} // namespace quarnorvel

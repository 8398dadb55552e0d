// Counts heap allocations made by the engine's block processing. The global
// allocation functions of this test program count only while a scope on the
// calling thread asks for it, so other tests and threads are not affected.
#include "product/engine/Engine.h"

#include "tests/product/engine/AllocationCounter.h"
#include "tests/product/engine/EngineTestHelpers.h"

#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

namespace
{

thread_local bool engineAllocationCounting = false;
thread_local long engineAllocationCount = 0;
thread_local bool engineAllocationFailing = false;

void* engineCountedAllocate(std::size_t size)
{
    if (engineAllocationCounting)
        ++engineAllocationCount;

    if (engineAllocationFailing)
        throw std::bad_alloc();

    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

struct CountAllocations
{
    CountAllocations()
    {
        engineAllocationCount = 0;
        engineAllocationCounting = true;
    }

    ~CountAllocations() { engineAllocationCounting = false; }

    long count() const { return engineAllocationCount; }
};

} // namespace

void* operator new(std::size_t size)
{
    return engineCountedAllocate(size);
}

void* operator new[](std::size_t size)
{
    return engineCountedAllocate(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return engineCountedAllocate(size);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return engineCountedAllocate(size);
    }
    catch (...)
    {
        return nullptr;
    }
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace quarnorvel
{

namespace test
{

ScopedAllocationCounter::ScopedAllocationCounter()
{
    engineAllocationCount = 0;
    engineAllocationCounting = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    engineAllocationCounting = false;
}

long ScopedAllocationCounter::count() const
{
    return engineAllocationCount;
}

ScopedAllocationFailure::ScopedAllocationFailure()
{
    engineAllocationFailing = true;
}

ScopedAllocationFailure::~ScopedAllocationFailure()
{
    engineAllocationFailing = false;
}

} // namespace test

TEST(EngineAllocation, CounterSeesAllocations)
{
    CountAllocations counter;
    auto* p = new int(3);
    delete p;
    EXPECT_EQ(counter.count(), 1);
}

TEST(EngineAllocation, BlockProcessingNeverAllocates)
{
    constexpr double fs = 48000.0;
    constexpr int maxBlock = 8192;

    test::TemporaryFolder folder;
    Engine engine;
    engine.prepare(fs, maxBlock);
    ASSERT_TRUE(test::loadBank(engine, folder, test::smallSineBank()));

    // plucks, a slide and silence, in blocks of changing sizes up to the maximum
    auto input = test::pluckedTone(fs, 1.0, 196.0);
    const auto slide = test::pluckedTone(fs, 1.0, [](double t) { return 220.0 * std::pow(2.0, t * 0.25); });
    input.insert(input.end(), slide.begin(), slide.end());
    input.resize(input.size() + static_cast<std::size_t>(fs / 2), 0.0);

    std::vector<float> l(maxBlock), r(maxBlock);
    const int sizes[] = {1, 64, 1024, 37, 8192, 1000, 128, 0, 5000};
    std::size_t position = 0;
    long allocations = 0;
    int voicesSeen = 0;

    for (int k = 0; position < input.size(); ++k)
    {
        const int n =
            static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(sizes[k % 9]), input.size() - position));
        for (int i = 0; i < n; ++i)
            l[static_cast<std::size_t>(i)] = r[static_cast<std::size_t>(i)] =
                static_cast<float>(input[position + static_cast<std::size_t>(i)]);

        {
            CountAllocations counter;
            engine.processBlock(l.data(), r.data(), n);
            allocations += counter.count();
        }

        voicesSeen = std::max(voicesSeen, static_cast<int>(engine.getDisplayValue(Engine::Voices)));
        position += static_cast<std::size_t>(n);
    }

    EXPECT_EQ(allocations, 0);
    EXPECT_GE(voicesSeen, 1); // the sampled voice really played
}

} // namespace quarnorvel

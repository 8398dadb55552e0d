// The allocation counter of the test programs must see what juce's containers
// take through the C allocation functions, not only operator new.

#include "tests/AllocationCounting.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace runa
{
namespace
{

// Keeps the compiler from dropping an unused malloc/free pair.
void* volatile allocationCountingSink = nullptr;

TEST(AllocationCountingTest, CountsCAllocations)
{
#if RUNA_TEST_COUNTS_MALLOC
    juce::HeapBlock<float> block(16);
    allocationCountingSink = block.get();

    const test::ScopedAllocationCounter counter;

    block.realloc(8); // shrinks within the block
    EXPECT_EQ(counter.getNumAllocations(), 0);

    block.realloc(1 << 16); // grows past it
    allocationCountingSink = block.get();
    EXPECT_EQ(counter.getNumAllocations(), 1);

    juce::HeapBlock<int> cleared(32, true); // calloc
    allocationCountingSink = cleared.get();
    EXPECT_EQ(counter.getNumAllocations(), 2);

    juce::Array<int> array;
    array.add(1);
    allocationCountingSink = array.data();
    EXPECT_EQ(counter.getNumAllocations(), 3);

    void* aligned = nullptr;
    ASSERT_EQ(posix_memalign(&aligned, 64, 256), 0);
    allocationCountingSink = aligned;
    std::free(aligned);
    EXPECT_EQ(counter.getNumAllocations(), 4);
#else
    GTEST_SKIP() << "the sanitizer owns malloc; only operator new is counted";
#endif
}

} // namespace
} // namespace runa

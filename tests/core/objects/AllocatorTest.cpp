/*
 * Tests the blocks an Allocator hands out, its check of byte counts, and how long its memory
 * lives. Blocks belong to the reference-counted Allocator, so the raw pointers stay valid only
 * while some Ptr to it remains.
 */
#include "core/objects/Allocator.h"

#include <gtest/gtest.h>

#include <limits>

namespace runa::fixobj
{
namespace
{

TEST(FixobjAllocator, EveryBlockIsAlignedZeroedAndItsOwn)
{
    Allocator::Ptr allocator(new Allocator());
    std::uint8_t* previousEnd = nullptr;

    // 15, 16 and 17 lie around the 16-byte alignment step. Size 0 still yields a non-null pointer
    // and counts as one of the 8 blocks, but contains no address.
    for (const int size : {0, 1, 4, 15, 16, 17, 100, 4096})
    {
        auto* p = allocator->allocate(size);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u) << size;

        for (int i = 0; i < size; ++i)
            ASSERT_EQ(p[i], 0) << "byte " << i << " of " << size;

        // the block is writable to its last byte
        for (int i = 0; i < size; ++i)
            p[i] = 0xAB;

        EXPECT_NE(p, previousEnd) << "blocks are not carved from one arena";
        EXPECT_EQ(allocator->contains(p), size > 0);
        EXPECT_FALSE(allocator->contains(p + size)) << "the end is excluded";

        if (size > 0)
        {
            EXPECT_TRUE(allocator->contains(p + size - 1));
        }

        previousEnd = p + size;
    }

    EXPECT_EQ(allocator->getNumBlocks(), 8);

    int local = 0;
    EXPECT_FALSE(allocator->contains(&local));
}

TEST(FixobjAllocator, BadByteCountsAreErrorsAndHandOutNothing)
{
    struct Case
    {
        std::int64_t total;
        bool accepted;
    };

    // 100000 * 100000 = 10^10 would become 1410065408 if cut to 32 bits, a positive and plausible
    // size, so the range has to be checked on the 64-bit value.
    const Case cases[] = {
        {0, true},
        {std::numeric_limits<int>::max(), true},
        {-1, false},
        {std::int64_t(std::numeric_limits<int>::max()) + 1, false},
        {std::int64_t(100000) * 100000, false},
        {std::numeric_limits<std::int64_t>::min(), false},
    };

    for (const auto& c : cases)
    {
        if (c.accepted)
            EXPECT_EQ(Allocator::checkedByteCount(c.total), c.total);
        else
            EXPECT_THROW(Allocator::checkedByteCount(c.total), juce::String) << c.total;
    }

    Allocator::Ptr allocator(new Allocator());
    // The throw must come before a block is recorded, which the count of 0 confirms.
    EXPECT_THROW(allocator->allocate(-16), juce::String);
    EXPECT_EQ(allocator->getNumBlocks(), 0);
}

TEST(FixobjAllocator, RecordsStayReadableWhileAnyHolderLives)
{
    Allocator::Ptr factory(new Allocator());
    Allocator::Ptr record = factory;

    auto* bytes = reinterpret_cast<float*>(factory->allocate(4 * sizeof(float)));
    bytes[3] = 2.5f;

    // The raw pointer does not count as a holder; record alone now keeps the 16 bytes alive.
    factory = nullptr;
    ASSERT_EQ(record->getReferenceCount(), 1);
    EXPECT_TRUE(record->contains(bytes + 3));
    EXPECT_FLOAT_EQ(bytes[3], 2.5f);
}

} // namespace
} // namespace runa::fixobj

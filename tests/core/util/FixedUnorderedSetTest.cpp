/*
 * Checks a set with a fixed number of slots: it refuses values once full, and a removal fills the
 * gap with the last element, so the order of insertion is not kept.
 */
#include "core/util/FixedUnorderedSet.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

TEST(FixedUnorderedSet, RemoveMovesTheLastElementIntoTheGap)
{
    FixedUnorderedSet<int, 32> s;

    for (int v : {10, 20, 30, 40})
        EXPECT_TRUE(s.insert(v));

    EXPECT_FALSE(s.insert(20)) << "already present";
    EXPECT_EQ(s.size(), 4);

    EXPECT_TRUE(s.remove(20));
    EXPECT_EQ(s.size(), 3);
    EXPECT_EQ(s[0], 10);
    EXPECT_EQ(s[1], 40);
    EXPECT_EQ(s[2], 30);
    // With 3 of the 32 slots in use, end() points at the fourth, which is still inside the storage
    // and can be read.
    EXPECT_EQ(*s.end(), 0) << "the vacated last slot is cleared";

    EXPECT_FALSE(s.remove(20));
    EXPECT_FALSE(s.contains(20));

    EXPECT_TRUE(s.remove(30)); // the last element itself
    EXPECT_EQ(s.size(), 2);
}

TEST(FixedUnorderedSet, FullSetRejectsFurtherValues)
{
    FixedUnorderedSet<void*, 32> s;
    int storage[33];

    for (int i = 0; i < 32; ++i)
        EXPECT_TRUE(s.insert(&storage[i]));

    EXPECT_FALSE(s.insert(&storage[32]));
    EXPECT_EQ(s.size(), 32);

    EXPECT_TRUE(s.remove(&storage[0]));
    EXPECT_TRUE(s.insert(&storage[32]));
    EXPECT_TRUE(s.contains(&storage[32]));

    s.clear();
    EXPECT_TRUE(s.isEmpty());
}

TEST(FixedUnorderedSet, RemovalByPositionAndAppendingWithoutTheEqualityTest)
{
    FixedUnorderedSet<int, 4> s;

    EXPECT_TRUE(s.append(7));
    EXPECT_TRUE(s.append(7)) << "no test for an equal value";
    EXPECT_TRUE(s.append(8));
    EXPECT_EQ(s.size(), 3);

    // 3 equals the size, so it is the first position past the elements.
    for (int bad : {-1, 3, 100})
        EXPECT_FALSE(s.removeAt(bad)) << bad;

    // From 7, 7, 8 only the first 7 goes: 8 moves into its slot and the other 7 stays.
    EXPECT_TRUE(s.removeAt(0));
    EXPECT_EQ(s[0], 8);
    EXPECT_EQ(s[1], 7);
    EXPECT_EQ(s.getSlots()[2], 0) << "the vacated last slot is cleared";

    EXPECT_TRUE(s.append(9));
    EXPECT_TRUE(s.append(10));
    EXPECT_FALSE(s.append(11)) << "full";
    EXPECT_EQ(s.size(), 4);
}

} // namespace
} // namespace runa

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

} // namespace
} // namespace runa

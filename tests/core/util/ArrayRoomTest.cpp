#include "core/util/ArrayRoom.h"

#include "tests/AddressSpaceLimit.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <limits>

namespace runa
{
namespace
{

// The room asks for the block exactly at the adds that make the toolkit's
// arrays grow, so no growth goes unasked: a block of values moves at each
// of them and at no other add.
TEST(ArrayRoom, AsksAtEveryAddThatMakesTheToolkitGrowAndAtNoOther)
{
    juce::Array<juce::var> values;
    ArrayRoom room(sizeof(juce::var));
    int numAsked = 0;

    for (int i = 0; i < 100000; ++i)
    {
        const bool asked = room.beforeAdd(values.size());
        const auto* before = values.getRawDataPointer();
        values.add(i);
        ASSERT_EQ(asked, values.getRawDataPointer() != before) << "add " << i;
        numAsked += asked ? 1 : 0;
    }

    EXPECT_LT(numAsked, 40) << "grown by half again";
}

TEST(ArrayRoom, ABlockThatCannotBeHadIsRefused)
{
    EXPECT_TRUE(ArrayRoom::canReserve(0));
    EXPECT_TRUE(ArrayRoom::canReserve(1 << 20));

    // the sanitizers' allocators report such a request instead of refusing it
    if (!test::sanitizersReserveAddressSpace)
    {
        EXPECT_FALSE(ArrayRoom::canReserve(std::numeric_limits<std::uint64_t>::max() / 2));
    }

    // an int count of elements is the most a toolkit array holds
    ArrayRoom room(1);
    EXPECT_THROW(room.beforeAdd(std::numeric_limits<int>::max() - 2), std::bad_alloc);
}

} // namespace
} // namespace runa

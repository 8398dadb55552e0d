/*
 * Checks that a PropertySyncer copies the listed properties between two trees in both directions
 * and leaves the others alone.
 */
#include "core/valuetree/PropertySyncer.h"

#include <gtest/gtest.h>

namespace runa::valuetree
{
namespace
{

TEST(PropertySyncer, KeepsListedPropertiesEqualBothWays)
{
    juce::ValueTree first("First"), second("Second");
    first.setProperty("a", 1, nullptr);
    first.setProperty("b", 2, nullptr);
    second.setProperty("a", 5, nullptr);

    juce::UndoManager um;
    PropertySyncer s;
    // Setting up already copies, and the first tree wins: "a" in the second goes from 5 to 1.
    s.setPropertiesToSync(first, second, {"a", "c"}, &um);

    EXPECT_EQ((int)second["a"], 1);
    EXPECT_FALSE(second.hasProperty("b"));

    first.setProperty("a", 3, nullptr);
    EXPECT_EQ((int)second["a"], 3);

    second.setProperty("c", "x", nullptr);
    EXPECT_EQ(first["c"].toString(), "x");

    first.setProperty("b", 7, nullptr);
    EXPECT_FALSE(second.hasProperty("b"));

    // the copies went through the undo manager
    EXPECT_TRUE(um.canUndo());
}

} // namespace
} // namespace runa::valuetree

/*
 * Checks the contenttree functions, which read and change positions, visibility and parents
 * directly on a ValueTree of components. The tests share one hierarchy: A holds B, B holds C, and
 * D stands beside A under a root that is not a component.
 */
#include "scripting/api/Content.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

juce::ValueTree component(const char* id, int x, int y)
{
    juce::ValueTree c("Component");
    c.setProperty("id", id, nullptr);
    c.setProperty("x", x, nullptr);
    c.setProperty("y", y, nullptr);
    return c;
}

class ContentTreeTest : public ::testing::Test
{
protected:
    ContentTreeTest()
    {
        a.appendChild(b, nullptr);
        b.appendChild(c, nullptr);
        root.appendChild(a, nullptr);
        root.appendChild(d, nullptr);
    }

    // A ValueTree is a handle to a shared node, so a change made through a, b, c or d also shows
    // under root.
    juce::ValueTree root{"ContentProperties"};
    juce::ValueTree a = component("A", 10, 20);
    juce::ValueTree b = component("B", 1, 2);
    juce::ValueTree c = component("C", 100, 200);
    juce::ValueTree d = component("D", 5, 5);
};

TEST_F(ContentTreeTest, PositionsAddUpThroughTheComponentNodes)
{
    EXPECT_EQ(contenttree::getLocalPosition(root), juce::Point<int>());
    EXPECT_EQ(contenttree::getLocalPosition(c), juce::Point<int>(100, 200));

    // Only the ancestors count, not C's own (100, 200): B's (1, 2) and A's (10, 20) give (11, 22).
    juce::Point<int> p;
    EXPECT_TRUE(contenttree::addParentOffsets(c, p));
    EXPECT_EQ(p, juce::Point<int>(11, 22));

    juce::Point<int> top;
    EXPECT_FALSE(contenttree::addParentOffsets(a, top)) << "the root is no component";
    EXPECT_EQ(top, juce::Point<int>());

    // The last argument is the parent's offset and is subtracted: (50, 60) less (10, 20) is stored
    // as (40, 40).
    contenttree::setLocalPosition(d, {50, 60}, {10, 20});
    EXPECT_EQ(contenttree::getLocalPosition(d), juce::Point<int>(40, 40));
}

TEST_F(ContentTreeTest, AHiddenParentHidesItsChildren)
{
    EXPECT_TRUE(contenttree::isVisibleInTree(c));
    a.setProperty("visible", false, nullptr);
    EXPECT_FALSE(contenttree::isVisibleInTree(c));
    EXPECT_TRUE(contenttree::isVisibleInTree(d));
}

TEST_F(ContentTreeTest, ReparentingRefusesCyclesAndKeepsTheOrderWhenNothingChanges)
{
    // The new parent comes first, the node to move second.
    const auto r = contenttree::setParent(c, a);
    EXPECT_TRUE(r.failed());
    EXPECT_EQ(r.getErrorMessage(), "Can't set child as parent of child");
    EXPECT_EQ(a.getParent(), root);

    // With E behind it, D would go from index 1 to 2 if it were removed and appended again.
    root.appendChild(component("E", 0, 0), nullptr);
    EXPECT_TRUE(contenttree::setParent(root, d).wasOk());
    EXPECT_EQ(root.indexOf(d), 1) << "the current parent changes nothing";

    EXPECT_TRUE(contenttree::setParent(b, d).wasOk());
    EXPECT_EQ(d.getParent(), b);
    EXPECT_EQ(b.indexOf(d), 1);

    contenttree::removeFromParent(d);
    EXPECT_FALSE(d.getParent().isValid());
}

} // namespace
} // namespace runa

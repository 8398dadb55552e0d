/*
 * Checks how StoredModuleData takes a property out of a module's state and how it is put back.
 * collectRemovedProperty walks the tree, removes the property wherever it finds it and keeps each
 * value under a path of node types joined by colons. applyPropertyPath takes such a path, split at
 * the colons, and either removes the property from the matching nodes or sets it. Both change the
 * tree in place.
 */
#include "resources/support/ModuleStateManager.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

using StoredModuleData = ModuleStateManager::StoredModuleData;

/** Processor(Bypassed) > ChildProcessors > Processor(Bypassed) > Tables. */
juce::ValueTree createModuleState()
{
    // The outer node is bypassed and the inner one is not, so a value stored under the wrong path
    // would be noticed.
    juce::ValueTree root("Processor");
    root.setProperty("ID", "Gain", nullptr);
    root.setProperty("Bypassed", true, nullptr);

    juce::ValueTree children("ChildProcessors");
    juce::ValueTree child("Processor");
    child.setProperty("ID", "Inner", nullptr);
    child.setProperty("Bypassed", false, nullptr);
    child.addChild(juce::ValueTree("Tables"), -1, nullptr);
    children.addChild(child, -1, nullptr);
    root.addChild(children, -1, nullptr);

    return root;
}

TEST(StoredModuleDataTest, CollectRemovedPropertyTakesEveryDepthUnderItsTypePath)
{
    StoredModuleData data("Gain");
    auto state = createModuleState();

    data.collectRemovedProperty({}, state, "Bypassed");

    const auto& removed = data.getRemovedProperties();
    ASSERT_EQ(removed.size(), 2);
    EXPECT_EQ(removed.getName(0).toString(), "Processor:Bypassed");
    EXPECT_TRUE(static_cast<bool>(removed.getValueAt(0)));
    EXPECT_EQ(removed.getName(1).toString(), "Processor:ChildProcessors:Processor:Bypassed");
    EXPECT_FALSE(static_cast<bool>(removed.getValueAt(1)));

    EXPECT_FALSE(state.hasProperty("Bypassed"));
    EXPECT_FALSE(state.getChild(0).getChild(0).hasProperty("Bypassed"));
    EXPECT_EQ(state.getChild(0).getChild(0).getProperty("ID").toString(), "Inner");
}

TEST(StoredModuleDataTest, CollectRemovedPropertyStartsBelowAGivenPath)
{
    StoredModuleData data("Gain");
    juce::ValueTree tree("Tables");
    tree.setProperty("Size", 4, nullptr);

    // The given path goes in front of the tree's own type, which yields Processor:Tables:Size.
    // With an empty path, the key starts at the tree's type.
    data.collectRemovedProperty("Processor", tree, "Size");
    EXPECT_TRUE(data.getRemovedProperties().contains("Processor:Tables:Size"));

    // The first call already removed Size from the tree, so no second entry under Tables:Size
    // appears.
    data.collectRemovedProperty({}, tree, "Size");
    EXPECT_EQ(data.getRemovedProperties().size(), 1) << "nothing is left to collect";
}

// The number of types in a path sets the depth, and the last type must match there; those before
// it are not compared. A:B:p reaches the first child although the root is not an A, and A:X:B:p
// reaches the grandchild although its parent is not an X. Other:p fails on the root's type, and a
// path without a type changes nothing.
TEST(StoredModuleDataTest, PropertyPathComparesOnlyTheLastTypeAtItsDepth)
{
    struct Case
    {
        const char* path;
        bool restore;
        bool rootHasIt, firstChildHasIt, otherChildHasIt, grandChildHasIt;
    };

    // Root "Anything" with children B (p), C (p) and B > B (p); all start with p.
    const Case cases[] = {
        {"A:B:p", false, true, false, true, true},  {"Anything:p", false, false, true, true, true},
        {"Other:p", false, true, true, true, true}, {"A:X:B:p", false, true, true, true, false},
        {"A:B:q", true, true, true, true, true},    {"p", false, true, true, true, true},
        {"", false, true, true, true, true},        {"A:B:", true, true, true, true, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);

        juce::ValueTree root("Anything");
        juce::ValueTree b1("B"), other("C"), b2("B");
        // The loop copies handles, not nodes, so the property lands on the four trees themselves,
        // and later changes made through root show in b1, other and b2.
        for (auto t : {root, b1, other, b2})
            t.setProperty("p", 1, nullptr);
        b1.addChild(b2, -1, nullptr);
        root.addChild(b1, -1, nullptr);
        root.addChild(other, -1, nullptr);

        juce::StringArray parts;
        parts.addTokens(c.path, ":", "\"");

        StoredModuleData::applyPropertyPath(root, parts, 7, c.restore);

        EXPECT_EQ(root.hasProperty("p"), c.rootHasIt);
        EXPECT_EQ(b1.hasProperty("p"), c.firstChildHasIt);
        EXPECT_EQ(other.hasProperty("p"), c.otherChildHasIt);
        EXPECT_EQ(b2.hasProperty("p"), c.grandChildHasIt);
    }
}

TEST(StoredModuleDataTest, RestoredPathsPutTheCollectedValuesBack)
{
    StoredModuleData data("Gain");
    auto state = createModuleState();
    // A deep copy is needed, since a plain assignment would share the nodes and lose the property
    // along with state.
    const auto original = state.createCopy();

    data.collectRemovedProperty({}, state, "Bypassed");

    for (int i = 0; i < data.getRemovedProperties().size(); ++i)
    {
        juce::StringArray parts;
        parts.addTokens(data.getRemovedProperties().getName(i).toString(), ":", "\"");
        StoredModuleData::applyPropertyPath(state, parts, data.getRemovedProperties().getValueAt(i), true);
    }

    EXPECT_TRUE(state.isEquivalentTo(original));

    juce::StringArray parts;
    parts.addTokens("Processor:B:Bypassed", ":", "\"");
    juce::ValueTree b("B");
    b.setProperty("Bypassed", 1, nullptr);
    juce::ValueTree p("Processor");
    p.addChild(b, -1, nullptr);
    // Restoring overwrites a value that is already there: the 1 becomes 0.
    StoredModuleData::applyPropertyPath(p, parts, 0, true);
    EXPECT_EQ(static_cast<int>(b.getProperty("Bypassed")), 0);
}

} // namespace
} // namespace runa

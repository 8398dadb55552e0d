#include "core/valuetree/VarTreeConversion.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

juce::var makeObject(std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* o = new juce::DynamicObject();

    for (const auto& p : properties)
        o->setProperty(p.first, p.second);

    return juce::var(o);
}

TEST(VarTreeConversion, ObjectsArraysAndPlainValuesRoundTrip)
{
    const auto inner = makeObject({{"name", "warm"}});
    const auto element = makeObject({{"x", 2}});
    const auto state = makeObject(
        {{"volume", 0.5}, {"tone", inner}, {"steps", juce::Array<juce::var>{1, element, "three"}}, {"label", "main"}});

    const auto tree = valueTreeFromVar(state, "CustomJSON");
    ASSERT_EQ(tree.getType().toString(), "CustomJSON");
    EXPECT_EQ(tree.getProperty("label").toString(), "main");
    EXPECT_EQ(tree.getChildWithName("tone").getProperty("name").toString(), "warm");

    const auto steps = tree.getChildWithName("steps");
    ASSERT_EQ(steps.getNumChildren(), 3);
    EXPECT_EQ(static_cast<int>(steps.getChild(0).getProperty("value")), 1);
    EXPECT_EQ(static_cast<int>(steps.getChild(1).getProperty("x")), 2);

    const auto back = varFromValueTree(tree);
    EXPECT_DOUBLE_EQ(static_cast<double>(back["volume"]), 0.5);
    EXPECT_EQ(back["tone"]["name"].toString(), "warm");
    ASSERT_TRUE(back["steps"].isArray());
    EXPECT_EQ(static_cast<int>(back["steps"][0]), 1);
    EXPECT_EQ(static_cast<int>(back["steps"][1]["x"]), 2);
    EXPECT_EQ(back["steps"][2].toString(), "three");
}

TEST(VarTreeConversion, TopLevelArraysListAndOtherValuesAddNothing)
{
    const auto list = valueTreeFromVar(juce::Array<juce::var>{4, 5}, "List");
    ASSERT_EQ(list.getNumChildren(), 2);
    EXPECT_EQ(static_cast<int>(list.getChild(1).getProperty("value")), 5);

    for (const auto& plain : {juce::var(3), juce::var("text"), juce::var()})
    {
        const auto v = valueTreeFromVar(plain, "Plain");
        EXPECT_TRUE(v.isValid());
        EXPECT_EQ(v.getNumProperties(), 0);
        EXPECT_EQ(v.getNumChildren(), 0);
    }
}

TEST(VarTreeConversion, AnObjectHoldingItselfEndsInsteadOfOverflowingTheStack)
{
    auto* o = new juce::DynamicObject();
    juce::var self(o);
    o->setProperty("level", 1);
    o->setProperty("self", self);
    o->setProperty("list", juce::Array<juce::var>{self});

    const auto shared = makeObject({{"n", 9}});
    o->setProperty("a", shared);
    o->setProperty("b", shared);

    const auto tree = valueTreeFromVar(self, "CustomJSON");
    EXPECT_EQ(static_cast<int>(tree.getProperty("level")), 1);
    EXPECT_FALSE(tree.getChildWithName("self").isValid()) << "the cycle is left out";
    EXPECT_EQ(tree.getChildWithName("list").getNumChildren(), 0);
    EXPECT_EQ(static_cast<int>(tree.getChildWithName("a").getProperty("n")), 9) << "a shared object is no cycle";
    EXPECT_EQ(static_cast<int>(tree.getChildWithName("b").getProperty("n")), 9);

    // break the cycle, or the object keeps itself alive
    o->removeProperty("self");
    o->removeProperty("list");
}

} // namespace
} // namespace runa

#include "core/valuetree/DeepTree.h"

#include "tests/CostGrowth.h"

#include <gtest/gtest.h>

#include <vector>

namespace runa::valuetree
{
namespace
{

/** chains of elements nested depth levels deep under one root */
juce::String chainsDocument(int numChains, int depth)
{
    juce::MemoryOutputStream out;
    out << "<Root>";

    for (int c = 0; c < numChains; ++c)
    {
        for (int d = 0; d < depth; ++d)
            out << "<d a=\"" << d << "\">";

        out << "x";

        for (int d = 0; d < depth; ++d)
            out << "</d>";
    }

    out << "</Root>";
    return out.toUTF8();
}

TEST(DeepTree, MakesTheToolkitsTreeOfADocument)
{
    const auto deep = [](const juce::String& inner)
    { return juce::String::repeatedString("<n k=\"v\">", 20) + inner + juce::String::repeatedString("</n>", 20); };

    struct Case
    {
        const char* what;
        juce::String xml;
    };

    const Case cases[] = {
        {"shallow", "<a x=\"1\"><b y=\"2\"/>text<c/></a>"},
        {"deep chains", chainsDocument(3, 40)},
        {"text between children", "<r>" + deep("t<a/>u<b v=\"&amp;\"/>w") + "</r>"},
        {"binary values", "<r>" + deep("<a base64:data=\"AAECAw==\" base64:bad=\"!!\" plain=\"x\"/>") + "</r>"},
        {"many properties", "<r>" + deep("<a p1=\"1\" p2=\"2\" p3=\"3\" p4=\"\" p5=\"&#x1f3bb;\"/>") + "</r>"},
        {"siblings of every depth", "<r>" + deep("<a/>") + "<b>" + deep("<c/><d/>") + "</b><e/></r>"},
    };

    for (const auto& c : cases)
    {
        const auto xml = juce::parseXML(c.xml);
        ASSERT_NE(xml, nullptr) << c.what;

        const auto expected = juce::ValueTree::fromXml(*xml);
        auto tree = DeepTree::fromXml(*xml);
        EXPECT_TRUE(tree.isEquivalentTo(expected)) << c.what;
        EXPECT_EQ(tree.toXmlString(), expected.toXmlString()) << c.what;
        DeepTree::release(tree);
        EXPECT_FALSE(tree.isValid()) << c.what;

        // under a root of another type, as a copy into such a tree
        juce::ValueTree typed("Other");
        typed.copyPropertiesAndChildrenFrom(expected, nullptr);
        EXPECT_TRUE(DeepTree::fromXml(*xml, "Other").isEquivalentTo(typed)) << c.what;
    }

    // an element repeating an attribute: the value a lookup finds is kept
    const auto repeated = juce::parseXML(deep("<a k=\"first\" k=\"second\" j=\"1\"/>"));
    ASSERT_NE(repeated, nullptr);
    auto leaf = DeepTree::fromXml(*repeated);

    for (int i = 0; i < 20; ++i)
        leaf = leaf.getChild(0);

    EXPECT_EQ(leaf["k"].toString(), "first");
    EXPECT_EQ(leaf["j"].toString(), "1");
}

TEST(DeepTree, ReadingAndReleasingCostTheSizeWhateverTheDepth)
{
    // chains four times as deep make a document four times the size; each
    // step is timed alone, three times, on trees of its own
    struct Costs
    {
        double reading, releasing;
    };

    const auto costsAt = [](int depth)
    {
        const auto xml = juce::parseXML(chainsDocument(300, depth));
        std::vector<juce::ValueTree> trees;
        const auto reading = test::threadSecondsIn([&] { trees.push_back(DeepTree::fromXml(*xml)); });
        size_t next = 0;
        const auto releasing = test::threadSecondsIn([&] { DeepTree::release(trees[next++]); });
        EXPECT_EQ(next, trees.size());
        return Costs{reading, releasing};
    };

    const auto shallow = costsAt(60);
    const auto deep = costsAt(240);
    EXPECT_LT(deep.reading / shallow.reading, test::linearGrowthBound);
    EXPECT_LT(deep.releasing / shallow.releasing, test::linearGrowthBound);
}

TEST(DeepTree, ReleaseLeavesWhatOthersHoldWhole)
{
    const auto xml = juce::parseXML(chainsDocument(2, 100));
    ASSERT_NE(xml, nullptr);

    auto tree = DeepTree::fromXml(*xml);
    auto middle = tree.getChild(1);

    for (int i = 0; i < 50; ++i)
        middle = middle.getChild(0);

    auto alsoHeld = tree;
    DeepTree::release(tree);
    EXPECT_FALSE(tree.isValid());
    EXPECT_EQ(alsoHeld.getNumChildren(), 2);

    alsoHeld = {};
    auto below = middle;
    int depth = 0;

    for (; below.getNumChildren() == 1; below = below.getChild(0))
        ++depth;

    // the chain below the held node is whole, down to its text-less end
    EXPECT_EQ(depth, 49);
    EXPECT_FALSE(middle.getParent().isValid());

    // a node held elsewhere keeps the whole tree from being cut apart
    auto again = DeepTree::fromXml(*xml);
    auto inner = again.getChild(0);

    for (int i = 0; i < 80; ++i)
        inner = inner.getChild(0);

    DeepTree::release(again);
    depth = 0;

    for (below = inner; below.getNumChildren() == 1; below = below.getChild(0))
        ++depth;

    EXPECT_EQ(depth, 19);
}

} // namespace
} // namespace runa::valuetree

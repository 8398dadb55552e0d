/*
 * Exercises the value tree helpers on small trees built in memory: walks in six orders, conversion
 * to a JSON object and back, and lookups along the parent chain. The walk and parent tests share
 * makeWalkTree, whose nodes all have one type and differ only in "name", so results are told apart
 * by name. walk turns a traversal into one string of names, which shows both the order and an
 * early stop in a single comparison. The conversion tests go from tree to object and back, two of
 * them adding a property to a clone of the object to see what the way back ignores.
 */
#include "core/valuetree/Helpers.h"

#include <gtest/gtest.h>

namespace runa::valuetree
{
namespace
{

using Helpers::TreeWalk;

juce::ValueTree named(const char* type, const char* name)
{
    juce::ValueTree v(type);
    v.setProperty("name", name, nullptr);
    return v;
}

/** root
      a
        a1
        a2
      b
        b1 */
juce::ValueTree makeWalkTree()
{
    auto root = named("Node", "root");
    auto a = named("Node", "a");
    a.appendChild(named("Node", "a1"), nullptr);
    a.appendChild(named("Node", "a2"), nullptr);
    auto b = named("Node", "b");
    b.appendChild(named("Node", "b1"), nullptr);
    root.appendChild(a, nullptr);
    root.appendChild(b, nullptr);
    return root;
}

// The callback records a node before comparing its name, so the node named stopAt is the last one
// in the returned string. The default stopAt equals no name in makeWalkTree, so such a walk runs
// to its end.
juce::String walk(const juce::ValueTree& root, TreeWalk order, const juce::String& stopAt = {}, bool* result = nullptr)
{
    juce::StringArray seen;
    const auto r = Helpers::forEach(
        root,
        [&](juce::ValueTree& v)
        {
            seen.add(v["name"].toString());
            return v["name"].toString() == stopAt;
        },
        order);

    if (result != nullptr)
        *result = r;

    return seen.joinIntoString(" ");
}

TEST(ValueTreeHelpers, ForEachVisitsInEachOrderAndStopsAtTrue)
{
    const auto root = makeWalkTree();

    struct Case
    {
        TreeWalk order;
        const char* expected;
    };

    for (const auto& c :
         {Case{TreeWalk::PreOrder, "root a a1 a2 b b1"}, Case{TreeWalk::PreOrderReverse, "root b b1 a a2 a1"},
          Case{TreeWalk::PostOrder, "a1 a2 a b1 b root"}, Case{TreeWalk::PostOrderReverse, "b1 b a2 a1 a root"},
          Case{TreeWalk::DirectChildren, "a b"}, Case{TreeWalk::DirectChildrenReverse, "b a"}})
    {
        // Starts as the opposite of the expected value, so the check below fails if walk leaves it
        // unset.
        bool result = true;
        EXPECT_EQ(walk(root, c.order, {}, &result), c.expected) << static_cast<int>(c.order);
        EXPECT_FALSE(result);
    }

    // a true result inside a recursion ends the whole walk
    bool result = false;
    // The last child of root comes first and each child comes before its parent: b1, then b, where
    // the callback returns true. a2, a1, a and root are then left out, although the stop came one
    // level below root.
    EXPECT_EQ(walk(root, TreeWalk::PostOrderReverse, "b", &result), "b1 b");
    EXPECT_TRUE(result);
    EXPECT_EQ(walk(root, TreeWalk::PreOrder, "a1"), "root a a1");
}

TEST(ValueTreeHelpers, ForEachTreeNodeVisitsParentsBeforeChildren)
{
    juce::StringArray seen;
    Helpers::forEachTreeNode(makeWalkTree(), [&](juce::ValueTree& v) { seen.add(v["name"].toString()); });
    EXPECT_EQ(seen.joinIntoString(" "), "root a a1 a2 b b1");

    // Even an invalid tree gets one call, so a callback given to forEachTreeNode has to cope with
    // an invalid node.
    seen.clear();
    Helpers::forEachTreeNode(juce::ValueTree(), [&](juce::ValueTree&) { seen.add("x"); });
    EXPECT_EQ(seen.size(), 1);
}

// Children that share one type are stored as an array in "Children", with their type named once in
// "ChildId". The type of the root is passed to jsonObjectToTree by the caller.
TEST(ValueTreeHelpers, ChildrenOfOneTypeBecomeAListAndConvertBack)
{
    juce::ValueTree list("List");
    list.setProperty("volume", 0.5, nullptr);

    for (const auto* n : {"x", "y", "z"})
    {
        juce::ValueTree item("Item");
        item.setProperty("name", n, nullptr);
        list.appendChild(item, nullptr);
    }

    const auto obj = Helpers::treeToJsonObject(list);
    EXPECT_EQ(obj["ChildId"].toString(), "Item");
    ASSERT_TRUE(obj["Children"].isArray());
    EXPECT_EQ(obj["Children"].size(), 3);
    EXPECT_EQ(obj["Children"][1]["name"].toString(), "y");

    const auto back = Helpers::jsonObjectToTree(obj, "List", false);
    // isEquivalentTo compares type, properties and children all the way down, so "volume" has to
    // survive beside the list too.
    EXPECT_TRUE(back.isEquivalentTo(list)) << back.toXmlString();
}

TEST(ValueTreeHelpers, EmptyChildrenOfOneTypeKeepTheirPlace)
{
    juce::ValueTree list("List");

    for (const auto* n : {"x", "", "z"})
    {
        juce::ValueTree item("Item");

        // An item with an empty name gets no property at all. Dropping such an item from the array
        // would shorten it and shift the items after it.
        if (*n != 0)
            item.setProperty("name", n, nullptr);

        list.appendChild(item, nullptr);
    }

    const auto obj = Helpers::treeToJsonObject(list);
    EXPECT_FALSE(obj.hasProperty("Item"));
    ASSERT_EQ(obj["Children"].size(), 3);

    const auto back = Helpers::jsonObjectToTree(obj, "List", false);
    EXPECT_TRUE(back.isEquivalentTo(list)) << back.toXmlString();

    // an object beside the list is never a tree property
    auto withObject = obj.clone();
    withObject.getDynamicObject()->setProperty("stray", juce::var(new juce::DynamicObject()));
    EXPECT_FALSE(Helpers::jsonObjectToTree(withObject, "List", false).hasProperty("stray"));
}

// Without a common type, each child becomes a property named by its type: here A gives an empty
// object and B gives {"gain": 2}. On the way back, each object-valued property becomes a child
// again, while an array becomes neither a child nor a property.
TEST(ValueTreeHelpers, ChildrenOfMixedTypesBecomePropertiesAndArraysAreDropped)
{
    juce::ValueTree root("Root");
    juce::ValueTree b("B");
    b.setProperty("gain", 2, nullptr);
    root.appendChild(juce::ValueTree("A"), nullptr);
    root.appendChild(b, nullptr);

    const auto obj = Helpers::treeToJsonObject(root);
    EXPECT_FALSE(obj.hasProperty("ChildId"));
    // A child without properties must still give an object, because that object is what brings the
    // child A back below.
    ASSERT_NE(obj["A"].getDynamicObject(), nullptr);
    EXPECT_EQ(obj["A"].getDynamicObject()->getProperties().size(), 0);
    EXPECT_EQ(static_cast<int>(obj["B"]["gain"]), 2);

    auto withArray = obj.clone();
    withArray.getDynamicObject()->setProperty("list", juce::Array<juce::var>{1, 2});
    const auto back = Helpers::jsonObjectToTree(withArray, "Root", false);
    ASSERT_EQ(back.getNumChildren(), 2);
    EXPECT_EQ(back.getChild(0).getType().toString(), "A");
    EXPECT_EQ(back.getChild(1).getType().toString(), "B");
    EXPECT_EQ(static_cast<int>(back.getChild(1)["gain"]), 2);
    EXPECT_FALSE(back.hasProperty("list"));
}

// With the last argument true, the type name is looked up as a property and the value of that
// property is converted instead of the whole object: {"Options": {"mode": "fast"}} gives an
// Options tree whose mode is "fast".
TEST(ValueTreeHelpers, UnwrapConvertsThePropertyNamedByTheType)
{
    auto* inner = new juce::DynamicObject();
    inner->setProperty("mode", "fast");
    auto* outer = new juce::DynamicObject();
    outer->setProperty("Options", juce::var(inner));
    const juce::var obj(outer);

    EXPECT_EQ(Helpers::jsonObjectToTree(obj, "Options", true)["mode"].toString(), "fast");

    // missing property, non-object input and a broken "Children" give an empty tree of the type
    EXPECT_EQ(Helpers::jsonObjectToTree(obj, "Missing", true).getNumProperties(), 0);
    EXPECT_TRUE(Helpers::jsonObjectToTree(juce::var(3), "T", false).isValid());

    auto* broken = new juce::DynamicObject();
    broken->setProperty("ChildId", "");
    broken->setProperty("Children", juce::Array<juce::var>{1});
    const auto v = Helpers::jsonObjectToTree(juce::var(broken), "T", false);
    EXPECT_EQ(v.getNumChildren(), 0);
    // Neither "ChildId" nor "Children" may turn up as a plain property of the tree.
    EXPECT_EQ(v.getNumProperties(), 0);
}

TEST(ValueTreeHelpers, ParentChainLookups)
{
    const auto root = makeWalkTree();
    const auto a = root.getChild(0);
    const auto a2 = a.getChild(1);
    const auto b = root.getChild(1);

    // The search starts at the parent, so a2 is not its own answer though its type matches, and
    // the nearest match a wins over root. Comparing value trees with == asks whether both refer to
    // the same node, not whether their contents are equal.
    EXPECT_EQ(Helpers::findParentWithType(a2, "Node"), a);
    EXPECT_FALSE(Helpers::findParentWithType(root, "Node").isValid());
    EXPECT_FALSE(Helpers::findParentWithType(a2, "Other").isValid());

    const auto isA = [](const juce::ValueTree& v) { return v["name"].toString() == "a"; };
    EXPECT_TRUE(Helpers::isOrHasParentMatching(a2, isA));
    // Unlike findParentWithType, this lookup counts the tree itself.
    EXPECT_TRUE(Helpers::isOrHasParentMatching(a, isA));
    EXPECT_FALSE(Helpers::isOrHasParentMatching(b, isA));
    EXPECT_FALSE(Helpers::isOrHasParentMatching({}, [](const juce::ValueTree&) { return true; }));

    // The first argument is the node, the second the possible ancestor; swapping them changes the
    // answer, as the pair a and a2 shows.
    EXPECT_TRUE(Helpers::isSelfOrAncestor(a2, a2));
    EXPECT_TRUE(Helpers::isSelfOrAncestor(a2, root));
    EXPECT_FALSE(Helpers::isSelfOrAncestor(a, a2));

    EXPECT_TRUE(Helpers::isLastChild(a2));
    EXPECT_FALSE(Helpers::isLastChild(a));
    // A tree without a parent is no last child, and its index is -1.
    EXPECT_FALSE(Helpers::isLastChild(root));
    EXPECT_EQ(Helpers::indexInParent(b), 1);
    EXPECT_EQ(Helpers::indexInParent(root), -1);
    EXPECT_EQ(Helpers::rootOf(a2), root);
    EXPECT_EQ(Helpers::rootOf(root), root);
}

} // namespace
} // namespace runa::valuetree

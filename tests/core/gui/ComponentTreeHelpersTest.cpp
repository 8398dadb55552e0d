/*
 * Checks two tree helpers against small hierarchies of plain JUCE components. The colour test
 * gives a fresh tree to setPopupColoursRecursively and reads the result back per component and
 * colour id. The walk tests pass forEachComponentRecursive a callback that records names, so the
 * joined string shows both which components were visited and in what order.
 */
#include "core/gui/ComponentTreeHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace runa
{
namespace
{

/** root with children a (children a1, a2) and b (child b1). */
struct SmallTree
{
    SmallTree()
    {
        root.setName("root");
        a.setName("a");
        a1.setName("a1");
        a2.setName("a2");
        b.setName("b");
        b1.setName("b1");

        root.addChildComponent(a);
        root.addChildComponent(b);
        a.addChildComponent(a1);
        a.addChildComponent(a2);
        b.addChildComponent(b1);
    }

    // The children are members, and addChildComponent does not take ownership of them. Destruction
    // runs in reverse order, b1 first and root last, so each child detaches from a parent that
    // still exists.
    juce::Component root, a, a1, a2, b, b1;
};

TEST(ComponentTreeHelpers, PopupColoursGoOnTheComponentAndWithTheFlagOnEveryDescendant)
{
    const std::pair<int, juce::Colour> expected[] = {{0xff123532, juce::Colour(0x00000000)},
                                                     {0xff123533, juce::Colour(0x66333333)},
                                                     {0xff123534, juce::Colour(0xfb111111)},
                                                     {0xff123535, juce::Colours::white.withAlpha(0.3f)},
                                                     {0xff123536, juce::Colours::white}};

    // Each pass builds its own tree, so colours set with one flag value cannot show up in the
    // other pass.
    for (const bool recursive : {false, true})
    {
        SCOPED_TRACE(recursive);
        SmallTree t;

        setPopupColoursRecursively(t.a, recursive);

        for (const auto& [id, colour] : expected)
        {
            EXPECT_TRUE(t.a.isColourSpecified(id));
            EXPECT_EQ(t.a.findColour(id), colour) << juce::String::toHexString(id);

            for (auto* child : {&t.a1, &t.a2})
            {
                // isColourSpecified looks at the component's own colours, so with the flag off a
                // child must report false although its parent has the colour.
                EXPECT_EQ(child->isColourSpecified(id), recursive);

                if (recursive)
                {
                    EXPECT_EQ(child->findColour(id), colour);
                }
            }

            // neither the parent nor the sibling branch is touched
            EXPECT_FALSE(t.root.isColourSpecified(id));
            EXPECT_FALSE(t.b.isColourSpecified(id));
            EXPECT_FALSE(t.b1.isColourSpecified(id));
        }
    }
}

TEST(ComponentTreeHelpers, WalkVisitsDepthFirstParentBeforeChildrenInChildOrder)
{
    SmallTree t;
    juce::StringArray visited;

    forEachComponentRecursive(&t.root, [&](juce::Component* c) { visited.add(c->getName()); });
    EXPECT_EQ(visited.joinIntoString(","), "root,a,a1,a2,b,b1");

    visited.clear();
    forEachComponentRecursive(&t.b1, [&](juce::Component* c) { visited.add(c->getName()); });
    EXPECT_EQ(visited.joinIntoString(","), "b1") << "a leaf is visited alone";

    forEachComponentRecursive(nullptr, [&](juce::Component*) { ADD_FAILURE() << "nothing to visit"; });
}

TEST(ComponentTreeHelpers, WalkSurvivesAFunctionThatDeletesALaterSibling)
{
    juce::Component root;
    auto first = std::make_unique<juce::Component>("first");
    auto second = std::make_unique<juce::Component>("second");
    root.addChildComponent(*first);
    root.addChildComponent(*second);

    juce::StringArray visited;

    forEachComponentRecursive(&root,
                              [&](juce::Component* c)
                              {
                                  visited.add(c->getName());

                                  // Deleting second here removes it from root while the walk is
                                  // still among root's children, so a child count or pointer taken
                                  // beforehand would be stale.
                                  if (c == first.get())
                                      second.reset();
                              });

    // The root has no name and adds an empty entry, hence the leading comma; second is absent
    // because it was gone before its turn.
    EXPECT_EQ(visited.joinIntoString(","), ",first");
}

} // namespace
} // namespace runa

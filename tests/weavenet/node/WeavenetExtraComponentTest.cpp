#include "weavenet/node/WeavenetExtraComponent.h"

#include <gtest/gtest.h>

namespace weavenet
{
namespace test
{
namespace
{

struct Target : public juce::Component
{
    explicit Target(const juce::String& name) : juce::Component(name) {}
};

/** A node of the test tree: a target or a plain component, shown or hidden;
    the list deletes children before their parents. */
juce::Component* add(juce::OwnedArray<juce::Component>& owned, juce::Component& parent, const juce::String& name,
                     bool target, bool visible)
{
    auto* c = owned.add(target ? new Target(name) : new juce::Component(name));
    parent.addChildComponent(c);
    c->setVisible(visible);
    return c;
}

TEST(FillChildComponentList, CollectsVisibleTargetsDepthFirst)
{
    juce::Component root;
    root.setVisible(true);
    juce::OwnedArray<juce::Component> owned;

    auto* a = add(owned, root, "a", true, true);
    add(owned, *a, "a1", true, true);
    auto* hiddenTarget = add(owned, *a, "a2", true, false);
    add(owned, *hiddenTarget, "a2x", true, true); // under a hidden target: not searched
    auto* plain = add(owned, root, "b", false, true);
    add(owned, *plain, "b1", true, true);
    auto* hiddenPlain = add(owned, root, "c", false, false);
    add(owned, *hiddenPlain, "c1", true, true); // a hidden ancestor fails the test
    add(owned, root, "d", true, true);

    juce::Array<Target*> list;
    fillChildComponentList(list, &root);

    juce::StringArray names;

    for (auto* t : list)
        names.add(t->getName());

    EXPECT_EQ(names, juce::StringArray({"a", "a1", "b1", "d"}));

    // a hidden root hides everything below it
    root.setVisible(false);
    list.clear();
    fillChildComponentList(list, &root);
    EXPECT_TRUE(list.isEmpty());
}

} // namespace
} // namespace test
} // namespace weavenet

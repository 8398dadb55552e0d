/*
 * Walks a component tree from a given root downwards, either to set the same popup colours on each
 * component or to run a caller's function on it.
 */
#include "core/gui/ComponentTreeHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

void setPopupColoursRecursively(juce::Component& c, bool recursive)
{
    c.setColour(0xff123532, juce::Colour(0x00000000));
    c.setColour(0xff123533, juce::Colour(0x66333333));
    c.setColour(0xff123534, juce::Colour(0xfb111111));
    c.setColour(0xff123535, juce::Colours::white.withAlpha(0.3f));
    c.setColour(0xff123536, juce::Colours::white);

    if (!recursive)
        return;

    for (auto* child : c.getChildren())
        setPopupColoursRecursively(*child, true);
}

void forEachComponentRecursive(juce::Component* c, const std::function<void(juce::Component*)>& f)
{
    if (c == nullptr || !f)
        return;

    // f must leave c itself alive, since its child list is read right after this call.
    f(c);

    // the function may add or remove children: walk a copy of the list
    juce::Array<juce::Component::SafePointer<juce::Component>> children;

    for (auto* child : c->getChildren())
        children.add(child);

    // A child deleted by an earlier call gives null here and is skipped; one merely removed from
    // its parent is still visited.
    for (auto& child : children)
        if (auto* alive = child.getComponent())
            forEachComponentRecursive(alive, f);
}

} // namespace runa

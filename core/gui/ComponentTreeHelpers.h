#pragma once

#include <functional>

namespace juce
{
class Component;
}

namespace runa
{

/** Gives the component the framework's dark popup colours (the five shared
    colour ids 0xff123532 to 0xff123536); with recursive set, every child
    down the tree gets them too. */
void setPopupColoursRecursively(juce::Component& c, bool recursive);

/** Calls f with c, then walks each child of c the same way, in child order
    (depth first, a parent before its children). */
void forEachComponentRecursive(juce::Component* c, const std::function<void(juce::Component*)>& f);

} // namespace runa

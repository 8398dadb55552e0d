#pragma once

namespace juce
{
class Component;
}

namespace runa
{

/** Interface of panels that contain an on-screen keyboard. */
class ComponentWithKeyboard
{
public:
    virtual ~ComponentWithKeyboard();

    virtual juce::Component* getKeyboard() = 0;

    /** The keyboard of the first parent of c (c itself is not tested) that is
        a ComponentWithKeyboard; null when none is. */
    static juce::Component* findParentKeyboard(juce::Component* c);
};

} // namespace runa

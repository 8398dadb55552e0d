#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** A component that tells a script's mouse listener more about an event on
    one of its parts than the mouse event does (which row, which button). The
    mouse callbacks of script components ask the first such component among
    the event's component and its parents. Message thread only. */
class ComponentWithAdditionalMouseProperties
{
public:
    virtual ~ComponentWithAdditionalMouseProperties() = default;

    /** Adds what this component knows of the event to the script's event
        object; leaves it alone for an event on no part it describes. */
    virtual void attachAdditionalMouseProperties(const juce::MouseEvent& e, juce::DynamicObject& eventObject) = 0;

    /** The first of these among the component and its parents, or null. */
    static ComponentWithAdditionalMouseProperties* findFor(juce::Component* c)
    {
        for (; c != nullptr; c = c->getParentComponent())
            if (auto* p = dynamic_cast<ComponentWithAdditionalMouseProperties*>(c))
                return p;

        return nullptr;
    }
};

} // namespace runa

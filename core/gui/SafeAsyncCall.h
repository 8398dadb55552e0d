#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace runa
{

/** Runs a function with a component on the message thread, only while the
    component exists. */
struct SafeAsyncCall
{
    /** At once on the message thread, otherwise posted. */
    template <class ComponentType>
    static void call(ComponentType& c, std::function<void(ComponentType&)> f)
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            f(c);
        else
            callAsyncIfAlive(c, std::move(f));
    }

    /** Always posted; skipped when the component is gone by then. */
    template <class ComponentType>
    static void callAsyncIfAlive(ComponentType& c, std::function<void(ComponentType&)> f)
    {
        juce::Component::SafePointer<ComponentType> safe(&c);

        juce::MessageManager::callAsync(
            [safe, f = std::move(f)]()
            {
                if (auto* target = safe.getComponent())
                    f(*target);
            });
    }
};

} // namespace runa

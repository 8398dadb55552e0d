#pragma once

#include <juce_core/juce_core.h>

namespace runa
{

/** Adding and removing listeners held as weak references in a juce::Array.
    The caller holds whatever lock guards the array. */
struct WeakListenerList
{
    /** Adds a listener unless it is null or in the list already. Returns
        true when it was added. */
    template <typename ListenerType>
    static bool addOnce(juce::Array<juce::WeakReference<ListenerType>>& list, ListenerType* l)
    {
        if (l == nullptr)
            return false;

        for (const auto& existing : list)
            if (existing.get() == l)
                return false;

        list.add(juce::WeakReference<ListenerType>(l));
        return true;
    }

    /** Removes every entry that refers to a listener. */
    template <typename ListenerType>
    static void remove(juce::Array<juce::WeakReference<ListenerType>>& list, ListenerType* l)
    {
        for (int i = list.size(); --i >= 0;)
            if (list.getReference(i).get() == l)
                list.remove(i);
    }

    WeakListenerList() = delete;
};

} // namespace runa

#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace runa
{

/** Finds a name in a value set, trying first the index it was found at last.
    The index is only a hint, so threads that share the node may overwrite
    each other's. */
class NameSlotCache
{
public:
    /** The value of the name when it is where it was found last, or null. */
    juce::var* findAtHint(juce::NamedValueSet& values, const juce::Identifier& name) const noexcept
    {
        // The set is not const: only its iterator is.
        auto* items = const_cast<juce::NamedValueSet::NamedValue*>(values.begin());
        auto* hinted = items + lastIndex.load(std::memory_order_relaxed);

        if (hinted < values.end() && hinted->name == name)
            return &hinted->value;

        return nullptr;
    }

    /** Notes the place the name was found at elsewhere. */
    void setHint(int index) const noexcept { lastIndex.store(index, std::memory_order_relaxed); }

    /** The value of the name in the set, or null. */
    juce::var* find(juce::NamedValueSet& values, const juce::Identifier& name) const noexcept
    {
        if (auto* v = findAtHint(values, name))
            return v;

        auto* items = const_cast<juce::NamedValueSet::NamedValue*>(values.begin());
        auto* end = const_cast<juce::NamedValueSet::NamedValue*>(values.end());

        for (auto* item = items; item != end; ++item)
        {
            if (item->name == name)
            {
                lastIndex.store(static_cast<int>(item - items), std::memory_order_relaxed);
                return &item->value;
            }
        }

        return nullptr;
    }

private:
    mutable std::atomic<int> lastIndex{0};
};

} // namespace runa

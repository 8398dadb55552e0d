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
    /** The value of the name in the set, or null. */
    juce::var* find(juce::NamedValueSet& values, const juce::Identifier& name) const noexcept
    {
        // The set is not const: only its iterator is.
        auto* items = const_cast<juce::NamedValueSet::NamedValue*>(values.begin());
        const int size = static_cast<int>(values.end() - items);
        const int hint = lastIndex.load(std::memory_order_relaxed);

        if (hint < size && items[hint].name == name)
            return &items[hint].value;

        for (int i = 0; i < size; ++i)
        {
            if (items[i].name == name)
            {
                lastIndex.store(i, std::memory_order_relaxed);
                return &items[i].value;
            }
        }

        return nullptr;
    }

private:
    mutable std::atomic<int> lastIndex{0};
};

} // namespace runa

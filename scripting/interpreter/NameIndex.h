#pragma once

#include <juce_core/juce_core.h>

#include <unordered_map>

namespace runa
{

/** Finds a name among a list of named entries (the values of a
    NamedValueSet, the inline functions of a namespace) in a hash table, so
    that a lookup costs the same however many names were made before.

    The list stays its owner's: the table follows it as it grows at its end,
    which is how declarations add names. Any other change (an entry removed,
    the list emptied) shows as a shorter list, as another name at the last
    place the table knows or as a name no longer at its place, and the table
    is made anew. Lookups take the index's own lock, so any thread may ask.
*/
class NameIndex
{
public:
    NameIndex() = default;

    /** The place of the first entry of that name, or -1; nameAt(i) gives the
        name of entry i of the numEntries there are. */
    template <typename NameAt>
    int find(const juce::Identifier& name, int numEntries, NameAt&& nameAt)
    {
        if (name.isNull())
            return -1;

        const juce::SpinLock::ScopedLockType sl(lock);
        catchUp(numEntries, nameAt);

        for (int attempt = 0; attempt < 2; ++attempt)
        {
            const auto found = positions.find(keyOf(name));

            if (found == positions.end())
                return -1;

            if (found->second < numEntries && nameAt(found->second) == name)
                return found->second;

            // the list changed in a way its length did not show
            rebuild(numEntries, nameAt);
        }

        return -1;
    }

    /** The place of the name among the values of the set, or -1. */
    int find(const juce::NamedValueSet& set, const juce::Identifier& name);

    /** The value of the name in the set, or null. */
    juce::var* findValue(juce::NamedValueSet& set, const juce::Identifier& name);

    /** Gives the name the value in the set, adding it at the end when the
        set does not hold it; the old value goes as by VarGraph::replace().
        Gives the name's place. */
    int assign(juce::NamedValueSet& set, const juce::Identifier& name, const juce::var& value);

    /** Forgets every place: the next lookup reads the list anew. */
    void reset();

private:
    static const void* keyOf(const juce::Identifier& name) noexcept
    {
        // identifiers of one text share the pooled text
        return name.getCharPointer().getAddress();
    }

    template <typename NameAt>
    void catchUp(int numEntries, NameAt& nameAt)
    {
        if (numEntries < numIndexed || (numIndexed > 0 && keyOf(nameAt(numIndexed - 1)) != lastIndexed))
        {
            positions.clear();
            numIndexed = 0;
        }

        for (; numIndexed < numEntries; ++numIndexed)
            positions.emplace(keyOf(nameAt(numIndexed)), numIndexed);

        lastIndexed = numIndexed > 0 ? keyOf(nameAt(numIndexed - 1)) : nullptr;
    }

    template <typename NameAt>
    void rebuild(int numEntries, NameAt& nameAt)
    {
        positions.clear();
        numIndexed = 0;
        catchUp(numEntries, nameAt);
    }

    std::unordered_map<const void*, int> positions;
    int numIndexed = 0;
    const void* lastIndexed = nullptr;
    juce::SpinLock lock;

    JUCE_DECLARE_NON_COPYABLE(NameIndex)
};

} // namespace runa

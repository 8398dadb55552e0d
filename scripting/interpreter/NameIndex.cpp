/*
 * Looks names up in a value set through the hash table of find() in the header. Writes go through
 * VarGraph, and a name added here is taken into the table by the next lookup.
 */
#include "scripting/interpreter/NameIndex.h"

#include "scripting/interpreter/VarGraph.h"

namespace runa
{

int NameIndex::find(const juce::NamedValueSet& set, const juce::Identifier& name)
{
    // By reference: getName() copies the name.
    const auto* items = set.begin();
    return find(name, static_cast<int>(set.end() - items),
                [items](int i) -> const juce::Identifier& { return items[i].name; });
}

// The pointer is good only until the set grows or loses an entry.
juce::var* NameIndex::findValue(juce::NamedValueSet& set, const juce::Identifier& name)
{
    const int index = find(set, name);
    return index >= 0 ? set.getVarPointerAt(index) : nullptr;
}

int NameIndex::assign(juce::NamedValueSet& set, const juce::Identifier& name, const juce::var& value)
{
    if (const int index = find(set, name); index >= 0)
    {
        VarGraph::replace(*set.getVarPointerAt(index), value);
        return index;
    }

    VarGraph::append(set, name, value);
    return set.size() - 1;
}

void NameIndex::reset()
{
    // The three fields describe one state and must change together under the lock.
    const juce::SpinLock::ScopedLockType sl(lock);
    positions.clear();
    numIndexed = 0;
    lastIndexed = nullptr;
}

} // namespace runa

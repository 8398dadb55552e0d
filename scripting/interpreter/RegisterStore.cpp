/*
 * Keeps named values in a fixed row of slots. Names fill the row from the front without gaps, so
 * the searches can stop at the first empty name.
 */
#include "scripting/interpreter/RegisterStore.h"

#include "scripting/interpreter/VarGraph.h"

namespace runa
{

// The spare value is not copied. Arrays and objects in the slots are shared with the other store,
// since copying a juce::var copies only the reference.
RegisterStore::RegisterStore(const RegisterStore& other)
{
    for (int i = 0; i < numSlots; ++i)
    {
        values[i] = other.values[i];
        names[i] = other.names[i];
    }
}

RegisterStore::~RegisterStore()
{
    // values may hold deep script structures: freed without recursion
    for (int i = 0; i < numSlots; ++i)
    {
        VarGraph::release(values[i]);
        names[i] = {};
    }

    VarGraph::release(spareValue);
}

void RegisterStore::add(const juce::Identifier& name, const juce::var& value)
{
    for (int i = 0; i < numSlots; ++i)
    {
        if (names[i] == name)
        {
            VarGraph::replace(values[i], value);
            return;
        }

        // No later slot can hold the name, so the first free one is taken; with all 32 taken by
        // other names the loop ends without storing.
        if (names[i].isNull())
        {
            names[i] = name;
            VarGraph::replace(values[i], value);
            return;
        }
    }
}

void RegisterStore::set(int index, const juce::var& value)
{
    if (juce::isPositiveAndBelow(index, numSlots))
        VarGraph::replace(values[index], value);
}

int RegisterStore::indexOf(const juce::Identifier& name) const noexcept
{
    for (int i = 0; i < numSlots; ++i)
    {
        if (names[i].isNull())
            break;

        if (names[i] == name)
            return i;
    }

    return -1;
}

int RegisterStore::countUsed() const noexcept
{
    for (int i = 0; i < numSlots; ++i)
        if (names[i].isNull())
            return i;

    return numSlots;
}

} // namespace runa

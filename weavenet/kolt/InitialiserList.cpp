/*
 * Turns a list of values into text and reads single values by index; nested lists print
 * recursively but give no value.
 */
#include "weavenet/kolt/InitialiserList.h"

namespace kolt
{

InitialiserList::ChildBase::~ChildBase() = default;

bool InitialiserList::ValueChild::getValue(VariableStorage& v) const
{
    v = value;
    return true;
}

juce::String InitialiserList::ListChild::toString() const
{
    return list != nullptr ? list->toString() : juce::String("{ }");
}

juce::String InitialiserList::toString() const
{
    juce::StringArray items;

    for (auto* c : children)
        items.add(c->toString());

    return "{ " + items.joinIntoString(", ") + " }";
}

// On failure v keeps its old content. An index outside the list, negative ones included, gives a
// null child and so the first failure.
juce::Result InitialiserList::getValue(int index, VariableStorage& v) const
{
    auto c = children[index];

    if (c == nullptr)
        return juce::Result::fail("Can't find item at index " + juce::String(index));

    if (!c->getValue(v))
        return juce::Result::fail("Can't resolve value at index " + juce::String(index));

    return juce::Result::ok();
}

} // namespace kolt

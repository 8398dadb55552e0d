/*
 * Keeps an ordered list of node entries and answers queries about them by index, which is the
 * order of adding. Lookups check the index first, so one out of range yields an empty, zero or
 * false answer. Initialising runs an entry's creator function on the caller's node.
 */
#include "weavenet/dll/StaticLibraryHostFactory.h"

#include <utility>

namespace weavenet
{
namespace dll
{

StaticLibraryHostFactory::~StaticLibraryHostFactory() = default;

void StaticLibraryHostFactory::addEntry(Entry e)
{
    entries.add(std::move(e));
}

StaticLibraryHostFactory::Entry StaticLibraryHostFactory::getEntry(std::int32_t index) const
{
    if (juce::isPositiveAndBelow(index, entries.size()))
        return entries.getReference(index);

    return {};
}

juce::String StaticLibraryHostFactory::getId(std::int32_t index) const
{
    return juce::isPositiveAndBelow(index, entries.size()) ? entries.getReference(index).id : juce::String();
}

bool StaticLibraryHostFactory::initOpaqueNode(OpaqueNode* n, std::int32_t index, bool polyphonic)
{
    if (n == nullptr || !juce::isPositiveAndBelow(index, entries.size()))
        return false;

    const auto& e = entries.getReference(index);

    // A polyphonic request for an entry without a poly creator falls through to the mono creator
    // and still returns true.
    if (polyphonic && e.polyCreator)
        e.polyCreator(n);
    else if (e.monoCreator)
        e.monoCreator(n);
    else
        return false;

    if (e.polyCreator)
        n->canBePolyphonic = true;

    // Copied after the creator has run, so the entry's counts replace whatever the creator wrote
    // there.
    for (int i = 0; i < OpaqueNode::NumDataTypes; ++i)
        n->numDataObjects[i] = e.numDataObjects[i];

    return true;
}

std::int32_t StaticLibraryHostFactory::getNumDataObjects(std::int32_t index, std::int32_t dataType) const
{
    if (!juce::isPositiveAndBelow(index, entries.size()) ||
        !juce::isPositiveAndBelow(dataType, OpaqueNode::NumDataTypes))
        return 0;

    return entries.getReference(index).numDataObjects[dataType];
}

std::int32_t StaticLibraryHostFactory::getWrapperType(std::int32_t index) const
{
    return juce::isPositiveAndBelow(index, entries.size()) && entries.getReference(index).isModNode ? 1 : 0;
}

} // namespace dll
} // namespace weavenet

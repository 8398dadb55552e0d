/*
 * Builds the tree of a single local cable by hand, so tests can describe networks without creating
 * nodes first.
 */
#pragma once

#include "weavenet/node/PropertyIds.h"

#include <juce_data_structures/juce_data_structures.h>

namespace weavenet
{
namespace test
{

/** A "Node" tree of a local cable whose "LocalId" holds localId. */
inline juce::ValueTree localCableTree(const juce::String& nodeId, const juce::String& localId,
                                      const juce::String& path = "routing.local_cable")
{
    juce::ValueTree n(PropertyIds::Node);
    n.setProperty(PropertyIds::FactoryPath, path, nullptr);
    n.setProperty(PropertyIds::ID, nodeId, nullptr);
    juce::ValueTree properties(PropertyIds::Properties);
    juce::ValueTree p(PropertyIds::Property);
    // The property is found by this string, so code that edits the id later has to search with the
    // same text.
    p.setProperty(PropertyIds::ID, PropertyIds::LocalId.toString(), nullptr);
    p.setProperty(PropertyIds::Value, localId, nullptr);
    properties.addChild(p, -1, nullptr);
    n.addChild(properties, -1, nullptr);
    return n;
}

} // namespace test
} // namespace weavenet

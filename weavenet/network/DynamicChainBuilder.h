#pragma once

#include "weavenet/node/DynamicBase.h"

namespace weavenet
{

class NodeBase;

namespace parameter
{

/** The one target of a connections tree: null without children or when a
    connection cannot be resolved; a single target itself when no range
    conversion is needed; else a chain. */
dynamic_base::Ptr buildDynamicChain(NodeBase* source, juce::ValueTree connections, bool scaled);

/** The node itself, or for a cable node the modulation source that drives
    it (null when none does). */
NodeBase* getRealSourceNode(NodeBase* n);

/** The nearest of a and its ancestors that contains b. */
juce::ValueTree findCommonParent(juce::ValueTree a, juce::ValueTree b);

/** Kind 1: "OpType" must be "SetValue"; kind 2: "Converter" must be
    "Identity"; a missing property passes, any other kind fails. */
bool checkConnectionType(const juce::ValueTree& nodeTree, int kind);
juce::String getConnectionTypeMessage(int kind);

} // namespace parameter
} // namespace weavenet

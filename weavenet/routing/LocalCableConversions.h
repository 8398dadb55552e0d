#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace weavenet
{
class DspNetwork;
class NodeBase;

namespace routing
{

/** Network-tree edits between connections and local cable pairs. All run on
    the message thread and do nothing when their preconditions fail. */

/** Asks for a name and replaces the connection by a source cable, a target
    cable and two connections; a name in use adds only a target cable. */
void createLocalCableFromConnection(DspNetwork& network, juce::ValueTree connection);

/** Turns every cable node of that tree's name back into direct connections
    from the cable's source. */
void replaceLocalCableWithConnections(juce::ValueTree cableNode, juce::UndoManager* um);

/** The same for every cable name in a tree (pasted or imported trees). */
void replaceAllLocalCablesWithConnections(juce::ValueTree tree);

/** Unique non-blank names, sorted case-sensitively. */
juce::StringArray getLocalCableNames(const juce::ValueTree& tree);

/** The "Node" trees carrying the name, in tree order; none for an empty name. */
juce::Array<juce::ValueTree> getLocalCableTrees(const juce::ValueTree& tree, const juce::String& name);

/** The network's node objects carrying the name, except the one of treeToSkip. */
juce::Array<NodeBase*> getLocalCableNodes(DspNetwork& network, const juce::ValueTree& treeToSkip,
                                          const juce::String& name);

/** Makes every node of the cable the selection, unfolding each one and its
    folded ancestors. */
void selectLocalCableNodes(DspNetwork& network, const juce::String& name);

/** The cable name a "Node" tree carries; empty when it is no cable node. */
juce::String getLocalCableName(const juce::ValueTree& node);

} // namespace routing
} // namespace weavenet

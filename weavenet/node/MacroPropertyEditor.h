#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace weavenet
{

class NodeBase;

/** The editor of a node's list of connections (its "ModulationTargets" or a
    parameter's connections) with their ranges. For now it only keeps the
    list and lays out one row per connection; the rows are not drawn. */
class MacroPropertyEditor : public juce::Component
{
public:
    static constexpr int RowHeight = 32;
    static constexpr int Width = 600;

    MacroPropertyEditor(NodeBase* n, juce::ValueTree data, const juce::Identifier& childId);

    NodeBase* getNode() const;
    juce::ValueTree getConnectionTree() const { return connectionTree; }
    int getNumConnections() const { return connectionTree.getNumChildren(); }

private:
    juce::WeakReference<NodeBase> node;
    juce::ValueTree data;
    juce::ValueTree connectionTree;

    JUCE_DECLARE_NON_COPYABLE(MacroPropertyEditor)
};

} // namespace weavenet

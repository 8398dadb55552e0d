#include "weavenet/node/MacroPropertyEditor.h"

#include "weavenet/node/NodeBase.h"

namespace weavenet
{

MacroPropertyEditor::MacroPropertyEditor(NodeBase* n, juce::ValueTree d, const juce::Identifier& childId)
    : node(n), data(d), connectionTree(d.getChildWithName(childId))
{
    setSize(Width, juce::jmax(1, getNumConnections()) * RowHeight);
}

NodeBase* MacroPropertyEditor::getNode() const
{
    return node.get();
}

} // namespace weavenet

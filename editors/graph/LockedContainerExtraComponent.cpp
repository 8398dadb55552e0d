#include "editors/graph/LockedContainerExtraComponent.h"

#include "weavenet/node/NetworkEditorGlue.h"
#include "weavenet/node/NodeBase.h"

namespace weavenet
{

LockedContainerExtraComponent::LockedContainerExtraComponent(NodeBase* n) : node(n)
{
    if (n != nullptr)
    {
        connections = NetworkEditorGlue::findOutsideConnections(*n);
        const auto b = n->getExtraComponentBounds();
        setSize(b.getWidth(), b.getHeight());
    }
}

void LockedContainerExtraComponent::paint(juce::Graphics& g)
{
    g.setColour(juce::Colours::white.withAlpha(0.05f));
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 3.0f);
    g.setColour(juce::Colours::white.withAlpha(0.4f));
    g.setFont(NodeBase::getEditorFont(14.0f));
    g.drawText(juce::String(connections.size()) + " outside connections", getLocalBounds(),
               juce::Justification::centred, true);
}

} // namespace weavenet

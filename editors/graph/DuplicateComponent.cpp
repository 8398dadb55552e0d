#include "editors/graph/DuplicateComponent.h"

#include "weavenet/node/NodeBase.h"

namespace weavenet
{

DuplicateComponent::DuplicateComponent(NodeBase* n, int hidden) : node(n), numHidden(hidden) {}

void DuplicateComponent::paint(juce::Graphics& g)
{
    const auto area = getLocalBounds().reduced(10).toFloat();
    g.setColour(juce::Colours::white.withAlpha(isMouseOver() ? 0.1f : 0.05f));
    g.fillRoundedRectangle(area, 5.0f);
    g.setColour(juce::Colours::white.withAlpha(0.5f));
    g.setFont(NodeBase::getEditorFont(14.0f));
    g.drawText("+" + juce::String(numHidden) + " clones", area, juce::Justification::centred, true);
}

} // namespace weavenet

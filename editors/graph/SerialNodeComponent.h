#pragma once

#include "editors/graph/ContainerComponent.h"

namespace weavenet
{

/** A container shown as a column: children stacked and centred. */
class SerialNodeComponent : public ContainerComponent
{
public:
    explicit SerialNodeComponent(NodeBase* n);

    float getSignalLineWidth() const override { return 4.0f; }
    int getInsertPosition(juce::Point<int> position) const override;
    juce::Rectangle<int> getInsertRuler(int index) const override;

    void drawChannelRoute(juce::Graphics& g, int channel);
    void paint(juce::Graphics& g) override;
    void resized() override;
};

} // namespace weavenet

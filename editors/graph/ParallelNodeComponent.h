#pragma once

#include "editors/graph/ContainerComponent.h"

namespace weavenet
{

/** A container shown side by side: children in a row. */
class ParallelNodeComponent : public ContainerComponent
{
public:
    explicit ParallelNodeComponent(NodeBase* n);

    float getSignalLineWidth() const override { return 6.0f; }
    int getInsertPosition(juce::Point<int> position) const override;
    juce::Rectangle<int> getInsertRuler(int index) const override;

    void drawChannelRoute(juce::Graphics& g, int channel);
    void paint(juce::Graphics& g) override;
    void resized() override;
};

} // namespace weavenet

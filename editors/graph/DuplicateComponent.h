#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace weavenet
{

class NodeBase;

/** The clone display of a clone container: a stack of fading node boxes,
    one per hidden clone (at most eight), and how many clones are hidden. */
class DuplicateComponent : public juce::Component, public juce::SettableTooltipClient
{
public:
    DuplicateComponent(NodeBase* n, int numHidden);

    static constexpr int MaxBoxes = 8;

    int getNumHidden() const noexcept { return numHidden; }
    void paint(juce::Graphics& g) override;

    /** One node-shaped box with a dark header strip, drawn at opacity alpha. */
    static void drawDuplicateBox(juce::Graphics& g, juce::Rectangle<float> area, float alpha);

    /** The opacity of box i of a stack: 0.9 for the first, 0.1 less per box,
        never below 0.2. */
    static float getBoxAlpha(int index);

private:
    juce::WeakReference<NodeBase> node;
    int numHidden = 0;
};

} // namespace weavenet

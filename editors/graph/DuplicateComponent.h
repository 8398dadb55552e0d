#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace weavenet
{

class NodeBase;

/** The clone display of a clone container: a fading stack of node boxes for
    the clones that are hidden, their number, and a click that asks which
    clones to display. */
class DuplicateComponent : public juce::Component, public juce::SettableTooltipClient
{
public:
    DuplicateComponent(NodeBase* n, int numHidden);

    /** One node-shaped box with a dark header strip, drawn at opacity alpha. */
    static void drawDuplicateBox(juce::Graphics& g, juce::Rectangle<float> area, float alpha);

    /** The opacity of box i of a stack: 0.9 for the first, 0.1 less per box,
        never below 0.2. */
    static float getBoxAlpha(int index);

    /** The slices of the stack for the local bounds and the alpha of each. */
    std::vector<std::pair<juce::Rectangle<float>, float>> getSlices() const;

    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

private:
    juce::WeakReference<NodeBase> node;
    int numHidden = 0;
    juce::Path icon;
};

} // namespace weavenet

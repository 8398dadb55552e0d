#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace weavenet
{

class NodeBase;

/** The clone display of a clone container: how many clones are hidden. */
class DuplicateComponent : public juce::Component, public juce::SettableTooltipClient
{
public:
    DuplicateComponent(NodeBase* n, int numHidden);

    int getNumHidden() const noexcept { return numHidden; }
    void paint(juce::Graphics& g) override;

private:
    juce::WeakReference<NodeBase> node;
    int numHidden = 0;
};

} // namespace weavenet

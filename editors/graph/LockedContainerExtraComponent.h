#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace weavenet
{

class NodeBase;

/** The extra component of a locked container's parameter panel. It keeps
    the connections from outside that drive the container's automated
    parameters, for the editor to show. */
class LockedContainerExtraComponent : public juce::Component
{
public:
    explicit LockedContainerExtraComponent(NodeBase* n);

    const juce::Array<juce::ValueTree>& getOutsideConnections() const noexcept { return connections; }

    void paint(juce::Graphics& g) override;

private:
    juce::WeakReference<NodeBase> node;
    juce::Array<juce::ValueTree> connections;
};

} // namespace weavenet

#pragma once

// The least node component: what node editors find their node through.

#include "weavenet/node/NodeBase.h"
#include "weavenet/node/NodeComponentCreator.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace weavenet
{

class TestNodeComponent : public juce::Component, public NodeComponentInterface
{
public:
    explicit TestNodeComponent(NodeBase* n) : node(n) {}
    NodeBase* getNode() const override { return node.get(); }

private:
    juce::WeakReference<NodeBase> node;
};

} // namespace weavenet

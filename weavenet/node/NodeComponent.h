#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace weavenet
{

class NodeBase;

/** The graph editor's component of one node. It only keeps its node; the
    graph editor draws and lays it out. */
class NodeComponent : public juce::Component
{
public:
    explicit NodeComponent(NodeBase* n);
    ~NodeComponent() override;

    NodeBase* getNode() const;

private:
    juce::WeakReference<NodeBase> node;

    JUCE_DECLARE_NON_COPYABLE(NodeComponent)
};

/** The component of a container that stacks its children. */
class SerialNodeComponent : public NodeComponent
{
public:
    using NodeComponent::NodeComponent;
};

/** The component of a container that places its children side by side. */
class ParallelNodeComponent : public NodeComponent
{
public:
    using NodeComponent::NodeComponent;
};

/** The parameter panel of a node, with an optional extra component it owns. */
class DefaultParameterNodeComponent : public NodeComponent
{
public:
    DefaultParameterNodeComponent(NodeBase* n, juce::Component* extraComponent);

    juce::Component* getExtraComponent() const { return extra.get(); }

private:
    std::unique_ptr<juce::Component> extra;
};

/** The extra component of a locked container's parameter panel. It keeps
    the connections from outside that drive the container's automated
    parameters, for the editor to show. */
class LockedContainerExtraComponent : public juce::Component
{
public:
    explicit LockedContainerExtraComponent(NodeBase* n);

    const juce::Array<juce::ValueTree>& getOutsideConnections() const noexcept { return connections; }

private:
    juce::WeakReference<NodeBase> node;
    juce::Array<juce::ValueTree> connections;
};

} // namespace weavenet

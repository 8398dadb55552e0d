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

/** The extra component of a locked container's parameter panel. */
class LockedContainerExtraComponent : public juce::Component
{
public:
    explicit LockedContainerExtraComponent(NodeBase* n);

private:
    juce::WeakReference<NodeBase> node;
};

} // namespace weavenet

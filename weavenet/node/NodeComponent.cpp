/*
 * Binds editor components to a node through weak references, so they never keep it alive.
 */
#include "weavenet/node/NodeComponent.h"

#include "weavenet/node/NetworkEditorGlue.h"
#include "weavenet/node/NodeBase.h"

namespace weavenet
{

NodeComponent::NodeComponent(NodeBase* n) : node(n)
{
    if (n != nullptr)
        setName(n->getId());
}

NodeComponent::~NodeComponent() = default;

NodeBase* NodeComponent::getNode() const
{
    // Null once the node is deleted, or if none was given.
    return node.get();
}

DefaultParameterNodeComponent::DefaultParameterNodeComponent(NodeBase* n, juce::Component* extraComponent)
    : NodeComponent(n), extra(extraComponent)
{
    // Null is allowed; otherwise the panel already owns the component and shows it as a child.
    if (extra != nullptr)
        addAndMakeVisible(*extra);
}

LockedContainerExtraComponent::LockedContainerExtraComponent(NodeBase* n) : node(n)
{
    // Collected only here, so the list does not pick up later connections.
    if (n != nullptr)
        connections = NetworkEditorGlue::findOutsideConnections(*n);
}

} // namespace weavenet

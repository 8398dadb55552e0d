#pragma once

#include "weavenet/node/NodeBase.h"

namespace weavenet
{

/** A node whose output drives parameters through its "ModulationTargets"
    connections. The node library completes the class; the network core
    only tells such nodes apart. */
class ModulationSourceNode : public NodeBase
{
public:
    using NodeBase::NodeBase;
    ~ModulationSourceNode() override;
};

/** A node that wraps a compiled node object and takes its parameters from
    the object's descriptions. */
class WrapperNode : public ModulationSourceNode
{
public:
    using ModulationSourceNode::ModulationSourceNode;
    ~WrapperNode() override;
};

/** A control node hosted in the graph that forwards values like a cable. */
class InterpretedCableNode : public ModulationSourceNode
{
public:
    using ModulationSourceNode::ModulationSourceNode;
    ~InterpretedCableNode() override;
};

} // namespace weavenet

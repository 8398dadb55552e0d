/*
 * Builds the connection chain that carries a modulation source's output to its parameters and
 * hands it to the wrapped object's holder. Construction fetches or creates the target tree and
 * starts the listeners; prepare then sets the flag that rebuildModulationConnections waits for.
 * Each rebuild makes a whole new chain from the tree.
 */
#include "weavenet/node/ModulationSourceNode.h"

#include "weavenet/containers/NodeContainer.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/network/DynamicChainBuilder.h"
#include "weavenet/node/PropertyIds.h"

namespace weavenet
{

juce::ValueTree ModulationSourceNode::getOrCreateTargets(NodeBase& n)
{
    return n.getValueTree().getOrCreateChildWithName(PropertyIds::ModulationTargets, n.getUndoManager());
}

ModulationSourceNode::ModulationSourceNode(DspNetwork* network, juce::ValueTree nodeTree)
    : WrapperNode(network, nodeTree), ConnectionSourceManager(network, getOrCreateTargets(*this))
{
    initConnectionSourceListeners();
}

ModulationSourceNode::~ModulationSourceNode() = default;

juce::ValueTree ModulationSourceNode::getModulationTargetTree()
{
    return getOrCreateTargets(*this);
}

void ModulationSourceNode::prepare(PrepareSpecs specs)
{
    NodeBase::prepare(specs);
    prepared = true;
    rebuildModulationConnections();
}

juce::var ModulationSourceNode::addModulationConnection(const juce::var& source, Parameter* target)
{
    // A node with a "SwitchTargets" child leaves the connection to WrapperNode, so the modulation
    // target tree gains no entry here.
    if (v_data.getChildWithName(PropertyIds::SwitchTargets).isValid())
        return WrapperNode::addModulationConnection(source, target);

    return addTarget(target);
}

void ModulationSourceNode::rebuildModulationConnections()
{
    if (!prepared)
        return;

    auto* holder = getParameterHolder();

    if (holder == nullptr)
        return;

    auto targets = getModulationTargetTree();
    auto chain = parameter::buildDynamicChain(this, targets, isUsingNormalisedRange());

    // The holder gets the node of the first target only, or null without a network or targets; the
    // chain itself covers the tree.
    NodeBase* targetNode = nullptr;

    if (auto* n = getRootNetwork(); n != nullptr && targets.getNumChildren() > 0)
        targetNode = n->getNodeWithId(targets.getChild(0)[PropertyIds::NodeId].toString());

    holder->setParameter(targetNode, chain);
}

} // namespace weavenet

/*
 * Rewrites the network's value tree between direct connections and pairs of cable nodes that share
 * a name. Making a cable classifies the connection by the tree that owns it, asks for a name,
 * builds source and target node trees from the target parameter and rewires the connection through
 * them. Going back gathers the targets of the cables with that name, finds the connection that
 * feeds the source cable and puts the targets in its place. Both directions, and the selection of
 * a cable's nodes, find cables through the same name lookup, and both read what they need before
 * they take trees out.
 */
#include "weavenet/routing/LocalCableConversions.h"

#include "core/valuetree/Helpers.h"
#include "resources/dialogs/DialogUtilities.h"
#include "weavenet/hosting/ParameterRange.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/ModulationSourceNode.h"
#include "weavenet/node/PropertyIds.h"

namespace weavenet
{
namespace routing
{

namespace local_cable_conversions_cpp
{

using runa::valuetree::Helpers::findParentWithType;
using runa::valuetree::Helpers::forEach;

// What owns the connection list: a parameter, a node with one modulation output, or one output of
// several. It decides the proposed name, the scaling, where the source cable goes and which list
// feeds it.
enum class Kind
{
    Macro = 0,
    SingleOutput,
    MultiOutput
};

// Matches the parameter's ID together with the ID of the node two levels up (Parameter,
// Parameters, Node), since different nodes can have parameters of the same name. Gives an invalid
// tree when nothing matches.
juce::ValueTree findTargetParameter(const juce::ValueTree& networkTree, const juce::String& nodeId,
                                    const juce::String& parameterId)
{
    juce::ValueTree found;

    forEach(networkTree,
            [&](juce::ValueTree& t)
            {
                if (t.getType() == PropertyIds::Parameter && t[PropertyIds::ID].toString() == parameterId &&
                    t.getParent().getParent()[PropertyIds::ID].toString() == nodeId)
                {
                    found = t;
                    return true;
                }

                return false;
            });

    return found;
}

// Builds a detached cable node, so no undo manager is needed here. Its single parameter is a copy
// of the target parameter renamed to "Value", so an unscaled cable keeps the target's range while
// a scaled one gets a linear 0 to 1 range.
juce::ValueTree createCableTree(const juce::String& name, const juce::ValueTree& targetParameter, bool scaled,
                                bool isSource)
{
    juce::ValueTree n(PropertyIds::Node);

    juce::ValueTree properties(PropertyIds::Properties);
    juce::ValueTree p(PropertyIds::Property);
    p.setProperty(PropertyIds::ID, PropertyIds::LocalId.toString(), nullptr);
    p.setProperty(PropertyIds::Value, name, nullptr);
    properties.addChild(p, -1, nullptr);
    n.addChild(properties, -1, nullptr);

    juce::ValueTree parameters(PropertyIds::Parameters);
    auto value = targetParameter.createCopy();
    value.setProperty(PropertyIds::ID, "Value", nullptr);

    if (scaled)
    {
        value.setProperty(PropertyIds::MinValue, 0.0, nullptr);
        value.setProperty(PropertyIds::MaxValue, 1.0, nullptr);
        value.setProperty(PropertyIds::StepSize, 0.0, nullptr);
        value.setProperty(PropertyIds::SkewFactor, 1.0, nullptr);
    }

    // The source keeps the Automated flag copied from the connected target.
    // replaceLocalCableWithConnections tells the source cable from the target cables by this flag.
    if (!isSource)
        value.removeProperty(PropertyIds::Automated, nullptr);

    parameters.addChild(value, -1, nullptr);
    n.addChild(parameters, -1, nullptr);
    n.addChild(juce::ValueTree(PropertyIds::ModulationTargets), -1, nullptr);

    n.setProperty(PropertyIds::FactoryPath,
                  scaled ? juce::String("routing.local_cable") : juce::String("routing.local_cable_unscaled"), nullptr);
    // The node ID comes from the cable name: "lfo_mod_v" gives "lfo_mod_source" and
    // "lfo_mod_target", while LocalId holds "lfo_mod_v" in both.
    n.setProperty(PropertyIds::ID, name.replace("_v", isSource ? "_source" : "_target"), nullptr);
    return n;
}

} // namespace local_cable_conversions_cpp

juce::String getLocalCableName(const juce::ValueTree& node)
{
    if (node.getType() != PropertyIds::Node)
        return {};

    // A missing Properties child or LocalId entry gives an invalid tree, whose value reads as an
    // empty string, so other nodes need no check of their own.
    return node.getChildWithName(PropertyIds::Properties)
        .getChildWithProperty(PropertyIds::ID, PropertyIds::LocalId.toString())[PropertyIds::Value]
        .toString();
}

juce::StringArray getLocalCableNames(const juce::ValueTree& tree)
{
    juce::StringArray names;

    local_cable_conversions_cpp::forEach(tree,
                                         [&](juce::ValueTree& t)
                                         {
                                             const auto name = getLocalCableName(t);

                                             // Blank names are left out, but a name that is kept
                                             // is not trimmed, so it still matches in
                                             // getLocalCableTrees.
                                             if (name.trim().isNotEmpty())
                                                 names.addIfNotAlreadyThere(name);

                                             return false;
                                         });

    names.sort(false);
    return names;
}

juce::Array<juce::ValueTree> getLocalCableTrees(const juce::ValueTree& tree, const juce::String& name)
{
    juce::Array<juce::ValueTree> trees;

    // Without this check an empty name would match every tree that is no cable, because
    // getLocalCableName returns an empty string for those.
    if (name.isEmpty())
        return trees;

    local_cable_conversions_cpp::forEach(tree,
                                         [&](juce::ValueTree& t)
                                         {
                                             if (getLocalCableName(t) == name)
                                                 trees.addIfNotAlreadyThere(t);

                                             return false;
                                         });

    return trees;
}

// Compares tree identity, not content, so treeToSkip leaves out just that one node. An invalid
// treeToSkip leaves out none, and trees without a node object are passed over.
juce::Array<NodeBase*> getLocalCableNodes(DspNetwork& network, const juce::ValueTree& treeToSkip,
                                          const juce::String& name)
{
    juce::Array<NodeBase*> nodes;

    for (const auto& t : getLocalCableTrees(network.getValueTree(), name))
        if (t != treeToSkip)
            if (auto* n = network.getNodeForValueTree(t, false))
                nodes.addIfNotAlreadyThere(n);

    return nodes;
}

void createLocalCableFromConnection(DspNetwork& network, juce::ValueTree connection)
{
    using namespace local_cable_conversions_cpp;

    // The connection sits in a list, and the list's parent tells what drives it. Another parent
    // type ends the call before anything is touched.
    auto list = connection.getParent();
    auto owner = list.getParent();
    Kind kind;

    if (owner.getType() == PropertyIds::Parameter)
        kind = Kind::Macro;
    else if (owner.getType() == PropertyIds::Node)
        kind = Kind::SingleOutput;
    else if (owner.getType() == PropertyIds::SwitchTarget)
        kind = Kind::MultiOutput;
    else
        return;

    const auto outputIndex = owner.getParent().indexOf(owner);

    network.clear(false, true);

    const auto nodeId = connection[PropertyIds::NodeId].toString();
    const auto parameterId = connection[PropertyIds::ParameterId].toString();
    const auto networkTree = findParentWithType(connection, PropertyIds::Network);
    auto sourceNode = kind == Kind::SingleOutput ? owner : findParentWithType(owner, PropertyIds::Node);

    if (!networkTree.isValid() || !sourceNode.isValid())
        return;

    auto proposed = sourceNode[PropertyIds::ID].toString();

    switch (kind)
    {
    case Kind::Macro:
        proposed << "_" << owner[PropertyIds::ID].toString() << "_v";
        break;
    case Kind::SingleOutput:
        proposed << "_mod_v";
        break;
    case Kind::MultiOutput:
        proposed << "multi_" << juce::String(outputIndex) << "_v";
        break;
    }

    const auto name = runa::askForUniqueName(
        proposed, "Please enter the name of the local cable you want to create from this connection");

    if (name.isEmpty())
        return;

    // An unscaled cable for a macro needs a macro range that is not the identity and equals the
    // target's. With 20 to 20000 on both sides the value can pass as it is; with 0 to 1, or 0 to
    // 10 against 0 to 5, the cable is scaled. Other kinds follow the source node's own setting and
    // stay scaled when no modulation node is found.
    auto targetParameter = findTargetParameter(networkTree, nodeId, parameterId);
    bool scaled = true;

    if (kind == Kind::Macro)
    {
        auto macroRange = runa::ParameterRange::fromValueTree(owner);
        macroRange.checkIfIdentity();
        const auto targetRange = runa::ParameterRange::fromValueTree(targetParameter);
        // ranges stored as floats differ in the last digits only
        scaled = macroRange.identity || !macroRange.equalsWithTolerance(targetRange, 1e-6);
    }
    else if (auto* m = dynamic_cast<ModulationSourceNode*>(network.getNodeForValueTree(sourceNode, false)))
    {
        scaled = m->isUsingNormalisedRange();
    }

    if (!targetParameter.isValid())
        return;

    // Has to be read before the new cables enter the tree, as they would match the name
    // themselves. A name in use already has its source, so only a target cable is added.
    const bool isNew = getLocalCableTrees(networkTree, name).isEmpty();
    auto* um = network.getUndoManager();

    // The list edits below share one transaction, so a single undo takes them back together.
    if (um != nullptr)
        um->beginNewTransaction();

    // Both trees are copied while the connection is still in place, so they show the target
    // parameter in its connected state.
    auto sourceCable = createCableTree(name, targetParameter, scaled, true);
    auto targetCable = createCableTree(name, targetParameter, scaled, false);

    list.removeChild(connection, um);

    if (isNew)
    {
        network.createFromValueTree(network.isPolyphonic(), sourceCable, true);

        // A macro belongs to the container itself, so its cable becomes the container's first
        // child. For the other kinds it follows the source node: a source at position 2 puts the
        // cable at 3.
        if (kind == Kind::Macro)
            sourceNode.getOrCreateChildWithName(PropertyIds::Nodes, um).addChild(sourceCable, 0, um);
        else
            sourceNode.getParent().addChild(sourceCable, sourceNode.getParent().indexOf(sourceNode) + 1, um);
    }

    // The target cable takes the target node's position and pushes it back by one. The index is
    // read after the source cable went in, so a shift in the same container is already counted.
    auto targetNode = targetParameter.getParent().getParent();
    network.createFromValueTree(network.isPolyphonic(), targetCable, true);
    targetNode.getParent().addChild(targetCable, targetNode.getParent().indexOf(targetNode), um);

    if (isNew)
    {
        // A single output is fed from the list the old connection was in; the other kinds use the
        // Connections child of their owner.
        auto sourceList = kind == Kind::SingleOutput ? list : owner.getChildWithName(PropertyIds::Connections);

        if (sourceList.isValid())
        {
            juce::ValueTree c(PropertyIds::Connection);
            c.setProperty(PropertyIds::NodeId, sourceCable[PropertyIds::ID], nullptr);
            c.setProperty(PropertyIds::ParameterId, "Value", nullptr);
            sourceList.addChild(c, -1, um);
        }
    }

    // The target cable takes over the old connection with its properties, so it now drives the
    // original parameter. The removed tree can still be copied because the handle keeps it alive.
    targetCable.getChildWithName(PropertyIds::ModulationTargets).addChild(connection.createCopy(), -1, um);
}

// Collects targets and source first and edits afterwards. Without a source connection or any
// target the tree stays unchanged, so no cable is removed that could not be replaced.
void replaceLocalCableWithConnections(juce::ValueTree cableNode, juce::UndoManager* um)
{
    auto networkTree = local_cable_conversions_cpp::findParentWithType(cableNode, PropertyIds::Network);
    const auto name = getLocalCableName(cableNode);

    if (!networkTree.isValid() || name.isEmpty())
        return;

    auto cables = getLocalCableTrees(networkTree, name);
    juce::Array<juce::ValueTree> targets;
    juce::ValueTree sourceConnection;

    for (const auto& t : cables)
    {
        for (const auto& target : t.getChildWithName(PropertyIds::ModulationTargets))
            targets.add(target);

        // Only an automated cable can be the source. Its node ID then leads to the connection that
        // drives it; if several cables qualify, the last one with a match counts.
        if (!static_cast<bool>(t.getChildWithName(PropertyIds::Parameters).getChild(0)[PropertyIds::Automated]))
            continue;

        const auto id = t[PropertyIds::ID].toString();
        local_cable_conversions_cpp::forEach(networkTree,
                                             [&](juce::ValueTree& c)
                                             {
                                                 if (c.getType() != PropertyIds::Connection ||
                                                     c[PropertyIds::NodeId].toString() != id)
                                                     return false;

                                                 sourceConnection = c;
                                                 return true;
                                             });
    }

    auto sourceList = sourceConnection.getParent();

    if (!sourceList.isValid() || targets.isEmpty())
        return;

    sourceList.removeChild(sourceConnection, um);

    for (auto t : cables)
        t.getParent().removeChild(t, um);

    // The targets still belong to the removed cable nodes, and a tree can have only one parent, so
    // copies are added. They land in the list that fed the source cable.
    for (const auto& target : targets)
        sourceList.addChild(target.createCopy(), -1, um);
}

// The names are a snapshot, but the trees are looked up again for each name because an earlier
// pass may have removed nodes. The null undo manager makes these edits impossible to undo.
void replaceAllLocalCablesWithConnections(juce::ValueTree tree)
{
    for (const auto& name : getLocalCableNames(tree))
    {
        const auto trees = getLocalCableTrees(tree, name);

        if (!trees.isEmpty())
            replaceLocalCableWithConnections(trees.getFirst(), nullptr);
    }
}

// The old selection goes first, so an unknown or empty name leaves nothing selected. Unfolding is
// written through the undo manager.
void selectLocalCableNodes(DspNetwork& network, const juce::String& name)
{
    const auto nodes = getLocalCableNodes(network, {}, name);
    auto* um = network.getUndoManager();
    auto& selection = network.getSelection();

    selection.deselectAll();

    for (auto* n : nodes)
    {
        auto t = n->getValueTree();
        t.setProperty(PropertyIds::Folded, false, um);

        // A node stays hidden while any container above it is folded, so the walk goes up to the
        // root and opens the folded ones.
        for (auto p = t.getParent(); p.isValid(); p = p.getParent())
            if (p.hasType(PropertyIds::Node) && static_cast<bool>(p[PropertyIds::Folded]))
                p.setProperty(PropertyIds::Folded, false, um);

        selection.addToSelection(n);
    }
}

} // namespace routing
} // namespace weavenet

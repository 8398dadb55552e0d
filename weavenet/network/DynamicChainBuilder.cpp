/*
 * Builds the callable target through which a modulation source reaches its connected parameters,
 * and offers helpers for following cables and checking connections. The builder resolves each
 * connection to a bypass or parameter target, then returns a lone target directly or collects them
 * in a scaled or plain chain. A connection that fails to resolve abandons the whole build,
 * including targets already collected.
 */
#include "weavenet/network/DynamicChainBuilder.h"

#include "weavenet/containers/ChainNode.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/ConnectionSourceManager.h"
#include "weavenet/node/InterpretedNode.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/Parameter.h"
#include "weavenet/node/PropertyIds.h"
#include "weavenet/templates/NodePropertyRegistry.h"

namespace weavenet
{
namespace parameter
{

namespace chain_builder_cpp
{

bool isUnscaledParameter(NodeBase& target, const juce::String& parameterId)
{
    NodePropertyRegistry::Holder registry;

    if (registry.get() == nullptr)
        return false;

    // Only the part after the last dot names the type, so "control.pma" is looked up as "pma"; a
    // path without a dot is used whole.
    const auto type =
        target.getValueTree()[PropertyIds::FactoryPath].toString().fromLastOccurrenceOf(".", false, false);

    // A missing factory path ends up here, before an Identifier is made from an empty string,
    // which JUCE does not allow.
    if (type.isEmpty())
        return false;

    return registry->isUnscaledParameter(juce::Identifier(type), parameterId);
}

} // namespace chain_builder_cpp

dynamic_base::Ptr buildDynamicChain(NodeBase* source, juce::ValueTree connections, bool scaled)
{
    if (source == nullptr || connections.getNumChildren() == 0)
        return nullptr;

    auto* network = source->getRootNetwork();

    if (network == nullptr)
        return nullptr;

    // The source range is stored on the node that owns the connections, hence the step up to the
    // parent.
    const auto sourceTree = connections.getParent();
    auto sourceRange = runa::ParameterRange::fromValueTree(sourceTree, runa::ParameterRange::NodeParameters);

    juce::ReferenceCountedObjectPtr<dynamic_chain<true>> scaledChain;
    juce::ReferenceCountedObjectPtr<dynamic_chain<false>> plainChain;

    for (auto c : connections)
    {
        auto* target = network->getNodeWithId(c[PropertyIds::NodeId].toString());

        if (target == nullptr)
            return nullptr;

        // A range error left from an earlier build is cleared before the target is resolved again.
        network->getErrorHandler().removeError(target, Error::UnscaledModRangeMismatch);

        const auto parameterId = c[PropertyIds::ParameterId].toString();
        dynamic_base::Ptr t;
        bool unscaled = false;

        if (parameterId == PropertyIds::Bypassed.toString())
        {
            if (dynamic_cast<SoftBypassNode*>(target) == nullptr)
            {
                network->getErrorHandler().addError(target, Error(Error::IllegalBypassConnection, 0, 0),
                                                    "Can't add a bypass here");
                return nullptr;
            }

            t = new NodeBase::DynamicBypassParameter(target);
        }
        else
        {
            auto* p = target->getParameterFromName(parameterId);

            if (p == nullptr)
                return nullptr;

            t = p->getDynamicParameter();

            if (t == nullptr)
                return nullptr;

            unscaled = chain_builder_cpp::isUnscaledParameter(*target, parameterId);
        }

        if (connections.getNumChildren() == 1)
        {
            // With a source range of 0 to 1 and a target of 0 to 1 the target is returned itself;
            // a target of 20 to 20000 needs conversion and goes on to a scaled chain, unless it is
            // marked unscaled.
            if (!scaled || unscaled || t->getRange().equalsWithTolerance(sourceRange, 0.001))
                return t;
        }

        if (scaled)
        {
            // Created with the first target that needs it, so the direct return above allocates no
            // chain.
            if (scaledChain == nullptr)
            {
                scaledChain = new dynamic_chain<true>();
                scaledChain->setSourceRange(sourceTree);
            }

            scaledChain->addTarget(t, unscaled);
        }
        else
        {
            if (plainChain == nullptr)
            {
                plainChain = new dynamic_chain<false>();
                plainChain->setSourceRange(sourceTree);
            }

            plainChain->addTarget(t, unscaled);
        }
    }

    // The connections are not empty and each pass either returned or added a target, so the chosen
    // chain exists here.
    if (scaled)
        return scaledChain.get();

    return plainChain.get();
}

NodeBase* getRealSourceNode(NodeBase* n)
{
    // Nodes that are not cables, and null, come back unchanged, which ends the recursion below.
    if (dynamic_cast<InterpretedCableNode*>(n) == nullptr)
        return n;

    auto* first = n->getParameterFromIndex(0);

    // Only the first parameter counts as the cable's input; if it is not automated, nothing drives
    // the cable.
    if (first == nullptr || !static_cast<bool>(first->getTreeData()[PropertyIds::Automated]))
        return nullptr;

    auto* network = n->getRootNetwork();

    if (network == nullptr)
        return nullptr;

    for (auto* candidate : network->getNodesInRootTree())
    {
        if (dynamic_cast<ModulationSourceNode*>(candidate) == nullptr || candidate == n)
            continue;

        // The candidate may be a cable too, so the search continues from it: for an LFO feeding
        // cable A feeding cable B, asking for B leads to the LFO.
        if (auto* source = dynamic_cast<ConnectionSourceManager*>(candidate);
            source != nullptr && source->isConnectedTo(first))
            return getRealSourceNode(candidate);
    }

    return nullptr;
}

juce::ValueTree findCommonParent(juce::ValueTree a, juce::ValueTree b)
{
    // Climbs from a until b is that tree or lies below it at any depth. Trees without a shared
    // root end with an invalid tree.
    while (a.isValid() && !(b == a || b.isAChildOf(a)))
        a = a.getParent();

    return a;
}

bool checkConnectionType(const juce::ValueTree& nodeTree, int kind)
{
    if (kind == 1)
        return !nodeTree.hasProperty(PropertyIds::OpType) || nodeTree[PropertyIds::OpType].toString() == "SetValue";

    if (kind == 2)
        return !nodeTree.hasProperty(PropertyIds::Converter) ||
               nodeTree[PropertyIds::Converter].toString() == "Identity";

    return false;
}

juce::String getConnectionTypeMessage(int kind)
{
    if (kind == 1)
        return "The OpType is not SetValue\n(use control.pma instead)";

    if (kind == 2)
        return "The Converter is not identity\n(use the control.xfader instead)";

    // Other kinds fail the check too, but have no message.
    return {};
}

} // namespace parameter
} // namespace weavenet

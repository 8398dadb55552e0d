/*
 * Keeps one output slot per child of the node's switch tree and routes each value sent to an
 * output index into that slot's connections. A new count edits the tree and a tree change rebuilds
 * the slots; the rebuilding flag stops the first from triggering the second once per child. Slots
 * are thrown away on a rebuild, so the last values live outside them in lastValues and are sent
 * again to the new slots. Until initialise has run, updateNumParameters and
 * rebuildMultiOutputSlots do nothing.
 */
#include "weavenet/node/DynamicList.h"

#include "core/util/StoredNumber.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/network/DynamicChainBuilder.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/PropertyIds.h"

namespace weavenet
{
namespace parameter
{

using namespace runa::valuetree;

dynamic_list::MultiOutputSlot::MultiOutputSlot(NodeBase* n, juce::ValueTree st)
    : ConnectionSourceManager(n->getRootNetwork(),
                              st.getOrCreateChildWithName(PropertyIds::Connections, n->getUndoManager())),
      switchTarget(st), parentNode(n), output(new dynamic_base_holder())
{
    // Started here and not in the base constructor: only now does output exist and the override of
    // rebuildModulationConnections apply.
    initConnectionSourceListeners();
}

dynamic_list::MultiOutputSlot::~MultiOutputSlot()
{
    // whoever still holds the output reaches none of this slot's targets
    if (output != nullptr)
        output->setParameter(nullptr, nullptr);
}

// Refills the existing holder instead of replacing it, so a pointer from getOutput stays current
// when this slot's connections change.
void dynamic_list::MultiOutputSlot::rebuildModulationConnections()
{
    auto* n = parentNode.get();

    if (n == nullptr)
        return;

    auto connections = switchTarget.getOrCreateChildWithName(PropertyIds::Connections, n->getUndoManager());
    output->setParameter(nullptr, buildDynamicChain(n, connections, true));
}

dynamic_list::dynamic_list() : numParameters(PropertyIds::NumParameters, 0) {}

dynamic_list::~dynamic_list()
{
    // Unregistered first, so no tree change can start a rebuild while the slots are being deleted.
    switchListener.setCallback({}, AsyncMode::Unregistered, {});
    targets.clear();
    masterReference.clear();
}

void dynamic_list::initialise(NodeBase* n)
{
    parentNode = n;
    auto* um = n->getUndoManager();
    auto v = n->getValueTree();
    switchTree = v.getOrCreateChildWithName(PropertyIds::SwitchTargets, um);

    auto modTargets = v.getChildWithName(PropertyIds::ModulationTargets);

    if (modTargets.isValid())
        v.removeChild(modTargets, um);

    switchListener.setCallback(switchTree, AsyncMode::Synchronously,
                               [this](juce::ValueTree&, bool)
                               {
                                   if (!rebuilding)
                                       rebuildMultiOutputSlots();
                               });

    numParameters.initialise(n);
    numParameters.setAdditionalCallback([this](const juce::Identifier& id, const juce::var& value)
                                        { updateNumParameters(id, value); });

    // False means a connected slot found no target yet, so the rebuild is queued to run after the
    // network's setup. The weak reference covers a list deleted before then.
    if (!rebuildMultiOutputSlots())
    {
        if (auto* network = n->getRootNetwork())
        {
            juce::WeakReference<dynamic_list> safeThis(this);
            network->addPostInitFunction(
                [safeThis]()
                {
                    if (auto* l = safeThis.get())
                        return l->rebuildMultiOutputSlots();

                    return true;
                });
        }
    }
}

void dynamic_list::updateNumParameters(const juce::Identifier&, const juce::var& newValue)
{
    if (parentNode == nullptr || !switchTree.isValid())
        return;

    // a stored count from outside is kept within the outputs a node can have
    const int n = juce::jlimit(0, MaxOutputs, runa::StoredNumber::toInt(newValue));
    // outputs that go forget their value; new ones start at 0
    for (int i = n; i < numValues.load(); ++i)
        lastValues[static_cast<size_t>(i)].store(0.0, std::memory_order_relaxed);

    // Stored before the early returns below, so the count is right even when the tree needs no
    // edit. A stored 300 becomes 256 and -5 becomes 0.
    numValues.store(n);

    const int c = switchTree.getNumChildren();

    if (n == c)
        return;

    // an undo or redo brings the outputs of the count back itself
    if (auto* undoing = parentNode->getUndoManager(true); undoing != nullptr && undoing->isPerformingUndoRedo())
        return;

    // Silences switchListener while children come and go; going from 2 to 6 outputs gives one
    // rebuild at the end, not four.
    const juce::ScopedValueSetter<bool> svs(rebuilding, true);
    auto* um = parentNode->getUndoManager();

    for (int i = c; i < n; ++i)
    {
        juce::ValueTree st(PropertyIds::SwitchTarget);
        st.addChild(juce::ValueTree(PropertyIds::Connections), -1, nullptr);
        switchTree.addChild(st, -1, um);
    }

    // Removes from the end, so the remaining outputs keep their indices and connections: from 4 to
    // 2, children 3 and 2 go.
    for (int i = c; i > n; --i)
        switchTree.removeChild(i - 1, um);

    rebuildMultiOutputSlots();
}

bool dynamic_list::rebuildMultiOutputSlots()
{
    if (parentNode == nullptr)
        return true;

    {
        // the audio thread sends through the slots under the network lock
        auto* network = parentNode->getRootNetwork();
        DspNetwork::ScopedNetworkWriteLock sl(network, network != nullptr && network->isPrepared());

        targets.clear();

        for (auto st : switchTree)
            targets.add(new MultiOutputSlot(parentNode, st));

        // A slot without connections may lack a target; one with connections may not. Returning
        // here also skips the resend, which a later successful rebuild makes up for.
        for (auto* t : targets)
            if (t->output->getTarget() == nullptr && t->getConnectionsTree().getNumChildren() > 0)
                return false;

        // resent inside the lock, so the targets never hear two threads at once
        for (int i = 0; i < targets.size(); ++i)
        {
            const auto v =
                i < numValues.load() ? lastValues[static_cast<size_t>(i)].load(std::memory_order_relaxed) : 0.0;
            targets[i]->output->call(v);
        }
    }

    return true;
}

dynamic_base_holder* dynamic_list::getOutput(int index) const
{
    if (auto* t = targets[index])
        return t->output.get();

    return nullptr;
}

// Takes no lock itself, so the caller must keep a rebuild from clearing targets meanwhile. The
// value is remembered even if the output drives nothing yet, and an index without a slot is
// ignored.
void dynamic_list::call(int index, double value)
{
    if (juce::isPositiveAndBelow(index, targets.size()))
    {
        if (index < numValues.load())
            lastValues[static_cast<size_t>(index)].store(value, std::memory_order_relaxed);

        targets.getUnchecked(index)->output->call(value);
    }
}

} // namespace parameter
} // namespace weavenet

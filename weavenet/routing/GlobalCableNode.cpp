/*
 * Links a node to a named global cable in both directions. setValue passes the parameter into the
 * cable with this node as the source, so the cable leaves it out; values from other senders arrive
 * in sendValue and go on to the modulation targets. updateConnection swaps the cable when the
 * property changes. The node's lock guards the cable pointer, and the last parameter value is kept
 * apart from it in an atomic.
 */
#include "weavenet/routing/GlobalCableNode.h"

#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/PropertyIds.h"
#include "weavenet/routing/GlobalRoutingNodeBase.h"
#include "weavenet/templates/NodePropertyRegistry.h"

namespace weavenet
{
namespace routing
{

GlobalCableNode::GlobalCableNode(DspNetwork* n, juce::ValueTree d)
    : ModulationSourceNode(n, d),
      manager(GlobalRoutingManager::getOrCreate(n != nullptr ? n->getMainController() : nullptr)),
      connection(PropertyIds::Connection, juce::String())
{
    NodePropertyRegistry::addNodeId("global_cable", "IsControlNode");
    NodePropertyRegistry::addNodeId("global_cable", "IsFixRuntimeTarget");
    connection.initialise(this);
    initParameterData(createInternalParameterList());

    // a loaded network connects at once; a new node stays as it is until a cable is chosen
    connection.setAdditionalCallback(
        [this](const juce::Identifier& id, const juce::var& v)
        {
            // While the callback is being installed the flag is still false and an empty name is
            // ignored; later an empty name disconnects the node.
            if (connectionCallbackInstalled || v.toString().isNotEmpty())
                updateConnection(id, v);
        });
    connectionCallbackInstalled = true;
}

GlobalCableNode::~GlobalCableNode()
{
    // Goes first, so a property change cannot call updateConnection on a node that is being torn
    // down.
    connection.setAdditionalCallback({});

    {
        runa::ReadWriteSpinLock::ScopedWriteLock sl(lock);

        // The cable's list holds a raw pointer to this node, so the node must leave it before its
        // memory goes.
        if (currentCable != nullptr)
            currentCable->removeTarget(this);

        currentCable = nullptr;
    }

    if (manager != nullptr)
        manager->removeUnusedSlots(GlobalRoutingManager::SlotBase::SlotType::Cable);
}

ParameterDescriptionList GlobalCableNode::createInternalParameterList()
{
    ParameterDescription d("Value", runa::ParameterRange(0.0, 1.0));
    d.defaultValue = 1.0f;
    d.setCallback<GlobalCableNode, &GlobalCableNode::setValue>(*this);
    return {d};
}

juce::Rectangle<int> GlobalCableNode::getPositionInCanvas(juce::Point<int> topLeft) const
{
    return getBoundsToDisplay({topLeft.x, topLeft.y, 256, 234});
}

juce::String GlobalCableNode::getTargetId() const
{
    return getRoutingNodeTargetId(*this);
}

juce::Path GlobalCableNode::getTargetIcon() const
{
    // a plug: two prongs over a body
    juce::Path p;
    p.addRectangle(2.0f, 0.0f, 1.0f, 3.0f);
    p.addRectangle(5.0f, 0.0f, 1.0f, 3.0f);
    p.addRoundedRectangle(0.0f, 3.0f, 8.0f, 5.0f, 1.0f);
    p.addRectangle(3.5f, 8.0f, 1.0f, 3.0f);
    return p;
}

void GlobalCableNode::sendValue(double v)
{
    holder.call(v);
}

void GlobalCableNode::setValue(double v)
{
    // Kept even if the lock is busy or no cable is set, as updateConnection may start a cable from
    // it.
    lastValue.store(v);

    // A try-lock, so the caller does not wait while updateConnection swaps the cable; that one
    // send is skipped.
    runa::ReadWriteSpinLock::ScopedTryReadLock sl(lock);

    if (sl.isLocked() && currentCable != nullptr)
        currentCable->sendValue(this, v);
}

void GlobalCableNode::updateConnection(const juce::Identifier&, const juce::var& newValue)
{
    const auto id = newValue.toString();
    GlobalRoutingManager::Cable::Ptr added;

    {
        runa::ReadWriteSpinLock::ScopedWriteLock sl(lock);
        getValueTree().setProperty(PropertyIds::NodeColour, getSlotColour(id), NodeBase::getUndoManager());

        if (currentCable != nullptr)
            currentCable->removeTarget(this);

        currentCable = nullptr;

        if (id.isNotEmpty() && manager != nullptr)
            currentCable = dynamic_cast<GlobalRoutingManager::Cable*>(
                manager->getSlotBase(id, GlobalRoutingManager::SlotBase::SlotType::Cable).get());

        // A counted copy keeps the cable alive for the calls made after the lock is released.
        added = currentCable;
    }

    if (added != nullptr)
    {
        // a new cable starts from this node's value; the cable's value then
        // comes back to this node (outside the node's lock, as it reaches
        // the modulation targets)
        if (added->getNumTargets() == 0)
            added->sendValue(nullptr, lastValue.load());

        added->addTarget(this);
    }

    // Comes after addTarget, so the new cable already has its target when unused slots are swept.
    if (manager != nullptr)
        manager->removeUnusedSlots(GlobalRoutingManager::SlotBase::SlotType::Cable);
}

} // namespace routing
} // namespace weavenet

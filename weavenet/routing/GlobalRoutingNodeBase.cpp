/*
 * Binds a node to a named signal slot of the global routing manager and lets the send node push
 * its audio there. A changed connection runs updateConnection(), which leaves the old signal,
 * looks up the new one and registers through connect(); prepare() registers again with new specs.
 * The signal pointer is shared under a read-write lock: edits hold it for writing, while process()
 * and reset() only try to read it and skip their work if they can't. Derived constructors have to
 * call initialiseNode(), because it relies on their virtual methods.
 */
#include "weavenet/routing/GlobalRoutingNodeBase.h"

#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/DynamicBase.h"
#include "weavenet/node/Parameter.h"
#include "weavenet/node/PropertyIds.h"
#include "weavenet/templates/NodePropertyRegistry.h"

namespace weavenet
{
namespace routing
{

// Only the hue survives from the hash, so equal ids share a colour in every session. The id "a"
// hashes to 97, which read as ARGB is a dark, fully transparent blue; the fixed saturation, alpha
// and brightness turn it into an opaque mid blue.
int getSlotColour(const juce::String& id)
{
    if (id.isEmpty())
        return 0;

    const auto c = juce::Colour(static_cast<juce::uint32>(id.hashCode()))
                       .withSaturation(0.6f)
                       .withAlpha(1.0f)
                       .withBrightness(0.7f);
    return static_cast<int>(c.getARGB());
}

// Without a network the part before the dot stays empty: a node "send1" gives ".send1 (Node)".
juce::String getRoutingNodeTargetId(const NodeBase& node)
{
    auto* n = node.getRootNetwork();
    return (n != nullptr ? n->getId() : juce::String()) + "." + node.getId() + " (Node)";
}

namespace routing_nodes_cpp
{

runa::MainController* controllerOf(DspNetwork* n)
{
    return n != nullptr ? n->getMainController() : nullptr;
}

} // namespace routing_nodes_cpp

//==============================================================================
GlobalRoutingNodeBase::GlobalRoutingNodeBase(DspNetwork* n, juce::ValueTree d)
    : NodeBase(n, d), manager(GlobalRoutingManager::getOrCreate(routing_nodes_cpp::controllerOf(n))),
      connection(PropertyIds::Connection, juce::String())
{
    connection.initialise(this);

    // the first call comes before the derived node exists: initialiseNode() connects a loaded node
    connection.setAdditionalCallback(
        [this](const juce::Identifier& id, const juce::var& v)
        {
            // updateConnection() calls isSource(), which is still pure virtual while this
            // constructor runs.
            if (connectionCallbackInstalled)
                updateConnection(id, v);
        });
    connectionCallbackInstalled = true;
}

GlobalRoutingNodeBase::~GlobalRoutingNodeBase()
{
    // Detached first, so that a late property change can't bind the node again while it is being
    // destroyed.
    connection.setAdditionalCallback({});

    {
        runa::ReadWriteSpinLock::ScopedWriteLock sl(lock);

        // no virtual call here: the derived part is gone
        if (currentSignal != nullptr)
        {
            // Both roles are undone because isSource() can't be asked any more. The comparison
            // matters: a signal may belong to another send node, which has to keep it.
            if (currentSignal->getSendNode() == this)
                currentSignal->setSendNode(nullptr, {});

            currentSignal->removeReceiveNode(this);
        }

        currentSignal = nullptr;
    }

    // Comes after currentSignal is cleared, so this node no longer holds the slot when the manager
    // looks for unused ones.
    if (manager != nullptr)
        manager->removeUnusedSlots(GlobalRoutingManager::SlotBase::SlotType::Signal);
}

juce::String GlobalRoutingNodeBase::getStatusText() const
{
    const juce::ScopedLock sl(statusLock);
    return statusText;
}

// Registers the node with its current signal and returns the status text, empty on success. The
// caller must hold the connection lock, since currentSignal is read several times here.
juce::String GlobalRoutingNodeBase::connect(PrepareSpecs specs)
{
    if (currentSignal == nullptr)
        return "Unconnected";

    return isSource() ? currentSignal->setSendNode(this, specs) : currentSignal->addReceiveNode(this, specs);
}

// Moves the node from its old signal to the one named by newValue. The whole switch happens under
// the write lock, so a reader sees either the old or the new signal, fully registered. An empty id
// just disconnects.
void GlobalRoutingNodeBase::updateConnection(const juce::Identifier&, const juce::var& newValue)
{
    const auto id = newValue.toString();
    juce::String status;

    {
        runa::ReadWriteSpinLock::ScopedWriteLock sl(lock);
        getValueTree().setProperty(PropertyIds::NodeColour, getSlotColour(id), getUndoManager());

        if (currentSignal != nullptr)
        {
            // the old signal forgets this node, so another send node may take it
            if (isSource())
            {
                if (currentSignal->getSendNode() == this)
                    currentSignal->setSendNode(nullptr, {});
            }
            else
                currentSignal->removeReceiveNode(this);
        }

        currentSignal = nullptr;

        // A slot that isn't a Signal leaves the pointer null through the cast, and connect() then
        // reports "Unconnected" as it does for an empty id.
        if (id.isNotEmpty() && manager != nullptr)
            currentSignal = dynamic_cast<GlobalRoutingManager::Signal*>(
                manager->getSlotBase(id, GlobalRoutingManager::SlotBase::SlotType::Signal).get());

        // Uses the specs of the last prepare(); before the first one they are still default
        // values, and prepare() registers again with the real ones.
        status = connect(lastSpecs);
    }

    {
        const juce::ScopedLock sl(statusLock);
        statusText = status;
    }

    if (manager != nullptr)
        manager->removeUnusedSlots(GlobalRoutingManager::SlotBase::SlotType::Signal);
}

void GlobalRoutingNodeBase::prepare(PrepareSpecs specs)
{
    // Thrown before anything is stored, so lastSpecs keeps the earlier specs.
    if (specs.blockSize == 1)
        Error::throwError(Error::IllegalFrameCall);

    NodeBase::prepare(specs);
    lastSpecs = specs;

    runa::ReadWriteSpinLock::ScopedReadLock sl(lock);

    if (currentSignal != nullptr)
    {
        // The signal may judge the new specs differently, so the status is replaced too. Without a
        // signal the text from updateConnection() stays.
        const auto status = connect(specs);
        const juce::ScopedLock stl(statusLock);
        statusText = status;
    }
}

void GlobalRoutingNodeBase::initialiseNode()
{
    auto* um = getUndoManager();
    auto pTree = getParameterTree();

    for (auto desc : createInternalParameterList())
    {
        // A loaded tree already holds this parameter, and reusing the child keeps its saved state;
        // only a missing one is built from the description.
        auto t = pTree.getChildWithProperty(PropertyIds::ID, desc.getId());

        if (!t.isValid())
        {
            t = desc.toValueTree();
            pTree.addChild(t, -1, um);
        }

        auto* p = new Parameter(this, t);
        addParameter(p);
        p->setDynamicParameter(new parameter::dynamic_base(desc));
    }

    // a loaded network connects at once
    if (connection.getValue().isNotEmpty())
        updateConnection(PropertyIds::Connection, connection.getValue());
}

juce::Rectangle<int> GlobalRoutingNodeBase::getPositionInCanvas(juce::Point<int> topLeft) const
{
    return getBoundsToDisplay({topLeft.x, topLeft.y, 256, 250});
}

juce::String GlobalRoutingNodeBase::getTargetId() const
{
    return getRoutingNodeTargetId(*this);
}

//==============================================================================
GlobalSendNode::GlobalSendNode(DspNetwork* n, juce::ValueTree d) : GlobalRoutingNodeBase(n, d)
{
    NodePropertyRegistry::addNodeId("global_send", "UncompileableNode");
    initialiseNode();
}

ParameterDescriptionList GlobalSendNode::createInternalParameterList()
{
    ParameterDescription d("Value", runa::ParameterRange(0.0, 1.0));
    d.defaultValue = 1.0f;
    d.setCallback<GlobalSendNode, &GlobalSendNode::setGain>(*this);
    return {d};
}

// Only tries the lock, so the audio thread never waits for a connection change; a block that meets
// one is not pushed.
void GlobalSendNode::process(ProcessData& data)
{
    runa::ReadWriteSpinLock::ScopedTryReadLock sl(lock);

    // a send node the signal refused writes nothing
    if (sl.isLocked() && currentSignal != nullptr && !isBypassed() && currentSignal->getSendNode() == this)
        currentSignal->push(data, gain.load());
}

// The owner check keeps a refused send node from clearing a signal that another node is writing.
void GlobalSendNode::reset()
{
    runa::ReadWriteSpinLock::ScopedTryReadLock sl(lock);

    if (sl.isLocked() && currentSignal != nullptr && currentSignal->getSendNode() == this)
        currentSignal->clear();
}

} // namespace routing
} // namespace weavenet

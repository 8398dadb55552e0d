/*
 * Keeps cables with the same local id in step within one network. A value set on one cable goes to
 * the first parameter of its peers, into the manager's value table and on to the cable's own
 * modulation target. The manager owns the list of registered cables and gives each distinct id a
 * position in that table; whenever a cable comes, goes or changes its id, refresh() rebuilds the
 * positions and calls back into the cables, which then fetch their peers. Cables are held by weak
 * references, so each use has to check for null.
 */
#include "weavenet/routing/LocalCableBase.h"

#include "frontend/MainController.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/Parameter.h"
#include "weavenet/node/PropertyIds.h"
#include "weavenet/routing/GlobalRoutingNodeBase.h"
#include "weavenet/templates/NodePropertyRegistry.h"

namespace weavenet
{
namespace routing
{

/** One registered cable and the trees it listens to. */
struct local_cable_base::Manager::Item : public juce::ValueTree::Listener
{
    // Needs the cable's parameter tree to exist already, because it takes the first child of
    // Parameters.
    Item(Manager& m, local_cable_base* c) : parent(m), cable(c)
    {
        idTree = c->getLocalIdTree();
        parameterTree = c->getValueTree().getChildWithName(PropertyIds::Parameters).getChild(0);
        // JUCE ties a listener to this ValueTree object rather than to the data it shares, so both
        // trees are kept as members for as long as the item listens.
        idTree.addListener(this);
        parameterTree.addListener(this);
    }

    ~Item() override
    {
        idTree.removeListener(this);
        parameterTree.removeListener(this);
    }

    // Null once the node is gone; the item itself may outlive it until the next unregisterCable().
    local_cable_base* getCable() const { return dynamic_cast<local_cable_base*>(cable.get()); }

    juce::String getId() const
    {
        auto* c = getCable();
        return c != nullptr ? c->getLocalId() : juce::String();
    }

    // Handles two edits: a new id leads to a refresh, and a changed range is copied to the other
    // cables with the same id.
    void valueTreePropertyChanged(juce::ValueTree& t, const juce::Identifier& property) override
    {
        if (t == idTree && property == PropertyIds::Value)
        {
            parent.refresh(t[PropertyIds::Value].toString());
            return;
        }

        static const juce::Identifier rangeKeys[] = {PropertyIds::MinValue, PropertyIds::MaxValue,
                                                     PropertyIds::StepSize, PropertyIds::SkewFactor};

        if (t != parameterTree ||
            std::find(std::begin(rangeKeys), std::end(rangeKeys), property) == std::end(rangeKeys))
            return;

        const auto id = getId();

        if (id.isEmpty())
            return;

        // Each copy triggers the listener of the other item, which writes back in turn. This ends
        // because setProperty() doesn't notify when the value is unchanged: if A sets a maximum of
        // 2, B takes it over, and B's write to A changes nothing.
        for (auto* other : parent.items)
            if (other != this && other->getId() == id)
                other->parameterTree.setProperty(property, t[property], parent.undoManager);
    }

    Manager& parent;
    juce::WeakReference<NodeBase> cable;
    juce::ValueTree idTree, parameterTree;
};

local_cable_base::Manager::Manager(DspNetwork& n) : network(n)
{
    for (auto& v : values)
        v.store(0.0);

    // none while the network undoes or redoes: the manager would refuse the edits
    undoManager = network.getUndoManager();

    if (auto* mc = network.getMainController())
        indexBroadcaster.enableLockFreeUpdate(mc->getGlobalUIUpdater());
}

local_cable_base::Manager::~Manager() = default;

// Registering a cable twice adds no second item but still refreshes its id.
void local_cable_base::Manager::registerCable(local_cable_base* c)
{
    if (c == nullptr)
        return;

    {
        const juce::ScopedLock sl(lock);
        bool found = false;

        for (auto* i : items)
            found |= i->cable.get() == c;

        if (!found)
            items.add(new Item(*this, c));
    }

    refresh(c->getLocalId());
}

void local_cable_base::Manager::unregisterCable(local_cable_base* c)
{
    {
        const juce::ScopedLock sl(lock);

        // Runs backwards because remove() shifts the later items down. Items whose node has
        // vanished are dropped on the way.
        for (int i = items.size(); --i >= 0;)
            if (items[i]->cable.get() == c || items[i]->cable.get() == nullptr)
                items.remove(i);
    }

    refresh(c != nullptr ? c->getLocalId() : juce::String());
}

// Rebuilds the id list from the registered cables and hands out positions. Cables with the given
// id, or all of them if it is empty, get a full updateIndex(); the rest only take their position.
// The lock stays held while updateIndex() calls getCablesWithId() and getIds(), which works
// because a CriticalSection can be entered again by the same thread.
void local_cable_base::Manager::refresh(const juce::String& id)
{
    const juce::ScopedLock sl(lock);

    juce::StringArray newIds;

    for (auto* i : items)
    {
        const auto itemId = i->getId();

        if (itemId.isNotEmpty())
            newIds.addIfNotAlreadyThere(itemId);
    }

    // stored values follow their ids to their new positions
    std::array<double, NumValues> moved{};

    // Collected in a separate array, since writing in place could overwrite a value that is still
    // to be moved. With ids a, b and values 0.2, 0.7, losing the last cable of a leaves b at
    // position 0 with 0.7, and position 1 falls back to 0. A new id starts at 0.
    for (int i = 0; i < juce::jmin(NumValues, newIds.size()); ++i)
    {
        const auto old = ids.indexOf(newIds[i]);
        moved[static_cast<size_t>(i)] = old >= 0 && old < NumValues ? values[static_cast<size_t>(old)].load() : 0.0;
    }

    for (size_t i = 0; i < moved.size(); ++i)
        values[i].store(moved[i]);

    ids = newIds;

    for (auto* i : items)
    {
        auto* c = i->getCable();

        if (c == nullptr)
            continue;

        const auto itemId = i->getId();
        // -1 marks a cable without an id; storeValue() ignores it. Positions from NumValues
        // upwards are possible too, and they have no stored value either.
        const auto position = itemId.isEmpty() ? -1 : ids.indexOf(itemId);

        if (id.isEmpty() || itemId == id)
            c->updateIndex(position);
        else
            c->setIndex(position);
    }
}

juce::StringArray local_cable_base::Manager::getIds() const
{
    const juce::ScopedLock sl(lock);
    return ids;
}

// Leaves out the asking cable, so it never becomes its own peer, and cables already in their
// destructor. An empty id connects nothing, even if several cables have none.
juce::Array<juce::WeakReference<NodeBase>>
local_cable_base::Manager::getCablesWithId(const juce::String& id, const local_cable_base* except) const
{
    const juce::ScopedLock sl(lock);
    juce::Array<juce::WeakReference<NodeBase>> cables;

    if (id.isEmpty())
        return cables;

    for (auto* i : items)
        if (auto* c = i->getCable(); c != nullptr && c != except && !c->leaving.load() && i->getId() == id)
            cables.add(c);

    return cables;
}

double local_cable_base::Manager::getValue(int i) const
{
    return juce::isPositiveAndBelow(i, NumValues) ? values[static_cast<size_t>(i)].load() : 0.0;
}

void local_cable_base::Manager::storeValue(int i, double v)
{
    if (!juce::isPositiveAndBelow(i, NumValues))
        return;

    values[static_cast<size_t>(i)].store(v);

    // cables of one id may store from the audio and the message thread
    const juce::SpinLock::ScopedLockType sl(broadcastLock);
    indexBroadcaster.sendMessage(juce::sendNotificationAsync, i);
}

local_cable_base::local_cable_base(DspNetwork* n, juce::ValueTree d)
    : ModulationSourceNode(n, d), localId(PropertyIds::LocalId, juce::String())
{
    // Has to come before initialise(), which registers the cable and makes the manager listen to
    // its first parameter.
    initParameterData(createInternalParameterList());
    initialise(this);
}

local_cable_base::~local_cable_base()
{
    // the others stop seeing this node as a peer while it goes
    leaving.store(true);

    // The id can still be read here, so the remaining cables with it are refreshed and drop this
    // one from their peers.
    if (manager != nullptr)
        manager->unregisterCable(this);

    // Waits until no sendToPeers() is walking the list.
    runa::ReadWriteSpinLock::ScopedWriteLock sl(lock);
    peers.clear();
}

ParameterDescriptionList local_cable_base::createInternalParameterList()
{
    // Must stay the first parameter: sendToPeers() and the manager's range copying both address it
    // by position 0.
    ParameterDescription d("Value", runa::ParameterRange(0.0, 1.0));
    d.defaultValue = 0.0f;
    d.setCallback<local_cable_base, &local_cable_base::setValue>(*this);
    return {d};
}

void local_cable_base::initialise(NodeBase* n)
{
    parentNode = n;
    localId.initialise(n);

    if (auto* network = n->getRootNetwork())
        manager = dynamic_cast<Manager*>(network->getLocalCableManager().getObject());

    if (manager != nullptr)
        manager->registerCable(this);
}

// Prefers the tree the manager listens to, so that a refresh caused by an id change reads the new
// id.
juce::String local_cable_base::getLocalId() const
{
    auto t = localId.getPropertyTree();
    return t.isValid() ? t[PropertyIds::Value].toString() : localId.getValue();
}

local_cable_base::Manager* local_cable_base::getManager() const
{
    return manager.get();
}

int local_cable_base::getNumPeers() const
{
    runa::ReadWriteSpinLock::ScopedReadLock sl(lock);
    return peers.size();
}

// Called by the manager's refresh(): takes the position, recolours the node, fetches the peers
// anew and sends them the stored value. A cable that joins an id thus receives its current value
// from those already there.
void local_cable_base::updateIndex(int newIndex)
{
    {
        runa::ReadWriteSpinLock::ScopedWriteLock sl(lock);
        peers.removeIf([](const juce::WeakReference<NodeBase>& p) { return p.get() == nullptr; });
    }

    index.store(newIndex);

    const auto id = getLocalId();
    auto* network = getRootNetwork();

    if (auto* p = parentNode.get())
        p->getValueTree().setProperty(PropertyIds::NodeColour, getSlotColour(id),
                                      network != nullptr && network->isUndoEnabled() ? p->getUndoManager() : nullptr);

    // the registered cables of the id: the ones of the network tree, and the
    // ones built but not yet inserted into it
    auto newPeers =
        manager != nullptr ? manager->getCablesWithId(id, this) : juce::Array<juce::WeakReference<NodeBase>>();

    {
        runa::ReadWriteSpinLock::ScopedWriteLock sl(lock);
        // Only the swap happens under the lock; the old list ends up in newPeers and is freed
        // after the lock is released.
        peers.swapWith(newPeers);
    }

    if (manager != nullptr && id.isNotEmpty())
        sendToPeers(manager->getValue(manager->getIds().indexOf(id)));
    else
        sendToPeers(0.0);
}

void local_cable_base::setValue(double v)
{
    // The exchange drops a call that arrives while another is running, such as a peer answering at
    // once. leaving is tested first, so a departing cable returns without setting the flag; past
    // this point the method has to reach the final store(false), or later values would be ignored.
    if (leaving.load() || recursive.exchange(true))
        return;

    sendToPeers(v);

    if (manager != nullptr)
        manager->storeValue(index.load(), v);

    holder.call(v);
    recursive.store(false);
}

// Peers may have been deleted since the list was built, or have no parameters yet, so both are
// checked.
void local_cable_base::sendToPeers(double v)
{
    runa::ReadWriteSpinLock::ScopedReadLock sl(lock);

    for (const auto& p : peers)
        if (auto* peer = p.get())
            if (peer->getNumParameters() > 0)
                peer->getParameterFromIndex(0)->setValueAsync(v);
}

NodeBase* local_cable::createNode(DspNetwork* n, juce::ValueTree d)
{
    return new local_cable(n, d);
}

NodeBase* local_cable_unscaled::createNode(DspNetwork* n, juce::ValueTree d)
{
    // Registered before the node is built, so the property is already known while its constructor
    // runs.
    NodePropertyRegistry::addNodeId("local_cable_unscaled", "UseUnnormalisedModulation");
    return new local_cable_unscaled(n, d);
}

} // namespace routing
} // namespace weavenet

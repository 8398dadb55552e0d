/*
 * Forwards selection changes of a network to weakly held listeners and deselects nodes that leave
 * the tree. The constructor shares a relay with the network and posts its registration to the
 * message thread; from then on a change runs from the selection through the relay to
 * selectionChanged() and on to the listeners. The relay's lock guards its owner pointer, which the
 * destructor clears to cut that path.
 */
#include "weavenet/network/SelectionUpdater.h"

#include "weavenet/node/PropertyIds.h"

namespace weavenet
{

DspNetwork::SelectionListener::~SelectionListener() = default;

/** The change listener of the selection. The network keeps it until its
    selection is gone, so the selection never calls a deleted listener. */
struct DspNetwork::SelectionUpdater::Relay : public juce::ChangeListener
{
    void changeListenerCallback(juce::ChangeBroadcaster*) override
    {
        // Held during the whole call, so a destructor on another thread waits until the owner has
        // finished.
        const juce::ScopedLock sl(lock);

        if (owner != nullptr)
            owner->selectionChanged();
    }

    juce::CriticalSection lock;
    SelectionUpdater* owner = nullptr;
    DspNetwork::Selection* selection = nullptr;
    bool registered = false;
};

DspNetwork::SelectionUpdater::SelectionUpdater(DspNetwork& n) : network(n), relay(std::make_shared<Relay>())
{
    relay->owner = this;
    relay->selection = &n.getSelection();
    n.selectionRelay = relay;

    // The posted function holds its own reference to the relay. If the updater is gone before it
    // runs, owner is null and nothing is registered.
    juce::MessageManager::callAsync(
        [r = relay]()
        {
            const juce::ScopedLock sl(r->lock);

            if (r->owner != nullptr && !r->registered)
            {
                r->selection->addChangeListener(r.get());
                r->registered = true;
            }
        });

    removedNodeListener.setTypeToWatch(PropertyIds::Node);
    removedNodeListener.setCallback(n.getValueTree(), runa::valuetree::AsyncMode::Synchronously,
                                    [this](juce::ValueTree& child, bool wasAdded)
                                    {
                                        if (wasAdded)
                                            return;

                                        // the removed node and everything inside it
                                        for (auto& w : network.getSelection().getItemArray())
                                        {
                                            auto* node = w.get();

                                            // Entries whose node is already deleted go as well.
                                            if (node == nullptr || node->getValueTree() == child ||
                                                node->getValueTree().isAChildOf(child))
                                                network.getSelection().deselect(w);
                                        }
                                    });
}

DspNetwork::SelectionUpdater::~SelectionUpdater()
{
    // The callback captures this, so it is detached before anything else is torn down.
    removedNodeListener.setCallback({}, runa::valuetree::AsyncMode::Unregistered, {});

    const juce::ScopedLock sl(relay->lock);
    relay->owner = nullptr;

    // Off the message thread the listener stays in the selection's list,
    // silent; the network releases it after the selection.
    if (relay->registered && juce::MessageManager::existsAndIsCurrentThread())
    {
        relay->selection->removeChangeListener(relay.get());
        relay->registered = false;
    }
}

void DspNetwork::SelectionUpdater::addSelectionListener(SelectionListener* l)
{
    // Null and repeated registrations are ignored, so a listener is called once per change.
    if (l != nullptr)
        listeners.addIfNotAlreadyThere(l);
}

void DspNetwork::SelectionUpdater::removeSelectionListener(SelectionListener* l)
{
    listeners.removeAllInstancesOf(l);
}

bool DspNetwork::SelectionUpdater::isFollowingSelection() const
{
    const juce::ScopedLock sl(relay->lock);
    return relay->registered;
}

void DspNetwork::SelectionUpdater::selectionChanged()
{
    // Both arrays are copies, so a listener may change the selection or the registrations while
    // being called. A listener deleted by an earlier one shows up as null and is skipped.
    const auto items = network.getSelection().getItemArray();
    const auto copy = listeners;

    for (auto& l : copy)
        if (auto* p = l.get())
            p->selectionChanged(items);
}

} // namespace weavenet

#pragma once

#include "core/valuetree/RecursiveTypedChildListener.h"
#include "weavenet/network/DspNetwork.h"

#include <memory>

namespace weavenet
{

/** Hears every change of a network's node selection. */
class DspNetwork::SelectionListener
{
public:
    virtual ~SelectionListener();

    virtual void selectionChanged(const juce::Array<juce::WeakReference<NodeBase>>& selection) = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE(SelectionListener)
};

/** Tells the selection listeners of a network about selection changes, on
    the message thread and in registration order. It follows the selection
    from the next message loop turn on, and only while the network lives. */
class DspNetwork::SelectionUpdater
{
public:
    explicit SelectionUpdater(DspNetwork& n);

    /** Detaches without waiting for the message thread: off it, the link to
        the selection goes quiet and is released after the selection. */
    ~SelectionUpdater();

    void addSelectionListener(SelectionListener* l);
    void removeSelectionListener(SelectionListener* l);

    /** Whether it follows the selection yet. */
    bool isFollowingSelection() const;

    DspNetwork& getNetwork() { return network; }

    struct Relay;

private:
    friend struct Relay;
    void selectionChanged();

    DspNetwork& network;
    std::shared_ptr<Relay> relay;
    juce::Array<juce::WeakReference<SelectionListener>> listeners;
    runa::valuetree::RecursiveTypedChildListener removedNodeListener;

    JUCE_DECLARE_NON_COPYABLE(SelectionUpdater)
};

} // namespace weavenet

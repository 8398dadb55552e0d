#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace runa::valuetree
{

/** How a value-tree listener reports. */
enum class AsyncMode
{
    Unregistered = 0, ///< no callback set yet
    Synchronously,    ///< inside the change, on the changing thread
    Asynchronously,   ///< queued, one call per queued event on the message thread
    Coalesced         ///< merged into one queued entry (see each listener)
};

/** The base of the value-tree listeners: a JUCE listener with its own async
    updater, a lock for the queued events and the notification mode.

    JUCE reports a change to the listeners of the changed tree and of each of
    its ancestors. Queued events are appended under the lock from the changing
    thread and delivered under it on the message thread.
*/
class Base : public juce::ValueTree::Listener, public juce::AsyncUpdater
{
public:
    Base() = default;
    ~Base() override;

    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&) override {}
    void valueTreeChildAdded(juce::ValueTree&, juce::ValueTree&) override {}
    void valueTreeChildRemoved(juce::ValueTree&, juce::ValueTree&, int) override {}
    void valueTreeChildOrderChanged(juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged(juce::ValueTree&) override {}
    void valueTreeRedirected(juce::ValueTree&) override {}

    AsyncMode getMode() const noexcept { return mode; }

protected:
    juce::CriticalSection asyncLock;
    AsyncMode mode = AsyncMode::Unregistered;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE(Base)
    JUCE_DECLARE_NON_COPYABLE(Base)
};

} // namespace runa::valuetree

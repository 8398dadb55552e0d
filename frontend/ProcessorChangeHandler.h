#pragma once

#include "core/dispatch/Listener.h"
#include "frontend/MainController.h"

#include <juce_events/juce_events.h>

namespace runa
{

/** Tells views that the module tree changed.

    Whoever adds, removes or rebuilds modules announces one change with the
    changed module and an event type; it is delivered at once or later on the
    message thread, with the dispatch system paused meanwhile. A change
    announced before the previous one was delivered replaces it.
*/
class MainController::ProcessorChangeHandler : public juce::AsyncUpdater
{
public:
    enum class EventType : int
    {
        ModulesChanged = 2, ///< modules were added or removed
        TreeReplaced = 3,   ///< the whole tree is about to be cleared or replaced
        None = 4            ///< nothing pending
    };

    /** Held by weak reference; may unregister itself while it is told. */
    class Listener : public dispatch::ListenerOwner
    {
    public:
        ~Listener() override { masterReference.clear(); }

        virtual void treeChanged(Processor* changedProcessor, EventType type) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(Listener)
    };

    explicit ProcessorChangeHandler(MainController& mc);
    ~ProcessorChangeHandler() override;

    /** Any thread: stores the change, then delivers it now on this thread
        (synchronous) or later on the message thread. */
    void announceChange(Processor* changedProcessor, EventType type, bool synchronous);

    /** Appends the listener unless it is listed already. */
    void registerChangeListener(Listener* l);

    /** Removes every entry of the listener. */
    void unregisterChangeListener(Listener* l);

    int getNumListeners() const;

    /** The change waiting for delivery: null and None when there is none. */
    Processor* getPendingProcessor() const;
    EventType getPendingEventType() const;

    /** Delivers the pending change, if any, to every living listener. */
    void handleAsyncUpdate() override;

private:
    MainController& mc;

    // the pending change: one processor and its type, replaced as a pair
    mutable juce::SpinLock pendingLock;
    juce::WeakReference<Processor> changedProcessor;
    EventType eventType = EventType::None;

    juce::CriticalSection listenerLock;
    juce::Array<juce::WeakReference<Listener>> listeners;

    JUCE_DECLARE_NON_COPYABLE(ProcessorChangeHandler)
};

} // namespace runa

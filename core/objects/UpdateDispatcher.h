#pragma once

#include "core/threads/LockfreeQueue.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace runa
{

class MainController;

/** One 30 ms message-thread timer per main controller that delivers
    coalesced change callbacks to any number of listeners, posted from any
    thread through a lock-free queue of weak references. */
class UpdateDispatcher : public juce::Timer
{
public:
    static constexpr int TimerInterval = 30;
    static constexpr int QueueCapacity = 8192;

    /** Receives handleAsyncUpdate() on the message thread after a trigger;
        any number of triggers between two ticks give one call. */
    class Listener
    {
    public:
        explicit Listener(UpdateDispatcher* dispatcher);
        virtual ~Listener();

        /** Called on the message thread. */
        virtual void handleAsyncUpdate() = 0;

        /** Queues the listener for the next tick unless it is already pending.
            Callable from any thread; lock-free. */
        void triggerAsyncUpdate();

        /** A pending update is skipped when it is delivered. */
        void cancelPendingUpdate();

        bool isPending() const noexcept { return pending.load(); }

    private:
        friend class UpdateDispatcher;

        std::atomic<bool> cancelled{false};
        std::atomic<bool> pending{false};

        JUCE_DECLARE_WEAK_REFERENCEABLE(Listener)

        juce::WeakReference<UpdateDispatcher> dispatcher;

        JUCE_DECLARE_NON_COPYABLE(Listener)
    };

    explicit UpdateDispatcher(MainController* controller);
    ~UpdateDispatcher() override;

    /** true stops the timer; false (re)starts it at 30 ms. */
    void suspendTimer(bool shouldBeSuspended);

    void timerCallback() override;

    MainController* getMainController() const noexcept { return controller; }

private:
    static void deliver(Listener* l);
    void post(Listener* l);

    LockfreeQueue<juce::WeakReference<Listener>> pendingListeners;
    MainController* controller;

    JUCE_DECLARE_WEAK_REFERENCEABLE(UpdateDispatcher)
    JUCE_DECLARE_NON_COPYABLE(UpdateDispatcher)
};

} // namespace runa

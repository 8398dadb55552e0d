#include "core/objects/UpdateDispatcher.h"

namespace runa
{

UpdateDispatcher::Listener::Listener(UpdateDispatcher* d) : dispatcher(d) {}

UpdateDispatcher::Listener::~Listener()
{
    masterReference.clear();
}

void UpdateDispatcher::Listener::triggerAsyncUpdate()
{
    // one atomic exchange decides which caller queues the listener
    if (pending.exchange(true))
        return;

    cancelled.exchange(false);

    if (auto* d = dispatcher.get())
        d->post(this);
}

void UpdateDispatcher::Listener::cancelPendingUpdate()
{
    if (pending.load())
        cancelled.exchange(true);
}

//==============================================================================
UpdateDispatcher::UpdateDispatcher(MainController* mc) : pendingListeners(QueueCapacity), controller(mc)
{
    startTimer(TimerInterval);
}

UpdateDispatcher::~UpdateDispatcher()
{
    pendingListeners.clear();
    stopTimer();
    masterReference.clear();
}

void UpdateDispatcher::suspendTimer(bool shouldBeSuspended)
{
    if (shouldBeSuspended)
        stopTimer();
    else
        startTimer(TimerInterval);
}

void UpdateDispatcher::timerCallback()
{
    using Status = LockfreeQueue<juce::WeakReference<Listener>>::ReturnStatus;

    // only what was queued before this tick: a listener that triggers itself
    // from its callback is queued again and served on the next tick
    int budget = juce::jmin(pendingListeners.size(), QueueCapacity);

    if (budget <= 0)
        return;

    pendingListeners.consumeElements(
        [&budget](juce::WeakReference<Listener>& l)
        {
            deliver(l.get());
            return --budget > 0 ? Status::Continue : Status::Stop;
        });
}

void UpdateDispatcher::deliver(Listener* l)
{
    if (l == nullptr)
        return;

    l->pending.exchange(false);

    if (l->cancelled.load())
        return;

    l->handleAsyncUpdate();
}

void UpdateDispatcher::post(Listener* l)
{
    juce::WeakReference<Listener> ref(l);

    if (pendingListeners.push(ref))
        return;

    // More listeners queued than the queue holds: deliver this one through
    // the message queue instead of losing it.
    juce::MessageManager::callAsync([ref]() { deliver(ref.get()); });
}

} // namespace runa

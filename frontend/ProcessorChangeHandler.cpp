/*
 * Keeps the latest module change in a single slot and delivers it to the listeners, at once on the
 * calling thread or later through the async updater. A second change announced before delivery
 * replaces the first. The slot and the listener list have separate locks, and neither is held
 * while a listener runs, so a callback may announce another change or alter the list.
 */
#include "frontend/ProcessorChangeHandler.h"

#include "core/util/WeakListenerList.h"
#include "modules/core/Processor.h"

namespace runa
{

MainController::ProcessorChangeHandler::ProcessorChangeHandler(MainController& mc_) : mc(mc_) {}

MainController::ProcessorChangeHandler::~ProcessorChangeHandler()
{
    cancelPendingUpdate();
}

void MainController::ProcessorChangeHandler::announceChange(Processor* p, EventType type, bool synchronous)
{
    {
        const juce::SpinLock::ScopedLockType sl(pendingLock);
        changedProcessor = p;
        eventType = type;
    }

    // A synchronous delivery empties the slot, so an update that was already triggered finds no
    // module and returns.
    if (synchronous)
        handleAsyncUpdate();
    else
        triggerAsyncUpdate();
}

void MainController::ProcessorChangeHandler::registerChangeListener(Listener* l)
{
    const juce::ScopedLock sl(listenerLock);
    WeakListenerList::addOnce(listeners, l);
}

void MainController::ProcessorChangeHandler::unregisterChangeListener(Listener* l)
{
    const juce::ScopedLock sl(listenerLock);
    WeakListenerList::remove(listeners, l);
}

int MainController::ProcessorChangeHandler::getNumListeners() const
{
    const juce::ScopedLock sl(listenerLock);
    return listeners.size();
}

Processor* MainController::ProcessorChangeHandler::getPendingProcessor() const
{
    const juce::SpinLock::ScopedLockType sl(pendingLock);
    return changedProcessor.get();
}

MainController::ProcessorChangeHandler::EventType MainController::ProcessorChangeHandler::getPendingEventType() const
{
    const juce::SpinLock::ScopedLockType sl(pendingLock);
    return eventType;
}

void MainController::ProcessorChangeHandler::handleAsyncUpdate()
{
    const ScopedDispatchSuspension pause(mc, ScopedDispatchSuspension::Reason::ProcessorChange);

    // taken out at once: a change announced while this one is delivered is
    // kept for its own delivery
    Processor* p = nullptr;
    auto type = EventType::None;

    {
        const juce::SpinLock::ScopedLockType sl(pendingLock);
        p = changedProcessor.get();
        type = eventType;
        changedProcessor = nullptr;
        eventType = EventType::None;
    }

    // Also the case when the module was deleted between announcement and delivery, since the slot
    // holds it weakly; the change is then dropped.
    if (p == nullptr)
        return;

    // A listener may delete the module; the listeners after it then receive null with the same
    // event type.
    const juce::WeakReference<Processor> changed(p);

    for (int i = 0;;)
    {
        Listener* l = nullptr;

        {
            const juce::ScopedLock sl(listenerLock);

            if (i >= listeners.size())
                break;

            l = listeners.getReference(i).get();

            if (l == nullptr)
            {
                listeners.remove(i); // a dead entry: the same index holds the next one
                continue;
            }
        }

        l->treeChanged(changed.get(), type);

        // when the entry moved (a listener unregistered itself or one before
        // it), the index already holds the next listener
        const juce::ScopedLock sl(listenerLock);

        // With A, B, C and i at 1, B unregistering itself leaves A, C; index 1 now holds C, so i
        // must stay.
        if (i < listeners.size() && listeners.getReference(i).get() == l)
            ++i;
    }
}

} // namespace runa

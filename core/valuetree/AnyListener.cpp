/*
 * Folds the changes of a watched tree into one pending kind, the heaviest seen, and hands it to
 * anythingChanged. The tree callbacks go through raise, which drops disabled kinds, records
 * heavier ones under the lock and picks a route by mode: at once, by timer or by async update. The
 * routes meet in deliver.
 */
#include "core/valuetree/AnyListener.h"

namespace runa::valuetree
{

AnyListener::AnyListener(AsyncMode initialMode)
{
    mode = initialMode;
    enabled.fill(true);
}

AnyListener::~AnyListener()
{
    stopTimer();
    cancelPendingUpdate();
    root.removeListener(this);
}

void AnyListener::setRootValueTree(juce::ValueTree newRoot)
{
    root.removeListener(this);
    root = newRoot;
    root.addListener(this);

    // With no change pending, the callback gets Nothing here.
    deliver();
}

void AnyListener::setMillisecondsBetweenUpdate(int milliseconds)
{
    if (milliseconds > 0)
    {
        updateInterval = milliseconds;
        mode = AsyncMode::Coalesced;
    }
    else if (milliseconds == 0)
    {
        mode = AsyncMode::Asynchronously;
    }
}

void AnyListener::setEnableCallback(CallbackType t, bool shouldBeEnabled)
{
    if (t >= 0 && t < numCallbackTypes)
        enabled[static_cast<size_t>(t)] = shouldBeEnabled;
}

void AnyListener::setPropertyCondition(const PropertyCondition& condition)
{
    propertyCondition = condition;
}

void AnyListener::raise(CallbackType t)
{
    if (!enabled[static_cast<size_t>(t)])
        return;

    {
        const juce::ScopedLock sl(asyncLock);

        // After ChildDeleted (4), a ChildAdded (3) stops here, as the report already due outweighs
        // it; after PropertyChange (2) it goes on, and in coalesced mode restarts the timer.
        if (t <= pending)
            return;

        pending = t;
    }

    switch (mode)
    {
    case AsyncMode::Synchronously:
        deliver();
        break;

    case AsyncMode::Coalesced:
        startTimer(updateInterval);
        break;

    case AsyncMode::Asynchronously:
    case AsyncMode::Unregistered:
        triggerAsyncUpdate();
        break;
    }
}

void AnyListener::deliver()
{
    // Held through the callback: a raise on another thread waits, while one from the callback
    // itself passes, since the lock is re-entrant.
    const juce::ScopedLock sl(asyncLock);

    // cleared first, so that a change made by the callback is reported again
    const auto t = pending;
    pending = Nothing;
    anythingChanged(t);
}

void AnyListener::valueTreePropertyChanged(juce::ValueTree& t, const juce::Identifier& id)
{
    // Without a condition, each property counts; with property changes disabled, the condition is
    // not called.
    if (enabled[PropertyChange] && propertyCondition && !propertyCondition(t, id))
        return;

    raise(PropertyChange);
}

void AnyListener::valueTreeChildAdded(juce::ValueTree&, juce::ValueTree&)
{
    raise(ChildAdded);
}

void AnyListener::valueTreeChildRemoved(juce::ValueTree&, juce::ValueTree&, int)
{
    raise(ChildDeleted);
}

void AnyListener::valueTreeChildOrderChanged(juce::ValueTree&, int, int)
{
    raise(ChildOrderChanged);
}

void AnyListener::valueTreeParentChanged(juce::ValueTree&)
{
    raise(ParentChanged);
}

void AnyListener::handleAsyncUpdate()
{
    deliver();
}

void AnyListener::timerCallback()
{
    // Stopped first: a change that arrives while the callback runs restarts
    // the timer, and stopping afterwards would leave it pending for good.
    stopTimer();
    deliver();
}

} // namespace runa::valuetree

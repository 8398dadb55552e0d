/*
 * Wraps a juce::Timer whose ticks go to the owner's timerCallback(), and keeps the wanted interval
 * apart from the suspended flag, so that either can change first.
 */
#include "core/threads/SuspendableTimer.h"

#include <juce_events/juce_events.h>

#include <algorithm>

namespace runa
{

class SuspendableTimer::Internal : public juce::Timer
{
public:
    explicit Internal(SuspendableTimer* p) : owner(p) {}

    void timerCallback() override { owner->timerCallback(); }

private:
    SuspendableTimer* owner;
};

SuspendableTimer::Manager::~Manager() = default;

SuspendableTimer::SuspendableTimer() : internalTimer(std::make_unique<Internal>(this)) {}

SuspendableTimer::~SuspendableTimer()
{
    internalTimer->stopTimer();
}

void SuspendableTimer::startTimer(int milliseconds)
{
    // Zero and negative requests become 1, so a stored interval never equals -1, the mark for
    // stopped.
    interval = std::max(1, milliseconds);

    if (!suspended)
        internalTimer->startTimer(interval);
}

void SuspendableTimer::stopTimer()
{
    interval = -1;

    if (!suspended)
        internalTimer->stopTimer();
}

void SuspendableTimer::suspendTimer(bool shouldBeSuspended)
{
    // Without this, a repeated resume would restart the countdown of a running timer.
    if (suspended == shouldBeSuspended)
        return;

    suspended = shouldBeSuspended;

    if (suspended)
        internalTimer->stopTimer();
    else if (interval != -1)
        internalTimer->startTimer(interval);
}

} // namespace runa

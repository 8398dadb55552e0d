/*
 * Triggers set one atomic flag, which a polling timer clears before calling the owner's handler,
 * so several triggers between two ticks give one call.
 */
#include "core/threads/LockfreeAsyncUpdater.h"

namespace runa
{

LockfreeAsyncUpdater::TimerPimpl::TimerPimpl(LockfreeAsyncUpdater* p) : owner(p)
{
    startTimer(PollInterval);
}

LockfreeAsyncUpdater::TimerPimpl::~TimerPimpl()
{
    stopTimer();
}

void LockfreeAsyncUpdater::TimerPimpl::timerCallback()
{
    bool expected = true;

    // Clearing the flag before the call keeps a trigger made during handleAsyncUpdate() for the
    // next tick; clearing it afterwards would lose that trigger.
    if (dirty.compare_exchange_strong(expected, false))
        owner->handleAsyncUpdate();
}

//==============================================================================
LockfreeAsyncUpdater::LockfreeAsyncUpdater() : timer(std::make_unique<TimerPimpl>(this)) {}

LockfreeAsyncUpdater::~LockfreeAsyncUpdater()
{
    timer->dirty.exchange(false);
    timer->stopTimer();
    timer.reset();
}

void LockfreeAsyncUpdater::triggerAsyncUpdate() noexcept
{
    timer->dirty.exchange(true);
}

void LockfreeAsyncUpdater::cancelPendingUpdate() noexcept
{
    timer->dirty.exchange(false);
}

void LockfreeAsyncUpdater::suspend(bool shouldBeSuspended)
{
    timer->suspendTimer(shouldBeSuspended);
}

} // namespace runa

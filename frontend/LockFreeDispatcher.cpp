#include "frontend/LockFreeDispatcher.h"

#include "frontend/KillStateHandler.h"

namespace runa
{

MainController::LockFreeDispatcher::Job::Job(Dispatchable* target, const Dispatchable::Function& f)
    : object(target), hasTarget(target != nullptr), function(f)
{
}

Dispatchable::Status MainController::LockFreeDispatcher::Job::run()
{
    if (status == Dispatchable::Status::Cancelled)
        return status;

    auto* target = object.get();

    if (hasTarget && target == nullptr)
    {
        status = Dispatchable::Status::OK; // the target is gone: nothing to do
        return status;
    }

    if (!function)
    {
        status = Dispatchable::Status::OK;
        return status;
    }

    try
    {
        status = function(target);
    }
    catch (const AbortSignal&)
    {
        status = Dispatchable::Status::Aborted;
    }

    return status;
}

//==============================================================================
MainController::LockFreeDispatcher::LockFreeDispatcher(MainController& mc_) : mc(mc_)
{
    startTimer(TimerIntervalMilliseconds);
}

MainController::LockFreeDispatcher::~LockFreeDispatcher()
{
    stopTimer();
    pendingJobs.clear(); // none of the queued jobs runs
    masterReference.clear();
}

bool MainController::LockFreeDispatcher::isSuspended() const noexcept
{
    const auto& ksh = mc.getKillStateHandler();

    if (!ksh.isActive())
        return false;

    const auto s = ksh.getState();
    return s == KillStateHandler::State::Suspended || s == KillStateHandler::State::PendingShutdown;
}

bool MainController::LockFreeDispatcher::callOnMessageThreadOutsideSuspension(Dispatchable* target,
                                                                              const Dispatchable::Function& f)
{
    const bool suspended = isSuspended();

    // the caller has reached the built controller: from now on the timer may too
    controllerInUse.store(true, std::memory_order_release);

    if (!suspended)
    {
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();

        if (mm != nullptr && mm->isThisTheMessageThread())
        {
            Job now(target, f);

            if (now.run() == Dispatchable::Status::OK)
                return true;

            // not done: the timer runs it again
        }
    }

    pendingJobs.push(Job(target, f));
    return false;
}

void MainController::LockFreeDispatcher::clearQueue()
{
    pendingJobs.clear();

    if (!pendingRelease.isVoid())
        pendingRelease = juce::var();
}

void MainController::LockFreeDispatcher::timerCallback()
{
    // The timer starts with the controller, which may still be built on
    // another thread (a plug-in host's). Until the first request nothing can
    // be queued, so the controller (its kill-state handler above all) is not
    // touched before someone has used it.
    if (!controllerInUse.load(std::memory_order_acquire) && pendingRelease.isVoid())
        return;

    // idle: the kill state is not read either
    if (pendingJobs.isEmpty() && pendingRelease.isVoid())
        return;

    if (isSuspended())
        return;

    // an aborted job ends the flush; the ones behind it wait for the next tick
    pendingJobs.flush(
        [](Job& j)
        {
            return j.run() == Dispatchable::Status::Aborted ? MultithreadedQueueHelpers::ReturnStatus::Stop
                                                            : MultithreadedQueueHelpers::ReturnStatus::Continue;
        });

    if (!pendingRelease.isVoid())
        pendingRelease = juce::var();
}

void MainController::LockFreeDispatcher::addPresetLoadListener(PresetLoadListener* l)
{
    if (l == nullptr)
        return;

    bool listed = false;

    for (const auto& existing : presetLoadListeners)
        listed = listed || existing.get() == l;

    if (!listed)
        presetLoadListeners.add(l);

    // told at every addition, listed once
    l->newPresetLoaded();
}

void MainController::LockFreeDispatcher::removePresetLoadListener(PresetLoadListener* l)
{
    for (int i = presetLoadListeners.size(); --i >= 0;)
        if (presetLoadListeners.getReference(i).get() == l || presetLoadListeners.getReference(i).get() == nullptr)
            presetLoadListeners.remove(i);
}

void MainController::LockFreeDispatcher::sendPresetLoadNotification()
{
    // a listener may remove itself (or others) while being told
    const auto listeners = presetLoadListeners;

    for (const auto& l : listeners)
        if (auto* listener = l.get())
            listener->newPresetLoaded();
}

} // namespace runa

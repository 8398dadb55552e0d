#pragma once

#include "core/objects/Dispatchable.h"
#include "core/threads/ProducerTokenQueue.h"
#include "frontend/MainController.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <exception>

namespace runa
{

/** Runs functions on the message thread, but only while the audio engine is
    not suspended.

    Any thread may ask; a request made on the message thread while the engine
    is not suspended runs at once. Queued jobs hold their target by weak
    reference and are run in order by a 30 ms timer; a job whose target is
    gone counts as done. While the engine is suspended nothing is flushed.
*/
class MainController::LockFreeDispatcher : private juce::Timer
{
public:
    static constexpr int TimerIntervalMilliseconds = 30;
    static constexpr int InitialQueueCapacity = 1024;

    /** Thrown by a job's function to stop the flush; the jobs behind it stay
        queued for the next tick. */
    struct AbortSignal : public std::exception
    {
        const char* what() const noexcept override { return "dispatcher job aborted"; }
    };

    /** Told after a user preset was loaded (and once when it registers). */
    class PresetLoadListener
    {
    public:
        virtual ~PresetLoadListener() { masterReference.clear(); }

        virtual void newPresetLoaded() = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(PresetLoadListener)
    };

    /** One queued request. */
    struct Job
    {
        Job() = default;
        Job(Dispatchable* target, const Dispatchable::Function& f);

        /** Cancelled stays cancelled; a gone target counts as done; an
            AbortSignal gives Aborted. A job made without a target runs its
            function with null. */
        Dispatchable::Status run();

        Dispatchable::Status status = Dispatchable::Status::NotExecuted;
        juce::WeakReference<Dispatchable> object;
        bool hasTarget = false;
        Dispatchable::Function function;
    };

    explicit LockFreeDispatcher(MainController& mc);

    /** Discards every queued job without running it. */
    ~LockFreeDispatcher() override;

    /** Any thread. True when the function has already run with OK; false when
        it was queued. */
    bool callOnMessageThreadOutsideSuspension(Dispatchable* target, const Dispatchable::Function& f);

    /** Message thread: discards every queued job (Cancelled) and releases the
        pending release object. */
    void clearQueue();

    /** The engine counts as suspended: the kill-state handler is active and
        the state is Suspended or PendingShutdown. */
    bool isSuspended() const noexcept;

    int getNumPendingJobs() const noexcept { return pendingJobs.getNumElements(); }

    /** Whether a request has reached the controller yet; until then the
        timer reads nothing of it (it may still be under construction). */
    bool isControllerInUse() const noexcept { return controllerInUse.load(std::memory_order_acquire); }

    /** The flush; normally run by the timer on the message thread. Does
        nothing before the first request (unless an object waits for
        release). */
    void timerCallback() override;

    //==========================================================================
    // Preset-load listeners (message thread).

    /** Lists the listener once; tells it at once at every call. */
    void addPresetLoadListener(PresetLoadListener* l);

    /** Removes every entry of the listener. */
    void removePresetLoadListener(PresetLoadListener* l);

    /** Tells every living listener that a preset was loaded. */
    void sendPresetLoadNotification();

    /** An object that must stay alive until the next flush (message thread). */
    juce::var pendingRelease;

private:
    juce::Array<juce::WeakReference<PresetLoadListener>> presetLoadListeners;
    ProducerTokenQueue<Job> pendingJobs{InitialQueueCapacity};
    MainController& mc;

    // set by the first request; before it the timer leaves the controller alone
    std::atomic<bool> controllerInUse{false};

    JUCE_DECLARE_WEAK_REFERENCEABLE(LockFreeDispatcher)
    JUCE_DECLARE_NON_COPYABLE(LockFreeDispatcher)
};

} // namespace runa

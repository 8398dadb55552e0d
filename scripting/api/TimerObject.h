#pragma once

#include "core/objects/ControlledObject.h"
#include "scripting/api/ScriptingObjects.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace runa
{

class WeakCallbackHolder;

/** A timer a script makes for itself ("Timer"). It ticks on its own
    message-thread timer; each tick queues the callback as a low-priority
    job of the script thread, with the timer as `this`. A tick that finds
    the callback's function or engine gone (after a recompile) stops the
    timer, so an old script's timer never calls the new one.

    The callback is swapped under a spin lock that guards only the pointer
    exchange: a tick copies the pointer and calls outside the lock, so the
    message thread never waits for script code.
*/
class ScriptingObjects::TimerObject : public ConstScriptingObject, public ControlledObject
{
public:
    explicit TimerObject(ProcessorWithScriptingContent* p);
    ~TimerObject() override;

    juce::Identifier objectTypeId() const override { return "Timer"; }

    bool wrappedObjectExists() const override { return true; }

    void onControllerDestroyed() override { stopTimer(); }

    bool isTimerRunning() const;

    /** Throws "Go easy on the timer" below 11 ms; a running timer only takes
        the new period. Resets the counter. */
    void startTimer(int milliseconds);
    void stopTimer();

    /** Any value is taken; one that is not a function stops the timer at
        its next tick. */
    void setTimerCallback(const juce::var& f);

    void resetCounter();
    int getMilliSecondsSinceCounterReset() const;

    /** The internal timer's period in ms, 0 while stopped. */
    int getTimerInterval() const;

private:
    struct InternalTimer : public juce::Timer
    {
        explicit InternalTimer(TimerObject& o) : owner(o) {}
        void timerCallback() override { owner.tick(); }
        TimerObject& owner;
    };

    void tick();
    std::shared_ptr<WeakCallbackHolder> getCallback() const;

    std::atomic<juce::uint32> counterStart;
    InternalTimer internalTimer{*this};

    mutable juce::SpinLock callbackLock;
    std::shared_ptr<WeakCallbackHolder> callback;

    JUCE_DECLARE_WEAK_REFERENCEABLE(TimerObject)
    JUCE_DECLARE_NON_COPYABLE(TimerObject)
};

} // namespace runa

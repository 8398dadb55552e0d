/*
 * Gives scripts a periodic timer and a millisecond counter. Script calls enter through the static
 * wrapper functions, which convert the arguments and forward them to the object. The internal JUCE
 * timer then drives tick(), which takes a copy of the current callback holder and either calls it
 * or stops the timer. The holder is the state shared between registration and tick, so both reach
 * it through callbackLock.
 */
#include "scripting/api/TimerObject.h"

#include "scripting/interpreter/VarKind.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "scripting/objects/WeakCallbackHolder.h"

namespace runa
{

namespace timer_object_cpp
{
struct Wrapper
{
    // The cast is unchecked, so these functions may only be registered on a TimerObject, as its
    // constructor does.
    static ScriptingObjects::TimerObject& self(ApiClass* o) { return *static_cast<ScriptingObjects::TimerObject*>(o); }

    static juce::var isTimerRunning(ApiClass* o) { return self(o).isTimerRunning(); }

    static juce::var startTimer(ApiClass* o, juce::var ms)
    {
        self(o).startTimer(VarKind::toInt(ms));
        return juce::var::undefined();
    }

    static juce::var stopTimer(ApiClass* o)
    {
        self(o).stopTimer();
        return juce::var::undefined();
    }

    static juce::var setTimerCallback(ApiClass* o, juce::var f)
    {
        self(o).setTimerCallback(f);
        return juce::var::undefined();
    }

    static juce::var resetCounter(ApiClass* o)
    {
        self(o).resetCounter();
        return juce::var::undefined();
    }

    static juce::var getMilliSecondsSinceCounterReset(ApiClass* o)
    {
        return self(o).getMilliSecondsSinceCounterReset();
    }
};

// Lets the constructor's initialiser list cope with a null processor, before any body code could
// test it.
MainController* controllerOf(ProcessorWithScriptingContent* p)
{
    return p != nullptr ? p->getMainController() : nullptr;
}
} // namespace timer_object_cpp

// The callback starts as a holder around an empty var, so the pointer is set before the first
// tick.
ScriptingObjects::TimerObject::TimerObject(ProcessorWithScriptingContent* p)
    : ConstScriptingObject(p, 0), ControlledObject(timer_object_cpp::controllerOf(p), true),
      counterStart(juce::Time::getMillisecondCounter()),
      callback(std::make_shared<WeakCallbackHolder>(p, this, juce::var(), 0))
{
    using W = timer_object_cpp::Wrapper;

    addFunction(RUNA_API_NAME("isTimerRunning"), W::isTimerRunning);
    addFunction(RUNA_API_NAME("startTimer"), W::startTimer);
    addFunction(RUNA_API_NAME("stopTimer"), W::stopTimer);
    addFunction(RUNA_API_NAME("setTimerCallback"), W::setTimerCallback);
    addFunction(RUNA_API_NAME("resetCounter"), W::resetCounter);
    addFunction(RUNA_API_NAME("getMilliSecondsSinceCounterReset"), W::getMilliSecondsSinceCounterReset);
}

ScriptingObjects::TimerObject::~TimerObject()
{
    // Stopped before the members go: callback is destroyed before internalTimer, and a tick in
    // between would read a dead pointer.
    internalTimer.stopTimer();
    masterReference.clear();
}

bool ScriptingObjects::TimerObject::isTimerRunning() const
{
    return internalTimer.isTimerRunning();
}

int ScriptingObjects::TimerObject::getTimerInterval() const
{
    return internalTimer.getTimerInterval();
}

void ScriptingObjects::TimerObject::startTimer(int milliseconds)
{
    // 10 throws and 11 passes. The throw comes first, so a running timer keeps its period and
    // counter.
    if (milliseconds <= 10)
        throw juce::String("Go easy on the timer");

    internalTimer.startTimer(milliseconds);
    resetCounter();
}

void ScriptingObjects::TimerObject::stopTimer()
{
    internalTimer.stopTimer();
}

void ScriptingObjects::TimerObject::setTimerCallback(const juce::var& f)
{
    // The holder is fully set up before the swap, so a tick cannot pick up a half-configured one.
    auto next = std::make_shared<WeakCallbackHolder>(getScriptProcessor(), this, f, 0);
    next->retainFunction();
    next->setThisObject(this);
    next->registerCallSource(this, "onTimerCallback");

    {
        const juce::SpinLock::ScopedLockType sl(callbackLock);
        std::swap(callback, next);
    }

    // the old holder goes here, outside the lock
}

std::shared_ptr<WeakCallbackHolder> ScriptingObjects::TimerObject::getCallback() const
{
    const juce::SpinLock::ScopedLockType sl(callbackLock);
    return callback;
}

void ScriptingObjects::TimerObject::tick()
{
    // The copy keeps the holder alive through the call even if the script replaces it meanwhile.
    const auto cb = getCallback();

    if (cb != nullptr && *cb)
        cb->call(nullptr, 0);
    else
        internalTimer.stopTimer();
}

void ScriptingObjects::TimerObject::resetCounter()
{
    counterStart.store(juce::Time::getMillisecondCounter(), std::memory_order_relaxed);
}

int ScriptingObjects::TimerObject::getMilliSecondsSinceCounterReset() const
{
    // Unsigned subtraction survives the counter's wrap: a start of 4294967290 and a present value
    // of 10 give 16.
    return static_cast<int>(juce::Time::getMillisecondCounter() - counterStart.load(std::memory_order_relaxed));
}

} // namespace runa

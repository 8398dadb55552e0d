/*
 * Implements statements that change something when a script block is entered and undo it when the
 * block is left. The owning block hands the same RunState to enter() and then leave(), so
 * everything needed for the undo travels in that state rather than in the statement, which is
 * const while it runs. The setter, suspender, bypasser and locker mark the state only once there
 * is something to undo, and their leave() does nothing without that mark. The debugging kinds have
 * an empty leave(): they evaluate, count or compare on entry, or do nothing.
 */
#include "scripting/interpreter/ScopedBlockStatement.h"

#include "frontend/MainController.h"
#include "scripting/interpreter/VarKind.h"
#include "scripting/objects/JavascriptThreadPool.h"
#include "scripting/objects/ScriptingObject.h"

namespace runa
{

using RootObject = RunaJavascriptEngine::RootObject;

RootObject::ScopedBlockStatement::ScopedBlockStatement(const SourcePosition& position) noexcept : Statement(position) {}

RootObject::ScopedBlockStatement::~ScopedBlockStatement() = default;

// The RunState dies with this call and leave() is not called, so the effect outlasts the
// statement: a setter used as an if branch changes its target for good. The condition is evaluated
// once, and a false one skips enter() altogether.
RootObject::StatementResult RootObject::ScopedBlockStatement::execute(const EvaluationScope& scope, juce::var*) const
{
    RunState state;
    state.active = condition == nullptr || VarKind::isTrue(condition->evaluate(scope));

    if (state.active)
        enter(scope, state);

    return completed;
}

//==============================================================================
RootObject::ScopedSetter::ScopedSetter(const SourcePosition& position) noexcept : ScopedBlockStatement(position) {}

void RootObject::ScopedSetter::enter(const EvaluationScope& scope, RunState& state) const
{
    // The old value must be read before the store. With x at 1 and a value expression of x + 1, 1
    // is saved, 2 is stored, and leave() puts 1 back.
    state.savedValue = target->evaluate(scope);
    // Set before the new value is evaluated, so if that evaluation or the store throws, leave()
    // still writes the saved value back.
    state.entered = true;
    target->store(scope, value->evaluate(scope));
}

void RootObject::ScopedSetter::leave(const EvaluationScope& scope, RunState& state) const
{
    if (state.entered)
        target->store(scope, state.savedValue);
}

//==============================================================================
RootObject::ScopedSuspender::ScopedSuspender(const SourcePosition& position, const juce::String& description) noexcept
    : ScopedBlockStatement(position), suspensionDescription(description)
{
}

void RootObject::ScopedSuspender::enter(const EvaluationScope& scope, RunState& state) const
{
    // A root without a controller has no dispatch to suspend.
    auto* mc = scope.root != nullptr ? scope.root->mainController : nullptr;
    // Remembering the controller lets leave() resume exactly the one suspended here without
    // looking it up through the scope again.
    state.lockedObject = mc;
    state.entered = mc != nullptr;

    if (mc != nullptr)
        mc->getRootDispatcher().setState(dispatch::HashedPath(), dispatch::State::Suspended);
}

void RootObject::ScopedSuspender::leave(const EvaluationScope&, RunState& state) const
{
    if (state.entered)
        static_cast<MainController*>(state.lockedObject)
            ->getRootDispatcher()
            .setState(dispatch::HashedPath(), dispatch::State::Running);
}

//==============================================================================
RootObject::ScopedBypasser::ScopedBypasser(const SourcePosition& position, ExpPtr broadcasterExpression) noexcept
    : ScopedBlockStatement(position), broadcaster(std::move(broadcasterExpression))
{
}

void RootObject::ScopedBypasser::enter(const EvaluationScope& scope, RunState& state) const
{
    // The evaluated object is kept, not just tested, so leave() reaches the same broadcaster
    // without evaluating the expression a second time.
    state.savedValue = broadcaster->evaluate(scope);

    auto* b = dynamic_cast<ScopedBypassable*>(state.savedValue.getObject());

    // Raised before entered is set, so leave() has nothing to restore. The code below dereferences
    // b and relies on throwError() not returning.
    if (b == nullptr)
        throwError("expression is not a broadcaster");

    state.previousFlag = b->isBypassedForScope();
    state.entered = true;
    b->setBypassedForScope(true);
}

// Restores the earlier flag instead of clearing it, which makes nesting work. If two blocks bypass
// one broadcaster, the inner saves true and the outer false; leaving the inner keeps it bypassed,
// and only leaving the outer clears the flag and resends.
void RootObject::ScopedBypasser::leave(const EvaluationScope&, RunState& state) const
{
    if (!state.entered)
        return;

    if (auto* b = dynamic_cast<ScopedBypassable*>(state.savedValue.getObject()))
    {
        b->setBypassedForScope(state.previousFlag);

        if (!state.previousFlag)
            b->resendAfterScope();
    }

    // Drops this run's reference to the broadcaster now rather than when the state is destroyed.
    state.savedValue = juce::var();
}

//==============================================================================
RootObject::ScopedLocker::ScopedLocker(const SourcePosition& position, int typeOfLock) noexcept
    : ScopedBlockStatement(position), lockType(typeOfLock)
{
}

// Overrides the base version so that neither the condition nor enter() runs.
RootObject::StatementResult RootObject::ScopedLocker::execute(const EvaluationScope&, juce::var*) const
{
    return completed;
}

// Turns a lock number into text for the error message in enter(); a number outside the enum gives
// an empty string.
juce::String RootObject::ScopedLocker::getLockName(int type)
{
    switch (type)
    {
    case MessageLock:
        return "MessageLock";
    case ScriptLock:
        return "ScriptLock";
    case SampleLock:
        return "SampleLock";
    case IteratorLock:
        return "IteratorLock";
    case AudioLock:
        return "AudioLock";
    default:
        return {};
    }
}

void RootObject::ScopedLocker::enter(const EvaluationScope& scope, RunState& state) const
{
    // Cleared first because each early return below depends on leave() seeing taken as false.
    state.taken = false;
    state.lockedObject = nullptr;

    auto* mc = scope.root != nullptr ? scope.root->mainController : nullptr;

    // Without a controller, or for a number that names no lock, there is no
    // lock to take.
    if (mc == nullptr || !juce::isPositiveAndBelow(lockType, static_cast<int>(numLockTypes)))
        return;

    // The number passes through unchanged, 0 to 4 after the range check, so LockType and
    // LockHelpers::Type have to keep the same numbering.
    const auto type = static_cast<LockHelpers::Type>(lockType);

    // A lock the thread holds already is neither taken nor released here;
    // the message lock is always left to the getter, which refuses it.
    if (lockType != MessageLock && LockHelpers::callerHoldsLock(mc, type))
        return;

    juce::CriticalSection* lock = nullptr;

    // Only the lookup is guarded. A refusal becomes a script error while taken is still false, so
    // leave() will not release a lock that was never entered.
    try
    {
        lock = &mc->getLockChecked(type);
    }
    catch (const LockHelpers::BadLockException& e)
    {
        throwError("Error at acquiring " + getLockName(e.lockType) + ": " + LockHelpers::getReasonName(e.reason));
    }

    // Blocks until the lock is free; the state is marked only afterwards, when this thread really
    // owns it.
    lock->enter();
    state.lockedObject = lock;
    state.taken = true;
    state.entered = true;
}

// Must run on the thread that called enter(), since a critical section belongs to its thread. With
// lock 1 nested inside lock 1, the inner run finds it held and returns early here, so the outer
// run alone releases it and notifies the pool, after the release.
void RootObject::ScopedLocker::leave(const EvaluationScope& scope, RunState& state) const
{
    if (!state.taken)
        return;

    static_cast<juce::CriticalSection*>(state.lockedObject)->exit();
    state.taken = false;
    state.lockedObject = nullptr;

    // Jobs queued while the script held lock 1 may run now.
    if (lockType == ScriptLock)
        if (auto* mc = scope.root != nullptr ? scope.root->mainController : nullptr)
            mc->getJavascriptThreadPool().notify();
}

//==============================================================================
RootObject::ScopedTracer::ScopedTracer(const SourcePosition& position, const juce::String& text,
                                       const juce::String& gotoText) noexcept
    : ScopedBlockStatement(position), traceText(text), gotoLocation(gotoText)
{
}

RootObject::ScopedDumper::ScopedDumper(const SourcePosition& position) noexcept : ScopedBlockStatement(position) {}

// Evaluates the expressions in order and discards the results; side effects and errors of the
// expressions still happen.
void RootObject::ScopedDumper::enter(const EvaluationScope& scope, RunState&) const
{
    for (auto* e : expressions)
        e->evaluate(scope);
}

RootObject::ScopedNoop::ScopedNoop(const SourcePosition& position) noexcept : ScopedBlockStatement(position) {}

RootObject::ScopedCounter::ScopedCounter(const SourcePosition& position, const juce::String& text) noexcept
    : ScopedBlockStatement(position), counterText(text)
{
}

void RootObject::ScopedCounter::enter(const EvaluationScope&, RunState&) const
{
    // Atomic because threads running the same block share this statement; relaxed order is enough,
    // as no other data is published through the count.
    counter.fetch_add(1, std::memory_order_relaxed);
}

RootObject::ScopedProfiler::ScopedProfiler(const SourcePosition& position, const juce::String& text) noexcept
    : ScopedBlockStatement(position), profileText(text)
{
}

void RootObject::ScopedProfiler::enter(const EvaluationScope&, RunState& state) const
{
    state.startTime = juce::Time::getMillisecondCounter();
}

RootObject::ScopedPrinter::ScopedPrinter(const SourcePosition& position, const juce::String& text) noexcept
    : ScopedBlockStatement(position), enterText("enter " + text), exitText("exit " + text)
{
}

RootObject::ScopedBefore::ScopedBefore(const SourcePosition& position) noexcept : ScopedBlockStatement(position) {}

void RootObject::ScopedBefore::enter(const EvaluationScope& scope, RunState&) const
{
    const auto e = expected->evaluate(scope);
    const auto a = actual->evaluate(scope);

    // juce::var compares across types, so 1 and "1" count as equal. A mismatch does not stop the
    // block.
    if (e != a)
    {
        // Composed as the assertion text; it is shown nowhere.
        const auto message = "assert before failed. Expected: " + e.toString() + ", actual: " + a.toString();
        juce::ignoreUnused(message);
    }
}

RootObject::ScopedAfter::ScopedAfter(const SourcePosition& position) noexcept : ScopedBlockStatement(position) {}

} // namespace runa

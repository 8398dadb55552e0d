/*
 * Lets a script ask which thread it runs on, query the engine's locks and have a function called
 * once voices are killed. The constructor publishes the thread constants and registers the static
 * functions of a wrapper struct, which turn script values into integers and forward to the
 * methods. Answers about the running engine come from the main controller's kill state handler,
 * reached through the script processor. Threads and locks share one set of integers on the script
 * side, converted from and to ThreadRole by two small helpers. Without a processor the member
 * queries fall back to a fixed answer instead of failing.
 */
#include "scripting/api/Threads.h"

#include "frontend/KillStateHandler.h"
#include "frontend/LockHelpers.h"
#include "scripting/interpreter/VarKind.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "scripting/objects/WeakCallbackHolder.h"

namespace runa
{

namespace threads_api_cpp
{
struct Wrapper
{
    using T = ScriptingApi::Threads;

    // The cast is unchecked, so these functions may only be called with the Threads object that
    // registered them.
    static T& self(ApiClass* o) { return *static_cast<T*>(o); }

    static juce::var getCurrentThread(ApiClass* o) { return self(o).getCurrentThread(); }
    static juce::var getCurrentThreadName(ApiClass* o) { return self(o).getCurrentThreadName(); }
    static juce::var isAudioRunning(ApiClass* o) { return self(o).isAudioRunning(); }
    static juce::var isCurrentlyExporting(ApiClass* o) { return self(o).isCurrentlyExporting(); }

    static juce::var isLockedByCurrentThread(ApiClass* o, juce::var kind)
    {
        return self(o).isLockedByCurrentThread(VarKind::toInt(kind));
    }

    // Takes no object: the answer depends on the kind alone, so it needs no script processor.
    static juce::var getLockerThread(ApiClass*, juce::var kind) { return T::getLockerThread(VarKind::toInt(kind)); }
    static juce::var isLocked(ApiClass*, juce::var kind) { return T::isLocked(VarKind::toInt(kind)); }
    static juce::var killVoicesAndCall(ApiClass* o, juce::var f) { return self(o).killVoicesAndCall(f); }
    static juce::var toString(ApiClass*, juce::var kind) { return T::toString(VarKind::toInt(kind)); }
};
} // namespace threads_api_cpp

// The 6 passed to ApiClass equals the number of constants added below; keep the two in step.
ScriptingApi::Threads::Threads(ProcessorWithScriptingContent* p) : ScriptingObject(p), ApiClass(6)
{
    addConstant("Audio", Audio);
    addConstant("Scripting", Scripting);
    addConstant("Loading", Loading);
    addConstant("UI", UI);
    addConstant("Unknown", Unknown);
    addConstant("Free", Free);

    using W = threads_api_cpp::Wrapper;
    addFunction(RUNA_API_NAME("getCurrentThread"), W::getCurrentThread);
    addFunction(RUNA_API_NAME("getCurrentThreadName"), W::getCurrentThreadName);
    addFunction(RUNA_API_NAME("isAudioRunning"), W::isAudioRunning);
    addFunction(RUNA_API_NAME("isCurrentlyExporting"), W::isCurrentlyExporting);
    addFunction(RUNA_API_NAME("isLockedByCurrentThread"), W::isLockedByCurrentThread);
    addFunction(RUNA_API_NAME("getLockerThread"), W::getLockerThread);
    addFunction(RUNA_API_NAME("isLocked"), W::isLocked);
    addFunction(RUNA_API_NAME("killVoicesAndCall"), W::killVoicesAndCall);
    addFunction(RUNA_API_NAME("toString"), W::toString);
}

ScriptingApi::Threads::~Threads() = default;

int ScriptingApi::Threads::toThreadKind(ThreadRole role) noexcept
{
    return MainController::KillStateHandler::getLockTypeForThread(role);
}

ThreadRole ScriptingApi::Threads::toThreadRole(int kind) noexcept
{
    return MainController::KillStateHandler::getThreadForLockType(kind);
}

juce::String ScriptingApi::Threads::toString(int kind)
{
    switch (kind)
    {
    case UI:
        return "Message Thread";
    case Scripting:
        return "Scripting Thread";
    case Loading:
        return "Sample Thread";
    // A bare number because this kind is not among the constants offered to scripts.
    case 3:
        return "Iterator Thread (never used)";
    case Audio:
        return "Audio Thread";
    case Free:
        return "Free (unlocked)";
    default:
        return "Unknown Thread";
    }
}

int ScriptingApi::Threads::getCurrentThread() const
{
    auto* p = getProcessor();

    if (p == nullptr)
        return Unknown;

    const auto role = p->getMainController()->getKillStateHandler().getCurrentThread();

    // Only the listed roles are converted. Role 5 and values above 7 skip the conversion and give
    // -1.
    switch (static_cast<int>(role))
    {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
    case 7:
        return toThreadKind(role);
    default:
        return -1;
    }
}

bool ScriptingApi::Threads::isAudioRunning() const
{
    auto* p = getProcessor();
    // False also when there is no processor, so it does not prove that audio has stopped.
    return p != nullptr && p->getMainController()->getKillStateHandler().isAudioRunning();
}

bool ScriptingApi::Threads::isCurrentlyExporting() const
{
    auto* p = getProcessor();
    return p != nullptr && p->getMainController()->getKillStateHandler().isCurrentlyExporting();
}

bool ScriptingApi::Threads::isLockedByCurrentThread(int lockKind) const
{
    auto* p = getProcessor();

    // The range is checked before the cast, so -1 or numLockTypes itself gives false and never
    // becomes an invalid lock type.
    if (p == nullptr || lockKind < 0 || lockKind >= static_cast<int>(LockHelpers::Type::numLockTypes))
        return false;

    return p->getMainController()->getKillStateHandler().isLockedByCurrentThread(
        static_cast<LockHelpers::Type>(lockKind));
}

bool ScriptingApi::Threads::killVoicesAndCall(const juce::var& functionToExecute)
{
    auto* p = getProcessor();

    if (p == nullptr)
        return false;

    // The callback is set up for 0 arguments, matching the empty call in the task below.
    WeakCallbackHolder holder(getScriptProcessor(), this, functionToExecute, 0);

    if (!holder)
        return false;

    // the call may come later, after the value handed in is gone
    holder.retainFunction();

    // The holder is captured by copy, since this function's local one may be gone when the task
    // runs; mutable lets the task call through its own copy.
    auto task = [holder](Processor* target) mutable
    {
        // a compile replaces the engine under this lock, so it stays alive
        // from the check to the end of the call
        const LockHelpers::SafeLock sl(target->getMainController(), LockHelpers::Type::ScriptLock);

        // Without the lock the engine could be replaced during the call, so the function is not
        // called and the task reports aborted.
        if (sl.isRefused())
            return SafeFunctionCall::aborted;

        // Tested again because the callback may have become invalid since the check above; the
        // task then still reports done.
        if (holder)
            holder.callSync(nullptr, 0);

        return SafeFunctionCall::done;
    };

    // Passes on the handler's result for the request, with the sample loading thread as the one to
    // run the task.
    return p->getMainController()->getKillStateHandler().killVoicesAndCall(p, task, ThreadRole::SampleLoadingThread);
}

} // namespace runa

#include "frontend/LockHelpers.h"

#include "frontend/KillStateHandler.h"
#include "frontend/MainController.h"

#include <juce_events/juce_events.h>

namespace runa
{

namespace lockhelpers_detail
{
bool isMessageThreadNow()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->isThisTheMessageThread();
}

/** Whether the caller holds the message manager lock in a role other than the
    message thread's. A thread of no engine role that holds it (a host thread
    calling in under the lock) counts as the message thread: the message
    thread is blocked for its call. */
bool holdsMessageManagerLockInOtherRole(MainController* mc)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    if (mm == nullptr || mm->isThisTheMessageThread() || !mm->currentThreadHasLockedMessageManager())
        return false;

    return mc == nullptr || mc->getKillStateHandler().getCurrentThread() != ThreadRole::MessageThread;
}
} // namespace lockhelpers_detail

juce::String LockHelpers::BadLockException::getErrorMessage() const
{
    return "Error at acquiring " + getLockName(lockType) + ": " + getReasonName(reason);
}

juce::String LockHelpers::getLockName(int lockType)
{
    switch (lockType)
    {
    case 0:
        return "MessageLock";
    case 1:
        return "ScriptLock";
    case 2:
        return "SampleLock";
    case 3:
        return "IteratorLock";
    case 4:
        return "AudioLock";
    default:
        return {};
    }
}

juce::String LockHelpers::getReasonName(int reason)
{
    switch (reason)
    {
    case 0:
        return "LockedBySameThread";
    case 1:
        return "WhyULockMessageThread";
    case 2:
        return "MessageThreadIsLocked";
    case 3:
        return "PossibleDeadlock";
    case 4:
        return "SampleLockWhileIterating";
    default:
        return {};
    }
}

bool LockHelpers::callerHoldsLock(MainController* mc, Type t)
{
    if (t == Type::MessageLock)
        return juce::MessageManager::existsAndIsLockedByCurrentThread();

    if (mc == nullptr)
        return false;

    return mc->getKillStateHandler().isLockedByCurrentThread(t);
}

juce::CriticalSection& LockHelpers::checkLockOrder(MainController* mc, Type t)
{
    using Reason = BadLockException::Reason;

    if (callerHoldsLock(mc, t))
        throw BadLockException(t, Reason::LockedBySameThread);

    if (t == Type::MessageLock)
        throw BadLockException(Type::MessageLock, Reason::WhyULockMessageThread);

    if (lockhelpers_detail::holdsMessageManagerLockInOtherRole(mc))
        throw BadLockException(t, Reason::MessageThreadIsLocked);

    if (mc == nullptr || static_cast<int>(t) < 0 || t >= Type::numLockTypes)
    {
        jassertfalse;
        throw BadLockException(static_cast<int>(t), static_cast<int>(Reason::PossibleDeadlock));
    }

    const auto& ksh = mc->getKillStateHandler();

    if (t == Type::IteratorLock)
    {
        // the audio lock may be held while iterating, the sample lock not
        if (ksh.isLockedByCurrentThread(Type::SampleLock))
            throw BadLockException(Type::IteratorLock, Reason::SampleLockWhileIterating);
    }
    else if (ksh.holdsHigherLock(t))
    {
        throw BadLockException(t, Reason::PossibleDeadlock);
    }

    return mc->getLockUnchecked(t);
}

void* LockHelpers::currentThreadIdentity()
{
    if (lockhelpers_detail::isMessageThreadNow())
        return juce::MessageManager::getInstanceWithoutCreating();

    return juce::Thread::getCurrentThreadId();
}

LockHelpers::SafeLock::SafeLock(MainController* mc_, Type t, bool shouldLock) : mc(mc_), type(t)
{
    if (!shouldLock || mc == nullptr)
        return;

    auto& ksh = mc->getKillStateHandler();

    if (t != Type::MessageLock && ksh.isLockedByCurrentThread(t))
    {
        alreadyOwned = true;
        return;
    }

    try
    {
        section = &checkLockOrder(mc, t);
    }
    catch (const BadLockException& e)
    {
        section = nullptr;

        // the message thread asking for the message lock already has it
        if (e.reason == static_cast<int>(BadLockException::Reason::LockedBySameThread))
        {
            alreadyOwned = true;
            return;
        }

        // taking it could deadlock: nothing is taken and the caller is told
        refusedReason = e.reason;
        ksh.reportLockViolation(e.lockType, e.reason);
        DBG(e.getErrorMessage());
        return;
    }

    section->enter();
    ksh.setLockOwner(t, ksh.getCurrentThread());
    holds = true;
}

LockHelpers::SafeLock::~SafeLock()
{
    if (!holds)
        return;

    mc->getKillStateHandler().setLockOwner(type, ThreadRole::Free);
    section->exit();
}

} // namespace runa

#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace runa
{

class MainController;

/** The main controller's numbered locks and the one scoped way to take them.

    The locks must be taken in the order script, sample, audio; the iterator
    lock may be taken inside the audio lock but never inside the sample lock.
    The kill-state handler records the owner of each lock (the role of the
    holding thread and its id), so a lock its owner asks for again is not
    taken twice and an acquisition against the order is refused instead of
    risking a deadlock.
*/
struct LockHelpers
{
    /** The numbered locks. */
    enum class Type : int
    {
        MessageLock = 0,  ///< the toolkit's message manager lock; never taken here
        ScriptLock = 1,   ///< the script thread pool's lock
        SampleLock = 2,   ///< the sample manager's lock
        IteratorLock = 3, ///< held while module lists are walked
        AudioLock = 4,    ///< held while the master chain renders or the tree changes
        numLockTypes = 5
    };

    /** Thrown when an acquisition breaks the rules. */
    struct BadLockException
    {
        enum class Reason : int
        {
            LockedBySameThread = 0,       ///< the caller already holds this lock
            WhyULockMessageThread = 1,    ///< the message lock was requested
            MessageThreadIsLocked = 2,    ///< a worker or audio thread holds the message manager lock
            PossibleDeadlock = 3,         ///< the caller holds a lock with a higher number
            SampleLockWhileIterating = 4, ///< the iterator lock was requested inside the sample lock
            numReasons = 5
        };

        BadLockException(Type t, Reason r) noexcept : lockType(static_cast<int>(t)), reason(static_cast<int>(r)) {}
        BadLockException(int t, int r) noexcept : lockType(t), reason(r) {}

        /** "Error at acquiring " + lock name + ": " + reason name. */
        juce::String getErrorMessage() const;

        int lockType;
        int reason;
    };

    /** "MessageLock" ... "AudioLock"; empty for any other number. */
    static juce::String getLockName(int lockType);

    /** "LockedBySameThread" ... "SampleLockWhileIterating"; empty for any other number. */
    static juce::String getReasonName(int reason);

    /** The critical section behind the lock, or throws BadLockException when
        taking it now would break the rules (see the controller's guarded getter). */
    static juce::CriticalSection& checkLockOrder(MainController* mc, Type t);

    /** For the message lock whether the caller is the message thread or holds
        the message manager lock; for the others whether the caller owns it. */
    static bool callerHoldsLock(MainController* mc, Type t);

    /** An identity of the calling thread: the message manager instance on the
        message thread, the OS thread id elsewhere. */
    static void* currentThreadIdentity();

    /** Takes one numbered lock for its scope.

        Takes nothing when shouldLock is false, when the calling thread already
        owns the lock, or when the acquisition breaks the lock order. A
        refusal throws nothing: it is reported to the kill-state handler and
        isRefused() answers true, and the guarded work must then not run (it
        would run without the lock). Ownership is recorded per thread, so a
        second thread of the owner's role waits for the lock like any other.
    */
    class SafeLock
    {
    public:
        SafeLock(MainController* mc, Type t, bool shouldLock = true);
        ~SafeLock();

        /** Whether this scope took the lock (and frees it at its end). */
        bool holdsLock() const noexcept { return holds; }

        /** Whether the guarded work may assume the lock: taken here or already owned. */
        bool isOwnedByCaller() const noexcept { return holds || alreadyOwned; }

        /** The lock was asked for and refused: skip the guarded work. */
        bool isRefused() const noexcept { return refusedReason >= 0; }

        /** The BadLockException reason of the refusal, -1 when none. */
        int getRefusedReason() const noexcept { return refusedReason; }

        SafeLock(const SafeLock&) = delete;
        SafeLock& operator=(const SafeLock&) = delete;

    private:
        MainController* mc;
        Type type;
        bool holds = false;
        bool alreadyOwned = false;
        int refusedReason = -1;
        juce::CriticalSection* section = nullptr;
    };
};

} // namespace runa

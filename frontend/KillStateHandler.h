#pragma once

#include "core/threads/ReadWriteSpinLock.h"
#include "frontend/DummyAudioGuard.h"
#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "modules/core/Processor.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace runa
{

/** The role of a thread as the kill-state handler classifies it. */
enum class ThreadRole : int
{
    MessageThread = 0,
    SampleLoadingThread = 1,
    AudioThread = 2,
    ScriptingThread = 4,
    UnknownThread = 6,
    Free = 7 ///< not a thread: marks a lock that nobody owns
};

/** The controller's record of which thread is which and whether the audio
    engine may run.

    Once per audio block stepKillState() moves the engine state: a block with
    an outstanding suspension ticket fades out, the blocks after it are
    silent, and the block after the last ticket's return fades in.
    killVoicesAndCall() runs work that must not run while audio plays on its
    target thread once the engine is suspended, or queues it for that thread.
*/
class MainController::KillStateHandler : public DummyAudioGuard::Handler
{
public:
    enum class State : int
    {
        Uninitialised = 0,
        Running = 2,
        FadingOut = 3,
        FadingIn = 4,
        Suspended = 5,
        PendingShutdown = 7,
        ShutdownComplete = 8
    };

    /** Operation codes of the audio-thread guard. */
    enum GuardOperation
    {
        ProcessorInsertion = 7,
        ProcessorDestructor = 8,
        ValueTreeOperation = 9,
        SampleCreation = 10,
        SampleDeletion = 11,
        IteratorCreation = 12,
        ScriptCompilation = 13
    };

    static constexpr int NumTicketSlots = 4096;

    /** Outstanding tickets the table holds; a request past it is refused. */
    static constexpr int MaxTickets = NumTicketSlots - 1;
    static constexpr int MaxAudioThreads = 31;
    static constexpr int WaitSliceMilliseconds = 20;

    explicit KillStateHandler(MainController& mc);
    ~KillStateHandler() override;

    //==========================================================================
    // Thread roles.

    /** The role of the calling thread: a registered audio thread, the sample
        loading thread, the scripting thread, the message thread (only while a
        message manager exists; any other thread holding the message manager
        lock counts as it) or an unknown thread. */
    ThreadRole getCurrentThread() const noexcept;

    /** Role to the number scripts use: message 0, scripting 1, sample loading
        2, audio (and 3) 4, free 6, anything else 5. */
    static int getLockTypeForThread(ThreadRole role) noexcept;

    /** Number to role: 0 message, 1 scripting, 2 sample loading, 4 audio,
        6 free, anything else unknown. */
    static ThreadRole getThreadForLockType(int lockType) noexcept;

    /** Off the message thread: adds (or removes) the calling thread to (from)
        the audio threads. At most 31 audio threads are recognised. */
    void registerAudioThread();
    void unregisterAudioThread();

    int getNumAudioThreads() const noexcept { return numAudioThreads.load(); }

    /** Replaces the export thread (0 for none) in the audio threads. */
    void setExportThread(juce::Thread::ThreadID newExportThread);
    bool isCurrentlyExporting() const noexcept { return exportThreadId.load() != nullptr; }

    /** Whether the calling thread is the export thread. */
    bool isExportThread() const noexcept
    {
        const auto id = exportThreadId.load();
        return id != nullptr && id == juce::Thread::getCurrentThreadId();
    }

    /** The controller stores the script thread's id once it started it. */
    void setScriptingThread(juce::Thread::ThreadID id) noexcept { scriptingThreadId.store(id); }

    //==========================================================================
    // Lock owners (the locks themselves are the controller's).

    /** The role that holds the lock, Free when nobody does. */
    ThreadRole getLockOwner(LockHelpers::Type t) const noexcept;

    /** Whether the calling thread holds the lock (its role and its thread). */
    bool isLockedByCurrentThread(LockHelpers::Type t) const noexcept;

    /** Whether the calling thread holds any lock numbered above t. */
    bool holdsHigherLock(LockHelpers::Type t) const noexcept;

    /** Records the calling thread as the owner; Free clears the record. */
    void setLockOwner(LockHelpers::Type t, ThreadRole role) noexcept;

    //==========================================================================
    // Engine state.

    State getState() const noexcept { return static_cast<State>(state.load()); }

    bool isInitialised() const noexcept { return initialised.load(); }

    /** Initialised, no host restore and not shut down: only then are tickets taken. */
    bool isActive() const noexcept;

    /** Initialised, not restoring and Running, FadingOut or FadingIn. */
    bool isAudioRunning() const noexcept;

    /** Not Running and no export thread: sound generators start no voices. */
    bool voiceStartsBlocked() const noexcept;

    /** Voices are being killed: past the first block, not Running and no
        export holds the suspension. Sound generators then handle only
        all-notes-off events. */
    bool isKillingVoices() const noexcept;

    /** Set around a host state restore (ScopedRestore sets it): blocks are
        silent and kill-voices-then-call runs its function at once. */
    void setRestoringState(bool isRestoring) noexcept { restoringState.store(isRestoring); }
    bool isRestoringState() const noexcept { return restoringState.load(); }

    //==========================================================================
    // Host state restores.

    /** Keeps the engine silent around a host state restore made on the
        calling thread, and starts its voices afresh after it.

        The constructor takes a ticket and, while blocks keep arriving, waits
        for the engine to fade out and suspend (a host that restores between
        blocks, or has stopped them, is not waited for); then it sets the
        "restoring" flag. The destructor clears the flag, resets the master
        chain's voices and returns the ticket, so that the engine fades back
        in with them started afresh. When no block has faded out yet, the
        reset goes to the loading thread instead, whose job keeps the engine
        suspended until it has run: the old voices fade out first. A restore
        made before the first block, on an audio thread, inside another
        restore or once shutdown began only sets the flag.
    */
    class ScopedRestore
    {
    public:
        explicit ScopedRestore(KillStateHandler& handler);
        ~ScopedRestore();

    private:
        /** Under the audio lock: the master chain's voices start afresh.
            False when this thread may not take the lock. */
        static bool resetVoices(MainController& mc);

        KillStateHandler& handler;
        const bool wasRestoring;
        uint16_t ticket = 0;

        // counts the restore as pending until its voice reset is done
        std::shared_ptr<void> pending;

        JUCE_DECLARE_NON_COPYABLE(ScopedRestore)
    };

    /** Restores whose voice reset has not run yet. */
    int getNumPendingRestores() const noexcept { return numPendingRestores.load(); }

    /** For offline blocks, before they start: waits while a restore keeps
        the engine silent (the flag is set, or the engine is suspended until
        the restore's voice reset), for at most maxOfflineRestoreWaitMs, so
        that an offline render sounds the same however long the restore takes. */
    void waitForRestoreBeforeOfflineBlock() const noexcept;

    static constexpr int maxOfflineRestoreWaitMs = 5000;

    /** How long a restore waits for the engine to fade out at most, and how
        long without a block (at least, and in host blocks) it takes as
        blocks having stopped. */
    static constexpr int maxRestoreFadeWaitMs = 2000;
    static constexpr double minRestoreQuietMs = 20.0;
    static constexpr int restoreQuietBlocks = 4;

    void setAudioThreadGuardEnabled(bool shouldBeEnabled) noexcept { audioThreadGuardEnabled.store(shouldBeEnabled); }

    //==========================================================================
    // Tickets.

    /** Numbers run 1 to 65535 and wrap; 0 is never issued. With MaxTickets
        outstanding the request is refused and answers 0 (no ticket). */
    uint16_t requestNewTicket();

    /** True when the ticket was outstanding. */
    bool returnTicket(uint16_t ticket);

    /** Whether no ticket is outstanding; false while another thread changes
        the tickets. Never waits. */
    bool allTicketsReturned() const noexcept;

    int getNumTickets() const noexcept { return numTickets.load(); }

    //==========================================================================
    // The per-block step and suspension.

    /** Called at the start of every block on the thread that renders it. */
    void stepKillState();

    /** Waits in 20 ms slices until the engine no longer runs; only the
        scripting and the sample-loading thread may wait. timeoutMs null means
        1000 ms; on success it receives the milliseconds waited. A waiting
        thread that is told to exit gives up at once. */
    bool waitForSuspension(int* timeoutMs = nullptr);

    /** Runs f with p on the target thread once the engine is suspended.

        Runs it at once (and returns true) when no suspension is needed or
        possible; on the scripting or loading thread while audio runs it
        suspends, runs and returns true. It returns false when f did not run
        here: queued for the sample-loading thread or as a compile job of
        the script thread pool (for a module with a script side), dropped
        for any other target, or skipped
        because no ticket was left or the engine did not reach silence in
        time.
    */
    bool killVoicesAndCall(Processor* p, const SafeFunctionCall::Function& f, ThreadRole targetThread);

    /** The plug-in processor's destructor calls it. */
    void setPendingShutdown();

    /** Under the audio lock: resets the voices and marks the engine shut down.
        The application's message loop is only asked to stop when
        setQuitsApplicationOnShutdown(true) was called: a plug-in shares the
        host's loop and must never stop it. */
    void shutdownEngine();

    /** Off by default; a standalone application that owns its message loop
        switches it on to quit once the engine is shut down. */
    void setQuitsApplicationOnShutdown(bool shouldQuit) noexcept { quitsApplicationOnShutdown.store(shouldQuit); }
    bool isQuittingApplicationOnShutdown() const noexcept { return quitsApplicationOnShutdown.load(); }

    //==========================================================================
    // Lock-order violations (the scoped locks report the ones they refuse).

    /** Records a refused acquisition; allocates nothing. */
    void reportLockViolation(int lockType, int reason) noexcept;

    int getNumLockViolations() const noexcept { return numLockViolations.load(); }

    /** "Error at acquiring " + lock name + ": " + reason name of the last
        refusal, empty when there was none. */
    juce::String getLastLockViolation() const;

    //==========================================================================
    // The audio-thread guard.

    bool isGuardActive() const override;
    void warn(int operationCode) override;
    juce::String getOperationName(int operationCode) const override;

    /** The report the last warn() composed (empty when the guard is off). */
    juce::String getLastWarning() const;

private:
    bool isAudioThread(juce::Thread::ThreadID id) const noexcept;

    /** The restore's wait for a faded-out engine (see ScopedRestore). */
    void waitForRestoreFadeOut() const;

    double millisecondsSinceLastStep() const noexcept;
    void insertAudioThread(juce::Thread::ThreadID id);
    void removeAudioThread(juce::Thread::ThreadID id);

    std::array<std::atomic<int>, static_cast<size_t>(LockHelpers::Type::numLockTypes)> lockOwners;
    std::array<std::atomic<juce::Thread::ThreadID>, static_cast<size_t>(LockHelpers::Type::numLockTypes)>
        lockOwnerThreads;

    std::atomic<bool> audioThreadGuardEnabled{true};
    std::atomic<bool> initialised{false};
    std::atomic<bool> restoringState{false};

    // guarded by ticketLock
    std::array<uint16_t, NumTicketSlots> tickets{};
    std::atomic<int> numTickets{0};
    uint16_t ticketCounter = 0;
    mutable ReadWriteSpinLock ticketLock;

    std::atomic<int> state{static_cast<int>(State::Uninitialised)};

    // the high-resolution tick count of the last step, 0 before the first
    std::atomic<juce::int64> lastStepTicks{0};

    // restores whose voice reset is still to come
    std::atomic<int> numPendingRestores{0};

    MainController& mc;

    std::atomic<juce::Thread::ThreadID> sampleLoadingThreadId{nullptr};
    std::atomic<juce::Thread::ThreadID> exportThreadId{nullptr};
    std::atomic<juce::Thread::ThreadID> scriptingThreadId{nullptr};

    // Readers scan every slot without a lock; changes go through the flag.
    std::array<std::atomic<juce::Thread::ThreadID>, 32> audioThreadIds;
    std::atomic<int> numAudioThreads{0};
    std::atomic_flag audioThreadWriteFlag = ATOMIC_FLAG_INIT;

    std::atomic<bool> quitsApplicationOnShutdown{false};

    // the last refusal as lock type * 16 + reason, -1 for none
    std::atomic<int> lastLockViolation{-1};
    std::atomic<int> numLockViolations{0};

    juce::CriticalSection warningLock;
    juce::String lastWarning;

    JUCE_DECLARE_NON_COPYABLE(KillStateHandler)
};

} // namespace runa

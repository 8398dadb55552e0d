/*
 * Brings the audio engine to silence and back, so that other threads can change it while no voice
 * sounds. A thread takes a ticket, stepKillState() sees it and moves the state one step per call
 * through fade-out to suspension, and once all tickets are back it moves through fade-in to
 * running. killVoicesAndCall() and ScopedRestore are built on this. Thread roles, found by
 * comparing thread ids, decide who may wait, who runs a function in place and who counts as the
 * owner of a lock. State, ids and counts are atomics, while the ticket table has its own lock.
 */
#include "frontend/KillStateHandler.h"

#include "frontend/LockFreeDispatcher.h"
#include "frontend/SampleManager.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "scripting/objects/JavascriptThreadPool.h"

#include <juce_events/juce_events.h>

#include <limits>

namespace runa
{

namespace killstate_detail
{
constexpr size_t lockIndex(LockHelpers::Type t) noexcept
{
    return static_cast<size_t>(t);
}

// Guards the array accesses by lock type: numLockTypes itself and anything outside the range is
// refused, so lockIndex() is only used on values that passed this check.
bool isValidLockType(LockHelpers::Type t) noexcept
{
    return static_cast<int>(t) >= 0 && t < LockHelpers::Type::numLockTypes;
}

/** Holds a spin flag for a scope (writers of the audio thread set). */
struct ScopedFlag
{
    explicit ScopedFlag(std::atomic_flag& f) noexcept : flag(f)
    {
        // Spins but gives up its time slice at each miss, so a writer that was interrupted while
        // holding the flag can finish.
        while (flag.test_and_set(std::memory_order_acquire))
            juce::Thread::yield();
    }

    ~ScopedFlag() { flag.clear(std::memory_order_release); }

    std::atomic_flag& flag;
};
} // namespace killstate_detail

MainController::KillStateHandler::KillStateHandler(MainController& mc_) : mc(mc_)
{
    for (auto& o : lockOwners)
        o.store(static_cast<int>(ThreadRole::Free));

    for (auto& t : lockOwnerThreads)
        t.store(nullptr);

    for (auto& id : audioThreadIds)
        id.store(nullptr);

    sampleLoadingThreadId.store(mc.getSampleManager().getLoadingThreadId());
}

MainController::KillStateHandler::~KillStateHandler()
{
    for (auto& id : audioThreadIds)
        id.store(nullptr);

    numAudioThreads.store(0);

    // The write lock makes a thread that is changing the ticket table finish before the count is
    // cleared.
    const ReadWriteSpinLock::ScopedWriteLock sl(ticketLock);
    numTickets.store(0);
}

//==============================================================================
ThreadRole MainController::KillStateHandler::getCurrentThread() const noexcept
{
    // The order of the checks decides when a thread fits several roles. Registered audio ids come
    // first, so a thread given to setExportThread() counts as audio thread even if it is the
    // message thread.
    const auto id = juce::Thread::getCurrentThreadId();

    if (isAudioThread(id))
        return ThreadRole::AudioThread;

    if (id == sampleLoadingThreadId.load())
        return ThreadRole::SampleLoadingThread;

    if (id == scriptingThreadId.load())
        return ThreadRole::ScriptingThread;

    // A thread of no engine role that holds the message manager lock (a host
    // thread calling in under it) blocks the message thread for its call and
    // acts as that thread.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating())
        if (mm->isThisTheMessageThread() || mm->currentThreadHasLockedMessageManager())
            return ThreadRole::MessageThread;

    return ThreadRole::UnknownThread;
}

// Translates a role into the number used for it in lock reports; getThreadForLockType() goes the
// other way. The two are not exact inverses: 3 as input gives 4 here, while 3 and 5 both read back
// as UnknownThread.
int MainController::KillStateHandler::getLockTypeForThread(ThreadRole role) noexcept
{
    switch (static_cast<int>(role))
    {
    case static_cast<int>(ThreadRole::MessageThread):
        return 0;
    case static_cast<int>(ThreadRole::ScriptingThread):
        return 1;
    case static_cast<int>(ThreadRole::SampleLoadingThread):
        return 2;
    case static_cast<int>(ThreadRole::AudioThread):
    case 3:
        return 4;
    case static_cast<int>(ThreadRole::Free):
        return 6;
    default:
        return 5;
    }
}

ThreadRole MainController::KillStateHandler::getThreadForLockType(int lockType) noexcept
{
    switch (lockType)
    {
    case 0:
        return ThreadRole::MessageThread;
    case 1:
        return ThreadRole::ScriptingThread;
    case 2:
        return ThreadRole::SampleLoadingThread;
    case 4:
        return ThreadRole::AudioThread;
    case 6:
        return ThreadRole::Free;
    default:
        return ThreadRole::UnknownThread;
    }
}

bool MainController::KillStateHandler::isAudioThread(juce::Thread::ThreadID id) const noexcept
{
    // Empty slots hold null, so a null id would match the first free one and has to be refused.
    // The count spares the scan while no audio thread is registered.
    if (id == nullptr || numAudioThreads.load(std::memory_order_acquire) == 0)
        return false;

    for (const auto& slot : audioThreadIds)
        if (slot.load(std::memory_order_acquire) == id)
            return true;

    return false;
}

// Puts the id into the first empty slot. A null id, an id already there and a full table leave
// everything as it is, without telling the caller.
void MainController::KillStateHandler::insertAudioThread(juce::Thread::ThreadID id)
{
    if (id == nullptr)
        return;

    const killstate_detail::ScopedFlag sf(audioThreadWriteFlag);

    // Checked while the flag is held, so two writers cannot enter the same id twice or both take
    // the last place.
    if (isAudioThread(id) || numAudioThreads.load() >= MaxAudioThreads)
        return;

    // slots are never compacted, so a reader scanning at the same moment
    // cannot miss an id that stays registered
    for (auto& slot : audioThreadIds)
    {
        if (slot.load() == nullptr)
        {
            // The id is stored before the count goes up: a reader that sees the new count also
            // finds the id in its slot.
            slot.store(id, std::memory_order_release);
            numAudioThreads.fetch_add(1, std::memory_order_release);
            return;
        }
    }
}

void MainController::KillStateHandler::removeAudioThread(juce::Thread::ThreadID id)
{
    if (id == nullptr)
        return;

    const killstate_detail::ScopedFlag sf(audioThreadWriteFlag);

    for (auto& slot : audioThreadIds)
    {
        // An id that is not registered matches no slot, so the count only goes down for an id that
        // was really removed.
        if (slot.load() == id)
        {
            slot.store(nullptr, std::memory_order_release);
            numAudioThreads.fetch_sub(1, std::memory_order_release);
            return;
        }
    }
}

void MainController::KillStateHandler::registerAudioThread()
{
    // The message thread is never entered this way, so it keeps its role even when it calls the
    // renderer itself.
    if (getCurrentThread() == ThreadRole::MessageThread)
        return;

    insertAudioThread(juce::Thread::getCurrentThreadId());
}

void MainController::KillStateHandler::unregisterAudioThread()
{
    if (getCurrentThread() == ThreadRole::MessageThread)
        return;

    removeAudioThread(juce::Thread::getCurrentThreadId());
}

void MainController::KillStateHandler::setExportThread(juce::Thread::ThreadID newExportThread)
{
    // The exchange hands back the old id in one step, so each id that was set is removed once by
    // whoever replaces it. Null ends the export; giving the same id twice changes nothing.
    const auto previous = exportThreadId.exchange(newExportThread);

    if (previous == newExportThread)
        return;

    if (previous != nullptr)
        removeAudioThread(previous);

    if (newExportThread != nullptr)
        insertAudioThread(newExportThread);
}

//==============================================================================
ThreadRole MainController::KillStateHandler::getLockOwner(LockHelpers::Type t) const noexcept
{
    if (!killstate_detail::isValidLockType(t))
        return ThreadRole::Free;

    return static_cast<ThreadRole>(lockOwners[killstate_detail::lockIndex(t)].load());
}

bool MainController::KillStateHandler::isLockedByCurrentThread(LockHelpers::Type t) const noexcept
{
    if (!killstate_detail::isValidLockType(t))
        return false;

    const auto owner = static_cast<ThreadRole>(lockOwners[killstate_detail::lockIndex(t)].load());

    if (owner == ThreadRole::Free || owner != getCurrentThread())
        return false;

    // Two threads of one role (two unknown threads, two audio threads) must
    // not both count as the owner: the owner's thread decides.
    return lockOwnerThreads[killstate_detail::lockIndex(t)].load() == juce::Thread::getCurrentThreadId();
}

// Looks at the lock types with a greater enum value than t, which lets a caller keep to the order
// of the types when it takes locks. Holding t itself does not count.
bool MainController::KillStateHandler::holdsHigherLock(LockHelpers::Type t) const noexcept
{
    for (int i = static_cast<int>(t) + 1; i < static_cast<int>(LockHelpers::Type::numLockTypes); ++i)
        if (isLockedByCurrentThread(static_cast<LockHelpers::Type>(i)))
            return true;

    return false;
}

// Has to be called on the thread that takes the lock, because the id stored is that of the caller.
void MainController::KillStateHandler::setLockOwner(LockHelpers::Type t, ThreadRole role) noexcept
{
    if (!killstate_detail::isValidLockType(t))
        return;

    const auto i = killstate_detail::lockIndex(t);

    if (role == ThreadRole::Free)
    {
        // The thread id goes first: from here on isLockedByCurrentThread() is false, even while
        // the role can still be read.
        lockOwnerThreads[i].exchange(nullptr);
        lockOwners[i].exchange(static_cast<int>(ThreadRole::Free));
    }
    else
    {
        // The thread id is written before the role, so a reader that finds the new role does not
        // compare against the id of an earlier owner.
        lockOwnerThreads[i].exchange(juce::Thread::getCurrentThreadId());
        lockOwners[i].exchange(static_cast<int>(role));
    }
}

//==============================================================================
bool MainController::KillStateHandler::isActive() const noexcept
{
    return initialised.load() && !restoringState.load() && getState() != State::ShutdownComplete;
}

// Both fades count as running, since blocks still sound during them. A pending shutdown does not,
// and neither does a restore, whatever the state says.
bool MainController::KillStateHandler::isAudioRunning() const noexcept
{
    if (!initialised.load() || restoringState.load())
        return false;

    const auto s = getState();
    return s == State::Running || s == State::FadingOut || s == State::FadingIn;
}

// The fades block new voices as well, so nothing starts that the suspension would cut off. An
// export lifts the block in every state.
bool MainController::KillStateHandler::voiceStartsBlocked() const noexcept
{
    return getState() != State::Running && !isCurrentlyExporting();
}

bool MainController::KillStateHandler::isKillingVoices() const noexcept
{
    // before the first block no fade runs, so nothing is being killed
    return initialised.load() && voiceStartsBlocked();
}

//==============================================================================
uint16_t MainController::KillStateHandler::requestNewTicket()
{
    const ReadWriteSpinLock::ScopedWriteLock sl(ticketLock);

    const auto n = numTickets.load();

    // a full table refuses: a ticket it cannot hold could not keep the
    // engine suspended
    if (n >= MaxTickets)
        return 0;

    // After 65535 the cast gives 0, which is the sign for failure, so the count goes on at 1.
    auto t = static_cast<uint16_t>(ticketCounter + 1);

    if (t == 0)
        t = 1;

    ticketCounter = t;
    tickets[static_cast<size_t>(n)] = t;
    numTickets.store(n + 1);
    return t;
}

bool MainController::KillStateHandler::returnTicket(uint16_t ticket)
{
    const ReadWriteSpinLock::ScopedWriteLock sl(ticketLock);

    const auto n = numTickets.load();

    for (int i = 0; i < n; ++i)
    {
        if (tickets[static_cast<size_t>(i)] == ticket)
        {
            // The last ticket fills the gap, so the used entries stay together at the front.
            // Returning 5 from {5, 6, 7} leaves {7, 6, 0} and a count of 2. The order of tickets
            // has no meaning.
            const auto last = static_cast<size_t>(n - 1);
            tickets[static_cast<size_t>(i)] = tickets[last];
            tickets[last] = 0;
            numTickets.store(n - 1);
            return true;
        }
    }

    // Not found: a ticket returned twice, or 0, changes nothing.
    return false;
}

// Never waits, so the audio step can call it. A busy lock reads as tickets still out, which makes
// Suspended hold for one more step.
bool MainController::KillStateHandler::allTicketsReturned() const noexcept
{
    // taken, or this thread is the writer: the count is stable for us;
    // another writer at work means a ticket is changing right now
    const ReadWriteSpinLock::ScopedTryReadLock sl(ticketLock);

    if (sl.isLocked())
        return numTickets.load() == 0;

    return false;
}

//==============================================================================
void MainController::KillStateHandler::stepKillState()
{
    // Written before anything else, so that waitForRestoreFadeOut() sees blocks arriving whatever
    // state they find.
    lastStepTicks.store(juce::Time::getHighResolutionTicks(), std::memory_order_relaxed);

    if (getCurrentThread() != ThreadRole::MessageThread)
    {
        // Hosts may call from changing threads, so whichever thread steps is entered unless it
        // acts as the message thread.
        const auto id = juce::Thread::getCurrentThreadId();

        if (!isAudioThread(id))
            insertAudioThread(id);
    }

    if (!initialised.load())
    {
        // Replaces only Uninitialised, so a shutdown requested before the first block survives.
        // The state is set before the flag: a thread that sees initialised as true no longer finds
        // Uninitialised.
        auto expected = static_cast<int>(State::Uninitialised);
        state.compare_exchange_strong(expected, static_cast<int>(State::Running));
        initialised.store(true);
    }

    // Each move only replaces the state it was decided on: a shutdown set
    // meanwhile by the processor's destructor (or a step on a second audio
    // thread) is never overwritten.
    const auto current = getState();

    auto moveTo = [this, current](State next)
    {
        auto expected = static_cast<int>(current);
        state.compare_exchange_strong(expected, static_cast<int>(next));
    };

    switch (current)
    {
    case State::Running:
        if (!allTicketsReturned())
            moveTo(State::FadingOut);
        break;
    case State::FadingOut:
        moveTo(State::Suspended);
        break;
    case State::FadingIn:
        moveTo(State::Running);
        break;
    case State::Suspended:
        // The engine stays here for as long as one ticket is out, however many threads took one.
        if (allTicketsReturned())
            moveTo(State::FadingIn);
        break;
    case State::PendingShutdown:
    {
        // no master chain means no voice left to wait for
        const auto* chain = mc.getMainSynthChain();

        // Sounding voices hold the shutdown back; the check is made again at each step until none
        // is active.
        if (chain == nullptr || chain->getNumActiveVoices() == 0)
            shutdownEngine();

        break;
    }
    case State::Uninitialised:
    case State::ShutdownComplete:
    default:
        break;
    }
}

double MainController::KillStateHandler::millisecondsSinceLastStep() const noexcept
{
    const auto last = lastStepTicks.load(std::memory_order_relaxed);

    // 0 means no step has run yet. Infinity is greater than any quiet time, so a restore without
    // audio does not wait at all.
    if (last == 0)
        return std::numeric_limits<double>::infinity();

    return juce::Time::highResolutionTicksToSeconds(juce::Time::getHighResolutionTicks() - last) * 1000.0;
}

void MainController::KillStateHandler::waitForRestoreFadeOut() const
{
    const double rate = mc.getHostSampleRate();
    const int blockSize = mc.getHostBlockSize();
    // 512 samples at 48000 Hz give 1000 * 512 / 48000 = 10.67 ms per block. Without a rate or
    // block size this is 0, and the minimum quiet time applies alone.
    const double blockMs = rate > 0.0 && blockSize > 0 ? 1000.0 * blockSize / rate : 0.0;
    const double quietMs = juce::jmax(minRestoreQuietMs, restoreQuietBlocks * blockMs);
    const auto giveUp = juce::Time::getMillisecondCounterHiRes() + maxRestoreFadeWaitMs;

    // The fade-out is the block that sees the ticket; the step of the block
    // after it suspends. Blocks that stop coming end the wait: the host
    // restores between its blocks, or plays none.
    for (;;)
    {
        const auto s = getState();

        // Suspended is the aim; the shutdown states and Uninitialised also end the wait, as no
        // fade-out will follow from them.
        if (s != State::Running && s != State::FadingOut && s != State::FadingIn)
            return;

        if (millisecondsSinceLastStep() > quietMs || juce::Time::getMillisecondCounterHiRes() > giveUp)
            return;

        juce::Thread::sleep(1);
    }
}

// Holds an offline render back while a restore would make it silent, so that the silence does not
// end up in the rendered audio. The wait has an upper limit, after which the block goes on
// regardless.
void MainController::KillStateHandler::waitForRestoreBeforeOfflineBlock() const noexcept
{
    // A pending restore only counts once the state is Suspended. During the fade-out the blocks
    // must keep coming, because their steps are what carries the state there.
    const auto silentForRestore = [this]
    { return restoringState.load() || (numPendingRestores.load() > 0 && getState() == State::Suspended); };

    if (!silentForRestore())
        return;

    const auto giveUp = juce::Time::getMillisecondCounterHiRes() + maxOfflineRestoreWaitMs;

    while (silentForRestore() && juce::Time::getMillisecondCounterHiRes() < giveUp)
        juce::Thread::sleep(1);
}

// Fades the engine out before the restoring flag goes up. Only the outermost restore does so: a
// nested one finds the flag set, takes no ticket and leaves the cleanup to the outer one. The
// audio thread does not wait either, since it would be waiting for its own next step.
MainController::KillStateHandler::ScopedRestore::ScopedRestore(KillStateHandler& h)
    : handler(h), wasRestoring(h.isRestoringState())
{
    const auto s = handler.getState();
    const bool engineRuns =
        s == State::Running || s == State::FadingOut || s == State::FadingIn || s == State::Suspended;

    if (!wasRestoring && handler.isActive() && engineRuns && handler.getCurrentThread() != ThreadRole::AudioThread)
    {
        struct Pending
        {
            explicit Pending(std::atomic<int>& c) : count(c) { count.fetch_add(1); }
            ~Pending() { count.fetch_sub(1); }
            std::atomic<int>& count;
        };

        // Shared ownership does the counting: the restore stays pending until the last copy is
        // gone, including one held by a queued job. It is counted before the ticket is taken, so a
        // suspension caused by this ticket is seen as part of a restore.
        pending = std::make_shared<Pending>(handler.numPendingRestores);
        ticket = handler.requestNewTicket();

        if (ticket != 0)
            handler.waitForRestoreFadeOut();
    }

    handler.setRestoringState(true);
}

MainController::KillStateHandler::ScopedRestore::~ScopedRestore()
{
    // Has to come before killVoicesAndCall() below, which calls its function at once while the
    // restoring flag is set instead of waiting for silence.
    handler.setRestoringState(wasRestoring);

    // No ticket, no fade-out to undo: nested restores, an engine that was not running and a full
    // ticket table end here.
    if (ticket == 0)
        return;

    auto* controller = &handler.mc;

    // nothing renders while the ticket holds: the voices go now
    if (handler.getState() != State::Suspended || !resetVoices(*controller))
    {
        // No block has faded out yet (the host restored between blocks), or
        // this thread may not take the audio lock: the loading thread's job
        // resets the voices once they have faded out. Its ticket is taken
        // before this one goes back, and its copy of the pending count goes
        // after that ticket.
        auto keep = pending;
        handler.killVoicesAndCall(
            controller->getMainSynthChain(),
            [keep, controller](Processor*)
            {
                resetVoices(*controller);
                return SafeFunctionCall::done;
            },
            ThreadRole::SampleLoadingThread);
    }

    handler.returnTicket(ticket);
}

// Silences all voices under the audio lock. False means that the lock was refused and the voices
// are untouched, so the caller has to find another way; without a main chain there is nothing to
// reset, which counts as done.
bool MainController::KillStateHandler::ScopedRestore::resetVoices(MainController& mc)
{
    auto* chain = mc.getMainSynthChain();

    if (chain == nullptr)
        return true;

    const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::AudioLock);

    if (sl.isRefused())
        return false;

    chain->resetAllVoices();
    return true;
}

// Sleeps until audio no longer runs. Callers take a ticket first, otherwise nothing makes the
// engine fade out. timeoutMs is the limit on entry and the time slept on success, and it is left
// alone on failure. Only the scripting and loading threads may wait here; others get false at
// once.
bool MainController::KillStateHandler::waitForSuspension(int* timeoutMs)
{
    const auto role = getCurrentThread();

    if (role != ThreadRole::ScriptingThread && role != ThreadRole::SampleLoadingThread)
        return false;

    if (getState() == State::Suspended)
    {
        if (timeoutMs != nullptr)
            *timeoutMs = 0;

        return true;
    }

    // The ten extra slices mean that even a timeout of 0 leaves some blocks time to arrive.
    // Without a pointer the limit is based on 1000 ms.
    const int slices = (timeoutMs != nullptr ? *timeoutMs : 1000) / WaitSliceMilliseconds + 10;
    int slept = 0;

    // a thread told to end leaves at once: whoever stops it waits for that
    while (isAudioRunning() && slept < slices && !juce::Thread::currentThreadShouldExit())
    {
        juce::Thread::sleep(WaitSliceMilliseconds);
        ++slept;
    }

    // The state decides, not the reason the loop ended: a wait that ran out just as audio stopped
    // still succeeds. True can also mean a restore or a shutdown, not only Suspended.
    if (isAudioRunning())
        return false;

    if (timeoutMs != nullptr)
        *timeoutMs = slept * WaitSliceMilliseconds;

    return true;
}

// Runs f(p) while no audio runs, either in place or through the queue of the target thread. True
// means that f has been called before the return; an empty f counts as called. False covers a
// queued call as well as one that was not made, so it is no sign of failure by itself.
bool MainController::KillStateHandler::killVoicesAndCall(Processor* p, const SafeFunctionCall::Function& f,
                                                         ThreadRole targetThread)
{
    auto callNow = [&]()
    {
        if (f)
            f(p);
    };

    // No block competes with f in these cases, so it runs on the calling thread, whatever the
    // target is.
    if (!initialised.load() || restoringState.load() || getState() == State::ShutdownComplete)
    {
        callNow();
        return true;
    }

    const auto current = getCurrentThread();

    // Already silent and on the right thread: no ticket is taken here, so the caller's own ticket
    // or the current state has to keep the silence.
    if (!isAudioRunning() && current == targetThread)
    {
        callNow();
        return true;
    }

    if ((current == ThreadRole::ScriptingThread || current == ThreadRole::SampleLoadingThread) &&
        current == targetThread)
    {
        if (!isAudioRunning())
            return false;

        // Kept until f is done. Given back earlier, the next step could start the fade-in while f
        // still works.
        const auto ticket = requestNewTicket();

        if (ticket == 0)
            return false;

        // f only runs in silence; a wait that runs out skips it
        const bool suspended = waitForSuspension();

        if (suspended)
            callNow();

        returnTicket(ticket);
        return suspended;
    }

    switch (targetThread)
    {
    case ThreadRole::SampleLoadingThread:
        mc.getSampleManager().queueDeferredFunction(p, f);
        break;
    case ThreadRole::ScriptingThread:
        // a compile job of the script thread: its ticket keeps the audio silent
        mc.getJavascriptThreadPool().pushCompilationForModule(p, f);
        break;
    // There is no queue for these targets: f is not called, and the false below is all the caller
    // gets.
    case ThreadRole::MessageThread:
    case ThreadRole::AudioThread:
    case ThreadRole::UnknownThread:
    case ThreadRole::Free:
    default:
        break;
    }

    return false;
}

void MainController::KillStateHandler::setPendingShutdown()
{
    // Overrides any state at once, without a condition. The moves in stepKillState() cannot undo
    // it, as they only replace the state they started from; a later step then finishes the
    // shutdown.
    state.exchange(static_cast<int>(State::PendingShutdown));
}

void MainController::KillStateHandler::shutdownEngine()
{
    const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::AudioLock);

    // without the audio lock nothing is reset; the next block tries again
    if (sl.isRefused())
        return;

    // a second audio thread that reached the step as well finds it done
    if (getState() == State::ShutdownComplete)
        return;

    auto* chain = mc.getMainSynthChain();

    // The voices go before ShutdownComplete is set, so whoever reads that state finds no voice
    // left from before.
    if (chain != nullptr)
        chain->resetAllVoices();

    state.exchange(static_cast<int>(State::ShutdownComplete));

    // only an application that owns its message loop may stop it; the stop
    // request is bound to the master chain, without one it is not made
    if (chain != nullptr && quitsApplicationOnShutdown.load())
    {
        mc.getLockFreeDispatcher().callOnMessageThreadOutsideSuspension(
            chain,
            [](Dispatchable*)
            {
                if (auto* mm = juce::MessageManager::getInstanceWithoutCreating())
                    mm->stopDispatchLoop();

                return Dispatchable::Status::OK;
            });
    }
}

void MainController::KillStateHandler::reportLockViolation(int lockType, int reason) noexcept
{
    // Packs both numbers into one atomic, so a reader never gets the type of one report with the
    // reason of another. Type 2 with reason 3 is stored as 2 * 16 + 3 = 35, and reading gives 35 /
    // 16 = 2 and 35 % 16 = 3. The masks keep the result from being negative. Only the latest
    // report is kept, while the counter goes up for each.
    lastLockViolation.store((lockType & 0xff) * 16 + (reason & 0xf));
    numLockViolations.fetch_add(1);
}

juce::String MainController::KillStateHandler::getLastLockViolation() const
{
    const auto v = lastLockViolation.load();

    // Reports are never negative, so a negative value stands for none so far and gives an empty
    // text.
    if (v < 0)
        return {};

    return LockHelpers::BadLockException(v / 16, v % 16).getErrorMessage();
}

//==============================================================================
bool MainController::KillStateHandler::isGuardActive() const
{
    const auto* chain = mc.getMainSynthChain();
    // The guard only makes sense once the chain is live and at least one audio thread is
    // registered to check against.
    return chain != nullptr && chain->isLive() && numAudioThreads.load() > 0;
}

void MainController::KillStateHandler::warn(int operationCode)
{
    if (!audioThreadGuardEnabled.load())
        return;

    // Built before the lock is taken, to hold it only for the assignment. An unknown code has an
    // empty name and leaves just the first line of the text.
    const auto report = "Illegal call in audio thread detected: \n" + getOperationName(operationCode);

    const juce::ScopedLock sl(warningLock);
    lastWarning = report;
}

juce::String MainController::KillStateHandler::getOperationName(int operationCode) const
{
    switch (operationCode)
    {
    case ProcessorInsertion:
        return "Processor insertion";
    case ProcessorDestructor:
        return "Processor destructor";
    case ValueTreeOperation:
        return "ValueTree operation";
    case SampleCreation:
        return "Sample creation";
    case SampleDeletion:
        return "Sample deletion";
    case IteratorCreation:
        return "Iterator creation";
    case ScriptCompilation:
        return "Script compilation";
    default:
        return {};
    }
}

juce::String MainController::KillStateHandler::getLastWarning() const
{
    // The string is copied for the caller while the lock is held, so a warn() on another thread
    // cannot replace it halfway.
    const juce::ScopedLock sl(warningLock);
    return lastWarning;
}

} // namespace runa

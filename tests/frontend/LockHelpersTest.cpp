/*
 * Exercises the locking rules of a MainController through the guarded getter, which throws on
 * refusal, and through SafeLock scopes, which record the refusal instead. The controller's
 * kill-state handler holds the state the checks read back: who owns which lock, how many requests
 * were refused and the text of the last refusal. The test body counts as the message thread, and
 * worker threads give the view from other roles. A worker that waits for the message manager lock
 * gets it only while the test body pumps the message loop, so that pumping has to come before the
 * join.
 */
#include "frontend/LockHelpers.h"
#include "frontend/KillStateHandler.h"
#include "frontend/MainController.h"
#include "frontend/SampleManager.h"

#include "tests/frontend/ControllerWithChain.h"
#include "tests/frontend/FrontendTestHelpers.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

using Type = LockHelpers::Type;
using Reason = LockHelpers::BadLockException::Reason;

// Lies outside the reason values, which start at 0, so one int can carry either outcome. It also
// equals what getRefusedReason() gives for a scope that was not refused.
constexpr int Granted = -1;

/** Takes the held locks in order with SafeLock, then asks the guarded getter
    for the requested one: Granted or the refusal reason. */
int tryAfterHolding(MainController& mc, const std::vector<Type>& held, Type requested)
{
    // Declared outside the try block, so the held locks are still owned while the getter judges
    // the request. They are released when the function returns, on either path.
    std::vector<std::unique_ptr<LockHelpers::SafeLock>> scopes;

    for (auto t : held)
    {
        scopes.push_back(std::make_unique<LockHelpers::SafeLock>(&mc, t));
        EXPECT_TRUE(scopes.back()->holdsLock()) << "setup lock " << LockHelpers::getLockName(static_cast<int>(t));
    }

    try
    {
        // The returned lock is ignored and not entered: only whether the call throws matters here.
        mc.getLockChecked(requested);
        return Granted;
    }
    catch (const LockHelpers::BadLockException& e)
    {
        // The exception has to name the lock that was asked for, not the held one that caused the
        // refusal.
        EXPECT_EQ(e.lockType, static_cast<int>(requested));
        return e.reason;
    }
}

// One row of the order table. The held locks are taken front to back, so they must themselves be
// in a permitted order, or the setup check in tryAfterHolding fails. The expected value is Granted
// or a reason cast to int.
struct OrderCase
{
    std::vector<Type> held;
    Type requested;
    int expected;
};

TEST(LockHelpers, GuardedGetterFollowsTheLockOrder)
{
    const auto deadlock = static_cast<int>(Reason::PossibleDeadlock);
    const auto same = static_cast<int>(Reason::LockedBySameThread);
    const auto iterating = static_cast<int>(Reason::SampleLockWhileIterating);

    // The rows fix script, sample, audio as one order and iterator before audio as another, with
    // iterator inside audio as the permitted exception. Asking for the iterator lock while holding
    // the sample lock has its own reason: script and sample held, then iterator, gives
    // SampleLockWhileIterating and not PossibleDeadlock.
    const std::vector<OrderCase> cases = {
        {{}, Type::ScriptLock, Granted},
        {{}, Type::SampleLock, Granted},
        {{}, Type::IteratorLock, Granted},
        {{}, Type::AudioLock, Granted},
        {{Type::ScriptLock}, Type::SampleLock, Granted},
        {{Type::ScriptLock, Type::SampleLock}, Type::AudioLock, Granted},
        {{Type::IteratorLock}, Type::AudioLock, Granted},
        {{Type::AudioLock}, Type::IteratorLock, Granted}, // iterating inside the audio lock is allowed
        {{Type::AudioLock}, Type::SampleLock, deadlock},
        {{Type::AudioLock}, Type::ScriptLock, deadlock},
        {{Type::SampleLock}, Type::ScriptLock, deadlock},
        {{Type::IteratorLock}, Type::SampleLock, deadlock},
        {{Type::SampleLock}, Type::IteratorLock, iterating},
        {{Type::ScriptLock, Type::SampleLock}, Type::IteratorLock, iterating},
        {{Type::AudioLock}, Type::AudioLock, same},
        {{Type::ScriptLock}, Type::ScriptLock, same},
    };

    // Shared by all rows, so a lock left behind by one row would change the result of the next.
    // The owner check at the end of each round catches that.
    MainController mc;

    for (const auto& c : cases)
    {
        SCOPED_TRACE(LockHelpers::getLockName(static_cast<int>(c.requested)) + " after " +
                     juce::String(static_cast<int>(c.held.size())) + " held");

        // on the message thread ...
        EXPECT_EQ(tryAfterHolding(mc, c.held, c.requested), c.expected);

        // ... and on a thread of no known role
        int onWorker = -100;
        // The start value -100 is neither Granted nor a reason, so a worker that stored nothing
        // cannot match. The join orders the worker's write before the read, which is why a plain
        // int is enough.
        std::thread worker([&] { onWorker = tryAfterHolding(mc, c.held, c.requested); });
        worker.join();
        EXPECT_EQ(onWorker, c.expected);

        // Values 1 to 4 are the script, sample, iterator and audio locks. The message lock is 0
        // and is left out, as no scope here can own it.
        for (int t = 1; t < 5; ++t)
            EXPECT_EQ(mc.getKillStateHandler().getLockOwner(static_cast<Type>(t)), ThreadRole::Free);
    }
}

TEST(LockHelpers, MessageLockIsAlwaysRefused)
{
    MainController mc;

    // The reason depends on the calling thread: on the message thread the request counts as a
    // repeated lock, on the worker below as a forbidden one.
    EXPECT_EQ(tryAfterHolding(mc, {}, Type::MessageLock), static_cast<int>(Reason::LockedBySameThread));

    int onWorker = -100;
    std::thread worker([&] { onWorker = tryAfterHolding(mc, {}, Type::MessageLock); });
    worker.join();
    EXPECT_EQ(onWorker, static_cast<int>(Reason::WhyULockMessageThread));

    // On the message thread such a scope takes nothing, yet it does not count as refused either:
    // the table in RefusalIsVisibleAndReportedByName expects -1 for it.
    LockHelpers::SafeLock sl(&mc, Type::MessageLock);
    EXPECT_FALSE(sl.holdsLock());
}

/** Takes a MessageManagerLock, then each numbered lock alone with SafeLock:
    Granted (and the role it was recorded with) or the refusal reason. */
struct UnderMessageManagerLock
{
    // Ends up with six entries: four for the locks taken alone, then one for each of the two
    // nested orders. recordedRoles gets only the first four.
    std::vector<int> results;
    std::vector<ThreadRole> recordedRoles;
    ThreadRole roleWhileLocked = ThreadRole::Free;
    ThreadRole roleAfterwards = ThreadRole::Free;

    void run(MainController& mc)
    {
        auto& ksh = mc.getKillStateHandler();

        {
            // Off the message thread this waits until the message loop grants the lock, so the
            // test has to pump messages while run() executes. The enclosing block ends it before
            // roleAfterwards is read.
            const juce::MessageManagerLock mml;
            roleWhileLocked = ksh.getCurrentThread();

            for (auto t : {Type::ScriptLock, Type::SampleLock, Type::IteratorLock, Type::AudioLock})
            {
                // The scope ends with its iteration, so each lock is tried with no other numbered
                // lock held. The owner is read while the scope is open; for a refused scope it is
                // still Free.
                const LockHelpers::SafeLock sl(&mc, t);
                results.push_back(sl.holdsLock() ? Granted : sl.getRefusedReason());
                recordedRoles.push_back(ksh.getLockOwner(t));
            }

            // nested in order, as a restore and a tree change take them
            for (const auto& order : {std::vector<Type>{Type::ScriptLock, Type::SampleLock, Type::AudioLock},
                                      std::vector<Type>{Type::IteratorLock, Type::AudioLock}})
            {
                std::vector<std::unique_ptr<LockHelpers::SafeLock>> scopes;
                int result = Granted;

                for (auto t : order)
                {
                    scopes.push_back(std::make_unique<LockHelpers::SafeLock>(&mc, t));

                    // A refusal does not stop the sequence: the remaining locks are still tried,
                    // and the last refusal is the one kept.
                    if (!scopes.back()->holdsLock())
                        result = scopes.back()->getRefusedReason();
                }

                results.push_back(result);
            }
        }

        roleAfterwards = ksh.getCurrentThread();
    }
};

// A host thread calling in while it holds the message manager lock blocks the
// message thread and acts as it: it gets every numbered lock. The engine's
// own worker and audio threads holding that lock are still refused, since
// they may hold a numbered lock while waiting for the message manager.
TEST(LockHelpers, MessageManagerLockRefusesOnlyTheEngineThreads)
{
    enum class Launch
    {
        PlainThread,
        ScriptingRole,
        AudioRole,
        LoadingThread
    };

    // The role expected under the lock also selects the expectations at the end of the loop:
    // MessageThread means that all requests are granted, another role that all are refused.
    struct Case
    {
        const char* name;
        Launch launch;
        ThreadRole role; // while holding the message manager lock
        ThreadRole roleAfterwards;
    };

    const Case cases[] = {
        {"plain thread", Launch::PlainThread, ThreadRole::MessageThread, ThreadRole::UnknownThread},
        {"scripting thread", Launch::ScriptingRole, ThreadRole::ScriptingThread, ThreadRole::ScriptingThread},
        {"audio thread", Launch::AudioRole, ThreadRole::AudioThread, ThreadRole::AudioThread},
        {"sample-loading thread", Launch::LoadingThread, ThreadRole::SampleLoadingThread,
         ThreadRole::SampleLoadingThread},
    };

    const auto locked = static_cast<int>(Reason::MessageThreadIsLocked);

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);

        MainController mc;
        auto& ksh = mc.getKillStateHandler();
        test::BareModule module(&mc, "m");
        UnderMessageManagerLock probe;
        std::atomic<bool> done{false};
        std::unique_ptr<std::thread> worker;

        if (c.launch == Launch::LoadingThread)
        {
            // Runs the probe on the sample manager's own loading thread, so that role needs no
            // registration. There is no thread to join in this case: the done flag alone tells the
            // test that the probe's results are complete.
            mc.getSampleManager().queueDeferredFunction(&module,
                                                        [&](Processor*)
                                                        {
                                                            probe.run(mc);
                                                            done.store(true);
                                                            return SafeFunctionCall::done;
                                                        });
        }
        else
        {
            worker = std::make_unique<std::thread>(
                [&]
                {
                    // Roles are set from inside the worker, because registerAudioThread() takes no
                    // argument and the scripting role needs this thread's id.
                    if (c.launch == Launch::ScriptingRole)
                        ksh.setScriptingThread(juce::Thread::getCurrentThreadId());
                    else if (c.launch == Launch::AudioRole)
                        ksh.registerAudioThread();

                    probe.run(mc);

                    // The role is dropped only after the probe has finished, so roleAfterwards
                    // still sees the scripting or audio role once the message manager lock is
                    // gone.
                    if (c.launch == Launch::ScriptingRole)
                        ksh.setScriptingThread(nullptr);
                    else if (c.launch == Launch::AudioRole)
                        ksh.unregisterAudioThread();

                    done.store(true);
                });
        }

        // the message loop grants the lock
        EXPECT_TRUE(test::runMessageLoopUntil([&] { return done.load(); }, 20000));

        // The join must follow the pumping above. Joining first would block the message thread
        // while the worker waits for that same thread to grant its lock.
        if (worker != nullptr)
            worker->join();

        EXPECT_EQ(probe.roleWhileLocked, c.role);
        EXPECT_EQ(probe.roleAfterwards, c.roleAfterwards);

        if (c.role == ThreadRole::MessageThread)
        {
            // Six results are the four single locks plus the two nested orders; the four recorded
            // roles come from the single locks alone.
            EXPECT_EQ(probe.results, (std::vector<int>(6, Granted)));
            EXPECT_EQ(probe.recordedRoles, (std::vector<ThreadRole>(4, ThreadRole::MessageThread)));
            EXPECT_EQ(ksh.getNumLockViolations(), 0);
        }
        else
        {
            EXPECT_EQ(probe.results, (std::vector<int>(6, locked)));
            EXPECT_EQ(probe.recordedRoles, (std::vector<ThreadRole>(4, ThreadRole::Free)));
            // Only the latest refusal is kept as text. The last request the probe makes is the
            // audio lock of the order iterator, audio, hence that name.
            EXPECT_EQ(ksh.getLastLockViolation(), juce::String("Error at acquiring AudioLock: MessageThreadIsLocked"));
        }

        for (int t = 1; t < 5; ++t)
            EXPECT_EQ(ksh.getLockOwner(static_cast<Type>(t)), ThreadRole::Free);
    }
}

// A live chain destroyed on a host thread that holds the message manager lock
// (a host releasing the plug-in) still hands every module over for deletion.
TEST(LockHelpers, ChainClearedUnderTheMessageManagerLockDeletesItsModules)
{
    // Reports its own destruction through a counter owned by the test. The counter is declared
    // before the controller and so outlives it, because a module may also be destroyed while the
    // controller is torn down.
    struct CountedSynth : public test::ParamSynth
    {
        CountedSynth(MainController* mc, const juce::String& id, std::atomic<int>& counter)
            : ParamSynth(mc, id), deleted(counter)
        {
        }

        ~CountedSynth() override { deleted.fetch_add(1); }

        std::atomic<int>& deleted;
    };

    constexpr int numModules = 3;
    std::atomic<int> deleted{0};

    test::ControllerWithChain mc;
    mc.prepareToPlay(44100.0, 512);
    auto& chain = mc.getChain();
    auto* handler = chain.getHandler();

    for (int i = 0; i < numModules; ++i)
        handler->add(new CountedSynth(&mc, "s" + juce::String(i), deleted), nullptr);

    ASSERT_EQ(handler->getNumProcessors(), numModules);
    ASSERT_TRUE(chain.isLive());

    std::atomic<bool> done{false};
    std::thread host(
        [&]
        {
            {
                // The inner block releases the message manager lock before done is set, so the
                // host thread no longer holds up the message loop when the test moves on.
                const juce::MessageManagerLock mml;
                handler->clearAsync(&chain);
            }

            done.store(true);
        });

    EXPECT_TRUE(test::runMessageLoopUntil([&] { return done.load(); }, 20000));
    host.join();

    EXPECT_FALSE(chain.isLive());
    EXPECT_EQ(handler->getNumProcessors(), 0);
    // An empty handler does not yet mean deleted modules. The loop is pumped again until all three
    // destructors have run.
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return deleted.load() == numModules; }, 20000))
        << deleted.load() << " of " << numModules << " deleted";
    // No violations means that the locks requested during the clearing were granted, not refused
    // and skipped.
    EXPECT_EQ(mc.getKillStateHandler().getNumLockViolations(), 0);
}

TEST(LockHelpers, NestedScopeOfTheSameLockTakesNothing)
{
    MainController mc;
    auto& ksh = mc.getKillStateHandler();

    {
        LockHelpers::SafeLock outer(&mc, Type::AudioLock);
        ASSERT_TRUE(outer.holdsLock());

        {
            // holdsLock() tells whether this scope must release the lock, isOwnedByCaller()
            // whether the guarded work may go ahead. For a nested scope the two differ, so a
            // caller testing only holdsLock() would wrongly skip its work.
            LockHelpers::SafeLock inner(&mc, Type::AudioLock);
            EXPECT_FALSE(inner.holdsLock());
            EXPECT_TRUE(inner.isOwnedByCaller());
        }

        EXPECT_EQ(ksh.getLockOwner(Type::AudioLock), ThreadRole::MessageThread) << "the inner end frees nothing";
        EXPECT_TRUE(ksh.isLockedByCurrentThread(Type::AudioLock));
    }

    EXPECT_EQ(ksh.getLockOwner(Type::AudioLock), ThreadRole::Free);
}

TEST(LockHelpers, RefusedScopeTakesNothingAndThrowsNothing)
{
    MainController mc;
    auto& ksh = mc.getKillStateHandler();

    LockHelpers::SafeLock audio(&mc, Type::AudioLock);

    {
        LockHelpers::SafeLock sample(&mc, Type::SampleLock); // against the order
        EXPECT_FALSE(sample.holdsLock());
        EXPECT_FALSE(sample.isOwnedByCaller());
        EXPECT_EQ(ksh.getLockOwner(Type::SampleLock), ThreadRole::Free);
    }

    {
        // The third argument says whether to lock at all. With false the scope stays empty,
        // although the iterator lock would be granted here, as the last scope of this test shows.
        LockHelpers::SafeLock unlocked(&mc, Type::IteratorLock, false);
        EXPECT_FALSE(unlocked.holdsLock());
        EXPECT_EQ(ksh.getLockOwner(Type::IteratorLock), ThreadRole::Free);
    }

    LockHelpers::SafeLock iterator(&mc, Type::IteratorLock);
    EXPECT_TRUE(iterator.holdsLock());
}

// A refused scope tells its caller (so the guarded work can be skipped) and
// the kill-state handler, which keeps the refusal's text by name; scopes that
// were not refused report nothing.
TEST(LockHelpers, RefusalIsVisibleAndReportedByName)
{
    // shouldLock is handed on to SafeLock and onWorker selects the thread. The text stays empty
    // where nothing is refused.
    struct Case
    {
        const char* name;
        std::vector<Type> held;
        Type requested;
        bool shouldLock;
        bool onWorker;
        int reason; // -1: not refused
        const char* text;
    };

    const auto deadlock = static_cast<int>(Reason::PossibleDeadlock);

    const std::vector<Case> cases = {
        {"sample inside audio",
         {Type::AudioLock},
         Type::SampleLock,
         true,
         false,
         deadlock,
         "Error at acquiring SampleLock: PossibleDeadlock"},
        {"script inside sample",
         {Type::SampleLock},
         Type::ScriptLock,
         true,
         true,
         deadlock,
         "Error at acquiring ScriptLock: PossibleDeadlock"},
        {"iterator inside sample",
         {Type::SampleLock},
         Type::IteratorLock,
         true,
         false,
         static_cast<int>(Reason::SampleLockWhileIterating),
         "Error at acquiring IteratorLock: SampleLockWhileIterating"},
        {"message lock off the message thread",
         {},
         Type::MessageLock,
         true,
         true,
         static_cast<int>(Reason::WhyULockMessageThread),
         "Error at acquiring MessageLock: WhyULockMessageThread"},
        {"message lock on the message thread", {}, Type::MessageLock, true, false, -1, ""},
        {"iterator inside audio", {Type::AudioLock}, Type::IteratorLock, true, false, -1, ""},
        {"audio inside audio", {Type::AudioLock}, Type::AudioLock, true, true, -1, ""},
        {"no lock asked for", {Type::AudioLock}, Type::SampleLock, false, false, -1, ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);

        // A new controller for each row starts with no violations and an empty text, so the counts
        // below can be exactly 1 or 0.
        MainController mc;
        auto& ksh = mc.getKillStateHandler();

        // Takes its locks on whichever thread calls it and releases them before returning, so the
        // owner check after the branch must find them free. In the last row, sample inside audio
        // would be refused with PossibleDeadlock, but since no lock is asked for the reason stays
        // -1.
        auto run = [&]
        {
            std::vector<std::unique_ptr<LockHelpers::SafeLock>> scopes;

            for (auto t : c.held)
                scopes.push_back(std::make_unique<LockHelpers::SafeLock>(&mc, t));

            const LockHelpers::SafeLock sl(&mc, c.requested, c.shouldLock);
            EXPECT_EQ(sl.isRefused(), c.reason >= 0);
            EXPECT_EQ(sl.getRefusedReason(), c.reason);

            if (sl.isRefused())
            {
                EXPECT_FALSE(sl.holdsLock());
                EXPECT_FALSE(sl.isOwnedByCaller());
            }
        };

        if (c.onWorker)
        {
            std::thread worker(run);
            worker.join();
        }
        else
        {
            run();
        }

        EXPECT_EQ(ksh.getNumLockViolations(), c.reason >= 0 ? 1 : 0);
        EXPECT_EQ(ksh.getLastLockViolation(), juce::String(c.text));

        for (int t = 1; t < 5; ++t)
            EXPECT_EQ(ksh.getLockOwner(static_cast<Type>(t)), ThreadRole::Free);
    }
}

// A module-tree change made against the lock order is not made at all: it
// would otherwise change lists the audio thread walks without the locks.
TEST(LockHelpers, RefusedTreeChangeLeavesTheTreeAlone)
{
    test::ControllerWithChain mc;
    mc.prepareToPlay(44100.0, 512); // live: changes take the iterator and audio locks
    auto& chain = mc.getChain();
    auto* handler = chain.getHandler();
    auto& ksh = mc.getKillStateHandler();

    auto* kept = mc.addSynth("kept");
    ASSERT_EQ(handler->getNumProcessors(), 1);

    // The test keeps ownership, since a refused add does not take the module over. That is why it
    // can still be released to the handler further down.
    auto refused = std::make_unique<test::ParamSynth>(&mc, "refused");

    {
        // With the sample lock held, the iterator lock that a live tree change needs is refused,
        // so both changes below are turned away.
        const LockHelpers::SafeLock sample(&mc, Type::SampleLock);
        ASSERT_TRUE(sample.holdsLock());

        handler->add(refused.get(), nullptr);
        EXPECT_EQ(handler->getNumProcessors(), 1) << "not added";

        handler->remove(kept, false);
        EXPECT_EQ(handler->getNumProcessors(), 1) << "not removed";
        EXPECT_EQ(handler->getProcessor(0), kept);
    }

    EXPECT_EQ(ksh.getLastLockViolation(), juce::String("Error at acquiring IteratorLock: SampleLockWhileIterating"));
    // Each of the two attempts reports at least one refusal; the exact number per attempt is left
    // open.
    EXPECT_GE(ksh.getNumLockViolations(), 2);

    // in order the same changes go through
    EXPECT_TRUE(handler->addOrDelete(refused.release()));
    EXPECT_EQ(handler->getNumProcessors(), 2);
    handler->remove(kept, true);
    EXPECT_EQ(handler->getNumProcessors(), 1);
}

TEST(LockHelpers, ErrorTextNamesLockAndReason)
{
    struct Case
    {
        int type, reason;
        const char* text;
    };

    // The raw numbers pin the values of both enums: locks run from 0 for message to 4 for audio,
    // reasons from 0 to 4. Values outside them, such as 9 and 7, give empty names while the fixed
    // words remain.
    const Case cases[] = {
        {4, 3, "Error at acquiring AudioLock: PossibleDeadlock"},
        {0, 1, "Error at acquiring MessageLock: WhyULockMessageThread"},
        {1, 0, "Error at acquiring ScriptLock: LockedBySameThread"},
        {3, 4, "Error at acquiring IteratorLock: SampleLockWhileIterating"},
        {2, 2, "Error at acquiring SampleLock: MessageThreadIsLocked"},
        {9, 7, "Error at acquiring : "},
    };

    for (const auto& c : cases)
        EXPECT_EQ(LockHelpers::BadLockException(c.type, c.reason).getErrorMessage(), juce::String(c.text));
}

TEST(LockHelpers, UnguardedGetterNamesTheLocks)
{
    MainController mc;

    // Addresses are compared because two locks exclude each other only if they are the same
    // object.
    EXPECT_EQ(&mc.getLockUnchecked(Type::AudioLock), &mc.getLock());
    EXPECT_EQ(&mc.getLockUnchecked(Type::IteratorLock), &mc.getIteratorLock());
    EXPECT_EQ(&mc.getLockUnchecked(Type::SampleLock), &mc.getSampleManager().getSampleLock());

    auto* script = &mc.getLockUnchecked(Type::ScriptLock);
    auto* other = &mc.getLockUnchecked(Type::MessageLock);

    EXPECT_NE(script, other);
    EXPECT_NE(script, &mc.getLock());
    EXPECT_EQ(other, &mc.getLockUnchecked(static_cast<Type>(42)));

    // The audio lock belongs to one controller, while the section returned for the message lock is
    // the same object in both.
    MainController second;
    EXPECT_NE(&second.getLock(), &mc.getLock());
    EXPECT_EQ(&second.getLockUnchecked(Type::MessageLock), other) << "one shared section for unknown types";
}

TEST(LockHelpers, ThreadIdentityIsTheMessageManagerOnlyOnTheMessageThread)
{
    EXPECT_EQ(LockHelpers::currentThreadIdentity(), juce::MessageManager::getInstance());

    void* onWorker = nullptr;
    juce::Thread::ThreadID workerId = nullptr;

    std::thread worker(
        [&]
        {
            // Both values are taken on the worker itself, since each describes the calling thread.
            // Away from the message thread the identity is simply the thread id.
            onWorker = LockHelpers::currentThreadIdentity();
            workerId = juce::Thread::getCurrentThreadId();
        });

    worker.join();
    EXPECT_EQ(onWorker, workerId);
}

// Two threads of the same role (two unknown threads, or two registered host
// audio threads) must not both count as the owner of one lock: the counter
// below is only exact when they exclude each other. Another thread meanwhile
// keeps asking for locks against the order.
TEST(LockHelpers, ThreadsOfOneRoleExcludeEachOther)
{
    for (const bool asAudioThreads : {false, true})
    {
        SCOPED_TRACE(asAudioThreads ? "audio threads" : "unknown threads");

        MainController mc;
        auto& ksh = mc.getKillStateHandler();
        constexpr int rounds = 2000;

        int unguardedCounter = 0; // plain int: a race here is a fault (and a TSan report)
        std::atomic<int> refusals{0};
        std::atomic<int> orderedRounds{0};
        std::atomic<int> wrongRoles{0};

        // Each round raises the counter under the audio lock, then asks for the sample lock in the
        // wrong order. That request must be refused at once: waiting could deadlock with
        // orderedUser, which may hold the sample lock while it waits for the audio lock.
        auto audioUser = [&]
        {
            if (asAudioThreads)
                ksh.registerAudioThread();

            const auto expectedRole = asAudioThreads ? ThreadRole::AudioThread : ThreadRole::UnknownThread;

            if (ksh.getCurrentThread() != expectedRole)
                wrongRoles.fetch_add(1);

            for (int i = 0; i < rounds; ++i)
            {
                LockHelpers::SafeLock sl(&mc, Type::AudioLock);
                ASSERT_TRUE(sl.holdsLock());
                ++unguardedCounter;

                LockHelpers::SafeLock refused(&mc, Type::SampleLock);

                if (refused.isRefused() && !refused.holdsLock())
                    refusals.fetch_add(1);
            }

            if (asAudioThreads)
                ksh.unregisterAudioThread();
        };

        // Takes sample, then audio, with a refused iterator request in between. The refusal must
        // not spoil the audio lock that follows, so the counter is still raised under that lock in
        // each round.
        auto orderedUser = [&]
        {
            for (int i = 0; i < rounds; ++i)
            {
                LockHelpers::SafeLock sample(&mc, Type::SampleLock);
                LockHelpers::SafeLock iterator(&mc, Type::IteratorLock);
                LockHelpers::SafeLock audio(&mc, Type::AudioLock);

                if (sample.holdsLock() && iterator.isRefused() && audio.holdsLock())
                {
                    ++unguardedCounter;
                    orderedRounds.fetch_add(1);
                }
            }
        };

        std::vector<std::thread> threads;
        threads.emplace_back(audioUser);
        threads.emplace_back(audioUser);
        threads.emplace_back(orderedUser);

        // The joins must come before the checks, because the plain counter may be read only once
        // no thread can still write it.
        for (auto& t : threads)
            t.join();

        EXPECT_EQ(wrongRoles.load(), 0);
        EXPECT_EQ(refusals.load(), 2 * rounds);
        EXPECT_EQ(orderedRounds.load(), rounds) << "the iterator lock inside the sample lock is refused every time";
        // Three threads add 2000 each, giving 6000; a smaller total would mean that two threads
        // were inside the audio lock at once.
        EXPECT_EQ(unguardedCounter, 3 * rounds);
        // The 6000 violations are 4000 sample requests from the two audioUser threads and 2000
        // iterator requests from orderedUser.
        EXPECT_EQ(ksh.getNumLockViolations(), 3 * rounds);

        for (int t = 1; t < 5; ++t)
            EXPECT_EQ(ksh.getLockOwner(static_cast<Type>(t)), ThreadRole::Free);
    }
}

} // namespace
} // namespace runa

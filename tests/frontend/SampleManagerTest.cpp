#include "frontend/SampleManager.h"
#include "frontend/KillStateHandler.h"
#include "frontend/LockFreeDispatcher.h"
#include "frontend/MainController.h"
#include "modules/core/NonRealtimeProcessor.h"

#include "tests/AllocationCounting.h"
#include "tests/frontend/ControllerWithChain.h"
#include "tests/frontend/FrontendTestHelpers.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

/** Waits (without the message loop) until the condition holds or 20 s pass. */
bool waitFor(const std::function<bool()>& condition)
{
    const auto end = juce::Time::getMillisecondCounter() + 20000;

    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::Thread::sleep(1);
    }

    return true;
}

// A worker queues functions while the loading thread is draining the queue:
// each function must find itself recorded while it runs, and once all have
// run the module must no longer count as having a queued function (a stale
// entry would keep a sampler waiting for a load that never comes).
TEST(SampleManager, QueuedFunctionsAreRecordedUntilTheyHaveRun)
{
    MainController mc;
    auto& sm = mc.getSampleManager();
    test::BareModule module(&mc, "m");

    constexpr int numFunctions = 20000;
    std::atomic<int> ran{0};
    std::atomic<int> unrecorded{0};

    std::thread producer(
        [&]
        {
            for (int i = 0; i < numFunctions; ++i)
            {
                sm.queueDeferredFunction(&module,
                                         [&](Processor* p)
                                         {
                                             if (!sm.hasQueuedFunction(p))
                                                 unrecorded.fetch_add(1);

                                             ran.fetch_add(1);
                                             return SafeFunctionCall::done;
                                         });
            }
        });

    producer.join();

    ASSERT_TRUE(waitFor([&] { return ran.load() == numFunctions; }));
    EXPECT_EQ(unrecorded.load(), 0);
    EXPECT_TRUE(waitFor([&] { return !sm.isLoadingPending(); }));
    EXPECT_FALSE(sm.hasQueuedFunction(&module));
}

using test::BlockPump;
using test::KillState;

/** What a deferred function saw of the engine when it ran. */
struct Observation
{
    int index = 0;
    KillState state = KillState::Uninitialised;
    bool audioRunning = true;
};

/** Records the calls of deferred functions from the loading thread. */
struct CallLog
{
    SafeFunctionCall::Function make(MainController& mc, int index)
    {
        return [this, &mc, index](Processor*)
        {
            const auto& ksh = mc.getKillStateHandler();
            const std::lock_guard<std::mutex> l(mutex);
            calls.push_back({index, ksh.getState(), ksh.isAudioRunning()});
            return SafeFunctionCall::done;
        };
    }

    std::vector<Observation> get()
    {
        const std::lock_guard<std::mutex> l(mutex);
        return calls;
    }

    size_t size()
    {
        const std::lock_guard<std::mutex> l(mutex);
        return calls.size();
    }

    std::mutex mutex;
    std::vector<Observation> calls;
};

// A controller with one module, a block pump standing in for the audio
// thread and a log of the queued functions' calls.
class SampleManagerWithAudio : public ::testing::Test
{
protected:
    MainController mc;
    MainController::SampleManager& sm = mc.getSampleManager();
    MainController::KillStateHandler& ksh = mc.getKillStateHandler();
    test::BareModule module{&mc, "m"};
    BlockPump pump{mc};
    CallLog log;
};

// While blocks keep coming, queued functions run in order, only once the
// engine is suspended, and the engine stays suspended until the last one
// has run; then it fades back in.
TEST_F(SampleManagerWithAudio, DeferredFunctionsRunInOrderWhileTheEngineIsSuspended)
{
    pump.runBlocks(1);
    pump.startContinuous(2);

    sm.queueDeferredFunction(&module, log.make(mc, 1));
    sm.queueDeferredFunction(&module, log.make(mc, 2));
    EXPECT_TRUE(sm.hasQueuedFunction(&module));

    ASSERT_TRUE(waitFor([&] { return log.size() == 2; }));

    const auto calls = log.get();

    for (size_t i = 0; i < calls.size(); ++i)
    {
        EXPECT_EQ(calls[i].index, static_cast<int>(i) + 1);
        EXPECT_FALSE(calls[i].audioRunning) << "function " << i + 1 << " ran while audio rendered";
        EXPECT_EQ(calls[i].state, KillState::Suspended);
    }

    EXPECT_TRUE(waitFor([&] { return mc.getKillStateHandler().getState() == KillState::Running; }));
    EXPECT_TRUE(waitFor([&] { return !sm.isLoadingPending(); }));
    EXPECT_FALSE(sm.hasQueuedFunction(&module));
    EXPECT_EQ(sm.getLoadingMessage(), juce::String());

    pump.stopContinuous();
}

// The host stops calling blocks after the first one: the fade-out never
// happens, so the wait for suspension runs out. The function must not run
// while the engine still counts as rendering; it keeps its place and its
// ticket and runs once blocks come again and the engine is suspended.
TEST_F(SampleManagerWithAudio, TimedOutSuspensionKeepsTheFunctionQueuedUntilAudioStops)
{
    pump.runBlocks(1);
    ASSERT_EQ(ksh.getState(), KillState::Running);

    sm.queueDeferredFunction(&module, log.make(mc, 1));
    sm.queueDeferredFunction(&module, log.make(mc, 2));

    // longer than the 1.2 s wait of the loading thread
    juce::Thread::sleep(MainController::SampleManager::MaxSuspensionWaitSlices *
                            MainController::KillStateHandler::WaitSliceMilliseconds +
                        600);

    EXPECT_EQ(log.size(), 0u) << "a function ran while the engine was not suspended";
    EXPECT_TRUE(sm.hasQueuedFunction(&module));
    EXPECT_EQ(sm.getNumQueuedFunctions(), 2);
    EXPECT_TRUE(sm.isLoadingPending());
    EXPECT_EQ(sm.getLoadingMessage(), juce::String("Kill voices..."));
    EXPECT_GT(ksh.getNumTickets(), 0) << "the waiting functions keep the engine asked to suspend";

    // blocks come again: fade out, suspended, then both functions run in order
    EXPECT_EQ(pump.runBlocks(2), (std::vector<KillState>{KillState::FadingOut, KillState::Suspended}));
    ASSERT_TRUE(waitFor([&] { return log.size() == 2; }));

    const auto calls = log.get();
    EXPECT_EQ(calls[0].index, 1);
    EXPECT_EQ(calls[1].index, 2);
    EXPECT_FALSE(calls[0].audioRunning);
    EXPECT_FALSE(calls[1].audioRunning);

    EXPECT_TRUE(waitFor([&] { return !sm.isLoadingPending(); }));
    EXPECT_EQ(ksh.getNumTickets(), 0);
    EXPECT_FALSE(sm.hasQueuedFunction(&module));
}

// A function still waiting for the suspension when the controller goes is
// dropped without being called.
TEST(SampleManager, WaitingFunctionIsDroppedWhenTheControllerGoes)
{
    std::atomic<bool> called{false};

    {
        MainController mc;
        test::BareModule module(&mc, "m");
        BlockPump pump(mc);

        pump.runBlocks(1);
        mc.getSampleManager().queueDeferredFunction(&module,
                                                    [&](Processor*)
                                                    {
                                                        called.store(true);
                                                        return SafeFunctionCall::done;
                                                    });

        juce::Thread::sleep(100);
    }

    EXPECT_FALSE(called.load());
}

/** A pool job that can hold the loading thread until it is released. */
struct TestJob : public SampleThreadPool::Job
{
    explicit TestJob(bool block) : SampleThreadPool::Job("test job"), blocking(block) {}

    Status runJob() override
    {
        started.store(true);

        while (blocking && !release.load())
            juce::Thread::sleep(1);

        ran.store(true);
        return done;
    }

    const bool blocking;
    std::atomic<bool> started{false}, release{false}, ran{false};
};

// Queuing while the internal job is idle cancels the pool's other pending
// jobs first: they are marked not queued, told to stop and never run.
TEST(SampleManager, QueuingCancelsThePoolsPendingJobs)
{
    MainController mc;
    auto& sm = mc.getSampleManager();
    auto& pool = sm.getGlobalSampleThreadPool();
    test::BareModule module(&mc, "m");

    TestJob busy(true), waiting(false);

    ASSERT_TRUE(pool.addJob(&busy));
    ASSERT_TRUE(waitFor([&] { return busy.started.load(); }));
    ASSERT_TRUE(pool.addJob(&waiting));
    EXPECT_FALSE(pool.addJob(&waiting)) << "a queued job is not queued twice";

    std::atomic<bool> functionRan{false};
    sm.queueDeferredFunction(&module,
                             [&](Processor*)
                             {
                                 functionRan.store(true);
                                 return SafeFunctionCall::done;
                             });

    EXPECT_FALSE(waiting.isQueued());
    EXPECT_TRUE(waiting.shouldExit());

    busy.release.store(true);
    ASSERT_TRUE(waitFor([&] { return functionRan.load(); }));
    juce::Thread::sleep(50);
    EXPECT_FALSE(waiting.ran.load());
}

// Listeners see the pending flag go true while a function runs and false
// once the queue is drained; one registered twice is told once per change.
TEST(SampleManager, PreloadListenersSeeTheFlagRiseAndFall)
{
    auto mc = std::make_unique<MainController>();
    auto& sm = mc->getSampleManager();
    auto module = std::make_unique<test::BareModule>(mc.get(), "m");

    struct Listener : public MainController::SampleManager::PreloadListener
    {
        using PreloadListener::PreloadListener;
        void loadingStateChanged(bool isPreloading) override { seen.push_back(isPreloading); }
        std::vector<bool> seen;
    };

    auto listener = std::make_unique<Listener>(sm);
    sm.registerPreloadListener(listener.get());

    std::atomic<bool> release{false}, running{false};
    sm.queueDeferredFunction(module.get(),
                             [&](Processor*)
                             {
                                 running.store(true);

                                 while (!release.load())
                                     juce::Thread::sleep(1);

                                 return SafeFunctionCall::done;
                             });

    ASSERT_TRUE(test::runMessageLoopUntil([&] { return running.load() && !listener->seen.empty(); }));
    EXPECT_EQ(listener->seen, std::vector<bool>{true});

    release.store(true);
    ASSERT_TRUE(test::runMessageLoopUntil([&] { return listener->seen.size() > 1; }));
    test::runMessageLoopFor(100);
    EXPECT_EQ(listener->seen, (std::vector<bool>{true, false}));

    // a listener that outlives the manager leaves nothing behind
    module.reset();
    mc.reset();
    listener.reset();
}

/** A sound generator that records the non-realtime values it is told. */
class NonRealtimeSynth : public test::TestSynth, public NonRealtimeProcessor
{
public:
    NonRealtimeSynth(MainController* mc, const juce::String& id) : test::TestSynth(mc, id, 1, false) {}

    void nonRealtimeModeChanged(bool isNonRealtime) override { told.push_back(isNonRealtime); }

    std::vector<bool> told;
};

// A change of the host's non-realtime request between two blocks reaches the
// non-realtime modules at the start of the next block, exactly once.
TEST(SampleManager, NonRealtimeChangeIsAppliedOnceAtTheNextBlock)
{
    test::ControllerWithChain mc;
    auto& sm = mc.getSampleManager();

    auto* synth = new NonRealtimeSynth(&mc, "nr");
    mc.getChain().getHandler()->add(synth, nullptr);

    struct Receiver
    {
        std::vector<bool> values;
        JUCE_DECLARE_WEAK_REFERENCEABLE(Receiver)
    };

    Receiver receiver;
    mc.getNonRealtimeBroadcaster().addListener(
        receiver, [](Receiver& r, bool value) { r.values.push_back(value); }, false);

    sm.applyNonRealtimeChange();
    EXPECT_TRUE(synth->told.empty()) << "nothing changed";

    mc.setNonRealtime(true);
    EXPECT_TRUE(synth->told.empty()) << "applied only at a block start";

    sm.applyNonRealtimeChange();
    sm.applyNonRealtimeChange();
    EXPECT_EQ(synth->told, std::vector<bool>{true});
    EXPECT_TRUE(sm.getAppliedNonRealtime());
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return !receiver.values.empty(); }));
    EXPECT_EQ(receiver.values, std::vector<bool>{true});

    mc.setNonRealtime(false);
    sm.applyNonRealtimeChange();
    EXPECT_EQ(synth->told, (std::vector<bool>{true, false}));
    EXPECT_FALSE(sm.getAppliedNonRealtime());
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return receiver.values.size() > 1; }));
    EXPECT_EQ(receiver.values, (std::vector<bool>{true, false}));
}

// The change is applied on the audio thread at the start of a block: the
// modules are found in place, so a block that applies it allocates nothing,
// wherever in the tree they sit.
TEST(SampleManager, BlockApplyingANonRealtimeChangeDoesNotAllocate)
{
    test::ControllerWithChain mc;
    auto* outer = new NonRealtimeSynth(&mc, "outer");
    mc.getChain().getHandler()->add(outer, nullptr);
    mc.addSynth("plain");
    auto* last = new NonRealtimeSynth(&mc, "last");
    mc.getChain().getHandler()->add(last, nullptr);
    outer->told.reserve(8);
    last->told.reserve(8);

    mc.prepareToPlay(48000.0, 256);
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    midi.ensureSize(256);

    buffer.clear();
    mc.processBlockCommon(buffer, midi); // warm-up: first-use records

    long allocations = 0;

    for (const bool value : {true, false})
    {
        mc.setNonRealtime(value);
        buffer.clear();

        const test::ScopedAllocationCounter counter;
        mc.processBlockCommon(buffer, midi);
        allocations += counter.getNumAllocations();
    }

    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(outer->told, (std::vector<bool>{true, false}));
    EXPECT_EQ(last->told, (std::vector<bool>{true, false}));
}

// Module lists are built under the iterator lock, possibly for long; the
// block start does not wait for it (the live tree changes only under the
// audio lock as well, so holding that one is enough to walk it).
TEST(SampleManager, NonRealtimeChangeDoesNotWaitForTheIteratorLock)
{
    test::ControllerWithChain mc;
    auto& sm = mc.getSampleManager();
    auto* synth = new NonRealtimeSynth(&mc, "nr");
    mc.getChain().getHandler()->add(synth, nullptr);

    mc.setNonRealtime(true);

    std::atomic<bool> locked{false};
    std::atomic<bool> release{false};

    std::thread lister(
        [&]
        {
            const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::IteratorLock);
            EXPECT_TRUE(sl.holdsLock());
            locked.store(true);

            while (!release.load())
                juce::Thread::sleep(1);
        });

    ASSERT_TRUE(waitFor([&] { return locked.load(); }));

    std::atomic<bool> applied{false};
    std::thread audio(
        [&]
        {
            sm.applyNonRealtimeChange();
            applied.store(true);
        });

    EXPECT_TRUE(waitFor([&] { return applied.load(); })) << "the block start waited for the iterator lock";

    release.store(true);
    lister.join();
    audio.join();

    EXPECT_EQ(synth->told, std::vector<bool>{true});
}

// An audio thread that holds the message manager lock is refused the audio
// lock: the modules are not told without the lock, and the change waits for
// a block that may take it.
TEST(SampleManager, RefusedAudioLockLeavesTheChangeForTheNextBlock)
{
    test::ControllerWithChain mc;
    auto& sm = mc.getSampleManager();
    auto* synth = new NonRealtimeSynth(&mc, "nr");
    mc.getChain().getHandler()->add(synth, nullptr);

    mc.setNonRealtime(true);

    std::atomic<bool> done{false};
    bool appliedWhileRefused = true;
    size_t toldWhileRefused = 1;

    std::thread other(
        [&]
        {
            mc.getKillStateHandler().registerAudioThread();
            {
                const juce::MessageManagerLock mml;
                EXPECT_TRUE(mml.lockWasGained());
                sm.applyNonRealtimeChange();
            }
            mc.getKillStateHandler().unregisterAudioThread();
            appliedWhileRefused = sm.getAppliedNonRealtime();
            toldWhileRefused = synth->told.size();
            done.store(true);
        });

    EXPECT_TRUE(test::runMessageLoopUntil([&] { return done.load(); }));
    other.join();

    EXPECT_FALSE(appliedWhileRefused);
    EXPECT_EQ(toldWhileRefused, 0u);

    sm.applyNonRealtimeChange();
    EXPECT_EQ(synth->told, std::vector<bool>{true});
    EXPECT_TRUE(sm.getAppliedNonRealtime());
}

// Only a real change of the disk mode reaches the engine (as an all-notes-off
// request); setting the same mode again does nothing.
TEST(SampleManager, DiskModeChangesOnlyOnARealChange)
{
    MainController mc;
    auto& sm = mc.getSampleManager();

    struct Step
    {
        int mode;
        bool diskMode;
        bool notesOff;
    };

    const Step steps[] = {{0, false, false}, {1, true, true}, {1, true, false}, {2, false, true}, {0, false, false}};

    for (const auto& s : steps)
    {
        sm.setDiskMode(s.mode);
        EXPECT_EQ(sm.isUsingDiskMode(), s.diskMode) << "mode " << s.mode;
        EXPECT_EQ(mc.checkAndResetAllNotesOffRequest(), s.notesOff) << "mode " << s.mode;
    }
}

// A function that throws the dispatcher's abort signal ends the run: the
// ones behind it wait until the job is queued again.
TEST(SampleManager, AbortedFunctionEndsTheRun)
{
    MainController mc;
    auto& sm = mc.getSampleManager();
    test::BareModule module(&mc, "m");
    CallLog log;

    // the loading thread is held, so both functions are queued before the job starts
    TestJob busy(true);
    ASSERT_TRUE(sm.getGlobalSampleThreadPool().addJob(&busy));
    ASSERT_TRUE(waitFor([&] { return busy.started.load(); }));

    sm.queueDeferredFunction(&module,
                             [](Processor*) -> SafeFunctionCall::Status
                             { throw MainController::LockFreeDispatcher::AbortSignal(); });
    sm.queueDeferredFunction(&module, log.make(mc, 1));
    busy.release.store(true);

    ASSERT_TRUE(waitFor([&] { return !sm.isLoadingPending(); }));
    juce::Thread::sleep(50);
    EXPECT_EQ(log.size(), 0u);

    sm.queueDeferredFunction(&module, log.make(mc, 2));
    ASSERT_TRUE(waitFor([&] { return log.size() == 2; }));
    EXPECT_EQ(log.get()[0].index, 1);
    EXPECT_EQ(log.get()[1].index, 2);
}

// With audio running: after an aborted function the ones behind it wait for
// the next run, but they must not keep the engine silent meanwhile. Once the
// job is queued again they run first, in order, each only while suspended.
TEST_F(SampleManagerWithAudio, FunctionsBehindAnAbortDoNotKeepTheEngineSuspended)
{
    pump.runBlocks(1);

    TestJob busy(true);
    ASSERT_TRUE(sm.getGlobalSampleThreadPool().addJob(&busy));
    ASSERT_TRUE(waitFor([&] { return busy.started.load(); }));

    sm.queueDeferredFunction(&module, [](Processor*) { return SafeFunctionCall::aborted; });
    sm.queueDeferredFunction(&module, log.make(mc, 1));
    sm.queueDeferredFunction(&module, log.make(mc, 2));

    pump.startContinuous(2);
    busy.release.store(true);

    ASSERT_TRUE(waitFor([&] { return !sm.isLoadingPending(); }));
    EXPECT_TRUE(waitFor([&] { return ksh.getState() == KillState::Running; }))
        << "waiting functions must not hold the engine suspended";
    EXPECT_EQ(ksh.getNumTickets(), 0);
    EXPECT_EQ(log.size(), 0u);
    EXPECT_EQ(sm.getNumQueuedFunctions(), 2);
    EXPECT_TRUE(sm.hasQueuedFunction(&module));

    sm.queueDeferredFunction(&module, log.make(mc, 3));
    ASSERT_TRUE(waitFor([&] { return log.size() == 3; }));

    const auto calls = log.get();

    for (size_t i = 0; i < calls.size(); ++i)
    {
        EXPECT_EQ(calls[i].index, static_cast<int>(i) + 1);
        EXPECT_FALSE(calls[i].audioRunning) << "function " << i + 1 << " ran while audio rendered";
    }

    EXPECT_TRUE(waitFor([&] { return ksh.getState() == KillState::Running; }));
    EXPECT_FALSE(sm.hasQueuedFunction(&module));
    pump.stopContinuous();
}

// A function whose module was deleted before its turn is skipped; the ones
// behind it still run and nothing stays recorded for either module.
TEST(SampleManager, FunctionOfADeletedModuleIsSkipped)
{
    MainController mc;
    auto& sm = mc.getSampleManager();
    auto gone = std::make_unique<test::BareModule>(&mc, "gone");
    test::BareModule kept(&mc, "kept");
    CallLog log;

    TestJob busy(true);
    ASSERT_TRUE(sm.getGlobalSampleThreadPool().addJob(&busy));
    ASSERT_TRUE(waitFor([&] { return busy.started.load(); }));

    auto* goneKey = gone.get();
    sm.queueDeferredFunction(goneKey, log.make(mc, 1));
    sm.queueDeferredFunction(&kept, log.make(mc, 2));
    gone.reset();
    busy.release.store(true);

    ASSERT_TRUE(waitFor([&] { return !sm.isLoadingPending(); }));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log.get()[0].index, 2);
    EXPECT_FALSE(sm.hasQueuedFunction(goneKey));
    EXPECT_FALSE(sm.hasQueuedFunction(&kept));
    EXPECT_EQ(sm.getNumQueuedFunctions(), 0);
}

} // namespace
} // namespace runa

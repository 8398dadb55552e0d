/*
 * Exercises the engine's suspend and resume states with real threads, mostly one audio block at a
 * time. A test builds its own MainController, takes the handler from it and moves the state on
 * through a BlockPump, so that each transition can be checked between blocks. Tickets are the
 * state that callers share: a held one takes the blocks from running through a fade-out to
 * suspended, and the return of the last one lets them fade in again. The kill-voices tests rest on
 * this, because their function has to see silence while audio plays. A thread's role decides
 * whether it may wait, so many calls are made on worker threads whose results are read after they
 * finish.
 */
#include "frontend/KillStateHandler.h"
#include "frontend/MainController.h"
#include "frontend/SampleManager.h"

#include "frontend/LockFreeDispatcher.h"
#include "tests/frontend/FrontendTestHelpers.h"
#include "tests/modules/synth/TestMasterChain.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

using test::BlockPump;
using test::KillState;
using test::ScriptingThread;
using Handler = MainController::KillStateHandler;

/** Runs f on the sample-loading thread and waits for it. */
template <typename F>
void runOnLoadingThread(MainController& mc, Processor* p, F&& f)
{
    // Atomic because the loading thread sets it while this thread polls. The store comes after f,
    // so whatever f wrote to plain variables can be read once the flag is seen.
    std::atomic<bool> done{false};

    mc.getSampleManager().queueDeferredFunction(p,
                                                [&](Processor* processor)
                                                {
                                                    f(processor);
                                                    done.store(true);
                                                    return SafeFunctionCall::done;
                                                });

    const auto end = juce::Time::getMillisecondCounter() + 20000;

    // Polls in naps of one millisecond and gives up after 20 seconds, so a function that never
    // runs fails the test instead of hanging it.
    while (!done.load() && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep(1);

    // A fatal assertion leaves only this helper; the calling test carries on with its own
    // expectations.
    ASSERT_TRUE(done.load()) << "the loading thread did not run the function";
}

TEST(KillStateHandler, RoleAndLockNumbersConvert)
{
    struct ToNumber
    {
        int role;
        int number;
    };

    // Several roles share a number: 2 and 3 both give 4, while 5, 6 and 99 all give 5. The
    // conversion therefore cannot be undone one to one, which is why the way back has a table of
    // its own.
    const ToNumber toNumber[] = {{0, 0}, {4, 1}, {1, 2}, {2, 4}, {3, 4}, {7, 6}, {5, 5}, {6, 5}, {99, 5}};

    for (const auto& c : toNumber)
        EXPECT_EQ(Handler::getLockTypeForThread(static_cast<ThreadRole>(c.role)), c.number) << "role " << c.role;

    struct ToRole
    {
        int number;
        ThreadRole role;
    };

    // Number 4 comes back as the audio thread alone, although two roles lead to it. 3, 5 and -1
    // belong to no single role and come back as unknown.
    const ToRole toRole[] = {
        {0, ThreadRole::MessageThread}, {1, ThreadRole::ScriptingThread}, {2, ThreadRole::SampleLoadingThread},
        {3, ThreadRole::UnknownThread}, {4, ThreadRole::AudioThread},     {5, ThreadRole::UnknownThread},
        {6, ThreadRole::Free},          {-1, ThreadRole::UnknownThread}};

    for (const auto& c : toRole)
        EXPECT_EQ(Handler::getThreadForLockType(c.number), c.role) << "number " << c.number;
}

TEST(KillStateHandler, ClassifiesTheCallingThread)
{
    MainController mc;
    auto& h = mc.getKillStateHandler();
    test::BareModule module(&mc, "m");

    EXPECT_EQ(h.getCurrentThread(), ThreadRole::MessageThread);

    h.registerAudioThread(); // ignored on the message thread
    EXPECT_EQ(h.getNumAudioThreads(), 0);

    // Filled by the worker and read only after the join, so it needs no lock.
    std::vector<ThreadRole> roles;
    std::thread worker(
        [&]
        {
            roles.push_back(h.getCurrentThread());
            h.registerAudioThread();
            roles.push_back(h.getCurrentThread());
            h.unregisterAudioThread();
            roles.push_back(h.getCurrentThread());

            h.setScriptingThread(juce::Thread::getCurrentThreadId());
            roles.push_back(h.getCurrentThread());
            // The system may give a finished thread's id to a later thread, so the entry is
            // cleared while the worker is still alive.
            h.setScriptingThread(nullptr);
        });
    worker.join();

    EXPECT_EQ(roles, (std::vector<ThreadRole>{ThreadRole::UnknownThread, ThreadRole::AudioThread,
                                              ThreadRole::UnknownThread, ThreadRole::ScriptingThread}));

    // Starts at a role that the check rejects, so a function that never ran cannot pass.
    ThreadRole onLoadingThread = ThreadRole::Free;
    runOnLoadingThread(mc, &module, [&](Processor*) { onLoadingThread = h.getCurrentThread(); });
    EXPECT_EQ(onLoadingThread, ThreadRole::SampleLoadingThread);
}

TEST(KillStateHandler, RecognisesAtMost31AudioThreads)
{
    MainController mc;
    auto& h = mc.getKillStateHandler();

    // One more than the limit, so that exactly one registration has to be refused.
    constexpr int numThreads = 32;
    std::mutex mutex;
    std::condition_variable cv;
    int registered = 0;
    bool release = false;
    std::vector<ThreadRole> roles(numThreads);

    std::vector<std::thread> threads;

    for (int i = 0; i < numThreads; ++i)
    {
        threads.emplace_back(
            [&, i]
            {
                // The mutex lets one thread register at a time. The wait below releases it, which
                // lets the next thread in.
                std::unique_lock<std::mutex> l(mutex);
                h.registerAudioThread();
                ++registered;
                // The workers and the main thread wait on the same condition variable, so waking
                // just one waiter could pick a worker and leave the main thread asleep.
                cv.notify_all();
                cv.wait(l, [&] { return release; }); // all alive at once: ids stay distinct
                roles[static_cast<size_t>(i)] = h.getCurrentThread();
            });
    }

    {
        std::unique_lock<std::mutex> l(mutex);
        // The predicate also covers the case where all the threads registered before this wait
        // began; it then returns without sleeping.
        cv.wait(l, [&] { return registered == numThreads; });
        release = true;
        cv.notify_all();
    }

    for (auto& t : threads)
        t.join();

    // Of the 32 threads 31 end up as audio threads and one stays unknown. Which one misses out
    // depends on scheduling, so counts are compared and not positions.
    EXPECT_EQ(h.getNumAudioThreads(), Handler::MaxAudioThreads);
    EXPECT_EQ(std::count(roles.begin(), roles.end(), ThreadRole::AudioThread), Handler::MaxAudioThreads);
    EXPECT_EQ(std::count(roles.begin(), roles.end(), ThreadRole::UnknownThread), 1);
}

// Every host audio thread becomes known on its own first block, once; a step
// run on the message thread registers nothing.
TEST(KillStateHandler, EachBlockThreadRegistersOnItsFirstBlock)
{
    MainController mc;
    auto& h = mc.getKillStateHandler();

    h.stepKillState();
    EXPECT_EQ(h.getNumAudioThreads(), 0);
    EXPECT_EQ(h.getState(), KillState::Running) << "the first step starts the engine wherever it runs";

    BlockPump first(mc);
    BlockPump second(mc);

    first.runBlocks(2);
    EXPECT_EQ(h.getNumAudioThreads(), 1);

    // The further block on the first pump must not add a second entry for its thread: the count
    // ends at 2, not 3.
    second.runBlocks(1);
    first.runBlocks(1);
    EXPECT_EQ(h.getNumAudioThreads(), 2);
}

TEST(KillStateHandler, TicketNumbersSkipZeroWhenTheyWrap)
{
    MainController mc;
    auto& h = mc.getKillStateHandler();

    EXPECT_EQ(h.requestNewTicket(), 1);
    EXPECT_EQ(h.requestNewTicket(), 2);
    EXPECT_TRUE(h.returnTicket(1));
    EXPECT_FALSE(h.returnTicket(1)) << "a ticket goes back once";
    EXPECT_TRUE(h.returnTicket(2));

    // Tickets 1 and 2 are used up, so the loop takes and returns 3 to 65535, the last value a
    // 16-bit number can hold. The next value would be 0, which means a refusal, so the numbering
    // goes on with 1. The fatal assertion stops at the first failure instead of printing
    // thousands.
    for (int i = 3; i <= 65535; ++i)
        ASSERT_TRUE(h.returnTicket(h.requestNewTicket()));

    EXPECT_EQ(h.requestNewTicket(), 1);
    EXPECT_EQ(h.getNumTickets(), 1);
}

// The table holds MaxTickets outstanding tickets; one more is refused with 0
// (and no slot past the table is written), a freed slot takes tickets again.
TEST(KillStateHandler, TicketTableRefusesPastItsLimit)
{
    MainController mc;
    auto& h = mc.getKillStateHandler();

    std::vector<uint16_t> held;

    for (int i = 0; i < Handler::MaxTickets; ++i)
        held.push_back(h.requestNewTicket());

    EXPECT_EQ(std::count(held.begin(), held.end(), uint16_t(0)), 0);
    // Numbers start at 1, so the last of MaxTickets requests gets MaxTickets itself.
    EXPECT_EQ(held.back(), Handler::MaxTickets);
    EXPECT_EQ(h.getNumTickets(), Handler::MaxTickets);

    EXPECT_EQ(h.requestNewTicket(), 0) << "the table is full";
    EXPECT_EQ(h.requestNewTicket(), 0);
    EXPECT_EQ(h.getNumTickets(), Handler::MaxTickets);
    EXPECT_FALSE(h.returnTicket(0)) << "a refusal is no ticket";

    // Entry 100 holds ticket 101, so the freed slot is not the one at the start of the table.
    ASSERT_TRUE(h.returnTicket(held[100]));
    // Two requests were refused before this one. Had they advanced the counter, the number here
    // would be MaxTickets + 3.
    EXPECT_EQ(h.requestNewTicket(), Handler::MaxTickets + 1) << "a refusal uses up no number";
    EXPECT_EQ(h.requestNewTicket(), 0);

    // The list has to name the tickets that are out now: 101 has gone back and the new number took
    // its place. Without this the loop below would return 101 twice and leave the new one behind.
    held[100] = Handler::MaxTickets + 1;

    for (auto t : held)
        EXPECT_TRUE(h.returnTicket(t)) << t;

    EXPECT_EQ(h.getNumTickets(), 0);
    EXPECT_TRUE(h.allTicketsReturned());
}

// One script of ticket actions and blocks per row; after every block the
// state it leaves is compared.
TEST(KillStateHandler, BlocksFadeOutStaySilentAndFadeIn)
{
    struct Row
    {
        const char* name;
        std::string script; // b: one block, a/B: take ticket A/B, x/y: return A/B
        std::vector<KillState> expected;
    };

    using S = KillState;

    // Letters between two b's act before the next block. In babbbxbbb the ticket taken after the
    // first block gives one fading block and two silent ones; after x come one block of fade-in
    // and two running ones. In baBbbxbbyb ticket B is still out after x, so two more blocks stay
    // suspended and only the block after y fades in. In baxb the ticket is back before a block can
    // see it, so the state never leaves running.
    const std::vector<Row> rows = {
        {"first block starts the engine", "bb", {S::Running, S::Running}},
        {"ticket between two blocks costs nothing", "baxb", {S::Running, S::Running}},
        {"ticket held across blocks",
         "babbbxbbb",
         {S::Running, S::FadingOut, S::Suspended, S::Suspended, S::FadingIn, S::Running, S::Running}},
        {"two tickets: the second return fades in",
         "baBbbxbbyb",
         {S::Running, S::FadingOut, S::Suspended, S::Suspended, S::Suspended, S::FadingIn}},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);

        // Each row needs its own controller, as the state and the known audio threads would
        // otherwise carry over from the row before.
        MainController mc;
        auto& h = mc.getKillStateHandler();
        BlockPump pump(mc);
        uint16_t a = 0, b = 0;
        std::vector<KillState> seen;

        EXPECT_EQ(h.getState(), S::Uninitialised);

        for (auto c : row.script)
        {
            switch (c)
            {
            // Each block's state is recorded at once, so the list has one entry for each b in the
            // script.
            case 'b':
                for (auto s : pump.runBlocks(1))
                    seen.push_back(s);
                break;
            case 'a':
                a = h.requestNewTicket();
                break;
            case 'B':
                b = h.requestNewTicket();
                break;
            case 'x':
                EXPECT_TRUE(h.returnTicket(a));
                break;
            case 'y':
                EXPECT_TRUE(h.returnTicket(b));
                break;
            default:
                FAIL() << "bad script";
            }
        }

        EXPECT_EQ(seen, row.expected);
        EXPECT_EQ(h.getNumAudioThreads(), 1) << "the block thread registered itself once";
    }
}

TEST(KillStateHandler, QueriesFollowTheState)
{
    MainController mc;
    auto& h = mc.getKillStateHandler();
    BlockPump pump(mc);

    struct Expect
    {
        bool running, blocked, killing, active;
    };

    // Compares all four queries at once, because they do not move together: in a fade-out audio
    // still runs while voice starts are already blocked.
    auto check = [&](const Expect& e, const char* where)
    {
        SCOPED_TRACE(where);
        EXPECT_EQ(h.isAudioRunning(), e.running);
        EXPECT_EQ(h.voiceStartsBlocked(), e.blocked);
        EXPECT_EQ(h.isKillingVoices(), e.killing);
        EXPECT_EQ(h.isActive(), e.active);
    };

    // Before the first block voice starts are refused although nothing is being killed, so a
    // blocked start alone does not prove that a suspension is under way.
    check({false, true, false, false}, "before the first block");
    pump.runBlocks(1);
    check({true, false, false, true}, "running");

    const auto t = h.requestNewTicket();
    // One block only begins the fade: it still counts as running audio. The second block brings
    // the silence.
    pump.runBlocks(1);
    check({true, true, true, true}, "fading out");
    pump.runBlocks(1);
    check({false, true, true, true}, "suspended");

    // The ticket is still held here. An export thread lifts the block on voice starts and the
    // killing flag, while audio still does not count as running.
    h.setExportThread(pump.getThreadId());
    check({false, false, false, true}, "suspended while exporting");
    h.setExportThread(nullptr);

    // The fade-in block is reported just like the fade-out block. Voice starts open again only
    // when the state is back at running.
    h.returnTicket(t);
    pump.runBlocks(1);
    check({true, true, true, true}, "fading in");

    // Restoring lies on top of the state and does not replace it: audio is reported as stopped and
    // the handler as inactive, and after the flag is cleared the next block completes the fade-in.
    h.setRestoringState(true);
    check({false, true, true, false}, "restoring");
    h.setRestoringState(false);

    pump.runBlocks(1);
    check({true, false, false, true}, "running again");

    h.setPendingShutdown();
    pump.runBlocks(1);
    EXPECT_EQ(h.getState(), KillState::ShutdownComplete) << "no master chain: no voice to wait for";
    check({false, true, true, false}, "shut down");
}

TEST(KillStateHandler, ExportThreadCountsAsAudioThread)
{
    MainController mc;
    auto& h = mc.getKillStateHandler();

    std::vector<ThreadRole> roles;
    std::thread first(
        [&]
        {
            h.setExportThread(juce::Thread::getCurrentThreadId());
            roles.push_back(h.getCurrentThread());

            // Started inside the first thread, so both are alive and their ids differ. The first
            // thread joins it before touching the list again, so only one of them writes at a
            // time.
            std::thread second(
                [&]
                {
                    h.setExportThread(juce::Thread::getCurrentThreadId());
                    roles.push_back(h.getCurrentThread());
                });
            second.join();

            roles.push_back(h.getCurrentThread()); // replaced: no longer an audio thread
        });
    first.join();

    EXPECT_EQ(roles,
              (std::vector<ThreadRole>{ThreadRole::AudioThread, ThreadRole::AudioThread, ThreadRole::UnknownThread}));
    EXPECT_TRUE(h.isCurrentlyExporting());
    // There is a single export entry: the second thread replaced the first, so the count is 1 and
    // not 2.
    EXPECT_EQ(h.getNumAudioThreads(), 1);

    h.setExportThread(nullptr);
    EXPECT_FALSE(h.isCurrentlyExporting());
    EXPECT_EQ(h.getNumAudioThreads(), 0);
}

TEST(KillStateHandler, OnlyWorkerRolesWaitForSuspension)
{
    MainController mc;
    auto& h = mc.getKillStateHandler();
    ScriptingThread scripting(h);
    BlockPump pump(mc);
    pump.runBlocks(1);

    // No wait can report a negative time, so an unchanged -1 shows that the refused call did not
    // write to its argument.
    int waited = -1;
    EXPECT_FALSE(h.waitForSuspension(&waited)) << "the message thread never waits";
    EXPECT_EQ(waited, -1);

    bool onUnknown = true;
    std::thread unknown([&] { onUnknown = h.waitForSuspension(&waited); });
    unknown.join();
    EXPECT_FALSE(onUnknown) << "nor does a thread of no known role";
    EXPECT_EQ(waited, -1);

    // no blocks arrive: the engine stays running and the wait runs out
    bool result = true;
    // The argument goes both ways: it holds the time-out on entry and, after a successful wait,
    // the time waited.
    int timeout = 100;
    const auto start = juce::Time::getMillisecondCounter();
    scripting.call([&] { result = h.waitForSuspension(&timeout); });
    const auto elapsed = juce::Time::getMillisecondCounter() - start;

    EXPECT_FALSE(result);
    EXPECT_EQ(timeout, 100) << "left unchanged on a time-out";
    // A wait may run ten slices past its time-out. With slices of 20 ms, 100 ms are five slices,
    // and ten more make 15, so at least 300 ms go by.
    EXPECT_GE(elapsed, 15u * 20u) << "100 ms give 15 slices";
}

// A worker whose thread is being stopped leaves its wait at once, so the
// stop does not run into its time-out and kill the thread.
TEST(KillStateHandler, AWorkerToldToExitStopsWaiting)
{
    MainController mc;
    auto& h = mc.getKillStateHandler();
    BlockPump pump(mc);
    pump.runBlocks(1); // the engine runs, no blocks arrive

    // Has to be a juce::Thread, since the request to exit is a flag of that class and a
    // std::thread carries none.
    struct Worker : juce::Thread
    {
        explicit Worker(Handler& handler) : juce::Thread("Worker"), h(handler) {}

        void run() override
        {
            // Takes the scripting role first, because a thread of unknown role would be turned
            // away without waiting and the test would prove nothing.
            h.setScriptingThread(getCurrentThreadId());
            waiting = true;
            // Five seconds is far longer than the one second the test allows for the exit, so
            // leaving in time can only be due to the signal.
            int timeout = 5000;
            result = h.waitForSuspension(&timeout);
        }

        Handler& h;
        std::atomic<bool> waiting{false};
        // Starts as true so that the false expected at the end must come from the wait itself.
        std::atomic<bool> result{true};
    } worker(h);

    worker.startThread();

    while (!worker.waiting.load())
        juce::Thread::sleep(1);

    // The flag is set just before the wait is entered; the pause gives the worker time to get
    // inside it before the signal comes.
    juce::Thread::sleep(50);
    worker.signalThreadShouldExit();

    EXPECT_TRUE(worker.waitForThreadToExit(1000)) << "still waiting for the blocks";
    // A negative time-out waits for as long as it takes, so the thread has ended before its result
    // is read and the object goes out of scope.
    worker.stopThread(-1);
    EXPECT_FALSE(worker.result.load());
    h.setScriptingThread(nullptr);
}

TEST(KillStateHandler, WorkerWaitsUntilTheBlocksSuspend)
{
    MainController mc;
    auto& h = mc.getKillStateHandler();
    ScriptingThread scripting(h);
    BlockPump pump(mc);
    pump.runBlocks(1);
    // Blocks must keep coming from the pump while the scripting thread sits in its wait, as they
    // are what moves the state on.
    pump.startContinuous(5);

    bool result = false;
    int waited = 1000; // the time-out in, the time waited out
    KillState stateAfter = KillState::Running;

    scripting.call(
        [&]
        {
            const auto t = h.requestNewTicket();
            result = h.waitForSuspension(&waited);
            // Read while the ticket is still held. After its return the next block could already
            // be fading in.
            stateAfter = h.getState();
            h.returnTicket(t);
        });

    pump.stopContinuous();

    EXPECT_TRUE(result);
    // The time comes back in whole slices, from 0 if no wait was needed up to the time-out plus
    // ten slices; with slices of 20 ms that is at most 1200.
    EXPECT_GE(waited, 0);
    EXPECT_LE(waited, 1000 + 10 * Handler::WaitSliceMilliseconds);
    EXPECT_EQ(waited % Handler::WaitSliceMilliseconds, 0);
    EXPECT_EQ(stateAfter, KillState::Suspended);
}

TEST(KillStateHandler, KillVoicesAndCallRunsAtOnceWhenNothingPlays)
{
    struct Row
    {
        const char* name;
        std::function<void(MainController&, BlockPump&)> setup;
    };

    // In each of these cases no sound has to be faded out first, so the function may run straight
    // away on the calling thread, whatever target was named.
    const std::vector<Row> rows = {
        {"before the first block", [](MainController&, BlockPump&) {}},
        {"while a host restore runs",
         [](MainController& mc, BlockPump& pump)
         {
             pump.runBlocks(1);
             mc.getKillStateHandler().setRestoringState(true);
         }},
        {"after shutdown",
         [](MainController& mc, BlockPump& pump)
         {
             pump.runBlocks(1);
             mc.getKillStateHandler().setPendingShutdown();
             pump.runBlocks(1);
         }},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);

        MainController mc;
        BlockPump pump(mc);
        test::BareModule module(&mc, "m");
        row.setup(mc, pump);

        // The check follows directly after the call, so a function put off to another thread would
        // leave the pointer null and fail.
        for (auto target : {ThreadRole::SampleLoadingThread, ThreadRole::ScriptingThread, ThreadRole::MessageThread})
        {
            Processor* calledWith = nullptr;
            const bool handled = mc.getKillStateHandler().killVoicesAndCall(
                &module,
                [&](Processor* p)
                {
                    calledWith = p;
                    return SafeFunctionCall::done;
                },
                target);

            EXPECT_TRUE(handled);
            EXPECT_EQ(calledWith, &module);
        }

        EXPECT_EQ(mc.getKillStateHandler().getNumTickets(), 0);
    }
}

TEST(KillStateHandler, KillVoicesAndCallDefersToTheLoadingThread)
{
    MainController mc;
    auto& h = mc.getKillStateHandler();
    test::BareModule module(&mc, "m");
    BlockPump pump(mc);
    pump.runBlocks(1);
    // The loading thread waits for silence before it runs the function, and only running blocks
    // can bring that about.
    pump.startContinuous();

    // Set last in the function, so that the plain role and state variables are complete once this
    // reads true.
    std::atomic<bool> ran{false};
    ThreadRole role = ThreadRole::Free;
    KillState stateInside = KillState::Running;

    const bool handled = h.killVoicesAndCall(
        &module,
        [&](Processor*)
        {
            role = h.getCurrentThread();
            stateInside = h.getState();
            ran.store(true);
            return SafeFunctionCall::done;
        },
        ThreadRole::SampleLoadingThread);

    // False means that the work has not run within the call; here it is still to come on the
    // loading thread.
    EXPECT_FALSE(handled);
    // The loading thread may be quick enough to have finished already, so either answer is right.
    // The queue is asked first: if the item has left it, the function has run.
    EXPECT_TRUE(mc.getSampleManager().hasQueuedFunction(&module) || ran.load());

    const auto end = juce::Time::getMillisecondCounter() + 20000;

    while (!ran.load() && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep(2);

    ASSERT_TRUE(ran.load());
    EXPECT_EQ(role, ThreadRole::SampleLoadingThread);
    EXPECT_EQ(stateInside, KillState::Suspended) << "the queued function waits for the silence";

    // its ticket is returned with the item: the engine comes back
    const auto back = juce::Time::getMillisecondCounter() + 20000;

    // The return of the ticket only permits the fade-in. It takes one block to begin it and
    // another to reach running, so the pump must not stop before this loop ends.
    while (h.getState() != KillState::Running && juce::Time::getMillisecondCounter() < back)
        juce::Thread::sleep(2);

    EXPECT_EQ(h.getState(), KillState::Running);
    EXPECT_FALSE(mc.getSampleManager().hasQueuedFunction(&module));
    EXPECT_FALSE(mc.getSampleManager().isLoadingPending());
    pump.stopContinuous();
}

TEST(KillStateHandler, KillVoicesAndCallOnItsTargetSuspendsRunsAndResumes)
{
    MainController mc;
    auto& h = mc.getKillStateHandler();
    test::BareModule module(&mc, "m");
    ScriptingThread scripting(h);
    BlockPump pump(mc);
    pump.runBlocks(1);
    pump.startContinuous();

    bool handled = false;
    KillState stateInside = KillState::Running;

    // The caller already is the target thread, so the call waits for silence, runs the function
    // and returns the ticket before it comes back. Nothing is queued.
    scripting.call(
        [&]
        {
            handled = h.killVoicesAndCall(
                &module,
                [&](Processor*)
                {
                    stateInside = h.getState();
                    return SafeFunctionCall::done;
                },
                ThreadRole::ScriptingThread);
        });

    pump.stopContinuous();

    EXPECT_TRUE(handled);
    EXPECT_EQ(stateInside, KillState::Suspended);
    EXPECT_EQ(h.getNumTickets(), 0);
}

TEST(KillStateHandler, KillVoicesAndCallForAnotherRoleRunsNothing)
{
    MainController mc;
    auto& h = mc.getKillStateHandler();
    test::BareModule module(&mc, "m");
    BlockPump pump(mc);
    pump.runBlocks(1);

    bool called = false;
    // Shared by all the calls below, so a single flag shows whether any of them ran it.
    auto f = [&](Processor*)
    {
        called = true;
        return SafeFunctionCall::done;
    };

    // The caller has the right role here, but the message thread does not wait for silence. The
    // call is refused instead of blocking it.
    EXPECT_FALSE(h.killVoicesAndCall(&module, f, ThreadRole::MessageThread)) << "audio runs: not at once";

    // nothing is queued for the scripting thread either
    for (auto target : {ThreadRole::AudioThread, ThreadRole::ScriptingThread})
    {
        bool fromWorker = true;
        // A plain thread has no known role, so it matches neither target and has nothing to run
        // the function on.
        std::thread worker([&] { fromWorker = h.killVoicesAndCall(&module, f, target); });
        worker.join();

        EXPECT_FALSE(fromWorker) << "target " << static_cast<int>(target);
    }

    EXPECT_FALSE(called);
    // A refused call must leave no ticket behind, or the next blocks would fade out and stay
    // silent.
    EXPECT_EQ(h.getNumTickets(), 0);
}

// On its own target thread kill-voices-then-call only reports true for work
// that ran: a wait for silence that runs out (no blocks come) and a full
// ticket table both skip the function and answer false.
TEST(KillStateHandler, KillVoicesAndCallReportsSkippedWorkAsFalse)
{
    struct Row
    {
        const char* name;
        bool fillTicketTable;
    };

    const Row rows[] = {{"the wait for silence runs out", false}, {"no ticket is left", true}};

    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);

        MainController mc;
        auto& h = mc.getKillStateHandler();
        test::BareModule module(&mc, "m");
        ScriptingThread scripting(h);
        BlockPump pump(mc);
        pump.runBlocks(1); // running, and no further block arrives

        std::vector<uint16_t> held;

        // Uses up every ticket, so the request made inside the call is refused. In the other row
        // the request succeeds and it is the wait that fails.
        if (row.fillTicketTable)
            for (int i = 0; i < Handler::MaxTickets; ++i)
                held.push_back(h.requestNewTicket());

        // Starts as true, so the false expected below has to come from the call.
        bool handled = true;
        bool called = false;

        scripting.call(
            [&]
            {
                handled = h.killVoicesAndCall(
                    &module,
                    [&](Processor*)
                    {
                        called = true;
                        return SafeFunctionCall::done;
                    },
                    ThreadRole::ScriptingThread);
            });

        EXPECT_FALSE(handled);
        EXPECT_FALSE(called);
        // The first row expects 0 and the second MaxTickets: the failed call neither keeps a
        // ticket of its own nor gives back one of the test's.
        EXPECT_EQ(h.getNumTickets(), static_cast<int>(held.size())) << "its own ticket went back";

        for (auto t : held)
            h.returnTicket(t);

        // With all tickets back before this block, the engine goes on running as if nothing had
        // been asked of it.
        EXPECT_EQ(pump.runBlocks(1), std::vector<KillState>{KillState::Running});
    }
}

// Shutdown resets the voices and ends the engine; asking the message loop to
// stop is only done for an owner that opted in (a plug-in shares the host's
// loop). The opt-in's job is discarded here unrun: it would end this loop.
TEST(KillStateHandler, ShutdownStopsTheMessageLoopOnlyWhenAskedTo)
{
    for (const bool optIn : {false, true})
    {
        SCOPED_TRACE(optIn ? "opted in" : "default");

        test::MasterChainController mc;
        auto& h = mc.getKillStateHandler();
        auto& dispatcher = mc.getLockFreeDispatcher();
        BlockPump pump(mc);

        EXPECT_FALSE(h.isQuittingApplicationOnShutdown());
        h.setQuitsApplicationOnShutdown(optIn);

        pump.runBlocks(1);
        // Taken as a base because other jobs may already be queued. Only the difference that the
        // shutdown makes is checked.
        const int jobsBefore = dispatcher.getNumPendingJobs();

        h.setPendingShutdown();
        EXPECT_EQ(pump.runBlocks(1), std::vector<KillState>{KillState::ShutdownComplete});

        EXPECT_EQ(dispatcher.getNumPendingJobs(), jobsBefore + (optIn ? 1 : 0));

        // Without the opt-in the queue is flushed for real, which shows that no job left in it
        // stops the loop.
        if (optIn)
            dispatcher.clearQueue();
        else
            dispatcher.timerCallback();

        EXPECT_EQ(dispatcher.getNumPendingJobs(), 0);
        EXPECT_FALSE(juce::MessageManager::getInstance()->hasStopMessageBeenSent());
    }
}

// The processor's destructor sets the pending shutdown from its own thread
// while blocks keep moving the state (here with a ticket coming and going):
// a step deciding on the old state must not overwrite it, or the engine
// would fade back in and never shut down.
TEST(KillStateHandler, PendingShutdownSurvivesConcurrentSteps)
{
    constexpr int trials = 200;
    int lost = 0;

    for (int trial = 0; trial < trials; ++trial)
    {
        MainController mc;
        auto& h = mc.getKillStateHandler();
        std::atomic<bool> stop{false};
        std::atomic<bool> shutdownSet{false};

        // Steps without a pause, so that the shutdown request is likely to fall in the middle of a
        // step.
        std::thread audio(
            [&]
            {
                while (!stop.load())
                    h.stepKillState();
            });

        std::thread tickets(
            [&]
            {
                // A step that falls between request and return sees a ticket and begins a
                // fade-out; a later one finds none and fades in. This keeps the state changing all
                // the time.
                while (!shutdownSet.load())
                    h.returnTicket(h.requestNewTicket());
            });

        // The shutdown is to meet an engine that has started, so the first step has to be through.
        while (!h.isInitialised())
            std::this_thread::yield();

        // The pause grows from 50 to 320 microseconds over ten trials, trial 7 for instance
        // waiting 50 + 7 * 30 = 260, so the request meets the steps at different moments.
        std::this_thread::sleep_for(std::chrono::microseconds(50 + (trial % 10) * 30));
        h.setPendingShutdown();
        // Set after the request, so that tickets are still coming and going at the moment the
        // shutdown is asked for.
        shutdownSet.store(true);
        tickets.join();

        const auto end = juce::Time::getMillisecondCounter() + 2000;

        while (h.getState() != KillState::ShutdownComplete && juce::Time::getMillisecondCounter() < end)
            std::this_thread::yield();

        // Counted instead of asserted: a fatal assertion would return with the audio thread still
        // running, and destroying a joinable std::thread ends the program.
        if (h.getState() != KillState::ShutdownComplete)
            ++lost;

        stop.store(true);
        audio.join();
    }

    EXPECT_EQ(lost, 0) << "of " << trials << " shutdowns";
}

TEST(KillStateHandler, GuardNamesTheOperations)
{
    MainController mc;
    auto& h = mc.getKillStateHandler();

    // Operations 7 to 13 have names. 6 and 14 lie just outside that range and must give an empty
    // text.
    const std::pair<int, const char*> names[] = {{7, "Processor insertion"},
                                                 {8, "Processor destructor"},
                                                 {9, "ValueTree operation"},
                                                 {10, "Sample creation"},
                                                 {11, "Sample deletion"},
                                                 {12, "Iterator creation"},
                                                 {13, "Script compilation"},
                                                 {6, ""},
                                                 {14, ""}};

    for (const auto& n : names)
        EXPECT_EQ(h.getOperationName(n.first), juce::String(n.second)) << n.first;

    EXPECT_FALSE(h.isGuardActive()) << "no master chain";

    h.setAudioThreadGuardEnabled(false);
    // With the switch off a warning leaves no text. With it on the same call records one, although
    // there is no master chain to make the guard active.
    h.warn(8);
    EXPECT_TRUE(h.getLastWarning().isEmpty());

    h.setAudioThreadGuardEnabled(true);
    h.warn(8);
    EXPECT_EQ(h.getLastWarning(), juce::String("Illegal call in audio thread detected: \nProcessor destructor"));
}

} // namespace
} // namespace runa

#include "frontend/KillStateHandler.h"
#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "frontend/SuspendHelpers.h"

#include "tests/frontend/FrontendTestHelpers.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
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
    std::atomic<bool> done{false};

    mc.getSampleManager().queueDeferredFunction(p,
                                                [&](Processor* processor)
                                                {
                                                    f(processor);
                                                    done.store(true);
                                                    return SafeFunctionCall::done;
                                                });

    const auto end = juce::Time::getMillisecondCounter() + 20000;

    while (!done.load() && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep(1);

    ASSERT_TRUE(done.load()) << "the loading thread did not run the function";
}

TEST(KillStateHandler, RoleAndLockNumbersConvert)
{
    struct ToNumber
    {
        int role;
        int number;
    };

    const ToNumber toNumber[] = {{0, 0}, {4, 1}, {1, 2}, {2, 4}, {3, 4}, {7, 6}, {5, 5}, {6, 5}, {99, 5}};

    for (const auto& c : toNumber)
        EXPECT_EQ(Handler::getLockTypeForThread(static_cast<ThreadRole>(c.role)), c.number) << "role " << c.role;

    struct ToRole
    {
        int number;
        ThreadRole role;
    };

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
            h.setScriptingThread(nullptr);
        });
    worker.join();

    EXPECT_EQ(roles, (std::vector<ThreadRole>{ThreadRole::UnknownThread, ThreadRole::AudioThread,
                                              ThreadRole::UnknownThread, ThreadRole::ScriptingThread}));

    ThreadRole onLoadingThread = ThreadRole::Free;
    runOnLoadingThread(mc, &module, [&](Processor*) { onLoadingThread = h.getCurrentThread(); });
    EXPECT_EQ(onLoadingThread, ThreadRole::SampleLoadingThread);
}

TEST(KillStateHandler, RecognisesAtMost31AudioThreads)
{
    MainController mc;
    auto& h = mc.getKillStateHandler();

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
                std::unique_lock<std::mutex> l(mutex);
                h.registerAudioThread();
                ++registered;
                cv.notify_all();
                cv.wait(l, [&] { return release; }); // all alive at once: ids stay distinct
                roles[static_cast<size_t>(i)] = h.getCurrentThread();
            });
    }

    {
        std::unique_lock<std::mutex> l(mutex);
        cv.wait(l, [&] { return registered == numThreads; });
        release = true;
        cv.notify_all();
    }

    for (auto& t : threads)
        t.join();

    EXPECT_EQ(h.getNumAudioThreads(), Handler::MaxAudioThreads);
    EXPECT_EQ(std::count(roles.begin(), roles.end(), ThreadRole::AudioThread), Handler::MaxAudioThreads);
    EXPECT_EQ(std::count(roles.begin(), roles.end(), ThreadRole::UnknownThread), 1);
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

    for (int i = 3; i <= 65535; ++i)
        ASSERT_TRUE(h.returnTicket(h.requestNewTicket()));

    EXPECT_EQ(h.requestNewTicket(), 1);
    EXPECT_EQ(h.getNumTickets(), 1);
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

    auto check = [&](const Expect& e, const char* where)
    {
        SCOPED_TRACE(where);
        EXPECT_EQ(h.isAudioRunning(), e.running);
        EXPECT_EQ(h.voiceStartsBlocked(), e.blocked);
        EXPECT_EQ(h.isKillingVoices(), e.killing);
        EXPECT_EQ(h.isActive(), e.active);
    };

    check({false, true, false, false}, "before the first block");
    pump.runBlocks(1);
    check({true, false, false, true}, "running");

    const auto t = h.requestNewTicket();
    pump.runBlocks(1);
    check({true, true, true, true}, "fading out");
    pump.runBlocks(1);
    check({false, true, true, true}, "suspended");

    h.setExportThread(pump.getThreadId());
    check({false, false, false, true}, "suspended while exporting");
    h.setExportThread(nullptr);

    h.returnTicket(t);
    pump.runBlocks(1);
    check({true, true, true, true}, "fading in");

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
    EXPECT_EQ(h.getNumAudioThreads(), 1);

    h.setExportThread(nullptr);
    EXPECT_FALSE(h.isCurrentlyExporting());
    EXPECT_EQ(h.getNumAudioThreads(), 0);
}

TEST(KillStateHandler, OnlyWorkerRolesWaitForSuspension)
{
    MainController mc;
    auto& h = mc.getKillStateHandler();
    test::BareModule module(&mc, "m");
    BlockPump pump(mc);
    pump.runBlocks(1);

    int waited = -1;
    EXPECT_FALSE(h.waitForSuspension(&waited)) << "the message thread never waits";
    EXPECT_EQ(waited, -1);

    // no blocks arrive: the engine stays running and the wait runs out
    bool result = true;
    int timeout = 100;
    const auto start = juce::Time::getMillisecondCounter();
    runOnLoadingThread(mc, &module, [&](Processor*) { result = h.waitForSuspension(&timeout); });
    const auto elapsed = juce::Time::getMillisecondCounter() - start;

    EXPECT_FALSE(result);
    EXPECT_EQ(timeout, 100) << "left unchanged on a time-out";
    EXPECT_GE(elapsed, 15u * 20u) << "100 ms give 15 slices";
}

TEST(KillStateHandler, WorkerWaitsUntilTheBlocksSuspend)
{
    MainController mc;
    auto& h = mc.getKillStateHandler();
    ScriptingThread scripting(h);
    BlockPump pump(mc);
    pump.runBlocks(1);
    pump.startContinuous(5);

    bool result = false;
    int waited = 1000; // the time-out in, the time waited out
    KillState stateAfter = KillState::Running;

    scripting.call(
        [&]
        {
            const auto t = h.requestNewTicket();
            result = h.waitForSuspension(&waited);
            stateAfter = h.getState();
            h.returnTicket(t);
        });

    pump.stopContinuous();

    EXPECT_TRUE(result);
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
    pump.startContinuous();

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

    EXPECT_FALSE(handled);
    EXPECT_TRUE(mc.getSampleManager().hasQueuedFunction(&module) || ran.load());

    const auto end = juce::Time::getMillisecondCounter() + 20000;

    while (!ran.load() && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep(2);

    ASSERT_TRUE(ran.load());
    EXPECT_EQ(role, ThreadRole::SampleLoadingThread);
    EXPECT_EQ(stateInside, KillState::Suspended) << "the queued function waits for the silence";

    // its ticket is returned with the item: the engine comes back
    const auto back = juce::Time::getMillisecondCounter() + 20000;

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
    auto f = [&](Processor*)
    {
        called = true;
        return SafeFunctionCall::done;
    };

    EXPECT_FALSE(h.killVoicesAndCall(&module, f, ThreadRole::MessageThread)) << "audio runs: not at once";

    // no script thread pool exists to queue for, so nothing runs there either
    for (auto target : {ThreadRole::AudioThread, ThreadRole::ScriptingThread})
    {
        bool fromWorker = true;
        std::thread worker([&] { fromWorker = h.killVoicesAndCall(&module, f, target); });
        worker.join();

        EXPECT_FALSE(fromWorker) << "target " << static_cast<int>(target);
    }

    EXPECT_FALSE(called);
    EXPECT_EQ(h.getNumTickets(), 0);
}

TEST(KillStateHandler, GuardNamesTheOperations)
{
    MainController mc;
    auto& h = mc.getKillStateHandler();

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
    h.warn(8);
    EXPECT_TRUE(h.getLastWarning().isEmpty());

    h.setAudioThreadGuardEnabled(true);
    h.warn(8);
    EXPECT_EQ(h.getLastWarning(), juce::String("Illegal call in audio thread detected: \nProcessor destructor"));
}

//==============================================================================
TEST(ScopedTicket, IsTakenOnlyWhileTheHandlerIsActive)
{
    MainController mc;
    auto& h = mc.getKillStateHandler();
    BlockPump pump(mc);

    {
        SuspendHelpers::ScopedTicket before(&mc);
        EXPECT_FALSE(before.isValid()) << "no audio block yet";
        SuspendHelpers::ScopedTicket none(nullptr);
        EXPECT_FALSE(none.isValid());
    }

    pump.runBlocks(1);

    {
        SuspendHelpers::ScopedTicket t(&mc);
        EXPECT_TRUE(t.isValid());
        EXPECT_EQ(h.getNumTickets(), 1);
    }

    EXPECT_EQ(h.getNumTickets(), 0);

    // a ticket that outlives a host restore still goes back
    {
        SuspendHelpers::ScopedTicket t(&mc);
        h.setRestoringState(true);
    }

    h.setRestoringState(false);
    EXPECT_EQ(h.getNumTickets(), 0);
    EXPECT_EQ(pump.runBlocks(2), (std::vector<KillState>{KillState::Running, KillState::Running}));
}

TEST(ScopedTicket, MovingKeepsExactlyOneTicketOutstanding)
{
    MainController mc;
    auto& h = mc.getKillStateHandler();
    BlockPump pump(mc);
    pump.runBlocks(1);

    SuspendHelpers::ScopedTicket a(&mc);
    const auto number = a.getTicket();

    SuspendHelpers::ScopedTicket moved(std::move(a));
    EXPECT_FALSE(a.isValid());
    EXPECT_EQ(moved.getTicket(), number);
    EXPECT_EQ(h.getNumTickets(), 1);

    {
        SuspendHelpers::ScopedTicket other(&mc);
        const auto otherNumber = other.getTicket();
        EXPECT_EQ(h.getNumTickets(), 2);

        other = std::move(moved); // exchanged: moved now holds other's ticket
        EXPECT_EQ(other.getTicket(), number);
        EXPECT_EQ(moved.getTicket(), otherNumber);

        other.swap(moved);
        EXPECT_EQ(other.getTicket(), otherNumber);
    }

    EXPECT_EQ(h.getNumTickets(), 1);

    using Item = SuspendHelpers::Suspended<int>;
    {
        Item queued(5, std::move(moved));
        EXPECT_EQ(h.getNumTickets(), 1);
        Item later(std::move(queued));
        EXPECT_EQ(later.item, 5);
        EXPECT_EQ(h.getNumTickets(), 1);
    }

    EXPECT_EQ(h.getNumTickets(), 0);
}

// Threads ask for and return tickets while blocks run: the engine may only
// leave Running when a ticket is out, and ends up running once all are back.
TEST(ScopedTicket, TicketsFromManyThreadsWhileBlocksRun)
{
    MainController mc;
    auto& h = mc.getKillStateHandler();
    BlockPump pump(mc);
    pump.runBlocks(1);
    pump.startContinuous(0);

    std::vector<std::thread> threads;

    for (int i = 0; i < 4; ++i)
    {
        threads.emplace_back(
            [&]
            {
                for (int n = 0; n < 500; ++n)
                {
                    SuspendHelpers::ScopedTicket t(&mc);
                    EXPECT_TRUE(t.isValid());
                    std::this_thread::yield();
                }
            });
    }

    for (auto& t : threads)
        t.join();

    EXPECT_EQ(h.getNumTickets(), 0);

    const auto end = juce::Time::getMillisecondCounter() + 20000;

    while (h.getState() != KillState::Running && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep(1);

    pump.stopContinuous();
    EXPECT_EQ(h.getState(), KillState::Running);
}

} // namespace
} // namespace runa

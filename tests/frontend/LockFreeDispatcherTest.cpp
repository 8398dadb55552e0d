/*
 * Follows jobs from the thread that asks for them to the message thread, whose part is played by
 * the test's own thread. A job that cannot run at once waits in the queue until a tick comes,
 * either from a direct call of timerCallback or from the real timer once the message loop runs. A
 * suspended engine holds the queue back, so some tests steer it with a ticket and audio blocks.
 * The targets count their calls, which tells a job that ran once from one that was dropped,
 * repeated or kept. Tests that tick by hand rely on the message loop standing still in between, as
 * the real timer would otherwise flush too.
 */
#include "frontend/LockFreeDispatcher.h"
#include "frontend/KillStateHandler.h"
#include "frontend/MainController.h"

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

using Status = Dispatchable::Status;
using Dispatcher = MainController::LockFreeDispatcher;
using test::BlockPump;
using test::KillState;

struct Target : public Dispatchable
{
    int calls = 0;
};

/** Counts a call and answers the given status. */
Dispatchable::Function counting(Status result)
{
    // Captures the status by value, because a queued job runs long after this function has
    // returned.
    return [result](Dispatchable* d)
    {
        // The cast gives null for a missing target or one of another type; nothing is counted
        // then, but the status is still returned.
        if (auto* t = dynamic_cast<Target*>(d))
            ++t->calls;

        return result;
    };
}

/** A controller whose engine is suspended by a held ticket. */
struct SuspendedEngine
{
    // The first block starts the engine. With the ticket held, the next two give the fade-out and
    // then the silence.
    SuspendedEngine()
    {
        pump.runBlocks(1);
        ticket = mc.getKillStateHandler().requestNewTicket();
        pump.runBlocks(2);
        EXPECT_EQ(mc.getKillStateHandler().getState(), KillState::Suspended);
    }

    // One block is enough: jobs may run again as soon as the fade-in begins, not only once the
    // engine is back at running.
    void resume()
    {
        mc.getKillStateHandler().returnTicket(ticket);
        EXPECT_EQ(pump.runBlocks(1), std::vector<KillState>{KillState::FadingIn});
    }

    // Declared before the pump, which is built from it. Members are destroyed in reverse order, so
    // the pump goes first.
    MainController mc;
    BlockPump pump{mc};
    uint16_t ticket = 0;
};

TEST(LockFreeDispatcher, MessageThreadRequestRunsAtOnceOutsideSuspension)
{
    MainController mc;
    auto& d = mc.getLockFreeDispatcher();
    Target t;

    // True means that the job ran to its end inside the call, so nothing is left in the queue.
    EXPECT_TRUE(d.callOnMessageThreadOutsideSuspension(&t, counting(Status::OK)));
    EXPECT_EQ(t.calls, 1);
    EXPECT_EQ(d.getNumPendingJobs(), 0);

    // a job without a target is not bound to anything that could go
    bool ran = false;
    EXPECT_TRUE(d.callOnMessageThreadOutsideSuspension(nullptr,
                                                       [&](Dispatchable* target)
                                                       {
                                                           ran = target == nullptr;
                                                           return Status::OK;
                                                       }));
    EXPECT_TRUE(ran);

    // ... also when it was queued: nothing it was bound to has gone
    bool ranQueued = false;
    std::thread worker(
        [&]
        {
            d.callOnMessageThreadOutsideSuspension(nullptr,
                                                   [&](Dispatchable*)
                                                   {
                                                       ranQueued = true;
                                                       return Status::OK;
                                                   });
        });
    worker.join();

    d.timerCallback();
    EXPECT_TRUE(ranQueued);
}

TEST(LockFreeDispatcher, RequestDuringSuspensionWaitsForTheFadeIn)
{
    SuspendedEngine engine;
    auto& d = engine.mc.getLockFreeDispatcher();
    Target t;

    // Even the message thread has its job queued while the engine is silent, and false tells it
    // so.
    EXPECT_FALSE(d.callOnMessageThreadOutsideSuspension(&t, counting(Status::OK)));
    EXPECT_TRUE(d.isSuspended());

    d.timerCallback();
    EXPECT_EQ(t.calls, 0) << "nothing flushes while suspended";

    engine.resume();
    EXPECT_FALSE(d.isSuspended());

    d.timerCallback();
    EXPECT_EQ(t.calls, 1);
    // A second tick shows that the job left the queue when it ran.
    d.timerCallback();
    EXPECT_EQ(t.calls, 1);
}

TEST(LockFreeDispatcher, PendingShutdownCountsAsSuspended)
{
    MainController mc;
    auto& h = mc.getKillStateHandler();
    auto& d = mc.getLockFreeDispatcher();

    EXPECT_FALSE(d.isSuspended()) << "before the first block jobs may run";

    BlockPump pump(mc);
    pump.runBlocks(1);
    // The engine has not stepped since this request, so the request alone must already hold the
    // jobs back.
    h.setPendingShutdown();
    EXPECT_TRUE(d.isSuspended());

    pump.runBlocks(1);
    EXPECT_EQ(h.getState(), KillState::ShutdownComplete);
    EXPECT_FALSE(d.isSuspended()) << "after shutdown jobs may run again";
}

TEST(LockFreeDispatcher, WorkerRequestRunsOnceOnTheNextTick)
{
    MainController mc;
    auto& d = mc.getLockFreeDispatcher();
    Target t;

    // Starts as true, so the false below must come from the call made on the worker.
    bool returned = true;
    std::thread worker([&] { returned = d.callOnMessageThreadOutsideSuspension(&t, counting(Status::OK)); });
    worker.join();

    EXPECT_FALSE(returned);
    EXPECT_EQ(t.calls, 0);

    // the dispatcher's own timer flushes it
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return t.calls > 0; }));
    // Keeps the loop going for a while after the first run, so that a job left in the queue would
    // show up as a second call.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    EXPECT_EQ(t.calls, 1);
}

TEST(LockFreeDispatcher, JobOfADeletedTargetIsDropped)
{
    MainController mc;
    auto& d = mc.getLockFreeDispatcher();
    auto t = std::make_unique<Target>();
    bool called = false;

    std::thread worker(
        [&]
        {
            d.callOnMessageThreadOutsideSuspension(t.get(),
                                                   [&](Dispatchable*)
                                                   {
                                                       called = true;
                                                       return Status::OK;
                                                   });
        });
    worker.join();

    // The target goes after its job was queued and before the flush. The job has to notice this by
    // itself, since nobody removes it from the queue.
    t.reset();
    d.timerCallback();
    EXPECT_FALSE(called);
    EXPECT_EQ(d.getNumPendingJobs(), 0);
}

TEST(LockFreeDispatcher, UnfinishedImmediateJobIsRunAgainByTheTimer)
{
    MainController mc;
    auto& d = mc.getLockFreeDispatcher();
    Target t;

    // The job does run at once, but its status says that it is not finished. It is therefore
    // queued as well and the call answers false.
    EXPECT_FALSE(d.callOnMessageThreadOutsideSuspension(&t, counting(Status::NotExecuted)));
    EXPECT_EQ(t.calls, 1);
    EXPECT_EQ(d.getNumPendingJobs(), 1);

    d.timerCallback();
    EXPECT_EQ(t.calls, 2);
    d.timerCallback();
    EXPECT_EQ(t.calls, 2) << "the timer does not act on a result other than an abort";
}

TEST(LockFreeDispatcher, AbortStopsTheFlushAndKeepsTheRest)
{
    MainController mc;
    auto& d = mc.getLockFreeDispatcher();
    Target first, aborting, last;
    int abortCalls = 0;

    // All three jobs come from one thread, which fixes their order in the queue.
    std::thread worker(
        [&]
        {
            d.callOnMessageThreadOutsideSuspension(&first, counting(Status::OK));
            d.callOnMessageThreadOutsideSuspension(&aborting,
                                                   [&](Dispatchable*) -> Status
                                                   {
                                                       ++abortCalls;
                                                       // The lambda names its return type because a body
                                                       // that only throws would otherwise be taken to
                                                       // return void.
                                                       throw Dispatcher::AbortSignal();
                                                   });
            d.callOnMessageThreadOutsideSuspension(&last, counting(Status::OK));
        });
    worker.join();

    d.timerCallback();
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(abortCalls, 1);
    EXPECT_EQ(last.calls, 0);
    // Of the three jobs the first ran, the second was used up by its abort, and only the last is
    // still waiting.
    EXPECT_EQ(d.getNumPendingJobs(), 1);

    d.timerCallback();
    EXPECT_EQ(abortCalls, 1) << "the aborted job is gone";
    EXPECT_EQ(last.calls, 1);
}

TEST(LockFreeDispatcher, JobRunReportsItsStatus)
{
    Target t;
    Dispatcher::Job aborted(&t, [](Dispatchable*) -> Status { throw Dispatcher::AbortSignal(); });
    EXPECT_EQ(aborted.run(), Status::Aborted);
    EXPECT_EQ(aborted.status, Status::Aborted);

    Dispatcher::Job cancelled(&t, counting(Status::OK));
    // A job that is already cancelled keeps its status and never calls its function, so the count
    // stays at 0.
    cancelled.status = Status::Cancelled;
    EXPECT_EQ(cancelled.run(), Status::Cancelled);
    EXPECT_EQ(t.calls, 0);

    Dispatcher::Job fresh(&t, counting(Status::NotExecuted));
    EXPECT_EQ(fresh.status, Status::NotExecuted);
    EXPECT_EQ(fresh.run(), Status::NotExecuted);
    EXPECT_EQ(t.calls, 1);
}

TEST(LockFreeDispatcher, ClearQueueDiscardsJobsAndReleasesThePendingObject)
{
    MainController mc;
    auto& d = mc.getLockFreeDispatcher();
    Target t;

    struct Held : public juce::ReferenceCountedObject
    {
        explicit Held(bool& f) : flag(f) {}
        // The destructor raises the flag, so the test can see when the last reference has gone.
        ~Held() override { flag = true; }
        bool& flag;
    };

    bool released = false;
    // The var holds the only reference, so emptying it destroys the object at once.
    d.pendingRelease = juce::var(new Held(released));

    std::thread worker([&] { d.callOnMessageThreadOutsideSuspension(&t, counting(Status::OK)); });
    worker.join();

    d.clearQueue();
    EXPECT_TRUE(released);
    EXPECT_EQ(d.getNumPendingJobs(), 0);

    d.timerCallback();
    EXPECT_EQ(t.calls, 0);

    bool releasedByFlush = false;
    // An ordinary tick releases a waiting object too, even when no job is queued.
    d.pendingRelease = juce::var(new Held(releasedByFlush));
    d.timerCallback();
    EXPECT_TRUE(releasedByFlush);
}

TEST(LockFreeDispatcher, DestroyingTheControllerRunsNoQueuedJob)
{
    // Lives longer than the controller. A count of 0 thus means that the jobs were thrown away,
    // not that they were skipped because their target had gone.
    Target t;

    {
        SuspendedEngine engine;
        auto& d = engine.mc.getLockFreeDispatcher();
        d.callOnMessageThreadOutsideSuspension(&t, counting(Status::OK));
        d.callOnMessageThreadOutsideSuspension(&t, counting(Status::OK));
        EXPECT_EQ(d.getNumPendingJobs(), 2);
    }

    EXPECT_EQ(t.calls, 0);
}

TEST(LockFreeDispatcher, PresetLoadListenersAreToldAfterEachLoad)
{
    MainController mc;
    auto& d = mc.getLockFreeDispatcher();

    struct Listener : public Dispatcher::PresetLoadListener
    {
        void newPresetLoaded() override { ++count; }
        int count = 0;
    };

    Listener a;
    auto b = std::make_unique<Listener>();

    d.addPresetLoadListener(&a);
    // Adding the same listener again tells it once more but gives it no second entry. Its count is
    // 2 after both additions and 3, not 4, after the next load.
    d.addPresetLoadListener(&a);
    d.addPresetLoadListener(b.get());
    EXPECT_EQ(a.count, 2) << "told at each addition";
    EXPECT_EQ(b->count, 1);

    d.sendPresetLoadNotification();
    EXPECT_EQ(a.count, 3) << "listed once, so told once per load";
    EXPECT_EQ(b->count, 2);

    // Deleted without being removed, so its entry stays behind and the next notification has to
    // pass over it.
    b.reset();
    d.sendPresetLoadNotification(); // a dead entry is skipped
    EXPECT_EQ(a.count, 4);

    d.removePresetLoadListener(&a);
    d.sendPresetLoadNotification();
    EXPECT_EQ(a.count, 4);
}

// Producers on several threads while the message thread flushes: every job
// runs exactly once and each producer's jobs keep their order.
TEST(LockFreeDispatcher, ManyProducersWhileTheMessageThreadFlushes)
{
    MainController mc;
    auto& d = mc.getLockFreeDispatcher();

    constexpr int numProducers = 4;
    constexpr int jobsEach = 3000; // beyond the initial capacity: the queue grows

    struct Lane : public Dispatchable
    {
        int next = 0; // touched on the message thread only
        bool inOrder = true;
    };

    std::vector<std::unique_ptr<Lane>> lanes;

    for (int i = 0; i < numProducers; ++i)
        lanes.push_back(std::make_unique<Lane>());

    std::atomic<int> finished{0};
    std::vector<std::thread> producers;

    for (int p = 0; p < numProducers; ++p)
    {
        producers.emplace_back(
            [&, p]
            {
                auto* lane = lanes[static_cast<size_t>(p)].get();

                for (int n = 0; n < jobsEach; ++n)
                {
                    d.callOnMessageThreadOutsideSuspension(lane,
                                                           [n](Dispatchable* target)
                                                           {
                                                               auto* l = static_cast<Lane*>(target);
                                                               // The flag never recovers once it is false. If job 2
                                                               // were lost, job 3 would find next at 2 and clear
                                                               // it; a job that ran twice would be caught in the
                                                               // same way.
                                                               l->inOrder = l->inOrder && l->next == n;
                                                               l->next = n + 1;
                                                               return Status::OK;
                                                           });
                }

                finished.fetch_add(1);
            });
    }

    // Reads the lanes without a lock, which works because the jobs that write them run on this
    // same thread.
    auto allDone = [&]
    {
        for (auto& l : lanes)
            if (l->next != jobsEach)
                return false;

        return true;
    };

    // Flushes while the producers are still adding jobs. Whatever is left after the last one
    // finishes is run by the real timer below.
    while (finished.load() < numProducers)
        d.timerCallback();

    EXPECT_TRUE(test::runMessageLoopUntil(allDone));

    for (auto& t : producers)
        t.join();

    for (auto& l : lanes)
    {
        EXPECT_EQ(l->next, jobsEach);
        EXPECT_TRUE(l->inOrder);
    }
}

// The timer starts with the controller, which a plug-in host may build on a
// thread other than the message thread: ticks that come before the first
// request must not reach into the controller, and the dispatcher works as
// soon as it is used.
TEST(LockFreeDispatcher, TicksBeforeTheFirstRequestLeaveTheControllerAlone)
{
    MainController mc;
    // A dispatcher of the test's own, so that no request has reached it before the first check.
    Dispatcher d(mc);
    Target t;

    EXPECT_FALSE(d.isControllerInUse());
    d.timerCallback();
    // Three intervals of the running loop let the real timer tick as well, not just the call by
    // hand.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(3 * Dispatcher::TimerIntervalMilliseconds);
    EXPECT_FALSE(d.isControllerInUse()) << "a tick is no request";

    // an object waiting for release still goes on the next tick
    d.pendingRelease = juce::var(new juce::DynamicObject());
    d.timerCallback();
    EXPECT_TRUE(d.pendingRelease.isVoid());

    std::thread worker([&] { d.callOnMessageThreadOutsideSuspension(&t, counting(Status::OK)); });
    worker.join();
    EXPECT_TRUE(d.isControllerInUse());
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return t.calls > 0; }));
    EXPECT_EQ(t.calls, 1);
}

// Controllers built and used on a worker thread while the message thread
// keeps ticking, as in a plug-in host.
TEST(LockFreeDispatcher, ControllerBuiltOnAWorkerThreadWhileTheTimerTicks)
{
    constexpr int numControllers = 4;
    std::atomic<int> numBuilt{0};
    // Both vectors get their full size before the thread starts. The builder fills existing slots,
    // and the targets' addresses stay valid for the queued jobs.
    std::vector<std::unique_ptr<MainController>> controllers(numControllers);
    std::vector<Target> targets(numControllers);

    std::thread builder(
        [&]
        {
            for (size_t i = 0; i < numControllers; ++i)
            {
                controllers[i] = std::make_unique<MainController>();
                // Two intervals give the new controller's timer time to tick before its first
                // request.
                juce::Thread::sleep(2 * Dispatcher::TimerIntervalMilliseconds);
                controllers[i]->getLockFreeDispatcher().callOnMessageThreadOutsideSuspension(&targets[i],
                                                                                             counting(Status::OK));
                numBuilt.fetch_add(1);
            }
        });

    const auto allRan = [&]
    {
        // Asked first, so that the calls are only looked at once every controller has had its
        // request.
        if (numBuilt.load() < numControllers)
            return false;

        for (auto& t : targets)
            if (t.calls != 1)
                return false;

        return true;
    };

    EXPECT_TRUE(test::runMessageLoopUntil(allRan, 20000));
    // The builder writes to the controllers, so it must have ended before they are destroyed.
    builder.join();
    controllers.clear();
}

} // namespace
} // namespace runa

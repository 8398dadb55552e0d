/*
 * Runs jobs through a script thread pool and records from inside each one whether, where and in
 * what order it ran. Some tests use the controller's own pool with its working thread, so they
 * poll with a time limit until a job has left its mark. Others build a second pool whose thread
 * never runs, fill its queues with pushJob() and work them with executeQueue() on the test's
 * thread, which makes the order exact. The fixture supplies one script processor, placed in the
 * controller's MIDI chain, as the target of the jobs.
 */
#include "scripting/objects/JavascriptThreadPool.h"
#include "frontend/KillStateHandler.h"
#include "frontend/SampleManager.h"
#include "modules/midi/MidiProcessorChain.h"
#include "scripting/modules/JavascriptMidiProcessor.h"
#include "tests/modules/synth/TestMasterChain.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace runa
{
namespace
{

using Type = JavascriptThreadPool::Type;

/** What became of one job. */
enum class Outcome
{
    ranAtOnce,
    queued,
    // Also the answer for a job that had not run by the end of the wait.
    dropped
};

// Lets a failed comparison print words instead of enum numbers.
const char* outcomeName(Outcome o)
{
    switch (o)
    {
    case Outcome::ranAtOnce:
        return "ran";
    case Outcome::queued:
        return "queued";
    case Outcome::dropped:
    default:
        return "dropped";
    }
}

class ThreadPoolTest : public ::testing::Test
{
protected:
    ThreadPoolTest()
    {
        // The chain's handler receives the raw pointer and the fixture never deletes it. The
        // constructor body may use mc because members are built before it runs.
        processor = new JavascriptMidiProcessor(&mc, "Script");
        mc.getChain().getMidiProcessorChain()->getHandler()->add(processor, nullptr);
    }

    JavascriptThreadPool& pool() { return mc.getJavascriptThreadPool(); }

    /** Adds a job and tells whether it ran on the calling thread, later on
        the script thread or never. */
    Outcome addAndWatch(Type t)
    {
        // Shared with the job by value, so a job that runs after this method has given up still
        // writes to living memory. Null means that it has not run yet.
        auto ranOn = std::make_shared<std::atomic<juce::Thread::ThreadID>>(nullptr);
        const auto caller = juce::Thread::getCurrentThreadId();

        pool().addJob(t, processor,
                      [ranOn](JavascriptProcessor*)
                      {
                          ranOn->store(juce::Thread::getCurrentThreadId());
                          return juce::Result::ok();
                      });

        // Waits at most 40 x 10 ms = 400 ms. A job that ran inside addJob() has already stored its
        // thread, so the loop ends without a sleep; a dropped job costs the whole wait.
        for (int i = 0; i < 40 && ranOn->load() == nullptr; ++i)
            juce::Thread::sleep(10);

        if (ranOn->load() == nullptr)
            return Outcome::dropped;

        return ranOn->load() == caller ? Outcome::ranAtOnce : Outcome::queued;
    }

    test::MasterChainController mc;
    JavascriptMidiProcessor* processor = nullptr;
};

TEST_F(ThreadPoolTest, ThreadKindAndTaskTypeDecideWhatHappens)
{
    struct Case
    {
        const char* thread;
        Type type;
        Outcome expected;
    };

    // The thread text selects how a row is run: the "message" rows use the test's own thread, the
    // others a new one. "unknown" is a thread that was registered as nothing. The four rows
    // expecting a drop each use up the full 400 ms.
    const Case cases[] = {
        {"message, engine inactive", Type::HighPriorityCallback, Outcome::ranAtOnce},
        {"message, engine inactive", Type::LowPriorityCallback, Outcome::ranAtOnce},
        {"message, engine inactive", Type::Compilation, Outcome::ranAtOnce},
        {"unknown", Type::HighPriorityCallback, Outcome::queued},
        {"unknown", Type::LowPriorityCallback, Outcome::queued},
        {"unknown", Type::Compilation, Outcome::queued},
        {"unknown", Type::Free, Outcome::dropped},
        {"audio", Type::HighPriorityCallback, Outcome::dropped},
        {"audio", Type::LowPriorityCallback, Outcome::dropped},
        {"audio", Type::Compilation, Outcome::dropped},
    };

    for (const auto& c : cases)
    {
        Outcome got = Outcome::dropped;
        const juce::String thread(c.thread);

        if (thread.startsWith("message"))
            got = addAndWatch(c.type);
        else
        {
            // Capturing by reference works because join() comes before the captured locals end. It
            // also makes the plain variable got readable afterwards without an atomic.
            std::thread t(
                [&]()
                {
                    // Registration takes no thread argument, so it must be called on the new
                    // thread itself, and before the job is added. It is undone below before that
                    // thread ends.
                    if (thread == "audio")
                        mc.getKillStateHandler().registerAudioThread();

                    got = addAndWatch(c.type);

                    if (thread == "audio")
                        mc.getKillStateHandler().unregisterAudioThread();
                });
            t.join();
        }

        EXPECT_STREQ(outcomeName(got), outcomeName(c.expected)) << c.thread << ", type " << static_cast<int>(c.type);
    }
}

TEST_F(ThreadPoolTest, OnTheScriptThreadTheRunningTypeNestsAndLowPriorityWaits)
{
    // The start value -1 means the outer job never got that far, which keeps it apart from 0, "had
    // not run when addJob() returned".
    std::atomic<int> nestedHigh{-1}, nestedLow{-1};
    std::atomic<bool> lowRan{false}, done{false};

    // Added from an unregistered thread, the outer job is queued and runs on the pool's thread.
    // From the test's own thread it would run at once, and the nested calls would not come from
    // the script thread.
    std::thread t(
        [&]()
        {
            pool().addJob(Type::HighPriorityCallback, processor,
                          [&](JavascriptProcessor*)
                          {
                              std::atomic<bool> highRan{false};
                              pool().addJob(Type::HighPriorityCallback, processor,
                                            [&](JavascriptProcessor*)
                                            {
                                                highRan = true;
                                                return juce::Result::ok();
                                            });
                              // Read directly after addJob() returned, so 1 proves that the nested
                              // job finished inside that call.
                              nestedHigh = highRan.load() ? 1 : 0;

                              pool().addJob(Type::LowPriorityCallback, processor,
                                            [&](JavascriptProcessor*)
                                            {
                                                lowRan = true;
                                                return juce::Result::ok();
                                            });
                              nestedLow = lowRan.load() ? 1 : 0;
                              done = true;
                              return juce::Result::ok();
                          });
        });
    t.join();

    // The join above waits for addJob() and not for the queued job, hence this second wait of up
    // to 200 x 10 ms = 2 s. It also keeps the captured locals alive until the last job has run.
    for (int i = 0; i < 200 && !lowRan.load(); ++i)
        juce::Thread::sleep(10);

    EXPECT_TRUE(done.load());
    EXPECT_EQ(nestedHigh.load(), 1) << "a high-priority job inside one runs at once";
    EXPECT_EQ(nestedLow.load(), 0) << "a low-priority job inside a high-priority one is queued";
    EXPECT_TRUE(lowRan.load()) << "and runs after it";
}

TEST_F(ThreadPoolTest, AFailingHighPriorityJobPostponesTheRestAndDropsLowPriorityJobs)
{
    // jobs pushed straight into the queues, worked by one pass on this thread
    std::vector<int> ran;
    juce::CriticalSection lock;

    auto job = [&](int id, bool fail)
    {
        // id and fail are copied because they are parameters of the outer lambda and end when it
        // returns; the list outlives the jobs and is captured by reference.
        return [&, id, fail](JavascriptProcessor*)
        {
            const juce::ScopedLock sl(lock);
            ran.push_back(id);
            return fail ? juce::Result::fail("failed") : juce::Result::ok();
        };
    };

    // a pool whose thread never runs: this thread works its queues
    JavascriptThreadPool idle(&mc);

    // The low-priority job goes in first to show that the type decides and not the time of
    // arrival. The pass runs 1, then 2, which fails: 3 stays queued and 10 is thrown away.
    idle.pushJob(Type::LowPriorityCallback, processor, job(10, false));
    idle.pushJob(Type::HighPriorityCallback, processor, job(1, false));
    idle.pushJob(Type::HighPriorityCallback, processor, job(2, true));
    idle.pushJob(Type::HighPriorityCallback, processor, job(3, false));

    // Asking for the low-priority queue works the high-priority one first, and the failure of job
    // 2 becomes the result of the whole pass.
    const auto r = idle.executeQueue(Type::LowPriorityCallback);

    EXPECT_TRUE(r.failed());
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));

    // Emptied so that the list shows the second pass alone.
    ran.clear();
    idle.executeQueue(Type::LowPriorityCallback);
    EXPECT_EQ(ran, (std::vector<int>{3})) << "the third waited; the low-priority job was discarded";
}

TEST_F(ThreadPoolTest, ACompileJobDiscardsQueuedCallbacksAndTasksOfDeletedProcessorsFail)
{
    std::vector<int> ran;
    auto job = [&](int id)
    {
        return [&, id](JavascriptProcessor*)
        {
            ran.push_back(id);
            return juce::Result::ok();
        };
    };

    JavascriptThreadPool idle(&mc);

    idle.pushJob(Type::HighPriorityCallback, processor, job(1));
    idle.pushJob(Type::LowPriorityCallback, processor, job(2));
    // Pushed last but run first. Callbacks 1 and 2 are discarded with it, so the list holds just
    // 0.
    idle.pushJob(Type::Compilation, processor, job(0));

    idle.executeQueue(Type::LowPriorityCallback);
    EXPECT_EQ(ran, (std::vector<int>{0}));

    // Never added to the chain, so the test owns this processor and deletes it itself. The task
    // has to be built while it still exists.
    auto* other = new JavascriptMidiProcessor(&mc, "Gone");
    JavascriptThreadPool::Task task(Type::HighPriorityCallback, other,
                                    [](JavascriptProcessor*) { return juce::Result::ok(); });
    delete other;

    EXPECT_EQ(task.execute(idle).getErrorMessage(), "Processor deleted");
}

// Stopping the pool while its thread works through jobs ends the thread in
// time: the thread's next job waits for the script lock, which the stop must
// not hold while it waits, or the thread is killed (which ends a host).
TEST_F(ThreadPoolTest, StoppingWhileJobsRunEndsTheThreadInTime)
{
    auto& busy = pool();
    std::atomic<int> ran{0};

    // Uses pushJob() because addJob() would run the jobs right here on this thread. At 1 ms or
    // more each, 2000 jobs need at least 2 s, so the queue cannot run empty before the stop.
    for (int i = 0; i < 2000; ++i)
        busy.pushJob(Type::LowPriorityCallback, processor,
                     [&ran](JavascriptProcessor*)
                     {
                         ++ran;
                         juce::Thread::sleep(1);
                         return juce::Result::ok();
                     });

    // Waits up to about 1 s for 20 jobs, so that the stop meets a thread in the middle of its
    // work.
    for (int i = 0; i < 500 && ran.load() < 20; ++i)
        juce::Thread::sleep(2);

    ASSERT_GE(ran.load(), 20);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    busy.clearAllJobs(true);
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

    EXPECT_FALSE(busy.isThreadRunning());
    EXPECT_LT(elapsed, 1000.0) << "the stop ran into its time-out";
    // Fewer than 2000 shows that the stop did not simply wait for the queue to be worked off.
    EXPECT_LT(ran.load(), 2000);
}

} // namespace
} // namespace runa

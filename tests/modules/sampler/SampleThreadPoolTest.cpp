#include "modules/sampler/SampleThreadPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <vector>

namespace runa
{
namespace
{

/** Records the order in which jobs run. */
struct Log
{
    void add(int id)
    {
        const std::lock_guard<std::mutex> l(m);
        order.push_back(id);
    }

    std::vector<int> get()
    {
        const std::lock_guard<std::mutex> l(m);
        return order;
    }

    std::mutex m;
    std::vector<int> order;
};

struct LoggingJob : public SampleThreadPool::Job
{
    LoggingJob(Log& l, int i, int runs = 1) : SampleThreadPool::Job("logging"), log(l), id(i), runsLeft(runs) {}

    Status runJob() override
    {
        thread = getCurrentThread();

        while (hold.load())
            juce::Thread::sleep(1);

        log.add(id);
        return --runsLeft > 0 ? runAgain : done;
    }

    /** A job that releases others still runs when the queue is cleared. */
    void keepWhenCleared() { setRunsWhenCleared(true); }

    Log& log;
    const int id;
    int runsLeft;
    std::atomic<bool> hold{false};
    std::atomic<juce::Thread*> thread{nullptr};
};

bool waitFor(const std::function<bool()>& condition, int ms = 3000)
{
    for (int i = 0; i < ms && !condition(); ++i)
        juce::Thread::sleep(1);

    return condition();
}

// Jobs run one at a time in queue order; one that asks to run again runs
// after every job queued before it was put back, without stalling them.
TEST(SampleThreadPool, RunsJobsInOrderAndPutsRunAgainAtTheEnd)
{
    SampleThreadPool pool;
    Log log;
    LoggingJob first(log, 1), again(log, 2, 3), third(log, 3), fourth(log, 4);
    first.hold = true;

    ASSERT_TRUE(pool.addJob(&first));
    ASSERT_TRUE(waitFor([&] { return first.isRunning(); }));
    EXPECT_FALSE(first.isQueued());
    EXPECT_EQ(pool.getCurrentJob(), &first);

    pool.addJob(&again);
    pool.addJob(&third);
    pool.addJob(&fourth);
    EXPECT_FALSE(pool.addJob(&third)) << "a waiting job is queued once";

    const auto start = juce::Time::getMillisecondCounterHiRes();
    first.hold = false;
    ASSERT_TRUE(waitFor([&] { return log.get().size() == 6; }));

    EXPECT_EQ(log.get(), (std::vector<int>{1, 2, 3, 4, 2, 2}));
    EXPECT_EQ(first.thread.load(), &pool);
    EXPECT_EQ(pool.getThreadName(), "Sample Loading Thread");
    juce::ignoreUnused(start);

    // a job that keeps asking again (a preload waiting for the audio to stop)
    // does not hold back the 100 jobs behind it: a pause per turn would take
    // two seconds
    Log busyLog;
    LoggingJob waiting(busyLog, -1, 1 << 30);
    std::vector<std::unique_ptr<LoggingJob>> others;
    pool.addJob(&waiting);

    for (int i = 0; i < 100; ++i)
    {
        others.push_back(std::make_unique<LoggingJob>(busyLog, i));
        pool.addJob(others.back().get());
    }

    const auto t0 = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE(waitFor(
        [&]
        {
            const auto l = busyLog.get();
            return std::count_if(l.begin(), l.end(), [](int id) { return id >= 0; }) == 100;
        }));
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - t0, 1000.0);
    waiting.signalJobShouldExit();
}

// A job deleted while it waits is skipped; clearing the pending tasks marks
// the waiting jobs not queued and stopped, keeps those that must run, and an
// owner's reset takes a job out.
TEST(SampleThreadPool, DeletedClearedAndResetJobs)
{
    SampleThreadPool pool;
    Log log;
    LoggingJob blocker(log, 0), kept(log, 1), dropped(log, 2), resetOne(log, 3), last(log, 4);
    auto deleted = std::make_unique<LoggingJob>(log, 5);
    blocker.hold = true;
    kept.keepWhenCleared();

    pool.addJob(&blocker);
    ASSERT_TRUE(waitFor([&] { return blocker.isRunning(); }));

    pool.addJob(deleted.get());
    pool.addJob(&kept);
    pool.addJob(&dropped);
    deleted.reset();
    pool.clearPendingTasks();

    EXPECT_FALSE(dropped.isQueued());
    EXPECT_TRUE(dropped.shouldExit());
    EXPECT_TRUE(kept.isQueued());
    EXPECT_FALSE(kept.shouldExit());

    pool.addJob(&resetOne);
    resetOne.resetJobState();
    pool.addJob(&last);

    blocker.hold = false;
    ASSERT_TRUE(waitFor([&] { return log.get().size() == 3; }));
    juce::Thread::sleep(50);
    EXPECT_EQ(log.get(), (std::vector<int>{0, 1, 4}));
}

// With nothing queued the thread still wakes (at most every 500 ms), and a
// job queued to an idle pool runs at once.
TEST(SampleThreadPool, AnIdlePoolRunsANewJobAtOnce)
{
    SampleThreadPool pool;
    Log log;
    LoggingJob job(log, 1);
    juce::Thread::sleep(20);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    pool.addJob(&job);
    ASSERT_TRUE(waitFor([&] { return log.get().size() == 1; }));
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - start, 400.0);
}

} // namespace
} // namespace runa

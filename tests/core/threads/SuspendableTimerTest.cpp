#include "core/threads/SuspendableTimer.h"
#include "tests/core/threads/MessageLoopHelpers.h"

#include <gtest/gtest.h>

#include <vector>

namespace runa
{
namespace
{

using test::runMessageLoopFor;
using test::runMessageLoopUntil;

struct TickRecorder : public SuspendableTimer
{
    void timerCallback() override { ticks.push_back(juce::Time::getMillisecondCounterHiRes()); }

    std::vector<double> ticks;
};

TEST(SuspendableTimer, StartedWhileSuspendedTicksOnlyAfterResume)
{
    TickRecorder t;
    t.suspendTimer(true);
    EXPECT_TRUE(t.isSuspended());

    t.startTimer(20);
    runMessageLoopFor(200);
    EXPECT_TRUE(t.ticks.empty());

    t.suspendTimer(false);
    EXPECT_FALSE(t.isSuspended());
    EXPECT_TRUE(runMessageLoopUntil([&] { return t.ticks.size() >= 3; }));
}

TEST(SuspendableTimer, StoppedWhileSuspendedStaysStoppedAfterResume)
{
    TickRecorder t;
    t.startTimer(20);
    ASSERT_TRUE(runMessageLoopUntil([&] { return !t.ticks.empty(); }));

    t.suspendTimer(true);
    t.stopTimer();
    t.suspendTimer(false);

    const auto count = t.ticks.size();
    runMessageLoopFor(200);
    EXPECT_EQ(t.ticks.size(), count);
}

TEST(SuspendableTimer, RepeatedSuspendOrResumeChangesNothing)
{
    TickRecorder t;
    t.startTimer(20);
    t.suspendTimer(false);
    EXPECT_TRUE(runMessageLoopUntil([&] { return t.ticks.size() >= 2; }));

    t.suspendTimer(true);
    t.suspendTimer(true);
    const auto count = t.ticks.size();
    runMessageLoopFor(150);
    EXPECT_EQ(t.ticks.size(), count);
}

// The interval survives a suspension: after resuming, the timer waits about
// one interval and then ticks at that rate (bounds are generous for loaded
// machines: the toolkit's timer thread counts a late wake against every timer,
// so the interval is long against the stalls a busy machine gives it).
TEST(SuspendableTimer, ResumesWithItsStoredInterval)
{
    constexpr int interval = 200;

    // JUCE's timer thread counts the time it idled against a timer started
    // while no other timer runs; a plug-in always has its 30 ms clock.
    struct KeepAlive : public juce::Timer
    {
        void timerCallback() override {}
    } keepAlive;
    keepAlive.startTimer(5);

    TickRecorder t;
    t.startTimer(interval);
    ASSERT_TRUE(runMessageLoopUntil([&] { return t.ticks.size() >= 2; }));

    t.suspendTimer(true);
    runMessageLoopFor(300);
    t.ticks.clear();

    const double resumedAt = juce::Time::getMillisecondCounterHiRes();
    t.suspendTimer(false);

    runMessageLoopFor(1500);

    ASSERT_GE(t.ticks.size(), 3u);
    EXPECT_LE(t.ticks.size(), 10u);
    EXPECT_GE(t.ticks.front() - resumedAt, interval * 0.5);
    EXPECT_LE(t.ticks.front() - resumedAt, 3000.0);
}

} // namespace
} // namespace runa

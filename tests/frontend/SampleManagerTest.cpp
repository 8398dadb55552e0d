#include "frontend/SampleManager.h"
#include "frontend/KillStateHandler.h"
#include "frontend/MainController.h"

#include "tests/frontend/FrontendTestHelpers.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <thread>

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

} // namespace
} // namespace runa

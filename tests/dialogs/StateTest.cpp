#include "dialogs/State.h"

#include <gtest/gtest.h>

#include <atomic>

namespace runa::multipage
{
namespace
{

juce::var parse(const char* json)
{
    return juce::JSON::parse(juce::String(json));
}

TEST(StateTest, ResetTakesGlobalStateAndAssetsFromTheData)
{
    struct Case
    {
        const char* data;
        const char* expectedState;
        int expectedAssets;
    };

    const Case cases[] = {{"", "{}", 0},
                          {R"({"GlobalState": {"a": 1}, "Assets": [{"ID": "x"}, {"ID": "y"}]})", R"({"a": 1})", 2},
                          {R"({"GlobalState": 5, "Assets": "none"})", "{}", 0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.data);
        State::Ptr s = new State(juce::var());
        s->assets.add("stale");
        s->currentMessage = "busy";
        s->reset(parse(c.data));

        EXPECT_EQ(juce::JSON::toString(s->globalState, true), juce::String(c.expectedState));
        EXPECT_EQ(s->assets.size(), c.expectedAssets);
        EXPECT_TRUE(s->currentMessage.isEmpty());
    }
}

TEST(StateTest, ResetGivesANewGlobalStateObject)
{
    State::Ptr s = new State(juce::var());
    const auto before = s->globalState;
    before.getDynamicObject()->setProperty("a", 1);
    s->reset(juce::var());

    EXPECT_NE(s->globalState.getDynamicObject(), before.getDynamicObject());
    EXPECT_FALSE(s->globalState.hasProperty("a"));
}

TEST(StateTest, CustomFunctionsAreReplacedRemovedAndCalledWithTheirArguments)
{
    State::Ptr s = new State(juce::var());
    juce::String log;

    s->setCustomFunction("f",
                         [&](const juce::var::NativeFunctionArgs& a)
                         {
                             log << "first" << a.arguments[0].toString();
                             return juce::var(1);
                         });
    s->setCustomFunction("f",
                         [&](const juce::var::NativeFunctionArgs& a)
                         {
                             log << "second" << a.arguments[0].toString() << a.arguments[1].toString();
                             return juce::var(2);
                         });

    juce::var args[2] = {"id", 7};
    EXPECT_EQ(static_cast<int>(s->callCustomFunction("f", juce::var::NativeFunctionArgs({}, args, 2))), 2);
    EXPECT_EQ(log, "secondid7");

    s->setCustomFunction("f", nullptr);
    EXPECT_FALSE(s->hasCustomFunction("f"));
    EXPECT_TRUE(s->callCustomFunction("f", juce::var::NativeFunctionArgs({}, args, 2)).isVoid());
}

TEST(StateTest, JobsRunOnTheTasksThreadStartedOnDemand)
{
    State::Ptr s = new State(juce::var());
    EXPECT_FALSE(s->isThreadRunning());
    EXPECT_EQ(s->getThreadName(), "Tasks");

    std::atomic<int> count{0};
    juce::WaitableEvent done;

    for (int i = 0; i < 3; ++i)
        s->addJob(
            [&](State&)
            {
                if (++count == 3)
                    done.signal();
            });

    EXPECT_TRUE(s->isThreadRunning());
    ASSERT_TRUE(done.wait(5000));
    EXPECT_EQ(count.load(), 3);

    // a job queued after the thread went idle still runs
    s->addJob([&](State&) { done.signal(); });
    EXPECT_TRUE(done.wait(5000));
}

TEST(StateTest, FinishStopsALongJobDropsThePendingOnesAndCallsOnFinish)
{
    State::Ptr s = new State(juce::var());
    std::atomic<bool> started{false}, secondRan{false};
    int finished = 0;

    s->setCustomFunction("onFinish",
                         [&](const juce::var::NativeFunctionArgs&)
                         {
                             ++finished;
                             return juce::var();
                         });

    s->addJob(
        [&](State& st)
        {
            started = true;

            while (!st.threadShouldExit())
                juce::Thread::sleep(1);
        });
    s->addJob([&](State&) { secondRan = true; });

    while (!started)
        juce::Thread::sleep(1);

    const auto t0 = juce::Time::getMillisecondCounter();
    s->finish();

    EXPECT_LT(juce::Time::getMillisecondCounter() - t0, static_cast<juce::uint32>(State::StopTimeoutMs));
    EXPECT_FALSE(s->isThreadRunning());
    EXPECT_EQ(s->getNumPendingJobs(), 0);
    EXPECT_FALSE(secondRan.load());
    EXPECT_EQ(finished, 1);
}

} // namespace
} // namespace runa::multipage

// The transport handler as scripts use it, through the real interpreter in a
// compiled script processor, with the reporting thread played by the test.

#include "scripting/api/TransportHandler.h"

#include "frontend/LockHelpers.h"
#include "frontend/PluginBypassHandler.h"
#include "tests/scripting/modules/ScriptModuleFixture.h"

#include <atomic>
#include <thread>

namespace runa
{
namespace
{

class TransportHandlerTest : public test::ScriptModuleTest
{
protected:
    // Gives an empty string for a script that compiles, so one helper serves the tests that expect
    // an error and those that expect none.
    juce::String compileError(const juce::String& onInit)
    {
        const auto r = compile(onInit);
        return r.r.wasOk() ? juce::String() : r.r.getErrorMessage();
    }

    // Compiles and fetches the handler from the script variable th, the name that create declares.
    // The script's variable keeps the object alive, while handler is a plain pointer to it. A
    // failed ASSERT leaves this helper, not the test that called it.
    void compileOk(const juce::String& onInit)
    {
        const auto error = compileError(onInit);
        ASSERT_TRUE(error.isEmpty()) << error;
        handler = dynamic_cast<ScriptingApi::TransportHandler*>(
            processor->getScriptEngine()->getRoot()->getProperty("th").getObject());
        ASSERT_NE(handler, nullptr);
    }

    /** What the audio thread does: reports under the audio lock, taken
        as the block takes it (so the lock order is checked). */
    template <typename F>
    void report(F&& f)
    {
        const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::AudioLock);
        f(*handler);
    }

    static constexpr const char* create = "var th = Engine.createTransportHandler();";

    ScriptingApi::TransportHandler* handler = nullptr;
};

TEST_F(TransportHandlerTest, NewCallbacksHearTheCurrentStateAtOnce)
{
    compileOk(juce::String(create) + "var tempo = -1; var sig = []; var playing = -1;"
                                     "th.setOnTempoChange(false, function(bpm) { tempo = bpm; });"
                                     "th.setOnSignatureChange(AsyncNotification, function(n, d) { sig = [n, d]; });"
                                     "th.setOnTransportChange(false, function(p) { playing = p; });");

    // Read straight after the compile, with no message loop in between: even callbacks registered
    // as asynchronous have had their first call by then.
    EXPECT_EQ(eval("tempo").getDoubleValue(), 120.0);
    EXPECT_EQ(eval("sig[0] + '/' + sig[1]"), "4/4");
    EXPECT_EQ(eval("playing"), "0");
}

TEST_F(TransportHandlerTest, SynchronousCallbacksMustBeInlineWithTheRightParameters)
{
    // Two rules are checked at registration: a synchronous callback must be an inline function,
    // and its parameter count must fit the event, 1 for tempo and 3 for grid. Both true and
    // SyncNotification ask for synchronous calls.
    const struct
    {
        const char* code;
        const char* error;
    } cases[] = {
        {"th.setOnTempoChange(SyncNotification, function(bpm) {});",
         "Must use inline functions for synchronous callback"},
        {"inline function f(a, b) {}; th.setOnTempoChange(true, f);",
         "Parameter amount mismatch for callback. Expected 1"},
        {"inline function f(a) {}; th.setOnGridChange(SyncNotification, f);",
         "Parameter amount mismatch for callback. Expected 3"},
    };

    for (const auto& c : cases)
        EXPECT_TRUE(compileError(juce::String(create) + c.code).contains(c.error))
            << c.code << ": " << compileError(juce::String(create) + c.code);

    // The beat callback takes two parameters, so the same f(a, b) that the tempo refused is
    // accepted here.
    EXPECT_TRUE(
        compileError(juce::String(create) + "inline function f(a, b) {}; th.setOnBeatChange(true, f);").isEmpty());
}

TEST_F(TransportHandlerTest, SynchronousCallbacksRunOnTheReportingThread)
{
    // The same function is registered twice, first asynchronously and then synchronously, so n
    // shows which registrations are still alive.
    compileOk(juce::String(create) + "reg n = 0; reg last = 0;"
                                     "inline function f(bpm) { n = n + 1; last = bpm; }"
                                     "th.setOnTempoChange(false, f);"
                                     "th.setOnTempoChange(SyncNotification, f);");

    // both registrations called it once; the asynchronous one is gone
    EXPECT_EQ(eval("n"), "2");

    // a thread reporting outside a block runs it at once
    std::thread host([this] { handler->tempoChanged(131.0); });
    // Joining first means the count is read after the report is over. No messages have run yet, so
    // a count of 3 proves the call came on the host thread itself.
    host.join();
    EXPECT_EQ(eval("n"), "3");
    EXPECT_EQ(eval("last").getDoubleValue(), 131.0);

    // An asynchronous registration left behind would deliver its call here and raise n to 4.
    runMessageLoop(100);
    EXPECT_EQ(eval("n"), "3");
}

TEST_F(TransportHandlerTest, AsynchronousCallbacksGetTheLatestValuesOfATick)
{
    compileOk(juce::String(create) + "var calls = 0; var last = 0;"
                                     "th.setOnTempoChange(false, function(bpm) { calls++; last = bpm; });");
    EXPECT_EQ(eval("calls"), "1");

    // Two tempo reports in one go must give one call with the later value: 1 call from the
    // registration plus 1 for both reports makes 2, and last is 150.
    report(
        [](auto& t)
        {
            t.tempoChanged(140.0);
            t.tempoChanged(150.0);
        });

    EXPECT_TRUE(loopUntil([this] { return eval("calls") == "2"; }));
    // The wait above ends as soon as the count is 2, so this extra time is there to catch a late
    // third call.
    runMessageLoop(100);
    EXPECT_EQ(eval("calls"), "2");
    EXPECT_EQ(eval("last").getDoubleValue(), 150.0);
}

TEST_F(TransportHandlerTest, BeatAndGridShareOneSubscription)
{
    compileOk(juce::String(create) + "var grid = []; var beats = 0;"
                                     "th.setOnGridChange(false, function(i, ts, first) { grid = [i, ts, first]; });"
                                     "function stopBeats() { th.setOnBeatChange(false, undefined); }");
    EXPECT_EQ(mc.getNumMusicalUpdateListeners(), 1);
    EXPECT_EQ(eval("grid.length"), "0") << "no call at registration";

    report([](auto& t) { t.onGridChange(3, 128, true); });
    EXPECT_TRUE(loopUntil([this] { return eval("grid.length") == "3"; }));
    EXPECT_EQ(eval("grid[0] + ',' + grid[1] + ',' + grid[2]"), "3,128,1");

    // Taking away the beat callback brings the listener count to 0 although the grid callback was
    // not cleared, as both hang on the one subscription.
    eval("stopBeats()");
    EXPECT_EQ(mc.getNumMusicalUpdateListeners(), 0);
}

TEST_F(TransportHandlerTest, ClockControlsReachTheMasterClock)
{
    compileOk(juce::String(create) + "function grid(on, f) { th.setEnableGrid(on, f); }"
                                     "th.setSyncMode(th.PreferInternal); th.setLinkBpmToSyncMode(true);");
    auto& clock = mc.getMasterClock();
    EXPECT_EQ(clock.getSyncMode(), MasterClock::SyncMode::PreferInternal);

    // The grid is set by its tempo index, and the clock must report the same index back. The
    // refused call further down is compared with this state.
    eval("grid(true, 18)");
    EXPECT_TRUE(clock.isGridEnabled());
    EXPECT_EQ(clock.getClockGrid(), 18);

    // 19 is no tempo division: nothing changes
    eval("grid(false, 19)");
    EXPECT_TRUE(clock.isGridEnabled());
    EXPECT_EQ(clock.getClockGrid(), 18);

    EXPECT_EQ(eval("th.isNonRealtime()"), "0");
    mc.setNonRealtime(true);
    EXPECT_EQ(eval("th.isNonRealtime()"), "1");
}

TEST_F(TransportHandlerTest, BypassCallbackHearsTheCurrentStateAndLaterChanges)
{
    compileOk(juce::String(create) + "var states = [];"
                                     "th.setOnBypass(function(b) { states.push(b); });");
    EXPECT_EQ(eval("states.length"), "1");
    EXPECT_EQ(eval("states[0]"), "0");

    // The broadcaster is told synchronously, but the script's callback may come later, so the
    // result is waited for.
    mc.getPluginBypassHandler().getBroadcaster().sendMessage(juce::sendNotificationSync, true);
    EXPECT_TRUE(loopUntil([this] { return eval("states.length") == "2"; }));
    EXPECT_EQ(eval("states[1]"), "1");
}

TEST_F(TransportHandlerTest, RegistrationsWhileTheAudioThreadReports)
{
    // again(i) swaps the callbacks while reports come in. At i = 3 it registers an asynchronous
    // tempo callback, then s as the synchronous one, and removes the beat callback. At i = 4 a
    // beat callback is registered again.
    compileOk(juce::String(create) + "var n = 0; reg r = 0;"
                                     "inline function s(bpm) { r = bpm; }"
                                     "function again(i) {"
                                     "  th.setOnTempoChange(i % 2 == 0, function(bpm) { n++; });"
                                     "  th.setOnTempoChange(SyncNotification, s);"
                                     "  th.setOnBeatChange(false, i % 3 == 0 ? undefined : function(b, bar) { n++; });"
                                     "}");

    std::atomic<bool> done{false};
    std::thread audio(
        [&]
        {
            // Reports without a pause until done is set: tempos from 100 to 149 and beats 0 to 3,
            // with beat 0 marked as the start of a bar.
            for (int i = 0; !done.load(); ++i)
                report(
                    [i](auto& t)
                    {
                        t.tempoChanged(100.0 + i % 50);
                        t.onBeatChange(i % 4, i % 4 == 0);
                    });
        });

    for (int i = 0; i < 200; ++i)
    {
        eval("again(" + juce::String(i) + ")");

        if (i % 20 == 0)
            runMessageLoop(5);
    }

    // Must come before join(), because the reporting loop ends on this flag alone.
    done.store(true);
    audio.join();
    runMessageLoop(50);
    // How many reports meet a registered callback depends on timing, so a lower bound is all that
    // can be asked. The main result is that both threads get to the end.
    EXPECT_GE(eval("n").getIntValue(), 1);
}

} // namespace
} // namespace runa

/*
 * Runs short scripts whose blocks start with statements such as .set, .if, .bypass, .lock and
 * .defer, and checks what holds inside the block and after it. The first tests need just an engine
 * and read script variables back. The later ones tie the engine to a main controller and also look
 * at its locks, paint queue and dispatch root from C++. Several blocks end with an error on
 * purpose, because leaving has to happen on that path too.
 */
#include "scripting/interpreter/ScopedBlockStatement.h"

#include "core/dispatch/SourceManager.h"
#include "frontend/MainController.h"
#include "scripting/objects/JavascriptThreadPool.h"
#include "tests/scripting/interpreter/ScriptEngineFixture.h"

#include <thread>

namespace runa
{
namespace
{

using ScopedStatementTest = testing_helpers::ScriptEngineFixture;

TEST_F(ScopedStatementTest, SetterHoldsTheValueForTheBlockAndRestoresIt)
{
    run("var x = 1; var inside = 0; { .set(x, 5); inside = x; }");
    EXPECT_EQ(static_cast<int>(eval("inside")), 5);
    EXPECT_EQ(static_cast<int>(eval("x")), 1);

    // Also when the block ends with an error.
    run("function failing() { { .set(x, 9); undefinedFunction(); } }");
    errorOf("failing();");
    // x was already 9 when the unknown function raised, so a 1 here means leaving still ran.
    EXPECT_EQ(static_cast<int>(eval("x")), 1);
}

TEST_F(ScopedStatementTest, RecursiveRunsOfOneBlockRestoreTheirOwnValues)
{
    // rec(2) saves -1, rec(1) saves 2 and rec(0) saves 1. The log is written after the inner call
    // returns, so it reads 0, 1, 2 only if each run kept its own saved value. With one slot shared
    // by the block, log[2] and the final level would both be 1.
    run("var level = -1; var log = [];"
        "function rec(n) { { .set(level, n); if (n > 0) { rec(n - 1); } log[log.length] = level; } }"
        "rec(2);");

    EXPECT_EQ(static_cast<int>(eval("level")), -1);
    EXPECT_EQ(static_cast<int>(eval("log[0]")), 0);
    EXPECT_EQ(static_cast<int>(eval("log[1]")), 1);
    EXPECT_EQ(static_cast<int>(eval("log[2]")), 2);
}

TEST_F(ScopedStatementTest, ActivationConditionSkipsEnteringAndLeaving)
{
    run("var y = 1; var seen = 0; var active = false;"
        "function probe() { { .if(active): set(y, 7); seen = y; } }");
    // With active still false y keeps 1 and seen copies that. The second call uses the same
    // function, so the condition has to be read at each run.
    run("probe();");
    EXPECT_EQ(static_cast<int>(eval("seen")), 1);

    run("active = true; probe();");
    EXPECT_EQ(static_cast<int>(eval("seen")), 7);
    EXPECT_EQ(static_cast<int>(eval("y")), 1);
}

TEST_F(ScopedStatementTest, LeavingRunsInReverseOrder)
{
    run("var v = 0; var during = 0; { .set(v, 1) .set(v, 2) during = v; }");
    // The first statement saves 0 and the second saves 1. Leaving backwards puts back 1 and then
    // 0; in written order v would end at 1.
    EXPECT_EQ(static_cast<int>(eval("during")), 2);
    EXPECT_EQ(static_cast<int>(eval("v")), 0);
}

TEST_F(ScopedStatementTest, BypassOfSomethingThatIsNoBroadcasterRaises)
{
    EXPECT_TRUE(errorOf("var notABroadcaster = 1; { .bypass(notABroadcaster); }")
                    .startsWith("expression is not a broadcaster"));
}

//==============================================================================
/** An engine with a main controller, for the statements that use its locks
    and dispatch root. lockHeldElsewhere() tells from another thread whether
    a lock is taken. */
class ControllerScopedStatementTest : public ::testing::Test
{
protected:
    ControllerScopedStatementTest()
    {
        engine.getRoot()->setMethod("audioLockHeldElsewhere",
                                    [this](const juce::var::NativeFunctionArgs&) -> juce::var
                                    { return lockHeldElsewhere(LockHelpers::Type::AudioLock); });
    }

    bool lockHeldElsewhere(LockHelpers::Type t)
    {
        auto& lock = mc.getLockUnchecked(t);
        bool taken = false;

        // The try has to come from another thread, because a re-entrant lock would let its holder
        // in again and look free. That thread also gives back what it got, since a lock is left by
        // the thread that entered it.
        std::thread other(
            [&]
            {
                taken = !lock.tryEnter();

                if (!taken)
                    lock.exit();
            });

        other.join();
        return taken;
    }

    juce::String errorOf(const juce::String& code)
    {
        const auto r = engine.runCode(code);
        EXPECT_TRUE(r.failed()) << code;
        return r.getErrorMessage();
    }

    // Declared before the engine, which gets its address: members are destroyed in reverse order,
    // so the controller outlives the engine.
    MainController mc;
    RunaJavascriptEngine engine{nullptr, &mc};
};

TEST_F(ControllerScopedStatementTest, LockIsHeldForTheBlockAndReleasedAfterIt)
{
    ASSERT_TRUE(engine.runCode("var inside = false; { .lock(4) inside = audioLockHeldElsewhere(); }").wasOk());
    EXPECT_TRUE(static_cast<bool>(engine.evaluateExpression("inside")));
    EXPECT_FALSE(lockHeldElsewhere(LockHelpers::Type::AudioLock));

    // Also when the block ends with an error.
    EXPECT_TRUE(errorOf("{ .lock(4) var x = 'a' - 1; }").isNotEmpty());
    EXPECT_FALSE(lockHeldElsewhere(LockHelpers::Type::AudioLock));

    // Nested statements of one type take the lock again.
    ASSERT_TRUE(engine.runCode("{ .lock(4) { .lock(4) inside = 1; } inside = audioLockHeldElsewhere(); }").wasOk());
    // Asked after the inner block has ended, so true means that leaving it did not free the lock
    // of the outer one.
    EXPECT_TRUE(static_cast<bool>(engine.evaluateExpression("inside")));
    EXPECT_FALSE(lockHeldElsewhere(LockHelpers::Type::AudioLock));
}

TEST_F(ControllerScopedStatementTest, ReleasingTheScriptLockWakesTheScriptThread)
{
    struct Target : public JavascriptThreadPool::PaintTarget
    {
        void repaintNow() override { painted = true; }
        std::atomic<bool> painted{false};
    } target;

    // Let the script thread finish a pass and start waiting its 500 ms.
    auto& pool = mc.getJavascriptThreadPool();
    pool.notify();
    juce::Thread::sleep(50);

    // A repaint request does not wake the thread; leaving lock 1 does.
    pool.queuePanelRepaint(&target);
    ASSERT_TRUE(engine.runCode("{ .lock(1) var x = 1; }").wasOk());

    // Waits about 250 ms at most. With the 50 ms slept above that stays below the thread's own 500
    // ms wait, so a repaint in this time comes from the wake-up and not from the wait running out.
    for (int i = 0; i < 25 && !target.painted.load(); ++i)
        juce::Thread::sleep(10);

    EXPECT_TRUE(target.painted.load());
    pool.clearAllJobs(false);
}

TEST_F(ControllerScopedStatementTest, RefusedLocksRaiseAndTheBlockDoesNotRun)
{
    struct Case
    {
        LockHelpers::Type held;
        int requested;
        const char* message;
    };

    // The test runs on the message thread.
    const Case cases[] = {
        {LockHelpers::Type::AudioLock, 1, "Error at acquiring ScriptLock: PossibleDeadlock"},
        {LockHelpers::Type::AudioLock, 2, "Error at acquiring SampleLock: PossibleDeadlock"},
        {LockHelpers::Type::SampleLock, 3, "Error at acquiring IteratorLock: SampleLockWhileIterating"},
        {LockHelpers::Type::MessageLock, 0, "Error at acquiring MessageLock: LockedBySameThread"},
    };

    for (const auto& c : cases)
    {
        const LockHelpers::SafeLock held(&mc, c.held);
        ASSERT_TRUE(engine.runCode("var ran = false;").wasOk());

        const juce::String code = "{ .lock(" + juce::String(c.requested) + ") ran = true; }";
        EXPECT_EQ(errorOf(code), c.message) << code;
        EXPECT_FALSE(static_cast<bool>(engine.evaluateExpression("ran"))) << code;
    }

    // Off the message thread the message lock is refused for what it is.
    juce::String offThread;
    // The answer depends on the calling thread, so the whole script runs on this one. The join
    // comes before the comparison because offThread is written there.
    std::thread other([&] { offThread = errorOf("{ .lock(0) }"); });
    other.join();
    EXPECT_EQ(offThread, "Error at acquiring MessageLock: WhyULockMessageThread");
}

TEST_F(ControllerScopedStatementTest, LockTheThreadHoldsIsNeitherTakenNorReleased)
{
    {
        const LockHelpers::SafeLock held(&mc, LockHelpers::Type::AudioLock);
        ASSERT_TRUE(held.holdsLock());
        ASSERT_TRUE(engine.runCode("{ .lock(4) var x = 1; }").wasOk());

        // Still held by the scope above, and by it alone.
        EXPECT_TRUE(lockHeldElsewhere(LockHelpers::Type::AudioLock));
        EXPECT_TRUE(LockHelpers::callerHoldsLock(&mc, LockHelpers::Type::AudioLock));
    }

    // A re-entrant lock counts its entries, so one left over by the block would keep it taken
    // here.
    EXPECT_FALSE(lockHeldElsewhere(LockHelpers::Type::AudioLock));

    // A type that names no lock takes nothing.
    EXPECT_TRUE(engine.runCode("{ .lock(9) var y = 2; }").wasOk());
}

TEST_F(ControllerScopedStatementTest, DeferSuspendsTheDispatchForTheBlock)
{
    struct Recorder : public dispatch::SourceManager
    {
        explicit Recorder(dispatch::RootObject& r) : SourceManager(r, "recorder") {}

        // Notes each state handed to this source, then passes it on so that the base class still
        // handles it.
        void setState(const dispatch::HashedPath& path, dispatch::State newState) override
        {
            states.add(static_cast<int>(newState));
            SourceManager::setState(path, newState);
        }

        juce::Array<int> states;
    } recorder(mc.getRootDispatcher());

    ASSERT_TRUE(engine.runCode("{ .defer('change') var x = 1; }").wasOk());
    // 2 arrives on entering the block and 1 on leaving it.
    EXPECT_EQ(recorder.states, juce::Array<int>({2, 1}));

    // Left with the running state also after an error, whatever it was before.
    recorder.states.clear();
    EXPECT_TRUE(errorOf("{ .defer('change') var x = 'a' - 1; }").isNotEmpty());
    // The list was cleared, so both entries belong to the failed run: the error did not skip the
    // 1.
    EXPECT_EQ(recorder.states, juce::Array<int>({2, 1}));

    // A false activation condition neither enters nor leaves.
    recorder.states.clear();
    ASSERT_TRUE(engine.runCode("{ .if (false): defer('change') var x = 1; }").wasOk());
    EXPECT_TRUE(recorder.states.isEmpty());
}

} // namespace
} // namespace runa

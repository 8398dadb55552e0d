/*
 * Checks how long a callback holder keeps a script function callable and what it passes along:
 * arguments, this-object, captured values and result. A typical test compiles a script, makes a
 * holder from the value of an expression, calls it and reads the script's variables back with
 * eval(). callSync() gives its result directly, while call() is made from another thread and goes
 * through the thread pool, so that path needs a wait. A new compile ends what the earlier script
 * installed.
 */
#include "scripting/objects/WeakCallbackHolder.h"
#include "scripting/interpreter/DebugInformation.h"
#include "scripting/objects/JavascriptThreadPool.h"
#include "tests/scripting/modules/ScriptModuleFixture.h"

#include <atomic>
#include <thread>

namespace runa
{
namespace
{

class WeakCallbackHolderTest : public test::ScriptModuleTest
{
protected:
    /** A holder made the way installers make it, with the script value of
        the expression. */
    WeakCallbackHolder makeHolder(const juce::String& expression, int numExpected)
    {
        juce::var f;

        {
            // The engine is used under the script lock, and the inner scope releases the lock
            // before the holder is made.
            const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::ScriptLock);
            f = processor->getScriptEngine()->evaluateExpression(expression);
        }

        return WeakCallbackHolder(processor, f, numExpected);
    }

    /** Runs the asynchronous call from a thread of no known kind, so the
        pool queues it, and waits until the script saw it. */
    void callFromOtherThread(WeakCallbackHolder& h, juce::Array<juce::var> args, const juce::String& doneExpression)
    {
        // args is this method's own copy and lives until the join, so the raw pointer stays valid
        // during call().
        std::thread t([&]() { h.call(args.getRawDataPointer(), args.size()); });
        t.join();

        // Polls for up to 200 x 5 ms = 1 s. The expression must give 1 once the script has seen
        // the call; a time-out is not reported here but shows in the checks that follow.
        for (int i = 0; i < 200 && eval(doneExpression) != "1"; ++i)
            juce::Thread::sleep(5);
    }
};

TEST_F(WeakCallbackHolderTest, AnAnonymousFunctionIsKeptANamedOneOnlyWhileTheScriptHasIt)
{
    ASSERT_TRUE(compile("var calls = 0;\n"
                        "function named() { calls += 1; }\n"
                        "var holderOfNamed = named;\n")
                    .r.wasOk());

    auto anonymous = makeHolder("function() { calls += 10; }", 0);
    auto named = makeHolder("holderOfNamed", 0);

    EXPECT_TRUE(static_cast<bool>(anonymous)) << "the value handed in was the only owner";
    EXPECT_TRUE(static_cast<bool>(named));

    // The anonymous function adds 10 and the named one 1, so the total tells which of them ran: 11
    // for both, and 21 after a further round in which only the anonymous one is left.
    EXPECT_TRUE(anonymous.callSync(nullptr, 0).wasOk());
    EXPECT_TRUE(named.callSync(nullptr, 0).wasOk());
    EXPECT_EQ(eval("calls"), "11");

    // The script drops its references to the named function.
    eval("holderOfNamed = 0");
    // Both variables refer to the function, so both must let go before the holder loses it.
    eval("named = 0");

    EXPECT_FALSE(static_cast<bool>(named));
    EXPECT_TRUE(named.callSync(nullptr, 0).wasOk()) << "a gone function gives the stored ok result";
    EXPECT_TRUE(anonymous.callSync(nullptr, 0).wasOk());
    EXPECT_EQ(eval("calls"), "21");
}

TEST_F(WeakCallbackHolderTest, RetainingKeepsAFunctionTheScriptDrops)
{
    ASSERT_TRUE(compile("var calls = 0;\nvar f = function() { calls++; };\n").r.wasOk());

    auto h = makeHolder("f", 0);
    // Must come before the script drops its reference, while the function still exists.
    h.retainFunction();
    eval("f = 0");

    EXPECT_TRUE(static_cast<bool>(h));
    h.callSync(nullptr, 0);
    EXPECT_EQ(eval("calls"), "1");
}

TEST_F(WeakCallbackHolderTest, ARecompileEndsTheHolderQuietly)
{
    ASSERT_TRUE(compile("var calls = 0;\nvar f = function() { calls++; };\n").r.wasOk());

    auto h = makeHolder("f", 0);
    h.retainFunction();
    // The new script has its own counter at 0. It stays 0, so even a retained function of the
    // former script is not run.
    ASSERT_TRUE(compile("var calls = 0;\n").r.wasOk());

    EXPECT_TRUE(h.callSync(nullptr, 0).wasOk());
    EXPECT_TRUE(h.getFunction().isVoid()) << "the holder cleared itself";
    // The first call emptied the holder; a call on an empty one is still no error.
    EXPECT_TRUE(h.callSync(nullptr, 0).wasOk());
    EXPECT_EQ(eval("calls"), "0");
}

TEST_F(WeakCallbackHolderTest, AsynchronousCallsCarryTheirOwnArgumentsInOrder)
{
    ASSERT_TRUE(compile("var got = [];\nvar f = function(a, b) { got.push(a); got.push(b); };\n").r.wasOk());

    auto h = makeHolder("f", 2);

    // Fewer arguments than expected still queue the job.
    callFromOtherThread(h, {1}, "got.length == 2 ? 1 : 0");
    callFromOtherThread(h, {2, 3}, "got.length == 4 ? 1 : 0");

    EXPECT_EQ(eval("got.length"), "4");
    EXPECT_EQ(eval("got[0]"), "1");
    EXPECT_EQ(eval("typeof got[1]"), "undefined") << "the missing argument stays undefined";
    // Checks two elements at once: 2 * 10 + 3 = 23, which also fixes their order.
    EXPECT_EQ(eval("got[2] * 10 + got[3]"), "23");
}

TEST_F(WeakCallbackHolderTest, TheThisObjectIsTheStrongOneThenTheWeakOne)
{
    ASSERT_TRUE(compile("var seen = 0;\nvar f = function() { seen = this.tag; };\n").r.wasOk());

    auto h = makeHolder("f", 0);
    EXPECT_TRUE(h.getThisObject().isVoid());

    juce::DynamicObject::Ptr strong(new juce::DynamicObject());
    strong->setProperty("tag", 7);
    // The function copies this.tag into a script variable, so reading 7 there proves which object
    // it was called on.
    h.setStrongThisObject(juce::var(strong.get()));
    h.callSync(nullptr, 0);
    EXPECT_EQ(eval("seen"), "7");
}

TEST_F(WeakCallbackHolderTest, CopiesHaveNoNameAndTheCallSourceNeedsALiveFunction)
{
    ASSERT_TRUE(compile("var f = function() {};\n").r.wasOk());

    struct Source : public DebugableObjectBase
    {
        juce::Identifier objectTypeId() const override { return "Timer"; }
    } source;

    auto h = makeHolder("f", 0);
    // The name is put together from the source's type and the given callback name.
    h.registerCallSource(&source, "onTimerCallback");
    EXPECT_EQ(h.getCallSourceName().toString(), "Timer.onTimerCallback");

    // The copy shares the function but not the call source's name.
    const WeakCallbackHolder copy(h);
    EXPECT_TRUE(copy.getCallSourceName().isNull());
    EXPECT_TRUE(copy.matches(h.getFunction()));

    auto row = h.createDebugObject("callback");
    EXPECT_EQ(row->nameText(), "%PARENT%.callback");
    EXPECT_EQ(row->kind(), DebugInformation::Callback);

    // Without a function a new registration is ignored, so the earlier name stays, and the debug
    // row turns from a callback into a constant.
    h.clear();
    h.registerCallSource(&source, "other");
    EXPECT_EQ(h.getCallSourceName().toString(), "Timer.onTimerCallback");
    EXPECT_EQ(h.createDebugObject("callback")->kind(), DebugInformation::Constant);
    EXPECT_TRUE(h.matches(juce::var())) << "an empty holder matches a value without a function";
}

TEST_F(WeakCallbackHolderTest, CapturedValuesOfTheInstallTimeAreRestoredBeforeEachCall)
{
    ASSERT_TRUE(compile("var got = 0;\n"
                        "var v = 1;\n"
                        "var f;\n"
                        "function make() { f = function [v]() { got = v; }; }\n"
                        "make();\n")
                    .r.wasOk());

    // Taken while the function's captured v is 1.
    auto h = makeHolder("f", 0);

    // The capture is taken again with another value; the holder keeps its own.
    eval("v = 2");
    eval("make()");
    // Sets got to 2 first, so the 1 read at the end can only come from the holder's call.
    eval("f()");
    EXPECT_EQ(eval("got"), "2");

    h.callSync(nullptr, 0);
    EXPECT_EQ(eval("got"), "1");
}

TEST_F(WeakCallbackHolderTest, FunctionKindsAnswerAsCallables)
{
    ASSERT_TRUE(compile("/** Adds one. */\n"
                        "function plain(a) { return a + 1; }\n"
                        "inline function fast(a) { return a + 2; }\n")
                    .r.wasOk());

    struct Case
    {
        const char* expression;
        bool audioThreadSafe;
        const char* name;
        int result;
    };

    // Both are called with 3, giving 3 + 1 = 4 and 3 + 2 = 5. Only the inline function reports
    // itself as fit for the audio thread.
    for (const auto& c : {Case{"plain", false, "plain", 4}, Case{"fast", true, "fast", 5}})
    {
        auto h = makeHolder(c.expression, 1);
        auto* callable = h.getCallableObject();
        ASSERT_NE(callable, nullptr) << c.expression;

        EXPECT_EQ(callable->isAudioThreadSafe(), c.audioThreadSafe) << c.expression;
        EXPECT_EQ(callable->getFunctionName().toString(), c.name);

        juce::var arg(3), result;
        EXPECT_TRUE(h.callSync(&arg, 1, &result).wasOk()) << c.expression;
        EXPECT_EQ(static_cast<int>(result), c.result) << c.expression;
    }

    auto h = makeHolder("plain", 1);
    // The description includes the doc comment written above the function in the script.
    EXPECT_TRUE(h.getCallableObject()->getDescriptionText().contains("Adds one."));
}

TEST_F(WeakCallbackHolderTest, AFailingFunctionGivesItsResultAndKeepsTheReturnSlot)
{
    // map() is given a number instead of a function, so the call fails while running and not while
    // compiling.
    ASSERT_TRUE(compile("var f = function() { return [1].map(5); };\n").r.wasOk());

    auto h = makeHolder("f", 0);
    // Filled beforehand, because an empty slot could not show whether the failed call had written
    // to it.
    juce::var slot("kept");

    EXPECT_TRUE(h.callSync(nullptr, 0, &slot).failed());
    EXPECT_EQ(slot.toString(), "kept");
}

TEST_F(WeakCallbackHolderTest, ACompileEmptiesTheCallableObjectList)
{
    struct Listener
    {
        int clears = 0;
        JUCE_DECLARE_WEAK_REFERENCEABLE(Listener)
    } listener;

    // Counts only messages that carry true.
    processor->callableObjectsCleared.addListener(
        listener, [](Listener& l, bool cleared) { l.clears += cleared ? 1 : 0; }, false);

    // Never called; it just needs an address to register. It outlives the compile, so the list is
    // emptied by the compile and not by the stub's end.
    struct Stub : public WeakCallbackHolder::CallableObject
    {
        juce::Result call(RunaJavascriptEngine*, const juce::var::NativeFunctionArgs&, juce::var*) override
        {
            return juce::Result::ok();
        }

        bool isAudioThreadSafe() const override { return false; }
        juce::Identifier getFunctionName() const override { return "stub"; }
    } stub;

    processor->registerCallableObject(&stub);
    processor->registerCallableObject(&stub);
    EXPECT_EQ(processor->getCallableObjects().size(), 1) << "once";
    ASSERT_TRUE(compile("var x = 1;").r.wasOk());

    EXPECT_TRUE(processor->getCallableObjects().isEmpty());
    EXPECT_EQ(listener.clears, 1);
    // Removed before the local listener goes out of scope, as the processor outlives it.
    processor->callableObjectsCleared.removeListener(&listener);
}

} // namespace
} // namespace runa

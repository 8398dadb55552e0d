/*
 * Checks the script engine from the outside: error texts, callbacks, time limits, aborting, stack
 * use, the release of deep data, calls from C++ and name lookup. The usual path is to run script
 * text, which defines functions and variables in the engine, and then to call in through a
 * callback index, a function name or a function value and compare the value and the juce::Result.
 * Tests about stack depth make their engine inside a thread with a chosen stack size, so that
 * running, reading results and deleting the engine happen on that stack. The last test calls the
 * same functions from two threads at once.
 */
#include "scripting/interpreter/RunaJavascriptEngine.h"

#include "scripting/interpreter/Callback.h"
#include "scripting/interpreter/FunctionCall.h"
#include "scripting/interpreter/JavascriptNamespace.h"
#include "scripting/interpreter/StackGuard.h"
#include "scripting/interpreter/UnqualifiedName.h"
#include "tests/scripting/interpreter/ScriptEngineFixture.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace runa
{
namespace
{

using Root = RunaJavascriptEngine::RootObject;
using EngineTest = testing_helpers::ScriptEngineFixture;

// Builds an error by hand with a fixed position and compares its text for several functions, with
// call stack recording on and off. A registered callback puts its name before the position, but
// onInit does not, although it is registered too, and neither does a name that is no callback. An
// external location takes the place of the function name and leaves out the column.
TEST_F(EngineTest, ErrorTexts)
{
    engine.addCallback("onNoteOn", 0, 0.0);
    engine.addCallback("onInit", 0, 0.0);

    struct Case
    {
        bool recording;
        const char* function;
        const char* externalLocation;
        const char* expected;
    };

    const Case cases[] = {
        {false, "onNoteOn", "", "onNoteOn() - Line 3, column 5: msg "},
        {false, "onInit", "", "Line 3, column 5: msg "},
        {false, "eval", "", "Line 3, column 5: msg "},
        {false, "onNoteOn", "Scripts/file.js", "Scripts/file.js (3): msg "},
        {true, "onNoteOn", "", "msg \n:\t\t\tonNoteOn() - Line 3, column 5\t\n"},
    };

    for (const auto& c : cases)
    {
        engine.setCallStackRecording(c.recording);

        auto e = Root::Error::fromMessage("msg");
        e.lineNumber = 3;
        e.columnNumber = 5;
        e.externalLocation = c.externalLocation;

        EXPECT_EQ(e.getErrorText(*engine.getRoot(), c.function), c.expected) << c.function;

        // Asking for the text also changes the error: for a callback without an external location,
        // the callback's name is stored as the location.
        if (!c.recording && c.externalLocation[0] == 0 && juce::String(c.function) == "onNoteOn")
        {
            EXPECT_EQ(e.externalLocation, "onNoteOn()");
        }
    }
}

TEST_F(EngineTest, ErrorsCarryTheirPosition)
{
    auto r = juce::Result::ok();
    // The minus that fails comes after the line break, so the reported line has to be 2, counted
    // within the expression text.
    engine.evaluateExpression("1 +\n  'a' - 1", &r);
    EXPECT_TRUE(r.getErrorMessage().startsWith("Line 2, column ")) << r.getErrorMessage();

    // runCode reports errors raised while running by their message alone.
    EXPECT_EQ(errorOf("var x = 'a' - 1;"), "'-' is not allowed on the String type");
    // Code that does not parse is reported through the same message, before anything runs.
    EXPECT_TRUE(errorOf("var x = ;").isNotEmpty());
}

TEST_F(EngineTest, Callbacks)
{
    // The order of registration gives the index used below: onControl is 0 and onTimer is 1. Only
    // onControl gets a body from the script, so onTimer stays undefined.
    engine.addCallback("onControl", 2, 11.6);
    engine.addCallback("onTimer", 0, 0.0);

    run("var got = 0;"
        "function onControl(component, value) { local doubled = value * 2; got = doubled; return component; }");

    // Arguments are stored by callback index and argument index before the callback is executed.
    // The last call names a callback that does not exist and must have no effect.
    engine.setCallbackArgument(0, 0, "knob");
    engine.setCallbackArgument(0, 1, 21);
    engine.setCallbackArgument(5, 0, 1);

    // The result starts as a failure, so wasOk shows that executeCallback has written to it.
    // Further down, the same start value shows that a callback which does not run leaves the
    // result alone.
    auto r = juce::Result::fail("untouched");
    EXPECT_EQ(engine.executeCallback(0, &r).toString(), "knob");
    EXPECT_TRUE(r.wasOk());
    EXPECT_EQ(static_cast<int>(eval("got")), 42);

    // After a run the parameters and locals are void again.
    auto* c = engine.getRoot()->getSpecialData().callbacks[0];
    EXPECT_TRUE(c->parameterValues[0].isVoid());
    EXPECT_TRUE(c->parameterValues[1].isVoid());
    EXPECT_TRUE(c->localProperties["doubled"].isVoid());

    // Undefined callbacks and indexes past the list run nothing.
    r = juce::Result::fail("untouched");
    EXPECT_TRUE(engine.executeCallback(1, &r).isVoid());
    EXPECT_TRUE(engine.executeCallback(7, &r).isVoid());
    EXPECT_EQ(r.getErrorMessage(), "untouched");
}

TEST_F(EngineTest, CallbackErrorNamesTheCallback)
{
    engine.addCallback("onNoteOn", 0, 0.0);
    run("function onNoteOn()\n{\n    var x = 'a' - 1;\n}");

    auto r = juce::Result::ok();
    EXPECT_TRUE(engine.executeCallback(0, &r).isVoid());
    EXPECT_TRUE(r.getErrorMessage().startsWith("onNoteOn() - Line 3, column ")) << r.getErrorMessage();
    EXPECT_TRUE(r.getErrorMessage().endsWith(": '-' is not allowed on the String type ")) << r.getErrorMessage();
}

TEST_F(EngineTest, RunawayScriptsEndAtTheDeadlineTheirCallerSets)
{
    // A new engine carries a default of 15 seconds, but the loops below end by the budget object,
    // not by this field.
    EXPECT_DOUBLE_EQ(RunaJavascriptEngine().maximumExecutionTime.inSeconds(), 15.0);

    // The scripts cover each kind of loop, with an empty body, a body that declares a variable and
    // a body that calls a function, as well as a loop inside an inline function. Each of them
    // would run forever if its path did not check the deadline.
    for (const auto* code : {"while (true) { }", "for (i = 0; ; i++) { var x = 1; }", "do { } while (true);",
                             "function f() { } while (true) { f(); }", "inline function g() { while (true) { } } g();"})
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        // The budget applies to the engine while this object lives. Making it inside the loop
        // gives each script its own 100 ms, and none is left over for the code that runs
        // afterwards.
        const Root::ExecutionBudget deadline(*engine.getRoot(), juce::RelativeTime::milliseconds(100));
        EXPECT_EQ(errorOf(code), "Execution timeout") << code;
        EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - start, 60000.0) << code;
    }

    // The engine stays usable after a time-out.
    run("var afterwards = 1;");
    EXPECT_EQ(static_cast<int>(eval("afterwards")), 1);

    engine.addCallback("onTimer", 0, 0.0);
    run("function onTimer() { while (true) { } }");
    auto r = juce::Result::ok();

    {
        // The block ends the budget as soon as the callback returns. A callback's time-out arrives
        // in the result with the callback's position around it, hence the contains below.
        const Root::ExecutionBudget deadline(*engine.getRoot(), juce::RelativeTime::milliseconds(100));
        engine.executeCallback(0, &r);
    }

    EXPECT_TRUE(r.getErrorMessage().contains("Execution timeout")) << r.getErrorMessage();
}

TEST_F(EngineTest, TheEngineSetsNoTimeLimitOfItsOwn)
{
    // The time-out setting is the processors' to apply.
    engine.maximumExecutionTime = juce::RelativeTime::milliseconds(1);
    // Both calls below must finish all 300,000 rounds and return the full count. If the engine
    // applied the 1 ms setting by itself, they could end with a time-out instead.
    run("function spin(n) { var x = 0; for (i = 0; i < n; i++) { x = x + 1; } return x; }");

    const juce::var args[] = {300000};
    auto r = juce::Result::ok();
    EXPECT_EQ(static_cast<int>(engine.callFunctionByName("spin", {juce::var(), args, 1}, &r)), 300000);
    EXPECT_TRUE(r.wasOk()) << r.getErrorMessage();
    EXPECT_EQ(static_cast<int>(eval("spin(300000)")), 300000);
}

TEST_F(EngineTest, AbortStopsARunningLoopOnAnotherThread)
{
    // No budget is in force here, so the abort from the other thread is the one thing that ends
    // the loop.
    engine.maximumExecutionTime = juce::RelativeTime(0.0);

    std::thread stopper(
        [this]
        {
            // The pause gives the script time to enter its loop, so that the abort meets running
            // code.
            juce::Thread::sleep(50);
            engine.abortExecution();
        });

    const auto message = errorOf("while (true) { }");
    // The thread uses the engine through this, so it has to end before the fixture goes away.
    // Destroying a std::thread that is still joinable would also terminate the process.
    stopper.join();
    EXPECT_EQ(message, "Execution aborted");
}

// Counts the calls a listener gets. The macro lets other objects hold a juce::WeakReference to it,
// which turns null once the listener is deleted.
struct AbortListener
{
    int numCalls = 0;
    JUCE_DECLARE_WEAK_REFERENCEABLE(AbortListener)
};

// The first engine is aborted twice and then destroyed, yet its listener must count a single call.
// The second engine is only destroyed, and its listener adds 1 if the shut-down flag is set and
// 100 if not. A count of 1 therefore proves both that there was one call and that the flag was
// true, where a plain counter would show only the first.
TEST(RunaJavascriptEngineAbort, ListenersAreToldOnceOnAbortAndOnDestruction)
{
    AbortListener onAbort, onDestruction;

    {
        RunaJavascriptEngine engine;
        // The callback ignores its flag, so a call of either sort, from an abort or from the
        // destructor, would show in the count.
        engine.getAbortBroadcaster().addListener(
            onAbort, [](AbortListener& l, bool) { ++l.numCalls; }, false);
        engine.abortExecution();
        engine.abortExecution();
    }

    {
        RunaJavascriptEngine engine;
        engine.getAbortBroadcaster().addListener(
            onDestruction, [](AbortListener& l, bool shutDown) { l.numCalls += shutDown ? 1 : 100; }, false);
    }

    EXPECT_EQ(onAbort.numCalls, 1);
    EXPECT_EQ(onDestruction.numCalls, 1);
}

using testing_helpers::runWithStack;

// Runs the same recursions on a large and a small stack. A finite depth has to succeed, and
// endless recursion has to come back as an error rather than crash the thread. The depth is not
// one fixed number: 8 MB must allow 5,000 calls, while 512 KB need allow only 100.
TEST(RunaJavascriptEngineStack, RecursionGoesAsDeepAsTheStackAllows)
{
    struct Case
    {
        size_t stackBytes;
        int depthThatRuns;
    };

    for (const auto& c : {Case{8 * 1024 * 1024, 5000}, Case{512 * 1024, 100}})
    {
        juce::String deepResult, endlessError, inlineError, callbackError;
        juce::var deepJson;

        // The engine lives and dies on the small thread, so results are copied into variables out
        // here and checked after it has ended.
        runWithStack(
            c.stackBytes,
            [&]
            {
                RunaJavascriptEngine engine;
                auto errorOf = [&engine](const juce::String& code) { return engine.runCode(code).getErrorMessage(); };

                engine.runCode("function depth(n) { if (n == 0) { return 0; } return 1 + depth(n - 1); }");
                // Each level adds 1 to the result of the next, so depth(5000) gives 5000 only if
                // every level really ran and returned.
                deepResult = engine.evaluateExpression("depth(" + juce::String(c.depthThatRuns) + ")").toString();
                endlessError = errorOf("function f(n) { return f(n + 1); } f(0);");
                inlineError = errorOf("inline function g(n) { return g(n + 1); } g(0);");
                // This recursion goes through the native map function, so script frames and native
                // frames alternate on the stack. The limit has to hold for that mixture too.
                callbackError = errorOf("function h(n) { return [n].map(h); } h(0);");
                // (on the small stack only: a sanitizer's own records of call
                // stacks end some way below what 8 MB hold)
                if (c.stackBytes < 1024 * 1024)
                    deepJson =
                        engine.evaluateExpression("'" + juce::String::repeatedString("[", 100000) + "'.parseAsJSON()");
            });

        EXPECT_EQ(deepResult, juce::String(c.depthThatRuns)) << c.stackBytes;
        EXPECT_EQ(endlessError, "Stack overflow") << c.stackBytes;
        EXPECT_EQ(inlineError, "Stack overflow") << c.stackBytes;
        EXPECT_EQ(callbackError, "Stack overflow") << c.stackBytes;
        // On the large stack nothing is parsed and deepJson keeps its initial void. On the small
        // one, 100,000 opening brackets with no closing ones have to give void as well.
        EXPECT_TRUE(deepJson.isVoid()) << "unclosed JSON is not read: " << c.stackBytes;
    }
}

TEST(RunaJavascriptEngineStack, JsonWrittenOnASmallStackReadsBackThere)
{
    // 2,000 levels: written, copied and compared on this stack, so read too
    juce::String written, readBack, comparison, clone;

    // Each of the 1,000 rounds wraps v in an object and an array, which makes 2,000 levels. The
    // text is parsed into a second value, written again and compared with the first text, and a
    // clone of it goes the same way, so writing, reading and cloning must all manage this depth in
    // 512 KB.
    runWithStack(512 * 1024,
                 [&]
                 {
                     RunaJavascriptEngine engine;
                     engine.runCode("var v = 1; for (var i = 0; i < 1000; i++) v = [{a: v}];"
                                    "var text = JSON.stringify(v); var back = text.parseAsJSON();");
                     written = engine.evaluateExpression("text.length").toString();
                     readBack = engine.evaluateExpression("JSON.stringify(back).length").toString();
                     comparison = engine.evaluateExpression("JSON.stringify(back) == text").toString();
                     clone = engine.evaluateExpression("JSON.stringify(back.clone()) == text").toString();
                     // Both deep values are released here, while the engine is still running on
                     // this stack, and not left to its destructor.
                     engine.runCode("v = 0; back = 0;");
                 });

    EXPECT_GT(written.getIntValue(), 2000);
    EXPECT_EQ(readBack, written);
    // A true comparison reads as "1" when the value is turned into a string.
    EXPECT_EQ(comparison, "1");
    EXPECT_EQ(clone, "1");
}

TEST(RunaJavascriptEngineStack, TheMainThreadsStackEndsWhereTheSystemSaysIt)
{
    // tests run on the process's main thread, whose stack is measured apart
    ASSERT_EQ(static_cast<pid_t>(syscall(SYS_gettid)), getpid());

    pthread_attr_t attributes;
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
    void* bottom = nullptr;
    std::size_t size = 0;
    // For this call, bottom is the lowest address of the stack, whichever way the stack grows.
    ASSERT_EQ(pthread_attr_getstack(&attributes, &bottom, &size), 0);
    pthread_attr_destroy(&attributes);

    // The stack grows downwards, so the space left is the distance from the current frame to the
    // lowest address. With a frame at 9,000 and a lowest address of 1,000, that would be 8,000
    // bytes.
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    const auto expected = static_cast<double>(here - reinterpret_cast<std::uintptr_t>(bottom));

    // within the frames between here and the guard's own measure
    EXPECT_NEAR(static_cast<double>(StackGuard::getRemainingBytes()), expected, 4096.0);
}

TEST(RunaJavascriptEngineStack, CallByNameSearchesDeepObjectsWithoutACrash)
{
    // Declared outside the lambda so that the result outlives the thread and its engine.
    auto r = juce::Result::ok();

    runWithStack(512 * 1024,
                 [&r]
                 {
                     RunaJavascriptEngine engine;
                     // Each round puts the previous object into a new one, which gives a chain
                     // 50,000 objects long hanging from a single variable.
                     engine.runCode("var head = 0; for (var i = 0; i < 50000; i++) head = {next: head};");
                     // No function has this name, so the search follows the chain down through the
                     // nested objects until the stack guard stops it. The caller gets an error,
                     // and the engine with its chain is then deleted on the same small stack.
                     engine.callFunctionByName("missing", juce::var::NativeFunctionArgs({}, nullptr, 0), &r);
                 });

    EXPECT_TRUE(r.getErrorMessage().contains("Stack overflow")) << r.getErrorMessage();
}

/** A holder other than a variable that is the last to hold deep data: the
    script leaves the result in x. */
struct DeepHolderCase
{
    // Becomes the last part of the test's name, so it may hold only characters that are valid in a
    // C++ identifier and must be unique within its suite.
    const char* name;
    const char* code;
    // The expected value of x after the run, as a string whatever its type in the script: a count
    // of 2 is written "2".
    const char* x;
};

/** Runs the script in an engine made on a thread of 512 KB, which also
    gives it ignore(value); it must run without error and leave x. */
void expectRunOnASmallStack(const juce::String& code, const char* expectedX)
{
    juce::String error, x;

    runWithStack(512 * 1024,
                 [&]
                 {
                     // The engine is destroyed when the lambda ends, still on the 512 KB stack.
                     // Whatever the program keeps until then, such as variables or captured
                     // values, is therefore released there too, and a release that recursed once
                     // per level would overflow.
                     RunaJavascriptEngine engine;
                     // Returns 1 without looking at its arguments, so that after the call nothing
                     // but the call itself has held them.
                     engine.getRoot()->setMethod("ignore",
                                                 [](const juce::var::NativeFunctionArgs&) -> juce::var { return 1; });
                     error = engine.runCode(code).getErrorMessage();
                     // Read after the code has finished and turned into a string at once, so no
                     // script value leaves the thread.
                     x = engine.evaluateExpression("x").toString();
                 });

    EXPECT_EQ(error, "");
    EXPECT_EQ(x, expectedX);
}

// Gives the suite its type, so that each entry of the table below runs as a test of its own.
class DeepHolders : public ::testing::TestWithParam<DeepHolderCase>
{
};

TEST_P(DeepHolders, LetGoOfDeepDataOnASmallStack)
{
    // D is JSON text of 2^17 nested arrays, O an object with a 2^18-deep
    // field (512 KB of text); the engine goes on the same stack, with the
    // values its program keeps
    const juce::String prelude = "var open = '['; var close = ']';"
                                 "for (var i = 0; i < 17; i++) { open += open; close += close; }"
                                 "var D = open + close;"
                                 "var O = '{\"name\": \"field\", \"deep\": ' + open + open + close + close + '}';";
    // D and O are only text, so nothing deep exists until a case calls parseAsJSON. The expression
    // in the case is then the first and last holder of the parsed value, which is what makes that
    // holder responsible for releasing it.
    expectRunOnASmallStack(prelude + GetParam().code, GetParam().x);
}

// The values of x show that each construct really ran. The two for-in loops go round once each,
// which gives 2. The switch finds no match and takes its default, also 2. The functions returning
// 1 are called twice and added up, so a second run has to work after the first has let go of its
// data. The length is 1 because the outermost of the nested arrays holds a single element. A new
// case needs a name of its own and a script that leaves x set.
INSTANTIATE_TEST_SUITE_P(
    RunaJavascriptEngineStack, DeepHolders,
    ::testing::Values(
        DeepHolderCase{"ForInCollection",
                       "var x = 0; for (e in [D.parseAsJSON()]) x++; for (k in {a: D.parseAsJSON()}) x++;", "2"},
        // kept after its first run, released with the program
        DeepHolderCase{"SwitchCaseValue",
                       "var x = 0; switch (2) { case D.parseAsJSON(): x = 1; break; default: x = 2; }", "2"},
        DeepHolderCase{"InlineFunctionLocal",
                       "inline function keep() { local l = D.parseAsJSON(); return 1; } var x = keep() + keep();", "2"},
        DeepHolderCase{"InlineFunctionArgument",
                       "inline function take(a) { return 1; } var x = take(D.parseAsJSON()) + take(D.parseAsJSON());",
                       "2"},
        DeepHolderCase{"InlineFunctionReturnValue",
                       "inline function give() { return D.parseAsJSON(); } give(); var x = give().length;", "1"},
        // the second run captures anew
        DeepHolderCase{"CaptureListRunAgain",
                       "for (var r = 0; r < 2; r++) { var c = r == 0 ? D.parseAsJSON() : 0;"
                       "var f = function [c]() { return 1; }; c = 0; } var x = f();",
                       "1"},
        DeepHolderCase{"NativeCallArgument", "var x = ignore(D.parseAsJSON()) + ignore(D.parseAsJSON());", "2"},
        DeepHolderCase{"ObjectOfAMemberAccessOnAClone", "var w = D.parseAsJSON(); var x = w.clone().length;", "1"},
        DeepHolderCase{"ObjectOfAMemberAccess", "var x = D.parseAsJSON().length;", "1"},
        DeepHolderCase{"OperandOfTypeof", "var x = typeof D.parseAsJSON();", "object"},
        DeepHolderCase{"ObjectWithADeepField", "var x = O.parseAsJSON().name;", "field"}),
    [](const ::testing::TestParamInfo<DeepHolderCase>& info) { return std::string(info.param.name); });

/** A chain of 20,000 function values, each holding the next in a property,
    a captured value or the variables of its last call, dropped by the
    script (x is "dropped") or left to the engine's end (x is "kept"). */
class FunctionValueChains : public ::testing::TestWithParam<DeepHolderCase>
{
};

// A pass means that the script ran to its end and that the thread survived both the script's own
// releases and the engine's destructor.
TEST_P(FunctionValueChains, LetGoOfTheChainOnASmallStack)
{
    expectRunOnASmallStack(GetParam().code, GetParam().x);
}

// In the property cases each clone of base points to the previous one through prev, so f ends as
// the head of 20,000 links. Setting both g and f to 0 is what drops the chain, since g still
// refers to the head after the loop. Without that step the chain lives until the engine is
// destroyed. In the case with the last call, g(f) leaves f behind in the variables of g, which
// links them without any property. The last case hangs a chain of plain objects from one function.
INSTANTIATE_TEST_SUITE_P(
    RunaJavascriptEngineStack, FunctionValueChains,
    ::testing::Values(
        DeepHolderCase{"Property",
                       "var base = function() { return 1; }; var f = 0;"
                       "for (var i = 0; i < 20000; i++) { var g = base.clone(); g.prev = f; f = g; }"
                       "g = 0; f = 0; var x = 'dropped';",
                       "dropped"},
        DeepHolderCase{"PropertyAtTheEnd",
                       "var base = function() { return 1; }; var f = 0;"
                       "for (var i = 0; i < 20000; i++) { var g = base.clone(); g.prev = f; f = g; } var x = 'kept';",
                       "kept"},
        // the function the expression gives keeps the last link captured
        DeepHolderCase{"CapturedValueAtTheEnd",
                       "var f = 0; for (var i = 0; i < 20000; i++) { var g = function [f]() { return 1; };"
                       "f = g.clone(); } var x = 'kept';",
                       "kept"},
        DeepHolderCase{"VariablesOfTheLastCall",
                       "var base = function(a) { var keep = a; return 1; }; var f = 0;"
                       "for (var i = 0; i < 20000; i++) { var g = base.clone(); g(f); f = g; }"
                       "g = 0; f = 0; var x = 'dropped';",
                       "dropped"},
        DeepHolderCase{"PlainObjectsInAProperty",
                       "var l = 0; for (var i = 0; i < 20000; i++) l = {next: l};"
                       "var base = function() { return 1; }; base.keep = l; l = 0; var x = 'kept';",
                       "kept"}),
    [](const ::testing::TestParamInfo<DeepHolderCase>& info) { return std::string(info.param.name); });

// Deletes an engine from the destructor of a thread-local object, the latest moment at which a
// thread can still run such code. The order of steps in the thread is what sets this up: the
// holder is made first, then another engine is deleted, and only then is the holder given its
// engine.
TEST(RunaJavascriptEngineLifetime, AnEngineDeletedAsItsThreadEndsDeletesItsProgram)
{
    // a thread-local holder made before the thread deleted any program lets
    // go of its engine after the thread's other thread-locals are gone
    struct Holder
    {
        std::unique_ptr<RunaJavascriptEngine> engine;
    };

    juce::String error = "not run";

    std::thread t(
        [&error]
        {
            // Thread-locals are destroyed in the reverse order of their construction. Because the
            // holder exists before the first engine is deleted, any thread-local made by that
            // deletion is gone by the time the holder's destructor runs.
            static thread_local Holder holder;

            {
                // The block makes sure that this engine, with its program, is deleted before the
                // next one is created.
                RunaJavascriptEngine first;
                first.runCode("function f(a) { return [a[0][1]]; }");
            }

            holder.engine = std::make_unique<RunaJavascriptEngine>();
            juce::String code;

            // Two hundred functions with nested subscripts give the late deletion a program of
            // many parts to take down.
            for (int i = 0; i < 200; ++i)
                code << "function g" << i << "(a) { return a[" << i << "][a[1]] + " << i << "; }\n";

            error = holder.engine->runCode(code).getErrorMessage();
        });

    // The join returns only after the thread's thread-local destructors have run, so the second
    // engine is already deleted here.
    t.join();

    // memory written after it was freed shows at the latest when it is reused
    for (int i = 0; i < 1000; ++i)
        delete[] new char[24 + i % 200];

    EXPECT_EQ(error, "");
}

TEST_F(EngineTest, InlineFunctionEntryPoints)
{
    run("inline function add(a, b) { return a + b; } var f = add; var notInline = 3;");

    const juce::var args[] = {2, 3};
    auto r = juce::Result::ok();
    // With an expected count of -1 the call goes through and adds 2 and 3. A count of 1 does not
    // fit the two parameters, so the next call is refused with an error and gives void. A value
    // that is no inline function is refused with a different message.
    EXPECT_EQ(static_cast<int>(engine.runInlineFunction(eval("f"), args, &r, -1)), 5);
    EXPECT_TRUE(r.wasOk());

    EXPECT_TRUE(engine.runInlineFunction(eval("f"), args, &r, 1).isVoid());
    EXPECT_EQ(r.getErrorMessage(), "Argument amount mismatch.");

    EXPECT_TRUE(engine.runInlineFunction(eval("notInline"), args, &r, 2).isVoid());
    EXPECT_EQ(r.getErrorMessage(), "No valid function");

    EXPECT_NE(engine.findInlineFunction("add"), nullptr);
    // The part before the dot names a namespace, and one that does not exist gives null although a
    // function called add exists at the root.
    EXPECT_EQ(engine.findInlineFunction("Missing.add"), nullptr);
    EXPECT_TRUE(RunaJavascriptEngine::isInlineFunctionValue(eval("f")));
    EXPECT_TRUE(RunaJavascriptEngine::isCallableValue(eval("f")));
}

TEST_F(EngineTest, ThisObjectOfInlineFunctionsCalledFromOutside)
{
    run("inline function me() { return this; }");
    const auto f = eval("me");

    juce::DynamicObject::Ptr target(new juce::DynamicObject());
    auto r = juce::Result::ok();
    // The first argument of NativeFunctionArgs becomes this inside the function. Comparing the
    // pointers proves that the very same object comes back and not a copy.
    const auto v = engine.callFunctionObject(f, juce::var::NativeFunctionArgs(juce::var(target.get()), nullptr, 0), &r);
    EXPECT_TRUE(r.wasOk()) << r.getErrorMessage();
    EXPECT_EQ(v.getObject(), target.get());

    // A separate engine, in which no call has passed an object before, gives undefined when the
    // caller supplies none.
    RunaJavascriptEngine fresh;
    fresh.runCode("inline function me() { return this; }");
    const auto g = fresh.evaluateExpression("me");
    EXPECT_TRUE(fresh.callFunctionObject(g, juce::var::NativeFunctionArgs({}, nullptr, 0), &r).isUndefined());
}

TEST_F(EngineTest, CallsFromOutside)
{
    run("function twice(x) { return x * 2; } var nested = {}; nested.inner = function(x) { return x + 1; };");

    const juce::var args[] = {21};
    auto r = juce::Result::ok();
    EXPECT_EQ(static_cast<int>(engine.callFunctionByName("twice", juce::var::NativeFunctionArgs({}, args, 1), &r)), 42);
    // The function inner is only a property of nested, so a call by name also looks inside
    // objects. That search is why a missing name needs the check on a self-containing object
    // below.
    EXPECT_EQ(static_cast<int>(engine.callFunctionByName("inner", juce::var::NativeFunctionArgs({}, args, 1), &r)), 22);

    EXPECT_TRUE(engine.callFunctionByName("missing", juce::var::NativeFunctionArgs({}, args, 1), &r).isUndefined());
    EXPECT_TRUE(r.failed());

    // An object that contains itself is searched once.
    run("var loop = {}; loop.self = loop;");
    EXPECT_TRUE(engine.callFunctionByName("missing", juce::var::NativeFunctionArgs({}, args, 1), &r).isUndefined());
    run("loop.self = 0;"); // reference-counted values keep a cycle alive

    juce::DynamicObject::Ptr scope(new juce::DynamicObject());
    // The function uses the caller's object for its variables, so its parameter x can still be
    // read there after the call has returned.
    EXPECT_EQ(static_cast<int>(
                  engine.callFunctionWithScope("twice", juce::var::NativeFunctionArgs({}, args, 1), &r, scope.get())),
              42);
    EXPECT_EQ(static_cast<int>(scope->getProperty("x")), 21);

    // A value that cannot be called gives void, whereas a name that is not found gives undefined.
    EXPECT_TRUE(engine.callFunctionObject(juce::var(3), juce::var::NativeFunctionArgs({}, args, 1), &r).isVoid());
}

TEST_F(EngineTest, ErrorsInsideFunctionValuesReachTheCaller)
{
    run("function broken() { return 'a' - 1; }");
    auto r = juce::Result::ok();
    // The error raised inside the function must not escape as a C++ exception. It ends up in the
    // result, and the return value is void.
    EXPECT_TRUE(engine.callFunctionObject(eval("broken"), juce::var::NativeFunctionArgs({}, nullptr, 0), &r).isVoid());
    EXPECT_TRUE(r.getErrorMessage().contains("'-' is not allowed on the String type")) << r.getErrorMessage();
}

TEST_F(EngineTest, RootFunctions)
{
    EXPECT_EQ(eval("typeof(trace)").toString(), "function");
    EXPECT_EQ(eval("typeof([1])").toString(), "object");
    const auto typeOf = engine.getRoot()->getProperty("typeof");
    // Called directly as a native with no arguments, which must not read past an empty argument
    // list.
    EXPECT_EQ(typeOf.getNativeFunction()(juce::var::NativeFunctionArgs({}, nullptr, 0)).toString(), "void");
    EXPECT_EQ(eval("typeof('x')").toString(), "string");
    EXPECT_EQ(eval("typeof(true)").toString(), "number");
    EXPECT_EQ(static_cast<int>(eval("charToInt('A')")), 65);
    // An empty text has no first character, and the answer is then 0.
    EXPECT_EQ(static_cast<int>(eval("charToInt('')")), 0);
    EXPECT_EQ(static_cast<int>(eval("SyncNotification + AsyncNotification + AsyncHiPriorityNotification")),
              911 + 912 + 913);
    EXPECT_EQ(static_cast<int>(eval("eval('1 + 2')")), 3);

    run("exec('var executed = 7;');");
    EXPECT_EQ(static_cast<int>(eval("executed")), 7);
}

TEST_F(EngineTest, NamesAndStorage)
{
    // Reading an unknown name gives undefined without an error, but assigning to one fails and
    // must leave no property behind.
    EXPECT_TRUE(eval("neverDeclared").isUndefined());
    EXPECT_TRUE(errorOf("neverDeclared = 1;").startsWith("Unqualified assignments are not supported anymore."));
    EXPECT_FALSE(engine.getRoot()->hasProperty("neverDeclared"));

    // A function at statement level becomes a root property.
    run("function declared() { }");
    EXPECT_TRUE(engine.getRoot()->hasProperty("declared"));

    auto& data = engine.getRoot()->getSpecialData();
    // Declares one name in each of four kinds of storage, so that the table below can try each of
    // them again under another kind.
    run("var v = 1; const var c = 2; reg r = 3; global g = 4;");

    using Kind = Root::RunaSpecialData::VariableStorageType;
    // The position only serves the errors that checkStorageClash throws, so its text does not
    // matter here.
    const Root::SourcePosition position("x", "");

    struct Clash
    {
        Kind declared;
        const char* name;
        const char* existing;
    };

    const Clash clashes[] = {
        {Kind::ConstVariables, "v", "variable"},
        {Kind::RootScope, "c", "const variable"},
        {Kind::RootScope, "r", "register variable"},
        {Kind::Register, "g", "global variable"},
        {Kind::Globals, "v", "variable"},
    };

    for (const auto& c : clashes)
    {
        try
        {
            data.checkStorageClash(c.declared, c.name, position);
            // Reached only if no error was thrown. Without this line, a clash that went unnoticed
            // would pass silently.
            ADD_FAILURE() << c.name;
        }
        catch (const Root::Error& e)
        {
            EXPECT_EQ(e.errorMessage,
                      "Identifier " + juce::String(c.name) + " is already defined as " + juce::String(c.existing));
        }
    }

    // Same kind again, local variables and new names are no clash.
    EXPECT_NO_THROW(data.checkStorageClash(Kind::RootScope, "v", position));
    // A local may take the name of an existing constant, while the same name at the root is
    // refused in the table above.
    EXPECT_NO_THROW(data.checkStorageClash(Kind::LocalScope, "c", position));
    EXPECT_NO_THROW(data.checkStorageClash(Kind::ConstVariables, "fresh", position));

    // The name "root" stands for the root data itself, so the very same address is expected.
    EXPECT_EQ(data.findNamespace("root"), &data);
    EXPECT_EQ(data.findNamespace("nowhere"), nullptr);

    run("namespace Space { const var inner = 4; }");
    EXPECT_NE(data.findNamespace("Space"), nullptr);
    EXPECT_TRUE(engine.lookUpName("Space").isObject());
    EXPECT_TRUE(engine.lookUpName("nothingAtAll").isUndefined());

    // The first defined value wins: an undefined root property does not hide
    // a global of the same name.
    engine.getRoot()->setProperty("shadowed", juce::var::undefined());
    data.globals->setProperty("shadowed", 5);
    EXPECT_EQ(static_cast<int>(engine.lookUpName("shadowed")), 5);
}

TEST_F(EngineTest, ConstantsThatHoldContainersAreNotFoldable)
{
    run("const var number = 3; const var list = [1, 2];");
    auto& data = engine.getRoot()->getSpecialData();

    const Root::SourcePosition position("x", "");
    // The references are built by hand from the index in constObjects, so isFoldable is asked
    // directly and not through parsed code. A number cannot change behind a constant, but the
    // elements of an array can, so a copy taken early would not be a substitute for the array.
    const Root::ConstReference number(position, &data, data.constObjects.indexOf("number"));
    const Root::ConstReference list(position, &data, data.constObjects.indexOf("list"));

    EXPECT_TRUE(number.isFoldable());
    EXPECT_FALSE(list.isFoldable());
    EXPECT_EQ(number.referencedName().toString(), "number");

    // An element written through the constant is seen by every reader.
    run("list[0] = 9;");
    EXPECT_EQ(static_cast<int>(eval("list[0]")), 9);
}

TEST_F(EngineTest, BuiltInObjectsAndRootFunctions)
{
    for (const auto* name : {"Object", "JSON", "Integer"})
        EXPECT_NE(engine.getRoot()->getProperty(name).getDynamicObject(), nullptr) << name;

    // The root's parse functions and trace are the natives of the classes.
    EXPECT_EQ(static_cast<juce::int64>(eval("parseInt('0x10')")), 16);
    // The hexadecimal text 0x10 has to be read as 16, and blanks around a decimal number are
    // skipped.
    EXPECT_DOUBLE_EQ(static_cast<double>(eval("parseFloat(' 2.5 ')")), 2.5);
    EXPECT_EQ(eval("trace([1])").toString(), eval("JSON.stringify([1])").toString());
    EXPECT_TRUE(eval("Object.dump()").isUndefined());
}

TEST_F(EngineTest, InlineFunctionNamesAndExternalFiles)
{
    run("inline function a(x) { return x; } inline function b() { return 1; }"
        "namespace N { inline function c(x) { return x; } }");

    EXPECT_EQ(engine.listInlineFunctionNames().joinIntoString(","), "a,b,N.c");
    // The argument keeps only functions with that many parameters: a and N.c have one each, b has
    // none and no function has three. Functions in a namespace are listed with its name in front.
    EXPECT_EQ(engine.listInlineFunctionNames(1).joinIntoString(","), "a,N.c");
    EXPECT_EQ(engine.listInlineFunctionNames(3).joinIntoString(","), "");

    // Only the path matters here, as the test never creates the file.
    const auto file = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("Scripts/external.js");
    engine.addExternalFileRecord(file);

    const int index = engine.getNumExternalFileRecords() - 1;
    ASSERT_GE(index, 0);
    EXPECT_EQ(engine.getExternalFileRecordFile(index), file);
    EXPECT_TRUE(engine.getExternalFileRecordResult(index).wasOk());

    auto& record = *engine.getRoot()->getSpecialData().includedFiles.getLast();
    EXPECT_EQ(record.kind, 2);
    EXPECT_EQ(record.scriptName, "external.js");

    // An index past the end or below zero gives an empty file and a failed result, so callers need
    // not check the range first.
    EXPECT_EQ(engine.getExternalFileRecordFile(index + 1), juce::File());
    EXPECT_EQ(engine.getExternalFileRecordResult(index + 1).getErrorMessage(), "uninitialised");
    EXPECT_EQ(engine.getExternalFileRecordResult(-1).getErrorMessage(), "uninitialised");
}

TEST_F(EngineTest, FunctionsCalledFromAnotherThreadWhileTheScriptThreadRuns)
{
    engine.maximumExecutionTime = juce::RelativeTime(0.0);
    engine.addCallback("onTimer", 0, 0.0);

    // Nothing here writes a root variable while the other thread reads them.
    run("function scale(x) { return x * 2 + 1; }"
        "inline function mix(a, b) { local t = a * 3; return t + b; }"
        "const var table = [1, 2, 3];"
        "reg runs = 0;"
        "function onTimer()"
        "{"
        "    local sum = 0;"
        "    local i = 0;"
        "    while (i < 200) { sum += scale(i) + mix(i, 1) + table[i % 3] + Math.abs(-i); i++; }"
        "    runs = runs + 1;"
        "    return sum;"
        "}");

    // The function values are fetched before the second thread starts, so this thread evaluates no
    // script text while the callback runs.
    const auto scale = eval("scale");
    const auto mix = eval("mix");
    // Both threads use these two values at the same time, so they have to be atomic.
    std::atomic<bool> scriptThreadDone{false};
    std::atomic<int> wrongResults{0};

    std::thread scriptThread(
        [&]
        {
            for (int n = 0; n < 200; ++n)
            {
                auto r = juce::Result::ok();
                // The callback adds 5i + 2 from the two functions, i from Math.abs and one table
                // entry for each i below 200. The i sum to 19,900, so that is 6 * 19900 + 400, and
                // the entries 1, 2 and 3 occur 67, 67 and 66 times, adding 399. The total is
                // 120,199, and a parameter or local overwritten by the other thread would change
                // it.
                const auto sum = static_cast<int>(engine.executeCallback(0, &r));

                // sum of 2i+1 + 3i+1 + table + i for i < 200
                if (r.failed() || sum != 6 * 19900 + 400 + 67 * 1 + 67 * 2 + 66 * 3)
                    ++wrongResults;
            }

            scriptThreadDone = true;
        });

    int calls = 0;

    // Goes on until the script thread has finished, so the calls overlap with its work, and makes
    // at least 200 calls even if that thread is quicker.
    while (!scriptThreadDone || calls < 200)
    {
        // The arguments change with every call, so a value left from another call or taken from
        // the other thread shows as a wrong result. scale is given only the first one, and mix
        // gets both: for calls = 5 they return 11 and 17.
        const juce::var args[] = {calls, 2};
        auto r = juce::Result::ok();

        if (static_cast<int>(engine.callFunctionObject(scale, juce::var::NativeFunctionArgs({}, args, 1), &r)) !=
                calls * 2 + 1 ||
            r.failed())
            ++wrongResults;

        if (static_cast<int>(engine.runInlineFunction(mix, args, &r, 2)) != calls * 3 + 2 || r.failed())
            ++wrongResults;

        if (static_cast<int>(engine.callFunctionByName("scale", juce::var::NativeFunctionArgs({}, args, 1), &r)) !=
            calls * 2 + 1)
            ++wrongResults;

        ++calls;
    }

    // After the join nothing else uses the engine, so runs can be read. Each of the 200 callbacks
    // adds one to it.
    scriptThread.join();
    EXPECT_EQ(wrongResults.load(), 0);
    EXPECT_EQ(static_cast<int>(eval("runs")), 200);
}

} // namespace
} // namespace runa

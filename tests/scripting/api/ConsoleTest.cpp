// The console's assertions, breakpoint and clear request, called through
// its method table as the interpreter does.

#include "scripting/api/Console.h"
#include "frontend/CodeHandler.h"
#include "frontend/KillStateHandler.h"
#include "scripting/interpreter/JavascriptNamespace.h"
#include "tests/scripting/modules/ScriptModuleFixture.h"

#include <cmath>
#include <limits>
#include <thread>

namespace runa
{
namespace
{

class ConsoleTest : public test::ScriptModuleTest
{
protected:
    ConsoleTest() : console(new ScriptingApi::Console(processor)) { clearLastObjectError(); }

    /** Calls the method with the arguments and gives the report it left. */
    juce::String call(const char* method, std::initializer_list<juce::var> args)
    {
        // Without this, a call that reports nothing would return the report of the call before it.
        clearLastObjectError();
        int index = -1, numArgs = -1;
        EXPECT_TRUE(console->findFunction(juce::Identifier(method), index, numArgs)) << method;
        // callWrapper receives a bare pointer and a count, so a row has to supply exactly as many
        // arguments as the method declares.
        EXPECT_EQ(numArgs, static_cast<int>(args.size())) << method;
        const auto result = console->callWrapper(index, args.begin(), numArgs);
        // A failed assertion does not show in the return value, which is undefined either way; the
        // report is the only sign of it.
        EXPECT_TRUE(result.isUndefined()) << method;
        return getLastObjectError();
    }

    juce::ReferenceCountedObjectPtr<ScriptingApi::Console> console;
};

TEST_F(ConsoleTest, AssertionsReportOnlyWhatFails)
{
    juce::Array<juce::var> list;
    list.add(1);
    const juce::var array(list);
    const juce::var object(new juce::DynamicObject());
    const double nan = std::nan("");
    // An ordinary value as a double, but below the smallest normal float of about 1.18e-38. In the
    // same way 1e300 in the rows is finite as a double and beyond the float maximum of about
    // 3.4e38. Both are expected to be reported, so the check is made in single precision.
    const double denormal = 1e-42;

    struct Row
    {
        const char* method;
        std::initializer_list<juce::var> args;
        juce::String report;
    };

    // An empty report means that the assertion holds. A void var counts as undefined, while 0 is
    // defined. assertNoString works the other way round from its neighbours: it reports any
    // string, with the string itself as the message, and lets a number pass.
    const Row rows[] = {
        {"assertTrue", {true}, ""},
        {"assertTrue", {1}, ""},
        {"assertTrue", {false}, "Assertion failure: condition is false"},
        {"assertTrue", {0}, "Assertion failure: condition is false"},
        {"assertEqual", {3, 3.0}, ""},
        {"assertEqual", {"a", "a"}, ""},
        {"assertEqual", {1, 2}, "Assertion failure: values are unequal"},
        {"assertIsDefined", {0}, ""},
        {"assertIsDefined", {juce::var::undefined()}, "Assertion failure: value is undefined"},
        {"assertIsDefined", {juce::var()}, "Assertion failure: value is undefined"},
        {"assertIsObjectOrArray", {object}, ""},
        {"assertIsObjectOrArray", {array}, ""},
        {"assertIsObjectOrArray", {"x"}, "Assertion failure: value is not object or array. Type: string"},
        {"assertIsObjectOrArray", {2.5}, "Assertion failure: value is not object or array. Type: number"},
        {"assertIsObjectOrArray", {juce::var()}, "Assertion failure: value is not object or array. Type: void"},
        {"assertLegalNumber", {0.5}, ""},
        {"assertLegalNumber", {0}, ""},
        {"assertLegalNumber", {"abc"}, "Assertion failure: value is not a number. Type: string Value: abc"},
        {"assertLegalNumber", {nan}, "Assertion failure: value is not a legal number. Value: nan"},
        {"assertLegalNumber", {denormal}, "Assertion failure: value is not a legal number. Value: 1.0e-42"},
        {"assertLegalNumber", {1e300}, "Assertion failure: value is not a legal number. Value: 1.0e300"},
        {"assertNoString", {4}, ""},
        {"assertNoString", {"leftover"}, "Assertion failure: leftover"},
    };

    for (const auto& row : rows)
        EXPECT_EQ(call(row.method, row.args), row.report) << row.method << " " << row.report;
}

TEST_F(ConsoleTest, QuietMethodsAndTheClearRequest)
{
    for (const auto* method : {"startBenchmark", "stopBenchmark", "blink", "breakInDebugger"})
        EXPECT_EQ(call(method, {}), "") << method;

    EXPECT_EQ(call("print", {"hello"}), "");

    // The benchmark start is kept in seconds and the counter runs in milliseconds, hence the
    // factor. The comparison below leaves one millisecond of tolerance.
    const auto before = juce::Time::getMillisecondCounterHiRes() * 0.001;
    call("startBenchmark", {});
    EXPECT_GE(console->getBenchmarkStartTime(), before - 0.001);

    // clear only raises a request in the console handler. Checking for false first shows that it
    // was this call that raised it.
    EXPECT_FALSE(mc.getConsoleHandler().isClearRequested());
    call("clear", {});
    EXPECT_TRUE(mc.getConsoleHandler().isClearRequested());
}

TEST_F(ConsoleTest, ABreakpointNeverHaltsTheCaller)
{
    // With a false condition the breakpoint is passed over without a report.
    EXPECT_EQ(call("stop", {false}), "");
    EXPECT_EQ(call("stop", {true}), "Breakpoint in UI Thread") << "the test runs on the message thread";

    // an unknown thread is no script thread either, and returns at once
    juce::String fromOtherThread;
    // The join makes the thread's write to the string visible before it is read, so no lock is
    // needed. It would also never return if the breakpoint halted its caller.
    std::thread t([&] { fromOtherThread = call("stop", {true}); });
    t.join();
    EXPECT_EQ(fromOtherThread, "Breakpoint in UI Thread");

    // on the audio thread a breakpoint neither halts nor reports
    std::thread audio(
        [&]
        {
            // The registration is made on the thread itself and lasts just for the call, so stop
            // sees its caller as the audio thread.
            mc.getKillStateHandler().registerAudioThread();
            fromOtherThread = call("stop", {true});
            mc.getKillStateHandler().unregisterAudioThread();
        });
    audio.join();
    // The string still held the report of the earlier thread, so it is empty only because this
    // call overwrote it.
    EXPECT_EQ(fromOtherThread, "");
}

TEST_F(ConsoleTest, ConsoleStatementsOfAScriptDoNothing)
{
    // If these statements were carried out, the assertion would fail and the breakpoint would be
    // hit. x ends at 2, which shows that the script ran through to its last line.
    const auto r = compile("var x = 1;\nConsole.assertTrue(false);\nConsole.print(x);\nConsole.stop(true);\nx = 2;");
    EXPECT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();
    EXPECT_EQ(eval("x"), "2");

    const auto& data = processor->getScriptEngine()->getRoot()->getSpecialData();
    EXPECT_GE(data.findApiClassIndex("Console"), 0) << "registered all the same";
}

} // namespace
} // namespace runa

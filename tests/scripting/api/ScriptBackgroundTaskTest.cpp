/*
 * Runs script functions and an external test program on a background task and checks how they
 * start, report, stop and end. Workers signal their progress through the task's status message,
 * which the tests poll from C++, while the finish callback appends one entry at the start of a run
 * and one at its end. A test therefore waits for a status to know where the worker is, and for two
 * entries per run to know that it is over. Further tests cover the argument list, the release of a
 * task with its script, and the pixels of the viewer.
 */
#include "scripting/api/ScriptBackgroundTask.h"

#include "tests/scripting/api/ScriptCodeFixture.h"
#include "tests/ui/frontend/SnapshotOutput.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>

namespace runa
{
namespace
{

using Task = ScriptingObjects::ScriptBackgroundTask;

// A task "t" whose finish callback collects "isFinished,wasCancelled" in
// "calls"; the worker reports through the task's own state, so the test
// thread reads nothing the worker writes in the script.
class BackgroundTaskTest : public test::ScriptCodeTest
{
protected:
    BackgroundTaskTest()
    {
        compileOk("var t = Engine.createBackgroundTask('Worker'); var calls = []; var lines = [];"
                  "t.setFinishCallback(function(f, c) { calls.push(f + ',' + c); });");
        // The path of the test program is a root value of the current script, so it has to be set
        // again after a recompilation if the new script uses it.
        setRootValue("prog", RUNA_TASK_TEST_PROGRAM);
    }

    // A blocking stop ends a worker that a failed assertion left running before the base fixture
    // is torn down. Tests that end with a script without t get null here and have nothing to stop.
    ~BackgroundTaskTest() override
    {
        if (auto* t = task())
            t->sendAbortSignal(true);
    }

    Task* task() { return dynamic_cast<Task*>(rootValue("t").getObject()); }

    // One entry per callback, so "0,0|1,0" is a start followed by a normal end, and "0,0|1,1" a
    // start followed by a cancelled one.
    juce::String calls() { return eval("calls.join('|')"); }

    bool waitForCalls(int n)
    {
        // the finish callback pushes on the worker, under the script lock
        return loopUntil([&] { return eval("calls.length").getIntValue() >= n; });
    }

    // Asks the C++ object and evaluates no script, so it can poll while a worker is in the middle
    // of its function.
    bool waitForStatus(const juce::String& s)
    {
        return loopUntil([&] { return task()->getStatusMessage() == s; });
    }

    // The assertion leaves this helper and not the calling test, which goes on after the failure
    // is recorded.
    void runOk(const juce::String& code) { ASSERT_EQ(run(code), juce::String()) << code; }
};

TEST_F(BackgroundTaskTest, ProgressAndStatus)
{
    // Progress is limited to 0 to 1, so 1.5 reads back as 1 and -2 as 0. Property keys may be
    // numbers, and a property that was not set is undefined, which typeof calls void here.
    const CodeCase cases[] = {
        {"t.setProgress(1.5);", "t.getProgress()", "1.0"},
        {"t.setProgress(-2);", "t.getProgress()", "0.0"},
        {"t.setProgress(0.25);", "t.getProgress()", "0.25"},
        {"t.setStatusMessage('loading');", "t.getStatusMessage()", "loading"},
        {"t.setProperty('a', 5);", "t.getProperty('a')", "5"},
        {"t.setProperty(12, 'x');", "t.getProperty(12)", "x"},
        {"t.setProperty('b', {c: [1, 2]});", "t.getProperty('b').c[1]", "2"},
        {"", "typeof t.getProperty('never')", "void"},
    };

    runCases([] {}, cases);
}

TEST_F(BackgroundTaskTest, RunsTheFunctionWithTheTaskAndReportsTheEnd)
{
    runOk("t.callOnBackgroundThread(function(task) { task.setStatusMessage(task == t ? 'self' : 'other'); });");

    ASSERT_TRUE(waitForCalls(2));
    EXPECT_EQ(task()->getStatusMessage(), "self");
    EXPECT_EQ(calls(), "0,0|1,0");
}

TEST_F(BackgroundTaskTest, ValuesThatCannotBeCalledDoNothing)
{
    runOk("t.callOnBackgroundThread(5); t.runProcess('x', [], 'nothing'); t.setFinishCallback(3);"
          "var k = t.killVoicesAndCall({});");
    // Nothing is expected to happen, so there is no event to wait for; the pause gives a wrongly
    // started run time to show itself.
    runMessageLoop(100);

    EXPECT_EQ(calls(), "");
    EXPECT_EQ(eval("k"), "0");
    EXPECT_FALSE(task()->isRunning());
}

TEST_F(BackgroundTaskTest, ASecondRunStopsTheFirst)
{
    runOk("t.callOnBackgroundThread(function(task) { task.setStatusMessage('first');"
          "  while (!task.shouldAbort()) {} });");
    ASSERT_TRUE(waitForStatus("first"));

    runOk("t.callOnBackgroundThread(function(task) { task.setStatusMessage('second'); });");

    ASSERT_TRUE(waitForCalls(4));
    EXPECT_EQ(task()->getStatusMessage(), "second");
    // The second start is reported before the end of the first run: two starts, then the cancelled
    // end of the first, then the normal end of the second.
    EXPECT_EQ(calls(), "0,0|0,0|1,1|1,0");
}

TEST_F(BackgroundTaskTest, AbortSignals)
{
    struct Case
    {
        const char* name;
        const char* fromScript; // run by the test while the worker waits
        const char* inWorker;   // run by the worker once it started
    };

    const Case cases[] = {
        {"not blocking from the script", "t.sendAbortSignal(false);", ""},
        {"blocking from the script", "t.sendAbortSignal(true);", ""},
        {"blocking from the worker", "", "task.sendAbortSignal(true);"},
    };

    for (const auto& c : cases)
    {
        // The task is shared by the cases, so both records are emptied. The wait below takes a
        // status that is not empty as the sign that the worker started.
        runOk("calls = []; t.setStatusMessage('');");
        // In the last case the worker asks for a blocking stop of itself. The call has to return
        // instead of waiting for its own thread, or 'stopped' would not be reached.
        runOk(juce::String("t.callOnBackgroundThread(function(task) { task.setStatusMessage('started');") + c.inWorker +
              "  while (!task.shouldAbort()) {} task.setStatusMessage('stopped'); });");

        // Does not wait for 'started' itself, because a worker that stops itself may have moved on
        // to 'stopped' between two polls.
        ASSERT_TRUE(loopUntil([&] { return task()->getStatusMessage() != ""; })) << c.name;
        runOk(c.fromScript);

        EXPECT_TRUE(waitForStatus("stopped")) << c.name;
        ASSERT_TRUE(waitForCalls(2)) << c.name;
        EXPECT_EQ(calls(), "0,0|1,1") << c.name;
    }
}

// A worker that ignores the stop is waited for no longer than the time-out and
// keeps its state: it sees the request at its next shouldAbort().
TEST_F(BackgroundTaskTest, AStopWaitsNoLongerThanTheTimeOut)
{
    // The loop watches the progress and not shouldAbort(), so the worker goes on after the stop
    // until the test sets the progress to 1.
    runOk("t.setTimeOut(50);"
          "t.callOnBackgroundThread(function(task) { task.setStatusMessage('busy');"
          "  while (task.getProgress() < 1) {}"
          "  task.setStatusMessage(task.shouldAbort() ? 'late stop' : 'no stop'); });");
    ASSERT_TRUE(waitForStatus("busy"));

    const auto start = std::chrono::steady_clock::now();
    task()->sendAbortSignal(true);
    const auto waited = std::chrono::steady_clock::now() - start;

    // The limit leaves room above the 50 ms time-out for a slow machine, yet fails if the call
    // waits for the worker, which cannot end before the progress is set below.
    EXPECT_LT(waited, std::chrono::milliseconds(400));
    EXPECT_TRUE(task()->isRunning());

    task()->setProgress(1.0);
    EXPECT_TRUE(waitForStatus("late stop"));
    EXPECT_TRUE(waitForCalls(2));
}

// A recompilation that finds a worker ignoring the stop aborts its script.
TEST_F(BackgroundTaskTest, RecompilingAbortsAWorkerThatIgnoresTheStop)
{
    runOk("t.setTimeOut(50); t.callOnBackgroundThread(function(task) { task.setStatusMessage('busy');"
          "  while (true) {} });");
    ASSERT_TRUE(waitForStatus("busy"));

    // The recompilation drops the script's reference, so the test holds its own to be able to ask
    // the old task afterwards.
    juce::ReferenceCountedObjectPtr<Task> old(task());
    compileOk("var x = 1;");

    EXPECT_FALSE(old->isRunning());
}

TEST_F(BackgroundTaskTest, RecompilingStopsARunningTask)
{
    runOk("t.callOnBackgroundThread(function(task) { task.setStatusMessage('started');"
          "  while (!task.shouldAbort()) {} });");
    ASSERT_TRUE(waitForStatus("started"));

    juce::ReferenceCountedObjectPtr<Task> old(task());
    compileOk("var x = 1;");

    EXPECT_FALSE(old->isRunning());
}

// The run function refers to the task through the script, so a task that kept
// it would never go with its script.
TEST_F(BackgroundTaskTest, ATaskGoesWithItsScript)
{
    // Three ways for a task to hold a function that refers back to it: a run that ends by itself,
    // one still running when the script goes, and the log function of a program.
    const char* runs[] = {
        "t.callOnBackgroundThread(function(task) { t.setStatusMessage('ran'); });",
        "t.callOnBackgroundThread(function(task) { t.setStatusMessage('ran'); while (!t.shouldAbort()) {} });",
        "t.runProcess(prog, 'crlf ran', function(task, finished, data) {"
        "  if (!finished) t.setStatusMessage(data.trim()); });",
    };

    for (const auto* code : runs)
    {
        compileOk("var t = Engine.createBackgroundTask('Worker');");
        setRootValue("prog", RUNA_TASK_TEST_PROGRAM);
        runOk(code);
        ASSERT_TRUE(waitForStatus("ran")) << code;

        // A weak reference does not keep the task alive, so it turns null once the last owner lets
        // go. The loop below allows for a release that comes after compileOk() returns.
        juce::WeakReference<Task> weak(task());
        compileOk("var t = 0;");

        EXPECT_TRUE(loopUntil([&] { return weak.get() == nullptr; })) << code;
    }
}

TEST_F(BackgroundTaskTest, KillVoicesAndCallRunsTheFunctionOnTheLoadingThread)
{
    runOk("var k = t.killVoicesAndCall(function() { t.setStatusMessage('killed'); });");

    EXPECT_TRUE(waitForStatus("killed"));
    // The call is not a run of the task, so the finish callback stays silent.
    EXPECT_EQ(calls(), "");
}

TEST(BackgroundTaskArguments, StringsSplitAtSpacesOutsideQuotes)
{
    struct Case
    {
        juce::var args;
        const char* expected;
    };

    juce::Array<juce::var> list{"a b", " ", 3, " c "};

    // The program name comes first. A string is split at spaces and keeps its quotes, and runs of
    // spaces give no empty arguments. List entries are not split, so "a b" stays whole, but they
    // are trimmed, and the blank one is dropped.
    const Case cases[] = {
        {"one two", "prog|one|two"},
        {"\"two words\" 'and more' x", "prog|\"two words\"|'and more'|x"},
        {"  spaced   out  ", "prog|spaced|out"},
        {juce::var(list), "prog|a b|3|c"},
        {juce::var(), "prog"},
    };

    for (const auto& c : cases)
        EXPECT_EQ(Task::makeArgumentList("prog", c.args).joinIntoString("|"), juce::String(c.expected)) << c.expected;
}

// The program runs without a shell: its arguments arrive as written, and its
// output reaches the log function line by line.
TEST_F(BackgroundTaskTest, RunsAProgramAndLogsItsOutput)
{
    struct Case
    {
        const char* args; // script expression
        const char* expected;
    };

    // With 'args' the program prints each further argument in brackets on its own line, so shell
    // characters that come back unchanged were not interpreted. A carriage return in the output is
    // passed on, and the last entry carries the exit code, or -1 if there was no start.
    const Case cases[] = {
        {"'args \"two words\" x'", "[\"two words\"]\n|[x]\n|end:0"},
        {"['args', '$(echo hi)', 'a;b', '*', '|', '`id`']", "[$(echo hi)]\n|[a;b]\n|[*]\n|[|]\n|[`id`]\n|end:0"},
        {"'crlf word'", "word\r|end:0"},
        {"'exit 3'", "end:3"},
        // a program that cannot be started still ends the run
        {"'missing', 'x'", "end:-1"},
    };

    for (const auto& c : cases)
    {
        runOk("calls = []; lines = [];");
        // Character 0 is the opening quote or bracket, so character 1 tells the cases apart: the
        // one that begins with 'missing' brings its own program name and gets no prog in front.
        const juce::String program = c.args[1] == 'm' ? "" : "prog, ";
        runOk("t.runProcess(" + program + c.args +
              ", function(task, finished, data) { lines.push(finished ? 'end:' + data : data); });");

        ASSERT_TRUE(waitForCalls(2)) << c.args;
        EXPECT_EQ(eval("lines.join('|')"), juce::String(c.expected)) << c.args;
        EXPECT_EQ(calls(), "0,0|1,0") << c.args;
    }
}

TEST_F(BackgroundTaskTest, AStopKillsAProgramThatIgnoresIt)
{
    runOk("t.setTimeOut(2000);"
          "t.runProcess(prog, 'ignore', function(task, finished, data) {"
          "  task.setStatusMessage(finished ? 'end' : data.trim()); });");
    ASSERT_TRUE(waitForStatus("started"));

    const auto start = std::chrono::steady_clock::now();
    runOk("t.sendAbortSignal(true);");

    // The limit lies below the 2000 ms time-out, so the test fails if the stop merely sits the
    // time-out out instead of ending the program.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    EXPECT_FALSE(task()->isRunning());
    EXPECT_EQ(task()->getStatusMessage(), "end");
    ASSERT_TRUE(waitForCalls(2));
    EXPECT_EQ(calls(), "0,0|1,1");
}

// The viewer's bar is filled to the progress over its inner width.
TEST_F(BackgroundTaskTest, ViewerDrawsTheProgress)
{
    struct Case
    {
        double progress;
        int expectedFill;
    };

    // the inner bar runs from x = 8 to 492; it never gets narrower than its 8 px height
    const Case cases[] = {{0.5, 242}, {0.0, 8}, {1.0, 484}};

    for (const auto& c : cases)
    {
        task()->setProgress(c.progress);
        auto viewer = task()->createViewer();
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(viewer->getName(), "Task Viewer");
        EXPECT_EQ(viewer->getWidth(), 500);
        EXPECT_EQ(viewer->getHeight(), 200);

        const auto image = viewer->createComponentSnapshot(viewer->getLocalBounds(), true, 1.0f);
        test::writeSnapshotIfAsked(image, c.progress == 0.5 ? "TaskViewer.png" : "TaskViewerEnds.png");

        int filled = 0;

        // Counts bright pixels along one line through the bar, starting and ending just outside
        // its inner part. The tolerance of 3 below allows for softened pixels at the ends.
        for (int x = 7; x < 494; ++x)
            if (image.getPixelAt(x, 12).getBrightness() > 0.6f)
                ++filled;

        EXPECT_NEAR(filled, c.expectedFill, 3) << c.progress;
    }
}

} // namespace
} // namespace runa

/*
 * Runs background tasks inside real dialogs and checks what the user gets to see: held pages,
 * retry and stop buttons, log lines and stored results. A test builds a dialog, starts a task with
 * perform() or by navigating, and then pumps the message loop until the job on the State's thread
 * has reached the expected point. The job's outcome is read from its failed flag and progress, and
 * the course of events from an EventRecorder. The recorder has to be attached after the dialog is
 * built and before the task starts, or lines are missed.
 */
#include "dialogs/BackgroundTask.h"

#include "core/gui/SafeAsyncCall.h"
#include "tests/dialogs/DialogFixture.h"
#include "tests/dialogs/EventRecorder.h"

namespace runa::multipage::test
{

class BackgroundTaskTest : public DialogFixture
{
protected:
    // Some tests end while a job may still be active. The thread is stopped first, so no job is
    // running when the base class takes down the rest. The state is null in tests that build no
    // dialog.
    void TearDown() override
    {
        if (state != nullptr)
            state->stopThread(State::StopTimeoutMs);

        DialogFixture::TearDown();
    }

    /** Runs the message loop until the condition holds or the time is up. */
    static bool runUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
    {
        const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);

        // The condition is tested before the clock, so one that already holds succeeds even with a
        // timeout of 0.
        while (!condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            runMessages(5);
        }

        return true;
    }

    // Reads the component's own visible flag. isShowing() would also ask for visible parents in a
    // window on screen, which a test dialog need not have.
    static bool isShown(juce::Component& c) { return c.isVisible(); }

    // Puts the given elements, a JSON array, on the first page and adds a plain second page.
    // Without it there would be nowhere to advance to, and a held page could not be told from the
    // last one.
    Dialog& twoPages(const juce::String& firstPageElements, const juce::String& globalState = "{}")
    {
        return makeDialog(R"({"Children": [{"Type": "List", "Children": )" + firstPageElements +
                              R"(}, {"Type": "List", "Children": [{"Type": "SimpleText", "Text": "last"}]}]})",
                          globalState);
    }

    factory::BackgroundTask* task(const juce::String& id) const { return find<factory::BackgroundTask>(id); }
};

TEST_F(BackgroundTaskTest, SubmitTasksHoldNextUntilTheirJobEndsThenTheDialogAdvances)
{
    twoPages(R"([{"Type": "DummyWait", "ID": "wait", "EventTrigger": "OnSubmit", "NumTodo": 5, "WaitTime": 20}])");
    EventRecorder log(*state);

    // The call starts the job and returns false, since the page can't be left yet. The move to
    // page 1 happens later, from within the message loop, without a second call.
    EXPECT_FALSE(dialog->navigate(true));
    EXPECT_EQ(state->currentPageIndex, 0);
    EXPECT_FALSE(dialog->nextButton.isEnabled());

    ASSERT_TRUE(runUntil([&] { return state->currentPageIndex == 1; }));
    EXPECT_TRUE(log.contains("Background task: Dummy Wait"));
    EXPECT_TRUE(dialog->nextButton.isEnabled());

    // back on the page the task is done: no buttons and Next does not wait
    dialog->navigate(false);
    auto* t = task("wait");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->isFinished());
    EXPECT_FALSE(t->blocksNavigation());
    EXPECT_TRUE(dialog->navigate(true));
    EXPECT_EQ(state->currentPageIndex, 1);
}

TEST_F(BackgroundTaskTest, AFailingStepShowsRetryAndFailsAgainAfterRetry)
{
    twoPages(R"([{"Type": "DummyWait", "ID": "wait", "EventTrigger": "OnSubmit", "NumTodo": 10, "FailIndex": 3}])");
    EventRecorder log(*state);
    const auto error = "ERROR: " + juce::String(factory::DummyWait::getLostConnectionText());

    dialog->navigate(true);
    ASSERT_TRUE(runUntil([&] { return log.contains(error); }));
    // The error line can arrive before the buttons have changed, so the loop runs a little longer
    // before they are checked.
    runMessages(30);

    auto* t = task("wait");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->getJob().failed.load());
    // Progress is the step's index divided by the last index. With 10 steps the last index is 9,
    // so failing at step 3 leaves 3 / 9.
    EXPECT_NEAR(t->getJob().getProgress(), 3.0 / 9.0, 1e-9);
    EXPECT_TRUE(isShown(t->retryButton));
    EXPECT_FALSE(isShown(t->stopButton));
    EXPECT_EQ(dialog->getCurrentErrorElement(), t);
    EXPECT_EQ(state->currentPageIndex, 0);

    // Without this the wait below would be satisfied by the error line of the first run.
    log.lines.clear();
    t->retry();
    EXPECT_FALSE(t->getJob().failed.load());
    ASSERT_TRUE(runUntil([&] { return log.contains(error); }));
    EXPECT_EQ(state->currentPageIndex, 0);
}

// The steps count from 0, so a hundred of them end at index 99. FailIndex 99 is still reached,
// while 100 is not and the task succeeds.
TEST_F(BackgroundTaskTest, WithoutAStepCountTheWaitTakesAHundredSteps)
{
    struct Case
    {
        int failIndex;
        bool fails;
    };

    // the last of 100 steps can fail, a step past them cannot
    const Case cases[] = {{99, true}, {100, false}};

    for (const auto& c : cases)
    {
        twoPages(R"([{"Type": "DummyWait", "ID": "wait", "EventTrigger": "OnCall", "WaitTime": 4, "FailIndex": )" +
                 juce::String(c.failIndex) + "}]");
        auto* t = task("wait");
        ASSERT_NE(t, nullptr);
        t->perform();
        // Waits for either outcome, so a wrong one shows up as a clear mismatch below and not as a
        // timeout.
        ASSERT_TRUE(runUntil([&] { return t->isFinished() || t->getJob().failed.load(); })) << c.failIndex;

        EXPECT_EQ(t->getJob().failed.load(), c.fails) << c.failIndex;
        // Both rows end at 1.0: the failing step is the last one, and 99 / 99 is already full
        // progress. Progress alone therefore doesn't tell success from failure.
        EXPECT_EQ(t->getJob().getProgress(), 1.0) << c.failIndex;

        if (c.fails)
        {
            EXPECT_EQ(t->getJob().getLastError(), factory::DummyWait::getLostConnectionText());
        }
    }
}

// A task is skipped when the state value under its ID equals SkipIfTrue. This is tested twice, in
// perform() and again when the queued job gets its turn, and the two places log different lines.
// In the fourth row the value is true when performed, so the job is queued; it is false by the
// time the job starts, so the job is dropped.
TEST_F(BackgroundTaskTest, SkipIfTrueTurnsTheConditionRoundForTheActionAndItsJob)
{
    struct Case
    {
        bool skipIfTrue;
        bool valueWhenPerformed, valueWhenRun;
        const char* line;
        bool runs;
    };

    const Case cases[] = {
        {false, false, false, "Skip deactivated action: Dummy Wait", false},
        {true, true, true, "Skip deactivated action: Dummy Wait", false},
        {true, false, false, "Background task: Dummy Wait", true},
        // the value changed while the job waited behind another one
        {false, true, false, "skip deactivated background task: Dummy Wait (second == false)", false},
        {true, false, true, "skip deactivated background task: Dummy Wait (second == true)", false},
    };

    for (const auto& c : cases)
    {
        const auto trace = juce::String(c.skipIfTrue ? "SkipIfTrue " : "") + (c.valueWhenPerformed ? "true" : "false") +
                           " -> " + (c.valueWhenRun ? "true" : "false");
        // The first task is slow enough to keep the queue busy while the value of the second one
        // is changed. The second is an OnSubmit task, the kind that can hold the page, which gives
        // the last check its meaning.
        twoPages(R"([{"Type": "DummyWait", "ID": "first", "EventTrigger": "OnCall", "NumTodo": 5, "WaitTime": 40},
                     {"Type": "DummyWait", "ID": "second", "EventTrigger": "OnSubmit", "NumTodo": 2, "WaitTime": 4,
                      "SkipIfTrue": )" +
                 juce::String(c.skipIfTrue ? "true" : "false") + "}]");
        EventRecorder log(*state);
        auto* first = task("first");
        auto* second = task("second");
        ASSERT_NE(second, nullptr);

        // The order of these calls is the test: occupy the queue, set the value, queue the second
        // job, then change the value before it can start.
        first->perform();
        state->globalState.getDynamicObject()->setProperty("second", c.valueWhenPerformed);
        second->perform();
        state->globalState.getDynamicObject()->setProperty("second", c.valueWhenRun);

        ASSERT_TRUE(runUntil([&] { return first->isFinished(); })) << trace;
        // Waits for an empty queue and an idle thread, as a job that has just been taken from the
        // queue is no longer pending but still runs. The result isn't checked, because the log
        // lines below decide.
        runUntil([&] { return state->getNumPendingJobs() == 0 && state->getCurrentJob() == nullptr; });
        runMessages(30);

        EXPECT_TRUE(log.contains(c.line)) << trace << "\n" << log.all().joinIntoString("\n");
        // the first task's line, and the second's when it ran
        const auto lines = log.all();
        // Both tasks log the same text, so the number of lines has to be compared: 2 if the second
        // one ran, otherwise 1.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), juce::String("Background task: Dummy Wait")), c.runs ? 2 : 1)
            << trace;

        // a skipped task never holds the page
        EXPECT_FALSE(second->blocksNavigation()) << trace;
    }
}

TEST_F(BackgroundTaskTest, StopCancelsTheRunningJobAndOffersRetry)
{
    // A hundred slow steps, so the job can't finish by itself before it is stopped.
    twoPages(R"([{"Type": "DummyWait", "ID": "wait", "EventTrigger": "OnCall", "NumTodo": 100, "WaitTime": 50}])");
    EventRecorder log(*state);
    auto* t = task("wait");
    ASSERT_NE(t, nullptr);

    t->perform();
    // The button appears once the job is running. Stopping earlier would test a waiting job
    // instead.
    ASSERT_TRUE(runUntil([&] { return isShown(t->stopButton); }));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    t->stop();
    // stop() must not wait for the remaining steps, as it is called on the message thread and
    // would freeze the dialog.
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - start, 200.0);
    runMessages(30);

    EXPECT_TRUE(log.contains("ERROR: This action was cancelled by the user"));
    EXPECT_TRUE(isShown(t->retryButton));
    EXPECT_FALSE(isShown(t->stopButton));

    log.lines.clear();
    t->retry();
    ASSERT_TRUE(runUntil([&] { return log.contains("Background task: Dummy Wait"); }));
    // The restarted job would otherwise run through its hundred steps while the fixture is being
    // torn down.
    t->stop();
}

TEST_F(BackgroundTaskTest, TasksWithOneIdShareOneJob)
{
    twoPages(R"([{"Type": "DummyWait", "ID": "same", "EventTrigger": "OnCall"},
                 {"Type": "DummyWait", "ID": "same", "EventTrigger": "OnCall"}])");

    juce::Array<factory::BackgroundTask*> tasks;
    callRecursive<factory::BackgroundTask>(dialog.get(),
                                           [&](factory::BackgroundTask* t)
                                           {
                                               tasks.add(t);
                                               // Returning false keeps the search going. Returning
                                               // true here would end it at the first task.
                                               return false;
                                           });
    ASSERT_EQ(tasks.size(), 2);
    // Compares addresses, not contents: a task with a known ID joins the existing job, so both
    // elements show the same progress and failure.
    EXPECT_EQ(&tasks[0]->getJob(), &tasks[1]->getJob());
}

TEST_F(BackgroundTaskTest, CommandLinesAreSplitIntoArgumentsWithoutAShell)
{
    // Either kind of quote keeps spaces together, a backslash makes a quote literal, and an empty
    // pair of quotes still counts as an argument. Runs of spaces outside quotes produce none.
    // "$HOME;" stays one plain word, since no shell expands the variable or ends the command at
    // the semicolon.
    const std::pair<const char*, juce::StringArray> cases[] = {
        {"echo one two", {"echo", "one", "two"}},
        {"  spaced   out  ", {"spaced", "out"}},
        {R"(cp "a file" 'b file')", {"cp", "a file", "b file"}},
        {R"(say \"hi\" "x\"y")", {"say", "\"hi\"", "x\"y"}},
        {R"(echo ""  '')", {"echo", "", ""}},
        {"echo $HOME; rm -rf /", {"echo", "$HOME;", "rm", "-rf", "/"}},
    };

    for (const auto& [line, expected] : cases)
        EXPECT_EQ(factory::CommandLineTask::splitArguments(line), expected) << line;
}

TEST_F(BackgroundTaskTest, CommandsKeepTheirExitCodeAndOutput)
{
    // An empty error stands for a command that should succeed, and a null output for one whose
    // output isn't checked.
    struct Case
    {
        const char* code;
        const char* error;
        const char* output;
    };

    // In the first row the quoted part reaches sh as one argument. It exits with 1, and what it
    // printed becomes the error message as well as the logged output.
    const Case cases[] = {
        {"sh -c 'echo broken; exit 1'", "broken\n", "broken\n"},
        {"echo $HOME;", "", "$HOME;\n"},
        {"", "Command is empty", nullptr},
        {"no-such-program-here-at-all", "command wasn't found", nullptr},
    };

    for (const auto& c : cases)
    {
        // Built as an object and then serialised, so that quotes in the command are escaped
        // properly. Pasting the command into a JSON string would fail for commands that contain
        // double quotes.
        auto* o = new juce::DynamicObject();
        o->setProperty("Type", "CommandLineTask");
        o->setProperty("ID", "cmd");
        o->setProperty("EventTrigger", "OnCall");
        o->setProperty("Code", c.code);
        twoPages("[" + juce::JSON::toString(juce::var(o)) + "]");
        EventRecorder log(*state);

        auto* t = task("cmd");
        ASSERT_NE(t, nullptr);
        t->perform();
        ASSERT_TRUE(runUntil([&] { return t->isFinished() || t->getJob().failed.load(); })) << c.code;
        runMessages(20);

        EXPECT_EQ(t->getJob().failed.load(), juce::String(c.error).isNotEmpty()) << c.code;

        if (juce::String(c.error).isNotEmpty())
        {
            EXPECT_TRUE(log.contains("ERROR: " + juce::String(c.error))) << c.code;
        }

        if (c.output != nullptr)
        {
            EXPECT_TRUE(log.texts(MessageType::ActionEvent).contains(c.output)) << c.code;
        }
    }
}

TEST_F(BackgroundTaskTest, StopKillsARunningCommandAtOnce)
{
    twoPages(R"([{"Type": "CommandLineTask", "ID": "cmd", "EventTrigger": "OnCall", "Code": "sleep 30"}])");
    EventRecorder log(*state);
    auto* t = task("cmd");
    ASSERT_NE(t, nullptr);

    t->perform();
    ASSERT_TRUE(runUntil([&] { return isShown(t->stopButton); }));
    // Gives the process time to start, so that a running command is killed and not one about to be
    // launched.
    juce::Thread::sleep(50);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    t->stop();
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - start, 200.0);
    runMessages(30);

    EXPECT_TRUE(log.contains("ERROR: Aborted"));
    EXPECT_TRUE(log.contains("ERROR: This action was cancelled by the user"));
    EXPECT_TRUE(t->getJob().failed.load());
}

// The children share the parent's job and run one after the other. A child whose ID is false in
// the state is passed over without failing the whole task: "two" is skipped, so "order" stays "a"
// and doesn't become "ab". A child without a value in the state, such as "one", does run.
TEST_F(BackgroundTaskTest, CompositeTasksRunTheirChildrenInOrder)
{
    twoPages(R"([{"Type": "CoallascatedTask", "ID": "all", "EventTrigger": "OnCall", "Children": [
                   {"Type": "JavascriptFunction", "ID": "one", "Text": "first", "Code": "state.order = 'a';"},
                   {"Type": "JavascriptFunction", "ID": "two", "Text": "second", "Code": "state.order += 'b';"},
                   {"Type": "LambdaTask", "ID": "three", "Text": "third", "Function": "third"},
                   {"Type": "SimpleText", "Text": "not an action"}]}])",
             R"({"two": false})");
    EventRecorder log(*state);

    juce::Array<double> progress;
    // Registered after the dialog is built, which is early enough because the name is looked up
    // when the task runs.
    state->setCustomFunction("third",
                             [&](const juce::var::NativeFunctionArgs&)
                             {
                                 progress.add(task("all")->getJob().getProgress());
                                 return juce::var("done");
                             });

    auto* t = dynamic_cast<factory::CoallascatedTask*>(task("all"));
    ASSERT_NE(t, nullptr);
    // Four children are declared, but the text element is no action and is left out.
    EXPECT_EQ(t->childActions.size(), 3);

    t->perform();
    ASSERT_TRUE(runUntil([&] { return t->isFinished(); }));

    EXPECT_TRUE(log.contains("Perform child action one"));
    EXPECT_TRUE(log.contains("Skip child action two"));
    EXPECT_TRUE(log.contains("Perform child action three"));
    EXPECT_EQ(value("order").toString(), "a");
    EXPECT_EQ(value("three").toString(), "done");
    EXPECT_DOUBLE_EQ(t->getJob().getProgress(), 1.0);
}

TEST_F(BackgroundTaskTest, LambdasStoreTheirResultUnderTheirId)
{
    twoPages(R"([{"Type": "LambdaTask", "ID": "answer", "EventTrigger": "OnCall", "Function": "compute"},
                 {"Type": "LambdaTask", "ID": "quiet", "EventTrigger": "OnCall", "Function": "nothing"}])",
             R"({"quiet": "kept"})");

    state->setCustomFunction("compute", [](const juce::var::NativeFunctionArgs&) { return juce::var(42); });
    // A void result counts as no answer, so the value already stored under the ID is kept and not
    // cleared.
    state->setCustomFunction("nothing", [](const juce::var::NativeFunctionArgs&) { return juce::var(); });

    for (const auto* id : {"answer", "quiet"})
    {
        auto* t = task(id);
        ASSERT_NE(t, nullptr);
        t->perform();
        ASSERT_TRUE(runUntil([&] { return t->isFinished(); })) << id;
    }

    EXPECT_EQ(static_cast<int>(value("answer")), 42);
    EXPECT_EQ(value("quiet").toString(), "kept");
}

} // namespace runa::multipage::test

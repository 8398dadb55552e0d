/*
 * Runs a State and its job thread for real: the test body acts as the message thread while job
 * lambdas execute on the thread named "Tasks". FunctionJob turns a lambda into a job, MessageLog
 * collects what the state's event logger sends, and waitFor pumps the message loop so that posted
 * callbacks arrive while a test waits. Tests that need several jobs in one run park the first on a
 * WaitableEvent, queue the others, then signal the gate. Jobs hold references to locals of the
 * test, so they must be done before its body ends.
 */
#include "dialogs/State.h"

#include "dialogs/Asset.h"
#include "dialogs/CallableAction.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>

namespace runa::multipage
{
namespace
{

// Malformed JSON gives a void var instead of an error, so a typo in a test's text shows up later
// as missing properties.
juce::var parse(const char* json)
{
    return juce::JSON::parse(juce::String(json));
}

// The test body occupies the message thread, so anything another thread posts to it stays queued
// until this runs the loop for the given time.
void runMessages(int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

// Checks the condition before each slice of 5 ms and gives up after 500 slices, about 2.5 s. A
// timeout is not reported here, so the expectations after the call must catch a condition that
// stayed false.
void waitFor(const std::function<bool()>& condition)
{
    for (int i = 0; i < 500 && !condition(); ++i)
        runMessages(5);
}

/** A job made of a function, run on the Tasks thread. */
struct FunctionJob : public State::Job
{
    // The ID is pasted into the JSON unescaped, so it must not contain quotes or backslashes. The
    // temporary string lives until parse has returned, which is long enough for the raw pointer.
    FunctionJob(State& s, const juce::String& id, std::function<juce::Result(FunctionJob&)> f)
        : Job(s, parse(("{\"ID\": \"" + id + "\"}").toRawUTF8())), work(std::move(f))
    {
    }

    juce::Result run() override { return work(*this); }

    std::function<juce::Result(FunctionJob&)> work;
};

State::Job::Ptr job(State& s, const juce::String& id, std::function<juce::Result(FunctionJob&)> f)
{
    return new FunctionJob(s, id, std::move(f));
}

/** Records every message the state sends, on the message thread. */
struct MessageLog
{
    explicit MessageLog(State& s) { s.eventLogger.addListener(*this, record, false); }

    static void record(MessageLog& l, MessageType t, const juce::String& text) { l.messages.add({t, text}); }

    juce::StringArray textsOf(MessageType t) const
    {
        juce::StringArray list;

        for (const auto& [type, text] : messages)
            if (type == t)
                list.add(text);

        return list;
    }

    juce::Array<std::pair<MessageType, juce::String>> messages;
    JUCE_DECLARE_WEAK_REFERENCEABLE(MessageLog)
};

TEST(StateTest, ResetClearsTheConsolesFirstThenTakesGlobalStateAndAssets)
{
    State::Ptr s = new State(parse(R"({"GlobalState": {"a": 1}})"));
    MessageLog log(*s);
    s->currentPageIndex = 3;

    // Holding the old object keeps its address in use, so the new one cannot be allocated there
    // and the pointer comparison below stays meaningful.
    const auto before = s->globalState;
    const auto data = parse(R"({"GlobalState": {"b": {"c": 2}}, "Assets": [{"Type": 3, "ID": "eula", "Data": "x"}]})");
    s->reset(data);

    ASSERT_FALSE(log.messages.isEmpty());
    EXPECT_EQ(log.messages.getFirst().first, MessageType::Clear);
    EXPECT_TRUE(log.messages.getFirst().second.isEmpty());

    EXPECT_EQ(juce::JSON::toString(s->globalState, true), R"({"b": {"c": 2}})");
    // Equal content at a different address shows that reset copies the object: later writes to the
    // global state don't reach the caller's data.
    EXPECT_NE(s->globalState.getDynamicObject(), data["GlobalState"].getDynamicObject());
    EXPECT_NE(s->globalState.getDynamicObject(), before.getDynamicObject());
    ASSERT_EQ(s->assets.size(), 1);
    EXPECT_EQ(s->assets[0]->id, "eula");
    EXPECT_EQ(s->currentPageIndex, 0);

    // Void data still leaves an object in globalState, just one with no properties, so the pointer
    // used here is not null.
    s->reset(juce::var());
    EXPECT_EQ(s->globalState.getDynamicObject()->getProperties().size(), 0);
    EXPECT_EQ(s->assets.size(), 0);
}

// None of the jobs reports progress of its own, so the total moves only as jobs complete: 0 while
// b runs, 1/3 while c runs and 2/3 once the run is over. It ends at 2/3, not 1, although three
// jobs are finished.
TEST(StateTest, TheTotalProgressOfThreeJobsAndTheFinishStep)
{
    State::Ptr s = new State(juce::var());
    EXPECT_EQ(s->getThreadName(), "Tasks");

    std::vector<double> seen;
    juce::WaitableEvent gate;
    // seen needs no lock: the jobs run one after another on the same thread, and the test reads it
    // after that thread has stopped. The 5 s limit on the gate keeps a broken test from hanging.
    auto record = [&](FunctionJob&)
    {
        // the first job waits until all three are queued: one run takes them
        if (seen.empty())
            gate.wait(5000);

        seen.push_back(s->getTotalProgress());
        return juce::Result::ok();
    };

    for (const auto* id : {"a", "b", "c"})
        s->addJob(job(*s, id, record));

    gate.signal();

    // Not running is also true of a thread that has yet to start, so the count of finished jobs is
    // checked with it.
    waitFor([&] { return !s->isThreadRunning() && s->getNumFinishedJobs() == 3; });
    runMessages(20);

    ASSERT_EQ(seen.size(), 3u);
    EXPECT_DOUBLE_EQ(seen[1], 0.0);
    EXPECT_DOUBLE_EQ(seen[2], 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(s->getTotalProgress(), 2.0 / 3.0);
    EXPECT_EQ(s->getNumPendingJobs(), 0);
}

TEST(StateTest, AFinishedJobIsNotQueuedAgainAndAPendingOneOnlyOnce)
{
    State::Ptr s = new State(juce::var());
    std::atomic<int> runs{0};
    juce::WaitableEvent gate;
    juce::StringArray order;

    auto first = job(*s, "first",
                     [&](FunctionJob&)
                     {
                         gate.wait(5000);
                         ++runs;
                         return juce::Result::ok();
                     });
    s->addJob(first);
    // The order checked below depends on a job being in progress, so nothing else is queued until
    // the thread has taken this one; the gate then holds it.
    waitFor([&] { return s->getCurrentJob() != nullptr; });

    // queued while the first one runs: the same run picks them up
    auto later = job(*s, "later",
                     [&](FunctionJob&)
                     {
                         order.add("later");
                         return juce::Result::ok();
                     });
    auto urgent = job(*s, "urgent",
                      [&](FunctionJob&)
                      {
                          order.add("urgent");
                          return juce::Result::ok();
                      });
    s->addJob(later);
    s->addJob(later);
    s->addJob(urgent, true);
    // The running job still counts as pending and the second add of later is dropped, so first,
    // later and urgent make 3.
    EXPECT_EQ(s->getNumPendingJobs(), 3);
    EXPECT_EQ(s->getJob(parse(R"({"ID": "urgent"})")), urgent);

    gate.signal();
    waitFor([&] { return !s->isThreadRunning(); });

    // added first during a run, it goes right after the running job
    EXPECT_EQ(order.joinIntoString(","), "urgent,later");
    EXPECT_EQ(runs.load(), 1);

    // A job that has finished stays known under its ID: adding it again queues nothing and starts
    // no thread.
    s->addJob(first);
    EXPECT_EQ(s->getNumPendingJobs(), 0);
    EXPECT_FALSE(s->isThreadRunning());
    EXPECT_EQ(s->getJob(parse(R"({"ID": "first"})")), first);
}

TEST(StateTest, AFailedOrThrowingJobStopsTheRunAndIsLogged)
{
    for (const bool throwIt : {false, true})
    {
        SCOPED_TRACE(throwIt);
        State::Ptr s = new State(juce::var());
        MessageLog log(*s);
        std::atomic<bool> afterRan{false};
        juce::WaitableEvent gate;

        s->navigateOnFinish = true;
        s->addJob(job(*s, "bad",
                      [throwIt, &gate](FunctionJob&) -> juce::Result
                      {
                          // both jobs are queued before this one fails
                          gate.wait(5000);

                          if (throwIt)
                              throw juce::Result::fail("disk gone");

                          return juce::Result::fail("disk gone");
                      }));
        s->addJob(job(*s, "after",
                      [&](FunctionJob&)
                      {
                          afterRan = true;
                          return juce::Result::ok();
                      }));
        gate.signal();

        waitFor([&] { return !s->isThreadRunning(); });
        runMessages(20);

        // One failure ends the run: the job behind it is dropped from the queue unrun, and the
        // failed one is not counted as finished.
        EXPECT_FALSE(afterRan.load());
        EXPECT_FALSE(s->navigateOnFinish.load());
        EXPECT_EQ(s->getNumPendingJobs(), 0);
        EXPECT_EQ(s->getNumFinishedJobs(), 0);
        // Only the thrown Result becomes an ERROR line among the progress messages; a returned
        // failure ends the run without one.
        EXPECT_EQ(log.textsOf(MessageType::ProgressMessage).contains("ERROR: disk gone"), throwIt);
    }
}

TEST(StateTest, JobMessagesAndProgressReachTheMessageThread)
{
    State::Ptr s = new State(juce::var());
    MessageLog log(*s);
    State::Job::Ptr j = job(*s, "j",
                            [](FunctionJob& self)
                            {
                                self.setMessage("half way");
                                self.setProgress(0.5);
                                // While disabled the job ignores both setters, so the text
                                // "dropped" and the value 0.9 reach neither the log nor the
                                // getters.
                                self.enabled = false;
                                self.setMessage("dropped");
                                self.setProgress(0.9);
                                self.enabled = true;
                                return juce::Result::ok();
                            });
    s->addJob(j);
    waitFor([&] { return !s->isThreadRunning() && log.textsOf(MessageType::ProgressMessage).size() > 0; });

    EXPECT_EQ(log.textsOf(MessageType::ProgressMessage).joinIntoString("|"), "half way");
    EXPECT_DOUBLE_EQ(j->getProgressForDisplay(), 0.5);
    EXPECT_EQ(j->getMessage(), "half way");
}

TEST(StateTest, FinishStopsALongJobAndFiresOnFinishWithTheGlobalState)
{
    State::Ptr s = new State(parse(R"({"GlobalState": {"x": 1}})"));
    juce::Array<juce::var> onFinishArgs;
    std::atomic<bool> secondRan{false};

    s->setCustomFunction("onFinish",
                         [&](const juce::var::NativeFunctionArgs& a)
                         {
                             // Copies the arguments, as their array is only valid during the call:
                             // first a flag, false here, then the global state.
                             onFinishArgs.addArray(a.arguments, a.numArguments);
                             return juce::var();
                         });

    // Ends only when the thread is told to exit, so finish has to send that signal; the job behind
    // it must then not start.
    s->addJob(job(*s, "long",
                  [&](FunctionJob& self)
                  {
                      while (!self.getState().threadShouldExit())
                          juce::Thread::sleep(1);

                      return juce::Result::ok();
                  }));
    s->addJob(job(*s, "second",
                  [&](FunctionJob&)
                  {
                      secondRan = true;
                      return juce::Result::ok();
                  }));

    waitFor([&] { return s->getCurrentJob() != nullptr; });
    s->createTemporaryFile(".tmp");

    const auto t0 = juce::Time::getMillisecondCounter();
    s->finish();

    // Staying below the timeout shows that the job left its loop on the exit signal and the wait
    // was not used up. Unsigned subtraction gives the right span even if the counter wraps.
    EXPECT_LT(juce::Time::getMillisecondCounter() - t0, static_cast<juce::uint32>(State::StopTimeoutMs));
    EXPECT_FALSE(s->isThreadRunning());
    EXPECT_EQ(s->getNumPendingJobs(), 0);
    EXPECT_FALSE(secondRan.load());
    EXPECT_EQ(s->getNumTemporaryFiles(), 0);
    ASSERT_EQ(onFinishArgs.size(), 2);
    EXPECT_FALSE(static_cast<bool>(onFinishArgs[0]));
    EXPECT_EQ(static_cast<int>(onFinishArgs[1]["x"]), 1);

    // the callbacks went with the finish
    EXPECT_FALSE(s->hasCustomFunction("onFinish"));
}

TEST(StateTest, BothThreadsLogWhileJobsAreAdded)
{
    State::Ptr s = new State(juce::var());
    MessageLog log(*s);
    std::atomic<int> jobsRun{0};
    constexpr int numMessages = 10000;

    s->addJob(job(*s, "logger",
                  [&](FunctionJob& self)
                  {
                      for (int i = 0; i < numMessages; ++i)
                      {
                          self.getState().logMessage(MessageType::ProgressMessage, "task " + juce::String(i));
                          self.setProgress(static_cast<double>(i) / numMessages);
                      }

                      ++jobsRun;
                      return juce::Result::ok();
                  }));

    // 200 jobs from here plus the logger job make 201. The reads of progress and totals in the
    // loop have no expected value; they only touch the state while the job thread is writing it.
    for (int i = 0; i < 200; ++i)
    {
        s->logMessage(MessageType::ValueChange, "main " + juce::String(i));
        s->addJob(job(*s, "j" + juce::String(i),
                      [&](FunctionJob&)
                      {
                          ++jobsRun;
                          return juce::Result::ok();
                      }));

        if (auto j = s->getCurrentJob())
            juce::ignoreUnused(j->getProgressForDisplay(), j->getMessage());

        juce::ignoreUnused(s->getTotalProgress());
        runMessages(1);
    }

    waitFor([&] { return jobsRun.load() == 201 && !s->isThreadRunning(); });
    runMessages(50);

    EXPECT_EQ(jobsRun.load(), 201);

    // each thread's messages arrive in order; while the queue is full a
    // message is only kept as the last value
    for (const auto type : {MessageType::ValueChange, MessageType::ProgressMessage})
    {
        // The number after the space must rise strictly: "task 17" may be followed by "task 40"
        // but not by 17 or 16, so gaps are allowed while repeats and swaps are not.
        const auto texts = log.textsOf(type);
        ASSERT_FALSE(texts.isEmpty());

        for (int i = 1; i < texts.size(); ++i)
            ASSERT_LT(texts[i - 1].fromFirstOccurrenceOf(" ", false, false).getIntValue(),
                      texts[i].fromFirstOccurrenceOf(" ", false, false).getIntValue());
    }
}

TEST(StateTest, TheLogFileHasItsHeaderAndOneLinePerMessage)
{
    const auto folder = test::uniqueTempFolder("dialog_log");
    ASSERT_TRUE(folder.createDirectory());
    const auto f = folder.getChildFile("log.txt");
    const auto other = folder.getChildFile("other.txt");

    State::Ptr s = new State(juce::var());
    s->setLogFile(f);
    // The first log file stays in use: a second call is ignored and creates nothing.
    s->setLogFile(other);
    s->logMessage(MessageType::ValueChange, "state.a = 1");
    s->logMessage(MessageType::ActionEvent, "done");

    EXPECT_FALSE(other.exists());

    const auto lines = juce::StringArray::fromLines(f.loadFileAsString());
    ASSERT_GE(lines.size(), 5);

    // "Logfile 2026-01-02T03:04:05.678Z" or with the zone offset
    const std::regex header(R"(Logfile \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:\d\d))");
    EXPECT_TRUE(std::regex_match(lines[0].toStdString(), header)) << lines[0];
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "Added file logger " + f.getFullPathName());
    EXPECT_EQ(lines[3], "state.a = 1");
    EXPECT_EQ(lines[4], "done");
    EXPECT_FALSE(f.loadFileAsString().containsChar('\r'));
    s = nullptr;
    folder.deleteRecursively();
}

TEST(StateTest, SubStatesWrittenFilesAndUnboundCallbacks)
{
    State::Ptr s = new State(juce::var());
    MessageLog log(*s);

    // The first request creates the object, the second returns the same one, not a copy.
    const auto sub = s->getGlobalSubState("settings");
    EXPECT_EQ(s->getGlobalSubState("settings").getDynamicObject(), sub.getDynamicObject());
    EXPECT_NE(sub.getDynamicObject(), nullptr);

    s->addWrittenFile(juce::File("/tmp/a.txt"), true);
    s->addWrittenFile(juce::File("/tmp/b.txt"), false);
    EXPECT_EQ(s->getWrittenFileList(), "+/tmp/a.txt\n-/tmp/b.txt\n");

    juce::var args[2] = {1, parse(R"({"k": "v"})")};
    juce::var result = "untouched";
    // With no function bound the call reports false and leaves the result as it was, but it is
    // still logged with its arguments.
    EXPECT_FALSE(s->callNativeFunction("onSave", juce::var::NativeFunctionArgs({}, args, 2), &result));
    EXPECT_EQ(result.toString(), "untouched");
    EXPECT_EQ(log.textsOf(MessageType::ActionEvent).joinIntoString("|"),
              R"(Firing custom callback: onSave - args: 1, {"k": "v"})");

    s->setCustomFunction("onSave", [](const juce::var::NativeFunctionArgs& a) { return a.arguments[0]; });
    EXPECT_TRUE(s->callNativeFunction("onSave", juce::var::NativeFunctionArgs({}, args, 2), &result));
    EXPECT_EQ(static_cast<int>(result), 1);
}

TEST(StateTest, ListenerGroupsKeepOnePairAndClearOnlyTheirOwn)
{
    State::Ptr s = new State(juce::var());
    auto* engine = s->getJavascriptEngine();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(s->getJavascriptEngine(), engine);

    ASSERT_TRUE(
        engine
            ->execute("var calls = []; function f(x) { calls.push('f' + x); } function g(x) { calls.push('g' + x); }"
                      "function bad() { missingFunction(); }")
            .wasOk());
    const auto f = engine->evaluate("f");
    const auto g = engine->evaluate("g");
    const auto bad = engine->evaluate("bad");

    s->addEventListener("click", f);
    s->addEventListener("click", f);
    EXPECT_EQ(s->getNumEventListeners(""), 1);

    // Clearing a group also makes it the one that later adds go to: bad and both g listeners land
    // in "page2", f stays in "". On "click" f therefore runs, bad fails and the g after it is
    // skipped, which leaves just "f7".
    s->clearEventListeners("page2");
    s->addEventListener("click", bad);
    s->addEventListener("click", g);
    s->addEventListener("change", g);

    // a failing listener ends its own group's pass; the others still run
    s->callEventListeners("click", {7});
    EXPECT_EQ(engine->evaluate("calls.join(',')").toString(), "f7");

    s->clearEventListeners("page2");
    EXPECT_EQ(s->getNumEventListeners("page2"), 0);
    EXPECT_EQ(s->getNumEventListeners(""), 1);

    s->addEventListener("click", g);
    // Removal looks beyond the current group: f sits in "" while "page2" is current.
    s->removeEventListener("click", f);
    EXPECT_EQ(s->getNumEventListeners(""), 0);
    EXPECT_EQ(s->getNumEventListeners("page2"), 1);
}

TEST(StateTest, TheConsoleChecksItsArgumentCounts)
{
    State::Ptr s = new State(juce::var());
    MessageLog log(*s);
    auto* engine = s->getJavascriptEngine();

    // The second text is a part of the expected error; empty means the script must succeed.
    const std::pair<const char*, const char*> cases[] = {
        {"Console.print('hello');", ""},
        {"Console.print(1, 2);", "Argument amount mismatch: Expected 1"},
        {"Console.setError('x');", "Argument amount mismatch: Expected 2"},
        {"Console.setError('x', 'wrong');", ""},
        {"state.answer = 42;", ""}};

    for (const auto& [code, error] : cases)
    {
        const auto r = engine->execute(code);
        EXPECT_EQ(r.getErrorMessage().contains(error), true) << code << ": " << r.getErrorMessage();
        EXPECT_EQ(r.failed(), juce::String(error).isNotEmpty()) << code;
    }

    // The preparation line appears once for five scripts, and the print with two arguments adds no
    // line.
    EXPECT_EQ(log.textsOf(MessageType::Javascript).joinIntoString("|"), "Prepare Javascript execution...|hello");
    EXPECT_EQ(static_cast<int>(s->globalState["answer"]), 42);
}

TEST(StateTest, CallableActionsRunOnlyWithAJob)
{
    State::Ptr s = new State(juce::var());
    auto thisObject = parse(R"({"name": "me"})");

    LambdaAction valueForm(
        *s, LambdaAction::ValueFunction([](State::Job&, const juce::var& t) { return t.getProperty("name", {}); }));
    // Outside a job the lambda is not run and the result is undefined, yet the call still stores
    // its this object, as the next line shows.
    EXPECT_TRUE(valueForm(juce::var::NativeFunctionArgs(thisObject, nullptr, 0)).isUndefined());
    EXPECT_EQ(valueForm.getThisProperty("name").toString(), "me");

    std::atomic<bool> done{false};
    juce::var fromJob;
    s->addJob(job(*s, "j",
                  [&](FunctionJob&)
                  {
                      fromJob = valueForm(juce::var::NativeFunctionArgs(thisObject, nullptr, 0));
                      done = true;
                      return juce::Result::ok();
                  }));
    // done is set after fromJob, and the atomic store makes that write visible here.
    waitFor([&] { return done.load(); });
    EXPECT_EQ(fromJob.toString(), "me");
}

} // namespace
} // namespace runa::multipage

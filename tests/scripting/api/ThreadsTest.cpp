// The thread kinds, their names and mappings, the calling thread and the
// loading-thread call, through the interface script's interpreter.

#include "scripting/api/Threads.h"
#include "frontend/KillStateHandler.h"
#include "scripting/objects/JavascriptThreadPool.h"
#include "tests/frontend/FrontendTestHelpers.h"
#include "tests/scripting/modules/ScriptModuleFixture.h"

namespace runa
{
namespace
{

// Starts each test from a script that already holds ran and where, so functions run on other
// threads can leave their results in them. The initial -2 is none of the kinds used in these
// tests, so a where that was not written cannot pass for a thread.
class ThreadsTest : public test::ScriptModuleTest
{
protected:
    ThreadsTest()
    {
        // A constructor cannot return early, which is what an ASSERT does on failure, so a failed
        // compile is recorded with EXPECT and the test body still runs.
        const auto r = compile("var ran = 0; var where = -2;");
        EXPECT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();
    }
};

TEST_F(ThreadsTest, NamesAndMappingsOfEveryKind)
{
    struct Row
    {
        int kind;
        const char* name;
        int lockerThread;
        bool locked;
    };

    // Kind 3 has a name of its own but shares locker 5 with the unknown kinds, and kind 6 is the
    // one row that is not locked. The numbers 7, 9 and -1 are outside the named kinds and must
    // answer as 5 does, not fail.
    const Row rows[] = {
        {0, "Message Thread", 0, true},   {1, "Scripting Thread", 1, true},
        {2, "Sample Thread", 2, true},    {3, "Iterator Thread (never used)", 5, true},
        {4, "Audio Thread", 4, true},     {5, "Unknown Thread", 5, true},
        {6, "Free (unlocked)", 6, false}, {7, "Unknown Thread", 5, true},
        {9, "Unknown Thread", 5, true},   {-1, "Unknown Thread", 5, true},
    };

    for (const auto& row : rows)
    {
        const juce::String k(row.kind);
        EXPECT_EQ(eval("Threads.toString(" + k + ")"), row.name) << row.kind;
        EXPECT_EQ(eval("Threads.getLockerThread(" + k + ")"), juce::String(row.lockerThread)) << row.kind;
        EXPECT_EQ(eval("Threads.isLocked(" + k + ")"), row.locked ? "1" : "0") << row.kind;
    }
}

TEST_F(ThreadsTest, ConstantsInRegistrationOrder)
{
    // The object is made directly because the order of the names is read through C++, while the
    // values go through the interpreter. Registration order is not numeric: Audio, with value 4,
    // comes first.
    juce::ReferenceCountedObjectPtr<ScriptingApi::Threads> threads(new ScriptingApi::Threads(processor));
    juce::Array<juce::Identifier> names;
    threads->collectConstantNames(names);

    const std::pair<const char*, int> expected[] = {{"Audio", 4}, {"Scripting", 1}, {"Loading", 2},
                                                    {"UI", 0},    {"Unknown", 5},   {"Free", 6}};
    // Stops the test here on a wrong count, since the loop below indexes six names.
    ASSERT_EQ(names.size(), 6);

    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(names[i].toString(), expected[i].first);
        EXPECT_EQ(eval(juce::String("Threads.") + expected[i].first), juce::String(expected[i].second));
    }
}

TEST_F(ThreadsTest, CallingThreadAndItsLocks)
{
    // eval() holds the script lock on the message thread
    EXPECT_EQ(eval("Threads.getCurrentThread()"), "0");
    EXPECT_EQ(eval("Threads.getCurrentThreadName()"), "Message Thread");

    // Kind 1 alone gives "1", because eval() holds that lock during the call. The kinds without a
    // lock of their own, 6, 5 and -1, answer "0" and not an error.
    const std::pair<int, const char*> locks[] = {{1, "1"}, {4, "0"}, {2, "0"}, {6, "0"}, {-1, "0"}, {5, "0"}};

    for (const auto& [kind, held] : locks)
        EXPECT_EQ(eval("Threads.isLockedByCurrentThread(" + juce::String(kind) + ")"), held) << kind;

    EXPECT_EQ(eval("Threads.isAudioRunning()"), "0") << "no block has run";
    EXPECT_EQ(eval("Threads.isCurrentlyExporting()"), "0");
}

TEST_F(ThreadsTest, InitialisationCompiledOnTheScriptThreadSeesTheScriptThread)
{
    // Replaces the source without compiling it, so where gets its value when the job below
    // compiles the script, on the thread that runs the job.
    processor->getSnippet(0)->replaceText("var where = Threads.getCurrentThread();");
    std::atomic<bool> compiled{false};

    mc.getJavascriptThreadPool().pushCompilationForModule(processor,
                                                          [&](Processor*)
                                                          {
                                                              processor->compileScript(nullptr);
                                                              // Set after compileScript has returned, so the wait
                                                              // below cannot end before where is written.
                                                              compiled.store(true);
                                                              return SafeFunctionCall::done;
                                                          });

    ASSERT_TRUE(loopUntil([&] { return compiled.load(); }));
    EXPECT_EQ(eval("where"), "1");
}

TEST_F(ThreadsTest, KillVoicesAndCallRunsTheFunctionOnTheLoadingThread)
{
    // before the first block nothing plays: the function runs during the call
    EXPECT_EQ(eval("Threads.killVoicesAndCall(function() { ran = 1; where = Threads.getCurrentThread(); })"), "1");
    EXPECT_EQ(eval("ran"), "1");
    EXPECT_EQ(eval("where"), "0");

    // One block makes the audio count as running and the continuous blocks keep it so. From here
    // the call returns "0" and hands the function on, where before it ran it at once.
    test::BlockPump pump(mc);
    pump.runBlocks(1);
    pump.startContinuous();

    eval("ran = 0");
    EXPECT_EQ(eval("Threads.killVoicesAndCall(function() { ran = Threads.isAudioRunning() ? 2 : 3; "
                   "where = Threads.getCurrentThread(); })"),
              "0")
        << "audio runs: the function is handed to the loading thread";

    // The function writes 2 or 3, so either result ends the wait and the next line tells them
    // apart.
    EXPECT_TRUE(loopUntil([&] { return eval("ran") != "0"; }));
    EXPECT_EQ(eval("ran"), "3") << "the audio is suspended while it runs";
    EXPECT_EQ(eval("where"), "2");

    // a value that is no function runs nothing
    EXPECT_EQ(eval("Threads.killVoicesAndCall(5)"), "0");
}

} // namespace
} // namespace runa

// HTTP requests and downloads against the local test server (127.0.0.1 only).

#include "dialogs/DownloadTask.h"

#include "tests/TemporaryFolder.h"
#include "tests/dialogs/DialogFixture.h"
#include "tests/dialogs/EventRecorder.h"
#include "tests/scripting/api/LocalHttpServer.h"

namespace runa::multipage::test
{

// Runs one task per page: a test describes it with task(), start() builds the page and triggers
// it, and finish() runs the message loop until the job has finished or failed. The server, the
// temporary folder and the current recorder are shared by these steps.
class DownloadTaskTest : public DialogFixture
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, but TearDown still follows.
        ASSERT_GT(server.port, 0);
        folder.createDirectory();
    }

    void TearDown() override
    {
        // The size test never calls makePage, so state can be null here. Otherwise the worker
        // thread has to end first, since it may still be using the page's task or writing into the
        // folder that is deleted below.
        if (state != nullptr)
            state->stopThread(State::StopTimeoutMs);

        DialogFixture::TearDown();
        folder.deleteRecursively();
    }

    factory::BackgroundTask* start(juce::DynamicObject* info)
    {
        // Takes over info: the temporary var below holds the only reference, so the object is gone
        // after the makePage line. Each call therefore needs a fresh object from task().
        info->setProperty("ID", "web");
        info->setProperty("EventTrigger", "OnCall");
        makePage("[" + juce::JSON::toString(juce::var(info)) + "]");
        // Needs the state that makePage has just set up, and must exist before perform() so that
        // it hears the task's first messages.
        recorder = std::make_unique<EventRecorder>(*state);
        auto* t = find<factory::BackgroundTask>("web");

        if (t != nullptr)
            t->perform();

        return t;
    }

    /** The task's error after it ended, or "" on success. */
    juce::String finish(factory::BackgroundTask* t)
    {
        if (t == nullptr)
            return "no task";

        // Both flags are polled because a failed job has to end the wait too; the limit of 2000
        // rounds keeps a hanging task from blocking the whole run.
        for (int i = 0; i < 2000 && !t->isFinished() && !t->getJob().failed.load(); ++i)
            runMessages(5);

        // Lets updates that are still queued when the job ends reach the recorder and the page
        // before the caller checks them.
        runMessages(20);
        return t->getJob().failed.load() ? t->getJob().getLastError() : juce::String();
    }

    // An empty path gives an empty Source instead of the bare server address, which is what
    // selects the simulated download. The caller gets a raw object and hands it to start().
    juce::DynamicObject* task(const juce::String& type, const juce::String& path)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty("Type", type);
        o->setProperty("Source", path.isEmpty() ? juce::String() : server.getAddress() + path);
        return o;
    }

    // Must give the same bytes as the server's /file answer. Byte 35 is 245 and byte 36 is 252 %
    // 251 = 1; the pattern repeats every 251 bytes. As 50000 is no multiple of 251, a lost or
    // swapped chunk shows up in the comparison.
    static juce::MemoryBlock served(int size)
    {
        juce::MemoryBlock b(static_cast<size_t>(size));

        for (int i = 0; i < size; ++i)
            b[static_cast<size_t>(i)] = static_cast<char>((i * 7) % 251);

        return b;
    }

    bool waitUntil(const std::function<bool()>& f)
    {
        // The condition is evaluated once more after the loop, so one that turns true during the
        // last round still counts.
        for (int i = 0; i < 1000 && !f(); ++i)
            runMessages(5);

        return f();
    }

    runa::test::LocalHttpServer server;
    juce::File folder = runa::test::uniqueTempFolder("download_task");
    std::unique_ptr<EventRecorder> recorder;
};

TEST_F(DownloadTaskTest, SizesReadInKilobytesOrMegabytes)
{
    // Sizes are cut, not rounded: 600000 / 1024 = 585.9 reads 585kB, and 1048575 stays at 1023kB,
    // one byte short of the switch to megabytes at 1048576.
    const std::tuple<juce::int64, juce::int64, const char*> cases[] = {{3145728, 10485760, "3MB / 10MB"},
                                                                       {600000, 900000, "585kB / 878kB"},
                                                                       {0, 0, "0kB / 0kB"},
                                                                       {1048575, 1048576, "1023kB / 1MB"}};

    for (const auto& [done, total, text] : cases)
        EXPECT_EQ(factory::DownloadTask::formatSize(done) + " / " + factory::DownloadTask::formatSize(total), text);
}

TEST_F(DownloadTaskTest, TheDefaultScriptPassesOkAnswersAndFailsOthers)
{
    EXPECT_EQ(finish(start(task("HttpRequest", "/json"))), "");
    EXPECT_TRUE(recorder->all().joinIntoString("\n").contains("HTTP Return code 200: "));

    EXPECT_EQ(finish(start(task("HttpRequest", "/missing"))), "some error");

    // The same request again, this time keeping the pointer, because the retry button belongs to
    // the task.
    auto* t = start(task("HttpRequest", "/missing"));
    finish(t);
    EXPECT_TRUE(t->retryButton.isVisible());

    // The server answers this path normally, so the failure can only come from the script that
    // lacks the callback.
    auto* noHandler = task("HttpRequest", "/json");
    noHandler->setProperty("Code", "var x = 1;");
    EXPECT_EQ(finish(start(noHandler)), "no `onResponse()` function found");

    auto* params = task("HttpRequest", "/echo");
    params->setProperty("Parameters", R"({"first": 1, "second": "two"})");
    params->setProperty("ParseJSON", true);
    // An empty return value means success and other text becomes the task's error. Returning the
    // query on a mismatch makes a failing test show what was really sent.
    params->setProperty(
        "Code", "function onResponse(status, obj) { return obj.query == 'first=1&second=two' ? '' : obj.query; }");
    EXPECT_EQ(finish(start(params)), "");
    EXPECT_TRUE(recorder->contains("Calling " + server.getAddress() + "/echo?first=1&second=two"));
}

TEST_F(DownloadTaskTest, DownloadsReplaceTheTargetWhenComplete)
{
    // The test creates only the outer folder, so the task has to make "sub" itself.
    const auto target = folder.getChildFile("sub/data.bin");
    auto* o = task("DownloadTask", "/file?size=300000&chunk=50000");
    o->setProperty("Target", target.getFullPathName());
    EXPECT_EQ(finish(start(o)), "");

    juce::MemoryBlock got;
    target.loadFileAsData(got);
    const auto expected = served(300000);
    EXPECT_TRUE(got.matches(expected.getData(), expected.getSize())) << got.getSize();
    EXPECT_EQ(value("web").toString(), target.getFullPathName());
    EXPECT_TRUE(recorder->contains("Download complete"));
    // Only the target may remain, so no visible partial file is left beside it.
    EXPECT_EQ(target.getParentDirectory().getNumberOfChildFiles(juce::File::findFiles | juce::File::ignoreHiddenFiles),
              1);

    // Aims at the file that was just downloaded: a failed request must leave its bytes as they
    // were.
    auto* missing = task("DownloadTask", "/missing");
    missing->setProperty("Target", target.getFullPathName());
    EXPECT_EQ(finish(start(missing)), "Download failed") << recorder->all().joinIntoString("\n");
    // loadFileAsData appends to the block, so without the reset it would hold 600000 bytes and
    // never match.
    got.reset();
    target.loadFileAsData(got);
    EXPECT_TRUE(got.matches(expected.getData(), expected.getSize())) << got.getSize();

    auto* intoFolder = task("DownloadTask", "/file");
    intoFolder->setProperty("Target", folder.getFullPathName());
    EXPECT_EQ(finish(start(intoFolder)), "Target must not be a directory");

    // With no Target the download goes to a temporary file whose name ends with the element's ID.
    // It lasts until the state is reset.
    auto* temporary = task("DownloadTask", "/file?size=1000");
    EXPECT_EQ(finish(start(temporary)), "");
    const juce::File kept(value("web").toString());
    EXPECT_TRUE(kept.getFileName().endsWith("web"));
    EXPECT_EQ(kept.getSize(), 1000);
    state->reset(doc);
    EXPECT_FALSE(kept.exists());
}

TEST_F(DownloadTaskTest, WithoutASourceTheDownloadIsSimulated)
{
    auto* t = start(task("DownloadTask", ""));
    const auto startTime = juce::Time::getMillisecondCounter();
    EXPECT_EQ(finish(t), "");
    // The clock is read after the task was triggered, so the bound sits on the low side. The
    // unsigned difference stays right even if the counter wraps.
    EXPECT_GE(juce::Time::getMillisecondCounter() - startTime, 1400u);
    EXPECT_DOUBLE_EQ(t->getJob().getProgress(), 1.0);
}

TEST_F(DownloadTaskTest, StopLeavesTheOldTargetAndEndsAtOnce)
{
    const auto target = folder.getChildFile("keep.bin");
    target.replaceWithText("old content");

    struct Case
    {
        const char* path;
        bool waitForBytes;
    };

    // half way through a slow body, and before a stalling server answers
    for (const auto& c : {Case{"/file?size=400000&chunk=40000&delay=0.3", true}, Case{"/stall", false}})
    {
        auto* o = task("DownloadTask", c.path);
        o->setProperty("Target", target.getFullPathName());
        auto* t = start(o);
        ASSERT_NE(t, nullptr);

        if (c.waitForBytes)
        {
            // Waits for a partly received body. 400000 bytes read as 390kB, and the first chunk of
            // 40000 as 39kB, which passes since "39kB" does not start with "390kB".
            ASSERT_TRUE(waitUntil(
                [&]
                {
                    const auto m = t->getJob().getMessage();
                    return m.endsWith(" / 390kB") && !m.startsWith("0kB") && !m.startsWith("390kB");
                }))
                << t->getJob().getMessage();
        }
        else
        {
            // There is no progress to wait for here, so a fixed pause gives the worker time to
            // send its request and block on the answer.
            juce::Thread::sleep(300);
        }

        // Times stop() alone. It has to break off a pending read, as waiting for the server would
        // use up the 200 ms.
        const auto before = juce::Time::getMillisecondCounterHiRes();
        t->stop();
        EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - before, 200.0) << c.path;
        runMessages(20);

        EXPECT_TRUE(recorder->contains("ERROR: This action was cancelled by the user")) << c.path;
        // The bytes received so far must not have touched the target, which is replaced only by a
        // complete download.
        EXPECT_EQ(target.loadFileAsString(), "old content") << c.path;
        EXPECT_TRUE(t->retryButton.isVisible());
    }
}

} // namespace runa::multipage::test

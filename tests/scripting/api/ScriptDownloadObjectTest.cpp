// Script downloads against the local HTTP server (TestHttpServer.py): full
// and ranged transfers, pausing, aborting, and the server's download list.

#include "scripting/api/ScriptDownloadObject.h"

#include "scripting/api/Server.h"
#include "scripting/objects/GlobalServer.h"
#include "scripting/objects/JavascriptThreadPool.h"
#include "tests/scripting/api/LocalHttpServer.h"
#include "tests/scripting/modules/ScriptModuleFixture.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

/** The bytes the test server sends for a file of that size and seed. */
juce::MemoryBlock fileBytes(int size, int seed)
{
    // Byte i is (i * 7 + seed) % 251, so with seed 0 byte 36 is 252 % 251 = 1. The pattern repeats
    // every 251 bytes, which divides neither 1000 nor 2000, so a part joined at a wrong offset of
    // that size changes the content.
    juce::MemoryBlock mb(static_cast<size_t>(size));

    for (int i = 0; i < size; ++i)
        static_cast<juce::uint8*>(mb.getData())[i] = static_cast<juce::uint8>((i * 7 + seed) % 251);

    return mb;
}

juce::MemoryBlock contentOf(const juce::File& f)
{
    // The load result is ignored: a missing file gives an empty block, which then compares unequal
    // to the expected bytes.
    juce::MemoryBlock mb;
    f.loadFileAsData(mb);
    return mb;
}

// Gives each test a local server and a folder of its own. Scripts start the downloads; the tests
// then poll their state with eval() while the message loop runs.
class DownloadTest : public test::ScriptModuleTest
{
protected:
    void SetUp() override
    {
        ASSERT_GT(http.port, 0) << "the local HTTP server did not start";
        // a name of its own: the other tests of this fixture may run at once in other processes
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("downloads-" + juce::Uuid().toDashedString());
        ASSERT_TRUE(folder.createDirectory());
    }

    void TearDown() override
    {
        // Comes before the folder is deleted, because the downloads write into it.
        server().cleanup();
        folder.deleteRecursively();
    }

    // The download list hangs on the main controller, not on the script, so entries outlast a
    // recompile. Tests that compile more than once depend on this.
    GlobalServer& server() { return mc.getJavascriptThreadPool().getGlobalServer(); }

    /** Compiles the code after a prelude: target(name) is a File in the
        test folder, record keeps each status text the callback sees. */
    void compileWith(const juce::String& code, bool initialise = true)
    {
        // Without this call downloads are accepted but stay in the state Waiting.
        if (initialise)
            server().setInitialised();

        // The base URL is set ahead of the test's code, so that downloads started in onInit
        // already resolve their relative addresses against the local server. target("") names the
        // folder itself.
        const auto r = compile("var seen = [];\n"
                               "function record() { seen.push(this.getStatusText()); }\n"
                               "function target(name) { return FileSystem.fromAbsolutePath(\"" +
                               folder.getFullPathName() + "/\" + name); }\n" + "Server.setBaseURL(\"" +
                               http.getAddress() + "\");\n" + code);
        ASSERT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();
    }

    /** Waits up to 8 s. */
    static bool waitFor(const std::function<bool()>& condition)
    {
        // At most 800 rounds of 10 ms. Running the message loop instead of sleeping lets queued
        // work go on between two checks.
        for (int i = 0; i < 800 && !condition(); ++i)
            runMessageLoop(10);

        // Evaluates the condition once more after the loop, so a condition with side effects must
        // put up with an extra call.
        return condition();
    }

    bool waitForEnd(const juce::String& download = "d")
    {
        // Needs both flags. A paused download also counts as finished, so this tells that a
        // transfer came to rest, not that it succeeded.
        return waitFor([&]
                       { return eval(download + ".data.finished") == "1" && eval(download + ".isRunning()") == "0"; });
    }

    juce::File file(const juce::String& name) const { return folder.getChildFile(name); }

    test::LocalHttpServer http;
    juce::File folder;
};

TEST_F(DownloadTest, TransfersEndWithTheirStatusInData)
{
    struct Case
    {
        const char* subURL;
        int existingBytes; // of the right file, written before the start
        bool success;
        int expectedSize; // of the target afterwards
    };

    const Case cases[] = {
        {"file", 0, true, 5000},       {"missing", 0, false, 0},
        {"file", 5000, true, 5000},    // already complete: no transfer
        {"file", 1000, true, 5000},    // the rest through a range
        {"norange", 1000, true, 5000}, // a whole answer replaces the start
    };

    for (const auto& c : cases)
    {
        // For example "file1000": it names the target and, as parameter n, makes the address
        // unique.
        const auto name = juce::String(c.subURL) + juce::String(c.existingBytes);
        const auto whole = fileBytes(5000, 0);

        // Writes a true prefix of the expected content, as an interrupted transfer would leave it.
        if (c.existingBytes > 0)
            file(name).replaceWithData(whole.getData(), static_cast<size_t>(c.existingBytes));

        // a parameter of its own, so that no earlier download is reused
        compileWith("Server.setHttpHeader(\"X-Test: yes\");\n"
                    "var d = Server.downloadFile(\"" +
                    juce::String(c.subURL) + "\", {\"size\": 5000, \"n\": \"" + name + "\"}, target(\"" + name +
                    "\"), record);");
        ASSERT_TRUE(waitForEnd()) << c.subURL << " " << c.existingBytes;

        EXPECT_EQ(eval("d.data.success"), c.success ? "1" : "0") << name;
        // The missing file also ends as Completed; data.success alone tells the two outcomes
        // apart.
        EXPECT_EQ(eval("d.getStatusText()"), "Completed") << name;
        EXPECT_EQ(eval("d.data.aborted"), "0") << name;

        if (c.expectedSize > 0)
        {
            EXPECT_TRUE(contentOf(file(name)) == whole) << name;
            EXPECT_EQ(eval("d.data.numTotal"), "5000") << name;
            EXPECT_EQ(eval("d.getProgress() == 1"), "1") << name;
        }
        else
        {
            // A failed answer must not leave an empty or partial target behind.
            EXPECT_FALSE(file(name).existsAsFile()) << name;
            EXPECT_EQ(eval("d.getProgress() == 0"), "1") << name;
        }

        // no temporary part is left beside the target
        EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles), c.expectedSize > 0 ? 1 : 0) << name;
        // Empties the folder for the next round, whose count of files would otherwise include this
        // target.
        folder.deleteRecursively();
        folder.createDirectory();
    }

    // the range asked for exactly the missing bytes, with the extra header
    compileWith("var ranges; Server.callWithGET(\"ranges\", {}, function(s, r) { ranges = r; });");
    ASSERT_TRUE(waitFor([&] { return eval("typeof ranges") == "object"; }));
    // Byte ranges start at zero and include both ends: with 1000 of 5000 bytes present, the rest
    // is 1000 to 4999. The word after it is the value of the X-Test header set above.
    EXPECT_EQ(eval("ranges.indexOf(\"bytes=1000-4999 yes\") != -1"), "1") << eval("JSON.stringify(ranges)");
}

TEST_F(DownloadTest, APausedDownloadResumesWithTheRestOfTheFile)
{
    // 60000 bytes in chunks of 2000 make 30 pieces, which leaves time to stop the transfer midway.
    const int size = 60000;
    compileWith("var d = Server.downloadFile(\"file\", {\"size\": " + juce::String(size) +
                ", \"chunk\": 2000, \"delay\": 0.05}, target(\"slow.bin\"), record);");

    // Waits for bytes on disk as well, since a download can be running before it has written
    // anything.
    ASSERT_TRUE(waitFor([&] { return eval("d.isRunning()") == "1" && file("slow.bin").getSize() > 0; }));
    EXPECT_EQ(eval("d.resume()"), "0") << "running";
    EXPECT_EQ(eval("d.stop()"), "1");
    // stop() returning 1 only means that the request was taken; the state changes later, hence the
    // wait.
    ASSERT_TRUE(waitFor([&] { return eval("d.getStatusText()") == "Paused" && eval("d.data.finished") == "1"; }));
    EXPECT_EQ(eval("d.data.success"), "0");
    EXPECT_EQ(eval("d.stop()"), "0") << "not running";

    const auto paused = file("slow.bin").getSize();
    // Proves that the pause came partway, so that resuming really has to join two parts.
    EXPECT_GT(paused, 0);
    EXPECT_LT(paused, size);

    EXPECT_EQ(eval("d.resume()"), "1");
    ASSERT_TRUE(waitFor([&] { return eval("d.data.success") == "1" && eval("d.getStatusText()") == "Completed"; }));
    // Comparing the whole content catches a gap or an overlap at the joint, which the size alone
    // might not.
    EXPECT_TRUE(contentOf(file("slow.bin")) == fileBytes(size, 0));
    EXPECT_EQ(eval("d.resume()"), "0") << "finished";
    EXPECT_EQ(eval("seen.indexOf(\"Paused\") != -1"), "1") << eval("seen.join(\",\")");
}

TEST_F(DownloadTest, AFileThatChangedWhilePausedLoadsAgainFromTheStart)
{
    // The download starts inside the callback of the resize call, so the stored file has its 60000
    // bytes before the first request for it.
    compileWith("Server.callWithGET(\"resize\", {\"name\": \"a\", \"size\": 60000}, function() {\n"
                "  d = Server.downloadFile(\"stored\", {\"name\": \"a\", \"chunk\": 2000, \"delay\": 0.05},\n"
                "                          target(\"changing.bin\"), record); });\n"
                "var d;");

    // d is undefined until that callback has run; the left side of && keeps isRunning() from being
    // called on it too early.
    ASSERT_TRUE(waitFor([&] { return eval("d != undefined && d.isRunning()") == "1"; }));
    ASSERT_TRUE(waitFor([&] { return file("changing.bin").getSize() > 0; }));
    EXPECT_EQ(eval("d.stop()"), "1");
    ASSERT_TRUE(waitFor([&] { return eval("d.getStatusText()") == "Paused"; }));

    // The stored file is replaced by one of 7000 bytes, and resume() runs only once that answer
    // has arrived.
    eval("Server.callWithGET(\"resize\", {\"name\": \"a\", \"size\": 7000}, function() { d.resume(); })");
    ASSERT_TRUE(waitFor([&] { return eval("d.data.success") == "1" && eval("d.isRunning()") == "0"; }));
    // The seed equals the new size here, so byte 0 must be 7000 % 251 = 223. Bytes kept from
    // before the pause would break the comparison.
    EXPECT_TRUE(contentOf(file("changing.bin")) == fileBytes(7000, 7000)) << file("changing.bin").getSize();
}

TEST_F(DownloadTest, AbortDeletesTheTarget)
{
    compileWith("var p;\n"
                "var d = Server.downloadFile(\"file\", {\"size\": 60000, \"chunk\": 2000, \"delay\": 0.05}, "
                "target(\"gone.bin\"), record);");
    ASSERT_TRUE(waitFor([&] { return eval("d.isRunning()") == "1"; }));

    // Returns 1 because the transfer is running; the mark and the deletion follow later.
    EXPECT_EQ(eval("d.abort()"), "1");
    ASSERT_TRUE(waitFor([&] { return eval("d.data.aborted") == "1"; }));
    EXPECT_EQ(eval("d.getStatusText()"), "Aborted");
    EXPECT_EQ(eval("d.data.finished"), "1");
    // Unlike a pause, an abort is final.
    EXPECT_EQ(eval("d.resume()"), "0");
    EXPECT_FALSE(file("gone.bin").existsAsFile());

    // not running: false, but marked
    EXPECT_EQ(eval("d.abort()"), "0");
    EXPECT_EQ(eval("d.getStatusText()"), "Aborted");

    // a paused download loses its part at the next pass
    eval("p = Server.downloadFile(\"file\", {\"size\": 60000, \"chunk\": 2000, \"delay\": 0.05, \"n\": 2}, "
         "target(\"paused.bin\"), record)");
    ASSERT_TRUE(waitFor([&] { return eval("p.isRunning()") == "1" && file("paused.bin").getSize() > 0; }));
    EXPECT_EQ(eval("p.stop()"), "1");
    ASSERT_TRUE(waitFor([&] { return eval("p.getStatusText()") == "Paused" && eval("p.data.finished") == "1"; }));
    ASSERT_TRUE(file("paused.bin").existsAsFile());

    // Returns 0 since nothing is running, yet the abort is still recorded, so the test waits for
    // the mark before it looks for the file.
    EXPECT_EQ(eval("p.abort()"), "0");
    ASSERT_TRUE(waitFor([&] { return eval("p.data.aborted") == "1"; }));
    EXPECT_EQ(eval("p.data.finished"), "1");
    EXPECT_FALSE(file("paused.bin").existsAsFile());
}

TEST_F(DownloadTest, DownloadFileChecksItsTargetAndMergesEqualAddresses)
{
    // not initialised: nothing starts
    compileWith("var a = Server.downloadFile(\"file\", {\"size\": 10}, target(\"a.bin\"), record);\n"
                "var b = Server.downloadFile(\"file\", {\"size\": 10}, target(\"b.bin\"), function() {});\n"
                "var c = Server.downloadFile(\"file?size=10&x=\", {}, target(\"c.bin\"), record);\n"
                "var folderTarget = Server.downloadFile(\"file\", {}, target(\"\"), record);\n"
                "var textTarget = Server.downloadFile(\"file\", {}, \"" +
                    folder.getFullPathName() + "/t.bin\", record);",
                false);

    // The expected address has no query part, although the download was started with a size
    // parameter. These two strings must outlive the table below, which keeps only raw pointers
    // into them.
    const auto fullURL = http.getAddress() + "/file";
    const auto targetPath = file("a.bin").getFullPathName();

    // Three calls with equal addresses share one object: c writes the size into the address itself
    // and still matches a. The first call's target wins. A folder or a plain text path as target
    // gives no download at all.
    const char* const cases[][2] = {
        {"a.getStatusText()", "Waiting"},
        {"a == b", "1"},
        {"a == c", "1"},
        {"a.getFullURL()", fullURL.toRawUTF8()},
        {"typeof folderTarget", "void"},
        {"typeof textTarget", "void"},
        {"Server.getPendingDownloads().length", "1"},
        {"a.getProgress() == 0", "1"},
        {"a.stop()", "0"},
        {"a.getDownloadSpeed()", "0"},
        {"a.getDownloadedTarget().toString(0)", targetPath.toRawUTF8()},
    };

    for (const auto& c : cases)
        EXPECT_EQ(eval(c[0]), c[1]) << c[0];

    EXPECT_EQ(server().getNumDownloads(), 1);
}

TEST_F(DownloadTest, OnlyTheAllowedNumberRunsAndCleaningDropsFinishedOnes)
{
    // The parameter n makes five different addresses; equal ones would be merged into one
    // download.
    compileWith("Server.setNumAllowedDownloads(2);\n"
                "var all = [];\n"
                "for (var i = 0; i < 5; i++)\n"
                "  all.push(Server.downloadFile(\"file\", {\"size\": 40000, \"chunk\": 2000, \"delay\": 0.05, "
                "\"n\": i}, target(\"f\" + i), record));");

    int mostRunning = 0;

    waitFor(
        [&]
        {
            // Samples the number of running downloads on every poll. The check for exactly 2 below
            // fails both if the limit is exceeded and if two never run together.
            mostRunning =
                juce::jmax(mostRunning, eval("all.filter(function(d) { return d.isRunning(); }).length").getIntValue());
            return eval("all[4].data.finished") == "1";
        });

    EXPECT_EQ(mostRunning, 2);
    // The last download in the queue may finish before an earlier one, so this waits for all five.
    ASSERT_TRUE(waitFor([&] { return eval("all.every(function(d) { return d.data.success; })") == "1"; }));

    // The finished downloads of the first script are still in the server's list. The new one is
    // slower and unfinished when the cleaning is asked for, so it must be the one that stays.
    compileWith("var late = Server.downloadFile(\"file\", {\"size\": 40000, \"chunk\": 2000, \"delay\": 0.2}, "
                "target(\"late\"), record);\n"
                "Server.cleanFinishedDownloads();");
    ASSERT_TRUE(waitFor([&] { return server().getNumDownloads() == 1; })) << server().getNumDownloads();
    EXPECT_EQ(eval("Server.getPendingDownloads()[0] == late"), "1");
}

TEST_F(DownloadTest, IsOnlineProbesTheConfiguredAddresses)
{
    struct Case
    {
        juce::StringArray probes;
        bool online;
    };

    // Nothing is expected to answer on port 1. In the first case the second probe reaches the
    // local server, which shows that one answer is enough.
    const Case cases[] = {
        {{"http://127.0.0.1:1/", http.getAddress() + "/json"}, true},
        {{"http://127.0.0.1:1/", "http://127.0.0.1:1/x"}, false},
    };

    compileWith("");

    for (const auto& c : cases)
    {
        server().setOnlineProbes(c.probes);
        EXPECT_EQ(eval("Server.isOnline()"), c.online ? "1" : "0") << c.probes.joinIntoString(" ");
    }

    // offline, the last call is not sent again
    EXPECT_EQ(eval("Server.resendLastCall()"), "0");
}

} // namespace
} // namespace runa

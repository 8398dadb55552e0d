/*
 * Runs DocUpdater against an HTTP server on the loopback address and compares its result code, the
 * requests it makes and the files it leaves in the cache folder. The server thread answers from a
 * map of path to bytes and logs each path, and the tests read that log back through a lock. A
 * typical test sets up the local cache, changes what the server offers, empties the log, runs one
 * update and then looks at all three. The windows the updater opens end up in a scripted
 * presenter, so their title, text and icon can be checked too.
 */
#include "markdown/DocUpdater.h"

#include "core/compression/ZCompressor.h"
#include "markdown/DatabaseCrawler.h"
#include "markdown/MarkdownDatabaseHolder.h"
#include "tests/TemporaryFolder.h"
#include "tests/core/threads/MessageLoopHelpers.h"
#include "tests/markdown/LoopbackServer.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"

#include <gtest/gtest.h>

#include <map>

namespace runa
{
namespace
{

/** A cached holder whose server is the test's loopback server. */
struct ServerHolder : public MarkdownDatabaseHolder
{
    ServerHolder(const juce::File& c, const juce::File& r) : cache(c), root(r) {}

    // Reads the member on each call, so a test moves the updater to another server by assigning
    // baseUrl between runs.
    juce::URL getDocumentationBaseUrl() const override { return baseUrl; }
    void registerDocumentationProviders(MarkdownContentProcessor& p) override
    {
        p.addLinkResolver(new MarkdownParser::DefaultLinkResolver());
    }
    void registerDocumentationGenerators() override {}
    juce::File getDocumentationCacheFolder() const override { return cache; }
    juce::File getDocumentationRootFolder() const override { return root; }

    juce::File cache, root;
    juce::URL baseUrl;
};

// Packs a small value tree the way the server offers its .dat files. The type name is also stored
// as a property, so the tree is not empty. A failed compression is recorded as a test failure, but
// the frame is still returned.
juce::MemoryBlock treeFrame(const juce::String& type)
{
    juce::ValueTree tree(type);
    tree.setProperty("Marker", type, nullptr);
    juce::MemoryBlock frame;
    zstd::ZCompressor<zstd::NoDictionaryProvider<void>> compressor(2, 19);
    EXPECT_TRUE(compressor.compress(tree, frame).wasOk());
    return frame;
}

// The size leaves out the terminating zero, so the body served is exactly the text.
juce::MemoryBlock textBytes(const juce::String& s)
{
    return juce::MemoryBlock(s.toRawUTF8(), s.getNumBytesAsUTF8());
}

class DocUpdaterTest : public ::testing::Test
{
protected:
    // The cache folder is not created here, because writeLocal does that and a test may want it
    // absent. The default server state is hashes 11 and 22 with two valid frames, which the tables
    // below refer to.
    DocUpdaterTest()
        : base(test::uniqueTempFolder("docupdater")), holder(base.getChildFile("cache"), base.getChildFile("docs")),
          server([this](const juce::String& path) { return reply(path); })
    {
        holder.root.createDirectory();
        holder.baseUrl = juce::URL(server.address("/"));
        files["/cache/hash.json"] = textBytes("{\"content-hash\": 11, \"image-hash\": 22}");
        files["/cache/content.dat"] = treeFrame("Item");
        files["/cache/images.dat"] = treeFrame("Images");
    }

    ~DocUpdaterTest() override { base.deleteRecursively(); }

    // Runs on the server's thread. The path is logged before the lookup, so a request answered
    // with 404 is logged as well. The delay is only noted in the reply and waited out by the
    // server after this returns, so the lock is free meanwhile and a test can see a request whose
    // answer is still held back.
    test::LoopbackServer::Reply reply(const juce::String& path)
    {
        const juce::ScopedLock sl(lock);
        requests.add(path);
        test::LoopbackServer::Reply r;

        if (path == slowPath)
            r.delayMs = 3000;

        if (auto it = files.find(path); it != files.end())
            r.body = it->second;
        else
            r.status = 404;

        return r;
    }

    /** The local cache as a test left it. */
    void writeLocal(const juce::String& hashes, bool content, bool images)
    {
        // Tests delete the whole cache folder between cases, so it has to exist again before the
        // files are written.
        holder.cache.createDirectory();
        holder.cache.getChildFile("hash.json").replaceWithText(hashes);

        // The three bytes "old" are no valid frame. They mark a file the updater has not replaced,
        // which a test can recognise by reading them back.
        if (content)
            holder.cache.getChildFile("content.dat").replaceWithData("old", 3);

        if (images)
            holder.cache.getChildFile("images.dat").replaceWithData("old", 3);
    }

    // Does one complete update on the calling thread and returns its code. The server action is
    // expected to be preselected, so nothing is chosen here. Closing on finish is turned off
    // because the updater is a local object that is still asked for its result.
    int runServerUpdate()
    {
        DocUpdater u(holder, false, false);
        EXPECT_EQ(u.getActionChooser()->getSelectedItemIndex(), DocUpdater::UpdateFromServer);
        u.setCloseWhenFinished(false);
        u.runSynchronously(false);
        return u.getResult();
    }

    // Copies and empties the log in one locked step, so a path is returned by one call only.
    // Calling it and ignoring the result clears the log before a run.
    juce::StringArray takeRequests()
    {
        const juce::ScopedLock sl(lock);
        auto r = requests;
        requests.clear();
        return r;
    }

    juce::File base;
    ServerHolder holder;
    // Guards the request log, which the server thread appends to while the test thread drains it.
    juce::CriticalSection lock;
    std::map<juce::String, juce::MemoryBlock> files;
    juce::StringArray requests;
    // The one path whose reply is held back, for catching the updater in the middle of a download.
    juce::String slowPath;
    test::ScriptedDialogPresenter presenter;
    // Declared last on purpose: its thread calls reply, so it must start after the members above
    // exist and be stopped before they are destroyed.
    test::LoopbackServer server;
};

// Each case pairs a local cache with the server's hashes 11 and 22. In "both changed" 1 differs
// from 11 and 2 from 22, so both files are fetched and the new hashes stored. In "images missing"
// the hashes agree, yet images.dat is fetched because the file is absent. In "broken content" only
// the content hash differs, so images.dat is not requested.
TEST_F(DocUpdaterTest, DownloadsWhatChangedOrIsMissingAndKeepsTheOldFileOfABrokenOne)
{
    ASSERT_TRUE(server.listening);

    struct Case
    {
        const char* name;
        const char* localHashes;
        bool content, images, corruptContent;
        int code;
        // Compared in order, so content.dat has to be requested before images.dat.
        juce::StringArray downloads;
        // Null means the stored hashes are not checked for that case.
        const char* storedHashes;
    };

    const Case cases[] = {
        {"equal", "{\"content-hash\": 11, \"image-hash\": 22}", true, true, false, 4, {}, nullptr},
        {"images missing",
         "{\"content-hash\": 11, \"image-hash\": 22}",
         true,
         false,
         false,
         5,
         {"/cache/images.dat"},
         nullptr},
        {"both changed",
         "{\"content-hash\": 1, \"image-hash\": 2}",
         true,
         true,
         false,
         7,
         {"/cache/content.dat", "/cache/images.dat"},
         "{\"content-hash\": 11, \"image-hash\": 22}"},
        {"no local hashes", "", false, false, false, 7, {"/cache/content.dat", "/cache/images.dat"}, nullptr},
        {"broken content",
         "{\"content-hash\": 1, \"image-hash\": 22}",
         true,
         true,
         true,
         14,
         {"/cache/content.dat"},
         "{\"content-hash\": 1, \"image-hash\": 22}"},
    };

    for (const auto& c : cases)
    {
        holder.cache.deleteRecursively();
        writeLocal(c.localHashes, c.content, c.images);
        // Set anew for each case, so a broken frame does not carry over to a case added after it.
        files["/cache/content.dat"] = c.corruptContent ? textBytes("not a frame") : treeFrame("Item");
        takeRequests();

        EXPECT_EQ(runServerUpdate(), c.code) << c.name;
        EXPECT_EQ(DocUpdater::getResultText(c.code).isNotEmpty(), true);

        auto downloads = takeRequests();
        // The hash list is requested in order to decide anything at all, so it is taken out and
        // only the downloads are compared. For "equal" that leaves an empty list.
        downloads.removeString("/cache/hash.json");
        EXPECT_EQ(downloads, c.downloads) << c.name;

        // No temporary file may remain, not even when the downloaded content could not be
        // unpacked.
        EXPECT_FALSE(holder.cache.getChildFile("temp.dat").exists()) << c.name;

        if (c.corruptContent)
        {
            EXPECT_EQ(holder.cache.getChildFile("content.dat").loadFileAsString(), "old") << "the old file stays";
        }

        if (c.storedHashes != nullptr)
        {
            // Both sides are parsed and printed again, so spacing does not matter. For the broken
            // content the stored hash stays 1, which still differs from the server's 11.
            EXPECT_EQ(juce::JSON::toString(juce::JSON::parse(holder.cache.getChildFile("hash.json"))),
                      juce::JSON::toString(juce::JSON::parse(juce::String(c.storedHashes))))
                << c.name << ": a file that was not installed keeps its old hash";
        }
    }

    // The windows of all cases pile up in the presenter, so the last one belongs to the broken
    // content. Its title is "Update finished" although the icon reports an error.
    ASSERT_FALSE(presenter.windows.empty());
    EXPECT_EQ(presenter.windows.back().title, "Update finished");
    EXPECT_EQ(presenter.windows.back().iconType, (int)MessageIconType::Error);
}

TEST_F(DocUpdaterTest, AServerHashListThatIsNoneIsSaidSoAndALocalOneReadsAsMissing)
{
    ASSERT_TRUE(server.listening);

    // Left without its closing brace so that both variants can be built from it. The deep one is
    // balanced and carries the same hashes 11 and 22, so only its nesting sets it apart from the
    // flat one.
    const auto hashes = juce::String("{\"content-hash\": 11, \"image-hash\": 22");
    const auto deep = hashes + ", \"x\": " + juce::String::repeatedString("[", 30000) +
                      juce::String::repeatedString("]", 30000) + "}";
    const auto flat = hashes + "}";

    // "local too deep" gives 7, the code for fetching both files, although both exist and the
    // unread hashes would have matched. "server array" is well-formed JSON but not an object, and
    // is refused like the HTML page.
    struct Case
    {
        const char* name;
        juce::String serverHashes, localHashes;
        int code;
    };

    // a refused server list fails the update as such, not as a lost connection;
    // a refused local one reads as missing
    const Case cases[] = {
        {"local too deep", flat, deep, 7},
        {"server too deep", deep, flat, 40},
        {"server page", "<html><body>Not here</body></html>", flat, 40},
        {"server array", "[11, 22]", flat, 40},
    };

    for (const auto& c : cases)
    {
        holder.cache.deleteRecursively();
        writeLocal(c.localHashes, true, true);
        files["/cache/hash.json"] = textBytes(c.serverHashes);
        takeRequests();

        EXPECT_EQ(runServerUpdate(), c.code) << c.name;

        // After a refused server list the updater must stop before any download and leave the
        // local hash file as it was, compared here as raw text.
        if (c.code == 40)
        {
            EXPECT_EQ(takeRequests(), juce::StringArray({"/cache/hash.json"})) << c.name << ": nothing downloaded";
            EXPECT_EQ(holder.cache.getChildFile("hash.json").loadFileAsString(), c.localHashes) << c.name;
        }
    }

    ASSERT_FALSE(presenter.windows.empty());
    EXPECT_EQ(presenter.windows.back().title, "Update finished");
    EXPECT_TRUE(presenter.windows.back().bodyText.contains("The server's hash list can't be read"))
        << presenter.windows.back().bodyText;
    EXPECT_EQ(presenter.windows.back().iconType, (int)MessageIconType::Error);
}

TEST_F(DocUpdaterTest, AnUnreachableServerAndACancelGiveTheirCodes)
{
    ASSERT_TRUE(server.listening);

    // nothing answers: "Can't connect to server"
    holder.baseUrl = juce::URL("http://127.0.0.1:9/");
    EXPECT_EQ(runServerUpdate(), 8);
    EXPECT_EQ(DocUpdater::getResultText(8), "Can't connect to server");

    // a cancel while the content downloads
    holder.baseUrl = juce::URL(server.address("/"));
    // An empty object holds no hashes and both files are absent, so the content is certain to be
    // requested.
    writeLocal("{}", false, false);
    slowPath = "/cache/content.dat";

    DocUpdater u(holder, false, false);
    u.setCloseWhenFinished(false);
    // Started in the background, unlike the other runs, so that this thread can pump messages and
    // stop the worker halfway.
    u.startWorker();
    // Each poll drains the log, which is fine as the path only has to turn up once. It is logged
    // before the 3000 ms delay, so the stop normally comes while the reply is still held back.
    test::runMessageLoopUntil([&] { return takeRequests().contains("/cache/content.dat"); }, 3000);
    u.stopWorker();

    EXPECT_EQ(u.getResult(), 24);
    EXPECT_FALSE(holder.cache.getChildFile("temp.dat").exists());
    EXPECT_FALSE(holder.cache.getChildFile("content.dat").exists());
}

TEST_F(DocUpdaterTest, FastModeUpdatesSilentlyAndProbesOnlyTheAddressesSet)
{
    ASSERT_TRUE(server.listening);
    // Hashes and files match the server, so a run that gets through ends with 4 and downloads
    // nothing.
    writeLocal("{\"content-hash\": 11, \"image-hash\": 22}", true, true);

    struct Listener : public MarkdownDatabaseHolder::ServerUpdateListener
    {
        void serverUpdateStarted() override { events.add("started"); }
        void serverUpdateFinished(bool ok) override { events.add(ok ? "ok" : "failed"); }
        juce::StringArray events;
    } listener;

    holder.addServerUpdateListener(&listener);

    struct Case
    {
        juce::StringArray probes;
        juce::StringArray events;
        int code;
    };

    // With no addresses the update goes ahead unprobed. A single address that does not answer ends
    // it as failed with code 0. With two, one answer is enough: the server has no "/probe" and
    // replies 404, which still counts as reached.
    const Case cases[] = {
        {{}, {"started", "ok"}, 4},
        {{"http://127.0.0.1:9/"}, {"started", "failed"}, 0},
        {{"http://127.0.0.1:9/", server.address("/probe")}, {"started", "ok"}, 4},
    };

    for (const auto& c : cases)
    {
        // The address list is static and outlives the updater, so it is set for each case and
        // cleared at the end to keep it out of other tests.
        DocUpdater::probeAddresses() = c.probes;
        listener.events.clear();
        presenter.windows.clear();

        // In fast mode the constructor alone sets the update going, so the test just waits for the
        // started and finished events.
        DocUpdater u(holder, true, false);
        test::runMessageLoopUntil([&] { return listener.events.size() == 2; }, 8000);
        EXPECT_EQ(listener.events, c.events);
        EXPECT_EQ(u.getResult(), c.code);
        EXPECT_TRUE(presenter.windows.empty()) << "fast mode shows nothing";
    }

    DocUpdater::probeAddresses().clear();
    // The listener is a local object while the holder belongs to the fixture and lives longer, so
    // it has to be removed before it goes out of scope.
    holder.removeServerUpdateListener(&listener);
}

TEST_F(DocUpdaterTest, TheHtmlExportNeedsASlashAndTheHeaderWildcard)
{
    // Without a base URL the target folder becomes a file URL that ends with a slash, however the
    // folder was written. A given URL is returned unchanged, with no slash added, which is why the
    // export has to check for one.
    EXPECT_EQ(DocUpdater::getHtmlBaseUrl("", juce::File("/x/out")), "file:///x/out/");
    EXPECT_EQ(DocUpdater::getHtmlBaseUrl("", juce::File("/x/out/")), "file:///x/out/");
    EXPECT_EQ(DocUpdater::getHtmlBaseUrl("https://site/docs", juce::File("/x/out")), "https://site/docs");

    const auto templateFolder = holder.root.getChildFile("template");
    templateFolder.createDirectory();
    const auto target = base.getChildFile("html");

    struct Case
    {
        const char* header;
        const char* baseUrl;
        const char* status;
        bool copied;
    };

    // The missing slash stops the export before the header is copied. The missing wildcard is
    // reported as well, but the header is copied all the same.
    const Case cases[] = {
        {"<base href=\"{BASE_URL}\"/>", "https://site/docs", "The base URL needs to end with a slash!", false},
        {"<head></head>", "https://site/docs/", "Your header file doesn't contain the {BASE_URL} wildcard", true},
    };

    for (const auto& c : cases)
    {
        target.deleteRecursively();
        templateFolder.getChildFile("header.html").replaceWithText(c.header);

        DocUpdater u(holder, false, false);
        u.setCloseWhenFinished(false);
        u.getActionChooser()->setSelectedItemIndex(DocUpdater::CreateHtmlFiles, juce::sendNotificationSync);
        EXPECT_TRUE(u.getTargetChooser()->isEnabled());
        u.getActionChooser()->setSelectedItemIndex(DocUpdater::UpdateLocalCache, juce::sendNotificationSync);
        EXPECT_TRUE(u.getTargetChooser()->isEnabled()) << "stays enabled";
        u.getActionChooser()->setSelectedItemIndex(DocUpdater::CreateHtmlFiles, juce::sendNotificationSync);

        u.getBaseUrlEditor()->setText(c.baseUrl);
        u.getTargetChooser()->setCurrentFile(target, false, juce::dontSendNotification);

        juce::StringArray statuses;
        u.setStatusCallback([&statuses](const juce::String& s) { statuses.add(s); });
        // This check passes even for the URL without a slash; the refusal shows only in the status
        // text.
        ASSERT_TRUE(u.checkBeforeStart());
        u.runSynchronously(false);

        // An index outside a StringArray gives an empty string, so a run without any status fails
        // the comparison instead of crashing.
        EXPECT_EQ(statuses[statuses.size() - 1], c.status);
        EXPECT_EQ(target.getChildFile("template/header.html").existsAsFile(), c.copied) << c.status;
    }
}

TEST_F(DocUpdaterTest, TheSnippetActionDoesNothing)
{
    DocUpdater u(holder, false, false);
    u.setCloseWhenFinished(false);
    u.getActionChooser()->setSelectedItemIndex(DocUpdater::CreateSnippetFiles, juce::sendNotificationSync);
    u.runSynchronously(false);
    EXPECT_EQ(u.getResult(), 0);
    EXPECT_TRUE(presenter.windows.empty());
    // Not even the hash list is requested.
    EXPECT_TRUE(takeRequests().isEmpty());
}

} // namespace
} // namespace runa

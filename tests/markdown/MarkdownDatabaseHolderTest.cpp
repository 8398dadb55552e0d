/*
 * Runs a documentation holder through both of its sources, a folder of pages and a cache folder
 * with their packed form, and checks that the two agree. A crawler packs the rebuilt database into
 * the cache files, a second holder in cache mode loads them, and the HTML export then works from
 * that second holder. Order matters on this path: the database must be rebuilt before the crawl,
 * and the cache must be written before a holder loads it. Small recording classes count the
 * callbacks and keep progress values and log messages for the checks.
 */
#include "markdown/MarkdownDatabaseHolder.h"

#include "markdown/DatabaseCrawler.h"
#include "markdown/MarkdownContentProcessor.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <atomic>

namespace runa
{
namespace
{

/** Pages in a folder, or their packed form in a cache folder. */
struct TestHolder : public MarkdownDatabaseHolder
{
    TestHolder(const juce::File& pages, const juce::File& cache) : root(pages), cacheFolder(cache)
    {
        setForceCachedDataUsage(false);
    }

    juce::URL getDocumentationBaseUrl() const override { return {}; }

    // Each processor gets the resolver and the image provider that fit the current mode. The pair
    // has to change together with the mode, or pages would be looked up in one source while the
    // database came from the other.
    void registerDocumentationProviders(MarkdownContentProcessor& p) override
    {
        if (usesCachedDocumentation())
        {
            p.addLinkResolver(new DatabaseCrawler::Resolver(cacheFolder));
            p.addImageProvider(new DatabaseCrawler::Provider(cacheFolder, nullptr));
        }
        else
        {
            p.addLinkResolver(new MarkdownParser::FileLinkResolver(root));
            p.addImageProvider(new MarkdownParser::FileBasedImageProvider(nullptr, root));
        }
    }

    // Cache mode normally adds no generator, so whatever the database holds then came from
    // content.dat. The flag turns the generators on there too, which gives a rebuild something to
    // use when the cache cannot be read.
    void registerDocumentationGenerators() override
    {
        if (!usesCachedDocumentation() || generatorsInCacheMode)
            addItemGenerator(new MarkdownDataBase::DirectoryItemGenerator(root, juce::Colours::red));
    }

    juce::File getDocumentationCacheFolder() const override { return cacheFolder; }
    juce::File getDocumentationRootFolder() const override { return root; }

    juce::File root, cacheFolder;
    bool generatorsInCacheMode = false;
};

struct RecordingProcessor : public MarkdownContentProcessor
{
    RecordingProcessor(MarkdownDatabaseHolder& h, double* p) : MarkdownContentProcessor(h), progress(p) {}

    void resolversUpdated() override
    {
        ++numUpdates;

        // The value is copied at the moment of the call, since the holder goes on changing the
        // counter. The pointer may be null for a processor whose progress is not checked.
        if (progress != nullptr)
            progressSeen.add(*progress);
    }

    double* progress;
    int numUpdates = 0;
    juce::Array<double> progressSeen;
};

struct CountingListener : public MarkdownDatabaseHolder::DatabaseListener,
                          public MarkdownDatabaseHolder::ServerUpdateListener
{
    void databaseWasRebuilt() override { ++rebuilt; }
    void serverUpdateStarted() override { ++started; }
    void serverUpdateFinished(bool ok) override { finished.add(ok); }

    int rebuilt = 0, started = 0;
    juce::Array<bool> finished;
};

struct StringLogger : public DatabaseCrawler::Logger
{
    void logMessage(const juce::String& m) override { messages.add(m); }
    juce::StringArray messages;
};

/** The hash of a file as the documentation server computes it, written out
    by hand. */
juce::int64 expectedHash(const juce::File& f)
{
    juce::MemoryBlock mb;
    f.loadFileAsData(mb);
    // Unsigned, so that overflow wraps round as the hash needs; overflow of a signed number would
    // be undefined.
    juce::uint64 h = 0;

    const auto text = mb.toBase64Encoding();

    for (auto p = text.getCharPointer(); !p.isEmpty();)
        h = h * 101 + (juce::uint64)p.getAndAdvance();

    return (juce::int64)h;
}

class DatabaseHolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The logo appears on this page and on intro.md, which is what lets the export test check
        // that a shared picture is written once.
        write("Readme.md", "---\nkeywords: Docs\nsummary: All\n---\n# Docs\n\n![logo](/images/logo.png)\n");
        write("intro.md", "---\nkeywords: Intro\nsummary: First\nweight: +20\n---\n# Intro\n\n## Setup\n\n"
                          "![logo](/images/logo.png)\n![shape](/images/shape.svg)\n");
        write("guide/Readme.md", "---\nkeywords: Guide\nsummary: The guide\nindex: 1\n---\n# Guide\n");
        write("guide/setup.md", "---\nkeywords: Set Up\nsummary: Installing\ncolour: #ff00ff00\n---\n# Set Up\n");
        write("images/shape.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\">"
                                  "<rect width=\"20\" height=\"10\" fill=\"#f00\"/></svg>");

        juce::Image logo(juce::Image::ARGB, 30, 20, true);
        logo.clear(logo.getBounds(), juce::Colours::blue);
        juce::MemoryOutputStream png;
        juce::PNGImageFormat().writeImageToStream(logo, png);
        // The images folder exists by now because write made it for the SVG; this call does not
        // create folders.
        root.getChildFile("images/logo.png").replaceWithData(png.getData(), png.getDataSize());
    }

    void TearDown() override
    {
        root.deleteRecursively();
        cache.deleteRecursively();
    }

    void write(const juce::String& path, const juce::String& text)
    {
        const auto f = root.getChildFile(path);
        f.getParentDirectory().createDirectory();
        f.replaceWithText(text, false, false, nullptr);
    }

    /** Crawls the pages into the cache folder. */
    void writeCache(TestHolder& pages, StringLogger* logger = nullptr)
    {
        // The crawler works from the holder's database, so that has to be built first.
        pages.rebuildDatabase();
        DatabaseCrawler crawler(pages);

        if (logger != nullptr)
            crawler.setLogger(logger, false);

        crawler.addImageProvider(new MarkdownParser::FileBasedImageProvider(nullptr, root));
        // A failed assertion leaves only this method; the calling test goes on.
        ASSERT_TRUE(crawler.createDataFiles(cache, true));
    }

    juce::File root = test::uniqueTempFolder("docpages");
    juce::File cache = test::uniqueTempFolder("doccache");
};

TEST_F(DatabaseHolderTest, RebuildTellsProcessorsAndListenersWithProgress)
{
    TestHolder holder(root, cache);
    double progress = -1.0;
    holder.setProgressCounter(&progress);

    RecordingProcessor a(holder, &progress), b(holder, &progress);
    holder.addContentProcessor(&a);
    holder.addContentProcessor(&b);
    EXPECT_EQ(a.getNumLinkResolvers(), 1) << "registered at once";

    // Destroyed while still registered, this processor must be passed over by the rebuild and not
    // called.
    auto gone = std::make_unique<RecordingProcessor>(holder, &progress);
    holder.addContentProcessor(gone.get());
    gone.reset();

    CountingListener listener;
    holder.addDatabaseListener(&listener);
    holder.rebuildDatabase();

    EXPECT_EQ(listener.rebuilt, 1);
    ASSERT_EQ(a.progressSeen.size(), 1);
    // Building the database takes the first half of the range and the processors share the second.
    // With three registered, the first is told at 0.5 + 0.5 / 3, about 0.667. Nothing was recorded
    // on registration, so the list has one entry.
    EXPECT_NEAR(a.progressSeen[0], 0.5 + 0.5 / 3.0, 1e-9) << "the dead processor still counts";
    EXPECT_EQ(a.getNumLinkResolvers(), 1) << "cleared before registering again";
    EXPECT_FALSE(holder.hasNoCachedContent());
    EXPECT_EQ(holder.getDatabase().getRootItem().children.size(), 1u);

    // the cache mode with two processors: 0.5, 0.75, 1.0
    TestHolder cached(root, cache);
    cached.setProgressCounter(&progress);
    RecordingProcessor c(cached, &progress), d(cached, &progress);
    cached.addContentProcessor(&c);
    cached.addContentProcessor(&d);
    // The second argument asks for a rebuild at once. The values below are compared exactly, which
    // works because 0.75 and 1.0 have exact binary forms.
    cached.setForceCachedDataUsage(true, true);
    EXPECT_EQ(c.progressSeen, juce::Array<double>({0.75}));
    EXPECT_EQ(d.progressSeen, juce::Array<double>({1.0}));
    EXPECT_TRUE(cached.hasNoCachedContent()) << "no content.dat in the cache folder";
    EXPECT_TRUE(cached.getDatabase().getRootItem().children.empty()) << "no generators in cache mode";
}

TEST_F(DatabaseHolderTest, FlagsAndServerMessages)
{
    TestHolder holder(root, cache);
    const auto before = holder.getNumRebuildRequests();
    holder.setForceCachedDataUsage(false, true);
    EXPECT_EQ(holder.getNumRebuildRequests(), before) << "no change, no rebuild";

    CountingListener l;
    holder.addServerUpdateListener(&l);
    // Registering the same listener again has no effect, or started would be 2 below. In the
    // messages the first argument tells start from finish, and the second is the result passed on
    // with a finish.
    holder.addServerUpdateListener(&l);
    holder.sendServerUpdateMessage(true, true);
    holder.sendServerUpdateMessage(false, true);
    EXPECT_EQ(l.started, 1);
    EXPECT_EQ(l.finished, juce::Array<bool>({true}));

    holder.removeServerUpdateListener(&l);
    holder.sendServerUpdateMessage(false, false);
    EXPECT_EQ(l.finished.size(), 1);
}

TEST_F(DatabaseHolderTest, TheCrawlerWritesCacheFilesThatLoadBackEqual)
{
    TestHolder pages(root, cache);
    StringLogger logger;
    writeCache(pages, &logger);

    EXPECT_TRUE(logger.messages.contains("Resolved URLs: 6")) << logger.messages.joinIntoString("\n");
    EXPECT_TRUE(logger.messages.contains("unresolved URLs: 0"));

    for (auto* name : {"content.dat", "images.dat", "hash.json"})
        EXPECT_TRUE(cache.getChildFile(name).existsAsFile()) << name;

    const auto hash = juce::JSON::parse(cache.getChildFile("hash.json"));
    EXPECT_EQ((juce::int64)hash["content-hash"], expectedHash(cache.getChildFile("content.dat")));
    EXPECT_EQ((juce::int64)hash["image-hash"], expectedHash(cache.getChildFile("images.dat")));
    // A missing file is hashed like an empty one, whose encoded text is "0.". With the character
    // codes 48 and 46 that makes 48 * 101 + 46 = 4894.
    EXPECT_EQ(DatabaseCrawler::getHashFromFileContent(cache.getChildFile("missing")), 4894) << "\"0.\"";
    EXPECT_EQ(hash.getDynamicObject()->getProperties().getName(0).toString(), "content-hash");

    TestHolder cached(root, cache);
    cached.setForceCachedDataUsage(true, true);
    EXPECT_FALSE(cached.hasNoCachedContent());

    std::vector<MarkdownDataBase::Item> a, b;
    pages.getDatabase().getRootItem().addToList(a);
    cached.getDatabase().getRootItem().addToList(b);
    ASSERT_EQ(a.size(), b.size());

    for (size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ(a[i].tocString, b[i].tocString);
        EXPECT_EQ(a[i].url.toString(MarkdownLink::Format::Full), b[i].url.toString(MarkdownLink::Format::Full));
        EXPECT_EQ(a[i].url.getType(), b[i].url.getType());
        EXPECT_EQ(a[i].keywords, b[i].keywords);
        EXPECT_EQ(a[i].description, b[i].description);
        EXPECT_EQ(a[i].colour, b[i].colour);
        EXPECT_EQ(a[i].index, b[i].index);
        EXPECT_EQ(a[i].getWeight(), b[i].getWeight());
        EXPECT_EQ(b[i].url.getRoot(), juce::File()) << "loaded links have no root";
    }

    // the cache readers serve the pages and pictures
    RecordingProcessor viewer(cached, nullptr);
    // No rebuild is needed after this; the holder registers resolver and image provider as soon as
    // the processor is added.
    cached.addContentProcessor(&viewer);
    ASSERT_EQ(viewer.getNumLinkResolvers(), 1);
    EXPECT_TRUE(viewer.getLinkResolver(0)->getContent(MarkdownLink({}, "/intro")).contains("## Setup"));

    auto* provider = viewer.getImageProvider(0);
    const auto png = provider->getImage(MarkdownLink({}, "/images/logo.png"), 100.0f);
    ASSERT_TRUE(png.isValid());
    // The logo stays 30 pixels wide although 100 were asked for, so a small picture is not
    // enlarged. The exact colour can be compared because PNG keeps pixels without loss.
    EXPECT_EQ(png.getWidth(), 30);
    EXPECT_EQ(png.getPixelAt(5, 5), juce::Colours::blue);
    EXPECT_TRUE(provider->getImage(MarkdownLink({}, "/images/shape.svg"), 40.0f).isValid());
    EXPECT_FALSE(provider->getImage(MarkdownLink({}, "/images/none.png"), 40.0f).isValid());
}

TEST_F(DatabaseHolderTest, ABrokenCacheUsesTheGeneratorsAndAMissingOneIsFlagged)
{
    cache.createDirectory();
    TestHolder holder(root, cache);
    // Without this flag a broken cache would leave the database empty, as no generator would be
    // there to step in.
    holder.generatorsInCacheMode = true;
    holder.setForceCachedDataUsage(true);

    const char* damaged[] = {"not a zstd frame", "(\xb5/\xfd garbage"};

    for (auto* bytes : damaged)
    {
        cache.getChildFile("content.dat").replaceWithText(bytes);
        holder.rebuildDatabase();
        // The flag reports a content file that is absent, not one that cannot be read.
        EXPECT_FALSE(holder.hasNoCachedContent());
        EXPECT_EQ(holder.getDatabase().getRootItem().children.size(), 1u) << "the generators ran";
    }

    cache.getChildFile("content.dat").deleteFile();
    holder.rebuildDatabase();
    EXPECT_TRUE(holder.hasNoCachedContent());
}

TEST_F(DatabaseHolderTest, ACrawlAndARebuildOnAWorkerAndAStopThatEndsTheCrawl)
{
    TestHolder holder(root, cache);
    holder.rebuildDatabase();
    CountingListener listener;
    holder.addDatabaseListener(&listener);

    struct Worker : public juce::Thread
    {
        Worker(std::function<void()> f) : Thread("crawl"), job(std::move(f)) {}
        void run() override
        {
            job();
            // Atomic and set last, as the test's thread polls it to learn that the job has
            // returned.
            done = true;
        }

        std::function<void()> job;
        std::atomic<bool> done{false};
    };

    const auto runUntilDone = [](Worker& w)
    {
        // The main thread has to keep dispatching messages while it waits, because a rebuild on
        // the worker hands its last step over to it; a plain wait would hold that step up. The
        // loop gives up after 2000 rounds of 5 ms, about ten seconds.
        for (int i = 0; i < 2000 && !w.done; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);

        // Waits up to five seconds for the thread to end, so that a plain variable such as written
        // can be read afterwards and the captured locals outlive the job.
        w.stopThread(5000);
    };

    DatabaseCrawler crawler(holder);
    bool written = false;
    Worker crawl([&] { written = crawler.createDataFiles(cache, true); });
    crawl.startThread();
    runUntilDone(crawl);
    EXPECT_TRUE(written);
    EXPECT_TRUE(cache.getChildFile("content.dat").existsAsFile());

    // a rebuild on a worker swaps the new database in on the message thread
    Worker rebuild([&] { holder.rebuildDatabase(); });
    rebuild.startThread();
    runUntilDone(rebuild);
    // Gives messages posted at the end of the rebuild time to arrive. The listener joined after
    // the first rebuild, so it counts just the worker's.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(listener.rebuilt, 1);

    // a stop request ends the crawl at its next step
    DatabaseCrawler stopped(holder);
    std::atomic<bool> started{false};
    Worker stopping(
        [&]
        {
            started = true;
            // The thread asks itself to stop before the crawl begins, so the result does not hang
            // on timing.
            juce::Thread::getCurrentThread()->signalThreadShouldExit();
            stopped.createContentTree();
        });
    stopping.startThread();
    runUntilDone(stopping);
    EXPECT_TRUE(started);
    EXPECT_FALSE(stopped.getContentTree().isValid()) << "gave up at the lock";
}

TEST_F(DatabaseHolderTest, TheExportWritesOnePagePerItemAndEachPictureOnce)
{
    write("escape.md", "---\nkeywords: Escape\nsummary: x\n---\n# Escape\n\nText <b>& \"more\"\n\n"
                       "```xml\n<a/>\n```\n\nA [link](/intro) to the intro.\n");

    TestHolder pages(root, cache);
    writeCache(pages);

    // kept in the working folder after the run, for a person to open in a browser
    const auto target = juce::File::getCurrentWorkingDirectory().getChildFile("markdown_export");
    // Clears what an earlier run left behind, since the file list below must match exactly.
    target.deleteRecursively();
    target.getChildFile("template/header.html").create();
    target.getChildFile("template/header.html").replaceWithText("<html><body>\n");
    target.getChildFile("template/footer.html").replaceWithText("</body></html>\n");

    TestHolder cached(root, cache);
    cached.setForceCachedDataUsage(true, true);
    StringLogger logger;
    double progress = 0.0;
    EXPECT_TRUE(DatabaseCrawler::createImagesInHtmlFolder(target, cached, &logger, &progress));
    EXPECT_TRUE(DatabaseCrawler::createHtmlFilesInHtmlFolder(target, cached, &logger, &progress));
    EXPECT_TRUE(logger.messages.contains("Create HTML files"));

    auto pagesWritten = target.findChildFiles(juce::File::findFiles, true, "*.html");
    juce::StringArray names;

    // Header and footer lie in the target as input, so they are left out of the list. Backslashes
    // are turned for Windows paths, and the sort below removes the folder search's arbitrary
    // order.
    for (const auto& f : pagesWritten)
        if (!f.isAChildOf(target.getChildFile("template")))
            names.add(f.getRelativePathFrom(target).replaceCharacter('\\', '/'));

    names.sort(true);
    // A folder becomes an index.html, and the headline intro#setup gets no file of its own.
    EXPECT_EQ(names.joinIntoString(","),
              "escape.html,guide/index.html,guide/setup.html,images/index.html,index.html,intro.html")
        << "one page per item without anchor (the picture folder is a folder item)";

    const auto escaped = target.getChildFile("escape.html").loadFileAsString();
    EXPECT_TRUE(escaped.startsWith("<html><body>\n"));
    EXPECT_TRUE(escaped.endsWith("</body></html>\n"));
    EXPECT_TRUE(escaped.contains("Text &lt;b&gt;&amp; &quot;more&quot;")) << escaped;
    EXPECT_TRUE(escaped.contains("&lt;a/&gt;"));
    EXPECT_FALSE(escaped.contains("<a/>"));
    EXPECT_TRUE(escaped.contains("href=\"intro.html\"")) << "{LINK0} as the export path";

    // pictures once each, a GIF name would hold PNG bytes, an SVG its own bytes
    EXPECT_TRUE(target.getChildFile("images/logo.png").existsAsFile());
    EXPECT_EQ(target.getChildFile("images/shape.svg").loadFileAsString(),
              root.getChildFile("images/shape.svg").loadFileAsString());
    int logoWrites = 0;
    for (const auto& m : logger.messages)
        logoWrites += m.contains("Writing image file") && m.contains("logo.png") ? 1 : 0;
    EXPECT_EQ(logoWrites, 1);

    const auto toc = target.getChildFile("template/scripts/toc.json").loadFileAsString();
    // toc.json holds a script that assigns a variable, so it is checked as text, while search.json
    // is plain JSON and can be parsed.
    EXPECT_TRUE(toc.startsWith("var rootDb = {"));
    EXPECT_TRUE(toc.endsWith("};\n"));
    const auto search = juce::JSON::parse(target.getChildFile("template/scripts/search.json"));
    ASSERT_TRUE(search.isArray());
    EXPECT_GT(search.size(), 0);
}

TEST_F(DatabaseHolderTest, PagesWhoseSlugLeavesTheExportFolderAreRefused)
{
    juce::ValueTree rootNode("Item"), node("Item");
    rootNode.setProperty("URL", "/", nullptr);
    node.setProperty("URL", "/../../outside", nullptr);
    node.setProperty("LinkType", (int)MarkdownLink::MarkdownFile, nullptr);
    node.setProperty("Content", "# Out\n", nullptr);
    rootNode.addChild(node, -1, nullptr);
    // Stored as content.dat, the hand-made tree reaches the export by the normal cache path.
    ASSERT_TRUE(DatabaseCrawler::writeCompressedTree(rootNode, cache.getChildFile("content.dat")).wasOk());

    TestHolder cached(root, cache);
    cached.setForceCachedDataUsage(true, true);
    // From "site", the path "../../outside" leads to the folder that holds the temporary folder,
    // so the checks look for outside.html there and one level below it.
    const auto target = test::uniqueTempFolder("dochtml").getChildFile("site");
    StringLogger logger;

    EXPECT_FALSE(DatabaseCrawler::createHtmlFilesInHtmlFolder(target, cached, &logger, nullptr));
    EXPECT_TRUE(logger.messages.joinIntoString("\n").contains("ERROR: /../../outside"))
        << logger.messages.joinIntoString("\n");
    EXPECT_FALSE(target.getParentDirectory().getChildFile("outside.html").exists());
    EXPECT_FALSE(target.getParentDirectory().getParentDirectory().getChildFile("outside.html").exists());
    // TearDown knows just the pages and cache folders, so this one is removed here.
    target.getParentDirectory().deleteRecursively();
}

} // namespace
} // namespace runa

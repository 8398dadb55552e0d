/*
 * Drives a documentation preview over a small set of Markdown pages that the fixture writes to a
 * temporary folder and turns into a database. Each test puts its own preview on that shared holder
 * and steers it with links, keys and search strings, then compares the tree, the search popup and
 * the current link. Tree building and searching finish later on the message loop, so the tests run
 * the loop until a condition holds or for a fixed time before they check. A rebuilt database
 * replaces the tree's items, and opening a page closes the search popup, so pointers to items and
 * rows must be fetched again after either.
 */
#include "markdown/MarkdownPreview.h"

#include "markdown/DatabaseCrawler.h"
#include "markdown/MarkdownDatabaseHolder.h"
#include "tests/RenderedImage.h"
#include "tests/TemporaryFolder.h"
#include "tests/core/threads/MessageLoopHelpers.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

/** A database walked from a page folder, its pages read from there. */
struct WalkedHolder : public MarkdownDatabaseHolder
{
    // Forced use of cached data is switched off because the pages come straight from the folder;
    // the cache folder below is an empty File.
    explicit WalkedHolder(const juce::File& r) : root(r) { setForceCachedDataUsage(false); }

    juce::URL getDocumentationBaseUrl() const override { return {}; }
    void registerDocumentationProviders(MarkdownContentProcessor& p) override
    {
        p.addLinkResolver(new MarkdownParser::DefaultLinkResolver());
        p.addLinkResolver(new MarkdownParser::FileLinkResolver(root));
    }
    void registerDocumentationGenerators() override
    {
        addItemGenerator(new MarkdownDataBase::DirectoryItemGenerator(root, juce::Colour(0xff2b7fd9)));
    }
    juce::File getDocumentationCacheFolder() const override { return {}; }
    juce::File getDocumentationRootFolder() const override { return root; }

    // The link resolver, the item generator and the root folder getter all use this one folder, so
    // a link such as "/guide/setup" and the tree item for it refer to the same place.
    juce::File root;
};

class DocumentationBrowser : public ::testing::Test
{
protected:
    DocumentationBrowser() : root(test::uniqueTempFolder("browser_docs")), holder(root)
    {
        // The keywords line supplies the title that the tests later read back as tocString, for
        // example "Setup" or "Set 7".
        write("Readme.md", "---\nkeywords: Documentation\nsummary: Everything\n---\n# Documentation\n\nStart here.\n");
        write("guide/Readme.md", "---\nkeywords: Guide\nsummary: How to begin\nindex: 1\n---\n# Guide\n");
        write("guide/setup.md", "---\nkeywords: Setup\nsummary: Set the plug-in up\nweight: +30\n---\n# Setup\n\n"
                                "Install it.\n\n## Settings\n\nSet the settings, set them again.\n\n## Set audio\n\n"
                                "Choose a set of devices.\n");
        write("reference/Readme.md", "---\nkeywords: Reference\nsummary: All the parts\nindex: 2\n---\n# Reference\n");

        // Sixty pages are more than the 50 rows a search shows, so a search for "set" has to cut
        // its list. Their weights run from 0 to 59, which gives the order by weight something to
        // sort.
        for (int i = 0; i < 60; ++i)
            write("reference/set-" + juce::String(i) + ".md", "---\nkeywords: Set " + juce::String(i) +
                                                                  "\nsummary: A setting\nweight: " + juce::String(i) +
                                                                  "!\n---\n# Set " + juce::String(i) + "\n");

        // Runs after all pages are written, since the database is made by walking the folder. The
        // holder is fully constructed by now, so its overrides are the ones called.
        holder.rebuildDatabase();
    }

    ~DocumentationBrowser() override { root.deleteRecursively(); }

    void write(const juce::String& path, const juce::String& text)
    {
        const auto f = root.getChildFile(path);
        // The page's folder, such as "guide", must exist before the file can be written into it.
        f.getParentDirectory().createDirectory();
        // The null line ending keeps each "\n" as written; the default would turn them into
        // "\r\n".
        f.replaceWithText(text, false, false, nullptr);
    }

    // Must stay declared before the holder: members are initialised in this order, and the holder
    // is constructed from this folder.
    juce::File root;
    WalkedHolder holder;
};

TEST_F(DocumentationBrowser, TheTreeFollowsThePageAndSearchListsPagesByWeight)
{
    MarkdownPreview p(holder);
    p.setSize(1200, 800);
    auto& tree = p.getTreeview();

    // the first rebuild is posted; a page shown before it waits
    p.gotoLink(MarkdownLink(root, "/guide/setup"));
    EXPECT_EQ(tree.getRootItem(), nullptr);
    test::runMessageLoopUntil([&] { return tree.getRootItem() != nullptr; }, 2000);
    ASSERT_NE(tree.getRootItem(), nullptr);

    auto* top = tree.getRootItem()->getSubItem(0);
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->isOpen()) << "a single top item is opened";

    auto* selected = tree.getTreeView().getSelectedItem(0);
    ASSERT_NE(selected, nullptr) << "the pending page is selected";
    auto* selectedItem = dynamic_cast<MarkdownPreview::MarkdownDatabaseTreeview::Item*>(selected);
    EXPECT_EQ(selectedItem->getDatabaseItem().tocString, "Setup");
    EXPECT_TRUE(selected->getParentItem()->isOpen()) << "the page's branch is open";
    EXPECT_GE(tree.getPreferredWidth(), 300);

    // Return opens the selected item, whichever item was made last
    p.gotoLink(MarkdownLink(root, "/"));
    auto* setup = tree.getRootItem()->findItem(MarkdownLink(root, "/guide/setup"));
    ASSERT_NE(setup, nullptr);
    // The second argument deselects everything else first, leaving this as the one item that
    // should answer Return.
    setup->setSelected(true, true);

    // every item hears the key; the last one made is not the selected one
    auto* last = dynamic_cast<MarkdownPreview::MarkdownDatabaseTreeview::Item*>(
        tree.getRootItem()->getSubItem(0)->getSubItem(tree.getRootItem()->getSubItem(0)->getNumSubItems() - 1));
    ASSERT_NE(last, nullptr);
    ASSERT_NE(last, setup);
    const juce::KeyPress returnKey(juce::KeyPress::returnKey);
    // False means the key was not used, so that the next listener still gets it. An item that
    // answered while unselected would open the wrong page.
    EXPECT_FALSE(last->keyPressed(returnKey, &tree.getTreeView()));
    EXPECT_TRUE(setup->keyPressed(returnKey, &tree.getTreeView()));
    EXPECT_EQ(p.getCurrentLink().getUrl(), "/guide/setup");

    // search: rows by weight, at most 50, page paths with "/"
    auto& bar = p.getTopbar();
    // Opening the editor also brings up the results popup, which is why getSearchResults() is
    // expected to be non-null right after.
    bar.searchBar.showEditor();
    auto* results = p.getSearchResults();
    ASSERT_NE(results, nullptr);

    results->setSearchString("set");
    test::runMessageLoopUntil([&] { return results->getNumRows() > 0; }, 2000);
    ASSERT_EQ(results->getNumRows(), 50) << "more pages and headlines match";

    for (int i = 1; i < results->getNumRows(); ++i)
        EXPECT_GE(results->getRow(i - 1)->getItem().getWeight(), results->getRow(i)->getItem().getWeight());

    // "+30" is added to a base of 80 and gives 110, while a weight such as "59!" stands as it is,
    // so the highest numbered page has 59.
    EXPECT_EQ(results->getRow(0)->getItem().tocString, "Setup") << "80 + 30 outweighs the pinned pages";
    EXPECT_EQ(results->getNumPageMatches(), 3) << "the page shown has three places of \"set\"... in its text";
    EXPECT_LE(results->getHeight(), 382);

    test::renderOnBlack(p, "markdown_browser_search.png");

    // Text that is a page path finds that page. Only one row can match here: "set-70" would begin
    // with the same text, but the pages end at "set-59".
    results->setSearchString("/reference/set-7");
    test::runMessageLoopUntil([&] { return results->getNumRows() == 1; }, 2000);
    ASSERT_EQ(results->getNumRows(), 1);
    EXPECT_EQ(results->getRow(0)->getItem().tocString, "Set 7");

    results->getRow(0)->gotoLink();
    test::runMessageLoopFor(50);
    EXPECT_EQ(p.getSearchResults(), nullptr);
    EXPECT_EQ(p.getCurrentLink().getUrl(), "/reference/set-7");

    auto* now = dynamic_cast<MarkdownPreview::MarkdownDatabaseTreeview::Item*>(tree.getTreeView().getSelectedItem(0));
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->getDatabaseItem().tocString, "Set 7") << "the tree follows the page";

    test::renderOnBlack(p, "markdown_browser_tree.png");
}

TEST_F(DocumentationBrowser, ArrowKeysChooseSearchRowsAndReturnOpensThem)
{
    MarkdownPreview p(holder);
    p.setSize(1200, 800);
    test::runMessageLoopFor(50);

    auto& bar = p.getTopbar();
    bar.searchBar.showEditor();
    auto* editor = bar.searchBar.getCurrentTextEditor();
    ASSERT_NE(editor, nullptr);
    auto* results = p.getSearchResults();
    ASSERT_NE(results, nullptr);

    results->setSearchString("set");
    test::runMessageLoopUntil([&] { return results->getNumRows() > 0; }, 2000);
    ASSERT_EQ(results->getNumRows(), 50);

    // Calls the bar's key handler directly, so the test needs no keyboard focus. The editor is
    // captured by reference, so a later assignment to it is seen here too.
    const auto press = [&](int code, int mods = 0)
    { return bar.keyPressed(juce::KeyPress(code, juce::ModifierKeys(mods), 0), editor); };
    const auto chosen = [&] { return results->getSelectedItem(); };

    // the first step chooses row 0, then rows follow and wrap
    struct Step
    {
        int key;
        int row;
    };

    // Traced from no choice: Down 0, Down 1, Up 0, Up -1, Down 0. For -1 only the chosen row is
    // compared with getRow(-1); the hover flags are checked just for real rows.
    const Step steps[] = {{juce::KeyPress::downKey, 0},
                          {juce::KeyPress::downKey, 1},
                          {juce::KeyPress::upKey, 0},
                          {juce::KeyPress::upKey, -1},
                          {juce::KeyPress::downKey, 0}};

    for (const auto& s : steps)
    {
        EXPECT_TRUE(press(s.key));
        EXPECT_EQ(chosen(), results->getRow(s.row)) << s.row;

        for (int i = 0; i < results->getNumRows(); ++i)
            if (s.row >= 0)
            {
                // Exactly one row may be lit, so moving the choice has to clear the flag of the
                // row before.
                EXPECT_EQ(results->getRow(i)->hover, i == s.row);
            }
    }

    // walking down scrolls the chosen row into view
    for (int i = 0; i < 20; ++i)
        press(juce::KeyPress::downKey);

    auto* row = chosen();
    ASSERT_NE(row, nullptr);
    // The steps above ended on row 0, so twenty more presses of Down reach row 20.
    EXPECT_EQ(row, results->getRow(20));
    auto* vp = row->findParentComponentOfClass<juce::Viewport>();
    ASSERT_NE(vp, nullptr);
    EXPECT_TRUE(vp->getViewArea().contains(row->getBounds().getTopLeft()));
    test::renderOnBlack(p, "markdown_browser_search_keys.png");

    EXPECT_FALSE(press(juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier)) << "Shift+Down is not ours";

    // Taken before Return is pressed, because opening the row closes the popup and the row must
    // not be used afterwards.
    const auto target = row->getItem().url.getUrl();
    EXPECT_TRUE(press(juce::KeyPress::returnKey));
    test::runMessageLoopFor(50);
    EXPECT_EQ(p.getCurrentLink().getUrl(), target);
    EXPECT_EQ(p.getSearchResults(), nullptr);

    // Return on a typed page path opens it, empties the field and closes the popup
    bar.searchBar.showEditor();
    // The popup was closed and the field opened anew, so the editor is fetched again; the key
    // helper then passes on this one.
    editor = bar.searchBar.getCurrentTextEditor();
    ASSERT_NE(editor, nullptr);
    editor->setText("/guide/setup", true);
    EXPECT_TRUE(press(juce::KeyPress::returnKey));
    test::runMessageLoopFor(50);
    EXPECT_EQ(p.getCurrentLink().getUrl(), "/guide/setup");
    EXPECT_EQ(bar.searchBar.getText(), "");
    EXPECT_EQ(p.getSearchResults(), nullptr);
    EXPECT_EQ(p.getRenderer().canNavigate(true), true);
}

TEST_F(DocumentationBrowser, WorkersCrawlAndRebuildWhileThePreviewPaintsAndSearches)
{
    MarkdownPreview p(holder);
    p.setSize(1200, 800);
    test::runMessageLoopUntil([&] { return p.getTreeview().getRootItem() != nullptr; }, 2000);
    p.gotoLink(MarkdownLink(root, "/guide/setup"));

    // Runs one job on its own thread. The flag is set after the job returns, so seeing it true
    // means the job has finished; it is atomic because the message thread polls it meanwhile.
    struct Worker : public juce::Thread
    {
        explicit Worker(std::function<void()> f) : Thread("docs worker"), job(std::move(f)) {}
        void run() override
        {
            job();
            done = true;
        }

        std::function<void()> job;
        std::atomic<bool> done{false};
    };

    // Lies inside the temporary folder, so the fixture's destructor removes it as well.
    const auto cache = root.getChildFile("cache");
    DatabaseCrawler crawler(holder);
    // A plain bool is enough: the worker writes it, and the test reads it only after keepBusy has
    // waited for that thread.
    bool written = false;

    // the message thread keeps painting, searching and walking the tree meanwhile
    const auto keepBusy = [&](Worker& w)
    {
        w.startThread();
        p.getTopbar().showSearchResults();

        // Ends as soon as the job is done, or after 400 rounds of at least painting, searching and
        // about 5 ms of message loop, so a stuck job cannot hold the test forever.
        for (int i = 0; i < 400 && !w.done; ++i)
        {
            juce::Image img(juce::Image::ARGB, 1200, 800, true);
            juce::Graphics g(img);
            p.paintEntireComponent(g, false);

            if (auto* r = p.getSearchResults())
            {
                r->setSearchString(i % 2 == 0 ? "set" : "guide");
                // Called by hand so that the search for the new text runs in this round instead of
                // waiting for the timer.
                r->timerCallback();
            }

            p.getTreeview().setCurrentFile(MarkdownLink(root, i % 2 == 0 ? "/guide/setup" : "/reference"));
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        }

        // Waits up to 5 seconds for the thread to end. The jobs capture locals of the test by
        // reference, so they must be over before those go.
        w.stopThread(5000);
        EXPECT_TRUE(w.done);
    };

    Worker crawl([&] { written = crawler.createDataFiles(cache, true); });
    keepBusy(crawl);
    EXPECT_TRUE(written);

    Worker rebuild([&] { holder.rebuildDatabase(); });
    keepBusy(rebuild);
    // Gives the tree time to take up the new database on the message thread.
    test::runMessageLoopFor(50);
    EXPECT_NE(p.getTreeview().getRootItem(), nullptr) << "the tree follows the swapped-in database";
}

TEST_F(DocumentationBrowser, ARebuiltDatabaseRebuildsTheTree)
{
    MarkdownPreview p(holder);
    p.setSize(800, 600);
    auto& tree = p.getTreeview();
    test::runMessageLoopUntil([&] { return tree.getRootItem() != nullptr; }, 2000);
    // Kept only to compare addresses; after the rebuild it must not be dereferenced.
    auto* before = tree.getRootItem();
    p.gotoLink(MarkdownLink(root, "/guide/setup"));
    ASSERT_NE(tree.getTreeView().getSelectedItem(0), nullptr);

    holder.rebuildDatabase();
    test::runMessageLoopUntil([&] { return tree.getRootItem() != before; }, 2000);
    EXPECT_NE(tree.getRootItem(), before);

    // the page shown is selected again in the new tree
    auto* selected =
        dynamic_cast<MarkdownPreview::MarkdownDatabaseTreeview::Item*>(tree.getTreeView().getSelectedItem(0));
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->getDatabaseItem().tocString, "Setup");
    EXPECT_TRUE(selected->getParentItem()->isOpen());

    // the start page selects nothing
    p.gotoLink(MarkdownLink(root, "/"));
    // Emptied by hand, so that an item found selected after the rebuild could only have been
    // selected by the rebuild.
    tree.getTreeView().clearSelectedItems();
    before = tree.getRootItem();
    holder.rebuildDatabase();
    test::runMessageLoopUntil([&] { return tree.getRootItem() != before; }, 2000);
    EXPECT_EQ(tree.getTreeView().getSelectedItem(0), nullptr);

    // A fixed width takes the place of the computed one, even below the 300 pixels the tree
    // otherwise asks for in the first test.
    tree.fixedWidth = 123;
    EXPECT_EQ(tree.getPreferredWidth(), 123);
}

} // namespace
} // namespace runa

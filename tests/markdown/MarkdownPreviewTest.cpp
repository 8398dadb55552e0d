/*
 * Drives a markdown preview over a few pages written to a temporary folder and checks layout,
 * navigation, search, zoom, menus, text selection and error display. The fixture writes the pages
 * and owns the holder that resolves links to them; a test passes that holder to a preview, which
 * shows a page once a link is opened. Positions, hits and sizes are read from a laid-out page, so
 * the tests that need them set a size first. Mouse events go straight to the page, while button
 * clicks, popup searches and scrolling are finished by the message loop, which has to run before
 * the outcome is read.
 */
#include "markdown/MarkdownPreview.h"

#include "core/platform/Platform.h"
#include "markdown/MarkdownDatabaseHolder.h"
#include "markdown/MarkdownElement.h"
#include "tests/ClipboardLock.h"
#include "tests/RenderedImage.h"
#include "tests/TemporaryFolder.h"
#include "tests/core/threads/MessageLoopHelpers.h"
#include "tests/ui/data/EditorTestEvents.h"

#include <gtest/gtest.h>

#include <vector>

namespace runa
{
namespace
{

/** Pages read from a folder, as a holder without a cache gives them. */
struct FolderHolder : public MarkdownDatabaseHolder
{
    explicit FolderHolder(const juce::File& r) : root(r) {}

    juce::URL getDocumentationBaseUrl() const override { return {}; }
    void registerDocumentationProviders(MarkdownContentProcessor& p) override
    {
        p.addLinkResolver(new MarkdownParser::DefaultLinkResolver());
        p.addLinkResolver(new MarkdownParser::FileLinkResolver(root));
    }
    void registerDocumentationGenerators() override {}
    // An empty File names no folder, and that is what makes the holder report no cached content in
    // the rebuild test.
    juce::File getDocumentationCacheFolder() const override { return {}; }
    juce::File getDocumentationRootFolder() const override { return root; }

    // A copy of the fixture's path. The rebuild test changes this one, and the fixture still
    // deletes the folder it created.
    juce::File root;
};

// Gives each test a fresh folder with two linked pages and a holder reading from it. Tests add
// further pages to the same folder before they open them.
class MarkdownPreviewTest : public ::testing::Test
{
protected:
    // The holder is initialised from root, so root has to stay declared before it. Only the path
    // is needed at that point; the folder itself is created in the body.
    MarkdownPreviewTest() : root(test::uniqueTempFolder("preview_docs")), holder(root)
    {
        root.createDirectory();
        // Several tests count on this text: one link, leading to the other page, and a second
        // headline with a paragraph below it.
        root.getChildFile("index.md")
            .replaceWithText("# Welcome\n\nRead the [setup guide](/setup) first.\n\n## Next\n\nMore text.");
        root.getChildFile("setup.md").replaceWithText("# Setup\n\nInstall it.");
    }

    // Takes along whatever a test added, as extra pages and subfolders are all created below root.
    ~MarkdownPreviewTest() override { root.deleteRecursively(); }

    /** Clicks the first spot of the page where a link is. */
    static bool clickFirstLink(MarkdownPreview& p)
    {
        auto& page = p.getPage();

        // Tries a grid of points 2 px apart, row by row from the top left, and asks the renderer
        // at each whether a link lies there. The page must have a size and show its text by now,
        // or nothing is found and the result is false.
        for (int y = 0; y < page.getHeight(); y += 2)
            for (int x = 0; x < page.getWidth(); x += 2)
                if (p.getRenderer().getLinkAt({(float)x, (float)y}, page.getLocalBounds().toFloat(), {}).isValid())
                {
                    // The release alone is sent, without a press before it, and the page follows
                    // the link on that.
                    page.mouseUp(editor_test::mouseAt(page, {(float)x, (float)y}));
                    return true;
                }

        return false;
    }

    juce::File root;
    FolderHolder holder;
};

TEST_F(MarkdownPreviewTest, LayoutFollowsTheShownParts)
{
    struct Case
    {
        int parts;
        int width;
        juce::Rectangle<int> topbar, toc, viewport;
    };

    // The page area keeps 32 px free on the left and 16 on the other sides. With everything shown
    // at 600 x 600, the bar takes 46 px and the contents list 300, so the area starts at 300 + 32
    // = 332 and 46 + 16 = 62 and is 600 - 332 - 16 = 252 wide.
    const Case cases[] = {
        {0, 600, {}, {}, {32, 16, 552, 568}},
        {255, 600, {0, 0, 600, 46}, {0, 46, 300, 554}, {332, 62, 252, 522}},
        {MarkdownPreview::PartHeader, 1200, {0, 0, 1200, 46}, {}, {32, 62, 1152, 522}},
    };

    for (const auto& c : cases)
    {
        MarkdownPreview p(holder);
        p.setShownParts(c.parts);
        p.setSize(c.width, 600);

        EXPECT_EQ(p.getTopbarArea(), c.topbar) << c.parts;
        EXPECT_EQ(p.getTocArea(), c.toc) << c.parts;
        EXPECT_EQ(p.getPageArea(), c.viewport) << c.parts;

        // The page is 13 px narrower than its view and never wider than 800 at normal zoom: 552
        // gives 539 and 252 gives 239, but 1152 would give 1139 and is cut to 800.
        const int expectedPageWidth = juce::jmin(800, c.viewport.getWidth() - 13);
        EXPECT_EQ(p.getPage().getWidth(), expectedPageWidth) << c.parts;
    }
}

TEST_F(MarkdownPreviewTest, TopbarButtonsFollowTheShownParts)
{
    // One preview serves all cases, so a button shown by one case must also disappear again when
    // the next one leaves it out.
    MarkdownPreview p(holder);
    p.setSize(800, 400);

    struct Case
    {
        int parts;
        bool toc, back, light, edit, search;
    };

    const Case cases[] = {
        {0xCE, true, true, true, true, true},
        {0x48, true, false, false, true, false},
        {MarkdownPreview::PartHeader, false, false, true, false, false},
    };

    for (const auto& c : cases)
    {
        p.setShownParts(c.parts);
        auto& bar = p.getTopbar();
        // JUCE calls this by itself only when the size changes. The preview stays at 800 x 400
        // here, so the bar is laid out by hand before its buttons are read.
        bar.resized();

        EXPECT_FALSE(bar.homeButton.isVisible());
        EXPECT_EQ(bar.tocButton.isVisible(), c.toc) << c.parts;
        EXPECT_EQ(bar.backButton.isVisible(), c.back) << c.parts;
        EXPECT_EQ(bar.forwardButton.isVisible(), c.back) << c.parts;
        EXPECT_EQ(bar.lightSchemeButton.isVisible(), c.light) << c.parts;
        EXPECT_EQ(bar.editButton.isVisible(), c.edit) << c.parts;
        EXPECT_EQ(bar.searchBar.isVisible(), c.search) << c.parts;
        EXPECT_EQ(bar.selectButton.getWidth(), 22) << "a 46 px square less 12 on each side";
    }
}

TEST_F(MarkdownPreviewTest, PagesAreFollowedAndTheHistoryWalked)
{
    MarkdownPreview p(holder);
    p.setSize(700, 500);
    p.gotoLink(MarkdownLink(root, "/index"));
    EXPECT_TRUE(p.getRenderer().getText().startsWith("# Welcome"));

    ASSERT_TRUE(clickFirstLink(p));
    EXPECT_EQ(p.getCurrentLink().getUrl(), "/setup");
    EXPECT_EQ(p.getRenderer().getText(), "# Setup\n\nInstall it.");
    EXPECT_LT(p.getPage().getHeight(), 200) << "the page takes the new text's height";

    // triggerClick only posts the click as a message; without the loop run after it, the link
    // would still be /setup.
    p.getTopbar().backButton.triggerClick();
    test::runMessageLoopFor(50);
    EXPECT_EQ(p.getCurrentLink().getUrl(), "/index");

    p.getTopbar().forwardButton.triggerClick();
    test::runMessageLoopFor(50);
    EXPECT_EQ(p.getCurrentLink().getUrl(), "/setup");

    // a page path typed into the search field
    p.getTopbar().searchBar.setText("/index", juce::sendNotificationSync);
    // No message loop is needed here, since the field was told to notify synchronously. The field
    // is emptied once its text was taken as a page path.
    EXPECT_EQ(p.getCurrentLink().getUrl(), "/index");
    EXPECT_EQ(p.getTopbar().searchBar.getText(), "");

    p.gotoLink(MarkdownLink(root, "/nothing-here"));
    // A link without a page behind it is no parse error: the message itself becomes the text of
    // the page.
    EXPECT_EQ(p.getRenderer().getText(), "Can't resolve link /nothing-here");
}

TEST_F(MarkdownPreviewTest, AnchorsScrollTheView)
{
    // Sixty paragraphs push the last headline well below the 300 px of the preview, so that
    // reaching it needs scrolling.
    root.getChildFile("long.md").replaceWithText(
        "# Top\n\n" + juce::String::repeatedString("Some words in a line.\n\n", 60) + "## Far Down\n\nend");

    MarkdownPreview p(holder);
    p.setShownParts(0);
    p.setSize(600, 300);
    p.gotoLink(MarkdownLink(root, "/long#far-down"));
    test::runMessageLoopFor(50);

    const auto anchorY = p.getRenderer().getAnchorY("#far-down");
    ASSERT_GT(anchorY, 300.0f);
    // The view can't scroll past the end of the page. With little text after the headline, the
    // position stops at page height less view height when the anchor lies further down than that.
    EXPECT_EQ(p.getViewport().getViewPositionY(),
              juce::jmin(juce::roundToInt(anchorY), p.getPage().getHeight() - p.getViewport().getHeight()));
}

TEST_F(MarkdownPreviewTest, SearchStepsThroughThePlacesOnThePage)
{
    // The word occurs once above the second headline, once below it and once in the code block.
    // APPLE in capitals must not count, which leaves 3.
    root.getChildFile("fruit.md")
        .replaceWithText("# Fruit\n\nAn apple a day.\n\n## Kinds\n\nGreen apple, red APPLE\n\n```\napple()\n```");

    MarkdownPreview p(holder);
    p.setSize(700, 400);
    p.gotoLink(MarkdownLink(root, "/fruit"));

    auto& renderer = p.getRenderer();
    const auto hitList = renderer.searchInContent("apple");
    // Copied to a vector so that the steps below can compare the highlight with a hit by its
    // index.
    const std::vector<juce::Rectangle<float>> hits(hitList.begin(), hitList.end());
    ASSERT_EQ(hits.size(), 3u) << "case-sensitive, the code block too";
    EXPECT_LT(hits[0].getY(), renderer.getAnchorY("#kinds"));
    EXPECT_GT(hits[1].getY(), renderer.getAnchorY("#kinds"));
    EXPECT_GT(hits[2].getY(), hits[1].getBottom());
    EXPECT_TRUE(renderer.searchInContent("pear").isEmpty());

    auto& bar = p.getTopbar();
    bar.searchBar.showEditor();
    auto* editor = bar.searchBar.getCurrentTextEditor();
    ASSERT_NE(editor, nullptr);
    auto* results = p.getSearchResults();
    ASSERT_NE(results, nullptr) << "the editor opens the popup";
    EXPECT_EQ(results->getY(), bar.searchBar.getBottom());

    editor->setText("apple", true);
    // The matches arrive later through the message loop. The wait ends after 2000 ms in any case,
    // so the count is checked again afterwards.
    test::runMessageLoopUntil([&] { return results->getNumPageMatches() > 0; }, 2000);
    ASSERT_EQ(results->getNumPageMatches(), 3);
    EXPECT_EQ(results->getHeight(), 52);

    struct Step
    {
        juce::Button& button;
        int index;
    };

    // The first step forward lands on the first hit, not the second. Going back from index 0 wraps
    // round to the last of the three, index 2.
    for (const auto& step : {Step{results->nextButton, 0}, Step{results->nextButton, 1}, Step{results->prevButton, 0},
                             Step{results->prevButton, 2}})
    {
        step.button.triggerClick();
        test::runMessageLoopFor(20);
        EXPECT_EQ(results->getPageMatchIndex(), step.index);
        // The label counts from 1 while the index counts from 0, so index 2 reads 3/3.
        EXPECT_EQ(results->pageLabel.getText(), "Search in current page:" + juce::String(step.index + 1) + "/3");
        EXPECT_EQ(p.getPage().getHighlightArea(), hits[step.index]);
    }

    test::renderOnBlack(p, "markdown_preview_search.png");

    // the buttons took the focus, which closed the field's editor
    results->setSearchString("pear");
    test::runMessageLoopUntil([&] { return results->getNumPageMatches() == 0; }, 2000);
    EXPECT_EQ(results->pageLabel.getText(), "No matches");
    EXPECT_FALSE(results->pageLabel.isVisible());

    // a click on the page closes the popup
    p.getPage().mouseDown(editor_test::mouseAt(p.getPage(), {5.0f, 5.0f}));
    EXPECT_EQ(p.getSearchResults(), nullptr);
}

TEST_F(MarkdownPreviewTest, ZoomAndNightModeChangeTheStyle)
{
    MarkdownPreview p(holder);
    p.setSize(700, 500);
    auto& page = p.getPage();

    struct Case
    {
        float zoom, expected;
    };

    // The factor is held between 0.5 and 3: 5 becomes 3 and 0.1 becomes 0.5. The font follows the
    // limited value, so the sizes are 36, 54 and 9.
    for (const auto& c : {Case{2.0f, 2.0f}, Case{5.0f, 3.0f}, Case{0.1f, 0.5f}})
    {
        page.setZoomFactor(c.zoom);
        EXPECT_EQ(page.getZoomFactor(), c.expected);
        EXPECT_EQ(p.getStyleData().fontSize, 18.0f * c.expected);
    }

    p.getTopbar().lightSchemeButton.triggerClick();
    test::runMessageLoopFor(50);
    EXPECT_EQ(p.getStyleData().backgroundColour, juce::Colour(0xffeeeeee));
}

/** A host that edits pages: the editing entries are offered and its hook calls kept. */
struct EditingPreview : public MarkdownPreview
{
    // The flag is set once the base constructor is done, so it takes effect for menus made later.
    explicit EditingPreview(MarkdownDatabaseHolder& h, bool editing) : MarkdownPreview(h) { editingEnabled = editing; }

    void editCurrentPage(const MarkdownLink& link, bool exact) override
    {
        // Writes one entry per call: the full link, with " exact" after it when that flag is set.
        // An empty link therefore leaves just " exact".
        edits.add(link.toString(MarkdownLink::Format::Full) + (exact ? " exact" : ""));
    }

    juce::StringArray edits;
};

// Lists a menu's item IDs in order, with -1 for a section header; other entries with ID 0 are left
// out. The enabled states are appended to the array passed in, and headers add none, so the two
// lists share indexes only up to the first header.
juce::Array<int> menuIds(const juce::PopupMenu& m, juce::Array<bool>* enabled = nullptr)
{
    juce::Array<int> ids;

    for (juce::PopupMenu::MenuItemIterator it(m); it.next();)
    {
        if (it.getItem().isSectionHeader)
            ids.add(-1);
        else if (it.getItem().itemID != 0)
        {
            ids.add(it.getItem().itemID);

            if (enabled != nullptr)
                enabled->add(it.getItem().isEnabled);
        }
    }

    return ids;
}

TEST_F(MarkdownPreviewTest, MenusOfferTheEditingEntriesOnlyWhenEditing)
{
    struct Case
    {
        bool editing;
        juce::Array<int> page;
    };

    // The first three entries are there in both modes. Editing adds a section header, seen as -1,
    // and four more entries behind it.
    const Case cases[] = {
        {false, {1, 2, 1002}},
        {true, {1, 2, 1002, -1, 1000, 1001, 1003, 1004}},
    };

    for (const auto& c : cases)
    {
        EditingPreview p(holder, c.editing);
        p.setSize(700, 500);
        juce::Array<bool> fresh;
        menuIds(p.getPage().createContextMenu(), &fresh);
        EXPECT_FALSE(fresh[0]) << "nothing to go back to";
        p.gotoLink(MarkdownLink(root, "/index"));

        juce::Array<bool> enabled;
        EXPECT_EQ(menuIds(p.getPage().createContextMenu(), &enabled), c.page) << c.editing;

        ASSERT_TRUE(clickFirstLink(p));
        // menuIds appends, so without this the checks below would read the states from before the
        // click.
        enabled.clear();
        menuIds(p.getPage().createContextMenu(), &enabled);
        // Index 0 is item 1, for going back, and index 1 is item 2, for going forward. After one
        // followed link there is a page behind and none ahead.
        EXPECT_TRUE(enabled[0]);
        EXPECT_FALSE(enabled[1]);
    }

    EditingPreview p(holder, true);
    p.setSize(700, 500);
    p.gotoLink(MarkdownLink(root, "/index"));
    auto& page = p.getPage();
    const auto nextY = p.getRenderer().getAnchorY("#next");
    ASSERT_GT(nextY, 0.0f);

    // A point 5 px below the start of the headline belongs to that headline, so its anchor is
    // added to the page's link.
    EXPECT_EQ(page.getContextMenuLink(nextY + 5.0f).toString(MarkdownLink::Format::Full), "/index#next");
    EXPECT_EQ(page.getContextMenuLink(0.0f).getAnchor(), "") << "no headline above the first";

    page.performContextMenuResult(1000, page.getContextMenuLink(nextY + 5.0f));
    page.performContextMenuResult(1004, {});
    // Item 1000 passes the link under the mouse without the exact flag; item 1004 sets the flag,
    // here with an empty link.
    EXPECT_EQ(p.edits, juce::StringArray({"/index#next", " exact"}));
}

TEST_F(MarkdownPreviewTest, EditingEntriesCopyLinksAndShowFiles)
{
    // The system clipboard is shared by the whole machine, so the lock is held until the test
    // ends.
    const runa::test::ClipboardLock clipboard;
    root.getChildFile("guide").createDirectory();
    root.getChildFile("guide/Readme.md").replaceWithText("---\nkeywords: Getting Going\n---\n# Guide\n");

    juce::Array<juce::File> shown;
    // The handler holds a reference to the local array and outlives this scope unless it is
    // removed, hence the reset at the end of the test.
    Platform::setRevealHandler(
        [&shown](const juce::File& f)
        {
            shown.add(f);
            return true;
        });

    EditingPreview p(holder, true);

    struct Case
    {
        int result;
        const char* link;
        bool handled;
        const char* clipboard;
        juce::File shown;
    };

    // Item 1001 makes a markdown link titled with the page's keywords, and 1002 copies the link
    // whole, size suffix included. Item 1003 shows the folder itself for /guide, not the Readme.md
    // in it, and the file for /setup. A missing page and an unknown ID are reported as not
    // handled. A null clipboard text means that nothing may be copied.
    const Case cases[] = {
        {1001, "/guide#intro", true, "[Getting Going](/guide#intro)", {}},
        {1002, "/setup#install:200px", true, "/setup#install:200px", {}},
        {1003, "/guide", true, nullptr, root.getChildFile("guide")},
        {1003, "/setup", true, nullptr, root.getChildFile("setup.md")},
        {1003, "/missing", false, nullptr, {}},
        {7, "/setup", false, nullptr, {}},
    };

    for (const auto& c : cases)
    {
        // Both are reset for each case, so text or files left by the case before can't pass for a
        // result.
        juce::SystemClipboard::copyTextToClipboard("before");
        shown.clear();

        EXPECT_EQ(p.performPopupMenuForEditingIcons(c.result, MarkdownLink(root, c.link)), c.handled) << c.result;
        EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), c.clipboard != nullptr ? c.clipboard : "before")
            << c.result << " " << c.link;

        if (c.shown != juce::File())
            EXPECT_EQ(shown, juce::Array<juce::File>({c.shown})) << c.link;
        else
            EXPECT_TRUE(shown.isEmpty()) << c.link;
    }

    Platform::setRevealHandler({});
}

TEST_F(MarkdownPreviewTest, SelectModeSelectsTextForTheClipboard)
{
    const runa::test::ClipboardLock clipboard;
    MarkdownPreview p(holder);
    p.setShownParts(0);
    p.setSize(700, 500);
    p.gotoLink(MarkdownLink(root, "/index"));
    auto& page = p.getPage();
    const juce::KeyPress copy('c', juce::ModifierKeys::commandModifier, 0);

    // Presses at (10, 2) and drags to x 300 without releasing, so the band is still there to be
    // looked at. The last argument tells the drag where it began.
    const auto dragFromTop = [&page](float y)
    {
        page.mouseDown(editor_test::mouseAt(page, {10.0f, 2.0f}));
        page.mouseDrag(editor_test::mouseAt(page, {300.0f, y}, editor_test::leftButton, {10.0f, 2.0f}));
    };

    // dragging scrolls until select mode is on
    dragFromTop(40.0f);
    EXPECT_TRUE(page.getSelectionArea().isEmpty());
    juce::SystemClipboard::copyTextToClipboard("kept");
    // The key is taken as handled even with nothing selected; it just leaves the clipboard alone.
    EXPECT_TRUE(p.keyPressed(copy));
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), "kept") << "nothing selected";

    p.getTopbar().selectButton.triggerClick();
    test::runMessageLoopFor(20);
    ASSERT_TRUE(page.isSelectMode());
    EXPECT_EQ(p.getViewport().getScrollOnDragMode(), juce::Viewport::ScrollOnDragMode::never);

    dragFromTop(40.0f);
    // From (10, 2) to (300, 40) makes a band 290 wide and 38 high, enough to reach the headline
    // but not the last paragraph.
    EXPECT_EQ(page.getSelectionArea(), juce::Rectangle<int>(10, 2, 290, 38));
    test::renderOnBlack(p, "markdown_preview_selection.png");

    page.mouseUp(editor_test::mouseAt(page, {300.0f, 40.0f}, editor_test::leftButton, {10.0f, 2.0f}));
    EXPECT_TRUE(page.getSelectionArea().isEmpty()) << "the band goes, the selected text stays";
    EXPECT_EQ(p.getCurrentLink().getUrl(), "/index") << "a drag follows no link";

    EXPECT_TRUE(p.keyPressed(copy));
    const auto copied = juce::SystemClipboard::getTextFromClipboard();
    EXPECT_TRUE(copied.contains("Welcome")) << copied;
    EXPECT_FALSE(copied.contains("More text")) << copied;
}

TEST_F(MarkdownPreviewTest, AParseErrorShowsUntilAPageParses)
{
    MarkdownPreview p(holder);
    p.setShownParts(0);
    p.setSize(700, 500);
    auto& page = p.getPage();
    EXPECT_EQ(page.getErrorMessage(), "") << "a fresh preview shows a blank page";

    // The second line of a table may hold no letters, so the x stops the parser.
    p.setNewText("| A |\n|-x-|\n| 1 |", true);
    EXPECT_EQ(page.getErrorMessage(), "Table lines illegal text: -x-");

    const auto img = test::renderOnBlack(p, "markdown_preview_error.png");
    const auto centre = p.getPageArea().getCentre();
    int white = 0;

    // Counts bright pixels in a strip 20 px high across the middle of the page area, which is
    // where the message is drawn.
    for (int y = centre.y - 10; y < centre.y + 10; ++y)
        for (int x = p.getPageArea().getX(); x < p.getPageArea().getRight(); ++x)
            white += img.getPixelAt(x, y).getBrightness() > 0.9f ? 1 : 0;

    EXPECT_GT(white, 30) << "the error text in the middle of the view";

    p.gotoLink(MarkdownLink(root, "/setup"));
    EXPECT_EQ(page.getErrorMessage(), "");
}

TEST_F(MarkdownPreviewTest, ZoomKeepsTheLineAtTheTop)
{
    root.getChildFile("long.md").replaceWithText(
        "# Top\n\n" + juce::String::repeatedString("Some words in a line that wraps when the page is narrow.\n\n", 80));

    MarkdownPreview p(holder);
    p.setShownParts(0);
    p.setSize(900, 400);
    p.gotoLink(MarkdownLink(root, "/long"));
    // Lets the messages left by opening the page run first, so that none of them moves the view
    // after it is set below.
    test::runMessageLoopFor(20);
    p.getViewport().setViewPosition(0, 1500);

    auto& renderer = p.getRenderer();
    // The line is compared rather than the y position, because another zoom wraps the text anew
    // and moves each line. It is read once, so the second zoom must still hold the line from
    // before the first.
    const auto line = renderer.getLineNumberForY((float)p.getViewport().getViewPositionY());
    ASSERT_GT(line, 10);

    for (const float zoom : {2.0f, 0.7f})
    {
        p.getPage().setZoomFactor(zoom);
        test::runMessageLoopFor(50);
        EXPECT_NEAR(renderer.getLineNumberForY((float)p.getViewport().getViewPositionY()), line, 1) << zoom;
        // The 800 px limit grows with the zoom, but the view still bounds it. The view is 900 - 32
        // - 16 = 852 wide, so zoom 2 gives 839 instead of 1600, and zoom 0.7 gives 560.
        EXPECT_EQ(p.getPage().getWidth(), juce::jmin(juce::roundToInt(zoom * 800.0f), p.getViewport().getWidth() - 13));
    }
}

TEST_F(MarkdownPreviewTest, ARebuildReadsTheRootAgainAndAsksForAMissingCache)
{
    // Counts the requests for a rebuild instead of acting on them.
    struct Host : public MarkdownPreview
    {
        using MarkdownPreview::MarkdownPreview;
        void requestRebuild() override { ++requests; }
        int requests = 0;
    };

    Host p(holder);
    const auto other = root.getChildFile("other");
    ASSERT_TRUE(other.createDirectory());
    // The new root and the demand for cached data have to be in place before the rebuild, which is
    // when the holder is read again.
    holder.root = other;
    holder.setForceCachedDataUsage(true);
    holder.rebuildDatabase();
    test::runMessageLoopUntil([&] { return p.getRootDirectory() == other; }, 2000);

    EXPECT_EQ(p.getRootDirectory(), other);
    ASSERT_TRUE(holder.hasNoCachedContent()) << "no cache folder";
    test::runMessageLoopFor(50);
    // Exactly one request is expected; the extra 50 ms would let a repeated one show up.
    EXPECT_EQ(p.requests, 1);
}

TEST_F(MarkdownPreviewTest, Picture)
{
    MarkdownPreview p(holder);
    p.setShownParts(0xCE);
    p.setSize(700, 400);
    p.gotoLink(MarkdownLink(root, "/index"));

    const auto img = test::renderOnBlack(p, "markdown_preview.png");
    const auto page = p.getPageArea();
    int headline = 0;

    // Only pixels with exactly the headline colour count, so the blended edges of the letters are
    // left out. The first 60 rows of the page area are enough to meet the headline.
    for (int y = page.getY(); y < page.getY() + 60; ++y)
        for (int x = page.getX(); x < page.getRight(); ++x)
            headline += img.getPixelAt(x, y) == juce::Colour(0xff90ffb1) ? 1 : 0;

    EXPECT_GT(headline, 20);
    EXPECT_EQ(img.getPixelAt(5, 5), juce::Colour(0xff444444)) << "the top bar";
}

} // namespace
} // namespace runa

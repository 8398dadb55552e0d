#include "markdown/MarkdownPreview.h"

#include "markdown/MarkdownDatabaseHolder.h"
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
    juce::File getDocumentationCacheFolder() const override { return {}; }
    juce::File getDocumentationRootFolder() const override { return root; }

    juce::File root;
};

class MarkdownPreviewTest : public ::testing::Test
{
protected:
    MarkdownPreviewTest() : root(test::uniqueTempFolder("preview_docs")), holder(root)
    {
        root.createDirectory();
        root.getChildFile("index.md")
            .replaceWithText("# Welcome\n\nRead the [setup guide](/setup) first.\n\n## Next\n\nMore text.");
        root.getChildFile("setup.md").replaceWithText("# Setup\n\nInstall it.");
    }

    ~MarkdownPreviewTest() override { root.deleteRecursively(); }

    /** Clicks the first spot of the page where a link is. */
    static bool clickFirstLink(MarkdownPreview& p)
    {
        auto& page = p.getPage();

        for (int y = 0; y < page.getHeight(); y += 2)
            for (int x = 0; x < page.getWidth(); x += 2)
                if (p.getRenderer().getLinkAt({(float)x, (float)y}, page.getLocalBounds().toFloat(), {}).isValid())
                {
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

        const int expectedPageWidth = juce::jmin(800, c.viewport.getWidth() - 13);
        EXPECT_EQ(p.getPage().getWidth(), expectedPageWidth) << c.parts;
    }
}

TEST_F(MarkdownPreviewTest, TopbarButtonsFollowTheShownParts)
{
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

    p.getTopbar().backButton.triggerClick();
    test::runMessageLoopFor(50);
    EXPECT_EQ(p.getCurrentLink().getUrl(), "/index");

    p.getTopbar().forwardButton.triggerClick();
    test::runMessageLoopFor(50);
    EXPECT_EQ(p.getCurrentLink().getUrl(), "/setup");

    // a page path typed into the search field
    p.getTopbar().searchBar.setText("/index", juce::sendNotificationSync);
    EXPECT_EQ(p.getCurrentLink().getUrl(), "/index");
    EXPECT_EQ(p.getTopbar().searchBar.getText(), "");

    p.gotoLink(MarkdownLink(root, "/nothing-here"));
    EXPECT_EQ(p.getRenderer().getText(), "Can't resolve link /nothing-here");
}

TEST_F(MarkdownPreviewTest, AnchorsScrollTheView)
{
    root.getChildFile("long.md").replaceWithText(
        "# Top\n\n" + juce::String::repeatedString("Some words in a line.\n\n", 60) + "## Far Down\n\nend");

    MarkdownPreview p(holder);
    p.setShownParts(0);
    p.setSize(600, 300);
    p.gotoLink(MarkdownLink(root, "/long#far-down"));
    test::runMessageLoopFor(50);

    const auto anchorY = p.getRenderer().getAnchorY("#far-down");
    ASSERT_GT(anchorY, 300.0f);
    EXPECT_EQ(p.getViewport().getViewPositionY(),
              juce::jmin(juce::roundToInt(anchorY), p.getPage().getHeight() - p.getViewport().getHeight()));
}

TEST_F(MarkdownPreviewTest, SearchStepsThroughThePlacesOnThePage)
{
    root.getChildFile("fruit.md")
        .replaceWithText("# Fruit\n\nAn apple a day.\n\n## Kinds\n\nGreen apple, red APPLE\n\n```\napple()\n```");

    MarkdownPreview p(holder);
    p.setSize(700, 400);
    p.gotoLink(MarkdownLink(root, "/fruit"));

    auto& renderer = p.getRenderer();
    const auto hitList = renderer.searchInContent("apple");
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
    test::runMessageLoopUntil([&] { return results->getNumPageMatches() > 0; }, 2000);
    ASSERT_EQ(results->getNumPageMatches(), 3);
    EXPECT_EQ(results->getHeight(), 52);

    struct Step
    {
        juce::Button& button;
        int index;
    };

    for (const auto& step : {Step{results->nextButton, 0}, Step{results->nextButton, 1}, Step{results->prevButton, 0},
                             Step{results->prevButton, 2}})
    {
        step.button.triggerClick();
        test::runMessageLoopFor(20);
        EXPECT_EQ(results->getPageMatchIndex(), step.index);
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

TEST_F(MarkdownPreviewTest, Picture)
{
    MarkdownPreview p(holder);
    p.setShownParts(0xCE);
    p.setSize(700, 400);
    p.gotoLink(MarkdownLink(root, "/index"));

    const auto img = test::renderOnBlack(p, "markdown_preview.png");
    const auto page = p.getPageArea();
    int headline = 0;

    for (int y = page.getY(); y < page.getY() + 60; ++y)
        for (int x = page.getX(); x < page.getRight(); ++x)
            headline += img.getPixelAt(x, y) == juce::Colour(0xff90ffb1) ? 1 : 0;

    EXPECT_GT(headline, 20);
    EXPECT_EQ(img.getPixelAt(5, 5), juce::Colour(0xff444444)) << "the top bar";
}

} // namespace
} // namespace runa

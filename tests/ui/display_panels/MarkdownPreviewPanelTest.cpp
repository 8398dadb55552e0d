/*
 * Checks how the preview panel turns its JSON layout into a markdown preview. The fixture creates
 * the panel by name in a tile, feeds it the JSON and lays the tile out; the tests then read the
 * preview, the controller's documentation holder and the layout written back. They cover which
 * parts are shown, which keys are saved, when a database rebuild or an update from a server is
 * started, and what a second read of the layout still changes.
 */
#include "ui/display_panels/MarkdownPreviewPanel.h"

#include "markdown/ProjectDocDatabaseHolder.h"
#include "markdown/RunaMarkdownPreview.h"
#include "ui/floating_tiles/FloatingTile.h"

#include "tests/modules/synth/TestMasterChain.h"
#include "tests/ui/laf/LookPictures.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

/** A tile of 400 by 300 showing the panel read from the JSON. */
struct PanelFixture
{
    explicit PanelFixture(const juce::String& json) : tile(&mc, nullptr, {})
    {
        tile.setSize(400, 300);
        tile.setNewContent("MarkdownPanel");
        panel = dynamic_cast<MarkdownPreviewPanel*>(tile.getCurrentPanel());

        if (panel != nullptr)
            panel->fromDynamicObject(juce::JSON::parse(json));

        // The tile already has its size, so nothing else would trigger a layout after the JSON is
        // read. Without this call, areas that depend on the JSON could be stale.
        tile.resized();
    }

    /** Rebuilds the panel asked for; the controller rebuilds once when it makes the holder. */
    int rebuilds() { return mc.getProjectDocHolder()->getNumRebuildRequests() - 1; }

    test::MasterChainController mc;
    FloatingTile tile;
    MarkdownPreviewPanel* panel = nullptr;
};

TEST(MarkdownPreviewPanelTest, ViewOptionsFollowTheFlags)
{
    struct Case
    {
        const char* json;
        int options;
    };

    // Starting from 0xCE, turning search off clears 0x04 (0xCA), back clears 0x02 and the table of
    // contents clears 0x40. The bit 0x80 goes only when search and back are both off: 0xCE - 0x04
    // - 0x02 - 0x80 = 0x48. The bit 0x08 stays in every case.
    const Case cases[] = {
        {"{}", 0xCE},
        {R"({"ShowSearch": false, "ShowBack": false})", 0x48},
        {R"({"ShowSearch": false})", 0xCA},
        {R"({"ShowBack": false, "ShowToc": false})", 0x8C},
        {R"({"ShowSearch": false, "ShowBack": false, "ShowToc": false})", 0x08},
    };

    for (const auto& c : cases)
    {
        PanelFixture f(c.json);
        ASSERT_NE(f.panel, nullptr);
        ASSERT_NE(f.panel->getPreview(), nullptr) << c.json;
        EXPECT_EQ(f.panel->getViewOptions(), c.options) << c.json;
        EXPECT_EQ(f.panel->getPreview()->getShownParts(), c.options) << c.json;

        const bool header = (c.options & MarkdownPreview::PartHeader) != 0;
        EXPECT_EQ(f.panel->getPreview()->getTopbarArea().isEmpty(), !header) << c.json;
    }
}

TEST(MarkdownPreviewPanelTest, AnEmptyLayoutOpensTheDocumentationRootAndWritesNoOwnKeys)
{
    PanelFixture f("{}");
    auto* preview = f.panel->getPreview();
    ASSERT_NE(preview, nullptr);

    // A width of -1 means that the layout fixed none, and the area then falls back to the default
    // width.
    EXPECT_EQ(preview->getTocWidth(), -1);
    EXPECT_EQ(preview->getTocArea().getWidth(), MarkdownPreview::defaultTocWidth);
    EXPECT_EQ(preview->getCurrentLink().getUrl(), "/");
    EXPECT_EQ(f.rebuilds(), 1);
    EXPECT_EQ(preview->getTocBackgroundColour(), juce::Colour(0xff222222));

    const auto written = f.panel->toDynamicObject();

    // Properties still at their defaults are left out of the saved layout, so a key appears only
    // once its value differs, as the changed panel below shows.
    for (int i = MarkdownPreviewPanel::ShowToc; i < MarkdownPreviewPanel::numPanelProperties; ++i)
    {
        const auto key = f.panel->getDefaultablePropertyId(i);
        EXPECT_FALSE(written.hasProperty(key)) << key.toString();
    }

    EXPECT_EQ(f.panel->getNumDefaultableProperties(), 15);

    PanelFixture changed(R"({"ShowToc": false, "StartURL": "/intro", "CustomContent": "x"})");
    const auto back = changed.panel->toDynamicObject();
    EXPECT_FALSE((bool)back["ShowToc"]);
    EXPECT_EQ(back["StartURL"].toString(), "/intro");
    EXPECT_FALSE(back.hasProperty("ShowSearch"));
}

TEST(MarkdownPreviewPanelTest, CustomContentIsShownWithoutRebuildingTheDatabase)
{
    PanelFixture f(R"({"CustomContent": "# Hello", "FixTocWidth": 120, "StartURL": "/nowhere"})");
    auto* preview = f.panel->getPreview();
    ASSERT_NE(preview, nullptr);
    // Given content needs no documentation database, so no rebuild is asked for even though a
    // start URL is set. The empty layout above asks for one.
    EXPECT_EQ(f.rebuilds(), 0);
    EXPECT_EQ(preview->getTocArea().getWidth(), 120);

    const auto img = f.tile.createComponentSnapshot(f.tile.getLocalBounds(), true, 1.0f);
    writePicture(img, "markdown-preview-panel.png");

    // The page area is relative to the preview, so the preview's position is added before the
    // pixels of the tile's picture are read.
    const auto page = preview->getPageArea() + preview->getPosition();
    int headline = 0;

    // Counts pixels close to the headline colour instead of comparing them exactly, since the
    // smoothed edges of the letters blend with the background.
    for (int y = page.getY(); y < page.getBottom(); ++y)
        for (int x = page.getX(); x < page.getRight(); ++x)
            headline += coloursNear(img.getPixelAt(x, y), juce::Colour(0xff90ffb1), 40);

    EXPECT_GT(headline, 20) << "the headline in its colour";
}

TEST(MarkdownPreviewPanelTest, LaterReadsChangeTheStyleButNotThePreview)
{
    PanelFixture f(R"({"CustomContent": "text", "ColourData": {"bgColour": "ff112233"}})");
    auto* preview = f.panel->getPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->getStyleData().backgroundColour, juce::Colour(0xff112233));

    // The second read changes the panel's own style, while the existing preview keeps the colour
    // and parts it was made with. Had the flag been applied, the parts would be 0xCE - 0x40 =
    // 0x8E.
    f.panel->fromDynamicObject(juce::JSON::parse(R"({"ColourData": {"bgColour": "ff445566"}, "ShowToc": false})"));
    EXPECT_EQ(f.panel->getPreview(), preview) << "made once";
    EXPECT_EQ(f.panel->getStyle().backgroundColour, juce::Colour(0xff445566));
    EXPECT_EQ(preview->getStyleData().backgroundColour, juce::Colour(0xff112233));
    EXPECT_EQ(preview->getShownParts(), 0xCE);

    // the controller knows the view while it lives
    EXPECT_EQ(f.mc.getCurrentMarkdownPreview(), preview);
    f.tile.setNewContent("Empty");
    EXPECT_EQ(f.mc.getCurrentMarkdownPreview(), nullptr);
}

TEST(MarkdownPreviewPanelTest, OnlyAWebAddressStartsADocumentationUpdate)
{
    struct Case
    {
        const char* url;
        int updates;
    };

    const Case cases[] = {{"", 0}, {"not an address", 0}, {"http://127.0.0.1:9/", 1}};

    for (const auto& c : cases)
    {
        // Building the layout as an object and printing it leaves quoting and escaping to the JSON
        // writer. The custom content keeps the documentation database out of the test.
        juce::var data(new juce::DynamicObject());
        data.getDynamicObject()->setProperty("ServerUpdateURL", c.url);
        data.getDynamicObject()->setProperty("CustomContent", "x");
        PanelFixture f(juce::JSON::toString(data));
        EXPECT_EQ(f.mc.getProjectDocHolder()->getNumUpdatesStarted(), c.updates) << c.url;
    }
}

} // namespace
} // namespace runa

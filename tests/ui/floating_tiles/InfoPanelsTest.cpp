/*
 * Checks the small information panels through a real tile: a test lets the tile create the panel
 * from its type id, feeds it a layout parsed from JSON, then reads back its state, its bounds or
 * the object it saves. The fixture owns both the controller and the tile, so no state passes from
 * one test to the next. Several tests read an empty layout first, which puts the panel on its
 * defaults before anything is compared.
 */
#include "frontend/MainController.h"
#include "ui/floating_tiles/AboutPagePanel.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "ui/floating_tiles/Note.h"
#include "ui/floating_tiles/PerformanceLabelPanel.h"
#include "ui/floating_tiles/PresetBrowserPanel.h"
#include "ui/floating_tiles/TooltipPanel.h"

#include "tests/RenderedImage.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

/** A tile of one controller showing a panel of the type. */
struct PanelFixture
{
    explicit PanelFixture(const juce::Identifier& type) : tile(&mc, nullptr, {})
    {
        tile.setSize(600, 300);
        tile.setNewContent(type);
    }

    // Gives null when the tile holds a panel of another type, a placeholder included, so tests
    // assert on the result before they use it.
    template <typename T>
    T* panel()
    {
        return dynamic_cast<T*>(tile.getCurrentPanel());
    }

    // Declared before the tile, which is built with its address: the controller is constructed
    // first and destroyed last.
    MainController mc;
    FloatingTile tile;
};

juce::var parse(const char* json)
{
    return juce::JSON::parse(json);
}

TEST(InfoPanels, TheRegistryMakesEachPanelWithItsFrame)
{
    struct Case
    {
        juce::Identifier type;
        bool titleBar;
        int fixedHeight;
    };

    const Case cases[] = {
        {PresetBrowserPanel::getPanelId(), false, 0},    {TooltipPanel::getPanelId(), false, 30},
        {PerformanceLabelPanel::getPanelId(), false, 0}, {Note::getPanelId(), true, 150},
        {AboutPagePanel::getPanelId(), true, 0},
    };

    for (const auto& c : cases)
    {
        PanelFixture f(c.type);
        auto* p = f.tile.getCurrentPanel();
        // An assert, not an expect: the lines below dereference the panel, so a null one has to
        // end the test here.
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getTypeId(), c.type) << "not a placeholder";
        EXPECT_EQ(p->wantsTitleBar(), c.titleBar) << c.type.toString();
        EXPECT_EQ(p->getFixedHeight(), c.fixedHeight) << c.type.toString();
    }
}

TEST(InfoPanels, PresetBrowserKeysRoundTripAndNonArraysKeepTheOldValue)
{
    PanelFixture f(PresetBrowserPanel::getPanelId());
    auto* p = f.panel<PresetBrowserPanel>();
    ASSERT_NE(p, nullptr);

    p->fromDynamicObject(parse("{}"));
    const auto saved = p->toDynamicObject();
    int ownKeys = 0;

    // Own properties start where the base ones end, so this range leaves the base keys out of the
    // count.
    for (int i = FloatingTileContent::numBaseProperties; i < PresetBrowserPanel::numBrowserProperties; ++i)
        ownKeys += saved.hasProperty(p->getDefaultablePropertyId(i)) ? 1 : 0;

    EXPECT_EQ(ownKeys, 21) << "every own key is written";
    EXPECT_EQ(juce::JSON::toString(saved["ColumnWidthRatio"], true),
              "[0.3333333333333333, 0.3333333333333333, 0.3333333333333333]");
    EXPECT_EQ(juce::JSON::toString(saved["SearchBarBounds"], true), "[]");
    EXPECT_EQ((int)saved["NumColumns"], 3);

    // The first layout sets values that differ from the defaults. The second gives a plain number
    // for the ratios and leaves out ShowNotes, so the two outcomes can be told apart: two ratios
    // are kept from before, while the notes flag goes from false back to true.
    p->fromDynamicObject(parse("{\"NumColumns\": 7, \"ColumnWidthRatio\": [0.5, 0.5], \"ShowNotes\": false}"));
    p->fromDynamicObject(parse("{\"NumColumns\": 7, \"ColumnWidthRatio\": 0.5}"));
    EXPECT_EQ(p->getOptions().numColumns, 7);
    EXPECT_EQ(p->getOptions().columnWidthRatio.size(), 2) << "a number is no array: the ratios stay";
    EXPECT_TRUE(p->getOptions().showNotesLabel) << "a missing key takes its default";
    EXPECT_EQ((int)p->toDynamicObject()["NumColumns"], 7);
    EXPECT_EQ(p->getOptions().itemColour, juce::Colour(0xff90ffb1));
}

TEST(InfoPanels, PerformanceTextFollowsTheFigures)
{
    struct Case
    {
        float cpu;
        juce::int64 bytes;
        int voices;
        const char* text;
    };

    // The load is cut to a whole number, not rounded: 12.7 gives 12 and 0.6 gives 0. Memory counts
    // 1048576 bytes to the MB, so 147324928 bytes read as 140.5MB and 157286400 as 150.0MB.
    const Case cases[] = {
        {12.7f, 147324928, 3, "CPU: 12%, RAM: 140.5MB , Voices: 3"},
        {0.6f, 157286400, 0, "CPU: 0%, RAM: 150.0MB , Voices: 0"},
        {0.0f, 0, 0, "CPU: 0%, RAM: 0.0MB , Voices: 0"},
    };

    for (const auto& c : cases)
        EXPECT_EQ(PerformanceLabelPanel::makeText(c.cpu, c.bytes, c.voices), c.text);

    PanelFixture f(PerformanceLabelPanel::getPanelId());
    auto* p = f.panel<PerformanceLabelPanel>();
    ASSERT_NE(p, nullptr);
    // Called directly, so the label is refreshed without waiting for a timer to fire.
    p->timerCallback();
    EXPECT_EQ(p->getLabel().getText(), "CPU: 0%, RAM: 0.0MB , Voices: 0") << "no samples, no voices";
}

TEST(InfoPanels, ANoteKeepsItsTextOnlyInTheLayout)
{
    PanelFixture f(Note::getPanelId());
    auto* p = f.panel<Note>();
    ASSERT_NE(p, nullptr);
    p->setSize(300, 150);
    // The editor starts 16 pixels down and takes the rest of the height: 150 - 16 = 134.
    EXPECT_EQ(p->getEditor().getBounds(), juce::Rectangle<int>(0, 16, 300, 134));

    p->fromDynamicObject(parse("{}"));
    EXPECT_FALSE(p->toDynamicObject().hasProperty("Text")) << "an empty note writes no text";

    p->getEditor().setText("first line\nsecond line");
    const auto saved = p->toDynamicObject();
    EXPECT_EQ(saved["Text"].toString(), "first line\nsecond line");

    // A second note with its own controller and tile, so the text it shows can have come only from
    // the saved object.
    PanelFixture g(Note::getPanelId());
    g.panel<Note>()->fromDynamicObject(saved);
    EXPECT_EQ(g.panel<Note>()->getEditor().getText(), "first line\nsecond line");
}

TEST(InfoPanels, TheAboutPageListsItsLinesAndMovesThemUnderTheImage)
{
    PanelFixture f(AboutPagePanel::getPanelId());
    auto* p = f.panel<AboutPagePanel>();
    ASSERT_NE(p, nullptr);
    p->fromDynamicObject(parse("{}"));

    // Date without the time of day, in the same form as the page's build line.
    const auto date = juce::Time::getCompilationDate().toString(true, false, false, true);
    EXPECT_EQ(p->getText().getText(),
              "QuarnOrvel\n\nVersion: 1.2.0\n\n\nBuilt with Runa Version 4.1.0\nBuild Time: " + date + "\n\n");
    EXPECT_EQ(p->getText().getAttribute(0).font.getHeight(), 18.0f);

    const auto saved = p->toDynamicObject();
    for (auto* key : {"CopyrightNotice", "ShowVersion", "BuildDate", "WebsiteURL", "ShowProductName", "UseCustomImage"})
        EXPECT_TRUE(saved.hasProperty(key)) << key;

    p->fromDynamicObject(parse("{\"UseCustomImage\": true, \"ShowVersion\": false, \"CopyrightNotice\": \"(c) Us\","
                               "\"WebsiteURL\": \"https://example.org\"}"));
    p->setSize(400, 300);
    // A margin of 10 stays at the left, right and bottom: 400 - 20 = 380 wide, and 160 + 130 =
    // 290, which is 10 short of the height.
    EXPECT_EQ(p->getTextArea(), juce::Rectangle<float>(10.0f, 160.0f, 380.0f, 130.0f));
    EXPECT_TRUE(p->getText().getText().endsWith("(c) Us\n\nhttps://example.org\n"));
    // The colon matters: the line "Built with Runa Version 4.1.0" stays on the page and has none,
    // so it doesn't match.
    EXPECT_FALSE(p->getText().getText().contains("Version: "));
    test::renderOnBlack(*p, "about_page.png");
}

TEST(InfoPanels, TheTooltipBarTakesThePanelColours)
{
    PanelFixture f(TooltipPanel::getPanelId());
    auto* p = f.panel<TooltipPanel>();
    ASSERT_NE(p, nullptr);
    p->fromDynamicObject(parse("{}"));

    EXPECT_EQ(p->getBar().findColour(TooltipBar::backgroundColour), juce::Colour(0xff383838));
    EXPECT_EQ(p->getBar().findColour(TooltipBar::iconColour), juce::Colour(0x33ffffff));
    EXPECT_EQ(p->getBar().findColour(TooltipBar::textColour), juce::Colour(0xccffffff));
}

} // namespace
} // namespace runa

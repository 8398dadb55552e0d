/*
 * Tests the settings panels that a plugin's user sees: the settings window, the MIDI channel and
 * MIDI source lists, and the ready-made layout that combines two of them. JSON goes into a panel
 * through fromDynamicObject(), changes the rows, colours or zoom list of the window inside, and
 * comes back through toDynamicObject(). The channel list works on the master chain's filter, so
 * clicks are checked there and not only on the buttons. The last test runs the panels on a tile
 * without a controller.
 */
#include "ui/display_panels/CustomSettingsWindowPanel.h"

#include "modules/synth/ModulatorSynthChain.h"
#include "tests/modules/synth/TestMasterChain.h"
#include "ui/display_panels/MidiChannelPanel.h"
#include "ui/display_panels/MidiSourcePanel.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "ui/floating_tiles/FloatingTileContainer.h"
#include "ui/frontend/CustomSettingsWindow.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

// Runs the message loop for 30 ms. Button::triggerClick() only posts a message, so without this
// the clicks would not have happened when the test looks at the filter.
void runMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(30);
}

/** A panel of the type on a root tile of a controller with a master chain. */
struct SettingsFixture
{
    explicit SettingsFixture(const juce::Identifier& type) : tile(&mc, nullptr, {})
    {
        tile.setSize(400, 600);
        tile.setNewContent(type);
    }

    // Null if the tile shows another panel type.
    template <typename T>
    T* panel()
    {
        return dynamic_cast<T*>(tile.getCurrentPanel());
    }

    // Declared before the tile, so that it is still alive when the tile and its panel are
    // destroyed.
    test::MasterChainController mc;
    FloatingTile tile;
};

TEST(CustomSettingsWindowPanel, TheLayoutChoosesTheRowsAndTheWindowHeightFollows)
{
    struct Case
    {
        const char* json;
        int height;
    };

    // The heights fit 40 pixels for a normal row and 80 for SampleLocation. All 13 rows give 12 *
    // 40 + 80 = 560, SampleLocation alone gives 80, and leaving out Driver and SampleLocation
    // gives 560 - 40 - 80 = 440.
    const Case cases[] = {
        {"{}", 560},
        {R"({"Driver": false, "Device": false, "Output": false, "BufferSize": false, "SampleRate": false,
             "GlobalBPM": false, "ScaleFactor": false, "UseOpenGL": false, "StreamingMode": false,
             "VoiceAmountMultiplier": false, "ClearMidiCC": false, "DebugMode": false})",
         80},
        {R"({"Driver": false, "Device": false, "Output": false, "BufferSize": false, "SampleRate": false,
             "GlobalBPM": false, "ScaleFactor": false, "UseOpenGL": false, "StreamingMode": false,
             "VoiceAmountMultiplier": false, "ClearMidiCC": false, "SampleLocation": false, "DebugMode": false})",
         0},
        {R"({"Driver": false, "SampleLocation": false})", 440},
    };

    for (const auto& c : cases)
    {
        // A new fixture for each case, so no row hidden by the case before carries over.
        SettingsFixture f(CustomSettingsWindowPanel::getPanelId());
        auto* p = f.panel<CustomSettingsWindowPanel>();
        ASSERT_NE(p, nullptr);
        p->fromDynamicObject(juce::JSON::parse(c.json));
        EXPECT_EQ(p->getWindow().getWidth(), 320) << c.json;
        EXPECT_EQ(p->getWindow().getHeight(), c.height) << c.json;
    }
}

TEST(CustomSettingsWindowPanel, WritesItsFourteenKeysInItsOrderButCountsSeven)
{
    SettingsFixture f(CustomSettingsWindowPanel::getPanelId());
    auto* p = f.panel<CustomSettingsWindowPanel>();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->wantsTitleBar());
    // The count covers the base properties only, although the panel writes 14 keys of its own
    // after them.
    EXPECT_EQ(p->getNumDefaultableProperties(), FloatingTileContent::numBaseProperties);

    p->fromDynamicObject(juce::JSON::parse(R"({"GlobalBPM": false})"));
    const auto saved = p->toDynamicObject();
    auto* object = saved.getDynamicObject();
    ASSERT_NE(object, nullptr);

    juce::StringArray own;

    // Skips the base properties: collecting starts at the key whose id has the index
    // numBaseProperties, and from then on the list is not empty, so the later keys follow. This
    // works because a DynamicObject keeps its properties in the order they were set.
    for (const auto& nv : object->getProperties())
        if (p->getDefaultablePropertyId(FloatingTileContent::numBaseProperties).toString() == nv.name.toString() ||
            !own.isEmpty())
            own.add(nv.name.toString());

    const juce::StringArray expected{"Driver",        "Device",         "Output",
                                     "BufferSize",    "SampleRate",     "GlobalBPM",
                                     "StreamingMode", "ScaleFactor",    "VoiceAmountMultiplier",
                                     "ClearMidiCC",   "SampleLocation", "DebugMode",
                                     "UseOpenGL",     "ScaleFactorList"};
    EXPECT_EQ(own, expected);
    EXPECT_EQ(saved["GlobalBPM"], juce::var(false));
    EXPECT_EQ(saved["Driver"], juce::var(true)) << "defaults are written too";
    ASSERT_TRUE(saved["ScaleFactorList"].isArray());
    // The JSON above has no zoom list, so these six entries are the default.
    EXPECT_EQ(saved["ScaleFactorList"].size(), 6);
}

TEST(CustomSettingsWindowPanel, TheZoomListComesFromAnArrayOnly)
{
    SettingsFixture f(CustomSettingsWindowPanel::getPanelId());
    auto* p = f.panel<CustomSettingsWindowPanel>();
    ASSERT_NE(p, nullptr);

    p->fromDynamicObject(juce::JSON::parse(R"({"ScaleFactorList": [1, 2]})"));
    // The reference is used again after the second load, so the panel has to keep its window and
    // not build a new one.
    auto& zoom = p->getWindow().scaleFactorSelector;
    ASSERT_EQ(zoom.getNumItems(), 2);
    EXPECT_EQ(zoom.getItemText(0), "100%");
    EXPECT_EQ(zoom.getItemText(1), "200%");
    // Item ids start at 1 because a ComboBox uses 0 for "nothing selected".
    EXPECT_EQ(zoom.getItemId(0), 1);

    // not an array: the list stays
    p->fromDynamicObject(juce::JSON::parse(R"({"ScaleFactorList": "3"})"));
    // The string "3" must not be read as a list with one entry, nor empty the list already there.
    EXPECT_EQ(zoom.getNumItems(), 2);
    EXPECT_EQ(p->toDynamicObject()["ScaleFactorList"].size(), 2);
}

TEST(CustomSettingsWindowPanel, TheWindowTakesThePanelsColoursAndTheViewportTheContentArea)
{
    SettingsFixture f(CustomSettingsWindowPanel::getPanelId());
    auto* p = f.panel<CustomSettingsWindowPanel>();
    ASSERT_NE(p, nullptr);

    p->fromDynamicObject(
        juce::JSON::parse(R"({"ColourData": {"bgColour": "0xff203040", "textColour": "0xffa0b0c0"}})"));
    auto& w = p->getWindow();
    EXPECT_EQ(w.findColour(CustomSettingsWindow::textColour), juce::Colour(0xffa0b0c0));
    EXPECT_EQ(w.findColour(CustomSettingsWindow::backgroundColour), juce::Colour(0xff203040));

    p->setBounds(0, 0, 400, 300);
    // The content area is the panel less 5 pixels on each side: 400 x 300 becomes 390 x 290.
    EXPECT_EQ(p->getViewport().getBounds(), juce::Rectangle<int>(5, 5, 390, 290));
    // A scroll bar takes width from the window only while it is shown. Without one the expected
    // width is 400 - 5 = 395.
    const auto bar = p->getViewport().isVerticalScrollBarShown() ? p->getViewport().getScrollBarThickness() : 0;
    EXPECT_EQ(w.getWidth(), 400 - bar - 5);
}

TEST(MidiChannelPanel, TogglesWriteTheMasterChainsFilter)
{
    SettingsFixture f(MidiChannelPanel::getPanelId());
    auto* p = f.panel<MidiChannelPanel>();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->wantsTitleBar());

    auto& list = p->getList();
    // Button 0 stands for all channels and buttons 1 to 16 for the single ones.
    ASSERT_EQ(list.getNumButtons(), 17);
    EXPECT_EQ(list.getButton(0)->getButtonText(), "All Channels");
    EXPECT_EQ(list.getButton(16)->getButtonText(), "Channel 16");
    EXPECT_TRUE(list.getButton(0)->getToggleState()) << "read from the filter";

    // The first click switches "All Channels" off, the second switches channel 3 on. Both are
    // posted and take effect in runMessages().
    list.getButton(0)->triggerClick();
    list.getButton(3)->triggerClick();
    runMessages();

    const auto& filter = f.mc.getChain().getChannelFilter();
    EXPECT_FALSE(filter.isAllChannels());
    // The filter counts channels from 0 and the buttons from 1, so button 3 is channel index 2,
    // and index 3 must stay off.
    EXPECT_TRUE(filter.isChannelEnabled(2));
    EXPECT_FALSE(filter.isChannelEnabled(3));

    // a new panel shows the filter as it is
    SettingsFixture g(MidiChannelPanel::getPanelId());
    // Bit 5 belongs to button 5, and bit 0 is left clear, so "All Channels" is off.
    g.mc.getChain().getChannelFilter().restoreFromData(1 << 5);
    // The first panel was made before the filter changed, so the type is set again to get a panel
    // that reads the new state.
    g.tile.setNewContent(MidiChannelPanel::getPanelId());
    auto& shown = g.panel<MidiChannelPanel>()->getList();
    EXPECT_FALSE(shown.getButton(0)->getToggleState());
    EXPECT_TRUE(shown.getButton(5)->getToggleState());
}

TEST(MidiSourcePanel, ThePlugInListsNoInputsAcrossTicks)
{
    SettingsFixture f(MidiSourcePanel::getPanelId());
    auto* p = f.panel<MidiSourcePanel>();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->wantsTitleBar());
    EXPECT_EQ(p->getList().getNumButtons(), 0);
    EXPECT_TRUE(p->getList().isTimerRunning());
    EXPECT_EQ(p->getList().getTimerInterval(), 4000);

    // The callbacks are called directly, so the test need not wait 4 seconds for the timer. Index
    // 3 does not exist in the empty list, and a toggle there must change nothing.
    p->onPeriodicCheck(&p->getList());
    p->onToggleClicked(&p->getList(), 3, true);
    EXPECT_EQ(p->getList().getNumButtons(), 0);
    EXPECT_TRUE(MidiSourcePanel::getMidiInputNames(&f.mc).isEmpty());
}

TEST(CustomSettingsWindowPanel, TheReadyMadeSettingsLayout)
{
    test::MasterChainController mc;
    const auto layout = createSettingsLayout(&mc);

    EXPECT_EQ(layout["Type"].toString(), "Tabs");
    EXPECT_EQ(layout["Title"].toString(), "Settings");
    EXPECT_EQ(layout["Dynamic"], juce::var(false));
    EXPECT_EQ(layout["CurrentTab"], juce::var(0));
    EXPECT_EQ(layout["ColourData"]["bgColour"].toString(), "ff000000");
    EXPECT_EQ(layout["ColourData"]["itemColour1"].toString(), "ff333333");

    const auto content = layout["Content"];
    ASSERT_EQ(content.size(), 2);
    EXPECT_EQ(content[0]["Type"].toString(), "CustomSettings");
    EXPECT_EQ(content[0]["Title"].toString(), "Plugin Settings");

    // The audio device rows are switched off in this layout, while the tempo row below stays on.
    for (auto* key : {"Driver", "Device", "Output", "BufferSize", "SampleRate"})
        EXPECT_EQ(content[0][key], juce::var(false)) << key;

    EXPECT_EQ(content[0]["GlobalBPM"], juce::var(true));
    EXPECT_EQ(content[1]["Type"].toString(), "MidiChannelList");
    EXPECT_EQ(content[1]["Title"].toString(), "MIDI Channels");
}

TEST(CustomSettingsWindowPanel, UserPanelsOnATileWithoutAControllerShowNothingAndKeepTheirKeys)
{
    struct Case
    {
        const char* type;
        const char* key;
    };

    // Each type is paired with a key that must be in its saved object even when the JSON it was
    // given is empty.
    const Case cases[] = {{"CustomSettings", "ScaleFactorList"},
                          {"Keyboard", "KeyWidth"},
                          {"MidiChannelList", "Type"},
                          {"MidiSources", "Type"},
                          {"MidiLearnPanel", "Type"},
                          {"FrontendMacroPanel", "Type"},
                          {"ExpansionEditBar", "Type"}};

    for (const auto& c : cases)
    {
        // The null controller is the point of the test: creating, restoring, saving and painting
        // must all work without one.
        FloatingTile tile(nullptr, nullptr, {});
        tile.setSize(300, 200);
        tile.setNewContent(c.type);
        auto* p = tile.getCurrentPanel();
        ASSERT_NE(p, nullptr) << c.type;
        EXPECT_EQ(p->getTypeId().toString(), c.type);
        p->fromDynamicObject(juce::JSON::parse("{}"));
        EXPECT_TRUE(p->toDynamicObject().hasProperty(c.key)) << c.type;

        juce::Image image(juce::Image::ARGB, 300, 200, true);
        juce::Graphics g(image);
        // The picture is not compared. The panel only has to get through painting.
        tile.paintEntireComponent(g, false);
    }
}

} // namespace
} // namespace runa

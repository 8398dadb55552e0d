/*
 * Drives the keyboard panel with JSON layouts and checks what reaches the keyboard component
 * inside it: bounds, colours, channels and finally sound. Which keyboard the panel holds depends
 * on two switches together, the layout's MPEKeyboard key and the MPE mode of the controller's
 * automation handler. Changes are followed by a short run of the message loop before results are
 * read, and the keyboard is fetched again from the panel because a switch replaces it. The last
 * test goes the whole way from a mouse press to the output of a sine generator.
 */
#include "ui/floating_tiles/MidiKeyboardPanel.h"

#include "frontend/MidiControllerAutomationHandler.h"
#include "modules/core/Builder.h"
#include "modules/synth/SineSynth.h"
#include "tests/modules/synth/TestMasterChain.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "ui/frontend/CustomKeyboard.h"
#include "ui/frontend/MPEKeyboard.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

// Runs the message loop for 30 ms so that work posted to it is done before a test goes on.
void runMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(30);
}

/** A keyboard panel on a root tile of a controller with a master chain. */
struct KeyboardFixture
{
    // Leaves the panel pointer null if the tile made something else for the id; load() and
    // mpeKeyboard() use it unchecked.
    explicit KeyboardFixture(int width = 1000) : tile(&mc, nullptr, {})
    {
        tile.setSize(width, 200);
        tile.setNewContent(MidiKeyboardPanel::getPanelId());
        panel = dynamic_cast<MidiKeyboardPanel*>(tile.getCurrentPanel());
    }

    void load(const char* json)
    {
        panel->fromDynamicObject(juce::JSON::parse(json));
        // Sets the full height of 200 by hand, so the expected bounds don't depend on how the tile
        // lays out a panel with a fixed height.
        panel->setBounds(0, 0, tile.getWidth(), 200);
        runMessages();
    }

    // Null while the panel shows the plain keyboard, which the tests use to tell the two modes
    // apart.
    MPEKeyboard* mpeKeyboard() { return dynamic_cast<MPEKeyboard*>(panel->getKeyboard()); }

    test::MasterChainController mc;
    FloatingTile tile;
    MidiKeyboardPanel* panel = nullptr;
};

TEST(MidiKeyboardPanel, AnEmptyLayoutSavesAllFourteenKeysWithTheirDefaults)
{
    KeyboardFixture f;
    ASSERT_NE(f.panel, nullptr) << "registered in place of the placeholder";
    EXPECT_FALSE(f.panel->wantsTitleBar());
    f.load("{}");

    const auto saved = f.panel->toDynamicObject();
    // Thirteen of the fourteen keys. BlackKeyRatio is compared on its own with a tolerance, as 0.7
    // need not survive the way through a float exactly.
    const std::pair<const char*, juce::var> expected[] = {
        {"KeyWidth", 14.0},          {"DisplayOctaveNumber", false}, {"LowKey", 9},          {"HiKey", 127},
        {"CustomGraphics", false},   {"DefaultAppearance", true},    {"ToggleMode", false},  {"MidiChannel", 1},
        {"UseVectorGraphics", true}, {"UseFlatStyle", false},        {"MPEKeyboard", false}, {"MPEStartChannel", 2},
        {"MPEEndChannel", 16},
    };

    for (const auto& [key, value] : expected)
    {
        ASSERT_TRUE(saved.hasProperty(key)) << key;
        EXPECT_EQ(saved[key], value) << key;
    }

    // Needed besides the table, because a var holding the integer 14 also compares equal to 14.0.
    EXPECT_TRUE(saved["KeyWidth"].isDouble()) << "the key width is saved as a floating-point number";
    EXPECT_NEAR((double)saved["BlackKeyRatio"], 0.7, 1e-6);

    // the own keys follow the panel base's seven, in the order of the ids
    int ownKeys = 0;

    for (int i = FloatingTileContent::numBaseProperties; i < MidiKeyboardPanel::numKeyboardProperties; ++i)
        ownKeys += saved.hasProperty(f.panel->getDefaultablePropertyId(i)) ? 1 : 0;

    EXPECT_EQ(ownKeys, 14);
    // Seven base ids take 0 to 6, so the own ones run from 7 to 20. Index 21 is one past the end
    // and has to give a null id and a void default.
    EXPECT_EQ(f.panel->getDefaultablePropertyId(7).toString(), "CustomGraphics");
    EXPECT_EQ(f.panel->getDefaultablePropertyId(20).toString(), "UseFlatStyle");
    EXPECT_TRUE(f.panel->getDefaultablePropertyId(21).isNull());
    EXPECT_TRUE(f.panel->getDefaultProperty(21).isVoid());

    // and a saved layout reads back as it was written
    KeyboardFixture g;
    g.load(juce::JSON::toString(saved).toRawUTF8());
    // Compared as JSON text, since two vars that hold objects are equal only if they point to the
    // same object.
    EXPECT_EQ(juce::JSON::toString(g.panel->toDynamicObject()), juce::JSON::toString(saved));
}

TEST(MidiKeyboardPanel, TheDefaultStripIsCentredAndCappedElseTheKeyboardFillsThePanel)
{
    struct Case
    {
        int width;
        const char* json;
        juce::Rectangle<int> keyboard;
        int fixedHeight;
    };

    // The default strip is at most 868 wide and 72 high. At 1000 the rest is halved: (1000 - 868)
    // / 2 = 66. At 869 the one spare pixel halves to 0, and at 500 the strip takes the whole
    // width. Without the default appearance the keyboard covers the panel and the fixed height is
    // 0.
    const Case cases[] = {
        {1000, "{}", {66, 0, 868, 72}, 72},
        {869, "{}", {0, 0, 868, 72}, 72},
        {500, "{}", {0, 0, 500, 72}, 72},
        {1000, R"({"DefaultAppearance": false})", {0, 0, 1000, 200}, 0},
    };

    for (const auto& c : cases)
    {
        KeyboardFixture f(c.width);
        f.load(c.json);
        EXPECT_EQ(f.panel->getKeyboard()->getBounds(), c.keyboard) << c.width << " " << c.json;
        EXPECT_EQ(f.panel->getFixedHeight(), c.fixedHeight) << c.json;
    }
}

TEST(MidiKeyboardPanel, MpeModeSwapsTheKeyboardWithTheLastLayoutsSettings)
{
    KeyboardFixture f;
    // The end channel lies below the start on purpose, and the four colours differ so that a
    // mix-up between them would show.
    f.load(R"({"MPEKeyboard": true, "MPEStartChannel": 5, "MPEEndChannel": 3,
               "ColourData": {"bgColour": "0xff112233", "itemColour1": "0xff445566",
                              "itemColour2": "0xff778899", "itemColour3": "0xffaabbcc"}})");

    EXPECT_EQ(f.mpeKeyboard(), nullptr) << "MPE mode is off";
    EXPECT_EQ(f.panel->getMpeStartChannel(), 5);
    EXPECT_EQ(f.panel->getMpeEndChannel(), 5) << "the end is raised to the start";

    auto& mpe = f.mc.getMidiAutomationHandler()->getMPEData();
    mpe.setMpeEnabled(true);
    // The keyboard is looked up only after the message loop has run, as the panel may follow the
    // mode change later than the call.
    runMessages();

    auto* k = f.mpeKeyboard();
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->getBounds(), f.panel->getLocalBounds()) << "the MPE keyboard fills the panel";
    EXPECT_EQ(k->getColour(MPEKeyboard::bgColour), juce::Colour(0xff112233));
    EXPECT_EQ(k->getColour(MPEKeyboard::keyOnColour), juce::Colour(0xff445566));
    EXPECT_EQ(k->getColour(MPEKeyboard::waveColour), juce::Colour(0xff778899));
    EXPECT_EQ(k->getColour(MPEKeyboard::dragColour), juce::Colour(0xffaabbcc));
    // The corrected channel is what gets saved, not the 3 from the layout.
    EXPECT_EQ(f.panel->toDynamicObject()["MPEEndChannel"], juce::var(5));

    // From here k must not be used: the panel goes back to a plain keyboard.
    mpe.setMpeEnabled(false);
    runMessages();
    EXPECT_EQ(f.mpeKeyboard(), nullptr);
    ASSERT_NE(dynamic_cast<CustomKeyboard*>(f.panel->getKeyboard()), nullptr);
    EXPECT_EQ(f.panel->getKeyboard()->getBounds(), juce::Rectangle<int>(66, 0, 868, 72));

    // a layout that does not ask for it keeps the plain keyboard in MPE mode
    f.load("{}");
    // The mode was off while the layout was read, so this tests the change to MPE mode itself,
    // with the layout's key at its default of false.
    mpe.setMpeEnabled(true);
    runMessages();
    EXPECT_EQ(f.mpeKeyboard(), nullptr);
}

TEST(MidiKeyboardPanel, ColoursReachTheKeyboard)
{
    KeyboardFixture f;
    f.load(R"({"ColourData": {"bgColour": "0x00000000"}})");
    auto* k = f.panel->getKeyboard();
    EXPECT_EQ(k->findColour(juce::MidiKeyboardComponent::shadowColourId), juce::Colour(0x00000000));
    EXPECT_EQ(k->findColour(juce::MidiKeyboardComponent::keySeparatorLineColourId), juce::Colour(0x00000000));

    // The names shift by one on the way: the layout's itemColour1 becomes overColour, its
    // itemColour2 becomes itemColour1 of the look, and its itemColour3 becomes activityColour.
    f.load(R"({"UseFlatStyle": true, "ColourData": {"bgColour": "0xff101010", "itemColour1": "0xff202020",
               "itemColour2": "0xff303030", "itemColour3": "0xff404040"}})");
    auto* laf = dynamic_cast<CustomKeyboardLookAndFeelBase*>(&f.panel->getKeyboard()->getLookAndFeel());
    ASSERT_NE(laf, nullptr);
    EXPECT_TRUE(laf->flatStyle);
    EXPECT_EQ(laf->bgColour, juce::Colour(0xff101010)) << "white keys";
    EXPECT_EQ(laf->overColour, juce::Colour(0xff202020)) << "outline";
    EXPECT_EQ(laf->itemColour1, juce::Colour(0xff303030)) << "black keys";
    EXPECT_EQ(laf->activityColour, juce::Colour(0xff404040)) << "pressed keys";
}

TEST(MidiKeyboardPanel, APressedKeySoundsFromAGeneratorInTheMasterChain)
{
    // the toolkit finds the key under the pointer only on a shown window
    if (!test::hasWindowDisplay())
        GTEST_SKIP() << test::noDisplayMessage();

    KeyboardFixture f;
    raw::Builder builder(&f.mc);
    auto* sine = dynamic_cast<SineSynth*>(builder.create(&f.mc.getChain(), "SineSynth"));
    ASSERT_NE(sine, nullptr);
    sine->setAttribute(ModulatorSynth::Gain, 1.0f, dispatch::DispatchType::dontSendNotification);
    // Comes before any rendering, with the same block size of 512 that the render buffers use.
    f.mc.prepareToPlay(44100.0, 512);
    f.load(R"({"ToggleMode": true})");
    f.tile.addToDesktop(0);
    f.tile.setVisible(true);

    auto* k = dynamic_cast<CustomKeyboard*>(f.panel->getKeyboard());
    ASSERT_NE(k, nullptr);

    // the loudest of a few blocks (the voice fades in); the master chain
    // leaves its generators to the engine's block, as the plug-in does
    const auto render = [&f, sine]
    {
        float peak = 0.0f;

        for (int i = 0; i < 8; ++i)
        {
            juce::AudioBuffer<float> buffer(2, 512);
            buffer.clear();
            juce::MidiBuffer midi;
            f.mc.processBlockCommon(buffer, midi);
            buffer.clear();

            {
                // Holds the audio lock while the test renders the generator outside the
                // controller's own block.
                const LockHelpers::SafeLock sl(&f.mc, LockHelpers::Type::AudioLock);
                sine->renderBlock(buffer, f.mc.getChain().getEventBuffer());
            }

            peak = juce::jmax(peak, buffer.getMagnitude(0, 512));
        }

        return peak;
    };

    EXPECT_EQ(render(), 0.0f) << "silence before a key is pressed";

    // Note 60 is a white key. Moving 20 pixels down from its centre keeps the point clear of the
    // black keys, which cover only the upper part.
    const auto key = k->getRectangleForKey(60).getCentre().translated(0.0f, 20.0f);
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::MouseEvent down(source, key, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, k, k,
                                juce::Time::getCurrentTime(), key, juce::Time::getCurrentTime(), 1, false);
    k->mouseDown(down);
    // Channel 1 is the default MidiChannel, which this layout doesn't change.
    EXPECT_TRUE(f.mc.getKeyboardState().isNoteOn(1, 60));
    EXPECT_GT(render(), 0.01f) << "the note reaches the sine generator";

    // Toggle mode is on and no mouse-up is ever sent, so a second press on the same key ends the
    // sequence.
    k->mouseDown(down);
    f.tile.removeFromDesktop();
}

} // namespace
} // namespace runa

// The wavetable waterfall and its panel, and the waveform panel, on a real
// wavetable synth.

#include "ui/display_panels/WaterfallComponent.h"

#include "modules/synth/WavetableSynth.h"
#include "ui/display_panels/WaveformComponentPanel.h"
#include "ui/floating_tiles/FloatingTile.h"

#include "tests/RenderedImage.h"
#include "tests/modules/modulators/TestModulators.h"
#include "tests/modules/synth/TestMasterChain.h"
#include "tests/modules/synth/TestWavetableBank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace runa
{
namespace
{

// Builds a sound from a generated bank entry. The last argument sets how many of its tables are
// silent. The sound is reference counted, so the returned pointer keeps it alive.
WavetableSound::Ptr makeSound(int numTables, int length, bool stereo = false, int zeroTables = 0)
{
    return new WavetableSound(test::makeWavetableChild(numTables, length, stereo, 60, zeroTables));
}

struct WaterfallTest : public ::testing::Test
{
    // The component gets its size here because the lines are laid out for a width and height. A
    // null sound is allowed.
    std::unique_ptr<WaterfallComponent> show(WavetableSound::Ptr s, int w = 300, int h = 200)
    {
        auto c = std::make_unique<WaterfallComponent>(&mc, s);
        c->setSize(w, h);
        return c;
    }

    test::MasterChainController mc;
};

// Above 64 tables the component takes 64 evenly spaced ones, and up to 64 it takes them all.
TEST_F(WaterfallTest, DrawsAtMost64TablesInOrder)
{
    struct Case
    {
        int numTables;
        bool reversed;
        int first, second, last, numLines;
    };

    // 256 tables give a step of 256 / 64 = 4 and end at 63 * 4 = 252; reversed, this counts down
    // from 255 to 3. With 100 tables the positions are cut to whole numbers: 1.5625 becomes 1, and
    // 63 * 1.5625 = 98.4 becomes 98.
    const Case cases[] = {
        {256, false, 0, 4, 252, 64},
        {256, true, 255, 251, 3, 64},
        {16, false, 0, 1, 15, 16},
        {100, false, 0, 1, 98, 64}, // step 1.5625
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.numTables) + (c.reversed ? " reversed" : ""));
        auto child = test::makeWavetableChild(c.numTables, 64);
        child.setProperty("reversed", c.reversed ? 1 : 0, nullptr);
        auto wc = show(new WavetableSound(child));

        const auto& tables = wc->getLineTables();
        ASSERT_EQ(tables.size(), c.numLines);
        EXPECT_EQ(tables[0], c.first);
        EXPECT_EQ(tables[1], c.second);
        EXPECT_EQ(tables.getLast(), c.last);
    }
}

TEST_F(WaterfallTest, LinesRecedeByTheDisplacement)
{
    // 16 tables in 300 x 200: W = 290 - 4 = 286, R = 16, T = 174
    auto wc = show(makeSound(16, 256));
    ASSERT_EQ(wc->getLines().size(), 16);

    // A margin of 5 on each side leaves 290 x 190. The default shift of 0.25 across and 1 up per
    // line takes 16 * 0.25 = 4 from the width and 16 from the height. The first line is the lowest
    // and starts at y = 5 + 16 = 21.
    const auto first = wc->getLines()[0].getBounds();
    EXPECT_FLOAT_EQ(first.getX(), 5.0f);
    EXPECT_FLOAT_EQ(first.getY(), 21.0f);
    EXPECT_FLOAT_EQ(first.getRight(), 291.0f);
    EXPECT_FLOAT_EQ(first.getHeight(), 174.0f);

    const auto last = wc->getLines()[15].getBounds();
    EXPECT_FLOAT_EQ(last.getX(), 5.0f + 15 * 0.25f);
    EXPECT_FLOAT_EQ(last.getY(), 21.0f - 15.0f);

    wc->setDisplacement(2.0f, 4.0f);
    EXPECT_FLOAT_EQ(wc->getLines()[1].getBounds().getX(), 7.0f);
    EXPECT_FLOAT_EQ(wc->getLines()[0].getBounds().getY(), 5.0f + 64.0f);
}

TEST_F(WaterfallTest, OneLinePointEveryTwoPixels)
{
    // a mono table of 2048 in a line of 512 pixels reads every 8th sample
    auto sound = makeSound(1, 2048);
    auto wc = show(sound, 522, 110);
    ASSERT_EQ(wc->getLines().size(), 1);

    const auto line = wc->getLines().getReference(0);
    juce::Path::Iterator it(line);
    std::vector<juce::Point<float>> points;

    // The iterator also returns the start of the path, so only the lineTo elements are collected.
    while (it.next())
        if (it.elementType == juce::Path::Iterator::lineTo)
            points.emplace_back(it.x1, it.y1);

    // W = 512 - 0.25, T = 99: points at n = 0, 2 ... 510, then the end
    ASSERT_EQ(points.size(), 257u);
    // Point 100 lies at pixel 200, which is sample 200 / 511.75 * 2048 = 800.39. The expected
    // value is therefore interpolated between samples 800 and 801 of the table.
    const float W = 512.0f - 0.25f;
    const float q = 2.0f * 100.0f / W * 2048.0f;
    const auto* data = sound->getWaveTableData(0, 0);
    const int i0 = static_cast<int>(q);
    const float expected = (1.0f - (q - i0)) * data[i0] + (q - i0) * data[i0 + 1];
    // The value is divided by the table's level before it is drawn. A full positive peak lies at y
    // = 5 + 1 = 6, and silence in the middle of the 99 pixels, at 55.5.
    EXPECT_NEAR(points[100].y, 5.0f + 1.0f + (1.0f - expected / sound->getTableLevel(0)) * 99.0f * 0.5f, 1e-3f);
}

TEST_F(WaterfallTest, EmptyAndSilentTablesGiveNoLines)
{
    struct Case
    {
        const char* name;
        WavetableSound::Ptr sound;
        int numLines;
    };

    auto zeroLength = test::makeWavetableChild(4, 16);
    // The 4 tables of 16 samples are now to be divided among 100, and 64 / 100 is 0 in whole
    // numbers. The component has to cope with a sound that exists but has no samples per table.
    zeroLength.setProperty("amount", 100, nullptr); // 64 samples: a table length of 0

    const Case cases[] = {
        {"no sound", nullptr, 0},
        {"table length 0", new WavetableSound(zeroLength), 0},
        {"all silent", makeSound(8, 64, false, 8), 0},
        {"two silent tables", makeSound(8, 64, false, 2), 6},
    };

    // Silent tables are left out rather than drawn as flat lines, so 8 tables with 2 silent ones
    // give 6 lines.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto wc = show(c.sound);
        EXPECT_EQ(wc->getLines().size(), c.numLines);
    }
}

// Calls timerCallback directly instead of waiting for the timer, so each tick is a step of the
// test.
TEST_F(WaterfallTest, TheTimerFollowsThePositionAndTheSound)
{
    auto first = makeSound(64, 64);
    auto second = makeSound(16, 64);
    auto wc = show(first);

    WaterfallComponent::DisplayData data{0.5f, first};
    // The lambda reads data by reference, so an assignment to it below is what the next tick sees.
    wc->setDisplayDataFunction([&data] { return data; });

    // 63 x 0.5 = 31.5 rounds to the even neighbour
    wc->timerCallback();
    EXPECT_EQ(wc->getCurrentIndex(), 32);

    // the new sound's line count counts from the next tick on
    data = {1.0f, second};
    wc->timerCallback();
    EXPECT_EQ(wc->getSound(), second.get());
    // The index is still worked out with the old sound's 64 lines, 63 * 1.0 = 63, although the
    // sound has already changed. The next tick uses the 16 lines of the new one and gives 15.
    EXPECT_EQ(wc->getCurrentIndex(), 63);
    wc->timerCallback();
    EXPECT_EQ(wc->getCurrentIndex(), 15);
}

//==============================================================================
struct WavetablePanelTest : public ::testing::Test
{
    // Sets up a synth with two sounds that differ in a visible way: 64 stereo tables in the first,
    // 32 mono tables in the second. The synth is handed to the chain's handler and is not deleted
    // here.
    WavetablePanelTest() : tile(&mc, nullptr, {})
    {
        tile.setSize(400, 240);
        synth = new WavetableSynth(&mc, "Wavetable", 8);
        mc.getChain().getHandler()->add(synth, nullptr);

        juce::ValueTree bank("bank");
        bank.appendChild(test::makeWavetableChild(64, 256, true, 60), nullptr);
        bank.appendChild(test::makeWavetableChild(32, 256, false, 72), nullptr);
        synth->loadWaveTable(bank);
    }

    // Puts a panel on the tile by its id and restores it from JSON, as a stored layout would.
    // Returns null if the tile holds another type. A new call replaces the panel, so pointers from
    // an earlier one are no longer usable.
    template <class PanelType>
    PanelType* show(const juce::String& json)
    {
        tile.setNewContent(PanelType::getPanelId());
        auto* panel = dynamic_cast<PanelType*>(tile.getCurrentPanel());

        if (panel != nullptr)
            panel->fromDynamicObject(juce::JSON::parse(json));

        return panel;
    }

    // Declared before the tile, which refers to it: the controller is built first and destroyed
    // last.
    test::MasterChainController mc;
    FloatingTile tile;
    WavetableSynth* synth = nullptr;
};

TEST_F(WavetablePanelTest, TheWaterfallPanelShowsTheSoundAtItsIndex)
{
    auto* panel =
        show<WaterfallComponent::Panel>(R"({"ProcessorId": "Wavetable", "Index": 0, "Displacement": [0.5, 2.0]})");
    ASSERT_NE(panel, nullptr);

    juce::StringArray ids, names;
    panel->fillModuleIds(ids);
    panel->fillIndexNames(names);
    EXPECT_EQ(ids, juce::StringArray({"Wavetable"}));
    EXPECT_EQ(names, juce::StringArray({"C1", "C2"}));

    auto* wc = dynamic_cast<WaterfallComponent*>(panel->getContent());
    ASSERT_NE(wc, nullptr);
    EXPECT_EQ(wc->getSound(), synth->getWavetableSound(0));
    EXPECT_EQ(wc->getDisplacement(), juce::Point<float>(0.5f, 2.0f));
    EXPECT_TRUE(wc->isStereo());

    const auto stored = panel->toDynamicObject();
    // The displacement read from the JSON has to come out again as an array of two, so a stored
    // layout keeps it.
    ASSERT_TRUE(stored["Displacement"].isArray());
    EXPECT_EQ(static_cast<float>(stored["Displacement"][1]), 2.0f);

    // the display follows the synth's table position
    synth->setAttribute(WavetableSynth::TableIndexValue, 0.25f, dispatch::DispatchType::dontSendNotification);
    wc->timerCallback();
    // 64 lines have the indices 0 to 63, and 0.25 * 63 = 15.75 rounds to 16.
    EXPECT_EQ(wc->getCurrentIndex(), 16);

    tile.setSize(400, 240);
    wc->setSize(400, 240);
    test::renderOnBlack(*wc, "wavetable-waterfall.png");

    // an index without a sound, another sound, no index
    panel->connectWithUndo(synth, 2);
    // The bank has two sounds, so 2 is the first index without one. The old component is gone with
    // this step, and the pointer has to be fetched again below.
    EXPECT_EQ(panel->getContent(), nullptr);
    panel->connectWithUndo(synth, 1);
    wc = dynamic_cast<WaterfallComponent*>(panel->getContent());
    ASSERT_NE(wc, nullptr);
    EXPECT_FALSE(wc->isStereo());

    panel = show<WaterfallComponent::Panel>(R"({"ProcessorId": "Wavetable", "Index": -1})");
    EXPECT_EQ(panel->getContent(), nullptr);
}

// Unlike the waterfall, this panel shows content at index -1. Its display registers with the
// synth, and the table travels from the voice to the display in two steps: rendering, then
// pushTablesToDisplays.
TEST_F(WavetablePanelTest, TheWaveformPanelShowsThePlayedTable)
{
    auto* panel = show<WaveformComponent::Panel>(R"({"ProcessorId": "Wavetable", "Index": -1})");
    ASSERT_NE(panel, nullptr);

    auto* wc = dynamic_cast<WaveformComponent*>(panel->getContent());
    ASSERT_NE(wc, nullptr);
    EXPECT_EQ(wc->getTableIndex(), 0);
    EXPECT_EQ(synth->getNumDisplays(), 1);

    // a played note hands its table to the display
    synth->getGainChain()->getHandler()->add(new test::TestEnvelope(&mc, "Gate", 8, Modulation::GainMode, 1.0f),
                                             nullptr);
    synth->setAttribute(WavetableSynth::TableIndexValue, 1.0f, dispatch::DispatchType::dontSendNotification);
    // The envelope is added before this call, so it is prepared together with the synth.
    synth->prepareToPlay(44100.0, 512);

    RunaEventBuffer events;
    RunaEvent on(RunaEvent::Type::NoteOn, 60, 100, 1);
    on.setEventId(1);
    events.addEvent(on);
    juce::AudioBuffer<float> out(2, 512);
    // A new AudioBuffer is not zeroed, so it is cleared before the synth renders into it.
    out.clear();
    synth->renderBlock(out, events);

    synth->pushTablesToDisplays();
    wc->setSize(300, 100);
    EXPECT_FALSE(wc->getPath().isEmpty());
    const auto image = test::renderOnBlack(*wc, "waveform-display.png");
    // The path has to fill more than 80 of the 100 pixels, which a flat line or an unscaled quiet
    // table would not.
    EXPECT_GT(wc->getPath().getBounds().getHeight(), 80.0f);
    (void)image;

    tile.setNewContent("Waveform");
    // The old display has to sign off when its panel is replaced, or the synth would keep pushing
    // tables to a destroyed component.
    EXPECT_EQ(synth->getNumDisplays(), 0);
}

} // namespace
} // namespace runa

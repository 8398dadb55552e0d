/*
 * Feeds MIDI blocks to an ActivityLedPanel and checks its light, its saved keys and how it reads
 * shape texts. The fixture has a floating tile create the panel and sends blocks through the
 * MainController. The tests call timerCallback themselves, so the light changes at a known step:
 * first a block, then a poll, then the check.
 */
#include "ui/display_panels/ActivityLedPanel.h"

#include "frontend/MainController.h"
#include "ui/floating_tiles/FloatingTile.h"

#include "tests/RenderedImage.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

struct LedFixture
{
    LedFixture() : tile(&mc, nullptr, {})
    {
        tile.setSize(200, 40);
        tile.setNewContent(ActivityLedPanel::getPanelId());
        // The cast leaves led null if the tile made a different kind of panel.
        led = dynamic_cast<ActivityLedPanel*>(tile.getCurrentPanel());
    }

    /** One block with or without a MIDI message, as the host gives it. */
    void processBlock(bool withMidi)
    {
        juce::AudioBuffer<float> buffer(2, 64);
        juce::MidiBuffer midi;

        if (withMidi)
            midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.5f), 0);

        mc.processBlockCommon(buffer, midi);
    }

    // Declared before tile, which is given its address, so that it is built first and destroyed
    // last.
    MainController mc;
    FloatingTile tile;
    ActivityLedPanel* led = nullptr;
};

TEST(ActivityLedPanel, LightsOnThePollAfterMidiInputAndWritesAllItsKeys)
{
    LedFixture f;
    ASSERT_NE(f.led, nullptr) << "the registry makes the panel, not a placeholder";
    f.led->fromDynamicObject(juce::JSON::parse("{}"));
    f.led->setSize(120, 20);

    struct Step
    {
        bool midi;
        bool on;
    };

    // One poll uses up the activity: the light goes on after the block with a note and off again
    // after the next block without one.
    for (const auto& s : {Step{false, false}, Step{true, true}, Step{false, false}})
    {
        f.processBlock(s.midi);
        f.led->timerCallback();
        EXPECT_EQ(f.led->isOn(), s.on) << s.midi;
    }

    f.processBlock(true);
    f.led->timerCallback();
    const auto img = test::renderOnBlack(*f.led, "activity_led.png");
    EXPECT_EQ(img.getPixelAt(110, 10), juce::Colour(0xff008000)) << "the light at the right end";

    const auto saved = juce::JSON::toString(f.led->toDynamicObject(), true);
    for (auto* key :
         {"\"ShowMidiLabel\": true", "\"MidiLabel\": \"MIDI\"", "\"UseMidiPath\": false", "\"Base64MidiPath\": \"\""})
        EXPECT_TRUE(saved.contains(key)) << key << " in " << saved;
}

TEST(ActivityLedPanel, ShapeTextsAreCheckedBeforeTheyAreRead)
{
    juce::Path star;
    star.addStar({10.0f, 10.0f}, 5, 4.0f, 10.0f);
    juce::MemoryOutputStream out;
    star.writePathToStream(out);
    // The text is a byte count, a dot and the encoded bytes. The bad cases spoil one part each: a
    // count far too large, no bytes, a negative count, bytes that are not in the encoding, and no
    // count at all.
    const auto valid = out.getMemoryBlock().toBase64Encoding();

    struct Case
    {
        juce::String text;
        bool shape;
    };

    const Case cases[] = {
        {valid, true},
        {"", false},
        {"999999999999.AAAA", false},
        {"4.", false},
        {"-3.AAAA", false},
        {"12.not base64 at all", false},
        {valid.fromFirstOccurrenceOf(".", false, false), false},
    };

    for (const auto& c : cases)
        EXPECT_EQ(!ActivityLedPanel::decodeShape(c.text).isEmpty(), c.shape) << c.text;

    LedFixture f;
    // Owned by the juce::var that wraps it below.
    auto* o = new juce::DynamicObject();
    o->setProperty("UseMidiPath", true);
    o->setProperty("ShowMidiLabel", false);
    o->setProperty("Base64MidiPath", valid);
    f.led->fromDynamicObject(juce::var(o));
    f.led->setSize(60, 30);

    const auto bounds = f.led->getShape().getBounds();
    // The panel is 30 high and one pixel is left free at the top and bottom, which gives 28. The
    // width of 60 leaves room to spare, so the height sets the scale.
    EXPECT_NEAR(bounds.getHeight(), 28.0f, 0.5f) << "scaled into the panel less one pixel";
    test::renderOnBlack(*f.led, "activity_led_shape.png");
}

} // namespace
} // namespace runa

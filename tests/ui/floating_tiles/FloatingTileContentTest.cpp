/*
 * Takes a minimal panel through the JSON that a floating tile's content is saved as and checks
 * both directions. Writing is tested on the keys and values of toDynamicObject, reading on the
 * getters after fromDynamicObject, and the colour test joins the two by loading one panel's output
 * into a second. The cases separate a value left out because it equals its default from one that
 * was missing or unreadable.
 */
#include "ui/floating_tiles/FloatingTileContent.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

struct BarePanel : public FloatingTileContent
{
    BarePanel() : FloatingTileContent(nullptr) {}
    juce::Identifier getTypeId() const override { return "BarePanel"; }
};

juce::var parse(const juce::String& json)
{
    return juce::JSON::parse(json);
}

// Returns an empty list for a value that is no object as well as for an object without keys. Names
// come in the order they were added, so comparing the result with a list also fixes the key order.
juce::StringArray keysOf(const juce::var& object)
{
    juce::StringArray keys;

    if (auto* o = object.getDynamicObject())
        for (const auto& p : o->getProperties())
            keys.add(p.name.toString());

    return keys;
}

} // namespace

TEST(FloatingTileContent, ABarePanelWritesOnlyWhatDiffersFromTheDefaults)
{
    BarePanel panel;
    const auto data = panel.toDynamicObject();

    EXPECT_EQ(keysOf(data), juce::StringArray({"Type", "StyleData", "Font", "FontSize", "ColourData"}));
    EXPECT_EQ(data["Type"].toString(), "BarePanel");
    EXPECT_TRUE(keysOf(data["StyleData"]).isEmpty());
    // Checked apart from the text, because a missing key gives a void var whose toString is empty
    // too.
    EXPECT_TRUE(data["Font"].isString());
    EXPECT_EQ(data["Font"].toString(), "");
    EXPECT_EQ((double)data["FontSize"], 14.0);
    EXPECT_TRUE(keysOf(data["ColourData"]).isEmpty());

    // The colour has a value although ColourData was empty above: defaults are left out of the
    // JSON.
    EXPECT_EQ(panel.getStyleColour(FloatingTileContent::itemColour3), juce::Colour(0x99ffffff));
    EXPECT_EQ(panel.getBestTitle(), "BarePanel");

    // The title falls back in steps: the custom title first, then the stored one, then the type
    // id.
    panel.setTitle("Files");
    EXPECT_EQ(panel.toDynamicObject()["Title"].toString(), "Files");
    EXPECT_EQ(panel.getBestTitle(), "Files");
    panel.setCustomTitle("Now");
    EXPECT_EQ(panel.getBestTitle(), "Now");
}

TEST(FloatingTileContent, ReadingFillsMissingKeysWithDefaults)
{
    BarePanel panel;
    // Without a ColourData key the current colour survives the read. An empty ColourData object
    // instead resets it to the default, as the last read case below shows.
    panel.setCurrentStyleColour(FloatingTileContent::bgColour, juce::Colour(0xff112233));
    panel.fromDynamicObject(parse("{}"));

    EXPECT_EQ(panel.getStoredTitle(), "");
    EXPECT_EQ(panel.getFontName(), "Oxygen Bold");
    EXPECT_EQ(panel.getFontSize(), 14.0f);
    EXPECT_TRUE(panel.getStyleData().isObject());
    EXPECT_EQ(panel.getStyleColour(FloatingTileContent::bgColour), juce::Colour(0xff112233));

    panel.fromDynamicObject(parse(R"({"FontSize": 13.5, "Title": ""})"));
    EXPECT_EQ(panel.getFontSize(), 13.5f);
    EXPECT_FALSE(panel.toDynamicObject().getDynamicObject()->hasProperty("Title"));

    // not an object at all: every key at its default
    panel.fromDynamicObject(juce::var(5));
    EXPECT_EQ(panel.getFontName(), "Oxygen Bold");
}

TEST(FloatingTileContent, ColoursAreWrittenAsHexTextAndReadInEveryForm)
{
    struct WriteCase
    {
        juce::uint32 colour;
        const char* text;
    };

    // Text made of digits alone reads back as decimal, so 0x33333333 needs its prefix. 5 and 0
    // mean the same in both bases and go without.
    const WriteCase writes[] = {
        {0xff000000, "ff000000"}, {0x99ffffff, "99ffffff"}, {0x33333333, "0x33333333"},
        {0x00000005, "5"},        {0x00000000, "0"},
    };

    for (const auto& c : writes)
    {
        EXPECT_EQ(FloatingTileContent::ColourHolder::colourToText(juce::Colour(c.colour)), c.text);

        BarePanel panel;
        // A default that none of the cases uses, so each colour differs from it and has to be
        // written.
        panel.setStyleColour(FloatingTileContent::textColour, juce::Colour(0x12345678));
        panel.setCurrentStyleColour(FloatingTileContent::textColour, juce::Colour(c.colour));
        const auto data = panel.toDynamicObject()["ColourData"];
        EXPECT_EQ(data["textColour"].toString(), c.text);

        BarePanel reader;
        reader.fromDynamicObject(panel.toDynamicObject());
        EXPECT_EQ(reader.getStyleColour(FloatingTileContent::textColour), juce::Colour(c.colour)) << c.text;
    }

    struct ReadCase
    {
        const char* json;
        juce::uint32 expected;
    };

    const ReadCase reads[] = {
        {R"({"bgColour": "ff333333"})", 0xff333333},
        {R"({"bgColour": "FF333333"})", 0xff333333},
        {R"({"bgColour": "0xff333333"})", 0xff333333},
        {R"({"bgColour": "4278190080"})", 0xff000000},
        {R"({"bgColour": 4278190080})", 0xff000000},
        {R"({"bgColour": 1.5})", 0xff445566},  // unchanged
        {R"({"bgColour": true})", 0xff445566}, // unchanged
        {R"({})", 0x00000000},                 // the default again
    };

    for (const auto& c : reads)
    {
        BarePanel panel;
        // Differs from every expected value except the unchanged ones, so a skipped entry can be
        // told from a reset one.
        panel.setCurrentStyleColour(FloatingTileContent::bgColour, juce::Colour(0xff445566));
        panel.fromDynamicObject(parse(juce::String(R"({"ColourData": )") + c.json + "}"));
        EXPECT_EQ(panel.getStyleColour(FloatingTileContent::bgColour).getARGB(), c.expected) << c.json;
    }

    BarePanel panel;
    // An id outside the known colours reads as transparent black, and setting it has no effect.
    EXPECT_EQ(panel.getStyleColour(7), juce::Colour());
    panel.setStyleColour(7, juce::Colours::red);
    EXPECT_EQ(panel.getDefaultStyleColour(7), juce::Colour());
}

} // namespace runa

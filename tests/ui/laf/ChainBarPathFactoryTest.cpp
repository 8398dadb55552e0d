/*
 * Checks a factory that turns names into icon paths, and the base class feature that adds key
 * presses to command infos. Names are reduced to a URL-like id before the lookup, so case,
 * punctuation and spaces may differ between a name and its entry. The same reduction is seen when
 * command names are matched with key mappings. The last test fills every icon into a grid and
 * counts lit pixels per cell.
 */
#include "ui/laf/ChainBarPathFactory.h"

#include "tests/ui/laf/LookPictures.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

// Compares the serialised bytes, so two paths are equal only if they hold the same elements with
// the same coordinates in the same order.
bool samePath(const juce::Path& a, const juce::Path& b)
{
    juce::MemoryOutputStream sa, sb;
    a.writePathToStream(sa);
    b.writePathToStream(sb);
    return sa.getMemoryBlock() == sb.getMemoryBlock();
}

TEST(ChainBarPathFactoryTest, NamesSelectIconsAsUrlIds)
{
    ChainBarPathFactory f;
    EXPECT_EQ(f.getId(), "Processor Icons");

    const auto midi = f.createPath("midi");
    ASSERT_FALSE(midi.isEmpty());

    for (const auto* name : {"MIDI", "midi.md", "(midi)", "midi/"})
        EXPECT_TRUE(samePath(f.createPath(name), midi)) << name;

    EXPECT_TRUE(samePath(f.createPath("osc"), f.createPath("pitch")));
    EXPECT_TRUE(samePath(f.createPath("Voice Start Modulator"), f.createPath("voice-start-modulator")));
    // An unknown or empty name gives an empty path and not a substitute icon.
    EXPECT_TRUE(f.createPath("lfo").isEmpty());
    EXPECT_TRUE(f.createPath({}).isEmpty());
}

TEST(ChainBarPathFactoryTest, AnnouncesEveryNameOnce)
{
    ChainBarPathFactory f;
    // One unknown and one known name are requested first; neither may add to the list of 17 ids.
    f.createPath("lfo");
    f.createPath("gain");

    const auto& ids = f.getIds();
    ASSERT_EQ(ids.size(), 17);
    EXPECT_EQ(ids[0], "midi");
    EXPECT_EQ(ids[9], "osc");
    EXPECT_EQ(ids[16], "envelope");

    // apart from the two names of one drawing, every icon differs from the others
    for (int i = 0; i < ids.size(); ++i)
    {
        EXPECT_FALSE(f.createPath(ids[i]).isEmpty()) << ids[i];

        for (int j = i + 1; j < ids.size(); ++j)
        {
            // The inner loop starts at i + 1, so a pair is seen in list order only: pitch comes
            // before osc, and the reverse need not be tested.
            const bool oneDrawing = ids[i] == "pitch" && ids[j] == "osc";
            EXPECT_EQ(samePath(f.createPath(ids[i]), f.createPath(ids[j])), oneDrawing) << ids[i] << " " << ids[j];
        }
    }
}

// Maps two spellings of one name to different keys; both reduce to the same id, so a matching
// command gets both key presses.
struct MappedFactory : public PathFactory
{
    juce::Path createPath(const juce::String&) override { return {}; }

    juce::Array<KeyMapping> getKeyMapping() const override
    {
        juce::Array<KeyMapping> mappings;
        mappings.add({"Zoom Fit", 'F', juce::ModifierKeys::commandModifier});
        mappings.add({"zoom-fit", 'Z', 0});
        mappings.add({"Delete", juce::KeyPress::deleteKey, 0});
        return mappings;
    }
};

TEST(ChainBarPathFactoryTest, KeyMappingsAddTheirKeyPresses)
{
    struct Case
    {
        const char* shortName;
        int presses;
    };

    // The whole id has to match: Zoom is only the beginning of zoom-fit and gets nothing, and
    // neither does Delete all.
    const Case cases[] = {{"Zoom (Fit)", 2}, {"delete", 1}, {"Zoom", 0}, {"Delete all", 0}};

    for (const auto& c : cases)
    {
        MappedFactory f;
        juce::ApplicationCommandInfo info(1);
        info.shortName = c.shortName;
        f.updateCommandInfoWithKeymapping(info);
        EXPECT_EQ(info.defaultKeypresses.size(), c.presses) << c.shortName;
    }

    MappedFactory f;
    juce::ApplicationCommandInfo info(1);
    info.shortName = "Zoom Fit";
    f.updateCommandInfoWithKeymapping(info);
    ASSERT_EQ(info.defaultKeypresses.size(), 2);
    EXPECT_EQ(info.defaultKeypresses[0], juce::KeyPress('F', juce::ModifierKeys::commandModifier, 0));
    EXPECT_EQ(info.defaultKeypresses[1], juce::KeyPress('Z'));

    // The info still holds the two key presses from above, so an unchanged count shows that
    // nothing was added or cleared.
    ChainBarPathFactory chain;
    info.shortName = "midi";
    chain.updateCommandInfoWithKeymapping(info);
    EXPECT_EQ(info.defaultKeypresses.size(), 2) << "no mappings, nothing added";
}

// Each icon covers a fair part of the box it is fitted to: an outline that
// fills no area draws nothing although its path is not empty.
TEST(ChainBarPathFactoryTest, DrawsTheIcons)
{
    ChainBarPathFactory f;
    f.createPath({});
    const auto ids = f.getIds();
    // A cell is the box plus an inset on both sides: 28 + 2 x 6 = 40. Nine columns and two rows
    // leave room for 18 icons.
    constexpr int cell = 40, inset = 6, box = 28;

    juce::Image img(juce::Image::ARGB, 9 * cell, 2 * cell, true);
    juce::Graphics g(img);
    g.fillAll(juce::Colour(0xFF303030));
    g.setColour(juce::Colours::white);

    for (int i = 0; i < ids.size(); ++i)
    {
        auto p = f.createPath(ids[i]);
        // Icon 10 lands in column 1, row 1, so its box starts at (46, 46). The final argument
        // keeps the proportions, so a narrow icon does not fill its box.
        p.scaleToFit(static_cast<float>((i % 9) * cell + inset), static_cast<float>((i / 9) * cell + inset),
                     static_cast<float>(box), static_cast<float>(box), true);
        g.fillPath(p);
    }

    writePicture(img, "chain_bar_icons.png");

    for (int i = 0; i < ids.size(); ++i)
    {
        const juce::Rectangle<int> boxArea((i % 9) * cell + inset, (i / 9) * cell + inset, box, box);
        int lit = 0;

        for (int y = boxArea.getY(); y < boxArea.getBottom(); ++y)
            for (int x = boxArea.getX(); x < boxArea.getRight(); ++x)
                lit += img.getPixelAt(x, y).getBrightness() > 0.4f ? 1 : 0;

        // The limit is 784 / 10 = 78 pixels; the background has a brightness of about 0.19 and
        // does not count as lit.
        EXPECT_GT(lit, box * box / 10) << ids[i] << " draws (almost) nothing";
    }
}

} // namespace
} // namespace runa

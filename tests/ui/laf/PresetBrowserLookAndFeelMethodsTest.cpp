/*
 * Renders parts of the preset browser look into transparent in-memory images and reads pixels
 * back. Most tests wrap this in a local paint helper that makes a new image, runs one or two draw
 * calls and returns the result, so alpha above 0 means that something was drawn. The icon test
 * checks paths without painting. The last test composes a whole browser in one image and hands it
 * to writePicture for viewing.
 */
#include "ui/laf/PresetBrowserLookAndFeelMethods.h"

#include "tests/ui/laf/LookPictures.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

// Scans row by row and stops at the first pixel with alpha above 0. The right and bottom bounds
// are exclusive, and an empty area counts as untouched.
bool isUntouched(const juce::Image& img, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (img.getPixelAt(x, y).getAlpha() != 0)
                return false;

    return true;
}

TEST(PresetBrowserLookAndFeelTest, IconsByName)
{
    DefaultPresetBrowserLookAndFeel laf;

    for (const auto* id : {"searchIcon", "favorite_on", "favorite_off"})
        EXPECT_FALSE(laf.createPresetBrowserIcons(id).isEmpty()) << id;

    // The name has to match in full: the common part of the two star names gives an empty path, as
    // an empty name does.
    EXPECT_TRUE(laf.createPresetBrowserIcons("favorite").isEmpty());
    EXPECT_TRUE(laf.createPresetBrowserIcons({}).isEmpty());

    // the empty star has a hole where the filled one has none
    const auto on = laf.createPresetBrowserIcons("favorite_on");
    const auto off = laf.createPresetBrowserIcons("favorite_off");
    EXPECT_TRUE(on.contains(12.0f, 12.0f));
    EXPECT_FALSE(off.contains(12.0f, 12.0f));
}

TEST(PresetBrowserLookAndFeelTest, BackgroundAndRows)
{
    DefaultPresetBrowserLookAndFeel laf;
    juce::Component browser;
    browser.setSize(200, 40);

    // The image starts cleared, so nothing from an earlier case can be mistaken for the output of
    // draw.
    auto paint = [&](auto draw)
    {
        juce::Image img(juce::Image::ARGB, 200, 40, true);
        juce::Graphics g(img);
        draw(g);
        return img;
    };

    // a transparent background is left undrawn
    EXPECT_TRUE(
        isUntouched(paint([&](juce::Graphics& g) { laf.drawPresetBrowserBackground(g, browser); }), {0, 0, 200, 40}));

    struct Case
    {
        bool selected, hover, deleteMode;
        bool filled;
    };

    // Hover alone leaves the row empty; selection fills it, with or without hover.
    const Case cases[] = {{false, true, false, false}, {true, false, false, true}, {true, true, true, true}};

    for (const auto& c : cases)
    {
        const auto img = paint(
            [&](juce::Graphics& g) {
                // The flags go in as selected, delete mode, hover, which is not their order in
                // Case. The row text is empty, so that no glyph can touch the pixels examined
                // below.
                laf.drawPresetBrowserListItem(g, browser, 1, 0, {}, {0, 0, 200, 40}, c.selected, c.deleteMode, c.hover);
            });

        EXPECT_EQ(img.getPixelAt(2, 2).getAlpha() > 0, c.filled) << c.selected << c.hover;
        // the cross of delete mode fills a square as wide as the row is high, inset by 3
        const auto crossCentre = img.getPixelAt(180, 20);
        // The row is 40 high, so the square spans x 160 to 200 and the strokes cross at (180, 20).
        // Brightness alone would not do: a faint white wash is also bright, so the alpha has to be
        // high as well.
        EXPECT_EQ(crossCentre.getBrightness() > 0.8f && crossCentre.getAlpha() > 200, c.deleteMode);
        EXPECT_EQ(isUntouched(img, {0, 0, 200, 40}), !c.filled);
    }
}

TEST(PresetBrowserLookAndFeelTest, TagShowsTheMendedSpelling)
{
    DefaultPresetBrowserLookAndFeel laf;
    juce::Component tag;

    // Only the text differs between calls, so a difference between two pictures comes from the
    // spelling.
    auto paint = [&](const juce::String& text)
    {
        juce::Image img(juce::Image::ARGB, 120, 30, true);
        juce::Graphics g(img);
        laf.drawPresetBrowserTag(g, tag, false, false, true, true, text, {0, 0, 120, 30});
        return img;
    };

    EXPECT_TRUE(imagesNear(paint("Agressive"), paint("Aggressive")));
    // A spelling that is not mended must still look different. This also shows that the tolerance
    // of imagesNear is small enough to notice one missing letter.
    EXPECT_FALSE(imagesNear(paint("Aggressiv"), paint("Aggressive")));
}

TEST(PresetBrowserLookAndFeelTest, PressedButtonTextMovesDown)
{
    DefaultPresetBrowserLookAndFeel laf;
    juce::TextButton b("Save");
    b.setSize(80, 24);

    auto paint = [&](bool down)
    {
        juce::Image img(juce::Image::ARGB, 80, 24, true);
        juce::Graphics g(img);
        laf.drawButtonBackground(g, b, {}, false, down);
        laf.drawButtonText(g, b, false, down);
        return img;
    };

    const auto up = paint(false);
    const auto down = paint(true);
    bool shifted = true;
    // Stops at row 22 because the pressed picture is read one row lower, and row 23 is its last.
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 80; ++x)
            shifted &= up.getPixelAt(x, y) == down.getPixelAt(x, y + 1);

    EXPECT_TRUE(shifted);
    // Two blank pictures would pass the shift check too, so there must be some text.
    EXPECT_FALSE(isUntouched(up, {0, 0, 80, 24}));
    EXPECT_TRUE(isUntouched(up, {0, 0, 80, 4})) << "no background unless toggled on";
}

TEST(PresetBrowserLookAndFeelTest, DrawsABrowser)
{
    DefaultPresetBrowserLookAndFeel laf;
    laf.backgroundColour = juce::Colour(0xFF202020);
    laf.font = juce::Font(14.0f);

    juce::Component browser;
    browser.setSize(420, 260);
    juce::Image img(juce::Image::ARGB, 420, 260, true);
    juce::Graphics g(img);
    laf.drawPresetBrowserBackground(g, browser);

    {
        juce::Graphics::ScopedSaveState st(g);
        g.setOrigin(10, 10);
        laf.drawPresetBrowserSearchBar(g, browser, {0, 0, 400, 28});
    }

    const char* tags[] = {"Warm", "Agressive", "Legato"};
    // The tags start at x 10, 100 and 190; each is 84 wide, which leaves gaps of 6.
    for (int i = 0; i < 3; ++i)
        laf.drawPresetBrowserTag(g, browser, false, false, i == 1, i == 1, tags[i], {10 + i * 90, 46, 84, 24});

    {
        juce::Graphics::ScopedSaveState st(g);
        g.setOrigin(10, 80);
        laf.drawPresetBrowserColumnBackground(g, browser, 2, {0, 0, 400, 170}, {});
        const char* presets[] = {"Cello sul tasto", "Viola pizzicato", "Double bass"};
        for (int i = 0; i < 3; ++i)
        {
            // setOrigin is relative to the current origin. Without restoring it for each row the
            // offsets 4, 34 and 64 would add up to 4, 38 and 102.
            juce::Graphics::ScopedSaveState row(g);
            g.setOrigin(0, 4 + i * 30);
            laf.drawPresetBrowserListItem(g, browser, 2, i, presets[i], {0, 0, 400, 28}, i == 0, true, i == 1);
        }
    }

    {
        juce::Graphics::ScopedSaveState st(g);
        g.setOrigin(10, 200);
        juce::TextButton save("Save"), more("More");
        save.setSize(80, 24);
        more.setSize(80, 24);
        more.setToggleState(true, juce::dontSendNotification);
        laf.drawButtonBackground(g, save, {}, false, false);
        laf.drawButtonText(g, save, true, false);
        // Relative to the (10, 200) set above, so the second button lands at (100, 200).
        g.setOrigin(90, 0);
        laf.drawButtonBackground(g, more, {}, false, false);
        laf.drawButtonText(g, more, false, false);
    }

    writePicture(img, "preset_browser_look.png");
    // (5, 5) lies outside the search bar, which starts at (10, 10), so this pixel shows the
    // background.
    EXPECT_GT(img.getPixelAt(5, 5).getAlpha(), 0);
}

} // namespace
} // namespace runa

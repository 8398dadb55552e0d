/*
 * Draws the tag and the bar bevel into transparent images and judges them by single pixels, and
 * checks the badge rectangle as plain arithmetic. The tag is painted by a direct call to paint, so
 * it needs a size but no parent or window.
 */
#include "ui/widgets/NumberTag.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

juce::Image paintTag(NumberTag& tag)
{
    juce::Image img(juce::Image::ARGB, tag.getWidth(), tag.getHeight(), true);
    juce::Graphics g(img);
    tag.paint(g);
    return img;
}

// Looks at alpha alone, so even black drawing counts as not blank.
bool isBlank(const juce::Image& img)
{
    for (int y = 0; y < img.getHeight(); ++y)
        for (int x = 0; x < img.getWidth(); ++x)
            if (img.getPixelAt(x, y).getAlpha() != 0)
                return false;

    return true;
}

TEST(NumberTag, TheBadgeSitsInTheTopRightCornerOfTheShrunkArea)
{
    struct Case
    {
        juce::Rectangle<int> area;
        int offset, size;
        juce::Rectangle<float> expected;
    };

    // First case: shrinking by 3 leaves x from 3 to 27, so a badge of 14 starts at 27 - 14 = 13.
    // In the second only 4 by 4 remains, which caps the badge. In the last nothing remains, and
    // the size stops at 0 instead of going negative.
    for (const auto& tc : {Case{{0, 0, 30, 20}, 3, 14, {13.0f, 3.0f, 14.0f, 14.0f}},
                           Case{{0, 0, 10, 10}, 3, 14, {3.0f, 3.0f, 4.0f, 4.0f}},
                           Case{{0, 0, 30, 20}, 0, 14, {16.0f, 0.0f, 14.0f, 14.0f}},
                           Case{{5, 5, 4, 4}, 3, 14, {8.0f, 8.0f, 0.0f, 0.0f}}})
    {
        EXPECT_EQ(NumberTag::LookAndFeelMethods::getTagArea(tc.area, tc.offset, tc.size), tc.expected)
            << tc.area.toString();
    }
}

TEST(NumberTag, PaintsOnlyANonZeroNumberThroughItsLook)
{
    NumberTag tag(3.0f, 14.0f, juce::Colour(0xff90ffb1));
    tag.setSize(30, 20);
    // Both start as true, so the check passes only if the call clears them.
    bool self = true, children = true;
    tag.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self || children) << "clicks fall through";

    EXPECT_TRUE(isBlank(paintTag(tag)));

    tag.setNumber(3);
    const auto drawn = paintTag(tag);
    EXPECT_FALSE(isBlank(drawn));
    EXPECT_EQ(drawn.getPixelAt(2, 18).getAlpha(), 0) << "nothing outside the badge and its shadow";

    juce::LookAndFeel_V4 plain;
    tag.setLookAndFeel(&plain);
    EXPECT_TRUE(isBlank(paintTag(tag))) << "a look without the tag's drawing draws nothing";
    // plain is destroyed before tag, so the tag must let go of it first.
    tag.useDefaultLookAndFeel();
}

TEST(NumberTag, TheBarBevelDrawsTheDarkLineLast)
{
    juce::Image img(juce::Image::ARGB, 10, 3, true);

    {
        // The scope ends the Graphics before any pixel is read.
        juce::Graphics g(img);
        g.fillAll(juce::Colours::white);
        // The bar is one pixel high, so both bevel lines fall on row 1 and the later one shows.
        drawBarBevel(g, {0, 1, 10, 1});
    }

    const auto row = img.getPixelAt(5, 1);
    EXPECT_LT(row.getRed(), 0xc0) << "the dark bottom line covers the light top line";
    EXPECT_EQ(img.getPixelAt(5, 0), juce::Colours::white);
    EXPECT_EQ(img.getPixelAt(5, 2), juce::Colours::white);
}

} // namespace
} // namespace runa

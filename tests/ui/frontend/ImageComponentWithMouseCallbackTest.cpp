/*
 * Paints the component into an off-screen image and reads single pixels back to see which part of
 * a film strip it shows. The component's width sets the scale, the offset counts in unscaled strip
 * pixels, and the height decides how much of the strip is visible. Out-of-range settings are
 * expected to be limited rather than refused.
 */
#include "ui/frontend/ImageComponentWithMouseCallback.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

/** A strip of four 100 x 100 frames: red, green, blue and white, each with
    a black bottom half when marked, so the frame's orientation shows. */
juce::Image makeStrip()
{
    juce::Image strip(juce::Image::ARGB, 100, 400, true);
    juce::Graphics g(strip);
    const juce::Colour frames[] = {juce::Colours::red, juce::Colours::lime, juce::Colours::blue, juce::Colours::white};

    for (int i = 0; i < 4; ++i)
    {
        g.setColour(frames[i]);
        g.fillRect(0, i * 100, 100, 50);
        g.setColour(juce::Colours::black);
        g.fillRect(0, i * 100 + 50, 100, 50);
    }

    return strip;
}

juce::Image paintOf(juce::Component& c)
{
    // Cleared to transparent, so a pixel that paint leaves alone reads as alpha 0. As paint is
    // called directly, an opacity shows up only if paint applies it itself.
    juce::Image img(juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g(img);
    c.paint(g);
    return img;
}

} // namespace

TEST(ImageComponentWithMouseCallback, TheOffsetPicksTheStripShown)
{
    struct StripCase
    {
        int width, height, offset;
        float alpha;
        juce::Colour top, bottom;
    };

    // At 50 x 50 the strip is halved, so offset 200 shows strip rows 200 to 300: blue above, black
    // below. At 100 x 50 and offset 300 the window ends at row 350, before the black half, so both
    // samples are white. An alpha of 3 acts as 1.
    const StripCase cases[] = {
        {50, 50, 200, 1.0f, juce::Colours::blue, juce::Colours::black},
        {50, 50, 0, 1.0f, juce::Colours::red, juce::Colours::black},
        {100, 100, 100, 1.0f, juce::Colours::lime, juce::Colours::black},
        {100, 50, 300, 1.0f, juce::Colours::white, juce::Colours::white},
        {50, 50, 200, 3.0f, juce::Colours::blue, juce::Colours::black},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.width) + "x" + juce::String(c.height) + " at " + juce::String(c.offset));
        ImageComponentWithMouseCallback comp;
        comp.setSize(c.width, c.height);
        comp.setImage(makeStrip());
        comp.setOffset(c.offset);
        comp.setAlpha(c.alpha);

        const auto img = paintOf(comp);
        EXPECT_EQ(img.getPixelAt(c.width / 2, 2), c.top);
        EXPECT_EQ(img.getPixelAt(c.width / 2, c.height - 3), c.bottom);
    }
}

TEST(ImageComponentWithMouseCallback, OpacityAndMissingImages)
{
    ImageComponentWithMouseCallback comp;
    comp.setSize(50, 50);
    EXPECT_EQ(paintOf(comp).getPixelAt(25, 5).getAlpha(), 0);

    comp.setImage(makeStrip());
    comp.setAlpha(0.5f);
    EXPECT_NEAR(paintOf(comp).getPixelAt(25, 5).getAlpha(), 128, 2);

    comp.setAlpha(-1.0f);
    EXPECT_EQ(paintOf(comp).getPixelAt(25, 5).getAlpha(), 0);

    comp.setScale(0.01);
    EXPECT_DOUBLE_EQ(comp.getScale(), 0.1);

    // A component without area draws nothing rather than dividing by zero.
    comp.setSize(0, 50);
    // paintOf sizes its image from the component, which has no width here, so a separate 1 x 1
    // image supplies the pixel to read.
    juce::Image img(juce::Image::ARGB, 1, 1, true);
    juce::Graphics g(img);
    comp.paint(g);
    EXPECT_EQ(img.getPixelAt(0, 0).getAlpha(), 0);
}

} // namespace runa

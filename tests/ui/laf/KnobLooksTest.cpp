/*
 * Paints rotary sliders through three knob looks into images and checks the result by single
 * pixels and by the bounds of what was drawn. A helper turns the slider's value into a proportion
 * and calls the look directly, so the slider itself never has to be shown. For the two ring looks
 * the expected alphas follow from laying a value arc over a track. The last test gathers several
 * knobs in one picture for the eye and checks a single pixel of it.
 */
#include "ui/laf/BalanceButtonLookAndFeel.h"
#include "ui/laf/FrontendKnobLookAndFeel.h"
#include "ui/laf/MacroKnobLookAndFeel.h"

#include "tests/ui/laf/LookPictures.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

// The image starts fully transparent, so any alpha found later was put there by the look. Both
// rotary angles are passed as 0, so the arcs the tests expect cannot come from these arguments.
juce::Image paint(juce::LookAndFeel_V2& laf, juce::Slider& s, int w, int h)
{
    s.setBounds(0, 0, w, h);
    juce::Image img(juce::Image::ARGB, w, h, true);
    juce::Graphics g(img);
    const auto q = (float)s.valueToProportionOfLength(s.getValue());
    laf.drawRotarySlider(g, 0, 0, w, h, q, 0.0f, 0.0f, s);
    return img;
}

TEST(MacroKnobLookAndFeelTest, AlwaysTheTopLeft48Pixels)
{
    struct Case
    {
        double value;
        bool enabled;
        // Disabling the slider lowers the track from 51 to 25, while the value arc keeps 178.
        int trackAlpha, valueAlpha;
    };

    // alphas of track and value: at 0.5 the value reaches the top, at 1 the right end
    const Case cases[] = {{0.5, true, 51, 178}, {1.0, false, 25, 178}};

    MacroKnobLookAndFeel laf;

    for (const auto& c : cases)
    {
        juce::Slider s(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        s.setRange(0.0, 1.0, 0.01);
        s.setValue(c.value, juce::dontSendNotification);
        s.setEnabled(c.enabled);
        const auto img = paint(laf, s, 120, 90);

        EXPECT_TRUE(juce::Rectangle<int>(0, 0, 48, 48).contains(coveredArea(img))) << c.value;

        // the ring lies between radius 18 and 24; below the text, at -120 and +120 degrees
        const auto over = [](int top, int below) { return top + below * (255 - top) / 255; };
        // Source-over blending: at 0.5 the left pixel gets 178 + 51 * 77 / 255 = 193, and in the
        // disabled case 178 + 25 * 77 / 255 = 185.
        const auto left = over(c.valueAlpha, c.trackAlpha);
        EXPECT_NEAR(img.getPixelAt(6, 34).getAlpha(), left, 3) << c.value;
        // At 0.5 the arc has ended at the top, so the right pixel shows the bare track; at 1 it
        // has passed this pixel too.
        EXPECT_NEAR(img.getPixelAt(42, 34).getAlpha(), c.value == 1.0 ? left : c.trackAlpha, 3) << c.value;
    }
}

TEST(BalanceButtonLookAndFeelTest, ArcGrowsFromTheTop)
{
    struct Case
    {
        double value;
        // At 1 the right side is 128 + 76 * 127 / 255, about 166, and the left keeps the bare
        // track's 76. At 0.5 the arc ends before it reaches the side, so both stay at 76.
        int left, right; // alphas at the two sides of the ring
    };

    // track black at 0.3 (0.15 at the middle), the value 0xFF111111 at 0.5 over it
    const Case cases[] = {{0.0, 38, 38}, {1.0, 76, 166}, {-1.0, 166, 76}, {0.5, 76, 76}};

    BalanceButtonLookAndFeel laf;

    for (const auto& c : cases)
    {
        juce::Slider s(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        s.setRange(-1.0, 1.0);
        s.setValue(c.value, juce::dontSendNotification);
        // 40 x 43: d = 40, the knob fills (0, 0, 40, 40), the ring between radius 12 and 20
        const auto img = paint(laf, s, 40, 43);

        EXPECT_NEAR(img.getPixelAt(3, 20).getAlpha(), c.left, 3) << c.value;
        EXPECT_NEAR(img.getPixelAt(37, 20).getAlpha(), c.right, 3) << c.value;
        // The three rows below the 40 pixel square must stay empty.
        EXPECT_LE(coveredArea(img).getBottom(), 40);
    }
}

TEST(FrontendKnobLookAndFeelTest, CustomStripPicksSquareFrames)
{
    juce::Slider s(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    s.setRange(0.0, 1.0);
    s.setValue(1.0, juce::dontSendNotification);

    FrontendKnobLookAndFeel laf;
    s.setName("Volume");
    EXPECT_TRUE(coveredArea(paint(laf, s, 40, 40)).isEmpty()) << "no strip, nothing drawn";

    juce::Image strip(juce::Image::ARGB, 20, 60, true);
    {
        juce::Graphics g(strip);
        const juce::Colour colours[] = {juce::Colours::red, juce::Colours::green, juce::Colours::blue};
        for (int i = 0; i < 3; ++i)
        {
            g.setColour(colours[i]);
            g.fillRect(0, i * 20, 20, 20);
        }
    }

    // A frame count of 0 and a null image are each refused, and the look goes on reporting no
    // custom image.
    laf.setCustomFilmstrip(strip, 0);
    laf.setCustomFilmstrip({}, 3);
    EXPECT_FALSE(laf.isUsingCustomImage()) << "ignored";

    laf.setCustomFilmstrip(strip, 3);
    EXPECT_EQ(laf.getNumFrames(), 3);

    struct Case
    {
        double value;
        juce::Colour colour;
    };

    // With three frames, the proportions 0, 0.5 and 1 select frames 0, 1 and 2.
    const Case cases[] = {{0.0, juce::Colours::red}, {0.5, juce::Colours::green}, {1.0, juce::Colours::blue}};

    for (const auto& c : cases)
    {
        s.setValue(c.value, juce::dontSendNotification);
        const auto img = paint(laf, s, 40, 40);
        EXPECT_EQ(img.getPixelAt(10, 10), c.colour) << c.value;
        // The frame keeps its own 20 x 20 size at the top left; it is neither stretched to the 40
        // x 40 area nor centred in it.
        EXPECT_EQ(coveredArea(img), juce::Rectangle<int>(0, 0, 20, 20));
    }

    // With start equal to end there is no length to take a proportion of, yet a valid frame has to
    // be chosen.
    s.setRange(3.0, 3.0);
    EXPECT_EQ(paint(laf, s, 40, 40).getPixelAt(10, 10), juce::Colours::red) << "an empty range shows frame 0";
}

TEST(KnobLooksTest, DrawsMacroAndBalanceKnobs)
{
    juce::Image img(juce::Image::ARGB, 240, 64, true);
    juce::Graphics g(img);
    g.fillAll(juce::Colour(0xFF555555));

    MacroKnobLookAndFeel macro;
    BalanceButtonLookAndFeel balance;

    for (int i = 0; i < 3; ++i)
    {
        juce::Slider s(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        s.setRange(0.0, 100.0, 1.0);
        s.setValue(i * 40.0, juce::dontSendNotification);
        s.setBounds(0, 0, 48, 48);
        // setOrigin adds to the current origin, so the state is restored after each knob;
        // otherwise the offsets would pile up.
        juce::Graphics::ScopedSaveState st(g);
        g.setOrigin(4 + i * 56, 8);
        macro.drawRotarySlider(g, 0, 0, 48, 48, 0.0f, 0.0f, 0.0f, s);
    }

    for (int i = 0; i < 3; ++i)
    {
        juce::Slider s(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        s.setRange(-1.0, 1.0);
        s.setValue(i - 1.0, juce::dontSendNotification);
        s.setBounds(0, 0, 20, 23);
        juce::Graphics::ScopedSaveState st(g);
        // Two knobs per row: the origins are (172, 8), (202, 8) and (172, 36).
        g.setOrigin(172 + (i % 2) * 30, 8 + (i / 2) * 28);
        balance.drawRotarySlider(g, 0, 0, 20, 23, (float)s.valueToProportionOfLength(s.getValue()), 0.0f, 0.0f, s);
    }

    writePicture(img, "knob_looks.png");
    // This pixel lies 24 across and 2 down in the first macro knob, on top of its ring, so even at
    // value 0 the track must have changed the background.
    EXPECT_NE(img.getPixelAt(4 + 24, 8 + 2), juce::Colour(0xFF555555));
}

} // namespace
} // namespace runa

/*
 * Checks a look that draws knobs and toggles from a filmstrip, an image holding one frame per
 * state. The strips made here give each frame its own flat colour, so one pixel tells which frame
 * was drawn, and the covered area tells its size. The tests follow the path from slider value to
 * proportion to frame index, then scaling, opacity and the fallbacks for strips that cannot be
 * used. In those cases a knob is drawn as the vector knob and a toggle as the framework's own.
 */
#include "ui/laf/FilmstripLookAndFeel.h"

#include "tests/ui/laf/LookPictures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace runa
{
namespace
{

// Red alone keeps the frames apart, as i x 2 stays within a byte up to frame 127. Blue wraps
// around: frame 127 gives 889, which is stored as 121.
juce::Colour frameColour(int i)
{
    return juce::Colour((juce::uint8)(i * 2), (juce::uint8)(255 - i), (juce::uint8)(i * 7));
}

/** Frames of one colour each, stacked vertically or side by side. */
juce::Image makeStrip(int frames, int frameW, int frameH, bool vertical)
{
    juce::Image img(juce::Image::ARGB, vertical ? frameW : frameW * frames, vertical ? frameH * frames : frameH, true);
    juce::Graphics g(img);

    for (int i = 0; i < frames; ++i)
    {
        g.setColour(frameColour(i));
        g.fillRect(vertical ? juce::Rectangle<int>(0, i * frameH, frameW, frameH)
                            : juce::Rectangle<int>(i * frameW, 0, frameW, frameH));
    }

    return img;
}

// Position and angles are passed as zero, so the frame can only come from the value of the slider
// itself.
juce::Image paintKnob(FilmstripLookAndFeel& laf, juce::Slider& s, int w = 100, int h = 100)
{
    s.setBounds(0, 0, w, h);
    juce::Image img(juce::Image::ARGB, w, h, true);
    juce::Graphics g(img);
    laf.drawRotarySlider(g, 0, 0, w, h, 0.0f, 0.0f, 0.0f, s);
    return img;
}

TEST(FilmstripLookAndFeelTest, KnobValuePicksTheFrame)
{
    struct Case
    {
        int frames;
        bool vertical;
        double min, max, value, skew;
        int frame;
    };

    // The index is the proportion times the last frame index, cut to an integer: 127 x 0.999 =
    // 126.87 gives 126. A strip with a single frame multiplies by 0 and stays at frame 0 for any
    // value.
    const Case cases[] = {
        {128, true, 0.0, 1.0, 0.5, 1.0, 63},  // (int)(127 x 0.5)
        {128, true, 0.0, 1.0, 1.0, 1.0, 127}, // the last frame only at the maximum
        {128, true, 0.0, 1.0, 0.999, 1.0, 126},
        {5, true, 0.0, 1.0, 0.25, 0.5, 2}, // skew 0.5 at 0.25 gives 0.5: the middle frame
        {5, false, 0.0, 1.0, 0.25, 0.5, 2},
        {1, true, 0.0, 1.0, 0.9, 1.0, 0},
        {4, false, -10.0, 10.0, 10.0, 1.0, 3},
    };

    for (const auto& c : cases)
    {
        FilmstripLookAndFeel laf;
        laf.setFilmstripImage(makeStrip(c.frames, 64, 64, c.vertical), c.frames, c.vertical);

        juce::Slider s(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        // The range is set before the value, because a slider clips a new value to its current
        // range.
        s.setRange(c.min, c.max);
        s.setSkewFactor(c.skew);
        s.setValue(c.value, juce::dontSendNotification);

        const auto img = paintKnob(laf, s);
        EXPECT_EQ(img.getPixelAt(0, 0), frameColour(c.frame)) << c.frames << " at " << c.value;
        EXPECT_EQ(img.getPixelAt(63, 63), frameColour(c.frame)) << c.frames << " at " << c.value;
        EXPECT_EQ(coveredArea(img), juce::Rectangle<int>(0, 0, 64, 64)) << "drawn at the top left, not stretched";
    }
}

TEST(FilmstripLookAndFeelTest, FrameIndexStaysInTheStrip)
{
    FilmstripLookAndFeel laf;
    laf.setFilmstripImage(makeStrip(10, 8, 8, true), 10, true);

    struct Case
    {
        double proportion;
        int index;
    };

    // Finite proportions outside 0 to 1 are clamped to the nearest end, so 1.5 gives frame 9.
    // Values that are not finite all give frame 0, positive infinity included. In between, 9 x 0.5
    // = 4.5 is cut to 4.
    const Case cases[] = {{0.0, 0},  {0.5, 4},          {1.0, 9},      {1.5, 9},
                          {-0.5, 0}, {std::nan(""), 0}, {INFINITY, 0}, {-INFINITY, 0}};

    for (const auto& c : cases)
        EXPECT_EQ(laf.getFrameIndex(c.proportion), c.index) << c.proportion;

    // an empty range makes a proportion that is not a number: frame 0
    juce::Slider s(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    s.setRange(2.0, 2.0);
    EXPECT_EQ(paintKnob(laf, s, 8, 8).getPixelAt(4, 4), frameColour(0));
}

TEST(FilmstripLookAndFeelTest, FrameSizeFollowsTheStrip)
{
    // 130 rows in 4 frames: 32 each, the last two rows never shown
    juce::Image uneven(juce::Image::ARGB, 20, 130, true);
    {
        juce::Graphics g(uneven);
        // Four frames of 32 rows fill rows 0 to 127; the two red rows below them would show up if
        // a frame were taken taller or placed lower.
        g.drawImageAt(makeStrip(4, 20, 32, true), 0, 0);
        g.setColour(juce::Colours::red);
        g.fillRect(0, 128, 20, 2);
    }

    FilmstripLookAndFeel laf;
    laf.setFilmstripImage(uneven, 4, true);

    juce::Slider s(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    s.setRange(0.0, 1.0);
    s.setValue(1.0, juce::dontSendNotification);
    const auto last = paintKnob(laf, s);
    EXPECT_EQ(coveredArea(last), juce::Rectangle<int>(0, 0, 20, 32));
    // Row 31 of the knob is row 127 of the strip, the last one that belongs to frame 3.
    EXPECT_EQ(last.getPixelAt(10, 31), frameColour(3));

    // a frame count of 0 keeps the frame size and falls back to the vector knob
    laf.setFilmstripImage(makeStrip(2, 50, 50, true), 0, true);
    // The strip's frames are 50 wide, so a covered width of 100 can only come from the vector
    // knob.
    EXPECT_EQ(coveredArea(paintKnob(laf, s)).getWidth(), 100) << "the control box of the vector knob";
}

TEST(FilmstripLookAndFeelTest, ScaleAndOpacity)
{
    struct Case
    {
        float scale;
        bool enabled;
        int size, alpha;
    };

    // The size is 64 x scale, and a disabled slider is drawn at half opacity. A scale that is not
    // finite counts as 1, a negative one draws nothing, and a huge one is cut off at the 100 px
    // image.
    const Case cases[] = {{0.5f, true, 32, 255},    {1.0f, false, 64, 128},    {1.5f, true, 96, 255},
                          {NAN, true, 64, 255},     {INFINITY, true, 64, 255}, {-2.0f, true, 0, 0},
                          {1.0e12f, true, 100, 255}};

    for (const auto& c : cases)
    {
        FilmstripLookAndFeel laf;
        laf.setFilmstripImage(makeStrip(2, 64, 64, true), 2, true);
        laf.setScaleFactor(c.scale);

        juce::Slider s(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        s.setEnabled(c.enabled);
        const auto img = paintKnob(laf, s, 100, 100);

        EXPECT_EQ(coveredArea(img), juce::Rectangle<int>(0, 0, c.size, c.size)) << c.scale;
        // For the negative scale the probe falls on (0, 0), where the untouched image has alpha 0.
        EXPECT_NEAR(img.getPixelAt(juce::jmin(99, c.size / 2), c.size / 2).getAlpha(), c.alpha, 1) << c.scale;
    }
}

TEST(FilmstripLookAndFeelTest, WithoutAStripTheVectorKnobStays)
{
    FilmstripLookAndFeel film;
    GlobalRunaLookAndFeel global;

    juce::Slider s(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    s.setValue(0.4, juce::dontSendNotification);
    s.setBounds(0, 0, 100, 100);

    auto paint = [&](juce::LookAndFeel_V2& laf)
    {
        juce::Image img(juce::Image::ARGB, 100, 100, true);
        juce::Graphics g(img);
        laf.drawRotarySlider(g, 0, 0, 100, 100, 0.0f, 0.0f, 0.0f, s);
        return img;
    };

    const auto expected = paint(global);

    // The first pass has never had a strip; the second sets a null image with a frame count of 10.
    // Both must match the global look's knob.
    for (int i = 0; i < 2; ++i)
    {
        if (i == 1)
            film.setFilmstripImage({}, 10, true); // an image the pool did not resolve

        EXPECT_TRUE(imagesNear(paint(film), expected)) << i;
    }
}

TEST(FilmstripLookAndFeelTest, ToggleFramesFollowStateAndMouse)
{
    struct Case
    {
        int frames;
        bool on, highlighted, down;
        int frame; // -1: drawn as the framework toggle
    };

    // Two frames follow the on state alone. With six, the on state adds 1 to a base of 0 for idle,
    // 2 for pressed and 4 for hovered, and pressed wins over hovered: on and down gives 2 + 1 = 3.
    // Strips with one or three frames are not used for toggles.
    const Case cases[] = {
        {2, false, false, false, 0},  {2, true, true, true, 1},  {6, false, false, false, 0},
        {6, true, false, false, 1},   {6, false, true, true, 2}, {6, true, false, true, 3},
        {6, false, true, false, 4},   {6, true, true, false, 5}, {3, true, false, false, -1},
        {1, false, false, false, -1},
    };

    for (const auto& c : cases)
    {
        FilmstripLookAndFeel laf;
        laf.setFilmstripImage(makeStrip(c.frames, 40, 20, false), c.frames, false);

        juce::ToggleButton b("Mute");
        b.setBounds(0, 0, 40, 22);
        b.setToggleState(c.on, juce::dontSendNotification);

        juce::Image img(juce::Image::ARGB, 40, 22, true);
        juce::Graphics g(img);
        laf.drawToggleButton(g, b, c.highlighted, c.down);

        if (c.frame >= 0)
        {
            EXPECT_EQ(img.getPixelAt(20, 10), frameColour(c.frame)) << c.frames << " " << c.on;
            // The button is 22 high and the frame 20, so the bottom row stays transparent if the
            // frame is not stretched.
            EXPECT_EQ(img.getPixelAt(20, 21).getAlpha(), 0) << "the frame is 20 high";
        }
        else
        {
            // the framework toggle's dark indicator ring at ix = (22 - 16) / 2 + 1 = 4
            EXPECT_LT(img.getPixelAt(5, 11).getBrightness(), 0.2f) << c.frames;
            EXPECT_NE(img.getPixelAt(20, 10), frameColour(0));
        }
    }
}

TEST(FilmstripLookAndFeelTest, DrawsKnobsAndToggles)
{
    // a strip of 32 knob frames drawn with the vector knob, shown at scale 0.75 and disabled
    constexpr int frames = 32, size = 64;
    juce::Image strip(juce::Image::ARGB, size, size * frames, true);
    {
        GlobalRunaLookAndFeel vector;
        juce::Graphics g(strip);
        // Frame i shows proportion i / 31, so the first frame is the minimum and the last one the
        // maximum.
        for (int i = 0; i < frames; ++i)
            vector.drawVectorKnob(g, juce::Rectangle<float>(0.0f, (float)(i * size), (float)size, (float)size),
                                  i / (double)(frames - 1), false, false, false, true, i / (float)(frames - 1));
    }

    juce::Image img(juce::Image::ARGB, 300, 80, true);
    juce::Graphics g(img);
    g.fillAll(juce::Colour(0xFF303030));

    const struct
    {
        double value;
        float scale;
        bool enabled;
    } knobs[] = {{0.0, 1.0f, true}, {0.5, 1.0f, true}, {1.0, 1.0f, true}, {0.7, 0.75f, true}, {0.7, 1.0f, false}};

    int x = 4;
    for (const auto& k : knobs)
    {
        FilmstripLookAndFeel laf;
        laf.setFilmstripImage(strip, frames, true);
        laf.setScaleFactor(k.scale);
        juce::Slider s(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        s.setRange(0.0, 1.0);
        s.setValue(k.value, juce::dontSendNotification);
        s.setEnabled(k.enabled);
        s.setBounds(0, 0, size, size);
        // Restores the origin after each knob; without it the offsets of successive knobs would
        // add up.
        juce::Graphics::ScopedSaveState st(g);
        g.setOrigin(x, 8);
        laf.drawRotarySlider(g, 0, 0, size, size, 0.0f, 0.0f, 0.0f, s);
        // A step of 58 lets neighbours overlap by 6 px: the fifth knob starts at 4 + 4 x 58 = 236
        // and ends exactly at the image width of 300.
        x += size - 6;
    }

    writePicture(img, "filmstrip_look.png");
    EXPECT_GT(img.getPixelAt(4 + 32, 8 + 32).getBrightness(), 0.0f);
}

} // namespace
} // namespace runa

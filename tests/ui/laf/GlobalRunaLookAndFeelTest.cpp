/*
 * Paints knobs, sliders, toggles and cables with the global look and probes pixels at places
 * worked out from the geometry. Knobs are probed in polar coordinates, by radius and angle, so
 * that value arc, pointer ring and disabled ring can be told apart. Other tests check the helpers
 * for slider proportion, value text and layout without painting. The cable tests also cover what
 * the call does to its arguments, since it may swap the two pin rectangles. The last test draws a
 * sheet of controls into one image and writes it out.
 */
#include "ui/laf/GlobalRunaLookAndFeel.h"

#include "tests/ui/laf/LookPictures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace runa
{
namespace
{

// A knob of 160 x 160 has t = 10: its arcs are stroked 14 wide around radius 70, the pointer ring fills
// radii 51.7 to 66 and the disabled ring is a 16-pixel line around radius 51.
constexpr int knobSize = 160;

// Draws the knob without a slider, so the proportion reaches the look unfiltered, even when it is
// not a number. It is passed twice, as the double and as the final float argument.
juce::Image paintKnob(GlobalRunaLookAndFeel& laf, double proportion, bool bipolar, bool enabled = true,
                      bool hover = false)
{
    juce::Image img(juce::Image::ARGB, knobSize, knobSize, true);
    juce::Graphics g(img);
    laf.drawVectorKnob(g, {0.0f, 0.0f, (float)knobSize, (float)knobSize}, proportion, bipolar, hover, false, enabled,
                       (float)proportion);
    return img;
}

/** The pixel at the radius and the angle in degrees, clockwise from twelve o'clock. */
juce::Colour pixelAt(const juce::Image& img, float radius, float degrees)
{
    const auto a = juce::degreesToRadians(degrees);
    const auto c = knobSize / 2.0f;
    // The y axis of an image points down, hence the minus before the cosine. With the centre at
    // 80, radius 60 at 180 degrees is pixel (80, 140).
    return img.getPixelAt(juce::roundToInt(c + radius * std::sin(a)), juce::roundToInt(c - radius * std::cos(a)));
}

// Radius 74 works because the ring ends at 66 and the arc, 14 wide around 70, covers 63 to 77.
bool arcLitAt(const juce::Image& img, float degrees)
{
    // outside the pointer ring, inside the value arc; the track alone is nearly black
    return pixelAt(img, 74.0f, degrees).getBrightness() > 0.3f;
}

TEST(GlobalRunaLookAndFeelTest, ValueArcSpansFromTheStartOrTheCentre)
{
    struct Case
    {
        double proportion;
        bool bipolar;
        // Angles in degrees at which the arc has to be lit and has to be dark.
        float lit, dark;
    };

    // A proportion p lies at p x 270 - 135 degrees: 0.75 gives 67.5. A unipolar arc starts at
    // -135, a bipolar one at 0, so at 0.25 the bipolar arc runs backwards to -67.5. The last two
    // cases probe both sides of the tick.
    const Case cases[] = {
        {0.75, false, -90.0f, 90.0f}, // from -135 to 67.5 degrees
        {1.0, false, 120.0f, 170.0f}, // up to the end at 135
        {0.75, true, 45.0f, -45.0f},  // from the top to 67.5
        {0.25, true, -45.0f, 45.0f},  // from the top to -67.5
        {0.5, true, 0.0f, -20.0f},    // only the tick at the top
        {0.5, true, 0.0f, 20.0f},
    };

    GlobalRunaLookAndFeel laf;

    for (const auto& c : cases)
    {
        const auto img = paintKnob(laf, c.proportion, c.bipolar);
        EXPECT_TRUE(arcLitAt(img, c.lit)) << c.proportion << " " << c.bipolar << " at " << c.lit;
        EXPECT_FALSE(arcLitAt(img, c.dark)) << c.proportion << " " << c.bipolar << " at " << c.dark;
    }
}

TEST(GlobalRunaLookAndFeelTest, DisabledKnobDrawsTheGreyRingInsteadOfThePointer)
{
    GlobalRunaLookAndFeel laf;
    const auto enabled = paintKnob(laf, 0.5, false, true);
    const auto disabled = paintKnob(laf, 0.5, false, false);

    // At 0.5 the pointer is at the top, so 180 degrees is the closed side of the ring.
    EXPECT_EQ(pixelAt(enabled, 60.0f, 180.0f), juce::Colour(0xFFAAAAAA));
    // Radius 62 is inside the enabled ring but beyond the disabled one, which ends at 51 + 8 = 59.
    EXPECT_LT(pixelAt(disabled, 62.0f, 180.0f).getBrightness(), 0.3f);
    EXPECT_EQ(pixelAt(disabled, 51.0f, 180.0f), juce::Colour(0xFF888888));
    // At 0.2 the pointer stands at -81 degrees, still far from the probe, so the ring there looks
    // the same.
    EXPECT_EQ(pixelAt(enabled, 60.0f, 180.0f), pixelAt(paintKnob(laf, 0.2, false), 60.0f, 180.0f));
}

TEST(GlobalRunaLookAndFeelTest, PointerFollowsTheProportion)
{
    GlobalRunaLookAndFeel laf;

    // the ring is open at its pointer, where the bar reaches inwards to about radius 43
    for (const double p : {0.0, 0.5, 1.0})
    {
        const auto img = paintKnob(laf, p, false);
        const auto pointer = (float)(p * 270.0 - 135.0);
        // Radius 46 is inside the inner edge of the ring at 51.7, so only the pointer bar can
        // colour it. Forty degrees further on the same radius has no bar, and at radius 64 the
        // opening of the ring shows.
        EXPECT_EQ(pixelAt(img, 46.0f, pointer), juce::Colour(0xFFAAAAAA)) << p;
        EXPECT_NE(pixelAt(img, 46.0f, pointer + 40.0f), juce::Colour(0xFFAAAAAA)) << p;
        EXPECT_NE(pixelAt(img, 64.0f, pointer), juce::Colour(0xFFAAAAAA)) << p;
    }
}

TEST(GlobalRunaLookAndFeelTest, NonFiniteProportionDrawsLikeZero)
{
    GlobalRunaLookAndFeel laf;
    const auto zero = paintKnob(laf, 0.0, false);

    for (const double p : {std::nan(""), (double)INFINITY, -(double)INFINITY})
    {
        EXPECT_TRUE(imagesNear(paintKnob(laf, p, false), zero)) << p;
    }

    // An empty range divides zero by zero. The helper passes that result on instead of replacing
    // it, so the drawing code has to cope with it, as the loop above checks.
    juce::Slider empty;
    empty.setRange(1.0, 1.0);
    EXPECT_FALSE(std::isfinite(GlobalRunaLookAndFeel::getSliderProportion(empty)));
}

TEST(GlobalRunaLookAndFeelTest, SliderProportionFollowsRangeAndSkew)
{
    struct Case
    {
        double min, max, value, skew, proportion;
    };

    // The proportion is the linear position raised to the skew: 0.25 to the power of 0.5 is 0.5,
    // and 0.5 squared is 0.25. A skew of 1 leaves the position as it is, so 0 in -1 to 1 gives
    // 0.5.
    const Case cases[] = {
        {0.0, 1.0, 0.25, 0.5, 0.5}, {0.0, 10.0, 5.0, 1.0, 0.5}, {-1.0, 1.0, 0.0, 1.0, 0.5}, {0.0, 1.0, 0.5, 2.0, 0.25}};

    for (const auto& c : cases)
    {
        juce::Slider s;
        s.setRange(c.min, c.max);
        s.setSkewFactor(c.skew);
        s.setValue(c.value, juce::dontSendNotification);
        EXPECT_NEAR(GlobalRunaLookAndFeel::getSliderProportion(s), c.proportion, 1e-9) << c.value << " " << c.skew;
    }
}

TEST(GlobalRunaLookAndFeelTest, TwoValueTextHasTheIntervalsDecimals)
{
    struct Case
    {
        double interval, low, high;
        const char* text;
    };

    // Two decimals for 0.01, one for 0.1, and none for the whole-numbered intervals 1 and 5.
    const Case cases[] = {{0.01, 0.25, 0.75, "0.25 - 0.75"},
                          {1.0, 2.0, 7.0, "2 - 7"},
                          {5.0, 20.0, 75.0, "20 - 75"},
                          {0.1, 0.5, 0.8, "0.5 - 0.8"},
                          {0.0, 0.25, 0.75, "0.2500000 - 0.7500000"}}; // continuous: the slider's own decimals

    for (const auto& c : cases)
    {
        juce::Slider s(juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox);
        s.setRange(0.0, 100.0, c.interval);
        s.setMinAndMaxValues(c.low, c.high, juce::dontSendNotification);
        EXPECT_EQ(GlobalRunaLookAndFeel::getTwoValueText(s), c.text) << c.interval;
    }
}

TEST(GlobalRunaLookAndFeelTest, BarsFillTheirShare)
{
    struct Case
    {
        juce::Slider::SliderStyle style;
        bool enabled;
        juce::Point<int> filled, empty;
    };

    // 100 x 40 at 30 %
    const Case cases[] = {
        {juce::Slider::LinearBar, true, {28, 20}, {32, 20}},
        {juce::Slider::LinearBarVertical, true, {50, 30}, {50, 26}},
        {juce::Slider::LinearBar, false, {28, 20}, {32, 20}},
        {juce::Slider::LinearHorizontal, true, {50, 20}, {10, 20}}, // no thumb at all
    };

    GlobalRunaLookAndFeel laf;
    const juce::Colour thumb(0xFFCC3300), bg(0xFF003366);

    for (const auto& c : cases)
    {
        juce::Slider s(c.style, juce::Slider::NoTextBox);
        s.setColour(juce::Slider::thumbColourId, thumb);
        s.setColour(juce::Slider::backgroundColourId, bg);
        s.setColour(juce::Slider::trackColourId, juce::Colours::white);
        s.setRange(0.0, 1.0);
        s.setValue(0.3, juce::dontSendNotification);
        s.setEnabled(c.enabled);
        s.setBounds(0, 0, 100, 40);

        juce::Image img(juce::Image::ARGB, 100, 40, true);
        juce::Graphics g(img);
        // The position arguments are zero, so the filled share has to come from the slider's
        // value.
        laf.drawLinearSlider(g, 0, 0, 100, 40, 0.0f, 0.0f, 0.0f, c.style, s);

        // A disabled bar is drawn at an opacity of 0.4, and 0.4 x 255 = 102.
        const auto alpha = c.enabled ? 255 : 102;
        // The plain horizontal style shows the background at both probes, as it draws no fill.
        const auto expectedFill = c.style == juce::Slider::LinearHorizontal ? bg : thumb;
        EXPECT_TRUE(coloursNear(img.getPixelAt(c.filled.x, c.filled.y), expectedFill.withAlpha((juce::uint8)alpha)))
            << c.style << " " << c.enabled;
        EXPECT_TRUE(coloursNear(img.getPixelAt(c.empty.x, c.empty.y), bg.withAlpha((juce::uint8)alpha)))
            << c.style << " " << c.enabled;
        EXPECT_EQ(img.getPixelAt(0, 0).getBrightness(), img.getPixelAt(99, 39).getBrightness()) << "frame";
        // Brightness ignores alpha, so the white frame passes this check on the disabled bar too.
        EXPECT_GT(img.getPixelAt(0, 20).getBrightness(), 0.9f) << "frame";
    }
}

TEST(GlobalRunaLookAndFeelTest, ToggleIndicatorAndLabelFollowTheState)
{
    GlobalRunaLookAndFeel laf;

    auto paint = [&](bool on, int w, int h)
    {
        juce::ToggleButton b("Sul tasto");
        b.setToggleState(on, juce::dontSendNotification);
        b.setBounds(0, 0, w, h);
        juce::Image img(juce::Image::ARGB, w, h, true);
        juce::Graphics g(img);
        laf.drawToggleButton(g, b, false, false);
        return img;
    };

    // Counting starts at x = 30 to leave out the indicator, which is 16 wide and starts at 7, so
    // it ends at 23.
    auto brightLabelPixels = [](const juce::Image& img)
    {
        int n = 0;
        for (int y = 0; y < img.getHeight(); ++y)
            for (int x = 30; x < img.getWidth(); ++x)
                n += img.getPixelAt(x, y).getBrightness() > 0.5f ? 1 : 0;
        return n;
    };

    // indicator: ix = (28 - 16) / 2 + 1 = 7, the dot at 10..18
    const auto on = paint(true, 128, 28);
    const auto off = paint(false, 128, 28);
    EXPECT_GT(on.getPixelAt(14, 14).getBrightness(), 0.7f);
    EXPECT_LT(off.getPixelAt(14, 14).getBrightness(), 0.35f);
    // Column 8 lies between the indicator's edge at 7 and the start of the dot at 10.
    EXPECT_LT(on.getPixelAt(8, 14).getBrightness(), 0.2f) << "the dark ring around the dot";
    EXPECT_GT(brightLabelPixels(on), 10);
    EXPECT_EQ(brightLabelPixels(off), 0) << "an off label is dim";
}

TEST(GlobalRunaLookAndFeelTest, RotaryTextBoxSitsAtTheBottom)
{
    GlobalRunaLookAndFeel laf;
    juce::Slider s(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    s.setLookAndFeel(&laf);
    s.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 60, 18);
    s.setBounds(0, 0, 80, 100);

    const auto layout = laf.getSliderLayout(s);
    // The box keeps its height of 18 and a margin of 3 below it, so it starts at 79.
    EXPECT_EQ(layout.textBoxBounds.getY(), 100 - 18 - 3);
    EXPECT_EQ(layout.textBoxBounds.getHeight(), 18);

    // The look returns a new label that belongs to the caller, so the test has to delete it.
    std::unique_ptr<juce::Label> box(laf.createSliderTextBox(s));
    EXPECT_EQ(box->getName(), "Textbox");
    EXPECT_EQ(box->findColour(juce::Label::textColourId), juce::Colour(0x66FFFFFF));
    EXPECT_FALSE(box->isEditableOnSingleClick() || box->isEditableOnDoubleClick());
    // The slider does not own the look; it is detached before either of them goes out of scope.
    s.setLookAndFeel(nullptr);
}

TEST(GlobalRunaLookAndFeelTest, CableSwapsPinsAndHangs)
{
    struct Case
    {
        juce::Point<float> velocity;
        bool sags;
    };

    // pins centred at (25, 25) and (155, 105): without velocity the control point lies 100 below the lower
    // pin's top and the cable passes x = 88 near y = 132; a velocity of 25 takes the sag away
    const Case cases[] = {{{0.0f, 0.0f}, true}, {{25.0f, 0.0f}, false}, {{NAN, 1.0f}, true}}; // NaN: no velocity

    for (const auto& c : cases)
    {
        juce::Image img(juce::Image::ARGB, 200, 300, true);
        juce::Graphics g(img);

        // Both rectangles are passed by reference and may be exchanged, so they are created anew
        // for each case. The lower pin goes in as the start to force the swap.
        juce::Rectangle<float> lower(150.0f, 100.0f, 10.0f, 10.0f), upper(20.0f, 20.0f, 10.0f, 10.0f);
        const auto mid = GlobalRunaLookAndFeel::paintCable(g, lower, upper, juce::Colours::orange, 1.0f,
                                                           juce::Colours::white, true, true, c.velocity);

        EXPECT_EQ(lower.getY(), 20.0f) << "the start pin is now the upper one";
        EXPECT_EQ(upper.getY(), 100.0f);
        // The lower pin ends at y = 110, so a midpoint below that means the cable hangs beneath
        // both pins.
        EXPECT_EQ(mid.y > 110.0f, c.sags);

        bool sagDrawn = false;
        // Column 88 runs between the pins, which end at x = 30 and start at x = 150, so only the
        // cable can leave alpha in these rows.
        for (int y = 112; y < 160; ++y)
            sagDrawn |= img.getPixelAt(88, y).getAlpha() > 0;
        EXPECT_EQ(sagDrawn, c.sags);
    }

    juce::Image img(juce::Image::ARGB, 10, 10, true);
    juce::Graphics g(img);
    juce::Rectangle<float> a(0.0f, 0.0f, 10.0f, 10.0f), b(100.0f, 0.0f, 10.0f, 10.0f);
    EXPECT_EQ(
        GlobalRunaLookAndFeel::paintCable(g, a, b, juce::Colours::orange, 0.5f, juce::Colours::white, false, false, {}),
        juce::Point<float>());

    // a cable wholly outside the clip draws nothing there but still gives its midpoint
    {
        juce::Image full(juce::Image::ARGB, 200, 300, true), clipped(juce::Image::ARGB, 200, 300, true);
        juce::Graphics gf(full), gc(clipped);
        // Only rows 200 to 299 may be drawn to, well below the lowest part of this cable.
        gc.reduceClipRegion(0, 200, 200, 100);

        juce::Rectangle<float> l1(150.0f, 100.0f, 10.0f, 10.0f), u1(20.0f, 20.0f, 10.0f, 10.0f);
        // Each call gets its own copies, because the first would otherwise hand swapped pins to
        // the second.
        juce::Rectangle<float> l2 = l1, u2 = u1;
        const auto hanging = [](juce::Graphics& gr, juce::Rectangle<float>& s, juce::Rectangle<float>& e)
        {
            return GlobalRunaLookAndFeel::paintCable(gr, s, e, juce::Colours::orange, 1.0f, juce::Colours::white, true,
                                                     false, {});
        };

        EXPECT_EQ(hanging(gc, l2, u2), hanging(gf, l1, u1));

        bool drawn = false;
        // Every second pixel in both directions is enough to find a pin or a cable that got
        // through the clip.
        for (int y = 0; y < 300; y += 2)
            for (int x = 0; x < 200; x += 2)
                drawn |= clipped.getPixelAt(x, y).getAlpha() > 0;
        EXPECT_FALSE(drawn);
        // The same cable drawn without the clip does leave its upper pin, so the empty image above
        // is due to the clip alone.
        EXPECT_GT(full.getPixelAt(25, 25).getAlpha(), 0);
    }
}

TEST(GlobalRunaLookAndFeelTest, DrawsKnobsTogglesAndBars)
{
    GlobalRunaLookAndFeel laf;
    juce::Image img(juce::Image::ARGB, 520, 260, true);
    juce::Graphics g(img);
    g.fillAll(juce::Colour(0xFF303030));

    struct KnobState
    {
        const char* name;
        double min, max, value;
        bool enabled;
    };

    const KnobState knobs[] = {{"Pressure", 0.0, 1.0, 0.7, true},
                               {"Position", -1.0, 1.0, 0.0, true},
                               {"Detune", -1.0, 1.0, 0.6, true},
                               {"Vibrato", 0.0, 1.0, 0.3, false}};

    int y = 10;
    for (const auto& k : knobs)
    {
        juce::Slider s(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        s.setName(k.name);
        s.setLookAndFeel(&laf);
        GlobalRunaLookAndFeel::setDefaultColoursForTextEditorPopup(s);
        s.setRange(k.min, k.max);
        s.setValue(k.value, juce::dontSendNotification);
        s.setEnabled(k.enabled);
        s.setBounds(0, 0, 128, 48);
        // Origin and clip are restored at the end of each round. The clip keeps a knob inside its
        // own 128 x 48 box, as a component would when painting itself.
        juce::Graphics::ScopedSaveState st(g);
        g.setOrigin(10, y);
        g.reduceClipRegion(0, 0, 128, 48);
        laf.drawRotarySlider(g, 0, 0, 128, 48, 0.0f, 0.0f, 0.0f, s);
        // The slider was created without a text box, so painting has changed its state: the look
        // sets the position itself.
        EXPECT_EQ(s.getTextBoxPosition(), juce::Slider::TextBoxRight) << "reset while painting";
        s.setLookAndFeel(nullptr);
        // The knobs start at y = 10, 70, 130 and 190; the brightness check at the end compares the
        // same spot in the first and the fourth.
        y += 60;
    }

    for (int i = 0; i < 4; ++i)
    {
        juce::Graphics::ScopedSaveState st(g);
        // Two columns 130 apart and two rows 50 apart: toggle 3 is at (290, 60).
        g.setOrigin(160 + (i % 2) * 130, 10 + (i / 2) * 40 + (i / 2) * 10);
        g.reduceClipRegion(0, 0, 128, 32);
        juce::ToggleButton b(i < 2 ? "Mute" : "Legato");
        GlobalRunaLookAndFeel::setDefaultColoursForTextEditorPopup(b);
        b.setBounds(0, 0, 128, 32);
        // The right column is on and the lower row is drawn as hovered, so all four combinations
        // appear.
        b.setToggleState(i % 2 == 1, juce::dontSendNotification);
        laf.drawToggleButton(g, b, i >= 2, false);
    }

    {
        juce::Slider s(juce::Slider::LinearBar, juce::Slider::NoTextBox);
        s.setColour(juce::Slider::thumbColourId, juce::Colour(0x66FFFFFF));
        s.setColour(juce::Slider::backgroundColourId, juce::Colour(0xFF111111));
        s.setColour(juce::Slider::trackColourId, juce::Colour(0x44FFFFFF));
        s.setRange(0.0, 1.0);
        s.setValue(0.6, juce::dontSendNotification);
        s.setBounds(0, 0, 258, 20);
        juce::Graphics::ScopedSaveState st(g);
        g.setOrigin(160, 120);
        g.reduceClipRegion(0, 0, 258, 20);
        laf.drawLinearSlider(g, 0, 0, 258, 20, 0.0f, 0.0f, 0.0f, s.getSliderStyle(), s);
    }

    {
        juce::Slider s(juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox);
        s.setColour(juce::Slider::thumbColourId, juce::Colour(0x66FFFFFF));
        s.setColour(juce::Slider::backgroundColourId, juce::Colour(0xFF111111));
        s.setColour(juce::Slider::trackColourId, juce::Colour(0x88FFFFFF));
        s.setColour(juce::Slider::textBoxTextColourId, juce::Colours::white);
        // The interval of 0.01 gives the value text two decimals.
        s.setRange(0.0, 1.0, 0.01);
        s.setMinAndMaxValues(0.25, 0.75, juce::dontSendNotification);
        juce::Graphics::ScopedSaveState st(g);
        g.setOrigin(160, 150);
        g.reduceClipRegion(0, 0, 258, 24);
        // Unlike the bar above, this style is given real positions: 64 and 193 are a quarter and
        // three quarters of the width of 258, cut to whole pixels.
        laf.drawLinearSlider(g, 0, 0, 258, 24, 0.0f, 64.0f, 193.0f, s.getSliderStyle(), s);
    }

    {
        juce::Path curve;
        curve.startNewSubPath(0.0f, 60.0f);
        curve.cubicTo(40.0f, -10.0f, 80.0f, 50.0f, 120.0f, 20.0f);
        // Runs down to the base line at y = 60, so that the closed shape has an area to fill under
        // the curve.
        curve.lineTo(120.0f, 60.0f);
        curve.closeSubPath();
        juce::Graphics::ScopedSaveState st(g);
        g.setOrigin(160, 185);
        GlobalRunaLookAndFeel::drawCurvePath(g, curve, 120.0f, 60.0f, true);
    }

    {
        juce::Rectangle<float> a(300.0f, 190.0f, 12.0f, 12.0f), b(480.0f, 230.0f, 12.0f, 12.0f);
        // A small downward velocity is passed here, unlike the sideways one in the cable test.
        GlobalRunaLookAndFeel::paintCable(g, a, b, juce::Colour(0xFF88BBFF), 1.0f, juce::Colours::white, false, false,
                                          {0.0f, 6.0f});
    }

    writePicture(img, "global_look.png");

    // the disabled knob is drawn at 0.4: its box outline is fainter than the enabled one's
    EXPECT_LT(img.getPixelAt(10 + 70, 190 + 10).getBrightness(), img.getPixelAt(10 + 70, 10 + 10).getBrightness());
}

} // namespace
} // namespace runa

/*
 * Tests a level meter at three points: the values it stores, the values it passes to its drawing
 * methods, and the pixels it paints. The MeterDrawing tests replace the drawing with a recorder,
 * so setPeak() followed by draw() reveals the shown level without any image checks. The later
 * tests use the default drawing and read single pixels, and the last one checks a free function
 * that reduces a block of values to one level from 0 to 1.
 */
#include "ui/data/VuMeter.h"

#include "tests/ui/data/EditorTestEvents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace runa
{
namespace
{

/** Records what the meter hands to its drawing. */
struct DrawRecorder : public juce::LookAndFeel_V4, public VuMeter::LookAndFeelMethods
{
    void drawMonoVuMeter(juce::Graphics&, VuMeter&, int, float value) override { mono = value; }
    void drawStereoVuMeter(juce::Graphics&, VuMeter&, int, float l, float r) override
    {
        left = l;
        right = r;
    }

    // Shown levels lie between 0 and 1, so -1 marks a value that was never drawn.
    float mono = -1.0f, left = -1.0f, right = -1.0f;
};

struct MeterDrawing : public ::testing::Test
{
    void SetUp() override
    {
        meter.setSize(100, 20);
        meter.setLookAndFeel(&recorder);
    }

    // Lets go of the recorder while both members still exist, since a JUCE component must not be
    // left with a look-and-feel that is being destroyed.
    void TearDown() override { meter.setLookAndFeel(nullptr); }

    void draw() { editor_test::paintOf(meter); }

    DrawRecorder recorder;
    VuMeter meter;
};

TEST_F(MeterDrawing, StereoLevelsAreShownInDecibels)
{
    meter.setType(VuMeter::StereoHorizontal);

    struct Case
    {
        float gain, shown;
    };

    // The scale runs from -100 dB to 0 dB: a gain of 0.001 is -60 dB and shows as (100 - 60) / 100
    // = 0.4. Gains of 0 and below sit at the bottom, and 4, about +12 dB, is limited to 1.
    for (const auto& c : {Case{1.0f, 1.0f}, Case{0.001f, 0.4f}, Case{0.0f, 0.0f}, Case{-1.0f, 0.0f}, Case{4.0f, 1.0f}})
    {
        // Setting the type puts the levels back to -100 dB. Without this, 0.001 after 1.0 would
        // only have fallen by 3 dB and show 0.97.
        meter.setType(VuMeter::StereoHorizontal);
        meter.setPeak(c.gain, c.gain);
        draw();
        EXPECT_NEAR(recorder.left, c.shown, 1.0e-5f) << c.gain;
        EXPECT_NEAR(recorder.right, c.shown, 1.0e-5f) << c.gain;
    }

    // Normalised input skips the decibel conversion; otherwise 0.5, about -6 dB, would show near
    // 0.94.
    meter.setNormalisedInput(true);
    meter.setType(VuMeter::StereoVertical);
    meter.setPeak(0.5f, 0.25f);
    draw();
    EXPECT_NEAR(recorder.left, 0.5f, 1.0e-6f);
    EXPECT_NEAR(recorder.right, 0.25f, 1.0e-6f);
}

TEST_F(MeterDrawing, StereoLevelsFallByThreeDecibelsPerCall)
{
    meter.setType(VuMeter::StereoVertical);
    meter.setPeak(1.0f, 0.5f);
    EXPECT_FLOAT_EQ(meter.getLeftValue(), 0.0f);

    // The new level is -100 dB, but each call lowers the stored one by just 3 dB, so the fall
    // depends on the number of calls, not on time.
    for (const auto expected : {-3.0f, -6.0f, -9.0f})
    {
        meter.setPeak(0.0f, 0.0f);
        EXPECT_FLOAT_EQ(meter.getLeftValue(), expected);
    }

    // a rising level shows at once
    meter.setPeak(1.0f, 1.0f);
    EXPECT_FLOAT_EQ(meter.getLeftValue(), 0.0f);
    EXPECT_FLOAT_EQ(meter.getRightValue(), 0.0f);

    // The type is the same as before, yet setting it still resets the level.
    meter.setType(VuMeter::StereoVertical);
    EXPECT_FLOAT_EQ(meter.getLeftValue(), -100.0f);
}

TEST_F(MeterDrawing, MonoValuesAreLinearAndLimited)
{
    struct Case
    {
        float value, stored, shown;
    };

    // Negative values are stored as 0, while 2.0 is stored unchanged and limited only for drawing.
    // Going from 0.25 straight to 0 also shows that mono levels have no gradual fall.
    for (const auto& c : {Case{0.25f, 0.25f, 0.25f}, Case{-0.5f, 0.0f, 0.0f}, Case{2.0f, 2.0f, 1.0f}})
    {
        meter.setPeak(c.value);
        draw();
        EXPECT_FLOAT_EQ(meter.getLeftValue(), c.stored) << c.value;
        EXPECT_FLOAT_EQ(recorder.mono, c.shown) << c.value;
    }
}

juce::Colour pixelOf(VuMeter& m, int x, int y)
{
    // Paints the whole meter anew for each pixel, so changes made between two calls are seen.
    return editor_test::paintOf(m).getPixelAt(x, y);
}

TEST(VuMeter, VerticalBarStandsOnTheBottom)
{
    VuMeter meter(0.25f, 0.0f, VuMeter::MonoVertical);
    meter.setSize(12, 100);
    meter.setColour(VuMeter::ledColour, juce::Colours::red);

    // the bar fills y 75 to 100 between x 2 and 10, over the black background
    EXPECT_EQ(pixelOf(meter, 6, 70), juce::Colours::black);
    EXPECT_GT(pixelOf(meter, 6, 76).getRed(), 100);
    EXPECT_GT(pixelOf(meter, 6, 99).getRed(), 100);
    EXPECT_EQ(pixelOf(meter, 1, 90), juce::Colours::black);

    // narrower than 16 pixels: no glow above the bar
    EXPECT_EQ(pixelOf(meter, 6, 73), juce::Colours::black);

    // At 40 pixels wide the glow appears and colours y 73, just above the bar's top edge at 75.
    meter.setSize(40, 100);
    EXPECT_NE(pixelOf(meter, 20, 73), juce::Colours::black);
}

TEST(VuMeter, FlippedHorizontalBarGrowsFromTheRight)
{
    VuMeter meter(0.5f, 0.0f, VuMeter::MonoHorizontal);
    meter.setSize(104, 20);
    meter.setColour(VuMeter::ledColour, juce::Colours::white);

    // At half level the bar ends near the middle, so x 10 and x 90 lie well to either side of its
    // edge and swap roles when flipped.
    EXPECT_NE(pixelOf(meter, 10, 10), juce::Colours::black);
    EXPECT_EQ(pixelOf(meter, 90, 10), juce::Colours::black);

    meter.setFlipped(true);
    EXPECT_EQ(pixelOf(meter, 10, 10), juce::Colours::black);
    EXPECT_NE(pixelOf(meter, 90, 10), juce::Colours::black);
}

TEST(VuMeter, NormalisedLevelOfMeanValues)
{
    struct Case
    {
        std::vector<float> values;
        int mode;
        float expected;
    };

    const auto inf = std::numeric_limits<float>::infinity();

    // The mean is taken first: 0.5 and 1.5 give 1. Mode 0 limits it to 0..1, mode 1 turns 1 into
    // 0.5 and 2 into 1, and mode 2 maps -1..1 so that 0 lands on 0.5. Infinity gives 1, the
    // denormal 1e-40 gives 0, and NaN gives 0 even in mode 2, where silence would give 0.5.
    const Case cases[] = {{{0.5f, 1.5f}, 0, 1.0f}, {{0.5f, 1.5f}, 1, 0.5f},   {{0.5f, 1.5f}, 2, 1.0f},
                          {{-3.0f}, 0, 0.0f},      {{-3.0f}, 1, 0.0f},        {{-3.0f}, 2, 0.0f},
                          {{0.0f}, 0, 0.0f},       {{0.0f}, 1, 0.0f},         {{0.0f}, 2, 0.5f},
                          {{0.25f}, 0, 0.25f},     {{2.0f}, 1, 1.0f},         {{inf}, 0, 1.0f},
                          {{1.0e-40f}, 0, 0.0f},   {{std::nanf("")}, 2, 0.0f}};

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(getNormalisedLevel(c.values.data(), (int)c.values.size(), c.mode), c.expected)
            << c.values[0] << " mode " << c.mode;

    // With no values there is no mean to divide out and no pointer to read, so the level is 0.
    EXPECT_EQ(getNormalisedLevel(nullptr, 0, 0), 0.0f);
}

} // namespace
} // namespace runa

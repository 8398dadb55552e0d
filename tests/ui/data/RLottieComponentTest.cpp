/*
 * Exercises RLottieComponent by calling its timer callback and seek methods directly, without
 * running a message loop. The component gets a size, then data through loadAnimation; play starts
 * the timer if the animation is usable, and each callback moves on by one frame. Snapshots show
 * how the current frame is painted over the background colour.
 */
#include "ui/data/RLottieComponent.h"

#include "tests/ui/data/RLottieTestData.h"
#include "ui/data/RunaRLottieManager.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

TEST(RLottieComponent, PlaysBothFormsAtTheFrameRateAndWraps)
{
    RunaRLottieManager manager(nullptr);

    for (auto* data : {test::slidingSquareJson, test::slidingSquareCompressed})
    {
        RLottieComponent c(&manager);
        c.setSize(200, 100);
        c.loadAnimation(data, false);

        ASSERT_NE(c.getAnimation(), nullptr);
        EXPECT_EQ(c.getAnimation()->getNumFrames(), 60);
        EXPECT_DOUBLE_EQ(c.getAnimation()->getFrameRate(), 30.0);

        c.play();
        EXPECT_TRUE(c.isTimerRunning());
        // 1000 ms / 30 frames = 33.3, cut to the timer's whole milliseconds.
        EXPECT_EQ(c.getTimerInterval(), 33);

        // 59 callbacks lead from frame 0 to frame 59, and the 60th wraps to 0. Playback thus skips
        // frame 60, which a seek to position 1.0 does reach.
        for (int i = 0; i < 59; ++i)
            c.timerCallback();

        EXPECT_EQ(c.getCurrentFrame(), 59);
        c.timerCallback();
        EXPECT_EQ(c.getCurrentFrame(), 0);

        c.stop();
        EXPECT_FALSE(c.isTimerRunning());
    }
}

TEST(RLottieComponent, SeeksByNormalisedPosition)
{
    RLottieComponent c(nullptr);
    c.setSize(200, 100);

    // nothing to seek in yet
    c.setFrameNormalised(0.5);
    EXPECT_EQ(c.getCurrentFrame(), 0);
    EXPECT_EQ(c.getFrameNormalised(), 0.0);

    c.loadAnimation(test::slidingSquareJson, false);

    // The position times the frame count is rounded: 0.26 * 60 = 15.6 gives 16. Positions outside
    // 0 to 1 go to the nearer end, and NaN goes to frame 0.
    const std::pair<double, int> cases[] = {{0.5, 30},
                                            {0.0, 0},
                                            {1.0, 60},
                                            {0.26, 16},
                                            {-1.0, 0},
                                            {7.0, 60},
                                            {std::numeric_limits<double>::quiet_NaN(), 0}};

    for (auto [position, frame] : cases)
    {
        c.setFrameNormalised(position);
        EXPECT_EQ(c.getCurrentFrame(), frame) << position;
    }

    c.setFrameNormalised(0.5);
    EXPECT_DOUBLE_EQ(c.getFrameNormalised(), 0.5);

    // new data starts again at frame 0
    c.loadAnimation(test::slidingSquareCompressed, false);
    EXPECT_EQ(c.getCurrentFrame(), 0);
}

TEST(RLottieComponent, WithoutAUsableAnimationNothingPlaysAndOnlyTheBackgroundIsPainted)
{
    RLottieComponent c(nullptr);
    c.setSize(40, 20);
    c.setBackgroundColour(juce::Colours::darkblue);

    for (bool load : {false, true})
    {
        if (load)
            c.loadAnimation("{ broken", false);

        c.play();
        EXPECT_FALSE(c.isTimerRunning());
        // Even a callback without a running timer must leave the frame at 0.
        c.timerCallback();
        EXPECT_EQ(c.getCurrentFrame(), 0);

        const auto img = c.createComponentSnapshot(c.getLocalBounds());
        EXPECT_EQ(img.getPixelAt(5, 5).getARGB(), juce::Colours::darkblue.getARGB());
    }
}

TEST(RLottieComponent, OpaqueExactlyWhenTheBackgroundIs)
{
    RLottieComponent c(nullptr);
    EXPECT_TRUE(c.isOpaque());
    EXPECT_EQ(c.getBackgroundColour().getARGB(), 0xff000000u);

    // Alpha 0xfe is one step below full. JUCE does not paint what lies behind an opaque component,
    // so claiming opacity here would leave wrong pixels showing through.
    c.setBackgroundColour(juce::Colour(0xfe102030));
    EXPECT_FALSE(c.isOpaque());
    c.setBackgroundColour(juce::Colour(0xff102030));
    EXPECT_TRUE(c.isOpaque());
}

TEST(RLottieComponent, HighResolutionRendersTwiceTheCanvasAtTheComponentSize)
{
    RLottieComponent c(nullptr);
    c.setSize(100, 50);
    c.setBackgroundColour(juce::Colours::white);
    c.loadAnimation(test::slidingSquareJson, true);

    const auto& canvas = c.getAnimation()->getCanvas();
    EXPECT_EQ(canvas.getWidth(), 200);
    EXPECT_EQ(canvas.getHeight(), 100);

    c.setFrameNormalised(0.5);
    // The snapshot scale of 2 matches the canvas, so the component's centre (50, 25) is found at
    // (100, 50).
    const auto img = c.createComponentSnapshot(c.getLocalBounds(), true, 2.0f);
    ASSERT_EQ(img.getWidth(), 200);

    // frame 30: the square in the middle, white around it
    EXPECT_EQ(img.getPixelAt(100, 50).getARGB(), 0xffff0000u);
    EXPECT_EQ(img.getPixelAt(20, 50).getARGB(), juce::Colours::white.getARGB());

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile("rlottie-component-frame30.png");
    // A FileOutputStream appends to an existing file, so an image from an earlier run has to go
    // first.
    file.deleteFile();
    juce::FileOutputStream out(file);
    EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(img, out));

    // a resize follows the component
    c.setSize(60, 30);
    EXPECT_EQ(c.getAnimation()->getCanvas().getWidth(), 120);
}

} // namespace
} // namespace runa

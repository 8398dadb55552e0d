/*
 * Feeds tempo, sleep and preload changes to a status strip through a test controller and reads
 * back its labels, overlay text and visibility. A tempo set on the controller is checked only
 * after refresh(), while sleep and loading changes are checked straight after the callback. The
 * tests also add and remove controllers to see what the strip shows without one.
 */
#include "ui/frontend/VoiceCpuBpmComponent.h"

#include "tests/modules/synth/TestMasterChain.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

struct VoiceCpuBpmComponentTest : public ::testing::Test
{
    test::MasterChainController mc;
    VoiceCpuBpmComponent strip{&mc};
};

TEST_F(VoiceCpuBpmComponentTest, LayoutAndTempoTexts)
{
    EXPECT_EQ(strip.getBounds(), juce::Rectangle<int>(0, 0, 114, 28));
    EXPECT_EQ(strip.cpuMeter.getBounds(), juce::Rectangle<int>(79, 13, 30, 14));

    // A tempo of zero or below falls back to the text 120, and a whole number is shown without
    // decimals.
    const struct
    {
        double bpm;
        const char* text;
    } cases[] = {{0.0, "120"}, {-5.0, "120"}, {98.5, "98.5"}, {120.0, "120"}};

    for (const auto& c : cases)
    {
        mc.setBpm(c.bpm);
        strip.refresh();
        EXPECT_EQ(strip.bpmLabel.getText(), c.text) << c.bpm;
    }

    EXPECT_EQ(strip.voiceLabel.getText(), "0");
    EXPECT_EQ(strip.getCpuText(), "0.0%");
}

TEST_F(VoiceCpuBpmComponentTest, SleepAndPreloadCoverTheStrip)
{
    EXPECT_EQ(strip.getOverlayText(), "");

    strip.getSleepListener().sleepStateChanged("cb", 12, true);
    EXPECT_EQ(strip.getOverlayText(), "cb(12)");
    EXPECT_FALSE(strip.voiceLabel.isVisible());

    strip.getSleepListener().sleepStateChanged("cb", 12, false);
    EXPECT_TRUE(strip.voiceLabel.isVisible());

    // The stored progress is a fraction: 0.376 is 37.6 percent, which the overlay rounds to 38.
    mc.getSampleManager().getLoadingProgressRef().store(0.376);
    strip.loadingStateChanged(true);
    EXPECT_EQ(strip.getOverlayText(), "Preloading: 38%");

    // the refresh is skipped while preloading
    mc.setBpm(90.0);
    strip.refresh();
    EXPECT_NE(strip.bpmLabel.getText(), "90");

    strip.loadingStateChanged(false);
    strip.refresh();
    EXPECT_EQ(strip.bpmLabel.getText(), "90");
}

TEST_F(VoiceCpuBpmComponentTest, FiguresOfSeveralControllersAreSummed)
{
    test::MasterChainController other;
    strip.addController(&other);
    strip.refresh();
    // Two controllers without voices add up to 0.
    EXPECT_EQ(strip.voiceLabel.getText(), "0");
    strip.removeController(&other);
    strip.removeController(&mc);

    // with no controller left the tempo keeps its last text
    mc.setBpm(77.0);
    const auto before = strip.bpmLabel.getText();
    strip.refresh();
    EXPECT_EQ(strip.bpmLabel.getText(), before);
    EXPECT_EQ(strip.voiceLabel.getText(), "0");
}

} // namespace
} // namespace runa

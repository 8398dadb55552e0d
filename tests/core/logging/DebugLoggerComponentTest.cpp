/*
 * Checks the strip that shows the debug logger's state and controls it. The component follows the
 * logger's start, stop and error notifications, and its selector and buttons act back on the
 * logger. Changes made by the logger show at once, while flashes and button clicks need the
 * message loop to run.
 */
#include "core/logging/DebugLoggerComponent.h"

#include "tests/core/logging/DebugLoggerTestHelpers.h"
#include "tests/core/threads/MessageLoopHelpers.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

class DebugLoggerComponentTest : public test::DebugLoggerFixture
{
};

TEST_F(DebugLoggerComponentTest, ShowsOnlyWhileLogging)
{
    DebugLoggerComponent c(logger());
    EXPECT_FALSE(c.isVisible());

    logger().startLogging();
    EXPECT_TRUE(c.isVisible());

    logger().stopLogging();
    EXPECT_FALSE(c.isVisible());

    logger().startLogging();
    // Built after logging began, so it missed the start notification and has to ask the logger for
    // its state.
    DebugLoggerComponent shown(logger());
    EXPECT_TRUE(shown.isVisible());
}

TEST_F(DebugLoggerComponentTest, FlashesWhenErrorsWereWritten)
{
    DebugLoggerComponent c(logger());
    c.setSize(800, 90);
    logger().startLogging();

    logger().logFailure(chain(), 1, false, 0.0);
    // Flushes by hand in place of the timer; writing the failure to the log is what sets off the
    // flash.
    logger().timerCallback();
    EXPECT_TRUE(c.isFlashing());

    // paints in both states
    juce::Image image(juce::Image::ARGB, 800, 90, true);
    juce::Graphics g(image);
    c.paint(g);
    EXPECT_GT(image.getPixelAt(5, 85).getRed(), 200);
    EXPECT_LT(image.getPixelAt(5, 85).getGreen(), 20);

    EXPECT_TRUE(test::runMessageLoopUntil([&] { return !c.isFlashing(); }, 2000));

    // Wipes the red of the first paint, since a translucent background would let it show through
    // and fail the check.
    image.clear(image.getBounds());
    c.paint(g);
    EXPECT_LT(image.getPixelAt(5, 85).getRed(), 20);
    EXPECT_GT(image.getPixelAt(5, 85).getAlpha(), 150);
}

TEST_F(DebugLoggerComponentTest, SecondErrorRestartsTheFlash)
{
    DebugLoggerComponent c(logger());

    c.errorsWritten();
    test::runMessageLoopFor(70);

    // the first flash alone would be over 30 ms from now
    c.errorsWritten();
    // 70 + 50 = 120 ms after the first error its own flash of 100 ms would be over, but only half
    // of the second one has passed.
    test::runMessageLoopFor(50);
    EXPECT_TRUE(c.isFlashing());

    EXPECT_TRUE(test::runMessageLoopUntil([&] { return !c.isFlashing(); }, 2000));
}

TEST_F(DebugLoggerComponentTest, LevelSelectorSetsTheWarningLevelToTheItemId)
{
    DebugLoggerComponent c(logger());
    auto& selector = c.getWarningLevelSelector();

    EXPECT_EQ(selector.getName(), "Warning Level");
    EXPECT_EQ(selector.getText(), "Mid");
    ASSERT_EQ(selector.getNumItems(), 3);

    // the selection shown at first is the logger's own level
    EXPECT_EQ(selector.getSelectedId(), logger().getWarningLevel());

    struct Case
    {
        const char* text;
        int level;
        float multiplier;
    };

    // A higher level means a smaller multiplier: 3 gives 1, 2 gives 2 and 1 gives 3. "Mid" is
    // selected at the start and comes last here, so each case is a real change; JUCE sends no
    // notification for selecting the current item again.
    for (const auto& tc : {Case{"High", 3, 1.0f}, Case{"Low", 1, 3.0f}, Case{"Mid", 2, 2.0f}})
    {
        for (int i = 0; i < selector.getNumItems(); ++i)
            if (selector.getItemText(i) == tc.text)
                selector.setSelectedItemIndex(i, juce::sendNotificationSync);

        EXPECT_EQ(logger().getWarningLevel(), tc.level) << tc.text;
        EXPECT_FLOAT_EQ(logger().getWarningLevelMultiplier(), tc.multiplier) << tc.text;
    }

    logger().startLogging();
    // The loop ended on level 2, so choosing 3 is a change again, now with logging on to record
    // it.
    selector.setSelectedId(3, juce::sendNotificationSync);
    EXPECT_TRUE(flushAndRead().contains("New Warning level selected: 3"));
}

TEST_F(DebugLoggerComponentTest, ButtonsAndLayout)
{
    DebugLoggerComponent c(logger());
    c.setSize(1000, 90);

    EXPECT_EQ(c.getOpenFolderButton().getButtonText(), "Open log folder");
    EXPECT_EQ(c.getStopButton().getButtonText(), "Stop & show file");

    // The positions are measured from the right edge: 880 + 100 leaves 20 of the 1000 pixels, and
    // the selector ends at 860, 20 before the buttons.
    EXPECT_EQ(c.getOpenFolderButton().getBounds(), juce::Rectangle<int>(880, 5, 100, 20));
    EXPECT_EQ(c.getStopButton().getBounds(), juce::Rectangle<int>(880, 35, 100, 20));
    EXPECT_EQ(c.getWarningLevelSelector().getBounds(), juce::Rectangle<int>(720, 25, 140, 30));

    for (auto* b : {&c.getOpenFolderButton(), &c.getStopButton()})
    {
        EXPECT_EQ(b->findColour(juce::TextButton::textColourOffId), juce::Colours::white);
        EXPECT_EQ(b->findColour(juce::TextButton::textColourOnId), juce::Colours::white);
        EXPECT_NE(&b->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
    }
}

TEST_F(DebugLoggerComponentTest, StopButtonHidesTheStripAndRevealsTheFileThatWasWritten)
{
    logger().startLogging();
    DebugLoggerComponent c(logger());

    juce::Array<juce::File> revealed;
    // Takes the place of the system's file browser and records what would have been shown.
    c.setFileRevealer([&revealed](const juce::File& f) { revealed.add(f); });

    // Read before the stop, so that it names the log that was being written.
    const auto written = logger().getCurrentLogFile();
    ASSERT_NE(written, juce::File());

    // triggerClick only posts the click, so nothing happens until the message loop runs.
    c.getStopButton().triggerClick();
    test::runMessageLoopUntil([&] { return !revealed.isEmpty(); }, 2000);

    EXPECT_FALSE(logger().isLogging());
    EXPECT_FALSE(c.isVisible());
    ASSERT_EQ(revealed.size(), 1);
    EXPECT_EQ(revealed[0], written);

    // The folder button must still work once logging is off and the strip is hidden.
    c.getOpenFolderButton().triggerClick();
    test::runMessageLoopUntil([&] { return revealed.size() > 1; }, 2000);
    ASSERT_EQ(revealed.size(), 2);
    EXPECT_EQ(revealed[1], logger().getLogFolder());
}

} // namespace
} // namespace runa

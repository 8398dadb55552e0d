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
    DebugLoggerComponent shown(logger());
    EXPECT_TRUE(shown.isVisible());
}

TEST_F(DebugLoggerComponentTest, FlashesWhenErrorsWereWritten)
{
    DebugLoggerComponent c(logger());
    c.setSize(800, 90);
    logger().startLogging();

    logger().logFailure(chain(), 1, false, 0.0);
    logger().timerCallback();
    EXPECT_TRUE(c.isFlashing());

    // paints in both states
    juce::Image image(juce::Image::ARGB, 800, 90, true);
    juce::Graphics g(image);
    c.paint(g);

    EXPECT_TRUE(test::runMessageLoopUntil([&] { return !c.isFlashing(); }, 2000));
    c.paint(g);
}

TEST_F(DebugLoggerComponentTest, LevelSelectorSetsTheWarningLevel)
{
    DebugLoggerComponent c(logger());
    auto& selector = c.getWarningLevelSelector();

    EXPECT_EQ(selector.getText(), "High");
    EXPECT_EQ(selector.getNumItems(), 3);

    selector.setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(logger().getWarningLevel(), 0);
    EXPECT_FLOAT_EQ(logger().getWarningLevelMultiplier(), 3.0f);

    selector.setSelectedId(2, juce::sendNotificationSync);
    EXPECT_EQ(logger().getWarningLevel(), 1);

    logger().startLogging();
    EXPECT_TRUE(flushAndRead().contains("New Warning level selected: 1(CI: `0`)  "));
}

TEST_F(DebugLoggerComponentTest, LayoutFollowsTheWidth)
{
    DebugLoggerComponent c(logger());
    c.setSize(1000, 90);

    EXPECT_EQ(c.getWarningLevelSelector().getBounds(), juce::Rectangle<int>(720, 25, 140, 30));
}

} // namespace
} // namespace runa

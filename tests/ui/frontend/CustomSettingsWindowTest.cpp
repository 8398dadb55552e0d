/*
 * Checks CustomSettingsWindow on a controller that also holds the global settings: the texts its
 * selectors start with, the way from a selector to the stored setting, and the layout of its rows.
 * Selections are sent synchronously, so the setting can be read on the next line. Which rows show
 * is decided by the properties array, and refreshSize followed by resized brings size and
 * positions in line with it.
 */
#include "ui/frontend/CustomSettingsWindow.h"

#include "resources/settings/GlobalSettingManager.h"
#include "tests/modules/synth/TestMasterChain.h"
#include "tests/ui/data/EditorTestEvents.h"

#include "tests/ui/frontend/SnapshotOutput.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace runa
{
namespace
{

/** A controller that is also the global settings, as the plug-in processor is. */
struct SettingsController : public GlobalSettingManager, public test::MasterChainController
{
};

// Each test gets a controller of its own, so settings written by one don't reach another. The
// windows are local to the tests and go before it.
struct CustomSettingsWindowTest : public ::testing::Test
{
    std::unique_ptr<SettingsController> mc = std::make_unique<SettingsController>();
};

TEST_F(CustomSettingsWindowTest, DefaultsOfAFilledWindow)
{
    CustomSettingsWindow w(mc.get(), true);
    EXPECT_EQ(w.diskModeSelector.getText(), "Fast - SSD");
    EXPECT_EQ(w.voiceAmountSelector.getText(), "128 voices");
    EXPECT_EQ(w.openGLSelector.getText(), "No");
    EXPECT_EQ(w.scaleFactorSelector.getText(), "100%");
    EXPECT_EQ(w.scaleFactorSelector.getNumItems(), 6);
    EXPECT_EQ(w.deviceSelector.getNumItems(), 0);

    // With false the selectors are left without items.
    CustomSettingsWindow empty(mc.get(), false);
    EXPECT_EQ(empty.diskModeSelector.getNumItems(), 0);
}

TEST_F(CustomSettingsWindowTest, ScaleFactorSelection)
{
    CustomSettingsWindow w(mc.get(), true);

    // The list starts with six factors, so the added 1.1 becomes index 6. The factor 1.3 isn't in
    // the list, which leaves nothing selected (-1).
    const struct
    {
        double factor;
        int index;
    } cases[] = {{1.25, 3}, {1.1, 6}, {1.3, -1}, {0.5, 0}};

    w.scaleFactorList.add(1.1);

    for (const auto& c : cases)
    {
        mc->setGlobalScaleFactor(c.factor, juce::dontSendNotification);
        // The factor was set without a notification, so the selector is filled again to pick it
        // up.
        w.fillScaleFactorSelector();
        EXPECT_EQ(w.scaleFactorSelector.getSelectedItemIndex(), c.index) << c.factor;
    }

    // Moves away from 0.5, the last case, so the check can't pass on an old value.
    w.scaleFactorSelector.setSelectedItemIndex(4, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(mc->getGlobalScaleFactor(), 1.5f);
}

TEST_F(CustomSettingsWindowTest, SelectorsWriteTheSettings)
{
    CustomSettingsWindow w(mc.get(), true);
    // The disk mode is stored as the item's index, while the voice amount below is stored as the
    // item's ID.
    w.diskModeSelector.setSelectedItemIndex(1, juce::sendNotificationSync);
    EXPECT_EQ(mc->diskMode, 1);
    w.voiceAmountSelector.setSelectedId(8, juce::sendNotificationSync);
    EXPECT_EQ(mc->voiceAmountMultiplier, 8);
}

TEST_F(CustomSettingsWindowTest, RowsDecideSizeAndLayout)
{
    CustomSettingsWindow w(mc.get(), true);

    // A row is 40 high and its control starts 10 below the row's top; the sample location takes
    // 80. Sample location and debug mode thus give 80 + 40 = 120, with the debug button at 80 + 10
    // = 90. A y of -1 means that the row is not shown.
    const struct
    {
        std::vector<int> shown;
        int height, clearY, relocateY, debugY;
    } cases[] = {
        {{CustomSettingsWindow::ClearMidiCC, CustomSettingsWindow::DebugMode}, 80, 10, -1, 50},
        {{CustomSettingsWindow::SampleLocation}, 80, -1, 10, -1},
        {{CustomSettingsWindow::SampleLocation, CustomSettingsWindow::DebugMode}, 120, -1, 10, 90},
    };

    for (const auto& c : cases)
    {
        // Clears the rows of the case before.
        w.properties.fill(false);

        for (int id : c.shown)
            w.properties[size_t(id)] = true;

        w.refreshSize();
        // A component is laid out by itself just when its size changes. The first two cases are
        // both 320 by 80, so without this call the second would keep the first one's positions.
        w.resized();
        EXPECT_EQ(w.getWidth(), 320);
        EXPECT_EQ(w.getHeight(), c.height);

        if (c.clearY >= 0)
        {
            EXPECT_EQ(w.clearMidiLearn.getY(), c.clearY);
        }
        else
        {
            EXPECT_FALSE(w.clearMidiLearn.isVisible());
        }

        if (c.relocateY >= 0)
        {
            EXPECT_EQ(w.relocateButton.getY(), c.relocateY);
        }

        if (c.debugY >= 0)
        {
            EXPECT_EQ(w.debugButton.getY(), c.debugY);
        }

        EXPECT_FALSE(w.scaleFactorSelector.isVisible());
    }

    // without a device manager the output pair is left alone
    CustomSettingsWindow::setOutputChannelPair(nullptr, 1);
}

TEST_F(CustomSettingsWindowTest, RendersToAnImage)
{
    CustomSettingsWindow w(mc.get(), true);
    w.refreshSize();
    juce::Image image(juce::Image::ARGB, w.getWidth(), w.getHeight(), true);
    {
        // The inner block ends the Graphics object before the image is written. The dark ground is
        // filled first and shows wherever the window paints nothing.
        juce::Graphics g(image);
        g.fillAll(juce::Colour(0xff222222));
        w.paintEntireComponent(g, false);
    }

    test::writeSnapshotIfAsked(image, "settings-window.png");

    EXPECT_GT(w.getHeight(), 0);
}

} // namespace
} // namespace runa

/*
 * Checks the layout, click reports and periodic check of a column of toggle buttons. A recording
 * listener keeps what the list reports, and the tests call buttonClicked() and timerCallback()
 * directly, so no mouse events or running timer are needed.
 */
#include "ui/frontend/ToggleButtonList.h"

#include <gtest/gtest.h>

#include <vector>

namespace runa
{
namespace
{

struct RecordingListener : public ToggleButtonList::Listener
{
    void onToggleClicked(ToggleButtonList*, int index, bool value) override { clicks.push_back({index, value}); }
    void onPeriodicCheck(ToggleButtonList*) override { ++checks; }

    std::vector<std::pair<int, bool>> clicks;
    int checks = 0;
};

TEST(ToggleButtonListTest, ButtonsAreStackedTwentyEightPixelsApart)
{
    struct Case
    {
        juce::StringArray names;
        int height;
    };

    // Each button is 26 pixels high in a row of 28, which leaves 2 below it, the last one
    // included: three names give 3 * 28 = 84.
    const Case cases[] = {{{}, 0}, {{"A"}, 28}, {{"A", "B", "C"}, 84}};

    for (const auto& c : cases)
    {
        ToggleButtonList list(c.names, nullptr);
        EXPECT_EQ(list.getHeight(), c.height);
        EXPECT_EQ(list.getWidth(), 250);
        ASSERT_EQ(list.getNumButtons(), c.names.size());

        for (int i = 0; i < list.getNumButtons(); ++i)
        {
            EXPECT_EQ(list.getButton(i)->getY(), 28 * i);
            EXPECT_EQ(list.getButton(i)->getHeight(), 26);
            EXPECT_EQ(list.getButton(i)->getButtonText(), c.names[i]);
        }
    }
}

TEST(ToggleButtonListTest, ClicksReportIndexAndStateAndOutOfRangeTogglesAreIgnored)
{
    RecordingListener l;
    ToggleButtonList list({"A", "B", "C"}, &l);

    // The valid indices are 0 to 2, so these two lie just outside either end.
    list.setToggleAt(-1, true, juce::sendNotificationSync);
    list.setToggleAt(3, true, juce::sendNotificationSync);
    EXPECT_TRUE(l.clicks.empty());

    list.setToggleAt(1, true, juce::dontSendNotification);
    EXPECT_TRUE(list.getButton(1)->getToggleState());
    EXPECT_TRUE(l.clicks.empty());

    // The state is set silently first, because buttonClicked() reports the state the button
    // already has.
    list.getButton(2)->setToggleState(true, juce::dontSendNotification);
    list.buttonClicked(list.getButton(2));
    ASSERT_EQ(l.clicks.size(), 1u);
    EXPECT_EQ(l.clicks[0], std::make_pair(2, true));

    // a button of another list has no index here
    juce::ToggleButton stranger;
    list.buttonClicked(&stranger);
    ASSERT_EQ(l.clicks.size(), 2u);
    EXPECT_EQ(l.clicks[1].first, -1);
}

TEST(ToggleButtonListTest, RebuildingReplacesTheButtonsAndTheTimerAsksTheListener)
{
    RecordingListener l;
    ToggleButtonList list({"A", "B"}, &l);
    // A width other than the initial 250 shows that a rebuild keeps the current width and gives it
    // to the new buttons.
    list.setSize(300, list.getHeight());

    list.rebuildButtons({"X", "Y", "Z"});
    EXPECT_EQ(list.getNumButtons(), 3);
    EXPECT_EQ(list.getNumChildComponents(), 3);
    EXPECT_EQ(list.getHeight(), 84);
    EXPECT_EQ(list.getButton(0)->getWidth(), 300);

    EXPECT_FALSE(list.isTimerRunning());
    list.timerCallback();
    list.timerCallback();
    EXPECT_EQ(l.checks, 2);

    // Without a listener both calls must simply return.
    ToggleButtonList silent({"A"}, nullptr);
    silent.timerCallback();
    silent.buttonClicked(silent.getButton(0));
}

} // namespace
} // namespace runa

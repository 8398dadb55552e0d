/*
 * Checks that a list of toggles and a 64-bit mask in a juce::Value describe the same bits, toggle
 * i standing for bit i. A click travels from the list to the component, which writes the new mask.
 * A mask set from outside reaches the toggles through refresh.
 */
#include "resources/settings/ToggleButtonListPropertyComponent.h"

#include "ui/frontend/ToggleButtonList.h"

#include <gtest/gtest.h>

#include <limits>

namespace runa
{
namespace
{

TEST(ToggleButtonListPropertyComponentTest, MaskRoundTripsThroughTheToggles)
{
    struct Case
    {
        juce::int64 mask;
        int numItems;
    };

    // bit 63 makes the 64-bit integer negative
    const Case cases[] = {
        {0, 3}, {5, 3}, {0x7, 3}, {juce::int64(1) << 40, 41}, {std::numeric_limits<juce::int64>::min(), 64}};

    for (const auto& c : cases)
    {
        juce::StringArray names;

        for (int i = 0; i < c.numItems; ++i)
            names.add("Input " + juce::String(i));

        juce::Value v(juce::var(c.mask));
        ToggleButtonListPropertyComponent p("Midi Input", v, names);
        auto& list = p.getList();

        // Read as unsigned, the mask is shifted with zeros coming in from the top, so the negative
        // minimum value gives 1 for bit 63 and 0 for the others.
        for (int i = 0; i < c.numItems; ++i)
            EXPECT_EQ(list.getButton(i)->getToggleState(), ((static_cast<juce::uint64>(c.mask) >> i) & 1u) != 0)
                << c.mask << " bit " << i;

        EXPECT_EQ(ToggleButtonListPropertyComponent::toMask(p.getBits()), c.mask);

        // switching a toggle off and on again writes the same mask back
        const auto last = c.numItems - 1;
        const auto wasOn = list.getButton(last)->getToggleState();
        p.toggleButtonWasClicked(&list, last, !wasOn);
        p.toggleButtonWasClicked(&list, last, wasOn);
        EXPECT_EQ(static_cast<juce::int64>(v.getValue()), c.mask);
    }
}

TEST(ToggleButtonListPropertyComponentTest, ClickSetsOneBitAndRefreshFollowsTheValue)
{
    juce::Value v(juce::var(juce::int64(5)));
    ToggleButtonListPropertyComponent p("Midi Input", v, {"A", "B", "C"});
    EXPECT_EQ(p.getPreferredHeight(), p.getList().getHeight());
    EXPECT_EQ(p.getPreferredHeight(), 84);

    // a real click goes through the list to the component
    auto* b = p.getList().getButton(1);
    // A real click changes the button's state before its listeners hear of it, so the state is set
    // first. Mask 5 (A and C) plus bit 1 gives 7.
    b->setToggleState(true, juce::dontSendNotification);
    p.getList().buttonClicked(b);
    EXPECT_EQ(static_cast<juce::int64>(v.getValue()), 7);

    // Clearing bit 0 takes 7 to 6 and leaves the other two bits alone.
    p.toggleButtonWasClicked(&p.getList(), 0, false);
    EXPECT_EQ(static_cast<juce::int64>(v.getValue()), 6);

    // an index outside the list changes nothing
    p.toggleButtonWasClicked(&p.getList(), -1, true);
    EXPECT_EQ(static_cast<juce::int64>(v.getValue()), 6);

    v.setValue(juce::int64(1));
    // After refresh, mask 1 leaves A on and turns B and C off.
    p.refresh();
    EXPECT_TRUE(p.getList().getButton(0)->getToggleState());
    EXPECT_FALSE(p.getList().getButton(1)->getToggleState());
    EXPECT_FALSE(p.getList().getButton(2)->getToggleState());
}

TEST(ToggleButtonListPropertyComponentTest, NoItemsGiveAnEmptyRow)
{
    juce::Value v(juce::var(juce::int64(3)));
    ToggleButtonListPropertyComponent p("Midi Input", v, {});
    EXPECT_EQ(p.getPreferredHeight(), 0);
    // Bits without a toggle survive: building the component does not trim the mask to its items.
    EXPECT_EQ(static_cast<juce::int64>(v.getValue()), 3);
}

} // namespace
} // namespace runa

#include "core/gui/CustomKeyboardState.h"
#include "core/gui/ComponentWithKeyboard.h"
#include "tests/core/threads/MessageLoopHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace runa
{
namespace
{

using test::runMessageLoopFor;

struct ChangeCounter : public SafeChangeListener
{
    void changeListenerCallback(SafeChangeBroadcaster*) override { ++calls; }
    int calls = 0;
};

TEST(CustomKeyboardState, StartsTransparentWithLowestKey40AndOneCoalescedMessage)
{
    CustomKeyboardState state;
    ChangeCounter counter;
    state.addChangeListener(&counter);

    runMessageLoopFor(50);
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(state.getLowestKey(), 40);

    for (int key = 0; key < 127; ++key)
        EXPECT_FALSE(state.isColourDefinedForKey(key)) << key;

    state.setLowestKey(24);
    EXPECT_EQ(state.getLowestKey(), 24);
    state.removeChangeListener(&counter);
}

TEST(CustomKeyboardState, KeysOutside0To126StoreNothingButStillSendAMessage)
{
    CustomKeyboardState state;
    runMessageLoopFor(20);

    ChangeCounter counter;
    state.addChangeListener(&counter);

    struct Case
    {
        int key;
        bool stored;
    };

    const Case cases[] = {{-1, false}, {0, true}, {60, true}, {126, true}, {127, false}, {128, false}};

    for (const auto& c : cases)
    {
        counter.calls = 0;
        state.setColourForSingleKey(c.key, juce::Colours::red);
        runMessageLoopFor(20);

        EXPECT_EQ(counter.calls, 1) << c.key;
        EXPECT_EQ(state.isColourDefinedForKey(c.key), c.stored) << c.key;
        EXPECT_EQ(state.getColourForSingleKey(c.key), c.stored ? juce::Colours::red : juce::Colour()) << c.key;
    }

    state.setColourForSingleKey(60, juce::Colour());
    EXPECT_FALSE(state.isColourDefinedForKey(60));
    state.removeChangeListener(&counter);
}

TEST(CustomKeyboardState, KeepsTheKeyboardStateOfJuce)
{
    CustomKeyboardState state;
    state.noteOn(1, 60, 0.5f);
    EXPECT_TRUE(state.isNoteOn(1, 60));
    EXPECT_FALSE(state.isNoteOn(2, 60));
    state.noteOff(1, 60, 0.0f);
    EXPECT_FALSE(state.isNoteOnForChannels(0xffff, 60));
}

struct KeyboardPanel : public juce::Component, public ComponentWithKeyboard
{
    KeyboardPanel() { addAndMakeVisible(keyboard); }
    juce::Component* getKeyboard() override { return &keyboard; }
    juce::Component keyboard;
};

TEST(ComponentWithKeyboard, TheKeyboardIsFoundFromTheParentsOfAComponent)
{
    juce::Component outer;
    KeyboardPanel panel;
    juce::Component inner;
    juce::Component deeper;
    outer.addAndMakeVisible(panel);
    panel.addAndMakeVisible(inner);
    inner.addAndMakeVisible(deeper);

    EXPECT_EQ(ComponentWithKeyboard::findParentKeyboard(&deeper), &panel.keyboard);
    EXPECT_EQ(ComponentWithKeyboard::findParentKeyboard(&inner), &panel.keyboard);
    EXPECT_EQ(ComponentWithKeyboard::findParentKeyboard(&panel), nullptr); // the panel itself is not tested
    EXPECT_EQ(ComponentWithKeyboard::findParentKeyboard(&outer), nullptr);
    EXPECT_EQ(ComponentWithKeyboard::findParentKeyboard(nullptr), nullptr);
}

} // namespace
} // namespace runa

/*
 * Tests the mix-in that turns modified clicks on a slider into actions such as typing a value or
 * resetting it. A click is first turned into a set of flags, the flags are compared with the
 * bindings of the actions, and the first action that matches is carried out. The tests follow the
 * same path: flags, matching, results of the actions, and then the text box from opening to commit
 * or cancel. Clicks and editor callbacks are called directly, so no window, keyboard focus or
 * message loop is needed.
 */
#include "ui/frontend/SliderWithShiftTextBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <vector>

namespace runa
{
namespace
{

using Action = SliderWithShiftTextBox::Action;
using Flags = SliderWithShiftTextBox::ModifierFlags;

/** A slider with the mix-in that records typed values and reports its
    value changes. */
struct ShiftTestSlider : public juce::Slider, public SliderWithShiftTextBox, public juce::Slider::Listener
{
    // The first value is set without notification and before the slider listens to itself, so the
    // change counter starts at zero.
    ShiftTestSlider()
    {
        setRange(0.0, 1.0, 0.0);
        setValue(0.2, juce::dontSendNotification);
        setSize(100, 40);
        addListener(this);
    }

    // Runs before the base classes are destroyed, so the slider stops listening to itself while
    // the whole object still exists.
    ~ShiftTestSlider() override { removeListener(this); }

    using SliderWithShiftTextBox::showTextBox;

    // Only records the value and does not move the slider, so a test can tell exactly which typed
    // values were accepted.
    void valueFromTextBox(double v) override { typed.push_back(v); }
    void sliderValueChanged(juce::Slider*) override { ++numChanges; }

    std::vector<double> typed;
    int numChanges = 0;
};

// The click count inside the event is separate from the double click argument that the tests pass
// to the mix-in, and it is that argument which sets the double click flag.
juce::MouseEvent makeClick(juce::Component& c, juce::ModifierKeys mods, int numClicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {5.0f, 5.0f}, mods,
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, {5.0f, 5.0f},
                            now, numClicks, false);
}

constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
constexpr int alt = juce::ModifierKeys::altModifier;
constexpr int left = juce::ModifierKeys::leftButtonModifier;
constexpr int right = juce::ModifierKeys::rightButtonModifier;

TEST(SliderWithShiftTextBox, ClickFlagsAddDoubleClickAndNoKeyModifierBits)
{
    ShiftTestSlider s;

    // The noKeyModifier bit is added when no key is held; mouse buttons don't count as keys. That
    // lets a binding ask for a plain click, which the absence of other bits could not express.
    EXPECT_EQ(SliderWithShiftTextBox::getFlagsForEvent(makeClick(s, juce::ModifierKeys(left)), false),
              (std::uint64_t)(left | Flags::noKeyModifier));
    EXPECT_EQ(SliderWithShiftTextBox::getFlagsForEvent(makeClick(s, juce::ModifierKeys(left | shift)), true),
              (std::uint64_t)(left | shift | Flags::doubleClick));
    EXPECT_EQ(SliderWithShiftTextBox::getFlagsForEvent(makeClick(s, juce::ModifierKeys(right)), true),
              (std::uint64_t)(right | Flags::doubleClick | Flags::noKeyModifier));
}

TEST(SliderWithShiftTextBox, DefaultBindingsChooseTheFirstMatchingAction)
{
    struct Case
    {
        const char* name;
        int mods;
        bool doubleClick;
        Action expected;
    };

    // Several cases fit two bindings and show the order. Shift wins over both the double click and
    // the right button, so these type a value. Alt with a double click fine tunes instead of
    // resetting.
    const Case cases[] = {
        {"plain click", left, false, Action::None},
        {"shift click", left | shift, false, Action::TextInput},
        {"shift double click", left | shift, true, Action::TextInput},
        {"ctrl click", left | ctrl, false, Action::FineTune},
        {"alt click", left | alt, false, Action::FineTune},
        {"plain double click", left, true, Action::ResetToDefault},
        {"alt double click", left | alt, true, Action::FineTune},
        {"right click", right, false, Action::ContextMenu},
        {"shift right click", right | shift, false, Action::TextInput},
    };

    ShiftTestSlider s;

    for (const auto& tc : cases)
    {
        const auto flags =
            SliderWithShiftTextBox::getFlagsForEvent(makeClick(s, juce::ModifierKeys(tc.mods)), tc.doubleClick);
        EXPECT_EQ(s.getMatchingAction(flags), tc.expected) << tc.name;
    }
}

TEST(SliderWithShiftTextBox, SecondAndThirdMasksMustMatchWhenSet)
{
    struct Case
    {
        const char* name;
        SliderWithShiftTextBox::Modifiers binding;
        int mods;
        bool doubleClick;
        bool matches;
    };

    // A mask of 0 in second or third place asks for nothing, while a mask that is set must match
    // too. Extra flags do no harm, so a binding for shift alone also accepts a shift double click.
    // A disabled binding doesn't match even with all the keys held.
    const Case cases[] = {
        {"shift only, click", {Flags::shiftDown, 0, 0}, left | shift, false, true},
        {"shift only, double click", {Flags::shiftDown, 0, 0}, left | shift, true, true},
        {"shift only, no shift", {Flags::shiftDown, 0, 0}, left, true, false},
        {"shift and double click, single", {Flags::shiftDown, Flags::doubleClick, 0}, left | shift, false, false},
        {"shift and double click, double", {Flags::shiftDown, Flags::doubleClick, 0}, left | shift, true, true},
        {"third mask missing", {Flags::shiftDown, Flags::doubleClick, Flags::altDown}, left | shift, true, false},
        {"third mask present", {Flags::shiftDown, Flags::doubleClick, Flags::altDown}, left | shift | alt, true, true},
        {"disabled binding", {Flags::disabled, 0, 0}, left | shift | alt | ctrl, true, false},
    };

    for (const auto& tc : cases)
    {
        ShiftTestSlider s;

        // only the binding under test may match
        for (auto a : {Action::TextInput, Action::FineTune, Action::ResetToDefault, Action::ContextMenu})
            s.setModifiers(a, {});

        // The binding is tried on the context menu because that action returns true when it runs.
        // Fine tuning returns false even on a match, so its result could not be compared with the
        // expected match below.
        s.setModifiers(Action::ContextMenu, tc.binding);

        const auto flags =
            SliderWithShiftTextBox::getFlagsForEvent(makeClick(s, juce::ModifierKeys(tc.mods)), tc.doubleClick);
        EXPECT_EQ(s.getMatchingAction(flags) == Action::ContextMenu, tc.matches) << tc.name;
        EXPECT_EQ(s.performModifierAction(makeClick(s, juce::ModifierKeys(tc.mods)), tc.doubleClick), tc.matches)
            << tc.name;
    }
}

TEST(SliderWithShiftTextBox, ResultsOfTheActions)
{
    ShiftTestSlider s;

    // The result tells whether the click was used up. An unbound click and fine tuning both return
    // false, while the context menu returns true although no text box opens.
    EXPECT_FALSE(s.performModifierAction(makeClick(s, juce::ModifierKeys(left)), false)) << "no binding";
    EXPECT_FALSE(s.performModifierAction(makeClick(s, juce::ModifierKeys(left | ctrl)), false)) << "fine tune";
    EXPECT_TRUE(s.performModifierAction(makeClick(s, juce::ModifierKeys(right)), false)) << "context menu";
    EXPECT_FALSE(s.isTextBoxShown());

    EXPECT_TRUE(s.performModifierAction(makeClick(s, juce::ModifierKeys(left | shift)), false));
    EXPECT_TRUE(s.isTextBoxShown());
}

TEST(SliderWithShiftTextBox, ResetSetsTheDoubleClickValueSynchronouslyOnlyWhenEnabled)
{
    ShiftTestSlider s;

    // No return value has been set yet, so the reset action matches but does nothing and reports
    // false.
    EXPECT_FALSE(s.performModifierAction(makeClick(s, juce::ModifierKeys(left), 2), true));
    EXPECT_DOUBLE_EQ(s.getValue(), 0.2);
    EXPECT_EQ(s.numChanges, 0);

    s.setDoubleClickReturnValue(true, 0.75);
    // The listener has been called by the time this returns, so the counter can be checked without
    // running a message loop.
    EXPECT_TRUE(s.performModifierAction(makeClick(s, juce::ModifierKeys(left), 2), true));
    EXPECT_DOUBLE_EQ(s.getValue(), 0.75);
    EXPECT_EQ(s.numChanges, 1) << "told at once, not later";

    // a shift double click types instead of resetting
    s.setValue(0.2, juce::dontSendNotification);
    EXPECT_TRUE(s.performModifierAction(makeClick(s, juce::ModifierKeys(left | shift), 2), true));
    EXPECT_DOUBLE_EQ(s.getValue(), 0.2);
    EXPECT_TRUE(s.isTextBoxShown());
}

TEST(SliderWithShiftTextBox, TextBoxOpensOnlyOnWideEnoughSlidersWithTypingAllowed)
{
    struct Case
    {
        int width;
        bool enabled;
        bool opens;
    };

    // The width limit lies between 25 and 26 pixels. The last case is wide enough but has typing
    // switched off.
    const Case cases[] = {{25, true, false}, {26, true, true}, {10, true, false}, {100, false, false}};

    for (const auto& tc : cases)
    {
        ShiftTestSlider s;
        s.setSize(tc.width, 40);
        s.setTextBoxEnabled(tc.enabled);

        // the click is used up either way
        EXPECT_TRUE(s.performModifierAction(makeClick(s, juce::ModifierKeys(left | shift)), false)) << tc.width;
        EXPECT_EQ(s.isTextBoxShown(), tc.opens) << tc.width << " " << tc.enabled;
        // Where the click has already opened the box, asking again still returns true; where it
        // could not open, the direct call is refused too.
        EXPECT_EQ(s.showTextBox(), tc.opens);
    }
}

TEST(SliderWithShiftTextBox, TextBoxIsCentredShowsTheValueAndCommitsOnlyValuesInRange)
{
    struct Case
    {
        const char* name;
        const char* text;
        int how; // 0 return, 1 escape, 2 focus lost
        bool typed;
    };

    // The upper end of the range is accepted. Values outside are dropped, not moved to the nearest
    // end: "5" records nothing rather than 1. Losing the focus commits like return, and only
    // escape discards a valid value.
    const Case cases[] = {
        {"return in range", "0.7", 0, true}, {"upper end", "1", 0, true}, {"above range", "5", 0, false},
        {"below range", "-0.1", 0, false},   {"escape", "0.7", 1, false}, {"focus lost", "0.4", 2, true},
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE(tc.name);
        ShiftTestSlider s;
        s.setTopLeftPosition(0, 0);

        ASSERT_TRUE(s.showTextBox());
        auto* editor = s.getTextBox();
        ASSERT_NE(editor, nullptr);
        // The safe pointer becomes null when the editor is deleted. The plain pointer is left
        // dangling by the callbacks below and must not be used after them.
        juce::Component::SafePointer<juce::TextEditor> safeEditor(editor);
        EXPECT_EQ(editor->getParentComponent(), &s);
        // The box takes the full width and is centred in the height: (40 - 20) / 2 = 10.
        EXPECT_EQ(editor->getBounds(), juce::Rectangle<int>(0, 10, 100, 20));
        EXPECT_EQ(editor->getText(), s.getTextFromValue(0.2));

        // The false keeps the editor from sending a change message, so only the callback below can
        // commit the text.
        editor->setText(tc.text, false);

        if (tc.how == 0)
            s.textEditorReturnKeyPressed(*editor);
        else if (tc.how == 1)
            s.textEditorEscapeKeyPressed(*editor);
        else
            s.textEditorFocusLost(*editor);

        EXPECT_FALSE(s.isTextBoxShown());
        EXPECT_EQ(safeEditor.getComponent(), nullptr) << "the editor is gone";

        if (tc.typed)
        {
            ASSERT_EQ(s.typed.size(), 1u);
            EXPECT_DOUBLE_EQ(s.typed[0], juce::String(tc.text).getDoubleValue());
        }
        else
        {
            EXPECT_TRUE(s.typed.empty());
        }
    }
}

TEST(SliderWithShiftTextBox, TheDefaultTypedValueSetsTheSliderAsynchronously)
{
    // Unlike the slider used above, this one does not override valueFromTextBox, so the mix-in's
    // own handling of a typed value is what runs.
    struct PlainShiftSlider : public juce::Slider, public SliderWithShiftTextBox
    {
        using SliderWithShiftTextBox::showTextBox;
    };

    PlainShiftSlider s;
    s.setRange(0.0, 10.0, 0.0);
    s.setSize(100, 30);

    ASSERT_TRUE(s.showTextBox());
    s.getTextBox()->setText("3", false);
    // The reference is taken while the box still exists; the call itself closes it, so getTextBox
    // has to be asked before and not after.
    s.textEditorReturnKeyPressed(*s.getTextBox());

    // The new value can be read back straight away, without a message loop. In JUCE an
    // asynchronous notification delays only the listeners, not the value.
    EXPECT_DOUBLE_EQ(s.getValue(), 3.0);
    EXPECT_FALSE(s.isTextBoxShown());
}

} // namespace
} // namespace runa

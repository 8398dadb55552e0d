/*
 * Tests RuSlider by calling it directly and by passing it hand-made mouse events, with no window
 * or real mouse. Plain conversions between values, texts and ranges use a bare slider. Tests that
 * involve a parameter use SliderSetup, which connects the slider to one attribute of a synth
 * inside a controller with a macro chain. There the tests set the attribute behind the slider's
 * back, refresh the slider, act on it, and then look at the attribute, the undo history or the
 * macro data.
 */
#include "ui/frontend/RuSlider.h"

#include "frontend/MacroSettings.h"
#include "tests/core/threads/MessageLoopHelpers.h"
#include "tests/frontend/ControllerWithChain.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

using test::ControllerWithChain;
using test::ParamSynth;

constexpr int left = juce::ModifierKeys::leftButtonModifier;

// Uses one component as both the target and the origin of the event. The press position is passed
// separately, because a drag or release has to report where its press began.
juce::MouseEvent makeEvent(juce::Component& c, juce::Point<float> pos, int mods, juce::Point<float> downPos,
                           int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), pos, juce::ModifierKeys(mods),
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, downPos, now,
                            clicks, false);
}

/** A linear slider bound to the "Cutoff" attribute of a sound generator. */
struct SliderSetup
{
    SliderSetup() : synth(mc.addSynth("Synth1")), slider("Knob")
    {
        // The horizontal style without a text box leaves the width to the track, so a value can be
        // turned into an x position for the mouse events.
        slider.setSliderStyle(juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
        slider.setSize(200, 30);
        slider.setMode(RuSlider::Linear);
        slider.connectToProcessor(synth, synth->getCutoffIndex(), "Cutoff");
        // Starts from an empty history, so the undo checks see only what the test itself does.
        undo().clearUndoHistory();
    }

    float cutoff() const { return synth->getAttribute(synth->getCutoffIndex()); }
    // Writes the attribute without notifying, which is why the tests call refreshFromProcessor
    // afterwards where the slider has to show the new value.
    void setCutoff(float v)
    {
        synth->setAttribute(synth->getCutoffIndex(), v, dispatch::DispatchType::dontSendNotification);
    }
    juce::UndoManager& undo() { return *mc.getControlUndoManager(); }

    // The y position is half of the slider's height of 30.
    juce::Point<float> pointFor(double value) { return {slider.getPositionOfValue(value), 15.0f}; }

    // Makes a whole gesture: a press at the first value, four moves in equal steps, and a release
    // with no button held. With an even scale, going from 0.2 to 0.8 visits 0.35, 0.5, 0.65 and
    // 0.8.
    void drag(double from, double to)
    {
        const auto a = pointFor(from);
        const auto b = pointFor(to);
        slider.mouseDown(makeEvent(slider, a, left, a));

        for (int i = 1; i <= 4; ++i)
            slider.mouseDrag(makeEvent(slider, a + (b - a) * (float)i / 4.0f, left, a));

        slider.mouseUp(makeEvent(slider, b, 0, a));
    }

    // The order of these members matters. The controller must exist before the synth is added to
    // it, and the slider, declared last, is destroyed first while the synth it is connected to
    // still exists.
    ControllerWithChain mc;
    ParamSynth* synth;
    RuSlider slider;
};

/** The slider's text box: its one child label. */
juce::Label* textBoxOf(juce::Slider& s)
{
    for (auto* c : s.getChildren())
        if (auto* l = dynamic_cast<juce::Label*>(c))
            return l;

    return nullptr;
}

/** Marks the current text box, which a rebuild replaces by an unmarked one
    (possibly at the same address). */
void markTextBox(juce::Slider& s)
{
    // The mark is kept in the label's own properties and goes away with the label. Comparing
    // addresses could miss a rebuild that reuses the same memory. The slider must have a text box
    // when this is called.
    textBoxOf(s)->getProperties().set("built before", true);
}

bool textBoxRebuilt(juce::Slider& s)
{
    return !textBoxOf(s)->getProperties().contains("built before");
}

TEST(RuSlider, ABatchOfChangesBuildsTheTextBoxOnceWithTheLastOfThem)
{
    RuSlider slider("Knob");
    slider.setSize(100, 100);
    slider.setTextBoxStyle(juce::Slider::TextBoxBelow, true, 60, 20);
    ASSERT_NE(textBoxOf(slider), nullptr);
    markTextBox(slider);

    {
        // Batches can be nested. The inner one ends first, as locals are destroyed in reverse
        // order, and the checks below run once both have ended.
        const RuSlider::RebuildBatch outer(slider);
        const RuSlider::RebuildBatch inner(slider);
        slider.setColour(juce::Slider::textBoxTextColourId, juce::Colours::red);
        slider.setSliderStyle(juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle(juce::Slider::TextBoxAbove, true, 50, 18);
        EXPECT_FALSE(textBoxRebuilt(slider)) << "rebuilt inside the batch";
    }

    ASSERT_NE(textBoxOf(slider), nullptr);
    EXPECT_TRUE(textBoxRebuilt(slider));
    // The colour, style and position were all set inside the batch, so the new box has to show the
    // last of each.
    EXPECT_EQ(textBoxOf(slider)->findColour(juce::Label::textColourId), juce::Colours::red);
    EXPECT_EQ(textBoxOf(slider)->getBounds().getY(), 0) << "laid out above";

    // without a batch, each change rebuilds at once
    markTextBox(slider);
    slider.setColour(juce::Slider::textBoxTextColourId, juce::Colours::blue);
    EXPECT_TRUE(textBoxRebuilt(slider));
    EXPECT_EQ(textBoxOf(slider)->findColour(juce::Label::textColourId), juce::Colours::blue);
}

TEST(RuSlider, ModesShowAndParseTheirTexts)
{
    struct Case
    {
        int mode;
        double value;
        const char* text;
    };

    RuSlider s("s");

    // Frequencies of 1000 and more switch to kHz: 2000 shows as "2.0 kHz" and 440 stays in Hz. Low
    // ones keep a decimal, as 25 does. For TempoSync the value is an index, where 8 stands for
    // "1/8" and 25 has no tempo to name.
    for (const auto& tc : {Case{RuSlider::Frequency, 440.0, "440 Hz"}, Case{RuSlider::Frequency, 2000.0, "2.0 kHz"},
                           Case{RuSlider::Frequency, 25.0, "25.0 Hz"}, Case{RuSlider::NormalizedPercentage, 0.5, "50%"},
                           Case{RuSlider::TempoSync, 8.0, "1/8"}, Case{RuSlider::TempoSync, 25.0, "Invalid"}})
    {
        s.setMode(tc.mode);
        EXPECT_EQ(s.getTextFromValue(tc.value), tc.text) << s.getModeName() << " " << tc.value;
    }

    struct ParseCase
    {
        int mode;
        const char* text;
        double value;
    };

    // Parsing turns the text back into the stored value: "2 kHz" is multiplied up to 2000, a bare
    // "440" is taken as Hz, and "50" in percent becomes 0.5. A tempo text that isn't known falls
    // back to index 5.
    for (const auto& tc :
         {ParseCase{RuSlider::Frequency, "2 kHz", 2000.0}, ParseCase{RuSlider::Frequency, "440", 440.0},
          ParseCase{RuSlider::NormalizedPercentage, "50", 0.5}, ParseCase{RuSlider::TempoSync, "1/8", 8.0},
          ParseCase{RuSlider::TempoSync, "nonsense", 5.0}})
    {
        s.setMode(tc.mode);
        EXPECT_DOUBLE_EQ(s.getValueFromText(tc.text), tc.value) << s.getModeName() << " " << tc.text;
    }
}

TEST(RuSlider, ModeRangesPutTheirCentreInTheMiddle)
{
    const auto f = RuSlider::getRangeForMode(RuSlider::Frequency);
    // The skew is log(0.5) divided by the log of the centre's share of the range. Here the share
    // is (1500 - 20) / (20000 - 20) = 0.07407, so the skew is -0.6931 / -2.6027 = 0.26632.
    EXPECT_NEAR(f.skew, 0.26632, 1.0e-5);
    EXPECT_NEAR(RuSlider::getCentreForSkew(f), 1500.0, 1.0e-6);
    EXPECT_NEAR(f.convertFrom0to1(0.5), 1500.0, 1.0e-6);

    EXPECT_NEAR(RuSlider::getCentreForSkew(RuSlider::getRangeForMode(RuSlider::Decibel)), -18.0, 1.0e-9);
    EXPECT_NEAR(RuSlider::getCentreForSkew(RuSlider::getRangeForMode(RuSlider::Time)), 1000.0, 1.0e-9);

    // centres outside the range, or at its start, leave the skew alone
    for (const double centre : {0.0, -1.0, 1.0, 2.0})
    {
        // A centre at the end is refused as well: its share of the range is 1, whose logarithm is
        // 0, and the skew formula would divide by it.
        juce::NormalisableRange<double> r(0.0, 1.0);
        RuSlider::setSkewForCentre(r, centre);
        EXPECT_DOUBLE_EQ(r.skew, 1.0) << centre;
    }

    // A range of no width would make the centre's share 0 / 0, so the neutral skew of 1 is
    // returned.
    EXPECT_DOUBLE_EQ(RuSlider::skewForCentre(1.0, 1.0, 1.0), 1.0);
    EXPECT_EQ(RuSlider::getSuffixForMode(RuSlider::Pan, 0.5f), "R");
    // The exact middle of the pan range takes the left suffix.
    EXPECT_EQ(RuSlider::getSuffixForMode(RuSlider::Pan, 0.0f), "L");
}

TEST(RuSlider, SwitchingModesBringsBackTheValueLastShownInEach)
{
    SliderSetup s;
    s.slider.setMode(RuSlider::Decibel);
    s.setCutoff(-12.0f);
    s.slider.refreshFromProcessor(juce::dontSendNotification);

    // The range of this mode starts at 20 and can't hold -12, so the decibel value has to be
    // remembered outside the slider's current value to come back below.
    s.slider.setMode(RuSlider::Frequency);
    EXPECT_EQ(s.slider.getTextValueSuffix(), " Hz");
    EXPECT_DOUBLE_EQ(s.slider.getMinimum(), 20.0);

    s.slider.setMode(RuSlider::Decibel);
    EXPECT_DOUBLE_EQ(s.slider.getValue(), -12.0);
    EXPECT_EQ(s.slider.getTextValueSuffix(), " dB");
    EXPECT_FLOAT_EQ(s.cutoff(), -12.0f) << "changing modes writes nothing";
}

TEST(RuSlider, ExplicitRangesTakeTheirCentreAndStepAndBrokenOnesKeepTheLastRange)
{
    SliderSetup s;
    // The arguments after the mode are the minimum, maximum, centre and step.
    s.slider.setMode(RuSlider::Frequency, 20.0, 20000.0, 1500.0, 1.0);
    EXPECT_NEAR(s.slider.getSkewFactor(), 0.26632, 1.0e-5);
    EXPECT_DOUBLE_EQ(s.slider.getInterval(), 1.0);

    // Without a centre and a step, the scale is even and the step is 0.01.
    s.slider.setMode(RuSlider::Linear, 0.0, 10.0);
    EXPECT_DOUBLE_EQ(s.slider.getInterval(), 0.01);
    EXPECT_DOUBLE_EQ(s.slider.getSkewFactor(), 1.0);
    EXPECT_DOUBLE_EQ(s.slider.getMaximum(), 10.0);

    // Equal ends make no usable range, so the maximum of 10 from the call before stays in force.
    s.slider.setMode(RuSlider::Linear, 5.0, 5.0);
    EXPECT_DOUBLE_EQ(s.slider.getMaximum(), 10.0);
}

TEST(RuSlider, ADragWritesWhileMovingAndIsOneUndoStepFromItsStart)
{
    SliderSetup s;
    s.setCutoff(0.2f);
    s.slider.refreshFromProcessor(juce::dontSendNotification);

    // The counter may already have moved during setup, so only the difference counts. More than
    // two writes for the four moves show that the value is not held back until the release.
    const auto appliedBefore = s.synth->numExtraApplied;
    s.drag(0.2, 0.8);

    EXPECT_NEAR(s.cutoff(), 0.8f, 0.011f);
    EXPECT_GT(s.synth->numExtraApplied - appliedBefore, 2) << "written while it moved";
    EXPECT_EQ(s.undo().getNumActionsInCurrentTransaction(), 1);

    // A single undo must return to the value from before the press, not to one of the steps on the
    // way, and leave nothing further to undo.
    s.undo().undo();
    EXPECT_NEAR(s.cutoff(), 0.2f, 1.0e-6f);
    EXPECT_FALSE(s.undo().canUndo());
}

TEST(RuSlider, RightClicksDoNothingAndTwoValueSlidersWriteNothing)
{
    SliderSetup s;
    const auto a = s.pointFor(0.7);
    // The press is at 0.7, so a right click treated as a drag would show up as a changed cutoff.
    s.slider.mouseDown(makeEvent(s.slider, a, juce::ModifierKeys::rightButtonModifier, a));
    s.slider.mouseUp(makeEvent(s.slider, a, 0, a));
    EXPECT_FLOAT_EQ(s.cutoff(), 0.0f);
    EXPECT_FALSE(s.undo().canUndo());

    // These calls notify synchronously, so a write to the attribute would already have happened by
    // the time of the check.
    s.slider.setSliderStyle(juce::Slider::TwoValueHorizontal);
    s.slider.setMinAndMaxValues(0.1, 0.9, juce::sendNotificationSync);
    s.slider.setValue(0.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(s.cutoff(), 0.0f);
}

TEST(RuSlider, DoubleClickResetsToTheDefaultAndShiftClickTypesAValue)
{
    SliderSetup s;
    s.setCutoff(0.6f);
    s.slider.refreshFromProcessor(juce::dontSendNotification);
    const auto p = s.pointFor(0.6);

    s.slider.mouseDoubleClick(makeEvent(s.slider, p, left, p, 2));
    // The expected value is asked from the synth, so the test does not depend on what the default
    // is.
    EXPECT_FLOAT_EQ(s.cutoff(), s.synth->getDefaultAttribute(s.synth->getCutoffIndex()));

    s.slider.setMode(RuSlider::Frequency, 20.0, 20000.0, 1500.0, 1.0);
    const auto shift = left | juce::ModifierKeys::shiftModifier;

    // The first round cancels with escape and must leave the cutoff alone; the second commits with
    // return. The value is read again at the start of each round for that comparison.
    for (const auto commit : {false, true})
    {
        const auto before = s.cutoff();
        s.slider.mouseDoubleClick(makeEvent(s.slider, p, shift, p, 2));
        auto* box = s.slider.getTextBox();
        ASSERT_NE(box, nullptr) << "a shift double click opens the box instead";
        // The box is as wide as the slider and 20 high, centred in the height of 30: (30 - 20) / 2
        // = 5.
        EXPECT_EQ(box->getBounds(), juce::Rectangle<int>(0, 5, 200, 20));
        // The typed text is parsed by the current mode, so "2 kHz" arrives at the synth as 2000.
        box->setText("2 kHz", juce::dontSendNotification);

        if (commit)
            s.slider.textEditorReturnKeyPressed(*box);
        else
            s.slider.textEditorEscapeKeyPressed(*box);

        EXPECT_EQ(s.slider.getTextBox(), nullptr);
        EXPECT_FLOAT_EQ(s.cutoff(), commit ? 2000.0f : before) << commit;
    }

    EXPECT_TRUE(s.undo().canUndo()) << "a typed value is undoable";
}

TEST(RuSlider, MacroConverterCarriesTheModesTextAndStep)
{
    RuSlider s("s");

    struct Case
    {
        int mode;
        double value;
        const char* text;
    };

    for (const auto& tc : {Case{RuSlider::Frequency, 2000.0, "2.0 kHz"}, Case{RuSlider::Time, 1500.0, "1.5s"},
                           Case{RuSlider::Time, 200.0, "200ms"}, Case{RuSlider::Pan, -0.5, "50L"},
                           Case{RuSlider::NormalizedPercentage, 0.25, "25%"}})
    {
        s.setMode(tc.mode);
        // The converter is fetched after each mode change, because its text function and step come
        // from the mode set at that moment.
        const auto c = s.getValueConverter();
        EXPECT_TRUE(c.active);
        ASSERT_TRUE((bool)c.valueToText) << s.getModeName();
        EXPECT_EQ(c.valueToText(tc.value), tc.text) << s.getModeName();
        EXPECT_DOUBLE_EQ(c.stepSize, s.getControlRange().interval);
    }

    s.setMode(RuSlider::Decibel);
    const auto db = s.getValueConverter();
    // Decibels need no function of their own: the converter leaves it empty and carries only the
    // suffix.
    EXPECT_FALSE((bool)db.valueToText);
    EXPECT_EQ(db.suffix, " dB");

    // the compact form a macro keeps names the standard conversion
    s.setMode(RuSlider::Frequency);
    // A function can't be stored in a string, so the test goes through the string and checks that
    // the standard conversion is still recognised on the way back.
    const auto back = ValueDisplayConverter::fromCompactString(s.getValueConverter().toCompactString());
    EXPECT_EQ(back.getStandardValueToText(), ValueDisplayConverter::StandardFunction::Frequency);
}

TEST(RuSlider, ALearningMacroTakesThePressedKnobAndLocksIt)
{
    SliderSetup s;
    // With macro 0 waiting to learn, the press below connects the knob to it rather than starting
    // an ordinary drag.
    s.mc.getMacroSettings().setMacroLearnMode(0);

    const auto p = s.pointFor(0.7);
    s.slider.mouseDown(makeEvent(s.slider, p, left, p));
    // The move to 0.9 would normally write to the synth, which makes the unchanged cutoff below a
    // real check.
    s.slider.mouseDrag(makeEvent(s.slider, s.pointFor(0.9), left, p));
    s.slider.mouseUp(makeEvent(s.slider, s.pointFor(0.9), 0, p));

    EXPECT_FLOAT_EQ(s.cutoff(), 0.0f) << "the write is dropped";
    EXPECT_EQ(s.slider.getMacroIndex(), 0);
    EXPECT_TRUE(s.slider.isLockedByMacro());
    EXPECT_FALSE(s.slider.isEnabled());
    EXPECT_TRUE(s.slider.getNumberTag().isVisible());
    // The tag counts from one, so macro index 0 is shown as 1.
    EXPECT_EQ(s.slider.getNumberTag().getNumber(), 1);

    auto* entry = s.mc.getChain().getMacroControlData(0)->getParameterWithProcessor(s.synth, s.synth->getCutoffIndex());
    ASSERT_NE(entry, nullptr);
    // The learned connection is read only, which matches the knob being locked and disabled above.
    EXPECT_TRUE(entry->isReadOnly());
    EXPECT_EQ(entry->getParameterName(), "Cutoff");
}

TEST(RuSlider, AWritableMacroFollowsTheKnob)
{
    SliderSetup s;
    // The last argument makes the connection writable, so unlike a learned one it leaves the knob
    // enabled.
    s.mc.getChain().connectParameter(2, "Synth1", s.synth->getCutoffIndex(), "Cutoff", {}, {0.0, 1.0}, false);
    EXPECT_TRUE(s.slider.isEnabled());

    s.slider.setValue(0.5, juce::sendNotificationSync);
    // The macro runs from 0 to 127, so 0.5 in a range of 0 to 1 gives 0.5 * 127 = 63.5.
    EXPECT_FLOAT_EQ(s.mc.getChain().getMacroControlData(2)->getCurrentValue(), 63.5f);
    EXPECT_FLOAT_EQ(s.cutoff(), 0.5f);

    // a range of no width scales nothing: the macro stays where it was
    s.slider.setMode(RuSlider::Linear, 5.0, 5.0);
    s.slider.setValue(0.7, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(s.mc.getChain().getMacroControlData(2)->getCurrentValue(), 63.5f);
}

TEST(RuSlider, OwnedLooksAreReplacedAndTheDisplayValueNeedsSwitchingOn)
{
    RuSlider s("s");
    auto* first = new juce::LookAndFeel_V4();
    // The slider takes ownership of the raw pointer, so the test must not delete it.
    s.setOwnedLookAndFeel(first);
    EXPECT_EQ(&s.getLookAndFeel(), first);

    // The weak reference becomes null when its object is deleted, which shows that replacing the
    // look frees the old one. The raw pointer can't be used for that after the second call.
    juce::WeakReference<juce::LookAndFeel> firstRef(first);
    s.setOwnedLookAndFeel(new juce::LookAndFeel_V3());
    EXPECT_EQ(firstRef.get(), nullptr);

    s.setDisplayValue(0.3f);
    // While switched off, the display value reads as 1, but the 0.3 is kept and appears once it is
    // switched on, without being set again.
    EXPECT_FLOAT_EQ(s.getDisplayValue(), 1.0f);
    s.setDisplayValueEnabled(true);
    EXPECT_FLOAT_EQ(s.getDisplayValue(), 0.3f);
}

} // namespace
} // namespace runa

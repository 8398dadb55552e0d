/*
 * Binds a slider to a processor attribute, with a mode that sets range, skew, suffix and text
 * conversion. refreshFromProcessor() brings the attribute in silently; user changes go out through
 * sliderValueChanged() during a drag, and sliderDragEnded() or valueFromTextBox() hands the result
 * to the undo path. modeValues remembers a value per mode slot, so switching modes can restore it.
 * Look-and-feel rebuilds are gathered by RebuildBatch, because juce::Slider rebuilds on each
 * colour change.
 */
#include "ui/frontend/RuSlider.h"

#include "core/gui/ComponentTreeHelpers.h"
#include "modules/core/Processor.h"

#include <cmath>

namespace runa
{

namespace ru_slider_detail
{
using SF = ValueDisplayConverter::StandardFunction;

/** The standard conversion a mode's text follows, or none. */
SF getTextFunction(int mode)
{
    switch (mode)
    {
    case RuSlider::Frequency:
        return SF::Frequency;
    case RuSlider::Time:
        return SF::Time;
    case RuSlider::TempoSync:
        return SF::TempoSync;
    case RuSlider::Pan:
        return SF::Pan;
    case RuSlider::NormalizedPercentage:
        return SF::NormalizedPercentage;
    // Modes without a standard conversion, such as Decibel, Linear and Discrete, are marked by the
    // enum's end value.
    default:
        return SF::numStandardFunctions;
    }
}
} // namespace ru_slider_detail

RuSlider::RuSlider(const juce::String& name) : juce::Slider(name)
{
    addChildComponent(getNumberTag());
    setScrollWheelEnabled(true);
    addListener(this);
    setWantsKeyboardFocus(false);
    setRange(normRange.start, normRange.end, normRange.interval);

    // Each setColour() below would otherwise rebuild the slider; the batch leaves one rebuild for
    // the end of the constructor.
    const RebuildBatch batch(*this);
    setColour(itemColour1, juce::Colour(0x66333333));
    setColour(itemColour2, juce::Colour(0xfb111111));
    setColour(bgColour, juce::Colours::white.withAlpha(0.3f));
    setColour(juce::TextEditor::highlightColourId, juce::Colour(0xff90ffb1).withAlpha(0.5f));
    setColour(juce::TextEditor::focusedOutlineColourId, juce::Colour(0xff90ffb1));
}

RuSlider::RebuildBatch::~RebuildBatch()
{
    // With nested batches only the outermost one rebuilds, and only if a rebuild was asked for
    // meanwhile.
    if (--slider.rebuildBatchDepth == 0 && slider.rebuildPending)
        slider.lookAndFeelChanged();
}

void RuSlider::lookAndFeelChanged()
{
    if (rebuildingStopped)
        return;

    if (rebuildBatchDepth > 0)
    {
        rebuildPending = true;
        return;
    }

    rebuildPending = false;
    juce::Slider::lookAndFeelChanged();
}

RuSlider::~RuSlider()
{
    // Comes first because setLookAndFeel(nullptr) below triggers lookAndFeelChanged(). That call
    // in turn has to happen before the owned look-and-feel is destroyed with the members.
    stopRebuilding();
    removeListener(this);
    setLookAndFeel(nullptr);
}

juce::NormalisableRange<double> RuSlider::getRangeForMode(int m)
{
    juce::NormalisableRange<double> r;

    switch (m)
    {
    case Frequency:
        r = {20.0, 20000.0, 1.0};
        setSkewForCentre(r, 1500.0);
        break;
    case Decibel:
        r = {-100.0, 0.0, 0.1};
        setSkewForCentre(r, -18.0);
        break;
    case Time:
        r = {0.0, 20000.0, 1.0};
        setSkewForCentre(r, 1000.0);
        break;
    case TempoSync:
        r = {0.0, 18.0, 1.0};
        break;
    case Linear:
    case NormalizedPercentage:
        r = {0.0, 1.0, 0.01};
        break;
    case Discrete:
        r = {0.0, 1.0, 1.0};
        break;
    case Pan:
        r = {-100.0, 100.0, 1.0};
        break;
    default:
        // An interval of 0 means continuous values without snapping.
        r = {0.0, 1.0, 0.0};
        break;
    }

    return r;
}

juce::String RuSlider::getSuffixForMode(int m, float value)
{
    switch (m)
    {
    case Frequency:
        return " Hz";
    case Decibel:
        return " dB";
    case Time:
        return " ms";
    case Pan:
        // Pan is the one mode that looks at the value; zero counts as "L".
        return value > 0.0f ? "R" : "L";
    case NormalizedPercentage:
        return "%";
    default:
        return {};
    }
}

// A centre on or outside the ends leaves the skew as it was, since no skew could map it to the
// middle.
void RuSlider::setSkewForCentre(juce::NormalisableRange<double>& range, double centre)
{
    if (range.start < range.end && range.start < centre && centre < range.end)
        range.skew = skewForCentre(range.start, range.end, centre);
}

// The inverse of skewForCentre(): for -100 to 0 with a skew of about 3.49, 2^(-1/3.49) is about
// 0.82, which gives back -18.
double RuSlider::getCentreForSkew(const juce::NormalisableRange<double>& range)
{
    return std::pow(2.0, -1.0 / range.skew) * (range.end - range.start) + range.start;
}

// The slider position is ((value - start) / (end - start))^skew, solved here for position 0.5 at
// the centre. For -100 to 0 with centre -18 the ratio is 0.82, and log(0.5) / log(0.82) is about
// 3.49.
double RuSlider::skewForCentre(double start, double end, double centre)
{
    if (!(start < end))
        return 1.0;

    return std::log(0.5) / std::log((centre - start) / (end - start));
}

juce::String RuSlider::getModeName() const
{
    // The order must follow the mode values, which index this table directly.
    static const char* const names[] = {"Frequency", "Decibel",  "Time", "TempoSync",
                                        "Linear",    "Discrete", "Pan",  "NormalizedPercentage"};
    return juce::isPositiveAndBelow(mode, (int)numModes) ? juce::String(names[mode]) : juce::String();
}

void RuSlider::applyRange()
{
    // a broken range from outside keeps the slider's last one
    if (!(normRange.start < normRange.end) || !(normRange.skew > 0.0) || !std::isfinite(normRange.skew))
        return;

    setRange(normRange.start, normRange.end, normRange.interval);
    setSkewFactor(normRange.skew, normRange.symmetricSkew);
}

void RuSlider::setMode(int newMode)
{
    // Setting the same mode again changes nothing, which keeps a custom range given through the
    // other overload.
    if (newMode == mode)
        return;

    mode = newMode;
    normRange = getRangeForMode(mode);
    setTextValueSuffix(getSuffixForMode(mode, (float)modeValues[(size_t)modeSlot(mode)]));
    applyRange();
    // Set after applyRange(), so that the remembered value is limited by the new range and not by
    // the old one.
    setValue(modeValues[(size_t)modeSlot(mode)], juce::dontSendNotification);
    repaint();
}

void RuSlider::setMode(int newMode, double min, double max, double centre, double step)
{
    // Starts from a fresh range, so without a centre the skew is 1 and the slider linear. Unlike
    // the other overload, this one applies the range even when the mode stays the same.
    normRange = {};
    normRange.start = min;
    normRange.end = max;
    normRange.interval = step == notGiven ? 0.01 : step;

    if (centre != notGiven)
        setSkewForCentre(normRange, centre);

    applyRange();

    if (newMode != mode)
    {
        mode = newMode;
        setTextValueSuffix(getSuffixForMode(mode, (float)modeValues[(size_t)modeSlot(mode)]));
        setValue(modeValues[(size_t)modeSlot(mode)], juce::dontSendNotification);
    }

    repaint();
    // Has to follow the mode change, because the attribute's value is stored in the slot of the
    // current mode.
    refreshFromProcessor(juce::sendNotificationSync);
}

void RuSlider::setDisplayValue(float newValue)
{
    if (newValue != displayValue)
    {
        displayValue = newValue;
        repaint();
    }
}

void RuSlider::setOwnedLookAndFeel(juce::LookAndFeel* l)
{
    // Keeps the old look-and-feel alive until setLookAndFeel() has switched away from it, then
    // deletes it on return. The slider takes ownership of l, which must not be the one it already
    // owns.
    std::unique_ptr<juce::LookAndFeel> old(ownedLookAndFeel.release());
    ownedLookAndFeel.reset(l);
    setLookAndFeel(l);
}

void RuSlider::connectToProcessor(Processor* p, int parameterIndex, const juce::String& name)
{
    // cleared before the first refresh, which stores the attribute's value
    modeValues.fill(0.0);
    MacroControlledObject::connectToProcessor(p, parameterIndex, name);

    // A look-and-feel set through setOwnedLookAndFeel() takes precedence over the global one.
    if (ownedLookAndFeel == nullptr)
        installGlobalLookAndFeel(*this);

    setPopupColoursRecursively(*this, false);

    if (p != nullptr && parameterIndex != -1)
        setDoubleClickReturnValue(true, (double)p->getDefaultAttribute(parameterIndex), juce::ModifierKeys());

    juce::Slider::setName(name);
}

void RuSlider::refreshFromProcessor(juce::NotificationType)
{
    auto* p = getProcessor();

    if (p == nullptr || getAutomationIndex() == -1)
        return;

    setEnabled(!isLockedByMacro());
    modeValues[(size_t)modeSlot(mode)] = (double)p->getAttribute(getAutomationIndex());

    // A two-value slider stores the attribute but keeps its thumbs where they are.
    if (!isTwoValue())
        setValue(modeValues[(size_t)modeSlot(mode)], juce::dontSendNotification);
}

// The result is a snapshot of the current suffix, interval and mode, so it has to be fetched again
// after setMode().
ValueDisplayConverter RuSlider::getValueConverter() const
{
    ValueDisplayConverter c;
    c.active = true;
    c.suffix = getTextValueSuffix();
    c.stepSize = normRange.interval;
    c.setStandardFunctions(ru_slider_detail::getTextFunction(mode));
    return c;
}

juce::String RuSlider::getTextFromValue(double value)
{
    using SF = ValueDisplayConverter::StandardFunction;

    switch (mode)
    {
    case Frequency:
        return ValueDisplayConverter::createValueToText(SF::Frequency)(value);
    case TempoSync:
        return ValueDisplayConverter::createValueToText(SF::TempoSync)(value);
    case NormalizedPercentage:
        return ValueDisplayConverter::createValueToText(SF::NormalizedPercentage)(value);
    default:
        return juce::Slider::getTextFromValue(value);
    }
}

double RuSlider::getValueFromText(const juce::String& text)
{
    using SF = ValueDisplayConverter::StandardFunction;

    switch (mode)
    {
    case Frequency:
        // "1.5 kHz" gives 1500 and "800 Hz" gives 800; the unit is matched with case.
        return text.getDoubleValue() * (text.contains("kHz") ? 1000.0 : 1.0);
    case TempoSync:
        return ValueDisplayConverter::createTextToValue(SF::TempoSync)(text);
    case NormalizedPercentage:
        // The text shows percent while the value runs from 0 to 1, so "45%" gives 0.45.
        return text.getDoubleValue() / 100.0;
    default:
        return juce::Slider::getValueFromText(text);
    }
}

void RuSlider::valueFromTextBox(double newValue)
{
    // Silent, so that sliderValueChanged() does not write the attribute as well; the line below
    // does it through the undo path.
    setValue(newValue, juce::dontSendNotification);
    setAttributeWithUndo((float)newValue, false, 0.0f);
}

void RuSlider::sliderValueChanged(juce::Slider*)
{
    if (!valueChangeActive)
        return;

    const auto value = getValue();
    // The macro gets the skewed position, so -18 in the default Decibel range arrives as 0.5. The
    // value is limited first because convertTo0to1() expects one inside the range.
    updateMacroValue(normRange.convertTo0to1(juce::jlimit(normRange.start, normRange.end, value)));

    if (assignToLearningMacro() || isTwoValue())
        return;

    modeValues[(size_t)modeSlot(mode)] = value;

    // Written directly, without an undo step, as this runs for each movement of a drag.
    if (auto* p = getProcessor(); p != nullptr && getAutomationIndex() != -1)
        p->setAttribute(getAutomationIndex(), (float)value, dispatch::DispatchType::sendNotificationAsync);
}

void RuSlider::sliderDragStarted(juce::Slider*)
{
    dragStartValue = getValue();
    startTouch({0, 0});
}

void RuSlider::sliderDragEnded(juce::Slider*)
{
    abortTouch();
    // Passes the value from sliderDragStarted() along, so a drag from -12 to -6 is recorded with
    // both ends and not in its single movements.
    setAttributeWithUndo((float)getValue(), true, (float)dragStartValue);
}

void RuSlider::mouseDown(const juce::MouseEvent& e)
{
    // A click taken as a modifier action must not start a drag as well.
    if (performModifierAction(e, false))
        return;

    assignToLearningMacro();

    // The learning macro is served before this test, so a slider driven by a global modulator can
    // still be assigned although it cannot be dragged.
    if (isTargetOfGlobalModulator())
        return;

    juce::Slider::mouseDown(e);
    startTouch(e.getMouseDownPosition());
}

void RuSlider::mouseDrag(const juce::MouseEvent& e)
{
    setDragDistance((float)e.getDistanceFromDragStart());
    juce::Slider::mouseDrag(e);
}

void RuSlider::mouseUp(const juce::MouseEvent& e)
{
    abortTouch();
    juce::Slider::mouseUp(e);
}

// juce::Slider's handler is not called, so performModifierAction() alone decides what a double
// click does.
void RuSlider::mouseDoubleClick(const juce::MouseEvent& e)
{
    performModifierAction(e, true);
}

void RuSlider::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    juce::Slider::mouseWheelMove(e, wheel);
}

void RuSlider::resized()
{
    juce::Slider::resized();
    resizeNumberTag();
}

} // namespace runa

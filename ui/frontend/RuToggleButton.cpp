#include "ui/frontend/RuToggleButton.h"

#include "core/gui/ComponentTreeHelpers.h"
#include "modules/core/Processor.h"

namespace runa
{

MomentaryToggleButton::MomentaryToggleButton(const juce::String& name) : juce::ToggleButton(name) {}

void MomentaryToggleButton::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;

    if (isMomentary)
        setToggleState(true, juce::sendNotification);
    else
        juce::ToggleButton::mouseDown(e);
}

void MomentaryToggleButton::mouseUp(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;

    if (isMomentary)
        setToggleState(false, juce::sendNotification);
    else
        juce::ToggleButton::mouseUp(e);
}

//==============================================================================
RuToggleButton::RuToggleButton(const juce::String& name) : MomentaryToggleButton(name)
{
    addListener(this);
    setWantsKeyboardFocus(false);

    setColour(0xff123533, juce::Colour(0x66333333));
    setColour(0xff123534, juce::Colour(0xfb111111));
    setColour(0xff123535, juce::Colours::white.withAlpha(0.3f));
}

RuToggleButton::~RuToggleButton()
{
    removeListener(this);
}

void RuToggleButton::connectToProcessor(Processor* p, int parameterIndex, const juce::String& name)
{
    MacroControlledObject::connectToProcessor(p, parameterIndex, name);
    setPopupColoursRecursively(*this, false);
}

void RuToggleButton::refreshFromProcessor(juce::NotificationType)
{
    auto* p = getProcessor();

    if (p == nullptr || getAutomationIndex() == -1)
        return;

    setEnabled(!isLockedByMacro());

    const bool on = p->getAttribute(getAutomationIndex()) >= 0.5f;

    if (on != getToggleState())
        setToggleState(on, refreshNotification);
}

juce::NormalisableRange<double> RuToggleButton::getControlRange() const
{
    return {0.0, 1.0, 1.0};
}

ValueDisplayConverter RuToggleButton::getValueDisplayConverter() const
{
    ValueDisplayConverter c;
    c.active = true;
    c.itemList = {"Off", "On"};
    return c;
}

void RuToggleButton::mouseDown(const juce::MouseEvent& e)
{
    if (!e.mods.isLeftButtonDown())
        return;

    MomentaryToggleButton::mouseDown(e);
}

void RuToggleButton::mouseUp(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;

    MomentaryToggleButton::mouseUp(e);
}

void RuToggleButton::buttonClicked(juce::Button*)
{
    setAttributeWithUndo(getToggleState() ? 1.0f : 0.0f);
}

} // namespace runa

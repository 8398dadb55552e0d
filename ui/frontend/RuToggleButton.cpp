/*
 * Turns left presses into attribute writes, and attribute changes back into the button's state. A
 * press is first offered to a learning macro, then goes to the momentary base class; the resulting
 * click comes back through buttonClicked(), which updates the macro value and then writes the
 * attribute. The other way round, refreshFromProcessor() reads the attribute and by default sets
 * the state silently, so a refresh writes nothing back. A press can also open or close a tile
 * popup, tracked by a pointer that becomes null when the popup is deleted elsewhere.
 */
#include "ui/frontend/RuToggleButton.h"

#include "core/gui/ComponentTreeHelpers.h"
#include "modules/core/Processor.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "ui/floating_tiles/FloatingTilePopup.h"

namespace runa
{

MomentaryToggleButton::MomentaryToggleButton(const juce::String& name) : juce::ToggleButton(name) {}

void MomentaryToggleButton::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;

    // A momentary press sends a click here and another on release, so listeners see on, then off.
    // Otherwise JUCE decides when the state flips.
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
    addChildComponent(getNumberTag());
    addListener(this);
    setWantsKeyboardFocus(false);

    setColour(0xff123533, juce::Colour(0x66333333));
    setColour(0xff123534, juce::Colour(0xfb111111));
    setColour(0xff123535, juce::Colours::white.withAlpha(0.3f));
}

RuToggleButton::~RuToggleButton()
{
    // The owned look-and-feel is a member and dies before the Component base does, so it is
    // detached while both still exist.
    setLookAndFeel(nullptr);
    removeListener(this);
}

void RuToggleButton::connectToProcessor(Processor* p, int parameterIndex, const juce::String& name)
{
    MacroControlledObject::connectToProcessor(p, parameterIndex, name);

    // An owned look-and-feel set before connecting is kept; the global one only fills the gap.
    if (ownedLookAndFeel == nullptr)
        installGlobalLookAndFeel(*this);

    setPopupColoursRecursively(*this, false);
}

void RuToggleButton::setPopupData(const juce::var& layoutData, juce::Rectangle<int> area)
{
    popupData = layoutData;
    popupArea = area;
}

void RuToggleButton::setOwnedLookAndFeel(juce::LookAndFeel* l)
{
    // The earlier object stays alive until this function returns, so setLookAndFeel() can switch
    // away from it before it is deleted.
    std::unique_ptr<juce::LookAndFeel> old(ownedLookAndFeel.release());
    ownedLookAndFeel.reset(l);
    setLookAndFeel(l);
}

FloatingTilePopup* RuToggleButton::getCurrentPopup() const
{
    return currentPopup.getComponent();
}

void RuToggleButton::resized()
{
    MomentaryToggleButton::resized();
    resizeNumberTag();
}

void RuToggleButton::refreshFromProcessor(juce::NotificationType)
{
    auto* p = getProcessor();

    if (p == nullptr || getAutomationIndex() == -1)
        return;

    setEnabled(!isLockedByMacro());

    const bool on = p->getAttribute(getAutomationIndex()) >= 0.5f;

    // Even with a sending notification, an attribute going from 0.6 to 0.9 causes no click, as
    // both mean on.
    if (on != getToggleState())
        setToggleState(on, refreshNotification);
}

juce::NormalisableRange<double> RuToggleButton::getControlRange() const
{
    return {0.0, 1.0, 1.0};
}

ValueDisplayConverter RuToggleButton::getValueConverter() const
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

    assignToLearningMacro();
    startTouch(e.getMouseDownPosition());
    MomentaryToggleButton::mouseDown(e);

    // A button that itself sits inside a popup opens no further one.
    if (popupData.isObject() && findParentComponentOfClass<FloatingTilePopup>() == nullptr)
        togglePopup();
}

void RuToggleButton::mouseUp(const juce::MouseEvent& e)
{
    // Comes before the button check, so a release ends the pending touch whichever button it was.
    abortTouch();

    if (e.mods.isRightButtonDown())
        return;

    MomentaryToggleButton::mouseUp(e);
}

void RuToggleButton::togglePopup()
{
    auto* tile = findParentComponentOfClass<FloatingTile>();

    if (tile == nullptr)
        return;

    if (currentPopup != nullptr)
    {
        tile->showComponentAsPopup(nullptr, this, {});
        currentPopup = nullptr;
        return;
    }

    // the popup belongs to the interface's controller; without one none opens
    auto* mc = tile->getMainController();

    if (mc == nullptr)
        return;

    auto content = std::make_unique<FloatingTile>(mc, nullptr, popupData);
    content->setOpaque(false);
    content->setName(popupData.getProperty("Title", juce::var()).toString());
    content->setSize(popupArea.getWidth(), popupArea.getHeight());
    currentPopup = tile->showComponentAsPopup(content.release(), this, popupArea.getPosition());
}

void RuToggleButton::buttonClicked(juce::Button*)
{
    const bool on = getToggleState();
    updateMacroValue(on ? 1.0 : 0.0);

    // When a learning macro takes the click, the attribute stays unwritten, though the macro value
    // above was already updated.
    if (assignToLearningMacro())
        return;

    setAttributeWithUndo(on ? 1.0f : 0.0f);
}

} // namespace runa

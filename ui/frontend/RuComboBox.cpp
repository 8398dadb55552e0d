/*
 * Keeps a combo box and one processor attribute in step. refreshFromProcessor() selects the id for
 * the attribute's value without notification; a choice by the user returns through
 * comboBoxChanged(), since the box listens to itself, and is written with undo unless a learning
 * macro takes it.
 */
#include "ui/frontend/RuComboBox.h"

#include "core/gui/ComponentTreeHelpers.h"
#include "frontend/MainController.h"
#include "modules/core/Processor.h"

namespace runa
{

namespace ru_combo_box_detail
{
juce::Font getRegularFont(float height)
{
    // The controller is asked for the typeface only on the message thread; elsewhere, or without a
    // typeface, the default font of that height is used.
    if (juce::MessageManager::existsAndIsCurrentThread())
        if (auto* mc = MainController::getCurrentMainController())
            if (auto typeface = mc->getFont("Lato"))
                return juce::Font(typeface).withHeight(height);

    return juce::Font(height);
}
} // namespace ru_combo_box_detail

RuComboBox::RuComboBox(const juce::String& name)
    : SubmenuComboBox(name), font(ru_combo_box_detail::getRegularFont(13.0f))
{
    addChildComponent(getNumberTag());
    addListener(this);
    setWantsKeyboardFocus(false);

    setColour(0xff123533, juce::Colour(0x66333333));
    setColour(0xff123534, juce::Colour(0xfb111111));
    setColour(0xff123535, juce::Colours::white.withAlpha(0.3f));
    setColour(0xff123536, juce::Colours::white);
}

RuComboBox::~RuComboBox()
{
    setLookAndFeel(nullptr);
    removeListener(this);
}

void RuComboBox::connectToProcessor(Processor* p, int parameterIndex, const juce::String& name)
{
    MacroControlledObject::connectToProcessor(p, parameterIndex, name);
    installGlobalLookAndFeel(*this);
    setPopupColoursRecursively(*this, false);
}

void RuComboBox::refreshFromProcessor(juce::NotificationType)
{
    auto* p = getProcessor();

    // An index of -1 means that no attribute is connected.
    if (p == nullptr || getAutomationIndex() == -1)
        return;

    setEnabled(!isLockedByMacro());
    // Silent, because a notification would run comboBoxChanged() and write the value straight
    // back.
    setSelectedId(juce::roundToInt(p->getAttribute(getAutomationIndex())), juce::dontSendNotification);
}

juce::NormalisableRange<double> RuComboBox::getControlRange() const
{
    // a box with one item or none still gives a usable range
    const auto end = juce::jmax(2, getNumItems());
    return {1.0, (double)end, 1.0};
}

ValueDisplayConverter RuComboBox::getValueConverter() const
{
    ValueDisplayConverter c;
    c.active = true;
    // Moves the first item to index 1, in line with a control range that starts at 1.
    c.itemList.add("Nothing");

    for (int i = 0; i < getNumItems(); ++i)
        c.itemList.add(getItemText(i));

    return c;
}

void RuComboBox::comboBoxChanged(juce::ComboBox*)
{
    const auto id = getSelectedId();

    // JUCE gives id 0 when nothing is selected, which is no value for the attribute.
    if (id == 0)
        return;

    // With five items the range is 1 to 5, so id 3 becomes (3 - 1) / 4 = 0.5.
    updateMacroValue(getControlRange().convertTo0to1((double)id));

    if (assignToLearningMacro())
        return;

    setAttributeWithUndo((float)id);
}

void RuComboBox::mouseDown(const juce::MouseEvent& e)
{
    if (!e.mods.isLeftButtonDown())
        return;

    assignToLearningMacro();
    startTouch(e.getMouseDownPosition());
    SubmenuComboBox::mouseDown(e);
}

void RuComboBox::mouseUp(const juce::MouseEvent& e)
{
    abortTouch();
    SubmenuComboBox::mouseUp(e);
}

void RuComboBox::resized()
{
    SubmenuComboBox::resized();
    resizeNumberTag();
}

} // namespace runa

/*
 * Decides what a modified click on a slider does, and runs the text box for typing a value. A
 * click is turned into a set of flag bits, matched against the masks of each action in turn, and
 * the first match is carried out. The text box is a child of the slider but owned here; Return and
 * loss of focus commit it, Escape drops it. A committed text is parsed by the slider itself and
 * reaches valueFromTextBox() only when it lies in range.
 */
#include "ui/frontend/SliderWithShiftTextBox.h"

namespace runa
{

// Shift opens the text box, ctrl or alt fine-tunes, a plain double click resets, a right click
// asks for the context menu. Reset also needs noKeyModifier, so a double click with ctrl or alt
// held falls to FineTune instead.
SliderWithShiftTextBox::SliderWithShiftTextBox()
{
    modifiers[(int)Action::TextInput] = {shiftDown, 0, 0};
    modifiers[(int)Action::FineTune] = {ctrlDown | altDown, 0, 0};
    modifiers[(int)Action::ResetToDefault] = {altDown | doubleClick, noKeyModifier, 0};
    modifiers[(int)Action::ContextMenu] = {rightClick, 0, 0};
}

SliderWithShiftTextBox::~SliderWithShiftTextBox()
{
    if (inputEditor != nullptr)
        inputEditor->removeListener(this);
}

void SliderWithShiftTextBox::setModifiers(Action a, Modifiers m)
{
    if (a > Action::None && a < Action::numActions)
        modifiers[(int)a] = m;
}

SliderWithShiftTextBox::Modifiers SliderWithShiftTextBox::getModifiers(Action a) const
{
    if (a > Action::None && a < Action::numActions)
        return modifiers[(int)a];

    return {};
}

std::uint64_t SliderWithShiftTextBox::getFlagsForEvent(const juce::MouseEvent& e, bool isDoubleClick)
{
    // Going through unsigned int keeps a negative int from spreading its sign bit over the upper
    // 32 flag bits.
    auto flags = (std::uint64_t)(unsigned int)e.mods.getRawFlags();

    if (isDoubleClick)
        flags |= doubleClick;

    if ((flags & (shiftDown | ctrlDown | altDown)) == 0)
        flags |= noKeyModifier;

    return flags;
}

SliderWithShiftTextBox::Action SliderWithShiftTextBox::getMatchingAction(std::uint64_t flags) const
{
    // The order settles overlaps: a right click with shift held has bits 32 and 1, and TextInput
    // is found before ContextMenu.
    for (int i = (int)Action::TextInput; i < (int)Action::numActions; ++i)
    {
        const auto& m = modifiers[i];

        // An empty first mask can share no bit, so setting default Modifiers switches an action
        // off.
        if ((flags & m.anyOf) == 0)
            continue;

        if (m.alsoOneOf != 0 && (flags & m.alsoOneOf) == 0)
            continue;

        if (m.andOneOf != 0 && (flags & m.andOneOf) == 0)
            continue;

        return (Action)i;
    }

    return Action::None;
}

bool SliderWithShiftTextBox::performModifierAction(const juce::MouseEvent& e, bool isDoubleClick)
{
    switch (getMatchingAction(getFlagsForEvent(e, isDoubleClick)))
    {
    case Action::TextInput:
        // The click counts as used up even when the box does not open, for instance on a slider
        // narrower than 26 pixels.
        showTextBox();
        return true;
    case Action::ResetToDefault:
        if (auto* s = asSlider(); s != nullptr && s->isDoubleClickReturnEnabled())
        {
            s->setValue(s->getDoubleClickReturnValue(), juce::sendNotificationSync);
            return true;
        }
        return false;
    case Action::ContextMenu:
        showContextMenuForSlider();
        return true;
    case Action::FineTune:
    case Action::None:
    case Action::numActions:
        break;
    }

    return false;
}

juce::Slider* SliderWithShiftTextBox::asSlider()
{
    return dynamic_cast<juce::Slider*>(this);
}

bool SliderWithShiftTextBox::showTextBox()
{
    auto* s = asSlider();

    if (s == nullptr || s->getWidth() < MinTextBoxWidth || !textBoxEnabled)
        return false;

    // Text in a box that is still open is discarded, not committed, because the old editor is
    // detached before it is replaced.
    if (inputEditor != nullptr)
        inputEditor->removeListener(this);

    inputEditor = std::make_unique<juce::TextEditor>();
    s->addAndMakeVisible(inputEditor.get());

    inputEditor->setBounds(s->getLocalBounds().withSizeKeepingCentre(s->getWidth(), 20));
    inputEditor->addListener(this);

    inputEditor->setColour(juce::TextEditor::backgroundColourId, juce::Colours::black.withAlpha(0.6f));
    inputEditor->setColour(juce::TextEditor::textColourId, juce::Colours::white.withAlpha(0.8f));
    inputEditor->setColour(juce::TextEditor::highlightedTextColourId, juce::Colours::black);
    inputEditor->setColour(juce::TextEditor::highlightColourId, juce::Colours::white.withAlpha(0.5f));
    inputEditor->setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    inputEditor->setColour(juce::CaretComponent::caretColourId, juce::Colours::white);

    inputEditor->setFont(juce::Font(14.0f, juce::Font::bold));
    inputEditor->setBorder(juce::BorderSize<int>(0));
    inputEditor->setJustification(juce::Justification::centred);

    inputEditor->setText(s->getTextFromValue(s->getValue()), juce::dontSendNotification);
    inputEditor->selectAll();

    // JUCE expects a component to be on screen before it takes the keyboard focus.
    if (inputEditor->isShowing())
        inputEditor->grabKeyboardFocus();

    return true;
}

void SliderWithShiftTextBox::valueFromTextBox(double newValue)
{
    if (auto* s = asSlider())
        s->setValue(newValue, juce::sendNotificationAsync);
}

void SliderWithShiftTextBox::closeTextBox(bool commit)
{
    if (inputEditor == nullptr)
        return;

    // taken out first: the value change may open a new box
    std::unique_ptr<juce::TextEditor> editor(inputEditor.release());
    editor->removeListener(this);

    if (commit)
    {
        if (auto* s = asSlider())
        {
            const auto v = s->getValueFromText(editor->getText());

            // Out-of-range input is ignored rather than clamped: with a range of 0 to 1, typing
            // 1.5 leaves the value as it was.
            if (v >= s->getMinimum() && v <= s->getMaximum())
                valueFromTextBox(v);
        }
    }

    // the editor's callbacks come from its command messages, which check
    // for deletion, so it can go here
}

void SliderWithShiftTextBox::textEditorReturnKeyPressed(juce::TextEditor&)
{
    closeTextBox(true);
}

void SliderWithShiftTextBox::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    closeTextBox(false);
}

void SliderWithShiftTextBox::textEditorFocusLost(juce::TextEditor&)
{
    // After Return or Escape the editor is already detached, so the focus it then loses does not
    // commit a second time.
    closeTextBox(true);
}

} // namespace runa

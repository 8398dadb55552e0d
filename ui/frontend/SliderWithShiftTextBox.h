#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

namespace runa
{

/** Mix-in of a juce::Slider: maps modifier clicks to four actions and opens
    a text box over the slider for typing a value. The class mixing it in
    must be a juce::Slider.

    Each action has three flag masks: the first must share a bit with the
    click's flags, the second and third too when they are not 0. Flags are
    the mouse event's modifier bits plus doubleClick and noKeyModifier. */
class SliderWithShiftTextBox : public juce::TextEditor::Listener
{
public:
    enum class Action
    {
        None = 0,
        TextInput,
        FineTune,
        ResetToDefault,
        ContextMenu,
        numActions
    };

    enum ModifierFlags : std::uint64_t
    {
        disabled = 0,
        shiftDown = 1,
        cmdDown = 2,
        ctrlDown = 2,
        altDown = 4,
        rightClick = 32,
        doubleClick = 512,
        noKeyModifier = 1024
    };

    struct Modifiers
    {
        std::uint64_t anyOf = 0;
        std::uint64_t alsoOneOf = 0;
        std::uint64_t andOneOf = 0;
    };

    /** The smallest slider width that opens the text box. */
    static constexpr int MinTextBoxWidth = 26;

    SliderWithShiftTextBox();
    ~SliderWithShiftTextBox() override;

    void setModifiers(Action a, Modifiers m);
    Modifiers getModifiers(Action a) const;

    /** The flags of a click: its modifier bits, doubleClick when it is one,
        noKeyModifier when neither shift, ctrl nor alt is down. */
    static std::uint64_t getFlagsForEvent(const juce::MouseEvent& e, bool isDoubleClick);

    /** The first action, in number order, whose masks match the flags. */
    Action getMatchingAction(std::uint64_t flags) const;

    /** Performs the matching action; true when the click is used up. */
    bool performModifierAction(const juce::MouseEvent& e, bool isDoubleClick);

    /** Opens the text box; false when the slider is too narrow or typing is
        off. */
    bool showTextBox();

    void setTextBoxEnabled(bool shouldBeEnabled) noexcept { textBoxEnabled = shouldBeEnabled; }
    bool isTextBoxShown() const noexcept { return inputEditor != nullptr; }
    juce::TextEditor* getTextBox() const noexcept { return inputEditor.get(); }

    /** A typed value inside the slider's range; by default sets the slider's
        value with asynchronous notification. */
    virtual void valueFromTextBox(double newValue);

    void textEditorTextChanged(juce::TextEditor&) override {}
    void textEditorReturnKeyPressed(juce::TextEditor&) override;
    void textEditorEscapeKeyPressed(juce::TextEditor&) override;
    void textEditorFocusLost(juce::TextEditor&) override;

protected:
    /** The action that opens a context menu; a module-bound slider opens none. */
    virtual void showContextMenuForSlider() {}

private:
    juce::Slider* asSlider();
    void closeTextBox(bool commit);

    Modifiers modifiers[(int)Action::numActions];
    bool textBoxEnabled = true;
    std::unique_ptr<juce::TextEditor> inputEditor;

    JUCE_DECLARE_NON_COPYABLE(SliderWithShiftTextBox)
};

} // namespace runa

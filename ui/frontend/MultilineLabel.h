#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** The label of script labels: its editor can take several lines, and in
    password mode it shows a row of asterisks instead of its text. */
class MultilineLabel : public juce::Label
{
public:
    explicit MultilineLabel(const juce::String& name);

    void setMultiline(bool shouldBeMultiline) noexcept { multiline = shouldBeMultiline; }

    void setPasswordMode(bool shouldHideText);
    bool isPasswordMode() const noexcept { return passwordMode; }

    /** The editor's text justification (a juce::Justification value). */
    void setEditorJustification(int newJustification) noexcept { justification = newJustification; }

    void paint(juce::Graphics& g) override;

protected:
    /** The editor is styled by the sheets of the tree the label sits in. */
    juce::TextEditor* createEditorComponent() override;

private:
    int justification = juce::Justification::centred;
    bool passwordMode = false;
    bool multiline = false;

    JUCE_DECLARE_NON_COPYABLE(MultilineLabel)
};

} // namespace runa

#pragma once

#include "scripting/wrappers/SliderWrapper.h"

namespace runa
{

class MultilineLabel;

namespace ScriptCreatedComponentWrappers
{

/** The font a text component names: "Default" and "Oxygen" the built-in
    one (bold for "Bold"), "Source Code Pro" Consolas, else a font the
    controller loaded, else the system's. */
juce::Font scriptFont(const ScriptCreatedComponentWrapper& w, const juce::String& name, const juce::String& style,
                      float size);

/** Shows a label as a MultilineLabel. Unlike the module-bound controls it
    sends user edits itself: on commit, and with "updateEachKey" also while
    typing, at most every 300 ms. */
class LabelWrapper : public ScriptCreatedComponentWrapper,
                     public juce::Label::Listener,
                     public juce::TextEditor::Listener
{
public:
    /** Sends the open editor's text when it changed since the last send. */
    class ValueChecker : public juce::Timer
    {
    public:
        ValueChecker(LabelWrapper& parent, juce::TextEditor& editor);
        void timerCallback() override;

    private:
        LabelWrapper& parent;
        juce::String lastText;
        juce::Component::SafePointer<juce::TextEditor> editor;
    };

    LabelWrapper(ScriptContentComponent* content, int index);
    ~LabelWrapper() override;

    void refreshWidget(int propertyIndex, const juce::var& newValue) override;
    void refreshWidget() override;
    void refreshWidgetValue(const juce::var& newValue) override;
    void allPropertiesRefreshed() override;
    void focusGrabRequested() override;

    void labelTextChanged(juce::Label* l) override;
    void editorShown(juce::Label* l, juce::TextEditor& editor) override;
    void editorHidden(juce::Label* l, juce::TextEditor& editor) override;

    MultilineLabel* getLabel() const;
    bool isCheckingValue() const noexcept { return valueChecker != nullptr; }

private:
    juce::var property(int index) const { return propertyOf(*this, index); }
    void sendValue(const juce::String& text);
    void updateFont();
    void updateColours();
    void updateEditable();

    std::unique_ptr<ValueChecker> valueChecker;
    bool updateEachKey = false;

    // four properties each feed the colours and the font: set once for all of them
    bool coloursDue = false;
    bool fontDue = false;
};

} // namespace ScriptCreatedComponentWrappers

} // namespace runa

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace runa
{

/** A property-panel row that edits a path held in a value: a text field and a "Browse" button. */
class FileNameValuePropertyComponent : public juce::PropertyComponent
{
public:
    /** Mode 1 chooses folders, any other mode files. The file argument is not used. */
    FileNameValuePropertyComponent(const juce::String& name, const juce::File& initialFile, int mode,
                                   juce::Value valueToEdit);
    ~FileNameValuePropertyComponent() override;

    void refresh() override;
    void resized() override;

    juce::Value& getValue() noexcept { return value; }

    class MyFunkyFilenameComponent : public juce::Component,
                                     public juce::Button::Listener,
                                     public juce::TextEditor::Listener
    {
    public:
        MyFunkyFilenameComponent(FileNameValuePropertyComponent& owner, int mode);
        ~MyFunkyFilenameComponent() override;

        void resized() override;
        void buttonClicked(juce::Button* b) override;
        void textEditorReturnKeyPressed(juce::TextEditor& e) override;
        void textEditorFocusLost(juce::TextEditor& e) override;

        juce::TextEditor& getEditor() noexcept { return editor; }
        juce::TextButton& getBrowseButton() noexcept { return browseButton; }

    private:
        /** Takes the typed text when it is empty or an absolute path of an existing folder. */
        void acceptTypedText();

        int mode;
        FileNameValuePropertyComponent& owner;
        juce::TextEditor editor;
        juce::TextButton browseButton;
        std::unique_ptr<juce::LookAndFeel> buttonLookAndFeel;
    };

    MyFunkyFilenameComponent& getFilenameComponent() noexcept { return filenameComponent; }

private:
    MyFunkyFilenameComponent filenameComponent;
    juce::Value value;
};

} // namespace runa

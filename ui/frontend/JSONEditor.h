#pragma once

#include "ui/frontend/ObjectWithDefaultProperties.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>

namespace runa
{

/** A small resizable code editor for JSON text with a status line and an
    "Apply" button (or F5) that parses the text and hands the result on. */
class JSONEditor : public juce::Component, public juce::Button::Listener, public juce::CodeDocument::Listener
{
public:
    using ParseFunction = std::function<juce::Result(const juce::String&, juce::var&)>;
    using Callback = std::function<void(const juce::var&)>;

    /** Edits a panel's JSON in place; the panel must also be a component. */
    explicit JSONEditor(ObjectWithDefaultProperties* panel);

    /** Shows a value read-only. */
    explicit JSONEditor(const juce::var& value);

    /** Shows a script file read-only with the given tokeniser (the script one when null). */
    JSONEditor(const juce::String& text, std::unique_ptr<juce::CodeTokeniser> tokeniser);

    ~JSONEditor() override;

    /** Makes the debugger's value popups read-only JSON editors
        (DebugInformation::setValuePopupCreator); once at start-up. */
    static void installAsValuePopup();

    void setEditable(bool shouldBeEditable);
    void setCallback(Callback f, bool shouldCloseAfterApply);
    void setParseFunction(ParseFunction f, bool shouldCloseAfterApply);
    void replaceContent(const juce::var& value);

    /** Applies the text: to the callback when set, else to the panel; false when there is neither. */
    bool apply();

    juce::CodeDocument& getDocument() noexcept { return document; }
    juce::Label& getStatusLabel() noexcept { return statusLabel; }
    juce::CodeEditorComponent& getCodeEditor() noexcept { return *editor; }

    /** Shows parse errors; tests put their own here. */
    std::function<void(const juce::String&)> showError;

    void resized() override;
    bool keyPressed(const juce::KeyPress& key) override;
    void buttonClicked(juce::Button* b) override;
    void codeDocumentTextInserted(const juce::String&, int) override { textChanged(); }
    void codeDocumentTextDeleted(int, int) override { textChanged(); }

private:
    void init(const juce::String& text);
    void textChanged();
    void reportError(const juce::String& message);

    const juce::uint32 creationTime;
    ParseFunction parseFunction;
    Callback callback;
    bool closeAfterApply = false;
    juce::Component::SafePointer<juce::Component> editedComponent;
    ObjectWithDefaultProperties* editedObject = nullptr;
    juce::ComponentBoundsConstrainer constrainer;
    juce::ResizableCornerComponent resizer;
    juce::CodeDocument document;
    std::unique_ptr<juce::CodeTokeniser> tokeniser;
    std::unique_ptr<juce::CodeEditorComponent> editor;
    juce::Label statusLabel;
    juce::TextButton applyButton;

    JUCE_DECLARE_NON_COPYABLE(JSONEditor)
};

} // namespace runa

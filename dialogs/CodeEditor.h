#pragma once

#include "dialogs/LabelledComponent.h"

namespace mcl
{
class TextDocument;
class TextEditor;
} // namespace mcl

namespace runa::multipage::factory
{

/** The input of a code editor element: the code document with its syntax
    name, shown in the framework's code editor. Its look comes from CSS. */
class EditorType : public juce::Component
{
public:
    EditorType();
    ~EditorType() override;

    /** "CSS", "Markdown" and "XML"/"HTML" get their colouring; other names none. */
    void setSyntax(const juce::String& name);
    juce::String getSyntax() const { return syntax; }

    void resized() override;

    juce::CodeDocument doc;

private:
    juce::String syntax;
    std::unique_ptr<mcl::TextDocument> textDocument;
    std::unique_ptr<mcl::TextEditor> editor;
};

/** A code text; its value is written when the page is checked. */
class CodeEditor : public LabelledComponent
{
public:
    CodeEditor(Dialog& d, int width, const juce::var& obj);

    static const juce::Identifier& getStaticId();

    void postInit() override;
    void loadValue() override;
    juce::Result checkGlobalState(const juce::var& stateObject) override;

    EditorType& editorType;
};

} // namespace runa::multipage::factory

#include "dialogs/CodeEditor.h"

#include "editors/code/CssLanguageManager.h"
#include "editors/code/MarkdownLanguageManager.h"
#include "editors/code/TextEditor.h"
#include "editors/code/XmlLanguageManager.h"

namespace runa::multipage::factory
{

EditorType::EditorType()
    : textDocument(std::make_unique<mcl::TextDocument>(doc)), editor(std::make_unique<mcl::TextEditor>(*textDocument))
{
    addAndMakeVisible(*editor);
}

EditorType::~EditorType()
{
    editor = nullptr;
    textDocument = nullptr;
}

void EditorType::setSyntax(const juce::String& name)
{
    if (name == syntax)
        return;

    syntax = name;

    if (name == "CSS")
        editor->setLanguageManager(new simple_css::LanguageManager(&doc));
    else if (name == "Markdown")
        editor->setLanguageManager(new mcl::MarkdownLanguageManager());
    else if (name == "XML" || name == "HTML")
        editor->setLanguageManager(new mcl::XmlLanguageManager());
}

void EditorType::resized()
{
    editor->setBounds(getLocalBounds());
}

CodeEditor::CodeEditor(Dialog& d, int width, const juce::var& obj)
    : LabelledComponent(d, width, obj, new EditorType()), editorType(getComponent<EditorType>())
{
    editorType.getProperties().set("inline-style", "height: 360px;");
    d.css.clearCache(&editorType);
    setSize(width, 360);
}

void CodeEditor::postInit()
{
    LabelledComponent::postInit();
    editorType.setSyntax(infoObject.getProperty("Syntax", "").toString());
    loadValue();
}

void CodeEditor::loadValue()
{
    editorType.doc.replaceAllContent(getValueFromGlobalState().toString());
}

juce::Result CodeEditor::checkGlobalState(const juce::var&)
{
    writeState(editorType.doc.getAllContent());
    return juce::Result::ok();
}

} // namespace runa::multipage::factory

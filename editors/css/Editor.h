#pragma once

#include "core/gui/TopLevelWindowWithKeyMappings.h"
#include "css/StyleSheetCollection.h"
#include "editors/code/TextEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace runa
{
namespace simple_css
{

/** A desktop window that edits a style sheet live: CSS on the left, the
    compiled sheets on the right. F5 compiles, saves the text to
    "current.css" on the desktop and hands the collection to the callback. */
class Editor : public juce::Component, public TopLevelWindowWithKeyMappings, public juce::DeletedAtShutdown
{
public:
    using CompileCallback = std::function<void(const StyleSheet::Collection&)>;

    Editor(juce::Component* target, CompileCallback callback);
    ~Editor() override;

    /** Opens the window ("Live CSS Editor", 900 x 600, centred) on the desktop. */
    static Editor* showEditor(juce::Component* target, CompileCallback callback);

    /** Lets the page frame open this window. */
    static void installAsLiveEditor();

    /** "current.css" in the desktop folder. */
    static juce::File getCurrentFile();

    void compile();

    /** The window's shortcuts live in "something.js" in the desktop folder. */
    juce::File getKeyPressSettingFile() const override;

    bool keyPressed(const juce::KeyPress& key) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void userTriedToCloseWindow() override;

    mcl::TextEditor& getCodeEditor() { return *editor; }
    juce::TextEditor& getOutput() { return output; }

private:
    void deleteAsync();

    CompileCallback compileCallback;
    mcl::TokenCollection::Ptr tokenCollection;
    juce::CodeDocument codeDocument;
    mcl::TextDocument textDocument;
    std::unique_ptr<mcl::TextEditor> editor;
    juce::TextEditor output;
    juce::Component::SafePointer<juce::Component> target;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Editor)
};

} // namespace simple_css
} // namespace runa

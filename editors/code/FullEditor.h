#pragma once

#include "core/gui/PathFactory.h"
#include "editors/code/CodeMap.h"
#include "editors/code/FoldMap.h"
#include "editors/code/TextEditor.h"
#include "ui/laf/RunaShapeButton.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace mcl
{

/** The packaged code editor other parts embed: a text editor over the
    owner's document with the code map and the fold map on its right, two
    icon buttons that switch them, an optional JSON settings file and the
    gutter's breakpoint services. At most one map shows after a click; the
    fold-map shortcut opens the fold map over the text beside an open code
    map. The owner keeps the document and destroys the editor first.
*/
class FullEditor : public juce::Component, public juce::Button::Listener, public runa::TextInsertTarget
{
public:
    /** The icons of the two map buttons. */
    class Factory : public runa::PathFactory
    {
    public:
        juce::String getId() const override { return "Full Editor"; }
        juce::Path createPath(const juce::String& name) override;
    };

    /** A full editor with its own document model over a code document the
        caller owns: what the process-wide creator of full editors makes. */
    class WithDocument : public juce::Component, public runa::TextInsertTarget
    {
    public:
        explicit WithDocument(juce::CodeDocument& codeDocument);
        ~WithDocument() override;

        FullEditor& getEditor() noexcept { return *editor; }
        void insertTextAtCaret(const juce::String& text) override { editor->insertTextAtCaret(text); }
        void resized() override { editor->setBounds(getLocalBounds()); }

    private:
        TextDocument document;
        std::unique_ptr<FullEditor> editor;
    };

    /** Installs the creator through which the layers below make full editors. */
    static void installCreator();

    explicit FullEditor(TextDocument& document);
    ~FullEditor() override;

    /** Reads the settings and applies them; a missing, unreadable or non-object file counts as empty. */
    void loadSettings(const juce::File& file);

    /** Stores one setting in the settings file of the full editor around the
        caller and applies it at once; nothing without a full editor. The file
        is rewritten whole, keeping the keys it held. */
    static void saveSetting(juce::Component* caller, const juce::Identifier& key, const juce::var& value);

    /** Registers the fold-map and full-search shortcuts and the text editor's commands. */
    static void initKeyPresses(juce::Component* root);

    int getMapWidth() const noexcept { return mapWidth; }
    runa::RunaShapeButton& getCodeMapButton() noexcept { return codeMapButton; }
    runa::RunaShapeButton& getFoldMapButton() noexcept { return foldMapButton; }

    // the gutter's breakpoint services
    bool injectBreakpointCode(juce::String& code) { return editor.getGutterComponent().injectBreakpointCode(code); }
    void blinkLine(int oneBasedLine) { editor.getGutterComponent().blinkLine(oneBasedLine); }
    void setExecutionPosition(int oneBasedLine) { editor.getGutterComponent().setExecutionPosition(oneBasedLine); }
    void setFillEnabledBreakpoints(bool shouldFill) { editor.setFillEnabledBreakpoints(shouldFill); }
    void addBreakpointListener(GutterComponent::BreakpointListener* l)
    {
        editor.getGutterComponent().addBreakpointListener(l);
    }
    void removeBreakpointListener(GutterComponent::BreakpointListener* l)
    {
        editor.getGutterComponent().removeBreakpointListener(l);
    }

    void setMouseEditingDisabled(bool shouldBeDisabled) { editor.setMouseEditingDisabled(shouldBeDisabled); }

    /** Copies the token colours into the editor without repainting. */
    void setColourScheme(const juce::CodeEditorComponent::ColourScheme& scheme);

    /** The start lines of the fold-map items around the line, outermost first. */
    juce::Array<int> getStickyLinesFor(int line) const;

    void insertTextAtCaret(const juce::String& text) override { editor.insertTextAtCaret(text); }

    bool keyPressed(const juce::KeyPress& key) override;
    void buttonClicked(juce::Button* b) override;
    void resized() override;
    void paint(juce::Graphics& g) override;

private:
    void applySetting(const juce::Identifier& key, const juce::var& value);
    void setLineBreaks(bool shouldBreak);
    void focusAfterClick();

    Factory factory;

public:
    TextEditor editor;

private:
    int mapWidth = 150;
    bool shortcutInProgress = false;
    runa::RunaShapeButton codeMapButton{"goggles", this, factory};
    runa::RunaShapeButton foldMapButton{"toc", this, factory};

public:
    CodeMap codeMap;
    FoldMap foldMap;

private:
    juce::File settingsFile;

    JUCE_DECLARE_NON_COPYABLE(FullEditor)
};

} // namespace mcl

#pragma once

#include "core/gui/CopyPasteTarget.h"
#include "core/threads/SafeChangeBroadcaster.h"
#include "editors/script/ScriptTextAnalysis.h"
#include "markdown/MarkdownLink.h"
#include "scripting/interpreter/ApiProviderBase.h"
#include "scripting/interpreter/ComponentWithDocumentation.h"
#include "ui/laf/PopupLookAndFeel.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

namespace runa
{

/** The editor of script sources: a JUCE code editor with bracket assistance,
    block indentation, comment toggling, editing of several occurrences at
    once, hover help, code bookmarks in its menu, its own completion popup
    and JSON blocks as drop targets. What depends on the edited script comes
    from the provider holder, held weakly; every use checks it. */
class JavascriptCodeEditor : public juce::CodeEditorComponent,
                             public juce::Timer,
                             public juce::DragAndDropTarget,
                             public CopyPasteTarget,
                             public SafeChangeListener,
                             public ApiProviderBase::ApiComponentBase,
                             public ComponentWithDocumentation
{
public:
    class AutoCompletePopup;

    /** Waits for the mouse to rest on a token, then asks the provider for its hover text. */
    class HoverManager : public juce::Timer
    {
    public:
        explicit HoverManager(JavascriptCodeEditor& e) : editor(e) {}

        /** A move to a new token clears the box and starts the 700 ms wait. */
        void mouseMovedTo(juce::Point<int> editorPoint, const juce::String& token);
        void timerCallback() override;

    private:
        JavascriptCodeEditor& editor;
        juce::Point<int> lastPoint;
        juce::String lastToken;
    };

    static constexpr int firstBookmarkItemId = 65535;

    JavascriptCodeEditor(juce::CodeDocument& doc, juce::CodeTokeniser* tokeniser, ApiProviderBase::Holder* holder,
                         const juce::Identifier& snippetId);
    ~JavascriptCodeEditor() override;

    //==========================================================================
    void openAutocomplete();

    /** Closes the popup; a non-empty text replaces the token at the caret. */
    void closeAutocomplete(const juce::String& textToInsert);

    AutoCompletePopup* getAutocompletePopup() const noexcept { return popup.get(); }

    ScriptTextAnalysis::TypedVariables typedVariables;

    //==========================================================================
    // Occurrence editing.

    /** Records the selection, or the next later occurrence of the last range. */
    void addNextOccurrence();
    const juce::Array<juce::Range<int>>& getOccurrenceRanges() const noexcept { return occurrenceRanges; }

    const juce::String& getHoverText() const noexcept { return hoverText; }
    std::optional<juce::Point<int>> getHoverPoint() const noexcept { return hoverPoint; }

    /** The bookmarks of the last context menu: label and line index. */
    const juce::Array<std::pair<juce::String, int>>& getBookmarks() const noexcept { return bookmarks; }

    //==========================================================================
    bool keyPressed(const juce::KeyPress& key) override;
    void handleReturnKey() override;
    void handleEscapeKey() override;
    void insertTextAtCaret(const juce::String& text) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;
    void paintOverChildren(juce::Graphics& g) override;
    void addPopupMenuItems(juce::PopupMenu& menu, const juce::MouseEvent* e) override;
    void performPopupMenuAction(int itemId) override;

    void timerCallback() override { stopTimer(); }

    juce::String getObjectTypeName() override { return "Script Editor"; }
    void copyAction() override;
    void pasteAction() override;

    void changeListenerCallback(SafeChangeBroadcaster* b) override;

    MarkdownLink getDocumentationLink() const override;

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails&) override {}
    void itemDropped(const SourceDetails& details) override;

    /** The bookmark lines of a text: trimmed lines starting with "//!",
        labelled without their / ! = - _ characters. */
    static juce::Array<std::pair<juce::String, int>> findBookmarks(const juce::String& text);

private:
    friend class HoverManager;

    void applyFont();
    juce::String indentStep() const { return getTabString(getTabSize()); }

    /** True when the key was a bracket the pair handled. */
    void handleBracketAssistance(const juce::KeyPress& key, juce::juce_wchar open, juce::juce_wchar close);
    void toggleSelectionComments();
    void toggleLineComment();
    void cutOrCopyLine(bool cut);
    void mirrorInsertion(const juce::String& text);
    void mirrorDeletion();
    void paintOccurrences(juce::Graphics& g);
    void paintHoverBox(juce::Graphics& g);

    juce::WeakReference<ApiProviderBase::Holder> holder;
    const juce::Identifier snippetId;
    std::unique_ptr<AutoCompletePopup> popup;
    HoverManager hoverManager{*this};
    juce::String hoverText;
    std::optional<juce::Point<int>> hoverPoint;
    juce::Array<juce::Range<int>> occurrenceRanges;
    juce::Array<std::pair<juce::String, int>> bookmarks;
    PopupLookAndFeel popupLookAndFeel;
    int dragState = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE(JavascriptCodeEditor)
    JUCE_DECLARE_NON_COPYABLE(JavascriptCodeEditor)
};

} // namespace runa

#pragma once

#include "core/gui/TextInsertTarget.h"
#include "editors/code/Autocomplete.h"
#include "editors/code/CaretComponent.h"
#include "editors/code/GutterComponent.h"
#include "editors/code/HighlightComponent.h"
#include "editors/code/LanguageManager.h"
#include "editors/code/LinebreakDisplay.h"
#include "editors/code/SearchBoxComponent.h"
#include "editors/code/TextDocument.h"
#include "editors/code/TokenCollection.h"
#include "editors/code/TooltipWithArea.h"
#include "scripting/interpreter/ComponentWithDocumentation.h"
#include "ui/laf/ScrollbarFader.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <atomic>
#include <functional>
#include <memory>

namespace mcl
{

/** The interactive view of one text document: a scalable, scrollable view
    of its lines with the caret, selection highlight, gutter and line-break
    strip as children, the two scroll bars, the key map, the mouse, the
    autocomplete hooks and the painting of the text. Owners extend it with
    registered functions (keys, menu entries, definition lookup, token
    tooltips, focus), never by subclassing. Message thread only, except the
    token collection's rebuild-state callback.
*/
class TextEditor : public juce::Component,
                   public juce::CodeDocument::Listener,
                   public Selection::Listener,
                   public juce::ScrollBar::Listener,
                   public TooltipWithArea::Client,
                   public SearchBoxComponent::Listener,
                   public runa::ComponentWithDocumentation,
                   public TokenCollection::Listener,
                   public juce::Timer,
                   public runa::TextInsertTarget
{
public:
    using Target = TextDocument::Target;
    using Direction = TextDocument::Direction;
    using FocusCallback = std::function<void(bool focused, juce::Component::FocusChangeType cause)>;
    using KeyPressFunction = std::function<bool(const juce::KeyPress&)>;
    using PopupMenuPopulator = std::function<void(TextEditor&, juce::PopupMenu&, const juce::MouseEvent&)>;
    using PopupMenuResultHandler = std::function<bool(TextEditor&, int)>;

    /** An error or warning mark of the text: a token or a whole line. */
    class Error
    {
    public:
        /** Parses "Line n, column c: text" or "Line n(c): text". */
        Error(TextDocument& document, const juce::String& message, int kind);

        /** The underline segments and the area again, after a change of the text. */
        void rebuild();

        void drawUnderline(juce::Graphics& g, const juce::AffineTransform& transform, juce::Colour colour) const;

        juce::Rectangle<float> getArea() const noexcept { return area; }
        const juce::String& getMessage() const noexcept { return message; }
        Selection getSelection() const;
        int getKind() const noexcept { return kind; }
        bool isWholeLine() const noexcept { return entireLine; }

    private:
        bool entireLine = false;
        TextDocument& document;
        juce::CodeDocument::Position start, end;
        juce::Rectangle<float> area;
        juce::Array<juce::Line<float>> underlines;
        juce::String message;
        int kind = 0;
    };

    /** The undoable change of the parameter selections of an inserted completion. */
    class Action : public juce::UndoableAction
    {
    public:
        Action(TextEditor& editor, const Autocomplete::ParameterSelection::List& newList,
               Autocomplete::ParameterSelection::Ptr newCurrent);

        bool perform() override;
        bool undo() override;

    private:
        juce::Component::SafePointer<TextEditor> editor;
        Autocomplete::ParameterSelection::List oldList, newList;
        Autocomplete::ParameterSelection::Ptr oldCurrent, newCurrent;
    };

    /** Opens or refreshes the completion popup a while after a change. */
    class AutocompleteTimer : public juce::Timer
    {
    public:
        explicit AutocompleteTimer(TextEditor& e) : editor(e) {}

        /** 30 ms with a popup open, 400 ms when autoshow is on; nothing otherwise. */
        void start();
        void stop() { stopTimer(); }
        void timerCallback() override;

    private:
        TextEditor& editor;
    };

    explicit TextEditor(TextDocument& document);
    ~TextEditor() override;

    TextDocument& getTextDocument() noexcept { return document; }
    juce::CodeDocument& getCodeDocument() noexcept { return codeDocument; }
    juce::ScrollBar& getVerticalScrollBar() noexcept { return verticalScrollBar; }
    juce::ScrollBar& getHorizontalScrollBar() noexcept { return horizontalScrollBar; }

    GutterComponent& getGutterComponent() noexcept { return gutter; }
    SearchBoxComponent* getSearchBox() const noexcept { return searchBox.get(); }
    Autocomplete* getAutocomplete() const noexcept { return currentAutocomplete.get(); }

    //==========================================================================
    // set-up

    /** Takes ownership; installs its tokeniser and colours and builds the fold ranges. */
    void setLanguageManager(LanguageManager* newManager);
    LanguageManager* getLanguageManager() const noexcept { return languageManager.get(); }

    /** Takes ownership and adopts the tokeniser's colours. */
    void setCodeTokeniser(juce::CodeTokeniser* newTokeniser);
    juce::CodeTokeniser* getCodeTokeniser() const noexcept { return tokeniser.get(); }

    const juce::CodeEditorComponent::ColourScheme& getColourScheme() const noexcept { return colourScheme; }

    void rebuildFoldRanges();

    void setFont(juce::Font newFont);
    juce::Font getFont() const { return document.getFont(); }

    /** Refills the document's line cache from the text, without the code document. */
    void setPlainText(const juce::String& text);

    void setLineBreaksEnabled(bool shouldBeEnabled);
    bool getLineBreaksEnabled() const noexcept { return lineBreaksEnabled; }

    void setAutocompleteEnabled(bool shouldBeEnabled);
    bool isAutocompleteEnabled() const noexcept { return autocompleteEnabled; }
    void setAutocompleteMatchesPrefix(bool shouldMatch) noexcept { autocompleteMatchesPrefix = shouldMatch; }
    bool getAutocompleteMatchesPrefix() const noexcept { return autocompleteMatchesPrefix; }
    void setAutoshowAutocomplete(bool shouldShow) noexcept { autoshowAutocomplete = shouldShow; }
    bool getAutoshowAutocomplete() const noexcept { return autoshowAutocomplete; }
    void setShowStickyLines(bool shouldShow) noexcept { showStickyLines = shouldShow; }
    bool getShowStickyLines() const noexcept { return showStickyLines; }
    void setSyntaxColouring(bool shouldColour);

    void setMouseEditingDisabled(bool shouldBeDisabled) noexcept { mouseEditingDisabled = shouldBeDisabled; }
    void setFillEnabledBreakpoints(bool shouldFill) { gutter.setFillEnabledBreakpoints(shouldFill); }

    /** Deletes the previous look. */
    void setPopupLookAndFeel(juce::LookAndFeel* newLookAndFeel);

    void setFocusCallback(FocusCallback f) { focusCallback = std::move(f); }
    void setDefinitionLookup(std::function<int(int, const juce::String&)> f) { definitionLookup = std::move(f); }
    void setTokenTooltipFunction(std::function<juce::String(const juce::String&, int)> f)
    {
        tokenTooltipFunction = std::move(f);
    }

    void addPopupMenuFunction(PopupMenuPopulator populate, PopupMenuResultHandler handleResult);
    void addKeyPressFunction(KeyPressFunction handler);

    /** The lines shown as sticky header rows; the full editor fills them from its fold map. */
    void setStickyLines(const juce::Array<int>& lines);
    const juce::Array<int>& getStickyLines() const noexcept { return stickyLines; }

    /** Registers the five "Code Editor" commands with the key-mapping window that contains root. */
    static void initKeyPresses(juce::Component& root);

    //==========================================================================
    // view

    void moveViewBy(float dx, float dy);
    void setViewScale(float newScale);
    void scaleViewBy(float factor);
    float getViewScale() const noexcept { return viewScale; }
    void refreshViewTransform();
    const juce::AffineTransform& getViewTransform() const noexcept { return viewTransform; }
    int getNumVisibleRows() const;
    int getFirstVisibleLine() const;
    void scrollToTopLine(int line);
    void centreOnLine(float line, bool snapToPixel);
    void keepCaretInView();
    void refreshLineBreakWidth();
    float getVerticalOffset() const noexcept { return verticalOffset; }
    float getHorizontalOffset() const noexcept { return horizontalOffset; }

    /** Lays out again and re-applies the view where it is (the gutter's width may have changed). */
    void refreshLayout();

    //==========================================================================
    // markers and ranges

    /** An empty message removes the error mark. */
    void showError(const juce::String& message);
    void addWarningLine(const juce::String& message, int kind);
    void clearErrorLines();
    const Error* getCurrentError() const noexcept { return currentError.get(); }
    int getNumWarnings() const noexcept { return warnings.size(); }

    /** Line ranges (first, last) whose text is drawn in the deactivated colour. */
    void setDeactivatedRanges(const juce::Array<juce::Range<int>>& ranges);

    /** Whether the text of the position is drawn deactivated. */
    bool isDeactivated(juce::Point<int> position) const;

    const juce::Array<Selection>& getOccurrenceRanges() const noexcept { return occurrenceRanges; }
    const Selection& getMatchingBracket() const noexcept { return matchingBracket; }
    bool isBracketMatchActive() const noexcept { return bracketMatchActive; }

    //==========================================================================
    // activation

    bool isInactive() const;
    void activateAndFocus();

    //==========================================================================
    // editing

    /** Replaces every selection by the text, one transaction per caret. */
    bool insert(const juce::String& text);
    bool deleteBackward(Target target, Direction direction);
    bool cut();
    bool copy();
    bool paste();
    bool expandSelections(Target target);
    bool moveCarets(juce::ModifierKeys modifiers, Target target, Direction direction);
    bool extendSelections(Target target, Direction direction);

    void insertTextAtCaret(const juce::String& text) override;

    const juce::StringArray& getMultiClipboard() const noexcept { return multiClipboard; }

    //==========================================================================
    // autocomplete and parameter selections

    void showAutocomplete(bool explicitly);
    void closeAutocomplete(bool asynchronously, const juce::String& insertion,
                           const juce::Array<juce::Range<int>>& parameterRanges);
    void insertCompletion(const juce::String& text, juce::Array<juce::Range<int>> parameterRanges);

    void setParameterSelections(const Autocomplete::ParameterSelection::List& list,
                                Autocomplete::ParameterSelection::Ptr current, bool useUndo);
    void clearParameterSelections(bool useUndo) { setParameterSelections({}, nullptr, useUndo); }
    void setCurrentParameter(int index, bool useUndo);
    bool selectNextParameter(bool useUndo);
    const Autocomplete::ParameterSelection::List& getParameterSelections() const noexcept
    {
        return parameterSelections;
    }
    Autocomplete::ParameterSelection* getCurrentParameterSelection() const noexcept
    {
        return currentParameterSelection.get();
    }

    /** Hands the collection to every editor of the language under the component's top level. */
    static void setTokenCollectionForEditors(juce::Component& anyComponent, const juce::Identifier& languageId,
                                             TokenCollection::Ptr& collection);
    TokenCollection* getTokenCollection() const noexcept { return tokenCollection.get(); }

    /** Follows the collection instead of the previous one (unless it is the same); the
        language adds its providers to a collection that has none yet. */
    void setTokenCollection(TokenCollection::Ptr collection);

    bool gotoDefinition(Selection s);

    //==========================================================================
    // painting

    void renderText(juce::Graphics& g);

    //==========================================================================
    // overrides

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    bool keyPressed(const juce::KeyPress& key) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify(const juce::MouseEvent& e, float scaleFactor) override;
    juce::MouseCursor getMouseCursor() override;
    void focusGained(juce::Component::FocusChangeType cause) override;
    void focusLost(juce::Component::FocusChangeType cause) override;
    void parentHierarchyChanged() override;

    void codeDocumentTextInserted(const juce::String& newText, int insertIndex) override;
    void codeDocumentTextDeleted(int startIndex, int endIndex) override;

    void selectionChanged() override;
    void displayedLineRangeChanged(juce::Range<int> newRange) override;

    void scrollBarMoved(juce::ScrollBar* bar, double newRangeStart) override;

    TooltipWithArea::Data getTooltip(juce::Point<float> position) override;

    void searchItemsChanged() override;

    runa::MarkdownLink getDocumentationLink() const override;

    void tokenListWasRebuilt() override {}
    void rebuildStateChanged(bool isRebuilding) override;
    bool isTokenRebuildPending() const noexcept { return tokenRebuildPending; }

    void timerCallback() override;

private:
    void refreshAfterEdit(juce::Range<int> lines);
    void updateBracketMatch();
    juce::Rectangle<float> getCharacterBoxBeforeHead(const Selection& s) const;
    bool matchesCommand(const juce::KeyPress& key, const char* id) const;

    bool handleReturn(juce::ModifierKeys mods);
    bool handleTab(juce::ModifierKeys mods);
    bool handleEscape();
    bool toggleComment();
    void selectToken();
    void selectNextOccurrence();
    void addCaretVertically(bool down);
    bool insertOpening(juce::juce_wchar opening);
    bool insertClosing(juce::juce_wchar closing);
    void showSearchBox();
    void jumpToError();

    /** The text at every caret through one transaction each; the caret ends after its text. */
    void applyAtSelection(int index, const juce::String& text);

    void showEditingMenu(const juce::MouseEvent& e);
    void showBookmarkMenu();
    void handleEditingMenuResult(int result);

    /** The autocomplete host: the window root that may carry OpenGL, the key-mapping window, else this. */
    juce::Component* getAutocompleteHost();
    void placeAutocomplete(juce::Point<int> end, const juce::String& word);

    void drawStickyLines(juce::Graphics& g);
    void tokeniseInto(juce::Array<Selection>& zones, int firstLine, int endLine) const;

    juce::String getLineIndentation(int line) const;

    FocusCallback focusCallback;
    juce::CodeEditorComponent::ColourScheme colourScheme;
    juce::AffineTransform viewTransform;
    TokenCollection::Ptr tokenCollection;
    std::unique_ptr<juce::CodeTokeniser> tokeniser;
    juce::Array<int> stickyLines;
    std::unique_ptr<LanguageManager> languageManager;
    AutocompleteTimer autocompleteTimer{*this};
    bool mouseEditingDisabled = false;
    TooltipWithArea tooltip{*this};
    runa::ScrollbarFader scrollbarFader;
    std::atomic<bool> tokenRebuildPending{false};
    bool suspendRefresh = false;
    Selection tokenRange;
    std::unique_ptr<Autocomplete> currentAutocomplete;
    juce::CodeDocument& codeDocument;
    bool syntaxColouring = true;
    std::function<int(int, const juce::String&)> definitionLookup;
    TextDocument& document;
    std::unique_ptr<Error> currentError;
    juce::OwnedArray<Error> warnings;
    juce::Array<std::pair<PopupMenuPopulator, PopupMenuResultHandler>> popupMenuFunctions;
    juce::Array<KeyPressFunction> keyPressHandlers;
    CaretComponent caret;
    GutterComponent gutter;
    HighlightComponent highlight;
    LinebreakDisplay linebreakDisplay;
    juce::ScrollBar verticalScrollBar{true}, horizontalScrollBar{false};
    juce::Array<Selection> occurrenceRanges;
    std::vector<std::pair<juce::CodeDocument::Position, juce::CodeDocument::Position>> deactivatedRanges;
    bool lineBreaksEnabled = true;
    float viewScale = 1.0f;
    int lineBreakWidth = 0;
    bool bracketJustClosed = false;
    float textOriginX = 0.0f;
    float verticalOffset = 0.0f;
    bool bracketMatchActive = false;
    float horizontalOffset = 0.0f;
    bool autocompleteEnabled = true;
    bool autoshowAutocomplete = false;
    bool showStickyLines = true;
    Selection matchingBracket;
    Selection caretBracket;
    bool updatingScrollBars = false;
    bool insertingText = false;
    bool keepAutocompleteOpen = false;
    bool autocompleteMatchesPrefix = false;
    bool refreshSkipped = false;
    bool deferViewWork = false, viewWorkDeferred = false;
    int lastNumLines = 0;
    juce::StringArray multiClipboard;
    Autocomplete::ParameterSelection::List parameterSelections;
    Autocomplete::ParameterSelection::Ptr currentParameterSelection;
    std::unique_ptr<juce::CodeDocument::Position> postInsertPosition;
    std::function<juce::String(const juce::String&, int)> tokenTooltipFunction;
    std::unique_ptr<SearchBoxComponent> searchBox;
    std::unique_ptr<juce::LookAndFeel> popupLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE(TextEditor)
};

} // namespace mcl

#pragma once

#include "editors/code/Selection.h"
#include "editors/code/TokenCollection.h"
#include "markdown/SimpleMarkdownDisplay.h"
#include "ui/laf/ScrollbarFader.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace mcl
{

class TextDocument;
class TextEditor;

/** The list of completions the code editor opens under the caret: the
    tokens of a snapshot of its collection plus the words of the document
    that match the typed input, ordered for that input, seven rows at a
    time. The editor registers it as key listener, so it sees the keys
    first; Return or a click inserts the selected token through the
    editor's closeAutocomplete. After the first key a help popup with the
    selected token's markdown help follows the list.
*/
class Autocomplete : public juce::Component, public juce::KeyListener, public juce::ScrollBar::Listener
{
public:
    /** The placeholder of one argument of an inserted call: two positions the
        code document keeps up to date, and the text between them when made. */
    class ParameterSelection : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<ParameterSelection>;
        using List = juce::ReferenceCountedArray<ParameterSelection>;

        ParameterSelection(juce::CodeDocument& doc, int startOffset, int endOffset);

        /** From (line, column) of start to (line, column) of end. */
        Selection getSelection() const;

        /** The selection's outline as the highlight draws it, in editor coordinates. */
        void updateOutline(TextDocument& document, const juce::AffineTransform& transform);

        void draw(juce::Graphics& g, bool isActiveSelection) const;

        juce::Path outline;
        juce::CodeDocument::Position start, end;
        juce::String parameterText;
    };

    /** The help text of the selected row, under the list. */
    class HelpPopup : public juce::Component, public juce::ComponentListener
    {
    public:
        explicit HelpPopup(Autocomplete& list);
        ~HelpPopup() override;

        /** At the list's bottom-left corner, at least 300 wide, at most 250 high. */
        void componentMovedOrResized(juce::Component& c, bool wasMoved, bool wasResized) override;

        /** Shows the selected token's help, or hides itself without one. */
        void refreshContent();

        void paint(juce::Graphics& g) override;
        void resized() override;

        runa::SimpleMarkdownDisplay& getDisplay() noexcept { return display; }

    private:
        Autocomplete* list;
        runa::SimpleMarkdownDisplay display;

        JUCE_DECLARE_NON_COPYABLE(HelpPopup)
    };

    /** One row: a token with the input it was made for. */
    class Item : public juce::Component
    {
    public:
        Item(TokenCollection::Token::Ptr t, const juce::String& rowInput);

        bool isSelected() const;

        void paint(juce::Graphics& g) override;
        void mouseEnter(const juce::MouseEvent&) override { repaint(); }
        void mouseExit(const juce::MouseEvent&) override { repaint(); }
        void mouseDown(const juce::MouseEvent&) override { repaint(); }
        void mouseUp(const juce::MouseEvent& e) override;

        TokenCollection::Token::Ptr token;
        juce::String input;
    };

    static constexpr int maxNumRows = 8192;
    static constexpr int numVisibleRows = 7;

    Autocomplete(TokenCollection::Ptr collection, const juce::String& input, const juce::String& previousToken,
                 int lineNumber, TextEditor* editor);
    ~Autocomplete() override;

    /** Refills the rows; closes the popup when none is left or the input is the only one. */
    void setInput(const juce::String& input, const juce::String& previousToken, int lineNumber);

    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;

    int getNumRows() const noexcept { return items.size(); }
    int getNumDisplayedRows() const noexcept { return displayedRange.getLength(); }
    int getSelectedIndex() const noexcept { return selectedIndex; }
    juce::Range<int> getDisplayedRange() const noexcept { return displayedRange; }
    Item* getItem(int row) const noexcept { return items[row]; }
    TokenCollection::Token* getToken(int row) const;
    TokenCollection::Token* getSelectedToken() const { return getToken(selectedIndex); }
    const juce::String& getCurrentInput() const noexcept { return currentInput; }
    HelpPopup* getHelpPopup() const noexcept { return helpPopup.get(); }
    juce::ScrollBar& getScrollBar() noexcept { return scrollbar; }
    TextEditor* getEditor() const noexcept { return editor.getComponent(); }

    /** The selected token's text to insert for the input, empty without one. */
    juce::String getCurrentText() const;
    juce::Array<juce::Range<int>> getSelectedParameterRanges() const;

    /** One row whose text is the input. */
    bool isSingleExactMatch() const;

    void selectNextItem(bool down, int delta);

    /** 28 x the editor's zoom, rounded. */
    int getRowHeight() const;

    /** "Consolas" at 16 x the editor's zoom. */
    juce::Font getRowFont() const;

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& details) override;
    void scrollBarMoved(juce::ScrollBar* bar, double newRangeStart) override;

private:
    void updateDisplayedRange();
    juce::Range<int> clampedToRows(juce::Range<int> r) const;

    /** Empties the popup and closes it through the editor later. */
    void dismiss();

    juce::OwnedArray<Item> items;
    juce::String currentInput;
    TokenCollection::List allTokens;
    TokenCollection::Ptr collection;
    juce::ScrollBar scrollbar{true};
    runa::ScrollbarFader fader;
    bool helpAllowed = false;
    std::unique_ptr<HelpPopup> helpPopup;
    juce::Component::SafePointer<TextEditor> editor;
    juce::Range<int> displayedRange;
    int selectedIndex = 0;

    JUCE_DECLARE_NON_COPYABLE(Autocomplete)
};

} // namespace mcl

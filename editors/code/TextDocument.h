#pragma once

#include "editors/code/CoallescatedCodeDocumentListener.h"
#include "editors/code/FoldableLineRange.h"
#include "editors/code/GlyphArrangementArray.h"
#include "editors/code/Selection.h"
#include "editors/code/Transaction.h"

namespace mcl
{

/** The document model of the code editor over one code document: the line
    cache, row positions, selections, fold ranges and search results, with
    the geometry and navigation the editor and its parts draw and move by.

    Positions are (row, column) points (see Selection). Geometry is in
    document coordinates: y down from the top of the first row, x from the
    left edge, with the text 6 units to the right.

    Message thread only. Queries outside the document answer neutral values
    (an empty line, a line feed, one sub-line, (0, 0)).
*/
class TextDocument : public CoallescatedCodeDocumentListener, public FoldableLineRange::Listener
{
public:
    /** The kind of y asked for. */
    enum class Metric
    {
        top = 0,
        glyphTop,
        baseline,
        bottom
    };

    enum class Direction
    {
        forwardRow = 0,
        backwardRow,
        forwardCol,
        backwardCol
    };

    /** What navigation moves across. */
    enum class Target
    {
        whitespace = 0,
        punctuation,
        character,
        subword,
        expression,
        word,
        dottedIdentifier,
        spaceRun,
        firstNonWhitespace,
        subLineStart,
        tokenRun,
        line,
        subLine,
        paragraph,
        none,
        document
    };

    enum class SelectionPart
    {
        head = 0,
        tail,
        both
    };

    struct RowData
    {
        int rowNumber = 0;
        bool isRowSelected = false;
        juce::RectangleList<float> bounds;
    };

    /** The undoable replacement of the whole selection list. */
    class SelectionAction : public juce::UndoableAction
    {
    public:
        SelectionAction(TextDocument& doc, const juce::Array<Selection>& newSelections);

        bool perform() override;
        bool undo() override;

    private:
        void install(const juce::Array<Selection>& list);

        juce::WeakReference<TextDocument> document;
        juce::Array<Selection> oldSelections, newSelections;
    };

    static constexpr float leftMargin = 6.0f;

    explicit TextDocument(juce::CodeDocument& doc);
    ~TextDocument() override;

    juce::CodeDocument& getCodeDocument() noexcept { return doc; }
    const juce::CodeDocument& getCodeDocument() const noexcept { return doc; }
    juce::UndoManager* getUndoManager() noexcept { return undoManager; }
    void setExternalUndoManager(juce::UndoManager* manager);

    //==========================================================================
    // font and line layout

    void setFont(juce::Font newFont);
    juce::Font getFont() const { return font; }
    float getFontHeight() const { return font.getHeight(); }
    float getLineSpacing() const noexcept { return lineSpacing; }
    juce::Rectangle<float> getCharacterRectangle() const { return lines.characterRectangle; }
    float getRowHeight() const { return font.getHeight() * lineSpacing; }

    /** The wrap width in pixels; -1 never wraps. */
    void setMaxLineWidth(int maxWidth);

    /** The line cache (its glyph and token state). */
    GlyphArrangementArray& getLines() noexcept { return lines; }
    const GlyphArrangementArray& getLines() const noexcept { return lines; }

    //==========================================================================
    // rows and text

    int getNumRows() const { return doc.getNumLines(); }
    juce::Point<int> getEnd() const { return {getNumRows(), 0}; }
    juce::String getLine(int row) const;
    int getNumColumns(int row) const;
    int getNumLinesForRow(int row) const;
    juce::juce_wchar getCharacter(juce::Point<int> position) const;
    juce::String getSelectionContent(Selection selection) const;

    /** Rows whose text begins with "//!" and a title, after leading blanks. */
    juce::Array<std::pair<juce::String, int>> getBookmarks() const;

    /** The next case-sensitive match on one row from the position; (0, 0)-(0, 0) when there is none. */
    Selection findNext(juce::Point<int> from, const juce::String& text) const;

    /** Refills the line cache from a text without touching the code document. */
    void replaceAll(const juce::String& text);

    /** The position moved into the document: row 0 to the number of rows,
        column 0 to the row's length, (rows, 0) past the end. */
    juce::Point<int> clampToDocument(juce::Point<int> position) const;

    //==========================================================================
    // selections

    int getNumSelections() const { return selections.size(); }
    Selection& getSelection(int index);
    const Selection& getSelection(int index) const;
    const juce::Array<Selection>& getSelections() const noexcept { return selections; }
    void setSelections(const juce::Array<Selection>& newSelections, bool useUndoManager);
    void setSelection(int index, Selection newSelection, bool useUndoManager);
    void addSelection(Selection selection);
    void sendSelectionChangeMessage() const;
    void addSelectionListener(Selection::Listener* l);
    void removeSelectionListener(Selection::Listener* l);

    void setDisplayedLineRange(juce::Range<int> newRange);
    juce::Range<int> getDisplayedLineRange() const noexcept { return displayedLineRange; }

    void setSearchResults(const juce::Array<Selection>& results) { searchResults = results; }
    juce::Array<Selection> getSearchResults() const { return searchResults; }

    void resetRememberedColumn() const noexcept { rememberedColumn = -1; }

    //==========================================================================
    // fold ranges

    FoldableLineRange::Holder& getFoldableLineRangeHolder() noexcept { return foldManager; }
    const FoldableLineRange::Holder& getFoldableLineRangeHolder() const noexcept { return foldManager; }
    void addFoldListener(FoldableLineRange::Listener* l) { foldManager.addFoldListener(l); }
    void removeFoldListener(FoldableLineRange::Listener* l) { foldManager.removeFoldListener(l); }

    //==========================================================================
    // line cache and tokens

    /** Rebuilds rows [start, end] (all for an empty range). */
    void invalidate(juce::Range<int> rows);

    /** The y of every row; a folded row has the top of the row after it. */
    void rebuildRowPositions();

    void applyTokens(juce::Range<int> rows, const juce::Array<Selection>& zones);
    void clearTokens(juce::Range<int> rows);

    //==========================================================================
    // transactions

    /** Applies the transaction, keeps every selection on its text and returns the inverse. */
    Transaction apply(const Transaction& transaction);

    //==========================================================================
    // geometry

    float getVerticalPosition(int row, Metric metric) const;
    juce::Point<float> getPosition(juce::Point<int> position, Metric metric) const;
    juce::RectangleList<float> getBoundsOnRow(int row, juce::Range<int> columns, int outOfBoundsMode) const;
    juce::Rectangle<float> getGlyphBounds(juce::Point<int> position, int outOfBoundsMode) const;
    juce::RectangleList<float> getSelectionRegion(Selection selection,
                                                  juce::Rectangle<float> clip = juce::Rectangle<float>()) const;
    juce::Array<juce::Line<float>> getUnderlines(Selection selection, Metric metric) const;
    juce::GlyphArrangement getGlyphsForRow(int row, juce::Range<float> visibleX, int token,
                                           bool withTrailingSpace) const;
    juce::GlyphArrangement findGlyphsIntersecting(juce::Rectangle<float> area, int token = -1) const;
    juce::Range<int> getRangeOfRowsIntersecting(juce::Rectangle<float> area) const;
    juce::Array<RowData> findRowsIntersecting(juce::Rectangle<float> area) const;
    juce::Point<int> findIndexNearestPosition(juce::Point<float> position) const;
    juce::Rectangle<float> getBounds() const;
    void drawWhitespaceRectangles(int row, juce::Graphics& g) const;

    /** The gutter's line number of the row: row + 1 at height 12 on the row's baseline. */
    juce::GlyphArrangement getGlyphsForRowNumber(int row) const;

    //==========================================================================
    // navigation

    void navigate(juce::Point<int>& position, Target target, Direction direction) const;
    bool navigateLeftRight(juce::Point<int>& position, bool right) const;
    bool navigateUpDown(juce::Point<int>& position, bool down) const;
    int getColumnIndexAccountingTabs(juce::Point<int> position) const;
    void setColumnFromVisualColumn(juce::Point<int>& position, int visualColumn) const;
    void navigateSelections(Target target, Direction direction, SelectionPart part);

    /** lineNumber counts from 1. */
    bool jumpToLine(int lineNumber, bool justScroll);

    //==========================================================================

    void lineRangeChanged(juce::Range<int> range, bool linesAdded) override;
    void codeChanged(bool inserted, int startIndex, int endIndex) override;
    void foldStateChanged(FoldableLineRange::WeakPtr) override;

private:
    bool isRowHidden(int row) const { return foldManager.isFolded(row); }
    float getGap() const;
    juce::Rectangle<float> getMeasuredCharacterRectangle(const GlyphArrangementArray::Entry* e) const;
    /** The bold face of the font's own family, else the font itself. */
    static juce::Font makeBoldFont(const juce::Font& f);

    /** Brings the row positions up to date from the first row that changed. */
    void updateRowPositions() const;

    juce::Array<Selection> clamped(juce::Array<Selection> list) const;

    /** Clamps every selection; true when one moved. */
    bool clampSelections();

    juce::juce_wchar getCharacterBefore(juce::Point<int> position) const;
    bool step(juce::Point<int>& p, Direction direction) const;
    juce::juce_wchar read(juce::Point<int> p, Direction direction) const;
    bool rowStep(juce::Point<int>& p, bool down) const;
    bool upDown(juce::Point<int>& p, bool down, bool& movedInsideRow) const;
    void navigateFirstNonWhitespace(juce::Point<int>& p, Direction direction) const;

    mutable int rememberedColumn = -1;
    juce::UndoManager ownUndoManager{30000, 30};
    juce::UndoManager* undoManager = &ownUndoManager;
    juce::Array<Selection> searchResults;
    FoldableLineRange::Holder foldManager;
    juce::Range<int> displayedLineRange;
    mutable juce::Array<float> rowPositions;
    mutable bool allRowPositionsStale = true;
    float lineSpacing = 1.333f;
    mutable juce::Rectangle<float> cachedBounds;
    mutable GlyphArrangementArray lines;
    juce::Font font;
    juce::Font boldFont{makeBoldFont(font)};
    juce::Array<juce::WeakReference<Selection::Listener>> selectionListeners;
    juce::Array<Selection> selections;
    bool applyingTransaction = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE(TextDocument)
    JUCE_DECLARE_NON_COPYABLE(TextDocument)
};

} // namespace mcl

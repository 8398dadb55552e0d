/*
 * Keeps the editor's view of a code document: a list of measured rows, the row tops, the
 * selections, and the geometry and navigation built on them. Changes in the code document arrive
 * in lineRangeChanged(), which refreshes the rows, and in codeChanged(), which moves or clamps the
 * selections. Row tops are worked out late: the methods here that read rowPositions call
 * updateRowPositions() first. Edits go through apply(), which returns the transaction that takes
 * them back, while selection changes that can be undone go through SelectionAction.
 */
#include "editors/code/TextDocument.h"

#include <algorithm>
#include <limits>

namespace mcl
{

namespace
{

const Selection emptySelection;

bool isLetterOrDigit(juce::juce_wchar c)
{
    return juce::CharacterFunctions::isLetterOrDigit(c);
}

bool isWhitespace(juce::juce_wchar c)
{
    return juce::CharacterFunctions::isWhitespace(c);
}

bool isOneOf(juce::juce_wchar c, const char* chars)
{
    return c != 0 && juce::CharPointer_ASCII(chars).indexOf(c) >= 0;
}

} // namespace

//==============================================================================

TextDocument::SelectionAction::SelectionAction(TextDocument& doc, const juce::Array<Selection>& selectionsToInstall)
    : document(&doc), oldSelections(doc.selections), newSelections(selectionsToInstall)
{
}

bool TextDocument::SelectionAction::perform()
{
    install(newSelections);
    return true;
}

bool TextDocument::SelectionAction::undo()
{
    install(oldSelections);
    return true;
}

// The action may outlive the document in an undo manager from outside; it then changes nothing,
// and perform() and undo() still report success.
void TextDocument::SelectionAction::install(const juce::Array<Selection>& list)
{
    if (auto* d = document.get())
    {
        d->resetRememberedColumn();
        // the text may have changed since the list was taken
        d->selections = d->clamped(list);
        d->sendSelectionChangeMessage();
    }
}

//==============================================================================

TextDocument::TextDocument(juce::CodeDocument& d) : CoallescatedCodeDocumentListener(d), foldManager(d)
{
    foldManager.addFoldListener(this);

    // Text already in the code document is taken in as if all its lines had just been added;
    // without text this step adds no rows.
    if (doc.getNumCharacters() > 0)
        lineRangeChanged({0, doc.getNumLines()}, true);
}

TextDocument::~TextDocument()
{
    // Cleared first, so that selection actions left in an undo manager find null from here on.
    masterReference.clear();
    foldManager.removeFoldListener(this);
}

void TextDocument::setExternalUndoManager(juce::UndoManager* manager)
{
    undoManager = manager != nullptr ? manager : &ownUndoManager;
}

void TextDocument::setFont(juce::Font newFont)
{
    font = newFont;
    boldFont = makeBoldFont(newFont);
    lines.font = newFont;
    // One space is the cell of the whole layout: positions are a column count times this width,
    // which fits fonts whose characters are all equally wide.
    lines.characterRectangle = {0.0f, 0.0f, newFont.getStringWidthFloat(" "), newFont.getHeight()};
    lines.markChanged(0, INT_MAX, true);
    cachedBounds = {};
}

void TextDocument::setMaxLineWidth(int maxWidth)
{
    if (maxWidth != lines.maxLineWidth)
    {
        lines.maxLineWidth = maxWidth;
        invalidate({});
    }
}

//==============================================================================

juce::String TextDocument::getLine(int row) const
{
    if (auto* e = lines.getEntry(row))
        return e->text;

    return {};
}

int TextDocument::getNumColumns(int row) const
{
    const auto* e = lines.getEntry(row);
    return e != nullptr ? e->numCharacters : 0;
}

int TextDocument::getNumLinesForRow(int row) const
{
    // The row is measured first, as its height may be out of date. A wrapped row 48 high with a
    // font height of 16 has 3 lines; a row that does not exist counts as 1.
    lines.ensureValid(row);

    if (auto* e = lines.getEntry(row); e != nullptr && getFontHeight() > 0.0f)
        return juce::roundToInt(e->height / getFontHeight());

    return 1;
}

// The end of a row, and any row past the last, read as a line feed, so the navigation loops meet
// row ends like ordinary characters. In a row of 3 characters, column 3 gives the line feed.
// Negative positions give 0, which isOneOf() never accepts.
juce::juce_wchar TextDocument::getCharacter(juce::Point<int> p) const
{
    if (p.x < 0 || p.y < 0)
        return 0;

    if (p.x >= getNumRows())
        return '\n';

    const auto line = getLine(p.x);
    return p.y >= line.length() ? (juce::juce_wchar)'\n' : line[p.y];
}

// Rows are joined with a line feed whatever break the code document holds, so this text may differ
// from the stored one; apply() reads the code document instead.
juce::String TextDocument::getSelectionContent(Selection selection) const
{
    const auto s = selection.getStart();
    const auto e = selection.getEnd();

    if (s.x == e.x)
        return getLine(s.x).substring(s.y, e.y);

    juce::String content = getLine(s.x).substring(s.y) + "\n";

    for (int row = s.x + 1; row < e.x; ++row)
        content << getLine(row) << "\n";

    return content + getLine(e.x).substring(0, e.y);
}

juce::Array<std::pair<juce::String, int>> TextDocument::getBookmarks() const
{
    juce::Array<std::pair<juce::String, int>> result;

    for (int row = 0; row < lines.size(); ++row)
    {
        const auto text = getLine(row).trimStart();

        // A bare "//!" with nothing after it is no bookmark; "  //! Setup" on row 4 gives "Setup"
        // and 4.
        if (text.startsWith("//!") && text.getNumBytesAsUTF8() > 3)
            result.add({text.fromFirstOccurrenceOf("//!", false, false).trim(), row});
    }

    return result;
}

// Goes down from the given position without wrapping round, and from.y counts only on the first
// row. A match has its head at the start. Since a match is never empty, a singular result means
// nothing was found.
Selection TextDocument::findNext(juce::Point<int> from, const juce::String& text) const
{
    if (text.isEmpty())
        return {};

    for (int row = juce::jmax(0, from.x); row < getNumRows(); ++row)
    {
        const int startColumn = row == from.x ? juce::jmax(0, from.y) : 0;
        const int c = getLine(row).indexOf(startColumn, text);

        if (c >= 0)
            return Selection({row, c}, {row, c + text.length()});
    }

    return {};
}

// Refills only the rows, not the code document. "a\r\nb\n" gives the rows "a", "b" and an empty
// one, and an empty text gives one empty row.
void TextDocument::replaceAll(const juce::String& text)
{
    lines.clear();

    auto p = text.getCharPointer();
    auto lineStart = p;
    int index = 0;

    for (;;)
    {
        const auto here = p;
        const auto c = p.getAndAdvance();

        if (c == 0 || c == '\r' || c == '\n')
        {
            lines.set(index++, juce::String(lineStart, here));

            if (c == 0)
                break;

            if (c == '\r' && *p == '\n')
                ++p;

            lineStart = p;
        }
    }

    cachedBounds = {};
}

// The position (rows, 0) after the last row is valid. With 3 rows, (7, 5) becomes (3, 0), and (1,
// 99) on a row of 4 characters becomes (1, 4).
juce::Point<int> TextDocument::clampToDocument(juce::Point<int> p) const
{
    const int rows = getNumRows();

    if (p.x >= rows)
        return {rows, 0};

    p.x = juce::jmax(0, p.x);
    p.y = juce::jlimit(0, getNumColumns(p.x), p.y);
    return p;
}

//==============================================================================

Selection& TextDocument::getSelection(int index)
{
    if (juce::isPositiveAndBelow(index, selections.size()))
        return selections.getReference(index);

    // A wrong index gets a throwaway selection: it is blank again at each such call, and what is
    // written to it reaches no caret.
    static Selection scratch;
    scratch = {};
    return scratch;
}

const Selection& TextDocument::getSelection(int index) const
{
    if (juce::isPositiveAndBelow(index, selections.size()))
        return selections.getReference(index);

    return emptySelection;
}

juce::Array<Selection> TextDocument::clamped(juce::Array<Selection> list) const
{
    for (auto& s : list)
    {
        s.head = clampToDocument(s.head);
        s.tail = clampToDocument(s.tail);
    }

    return list;
}

bool TextDocument::clampSelections()
{
    bool changed = false;

    for (auto& s : selections)
    {
        const auto h = clampToDocument(s.head);
        const auto t = clampToDocument(s.tail);
        changed = changed || h != s.head || t != s.tail;
        s.head = h;
        s.tail = t;
    }

    return changed;
}

void TextDocument::setSelections(const juce::Array<Selection>& newSelections, bool useUndoManager)
{
    resetRememberedColumn();

    if (useUndoManager)
    {
        // The manager takes over the action and performs it at once, and install() tells the
        // listeners; the direct way has to tell them itself.
        undoManager->perform(new SelectionAction(*this, clamped(newSelections)));
    }
    else
    {
        selections = clamped(newSelections);
        sendSelectionChangeMessage();
    }
}

void TextDocument::setSelection(int index, Selection newSelection, bool useUndoManager)
{
    newSelection.head = clampToDocument(newSelection.head);
    newSelection.tail = clampToDocument(newSelection.tail);

    if (useUndoManager)
    {
        // An action installs whole lists, so the change of one selection is recorded as a copy of
        // all of them. An index past the end adds the selection, as Array::set() does.
        auto copy = selections;
        copy.set(index, newSelection);
        undoManager->perform(new SelectionAction(*this, copy));
    }
    else
    {
        selections.set(index, newSelection);
    }

    sendSelectionChangeMessage();
}

void TextDocument::addSelection(Selection selection)
{
    auto copy = selections;
    copy.add(selection);
    resetRememberedColumn();
    undoManager->perform(new SelectionAction(*this, clamped(copy)));
}

void TextDocument::sendSelectionChangeMessage() const
{
    const auto copy = selectionListeners;

    for (auto& l : copy)
        if (auto* listener = l.get())
            listener->selectionChanged();
}

void TextDocument::addSelectionListener(Selection::Listener* l)
{
    if (l == nullptr)
        return;

    for (auto& existing : selectionListeners)
        if (existing.get() == l)
            return;

    selectionListeners.add(l);
    l->displayedLineRangeChanged(displayedLineRange);
}

void TextDocument::removeSelectionListener(Selection::Listener* l)
{
    selectionListeners.removeIf([l](const juce::WeakReference<Selection::Listener>& r)
                                { return r.get() == l || r.get() == nullptr; });
}

void TextDocument::setDisplayedLineRange(juce::Range<int> newRange)
{
    // Without this check, a listener that sets the same range again in answer would go round for
    // ever.
    if (newRange == displayedLineRange)
        return;

    displayedLineRange = newRange;
    const auto copy = selectionListeners;

    for (auto& l : copy)
        if (auto* listener = l.get())
            listener->displayedLineRangeChanged(newRange);
}

//==============================================================================

void TextDocument::invalidate(juce::Range<int> rows)
{
    lines.invalidate(rows);
    cachedBounds = {};
    // the row positions follow lazily from the first changed row
}

void TextDocument::rebuildRowPositions()
{
    // A fold changes which rows take up height without changing any row's text, so all tops are
    // worked out again.
    allRowPositionsStale = true;
    updateRowPositions();
}

// Fills rowPositions with the top of each row and, as entry n, the bottom of the last. With rows
// 16 high and a gap of 2, three rows give 0, 18, 36, 54; with row 1 folded they give 0, 18, 18,
// 36. Work starts at the first changed row, and the list may be out of date until this has run.
void TextDocument::updateRowPositions() const
{
    const int n = lines.size();
    const auto changes = lines.takeChanges();
    int first = changes.first;
    // A different row count means that old tops belong to other rows, so the early way out of the
    // loop below is barred.
    bool moved = changes.rowsMoved || rowPositions.size() != n + 1;

    if (allRowPositionsStale)
    {
        first = 0;
        moved = true;
        allRowPositionsStale = false;
    }

    if (first == INT_MAX && !moved)
        return;

    // rows before the first change keep their tops
    first = juce::jmax(0, juce::jmin(first, n, rowPositions.size() - 1));
    // The start was limited by the old size: s has to begin at a top that was already worked out,
    // not at a new entry.
    rowPositions.resize(n + 1);

    const auto gap = getGap();
    const auto& folded = foldManager.foldedLines;
    const int lastHidden = folded.getHighestBit();
    auto* y = rowPositions.getRawDataPointer();
    auto* const* entries = lines.entries.begin();
    float s = y[first];

    if (first == 0)
        s = 0.0f;

    // After an edit in row 5 that keeps its height, row 6 already has the right top and the loop
    // ends there.
    for (int i = first; i < n; ++i)
    {
        // past the changed rows, with no rows added or removed, the tops are what they were
        if (!moved && i > changes.last && y[i] == s)
            return;

        y[i] = s;

        // The height must be measured before it is added below; a hidden row adds nothing, so the
        // next row shares its top.
        if (entries[i]->dirty)
            lines.ensureValid(i);

        if (i > lastHidden || !folded[i])
            s += gap + entries[i]->height;
    }

    y[n] = s;
}

float TextDocument::getGap() const
{
    return (lineSpacing - 1.0f) * lines.characterRectangle.getHeight() * 0.5f;
}

void TextDocument::applyTokens(juce::Range<int> rows, const juce::Array<Selection>& zones)
{
    // zone by zone, each on the rows it covers: a row meets the zones in list order, later ones win
    for (const auto& zone : zones)
    {
        const int first = juce::jmax(rows.getStart(), zone.getStart().x);
        const int last = juce::jmin(rows.getEnd() - 1, zone.getEnd().x);

        for (int row = first; row <= last; ++row)
            lines.applyTokens(row, zone);
    }
}

void TextDocument::clearTokens(juce::Range<int> rows)
{
    for (int row = rows.getStart(); row < rows.getEnd(); ++row)
        lines.clearTokens(row);
}

//==============================================================================

Transaction TextDocument::apply(const Transaction& transaction)
{
    // Search results are positions in the text before the edit, so they cannot be kept.
    searchResults.clearQuick();
    cachedBounds = {};

    const auto t = transaction.accountingForSpecialCharacters(*this);
    const auto S = t.selection.oriented();
    // the end position (rows, 0) stands for the end of the last row, where the text goes
    const auto inText = [this](juce::Point<int> p)
    {
        p = clampToDocument(p);
        return p.x == getNumRows() && p.x > 0 ? juce::Point<int>(p.x - 1, getNumColumns(p.x - 1)) : p;
    };
    const auto s = inText(S.getStart());
    const auto e = inText(S.getEnd());
    const Selection removed(s, e);

    // the replaced text as the code document holds it, line breaks included
    const juce::CodeDocument::Position startPosition(doc, s.x, s.y), endPosition(doc, e.x, e.y);
    const auto replacedText = doc.getTextBetween(startPosition, endPosition);

    const auto inserted = Selection(t.content).startingFrom(s);

    // The ends are moved before the code document changes. If (0, 2) - (0, 5) is replaced by one
    // character, a caret at (0, 5) goes to (0, 2) and then to (0, 3), behind the new text; one at
    // (0, 8) goes to column 5 and then to 6.
    for (auto& sel : selections)
    {
        sel.head = Selection::push(Selection::pull(sel.head, removed), inserted);
        sel.tail = Selection::push(Selection::pull(sel.tail, removed), inserted);
    }

    {
        // With several selections, the carets already stand where they belong in the finished
        // text, and the flag keeps codeChanged() from clamping them while the replacement is under
        // way. A single selection is set by codeChanged() regardless.
        const juce::ScopedValueSetter<bool> svs(applyingTransaction, true);
        doc.replaceSection(startPosition.getPosition(), endPosition.getPosition(), t.content);
    }

    clampSelections();

    Transaction inverse;
    // The way back puts the old text over the extent of the new one, which is why the old text had
    // to be read before the replacement.
    inverse.selection = inserted;
    inverse.content = replacedText;
    inverse.affectedArea = {0.0f, 0.0f, std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    inverse.direction = transaction.direction == Transaction::Direction::forward ? Transaction::Direction::reverse
                                                                                 : Transaction::Direction::forward;
    return inverse;
}

//==============================================================================
// geometry

juce::Rectangle<float> TextDocument::getMeasuredCharacterRectangle(const GlyphArrangementArray::Entry* e) const
{
    const auto r = e != nullptr ? e->characterRectangle : lines.characterRectangle;

    if (r.getWidth() <= 0.0f || r.getHeight() <= 0.0f)
        return {0.0f, 0.0f, font.getStringWidthFloat(" "), font.getHeight()};

    return r;
}

juce::Font TextDocument::makeBoldFont(const juce::Font& f)
{
    // a family without a bold face would fall back to another family, with other widths
    auto bold = f.boldened();
    const auto regularFace = f.getTypefacePtr();
    const auto boldFace = bold.getTypefacePtr();

    if (regularFace == nullptr || boldFace == nullptr || regularFace->getName() != boldFace->getName())
        return f;

    return bold;
}

float TextDocument::getVerticalPosition(int row, Metric metric) const
{
    updateRowPositions();

    // A row past the last takes the final entry of rowPositions, the bottom of the text, and a
    // default height, so a caret after the last row has a place.
    const int n = juce::jmin(row, lines.size());
    const int index = juce::jmin(n, rowPositions.size() - 1);
    const float y = juce::isPositiveAndBelow(index, rowPositions.size()) ? rowPositions[index] : 0.0f;

    lines.ensureValid(n);
    const auto* entry = lines.getEntry(n);
    const float e = entry != nullptr ? entry->height : lines.characterRectangle.getHeight();
    const float g = font.getHeight() * (lineSpacing - 1.0f) * 0.5f;

    switch (metric)
    {
    case Metric::top:
        return y;
    case Metric::glyphTop:
        return y + g;
    case Metric::baseline:
        return y + g + font.getAscent();
    case Metric::bottom:
        return y + g + e;
    }

    return 0.0f;
}

juce::Point<float> TextDocument::getPosition(juce::Point<int> position, Metric metric) const
{
    return {getGlyphBounds(position, GlyphArrangementArray::afterLastCharacter).getX(),
            getVerticalPosition(position.x, metric)};
}

juce::RectangleList<float> TextDocument::getBoundsOnRow(int row, juce::Range<int> columns, int mode) const
{
    const auto top = getVerticalPosition(row, Metric::top);
    const auto H = getRowHeight();
    lines.ensureValid(row);
    const auto* entry = row < getNumRows() ? lines.getEntry(row) : nullptr;

    if (entry == nullptr)
        return juce::RectangleList<float>({leftMargin, top, lines.characterRectangle.getWidth(), H});

    const auto cr = getMeasuredCharacterRectangle(entry);
    const auto w = cr.getWidth();
    const auto& text = entry->text;
    const int i = juce::jmax(0, columns.getStart());
    const int j = juce::jmax(i, columns.getEnd());

    // Tabs make the visual column differ from the character index, so both ends are converted
    // first. An empty range comes out one cell wide, since a caret position needs a box.
    if (!entry->wrapped)
    {
        const auto a = GlyphArrangementArray::getVisualColumn(text, i);
        const auto b = GlyphArrangementArray::getVisualColumn(text, j);
        auto width = (float)(b - a) * w;

        if (width == 0.0f)
            width = w;

        return juce::RectangleList<float>({(float)a * w + leftMargin, top, width, H});
    }

    juce::RectangleList<float> result;

    // A whole wrapped row needs just one box per sub line; the loop further down has to place each
    // character on its own.
    if (columns.getStart() < 1 && j == juce::jmax(0, text.length()) &&
        mode == GlyphArrangementArray::afterLastCharacter)
    {
        auto y = top;

        for (auto length : entry->charactersPerSubLine)
        {
            result.add({leftMargin, y, (float)length * w, H});
            y += H;
        }

        return result;
    }

    const auto extra = H - font.getHeight();
    const auto lineHeight = cr.getHeight();
    const int lastSubLine = entry->getNumSubLines() - 1;

    for (int c = i; c < j; ++c)
    {
        const auto p = entry->getPositionInLine(c, mode);
        const bool isTab = c < text.length() && text[c] == '\t';
        // A tab reaches to the next multiple of 4: at column 6 it covers 4 - 6 % 4 = 2 cells.
        const auto width = isTab ? (float)(4 - p.y % 4) * w : w;
        const auto height = p.x == lastSubLine ? juce::jmax(0.0f, lineHeight + extra) : lineHeight;

        if (width > 0.0f && height > 0.0f)
            result.add(
                {(float)p.y * w + leftMargin + cr.getX(), (float)p.x * lineHeight + top + cr.getY(), width, height});
    }

    result.consolidate();
    return result;
}

juce::Rectangle<float> TextDocument::getGlyphBounds(juce::Point<int> position, int mode) const
{
    const int row = juce::jmax(0, juce::jmin(position.x, getNumRows() - 1));
    const int column = position.y < 0 ? 0 : juce::jmin(position.y, getNumColumns(row));
    const auto list = getBoundsOnRow(row, {column, column + 1}, mode);
    return list.isEmpty() ? juce::Rectangle<float>() : list.getRectangle(0);
}

juce::RectangleList<float> TextDocument::getSelectionRegion(Selection selection, juce::Rectangle<float> clip) const
{
    const auto s = selection.getStart();
    const auto e = selection.getEnd();
    constexpr int mode = GlyphArrangementArray::afterLastCharacter;
    juce::RectangleList<float> region;

    if (s.x == e.x)
    {
        region.add(getBoundsOnRow(s.x, {s.y, juce::jmax(s.y, e.y)}, mode));
        return region;
    }

    // An empty clip means no clipping. A selection on one row has been returned above whatever the
    // clip.
    const bool clipped = clip.getWidth() > 0.0f && clip.getHeight() > 0.0f;

    for (int row = s.x; row <= e.x; ++row)
    {
        if (clipped)
        {
            const auto top = getVerticalPosition(row, Metric::top);
            const auto bottom = juce::jmax(getVerticalPosition(row, Metric::bottom), top);

            if (bottom < clip.getY() || top > clip.getBottom())
                continue;
        }

        // Nothing is selected on this row, but getBoundsOnRow() can widen an empty range to one
        // cell.
        if (row == e.x && e.y == 0)
            continue;

        const int length = getNumColumns(row);
        juce::Range<int> columns;

        // length + 1 adds a cell for the selected line break. (1, 3) - (3, 0) covers row 1 from
        // column 3 to its break and all of row 2, and leaves row 3 out.
        if (row == s.x)
            columns = {s.y, juce::jmax(s.y, length + 1)};
        else if (row == e.x)
            columns = {0, juce::jmax(0, e.y)};
        else
            columns = {0, length + 1};

        region.add(getBoundsOnRow(row, columns, mode));
    }

    return region;
}

juce::Array<juce::Line<float>> TextDocument::getUnderlines(Selection selection, Metric metric) const
{
    const auto s = selection.getStart();
    const auto e = selection.getEnd();
    const auto H = getRowHeight();
    const auto h = font.getHeight();
    juce::Array<juce::Line<float>> result;

    float d = 0.0f;

    // A font height of 16 in a row 24 high puts the line (16 + 24) / 2 + 2 = 22 below the row's
    // top; Metric::top leaves it at the top.
    if (metric == Metric::glyphTop || metric == Metric::baseline)
        d = (h + H) * 0.5f + 2.0f;
    else if (metric == Metric::bottom)
        d = H;

    for (int row = juce::jmax(0, s.x); row <= e.x && row < getNumRows(); ++row)
    {
        if (isRowHidden(row))
            continue;

        lines.ensureValid(row);
        const auto* entry = lines.getEntry(row);

        if (entry == nullptr)
            continue;

        const int from = row == s.x ? s.y : 0;
        const int to = juce::jmax(from, row == e.x ? e.y : entry->text.length());
        const juce::Point<float> offset(leftMargin, getVerticalPosition(row, Metric::top) + d);

        for (auto l : entry->getUnderlines({from, to}, selection.isSingular()))
            result.add({l.getStart() + offset, l.getEnd() + offset});
    }

    return result;
}

// Token -1 takes all glyphs, and an empty visibleX turns off the cut at the sides. The stored
// glyphs are placed relative to their row, and the left margin and the baseline are added here.
juce::GlyphArrangement TextDocument::getGlyphsForRow(int row, juce::Range<float> visibleX, int token,
                                                     bool withTrailingSpace) const
{
    const auto baseline = getVerticalPosition(row, Metric::baseline);
    juce::GlyphArrangement result;

    if (lines.getEntry(row) == nullptr)
    {
        if (withTrailingSpace)
            result.addLineOfText(lines.font, " ", leftMargin, baseline);

        return result;
    }

    auto source = lines.getGlyphs(row, withTrailingSpace);
    const bool sameBold = boldFont == lines.font;

    for (int i = 0; i < source.getNumGlyphs(); ++i)
    {
        const int t = lines.getToken(row, i, 0);

        if (token != -1 && t != token)
            continue;

        auto glyph = source.getGlyph(i);

        if ((t == 2 || t == 10 || t == 11) && !sameBold)
        {
            juce::Array<int> numbers;
            juce::Array<float> offsets;
            boldFont.getGlyphPositions(juce::String::charToString(glyph.getCharacter()), numbers, offsets);

            // The bold glyph takes over the place and width of the regular one, so the columns
            // stay in line.
            if (!numbers.isEmpty())
                glyph = juce::PositionedGlyph(boldFont, glyph.getCharacter(), numbers[0], glyph.getLeft(),
                                              glyph.getBaselineY(), glyph.getRight() - glyph.getLeft(),
                                              glyph.isWhitespace());
        }

        glyph.moveBy(leftMargin, baseline);

        if (!visibleX.isEmpty())
        {
            const auto w = glyph.getRight() - glyph.getLeft();
            const auto right = glyph.getLeft() + w;

            // One glyph width of slack is left on each side: for 100 to 200 and a width of 8,
            // right edges from 92 up to, but not including, 208 stay.
            if (!(visibleX.getStart() - w <= right &&
                  right < juce::jmax(visibleX.getEnd() + w, visibleX.getStart() - w)))
                continue;
        }

        result.addGlyph(glyph);
    }

    return result;
}

juce::GlyphArrangement TextDocument::findGlyphsIntersecting(juce::Rectangle<float> area, int token) const
{
    const auto rows = getRangeOfRowsIntersecting(area);
    const auto visibleX = lines.isWrapping()
                              ? juce::Range<float>()
                              : juce::Range<float>(area.getX(), juce::jmax(area.getX(), area.getRight()));
    juce::GlyphArrangement result;

    for (int row = rows.getStart(); row < rows.getEnd(); ++row)
    {
        if (isRowHidden(row))
            continue;

        // A row without this token is skipped before its glyphs are fetched; ensureValid() comes
        // first, so the check sees a row that is up to date.
        if (token != -1)
        {
            lines.ensureValid(row);
            const auto* entry = lines.getEntry(row);

            if (entry == nullptr || !entry->tokens.contains(token))
                continue;
        }

        result.addGlyphArrangement(getGlyphsForRow(row, visibleX, token, false));
    }

    return result;
}

// The range begins one row before the first top at or below the area's upper edge, as that row may
// reach into the area. With tops 0, 18, 36 and 54, an area from 20 to 40 finds entries 2 and 3 and
// gives rows 1 and 2.
juce::Range<int> TextDocument::getRangeOfRowsIntersecting(juce::Rectangle<float> area) const
{
    updateRowPositions();

    if (rowPositions.isEmpty())
        return {0, 1};

    const auto* begin = rowPositions.begin();
    const auto* end = rowPositions.end();
    const auto top = (float)juce::jmax(0, (int)area.getY());

    const int i = (int)(std::lower_bound(begin, end, top) - begin);
    const int k = (int)(std::lower_bound(begin, end, area.getBottom()) - begin);
    const int c = k - 1 >= i ? k - 1 : i - 1;

    const int first = juce::jmax(0, i - 1);
    const int last = juce::jmin(getNumRows(), juce::jmax(first, juce::jmax(i, c) + 1));
    return {juce::jmin(first, last), last};
}

juce::Array<TextDocument::RowData> TextDocument::findRowsIntersecting(juce::Rectangle<float> area) const
{
    const auto rows = getRangeOfRowsIntersecting(area);
    const auto H = getRowHeight();
    juce::Array<RowData> result;

    for (int row = rows.getStart(); row < rows.getEnd(); ++row)
    {
        RowData data;
        data.rowNumber = row;
        data.bounds =
            getBoundsOnRow(row, {0, juce::jmax(0, getNumColumns(row))}, GlyphArrangementArray::afterLastCharacter);

        if (data.bounds.isEmpty() && H > 0.0f)
            data.bounds = juce::RectangleList<float>({0.0f, getVerticalPosition(row, Metric::top), 1.0f, H});

        for (const auto& s : selections)
            data.isRowSelected = data.isRowSelected || s.intersectsRow(row);

        result.add(data);
    }

    return result;
}

juce::Point<int> TextDocument::findIndexNearestPosition(juce::Point<float> position) const
{
    updateRowPositions();

    // Half a character is added so that a click goes to the nearer gap between characters: with
    // cells 8 wide, 3 into the first cell gives column 0 and 5 gives column 1. Left of the text
    // counts as column 0.
    const auto x = juce::jmax(leftMargin, position.x + lines.characterRectangle.getWidth() * 0.5f);
    const auto y = position.y;

    if (lines.size() == 0 || rowPositions.isEmpty())
        return {};

    if (y > rowPositions.getLast())
    {
        const int last = lines.size() - 1;
        return {last, getNumColumns(last)};
    }

    if (y < 0.0f)
        return {};

    // row i reaches from its top to the glyph top of the row after it; the
    // first such row that reaches below y is never folded
    const auto g = font.getHeight() * (lineSpacing - 1.0f) * 0.5f;
    // The search starts at entry 1, the top of the row after row 0. With tops 0, 18, 18, 36 and g
    // = 2, y = 20 looks for a top greater than 18, finds entry 3 and so row 2, not the folded row
    // 1.
    const auto* k = std::upper_bound(rowPositions.begin() + 1, rowPositions.end(), y - g);

    if (k == rowPositions.end())
        return {};

    const int row = (int)(k - rowPositions.begin()) - 1;
    auto glyphs = getGlyphsForRow(row, {}, -1, true);

    // a wrapped row's glyphs end with a space after the text: never a column past the row
    const int length = getNumColumns(row);

    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        if (glyphs.getGlyph(i).getBounds().expanded(0.0f, g).contains(x, y))
            return {row, juce::jmin(i, length)};

    return {row, juce::jmin(glyphs.getNumGlyphs(), length)};
}

juce::Rectangle<float> TextDocument::getBounds() const
{
    if (cachedBounds.getWidth() > 0.0f && cachedBounds.getHeight() > 0.0f)
        return cachedBounds;

    updateRowPositions();

    // The widest sub line of all rows sets the width, so a call without a kept result measures
    // every row, hidden ones too. The result is kept until cachedBounds is emptied.
    int widest = 0;

    for (int i = 0; i < lines.size(); ++i)
    {
        lines.ensureValid(i);

        for (auto n : lines.entries.getObjectPointerUnchecked(i)->charactersPerSubLine)
            widest = juce::jmax(widest, n);
    }

    const int last = lines.size() - 1;
    const int index = juce::jmin(last, rowPositions.size() - 1);
    const float y = juce::isPositiveAndBelow(index, rowPositions.size()) ? rowPositions[index] : 0.0f;
    const float g = font.getHeight() * (lineSpacing - 1.0f) * 0.5f;
    const auto* entry = lines.getEntry(last);
    const float e = g + (entry != nullptr ? entry->height : lines.characterRectangle.getHeight());

    cachedBounds = {0.0f, 0.0f, (float)widest * lines.characterRectangle.getWidth() + leftMargin, y + e};
    return cachedBounds;
}

void TextDocument::drawWhitespaceRectangles(int row, juce::Graphics& g) const
{
    if (isRowHidden(row))
        return;

    const auto text = getLine(row);

    if (text.length() > 400)
        return;

    g.setColour(juce::Colours::white.withAlpha(0.2f));

    for (int i = 0; i < text.length(); ++i)
    {
        const auto c = text[i];

        if (!isWhitespace(c))
            continue;

        const juce::Point<int> here(row, i);

        for (const auto& s : selections)
        {
            if (s.isSingular() || !Selection::isBefore(s.getStart(), here) || !Selection::isBefore(here, s.getEnd()))
                continue;

            const auto rects = getBoundsOnRow(row, {i, i + 1}, GlyphArrangementArray::afterLastCharacter);

            if (!rects.isEmpty())
            {
                const auto r = rects.getRectangle(0);

                if (c == ' ')
                    g.fillRect(r.getX() + (r.getWidth() - 2.0f) * 0.5f, r.getY() + (r.getHeight() - 2.0f) * 0.5f, 2.0f,
                               2.0f);
                else
                    g.fillRect(r.getX() + 1.0f, r.getY() + (r.getHeight() - 1.0f) * 0.5f, r.getWidth() - 2.0f, 1.0f);
            }

            // One mark is enough: a second selection over the same character would draw it twice
            // and brighter.
            break;
        }
    }
}

juce::GlyphArrangement TextDocument::getGlyphsForRowNumber(int row) const
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font.withHeight(12.0f), juce::String(row + 1), 8.0f,
                         getVerticalPosition(row, Metric::baseline));
    return glyphs;
}

//==============================================================================
// navigation

juce::juce_wchar TextDocument::getCharacterBefore(juce::Point<int> p) const
{
    resetRememberedColumn();

    if (p.y > 0)
        return getCharacter({p.x, p.y - 1});

    if (p.x > 0)
        return '\n';

    // Nothing comes before (0, 0). The character there is given instead, and the loops going back
    // end because their step fails.
    return getCharacter(p);
}

// For steps by column, this is the character the next step would pass over: the one at p going
// forward, the one before it going back.
juce::juce_wchar TextDocument::read(juce::Point<int> p, Direction direction) const
{
    if (direction == Direction::forwardRow || direction == Direction::forwardCol)
        return getCharacter(p);

    return getCharacterBefore(p);
}

bool TextDocument::step(juce::Point<int>& p, Direction direction) const
{
    switch (direction)
    {
    case Direction::forwardRow:
        return rowStep(p, true);
    case Direction::backwardRow:
        return rowStep(p, false);
    case Direction::forwardCol:
        return navigateLeftRight(p, true);
    case Direction::backwardCol:
        return navigateLeftRight(p, false);
    }

    return false;
}

// Walks over row ends: in a row of 3 characters, right from (0, 3) gives (1, 0), and left leads
// back. Going right ends at (rows, 0), going left at (0, 0).
bool TextDocument::navigateLeftRight(juce::Point<int>& p, bool right) const
{
    resetRememberedColumn();

    if (right)
    {
        if (p.y < getNumColumns(p.x))
            ++p.y;
        else if (p.x < getNumRows())
            p = {p.x + 1, 0};
        else
            return false;

        return true;
    }

    if (p.y >= 1)
        --p.y;
    else if (p.x >= 1)
        p = {p.x - 1, getNumColumns(p.x - 1)};
    else
        return false;

    return true;
}

bool TextDocument::navigateUpDown(juce::Point<int>& p, bool down) const
{
    bool insideRow = false;
    return upDown(p, down, insideRow);
}

// Inside a wrapped row it moves by sub line, found by hit testing one line above or below. It
// reports that in movedInsideRow, because rowStep() could not otherwise tell such a move from no
// move at all: p.x stays the same in both.
bool TextDocument::upDown(juce::Point<int>& p, bool down, bool& movedInsideRow) const
{
    movedInsideRow = false;
    const int rows = getNumRows();
    const bool wrapped = getNumLinesForRow(p.x) > 1;
    const bool atEdge = down ? p.x >= rows - 1 : p.x <= 0;
    const auto H = getRowHeight();

    if (!wrapped && atEdge)
        return false;

    if (wrapped)
    {
        const auto r = getGlyphBounds(p, GlyphArrangementArray::afterLastCharacter);
        const auto y = down ? r.getY() + H : r.getY() - H + r.getHeight();
        const auto q = findIndexNearestPosition({r.getX(), y});

        if (q.x == p.x && q.y < getNumColumns(p.x))
        {
            movedInsideRow = q != p;
            p = q;
            return true;
        }
    }

    // The first step of a run notes the visual column and later steps aim for it, so a caret at
    // column 10 that crosses a row of 4 characters is back at column 10 on the next long row. -1
    // means none is noted; sideways moves call resetRememberedColumn().
    if (rememberedColumn == -1)
        rememberedColumn = getColumnIndexAccountingTabs(p);
    else
        p.y = rememberedColumn;

    // Going up into a wrapped row should end on its last sub line, which is found by hit testing
    // just above the current row.
    if (!down && p.x > 0 && getNumLinesForRow(p.x - 1) > 1)
    {
        const auto r = getGlyphBounds(p, GlyphArrangementArray::afterLastCharacter);
        p = findIndexNearestPosition(
            {(float)rememberedColumn * lines.characterRectangle.getWidth() + leftMargin, r.getY() - H + r.getHeight()});
        return true;
    }

    p.x = juce::jlimit(0, juce::jmax(0, rows - 1), p.x + (down ? 1 : -1));
    const auto text = getLine(p.x);
    p.y = juce::jmin(text.length(), p.y);

    for (int i = 0; i <= text.length(); ++i)
    {
        if (GlyphArrangementArray::getVisualColumn(text, i) >= rememberedColumn)
        {
            p.y = i;
            break;
        }
    }

    return true;
}

bool TextDocument::rowStep(juce::Point<int>& p, bool down) const
{
    const int startRow = p.x;
    bool insideRow = false;

    if (!upDown(p, down, insideRow))
        return false;

    if (insideRow)
        return true;

    // A wrapped first or last row can leave p in its row without counting as a move inside it;
    // that is no step.
    if (p.x == startRow)
        return false;

    // hidden rows are passed over; a hidden first or last row stops the step
    while (isRowHidden(p.x))
    {
        const int row = p.x;

        if (!upDown(p, down, insideRow) || (p.x == row && !insideRow))
            return false;
    }

    return true;
}

int TextDocument::getColumnIndexAccountingTabs(juce::Point<int> p) const
{
    if (getNumLinesForRow(p.x) <= 1)
    {
        const auto text = getLine(p.x);

        if (text.length() < p.y)
            return text.length();

        return GlyphArrangementArray::getVisualColumn(text, juce::jmax(0, p.y));
    }

    // In a wrapped row the column is counted from the start of its sub line, not from the start of
    // the row.
    const auto w = lines.characterRectangle.getWidth();
    const auto rects = getBoundsOnRow(p.x, {p.y, p.y + 1}, GlyphArrangementArray::afterLastCharacter);
    const auto x = rects.isEmpty() ? 0.0f : rects.getRectangle(0).getX();
    return w > 0.0f ? juce::roundToInt((x - leftMargin) / w) : 0;
}

void TextDocument::setColumnFromVisualColumn(juce::Point<int>& p, int visualColumn) const
{
    const auto text = getLine(p.x);

    for (int i = 0; i <= text.length(); ++i)
    {
        if (GlyphArrangementArray::getVisualColumn(text, i) >= visualColumn)
        {
            p.y = i;
            return;
        }
    }

    p.y = text.length();
}

void TextDocument::navigate(juce::Point<int>& p, Target target, Direction direction) const
{
    // every loop ends where a step fails; the budget also ends loops that could circle
    int budget = doc.getNumCharacters() + 4 * getNumRows() + 64;
    const auto advance = [&]
    {
        if (--budget < 0)
            return false;

        return step(p, direction);
    };
    const auto readHere = [&] { return read(p, direction); };
    // The stop character is not passed over: going forward p ends in front of it, going back right
    // behind it.
    const auto advanceUntil = [&](const char* stops)
    {
        while (!isOneOf(readHere(), stops))
            if (!advance())
                break;
    };
    const bool forward = direction == Direction::forwardRow || direction == Direction::forwardCol;

    switch (target)
    {
    case Target::whitespace:
        // A row end reads as a line feed, which is whitespace, so steps by column do not run on
        // into another row.
        while (!isWhitespace(readHere()))
            if (!advance())
                break;
        break;
    case Target::punctuation:
        advanceUntil("{}<>()[],.;:");
        break;
    case Target::character:
        advance();
        break;
    case Target::subword:
        while (isLetterOrDigit(readHere()) || readHere() == '_')
            if (!advance())
                break;
        break;
    case Target::dottedIdentifier:
        while (isLetterOrDigit(readHere()) || isOneOf(readHere(), "_."))
            if (!advance())
                break;
        break;
    case Target::spaceRun:
        while (isWhitespace(readHere()))
            if (!advance())
                break;
        break;
    case Target::expression:
        // Brackets are passed together with what they hold, up to the nearest opening one, which
        // suits going back: from the end of "foo(a).bar" it reaches the "f". "::" is passed, while
        // a single colon stops.
        for (;;)
        {
            const auto c = readHere();

            if (isOneOf(c, "\t\n (+,-;<=?{}"))
                break;

            if (c == ')')
                advanceUntil("\n;(");
            else if (c == ']')
                advanceUntil("\n;[");
            else if (c == '>')
                advanceUntil("\n;<");
            else if (c == ':' && (read({p.x, p.y - 1}, direction) != ':' || !advance()))
                break;

            if (!advance())
                break;
        }
        break;
    case Target::word:
    {
        // Once a step leaves row r0, the loops below stop. Back from the end of "foo bar", p runs
        // to column 3, the space before "bar", and is then set to 4; forward from 0 it ends at 3,
        // behind "foo".
        const int r0 = p.x;
        const auto before = [&] { return getCharacter({p.x, p.y - 1}); };

        if (!forward && before() == ';')
            advance();

        for (;;)
        {
            // Opening brackets in front and closing ones behind are stepped over first, so they do
            // not hold the caret up.
            const bool bracket = forward ? isOneOf(getCharacter(p), "([{\"") : isOneOf(before(), ")]}\"");

            if (!bracket || !advance())
                break;

            if (p.x != r0)
                return;
        }

        advance();

        while (isWhitespace(getCharacter(p)) && p.x == r0)
            if (!advance())
                break;

        bool crossed = false;

        while (isLetterOrDigit(getCharacter(p)) && p.x == r0)
        {
            if (!advance())
                break;

            crossed = true;
        }

        if (!forward)
        {
            while (isWhitespace(getCharacter(p)) && p.x == r0)
                if (!navigateLeftRight(p, true))
                    break;

            // Going back, the run ended one character too far, as on the dot in "a.foo"; one step
            // right puts p at the first letter.
            if (crossed && !isLetterOrDigit(getCharacter(p)))
                navigateLeftRight(p, true);
        }
        break;
    }
    case Target::firstNonWhitespace:
        navigateFirstNonWhitespace(p, direction);
        break;
    case Target::subLineStart:
    {
        if (getNumLinesForRow(p.x) <= 1)
        {
            navigateFirstNonWhitespace(p, direction);
            break;
        }

        const auto y = getGlyphBounds(p, GlyphArrangementArray::lastCharacter).getY();

        // Steps back until the box lies at another height, which is one step too far, so one step
        // right returns to the first character of the sub line.
        while (--budget >= 0 && navigateLeftRight(p, false))
        {
            if (getGlyphBounds(p, GlyphArrangementArray::lastCharacter).getY() != y)
            {
                navigateLeftRight(p, true);
                break;
            }
        }
        break;
    }
    case Target::tokenRun:
    {
        const int t = lines.getToken(p.x, p.y, -1);

        // Empty rows hold no token and are passed over instead of ending the run.
        while (getNumColumns(p.x) == 0 || lines.getToken(p.x, p.y, -1) == t)
            if (!advance())
                break;
        break;
    }
    case Target::line:
        advanceUntil("\n");
        break;
    case Target::subLine:
    {
        if (getNumLinesForRow(p.x) <= 1)
        {
            advanceUntil("\n");
            break;
        }

        const auto y = getGlyphBounds(p, GlyphArrangementArray::lastCharacter).getY();

        while (readHere() != '\n' && advance())
        {
            if (getGlyphBounds(p, GlyphArrangementArray::afterLastCharacter).getY() > y)
            {
                p.y = juce::jmax(0, p.y - 1);
                break;
            }
        }
        break;
    }
    case Target::paragraph:
        while (getNumColumns(p.x) != 0)
            if (!advance())
                break;
        break;
    case Target::none:
        break;
    case Target::document:
        if (forward)
        {
            const int last = juce::jmax(0, getNumRows() - 1);
            p = {last, getNumColumns(last)};
        }
        else
        {
            p = {0, 0};
        }
        break;
    }
}

void TextDocument::navigateFirstNonWhitespace(juce::Point<int>& p, Direction direction) const
{
    // Going back aims at the first character behind the indent: from column 7 of a row with 4
    // spaces and "foo", p ends at 4. From column 4 only spaces are passed and p stays at column 0,
    // so a second call goes on to the row's start.
    int budget = doc.getNumCharacters() + 4 * getNumRows() + 64;

    if (direction == Direction::forwardCol)
    {
        while (--budget >= 0 && isWhitespace(read(p, direction)))
            if (!navigateLeftRight(p, true))
                break;

        return;
    }

    if (p.y != 0 && getCharacterBefore(p) == '\n' && direction == Direction::backwardCol)
        navigateLeftRight(p, false);

    bool sawText = false;

    // the character each step passes over: the one right before the start counts too
    while (--budget >= 0 && getCharacterBefore(p) != '\n')
    {
        sawText = sawText || !isWhitespace(getCharacterBefore(p));

        if (!navigateLeftRight(p, false))
            break;
    }

    if (sawText)
    {
        // From the row's start the indent is crossed again. The check looks at the character
        // before p, so p ends one past the first letter and has to step back.
        while (--budget >= 0 && isWhitespace(getCharacterBefore(p)))
            if (!navigateLeftRight(p, true))
                break;

        navigateLeftRight(p, false);
    }
}

// Moves the selections directly, with no undo step. Moving only the head keeps the anchor and so
// changes the extent; moving both leaves a plain caret.
void TextDocument::navigateSelections(Target target, Direction direction, SelectionPart part)
{
    for (auto& s : selections)
    {
        if (part == SelectionPart::tail)
        {
            navigate(s.tail, target, direction);
        }
        else
        {
            navigate(s.head, target, direction);

            if (part == SelectionPart::both)
                s.tail = s.head;
        }
    }

    sendSelectionChangeMessage();
}

bool TextDocument::jumpToLine(int lineNumber, bool justScroll)
{
    if (lineNumber < 0)
        return false;

    const int d = displayedLineRange.getLength();

    if (justScroll)
    {
        setDisplayedLineRange({lineNumber - d / 2, lineNumber - d / 2 + d});
        return true;
    }

    // For the caret the line number counts from 1: the step back from (5, 0) goes to the end of
    // row 4, and the next call to its first character behind any indent.
    juce::Point<int> p(lineNumber, 0);
    navigate(p, Target::character, Direction::backwardCol);
    navigate(p, Target::firstNonWhitespace, Direction::backwardCol);

    const int start = lineNumber - (d / 2 + 4);
    setDisplayedLineRange({start, start + d});
    resetRememberedColumn();
    undoManager->perform(new SelectionAction(*this, {Selection(p)}));
    return true;
}

//==============================================================================

void TextDocument::lineRangeChanged(juce::Range<int> r, bool linesAdded)
{
    const int a = r.getStart();
    const int b = r.getEnd();
    const int n = b - a;

    // For {3, 6} three rows go, and the row that moves up to 3 is read again from the code
    // document. An empty range stands for a change within row a, which is read again further down.
    if (!linesAdded)
    {
        invalidate({a, a + juce::jmax(1, n)});

        if (n > 0)
        {
            lines.removeRange(a, n);
            lines.set(a, doc.getLine(a));
        }
    }

    if (linesAdded || n <= 0)
    {
        lines.set(a, doc.getLine(a));

        // Row a already exists and was read again above; only the lines after it are new rows.
        for (int u = a + 1; u < b; ++u)
            lines.insert(u, doc.getLine(u));

        if (linesAdded && b > doc.getNumLines())
            lines.set(b, {});
    }

    // a code document emptied of all text has no lines at all
    if (doc.getNumLines() == 0)
        lines.clear();

    cachedBounds = {};
}

void TextDocument::codeChanged(bool inserted, int startIndex, int endIndex)
{
    if (selections.size() == 1)
    {
        // A single selection follows the edit and becomes a plain caret: behind inserted text, or
        // at the place where text was removed.
        selections.set(0, Selection(juce::CodeDocument::Position(doc, inserted ? endIndex : startIndex)));
        resetRememberedColumn();
        sendSelectionChangeMessage();
    }
    else if (!applyingTransaction && clampSelections())
    {
        // an outside change (an undo in the code document) does not move the carets: keep them inside
        sendSelectionChangeMessage();
    }
}

void TextDocument::foldStateChanged(FoldableLineRange::WeakPtr)
{
    rebuildRowPositions();
}

} // namespace mcl

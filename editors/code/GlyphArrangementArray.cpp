/*
 * Keeps one laid-out entry per line of text: its glyphs, one token per character and the lengths
 * of its wrapped sub-lines. set(), insert() and removeRange() change the list and widen a pending
 * range of changed rows, which takeChanges() hands out and resets. rebuild() measures an entry; a
 * line that fits defers its glyphs to ensureGlyphs(), while a wrapped one builds them at once,
 * since its sub-lines come from the glyph positions. With caching on, an entry keeps its layout
 * until invalidate() marks it. In a position, x is the sub-line and y the column.
 */
#include "editors/code/GlyphArrangementArray.h"

namespace mcl
{

GlyphArrangementArray::Entry::Entry(const juce::String& lineText, int width)
    : text(lineText), numCharacters(lineText.length()), wrapWidth(width)
{
}

juce::Point<int> GlyphArrangementArray::Entry::getPositionInLine(int column, int mode) const
{
    if (!wrapped)
        return {0, getVisualColumn(text, juce::jmax(0, column))};

    if (charactersPerSubLine.isEmpty())
        return {};

    if (juce::isPositiveAndBelow(column, positions.size()))
        return positions[column];

    const int last = charactersPerSubLine.size() - 1;
    const int lastLength = charactersPerSubLine[last];

    // The column has no glyph of its own. With sub-lines of 10 and 4 characters, nextLine gives
    // {2, 0}, lastCharacter {1, 3} and afterLastCharacter {1, 4}, unless a tab precedes the
    // column.
    switch (mode)
    {
    case nextLine:
        return {charactersPerSubLine.size(), 0};
    case lastCharacter:
        return {last, juce::jmax(0, lastLength - 1)};
    case afterLastCharacter:
    {
        const int before = juce::jmin(column, text.length()) - 1;
        const bool afterTab = text.isNotEmpty() && before >= 0 && text[before] == '\t';
        return {last, afterTab ? toNextTabStop(lastLength) : lastLength};
    }
    case origin:
        return {};
    default:
        break;
    }

    if (juce::isPositiveAndBelow(column, text.length()))
    {
        int c = column;

        for (int s = 0; s < charactersPerSubLine.size(); ++s)
        {
            if (c < charactersPerSubLine[s])
                return {s, c};

            c -= charactersPerSubLine[s];
        }
    }

    return {last, lastLength};
}

juce::Array<juce::Line<float>> GlyphArrangementArray::Entry::getUnderlines(juce::Range<int> columns,
                                                                           bool isSingular) const
{
    const auto w = characterRectangle.getWidth();
    const auto x0 = characterRectangle.getX();
    const auto y0 = characterRectangle.getY();
    const auto h = characterRectangle.getHeight();

    if (text.isEmpty() && !isSingular)
        return {juce::Line<float>(0.0f, 0.0f, (w + x0) * 0.5f, 0.0f)};

    if (!wrapped)
    {
        const auto a = (float)getVisualColumn(text, columns.getStart()) * w;
        const auto b = (float)getVisualColumn(text, columns.getEnd()) * w;
        return {juce::Line<float>(a, 0.0f, b, 0.0f)};
    }

    // per sub-line the leftmost and rightmost covered column
    juce::Array<juce::Range<float>> spans;
    juce::Array<int> subLines;

    // Each column widens the span of its sub-line to take in a full character. With 10-pixel
    // characters, x0 at 0 and a wrap after 10 columns, columns 8 to 11 give 80 to 100 on the first
    // sub-line and 0 to 20 on the second.
    for (int c = columns.getStart(); c < columns.getEnd(); ++c)
    {
        const auto p = getPositionInLine(c, afterLastCharacter);
        const auto x = (float)p.y * w + x0;
        const int index = subLines.indexOf(p.x);

        if (index < 0)
        {
            subLines.add(p.x);
            spans.add({x, x + w});
        }
        else
        {
            spans.getReference(index) = spans[index].getUnionWith({x, x + w});
        }
    }

    juce::Array<juce::Line<float>> result;

    for (int i = 0; i < subLines.size(); ++i)
    {
        const auto y = (float)subLines[i] * h + y0;
        result.add({spans[i].getStart(), y, spans[i].getEnd(), y});
    }

    return result;
}

//==============================================================================

int GlyphArrangementArray::getVisualColumn(const juce::String& text, int column)
{
    // v is the visual column, i the characters read. A tab jumps to the next multiple of 4, so
    // from v = 5 it gives 8.
    int v = 0, i = 0;

    for (auto p = text.getCharPointer(); i < column && !p.isEmpty(); ++i)
    {
        if (p.getAndAdvance() == '\t')
            v = v - v % 4 + 4;
        else
            ++v;
    }

    // Columns past the end of the text count one each: column 5 of "ab" gives 2 + 3 = 5.
    return v + juce::jmax(0, column - i);
}

juce::String GlyphArrangementArray::withoutLineBreaks(const juce::String& text)
{
    return text.containsAnyOf("\r\n") ? text.removeCharacters("\r\n") : text;
}

void GlyphArrangementArray::clear()
{
    entries.clear();
    markChanged(0, INT_MAX, true);
}

void GlyphArrangementArray::set(int index, const juce::String& text)
{
    if (index < 0)
        return;

    auto* e = new Entry(withoutLineBreaks(text), maxLineWidth);

    // An index at or past the end appends, whatever the gap: set(7) on 3 entries fills row 3.
    if (index < entries.size())
    {
        entries.set(index, e);
        markChanged(index, index, false);
    }
    else
    {
        entries.add(e);
        markChanged(entries.size() - 1, INT_MAX, true);
    }

    rebuild(*e);
}

void GlyphArrangementArray::insert(int index, const juce::String& text)
{
    auto* e = new Entry(withoutLineBreaks(text), maxLineWidth);

    const int at = juce::isPositiveAndBelow(index, entries.size()) ? index : entries.size();
    entries.insert(at, e);
    markChanged(at, INT_MAX, true);
    rebuild(*e);
}

void GlyphArrangementArray::removeRange(int start, int count)
{
    start = juce::jlimit(0, entries.size(), start);
    count = juce::jlimit(0, entries.size() - start, count);

    if (count > 0)
    {
        entries.removeRange(start, count);
        markChanged(start, INT_MAX, true);
    }
}

void GlyphArrangementArray::ensureValid(int index) const
{
    if (auto* e = entries.getObjectPointer(index); e != nullptr && e->dirty)
        rebuild(*e);
}

void GlyphArrangementArray::ensureGlyphs(int index) const
{
    ensureValid(index);

    if (auto* e = entries.getObjectPointer(index); e != nullptr && !e->glyphsBuilt)
    {
        e->glyphs.addLineOfText(font, e->text, 0.0f, 0.0f);
        e->glyphsWithSpace.addLineOfText(font, e->text, 0.0f, 0.0f);
        e->glyphsBuilt = true;
    }
}

void GlyphArrangementArray::invalidate(juce::Range<int> rows)
{
    int first = 0, last = entries.size() - 1;

    // An empty range means the whole list. The end row is included: {2, 4} marks rows 2, 3 and 4.
    if (!rows.isEmpty())
    {
        first = juce::jmax(0, rows.getStart());
        last = juce::jmin(last, rows.getEnd());
    }

    for (int i = first; i <= last; ++i)
    {
        auto* e = entries.getObjectPointerUnchecked(i);
        e->dirty = true;
        e->tokensDirty = true;
    }

    markChanged(first, last, false);

    // without caching every entry is dirty again after each rebuild
    if (!cacheGlyphArrangement)
        first = 0, last = entries.size() - 1;

    for (int i = first; i <= last; ++i)
        ensureValid(i);
}

void GlyphArrangementArray::clearTokens(int index)
{
    if (auto* e = entries.getObjectPointer(index))
    {
        ensureValid(index);
        e->tokens.fill(0);
    }
}

void GlyphArrangementArray::applyTokens(int index, Selection zone)
{
    auto* e = entries.getObjectPointer(index);

    if (e == nullptr)
        return;

    ensureValid(index);

    const auto s = zone.getStart();
    const auto end = zone.getEnd();

    if (index < s.x || index > end.x)
        return;

    const int n = e->tokens.size();
    juce::Range<int> columns;

    // x is the row and y the column, with the end column excluded. For a zone from {2, 5} to {4,
    // 3}, row 2 takes columns 5 to its end, row 3 the whole line and row 4 columns 0 to 2.
    if (index == s.x)
        columns = {s.y, end.x == index ? juce::jmax(s.y, end.y) : juce::jmax(s.y, n)};
    else
        columns = {0, end.x == index ? juce::jmax(0, end.y) : juce::jmax(0, n)};

    for (int c = juce::jmax(0, columns.getStart()); c < juce::jmin(n, columns.getEnd()); ++c)
        e->tokens.set(c, zone.token);

    e->tokensDirty = false;
}

int GlyphArrangementArray::getToken(int row, int column, int defaultValue) const
{
    auto* e = entries.getObjectPointer(row);

    if (e == nullptr)
        return defaultValue;

    // defaultValue stands for a missing row only; a column outside the line gives 0.
    return juce::isPositiveAndBelow(column, e->tokens.size()) ? e->tokens[column] : 0;
}

juce::GlyphArrangement GlyphArrangementArray::getGlyphs(int index, bool withTrailingSpace) const
{
    ensureGlyphs(index);

    if (auto* e = entries.getObjectPointer(index))
        return withTrailingSpace ? e->glyphsWithSpace : e->glyphs;

    return {};
}

GlyphArrangementArray::Changes GlyphArrangementArray::takeChanges() noexcept
{
    const auto taken = changes;
    changes = {};
    return taken;
}

void GlyphArrangementArray::markChanged(int first, int last, bool rowsMoved) noexcept
{
    // Ranges merge until taken: a pending 5 to 5 and an insert at 2 give 2 to INT_MAX with
    // rowsMoved set.
    changes.first = juce::jmin(changes.first, juce::jmax(0, first));
    changes.last = juce::jmax(changes.last, last);
    changes.rowsMoved = changes.rowsMoved || rowsMoved;
}

void GlyphArrangementArray::rebuild(Entry& e) const
{
    // Resizing keeps the token values already there, so a new layout doesn't lose them.
    e.tokens.resize(e.text.length());
    e.glyphs.clear();
    e.glyphsWithSpace.clear();
    e.charactersPerSubLine.clearQuick();
    e.characterRectangle = characterRectangle;

    const int visualLength = getVisualColumn(e.text, e.text.length());
    const auto charWidth = characterRectangle.getWidth();
    // A maxLineWidth of -1 or a zero character width turns wrapping off, which also avoids a
    // division by zero. Width 100 with characters 7 wide gives 14 per sub-line: a line of 14
    // visual columns stays whole, one of 15 wraps.
    const bool canWrap = maxLineWidth != -1 && charWidth > 0.0f;
    const int perSubLine = canWrap ? juce::roundToInt((float)maxLineWidth / charWidth) : 0;

    if (!canWrap || visualLength <= perSubLine)
    {
        e.wrapped = false;
        e.charactersPerSubLine.add(visualLength);
        e.glyphsBuilt = false;
    }
    else
    {
        e.wrapped = true;
        const auto width = (float)maxLineWidth;
        e.glyphs.addJustifiedText(font, e.text, 0.0f, 0.0f, width, juce::Justification::centredLeft, 0.0f);
        e.glyphsWithSpace.addJustifiedText(font, e.text + " ", 0.0f, 0.0f, width, juce::Justification::centredLeft,
                                           0.0f);
        e.positions.clearQuick();

        const auto fontHeight = font.getHeight();
        const auto origin = e.glyphsWithSpace.getNumGlyphs() > 0
                                ? e.glyphsWithSpace.getGlyph(0).getBounds().getTopLeft()
                                : juce::Point<float>();

        for (int i = 0; i < e.glyphs.getNumGlyphs(); ++i)
        {
            // Rounding to whole cells needs characters of equal width. With a font height of 16
            // and characters 8 wide, an offset of 24 across and 32 down gives {2, 3}.
            const auto d = e.glyphs.getGlyph(i).getBounds().getTopLeft() - origin;
            e.positions.add({juce::roundToInt(d.y / fontHeight), juce::roundToInt(d.x / charWidth)});
        }

        for (const auto& p : e.positions)
        {
            // The length of a sub-line is its highest column plus one: {0, 0}, {0, 1}, {1, 0} give
            // 2 and 1. A new sub-line is appended, so the glyphs must come in sub-line order.
            if (p.x < e.charactersPerSubLine.size())
                e.charactersPerSubLine.set(p.x, juce::jmax(e.charactersPerSubLine[p.x], p.y + 1));
            else
                e.charactersPerSubLine.add(p.y + 1);
        }

        // A line without glyphs still counts as one sub-line, so its height is one row and not
        // zero.
        if (e.charactersPerSubLine.isEmpty())
            e.charactersPerSubLine.add(0);

        e.glyphsBuilt = true;
    }

    // With caching off the entry stays dirty, and ensureValid() lays it out again at each call.
    e.dirty = !cacheGlyphArrangement;
    e.height = font.getHeight() * (float)e.charactersPerSubLine.size();
}

} // namespace mcl

#pragma once

#include "editors/code/Selection.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <climits>

namespace mcl
{

/** The line cache of a text document: per line its text without line
    breaks, its glyphs, token numbers and wrap layout. Glyphs of unwrapped
    lines are made when first needed.
*/
class GlyphArrangementArray
{
public:
    /** Where a column past the end of a wrapped line is placed. */
    enum OutOfBoundsMode
    {
        nextLine = 0,
        lastCharacter,
        afterLastCharacter,
        origin
    };

    struct Entry : public juce::ReferenceCountedObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<Entry>;

        Entry(const juce::String& lineText, int wrapWidth);

        /** (sub-line, visual column) of the column. */
        juce::Point<int> getPositionInLine(int column, int mode) const;

        /** Underline segments of the columns, relative to the line's origin. */
        juce::Array<juce::Line<float>> getUnderlines(juce::Range<int> columns, bool isSingular) const;

        /** The number of characters plus the line break. */
        int length() const { return text.length() + 1; }

        int getNumSubLines() const { return charactersPerSubLine.size(); }

        juce::String text;
        int numCharacters = 0; // of text, counted once
        juce::GlyphArrangement glyphsWithSpace;
        juce::GlyphArrangement glyphs;
        juce::Array<int> tokens;
        bool dirty = true;
        bool tokensDirty = true;
        bool wrapped = false;
        juce::Array<juce::Point<int>> positions;
        bool glyphsBuilt = false;
        juce::Rectangle<float> characterRectangle;
        juce::Array<int> charactersPerSubLine;
        float height = 0.0f;
        int wrapWidth = -1;
    };

    /** The visual column of a character index: tabs go to the next multiple
        of 4; an index past the end counts one column per missing character. */
    static int getVisualColumn(const juce::String& text, int column);

    /** v itself on a tab stop, else the next tab stop. */
    static int toNextTabStop(int visualColumn)
    {
        return visualColumn % 4 == 0 ? visualColumn : visualColumn - visualColumn % 4 + 4;
    }

    int size() const noexcept { return entries.size(); }
    void clear();
    bool isWrapping() const noexcept { return maxLineWidth != -1; }

    /** Replaces the entry (appends at or past the end) and brings it up to date. */
    void set(int index, const juce::String& text);

    /** Inserts a new entry before index (appends at or past the end), up to date. */
    void insert(int index, const juce::String& text);

    void removeRange(int start, int count);

    /** Brings one entry up to date when it is dirty. */
    void ensureValid(int index) const;

    /** Makes an unwrapped entry's glyphs when they do not exist yet. */
    void ensureGlyphs(int index) const;

    /** Marks rows [start, end] (all for an empty range) dirty and brings them up to date. */
    void invalidate(juce::Range<int> rows);

    void clearTokens(int index);
    void applyTokens(int index, Selection zone);
    int getToken(int row, int column, int defaultValue) const;

    /** The entry, or null outside the cache. */
    Entry* getEntry(int index) const { return entries.getObjectPointer(index); }

    /** The row's glyphs (with the trailing space of a wrapped line when asked). */
    juce::GlyphArrangement getGlyphs(int index, bool withTrailingSpace) const;

    /** The entries changed since the last takeChanges(): rows first to last
        (inclusive) were replaced or rebuilt; rowsMoved when rows came or went,
        so every row from first on may have moved. */
    struct Changes
    {
        int first = INT_MAX;
        int last = -1;
        bool rowsMoved = false;
    };

    Changes takeChanges() noexcept;
    void markChanged(int first, int last, bool rowsMoved) noexcept;

    juce::ReferenceCountedArray<Entry> entries;
    juce::Rectangle<float> characterRectangle;
    int maxLineWidth = -1;
    juce::Font font;
    bool cacheGlyphArrangement = true;

private:
    static juce::String withoutLineBreaks(const juce::String& text);
    void rebuild(Entry& e) const;

    Changes changes{0, INT_MAX, true};
};

} // namespace mcl

#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

namespace mcl
{

class TextDocument;

/** One selection of the code editor: a caret (head) and an anchor (tail).
    Positions are (row, column) points: x is the line of the code document,
    y the character index in that line (a tab counts as one character).
*/
struct Selection
{
    /** Told about changes of a document's selections and displayed rows. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void selectionChanged() = 0;
        virtual void displayedLineRangeChanged(juce::Range<int>) {}

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(Listener)
    };

    Selection() = default;
    explicit Selection(juce::Point<int> position) : head(position), tail(position) {}
    Selection(juce::Point<int> h, juce::Point<int> t) : head(h), tail(t) {}
    Selection(int headRow, int headCol, int tailRow, int tailCol) : head(headRow, headCol), tail(tailRow, tailCol) {}

    /** head and tail from two character indices of the document. */
    Selection(const juce::CodeDocument& doc, int headIndex, int tailIndex);
    explicit Selection(juce::CodeDocument::Position position);
    Selection(juce::CodeDocument::Position h, juce::CodeDocument::Position t);

    /** The extent the text takes from (0, 0): tail after its last line break.
        A line feed, a carriage return followed by a line feed and a lone
        carriage return each count as one break, as in the code document. */
    explicit Selection(const juce::String& text);

    bool operator==(const Selection& other) const { return head == other.head && tail == other.tail; }
    bool operator!=(const Selection& other) const { return !(*this == other); }
    bool operator<(const Selection& other) const;

    static bool isBefore(juce::Point<int> a, juce::Point<int> b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }

    juce::Point<int> getStart() const { return isBefore(tail, head) ? tail : head; }
    juce::Point<int> getEnd() const { return isBefore(tail, head) ? head : tail; }

    bool isSingular() const { return head == tail; }
    bool isOriented() const { return !isBefore(tail, head); }
    Selection oriented() const { return isOriented() ? *this : swapped(); }
    Selection swapped() const;

    bool isSingleLine() const { return head.x == tail.x; }
    bool intersectsRow(int row) const { return getStart().x <= row && row <= getEnd().x; }
    bool contains(juce::Point<int> position) const;

    /** The columns covered on the row, (0, 0) outside the selection. */
    juce::Range<int> getColumnRangeOnRow(int row, int rowLength) const;

    /** Extended to whole rows, keeping the orientation. */
    Selection horizontallyMaximized(const TextDocument& document) const;

    juce::CodeDocument::Position toCodePosition(const juce::CodeDocument& doc, bool useHead) const;

    /** "(hr, hc) - (tr, tc)". */
    juce::String toString() const;

    Selection withToken(int newToken) const;

    /** Moved so that its start is at p, keeping its shape. */
    Selection startingFrom(juce::Point<int> p) const;

    /** The extent of text placed at this selection's start, oriented like this one. */
    Selection measuring(const juce::String& text) const;

    /** Both ends adjusted for the removal of the text of removed. */
    Selection pullBy(const Selection& removed) const;

    /** Both ends adjusted for text that appeared over inserted. */
    Selection pushBy(const Selection& inserted) const;

    /** p after the text of removed disappeared; a position inside it goes to its start. */
    static juce::Point<int> pull(juce::Point<int> p, const Selection& removed);

    /** p after the text of inserted appeared at its start. */
    static juce::Point<int> push(juce::Point<int> p, const Selection& inserted);

    juce::Point<int> head; // the caret
    juce::Point<int> tail; // the anchor
    int token = 0;
};

} // namespace mcl

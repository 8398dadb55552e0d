/*
 * Orders, moves and measures selections as (row, column) pairs. pull() and push() are the core:
 * they work out where a position goes when text before it disappears or appears. startingFrom(),
 * and measuring() through it, move a selection by pulling it back to (0, 0) and pushing it out
 * again.
 */
#include "editors/code/Selection.h"

#include "editors/code/TextDocument.h"

namespace mcl
{

namespace
{

juce::Point<int> positionOf(const juce::CodeDocument& doc, int characterIndex)
{
    const juce::CodeDocument::Position p(doc, characterIndex);
    return {p.getLineNumber(), p.getIndexInLine()};
}

} // namespace

Selection::Selection(const juce::CodeDocument& doc, int headIndex, int tailIndex)
    : head(positionOf(doc, headIndex)), tail(positionOf(doc, tailIndex))
{
}

Selection::Selection(juce::CodeDocument::Position position)
    : head(position.getLineNumber(), position.getIndexInLine()), tail(head)
{
}

Selection::Selection(juce::CodeDocument::Position h, juce::CodeDocument::Position t)
    : head(h.getLineNumber(), h.getIndexInLine()), tail(t.getLineNumber(), t.getIndexInLine())
{
}

// head stays at (0, 0). "ab\r\ncd" has one break and two characters after it, so tail becomes (1,
// 2).
Selection::Selection(const juce::String& text)
{
    int breaks = 0, afterLastBreak = 0;

    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c == '\r' && *p == '\n')
            ++p;

        if (c == '\r' || c == '\n')
        {
            ++breaks;
            afterLastBreak = 0;
        }
        else
        {
            ++afterLastBreak;
        }
    }

    tail = {breaks, afterLastBreak};
}

bool Selection::operator<(const Selection& other) const
{
    // Only the starts count, so two selections with the same start rank as equal even if their
    // ends differ.
    return isBefore(getStart(), other.getStart());
}

Selection Selection::swapped() const
{
    Selection s(tail, head);
    // The constructor leaves token at 0, so it is carried over by hand.
    s.token = token;
    return s;
}

bool Selection::contains(juce::Point<int> position) const
{
    return !isSingular() && isBefore(getStart(), position) && isBefore(position, getEnd());
}

juce::Range<int> Selection::getColumnRangeOnRow(int row, int rowLength) const
{
    const auto s = getStart();
    const auto e = getEnd();

    if (row < s.x || row > e.x)
        return {};

    if (row == s.x)
        return {s.y, e.x == row ? juce::jmax(s.y, e.y) : juce::jmax(s.y, rowLength)};

    return {0, row == e.x ? juce::jmax(0, e.y) : juce::jmax(0, rowLength)};
}

Selection Selection::horizontallyMaximized(const TextDocument& document) const
{
    auto s = *this;

    if (isOriented())
    {
        s.head.y = 0;
        s.tail.y = document.getNumColumns(s.tail.x);
    }
    else
    {
        s.tail.y = 0;
        s.head.y = document.getNumColumns(s.head.x);
    }

    return s;
}

juce::CodeDocument::Position Selection::toCodePosition(const juce::CodeDocument& doc, bool useHead) const
{
    const auto p = useHead ? head : tail;
    return juce::CodeDocument::Position(doc, p.x, p.y);
}

juce::String Selection::toString() const
{
    return "(" + juce::String(head.x) + ", " + juce::String(head.y) + ") - (" + juce::String(tail.x) + ", " +
           juce::String(tail.y) + ")";
}

Selection Selection::withToken(int newToken) const
{
    auto s = *this;
    s.token = newToken;
    return s;
}

Selection Selection::startingFrom(juce::Point<int> p) const
{
    const auto start = getStart();
    // (2, 3) - (3, 1) moved to (5, 4) goes through (0, 0) - (1, 1) and ends as (5, 4) - (6, 1):
    // only columns on the first row shift.
    return pullBy(Selection({0, 0}, start)).pushBy(Selection({0, 0}, p));
}

Selection Selection::measuring(const juce::String& text) const
{
    const auto s = Selection(text).startingFrom(getStart());
    return isOriented() ? s : s.swapped();
}

Selection Selection::pullBy(const Selection& removed) const
{
    auto s = *this;
    s.head = pull(head, removed);
    s.tail = pull(tail, removed);
    return s;
}

Selection Selection::pushBy(const Selection& inserted) const
{
    auto s = *this;
    s.head = push(head, inserted);
    s.tail = push(tail, inserted);
    return s;
}

juce::Point<int> Selection::pull(juce::Point<int> p, const Selection& removed)
{
    const auto s = removed.getStart();
    const auto e = removed.getEnd();

    if (isBefore(p, s))
        return p;

    if (isBefore(p, e))
        return s;

    // The rest of the last removed row joins the first one: without (1, 2) - (2, 4), the position
    // (2, 6) becomes (1, 4), while (4, 6) only moves up to (3, 6).
    if (p.x == e.x)
        return {s.x, s.y + (p.y - e.y)};

    return {p.x - (e.x - s.x), p.y};
}

juce::Point<int> Selection::push(juce::Point<int> p, const Selection& inserted)
{
    const auto s = inserted.getStart();
    const auto e = inserted.getEnd();

    if (isBefore(p, s))
        return p;

    // A position right at the insertion point moves behind the new text. With (1, 2) - (2, 4)
    // inserted, (1, 2) becomes (2, 4) and (1, 5) becomes (2, 7).
    if (p.x == s.x)
        return {e.x, e.y + (p.y - s.y)};

    return {p.x + (e.x - s.x), p.y};
}

} // namespace mcl

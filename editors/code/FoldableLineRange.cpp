/*
 * Keeps foldable blocks as a tree of line ranges and answers which lines start, end, lie inside or
 * are hidden by a block. setRanges takes a new tree, prunes it, carries the fold flags over from
 * the old one and holds it twice: roots as the tree and all as a flat list with parents before
 * children, an order the queries rely on. A change of fold flags through the holder ends in
 * updateFoldState, which recomputes the line sets and tells the listeners.
 */
#include "editors/code/FoldableLineRange.h"

namespace mcl
{

namespace
{

void flattenInto(FoldableLineRange::List& out, const FoldableLineRange::List& ranges)
{
    for (auto* r : ranges)
    {
        out.add(r);
        flattenInto(out, r->children);
    }
}

} // namespace

FoldableLineRange::FoldableLineRange(const juce::CodeDocument& doc, juce::Range<int> lines, bool isFolded)
    : start(doc, lines.getStart(), 0), end(doc, lines.getEnd(), 0), folded(isFolded)
{
    // Maintained positions move with edits to the document, so the range keeps pointing at its
    // block until new ranges are set.
    start.setPositionMaintained(true);
    end.setPositionMaintained(true);
}

FoldableLineRange::~FoldableLineRange() = default;

juce::Range<int> FoldableLineRange::getLineRange() const
{
    const auto s = start.getLineNumber();
    return {s, juce::jmax(s, end.getLineNumber() + 1)};
}

bool FoldableLineRange::contains(const FoldableLineRange& other) const
{
    const auto mine = getLineRange();
    const auto theirs = other.getLineRange();
    return theirs.getStart() >= mine.getStart() && theirs.getEnd() <= mine.getEnd();
}

bool FoldableLineRange::isFolded() const
{
    // A range also counts as folded when an enclosing one is; the folded field alone holds the
    // range's own state.
    for (auto* r = this; r != nullptr; r = r->parent.get())
        if (r->folded)
            return true;

    return false;
}

// Visits a range before its children and stops at the first true from the predicate, which it
// passes back up.
bool FoldableLineRange::forEach(WeakPtr range, const std::function<bool(WeakPtr)>& predicate)
{
    if (range == nullptr)
        return false;

    if (predicate(range))
        return true;

    // a copy: the predicate may change the tree
    const auto children = range->children;

    for (auto* c : children)
        if (forEach(c, predicate))
            return true;

    return false;
}

std::pair<juce::String, int> FoldableLineRange::getBookmark() const
{
    juce::String text;

    for (juce::CodeDocument::Iterator it(start); !it.isEOF();)
    {
        const auto c = it.nextChar();

        if (c == '\n' || c == '\r')
            break;

        text << c;
    }

    // A heading line "## Filters" gives the text "Filters".
    return {text.trimCharactersAtStart("#").trim(), start.getLineNumber()};
}

//==============================================================================

FoldableLineRange::Holder::Holder(juce::CodeDocument& d) : doc(d) {}

FoldableLineRange::Holder::~Holder()
{
    // the ranges hold maintained positions of the code document
    clearList(all);
    clearList(roots);
}

void FoldableLineRange::Holder::setRanges(List newRoots)
{
    // Pruning comes before flattening, so one-line ranges reach neither list.
    checkList(newRoots, nullptr);

    List newAll;
    flattenInto(newAll, newRoots);

    roots.swapWith(newRoots);

    // Ranges are matched by start position. The old positions have followed the edits, so a folded
    // block stays folded even if text above it grew. This has to happen while all still holds the
    // old ranges.
    for (auto* old : all)
    {
        if (!old->folded)
            continue;

        for (auto* r : newAll)
        {
            if (r->start.getPosition() == old->start.getPosition())
            {
                r->folded = true;
                break;
            }
        }
    }

    all.swapWith(newAll);
    clearList(newAll);
    clearList(newRoots);

    // A copy, since a callback may add or remove listeners; the weak references let the loop skip
    // a listener deleted meanwhile.
    const auto copy = listeners;

    for (auto& l : copy)
        if (l.get() != nullptr)
            l->rootWasRebuilt(nullptr);

    updateFoldState(nullptr);
}

void FoldableLineRange::Holder::updateFoldState(WeakPtr changed)
{
    foldedLines.clear();
    dotBlockLines.clear();

    for (auto* r : all)
    {
        const auto s = r->start.getLineNumber();
        const auto e = r->end.getLineNumber();

        if (e <= s)
            continue;

        if (r->dotBlock)
            dotBlockLines.setRange(s + 1, e - s, true);

        // The first line stays visible: start 4 and end 9 set the five bits 5 to 9.
        if (r->folded)
            foldedLines.setRange(s + 1, e - s, true);
    }

    const auto copy = listeners;

    for (auto& l : copy)
        if (l.get() != nullptr)
            l->foldStateChanged(changed);
}

void FoldableLineRange::Holder::toggleFoldState(int line)
{
    if (auto r = getRangeStartingAt(line))
    {
        r->folded = !r->folded;
        updateFoldState(r);
    }
}

void FoldableLineRange::Holder::unfold(int line)
{
    // Enclosing ranges are opened too, as a single folded one would keep the line hidden.
    for (auto* r : all)
        if (r->getLineRange().contains(line))
            r->folded = false;

    updateFoldState(nullptr);
}

FoldableLineRange::WeakPtr FoldableLineRange::Holder::getRangeStartingAt(int line) const
{
    for (auto* r : all)
        if (r->start.getLineNumber() == line)
            return r;

    return nullptr;
}

// Gives the outermost range, as parents come first in the list; getNearestLineStartOfAnyRange
// starts there and works inwards.
FoldableLineRange::WeakPtr FoldableLineRange::Holder::getRangeContaining(int line) const
{
    for (auto* r : all)
        if (r->getLineRange().contains(line))
            return r;

    return nullptr;
}

juce::Range<int> FoldableLineRange::Holder::getRangeForLine(int line) const
{
    if (auto r = getRangeContaining(line))
        return r->folded ? juce::Range<int>(line, line + 1) : r->getLineRange();

    return {};
}

int FoldableLineRange::Holder::getNearestLineStartOfAnyRange(int line) const
{
    FoldableLineRange* found = getRangeContaining(line).get();

    if (found == nullptr)
        return line;

    for (;;)
    {
        FoldableLineRange* inner = nullptr;

        for (auto* c : found->children)
        {
            if (c->getLineRange().contains(line))
            {
                inner = c;
                break;
            }
        }

        if (inner == nullptr)
            return found->start.getLineNumber();

        found = inner;
    }
}

FoldableLineRange::LineType FoldableLineRange::Holder::getLineType(int line) const
{
    bool inside = false;

    for (auto* r : all)
    {
        const auto range = r->getLineRange();

        if (line == range.getStart())
            return r->isFolded() ? rangeStartClosed : rangeStartOpen;

        if (range.contains(line))
        {
            if (r->isFolded())
                return hiddenLine;

            inside = true;
        }

        if (range.getEnd() == line + 1)
            return rangeEnd;
    }

    return inside ? insideRange : none;
}

juce::Result FoldableLineRange::Holder::checkList(List& list, WeakPtr parent)
{
    // Runs backwards, so a removal doesn't shift the indices still to be visited.
    for (int i = list.size(); --i >= 0;)
    {
        auto* r = list.getObjectPointerUnchecked(i);

        if (r->end.getLineNumber() <= r->start.getLineNumber())
            list.remove(i);
    }

    // every level is pruned, also below a range with a broken parent link
    auto result = juce::Result::ok();

    for (auto* r : list)
    {
        if (r->parent.get() != parent.get() && result.wasOk())
            result = juce::Result::fail("Illegal parent in list");

        auto childResult = checkList(r->children, r);

        if (result.wasOk() && childResult.failed())
            result = childResult;
    }

    return result;
}

void FoldableLineRange::Holder::clearList(List& list)
{
    list.clear();
}

void FoldableLineRange::Holder::addFoldListener(Listener* l)
{
    for (auto& existing : listeners)
        if (existing.get() == l)
            return;

    listeners.add(l);
}

void FoldableLineRange::Holder::removeFoldListener(Listener* l)
{
    // Expired references are dropped along with the given listener.
    listeners.removeIf([l](const juce::WeakReference<Listener>& r) { return r.get() == l || r.get() == nullptr; });
}

} // namespace mcl

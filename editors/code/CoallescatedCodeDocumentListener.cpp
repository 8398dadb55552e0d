/*
 * Turns insertions and removals in a code document into a line range followed by a character
 * range. The document has already changed when it calls, so lineBeforeChange searches the line
 * starts recorded earlier, and updateLineStarts patches that record before the virtual calls go
 * out. Apart from this, a locked map shared by all instances counts the listeners of each
 * document.
 */
#include "editors/code/CoallescatedCodeDocumentListener.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace mcl
{

namespace
{

std::mutex countLock;
std::map<const juce::CodeDocument*, int> listenerCounts;

} // namespace

int CoallescatedCodeDocumentListener::getNumListeners(const juce::CodeDocument& doc)
{
    const std::lock_guard<std::mutex> sl(countLock);
    const auto it = listenerCounts.find(&doc);
    return it != listenerCounts.end() ? it->second : 0;
}

void CoallescatedCodeDocumentListener::countListener(const juce::CodeDocument& doc, int delta)
{
    const std::lock_guard<std::mutex> sl(countLock);

    // A missing entry starts at 0, so the first +1 yields 1. An entry that drops to 0 is erased,
    // so the map keeps no address of a document without counted listeners.
    if ((listenerCounts[&doc] += delta) <= 0)
        listenerCounts.erase(&doc);
}

CoallescatedCodeDocumentListener::CoallescatedCodeDocumentListener(juce::CodeDocument& d) : doc(d)
{
    // Recorded before registering, as the first callback already needs the starts from before its
    // change.
    rebuildLineStarts();
    doc.addListener(this);
    countListener(doc, 1);
}

CoallescatedCodeDocumentListener::~CoallescatedCodeDocumentListener()
{
    countListener(doc, -1);
    doc.removeListener(this);
}

void CoallescatedCodeDocumentListener::codeDocumentTextInserted(const juce::String& newText, int insertIndex)
{
    if (lineRangesWanted)
    {
        const int oldLines = (int)lineStarts.size();
        const int first = lineBeforeChange(insertIndex);
        const int replaced = first < oldLines ? 1 : 0;
        // The line at the insertion point becomes itself plus the lines gained: two line feeds
        // inserted into 10 lines give 12 - 10 + 1 = 3.
        const int become = juce::jmax(0, doc.getNumLines() - oldLines + replaced);

        updateLineStarts(first, replaced, become);
        lineRangeChanged({first, first + become}, true);
    }

    codeChanged(true, insertIndex, insertIndex + newText.length());
}

void CoallescatedCodeDocumentListener::codeDocumentTextDeleted(int startIndex, int endIndex)
{
    if (lineRangesWanted)
    {
        // Both lines must be looked up before updateLineStarts overwrites the old starts.
        const int first = lineBeforeChange(startIndex);
        const int last = juce::jmax(first, lineBeforeChange(endIndex));
        // The touched lines collapse into one, or into none when the document has no lines left.
        const int remaining = juce::jmin(1, doc.getNumLines());

        updateLineStarts(first, last - first + 1, remaining);
        lineRangeChanged({first, last}, false);
    }

    codeChanged(false, startIndex, endIndex);
}

void CoallescatedCodeDocumentListener::lineRangeChanged(juce::Range<int>, bool)
{
    // not overridden: the line starts are no longer needed
    lineRangesWanted = false;
    lineStarts = {};
}

void CoallescatedCodeDocumentListener::codeChanged(bool, int, int) {}

void CoallescatedCodeDocumentListener::rebuildLineStarts()
{
    const int n = doc.getNumLines();
    lineStarts.resize((size_t)n);

    for (int i = 0; i < n; ++i)
        lineStarts[(size_t)i] = juce::CodeDocument::Position(doc, i, 0).getPosition();

    numCharacters = doc.getNumCharacters();
}

int CoallescatedCodeDocumentListener::lineBeforeChange(int characterIndex) const
{
    if (characterIndex <= 0 || lineStarts.empty())
        return 0;

    // the last line starting at or before the index; an index past the end is in the last line
    const auto it = std::upper_bound(lineStarts.begin(), lineStarts.end(), characterIndex);
    return juce::jmax(0, (int)(it - lineStarts.begin()) - 1);
}

void CoallescatedCodeDocumentListener::updateLineStarts(int first, int count, int newLines)
{
    const int oldLines = (int)lineStarts.size();
    first = juce::jlimit(0, oldLines, first);
    count = juce::jlimit(0, oldLines - first, count);

    // Taken from the character totals, so the same code serves insertions (positive) and removals
    // (negative).
    const int delta = doc.getNumCharacters() - numCharacters;
    numCharacters += delta;

    for (auto i = (size_t)(first + count); i < lineStarts.size(); ++i)
        lineStarts[i] += delta;

    lineStarts.erase(lineStarts.begin() + first, lineStarts.begin() + first + count);

    const int total = doc.getNumLines();
    newLines = juce::jlimit(0, juce::jmax(0, total - first), newLines);
    std::vector<int> added((size_t)newLines);

    for (int i = 0; i < newLines; ++i)
        added[(size_t)i] = juce::CodeDocument::Position(doc, first + i, 0).getPosition();

    lineStarts.insert(lineStarts.begin() + first, added.begin(), added.end());

    // a listener that missed a change (it was not registered) starts again from the document
    const bool consistent =
        (int)lineStarts.size() == total &&
        (total == 0 || lineStarts.back() == juce::CodeDocument::Position(doc, total - 1, 0).getPosition());

    // Only the line count and the last start are compared, which spares a walk over all lines on
    // each edit.
    if (!consistent)
        rebuildLineStarts();
}

} // namespace mcl

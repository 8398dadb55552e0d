#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <vector>

namespace mcl
{

/** Follows the text of a code document for its whole lifetime and turns the
    document's two text callbacks into one change call, preceded by the range
    of lines the change touched:

    - an insertion reports [line of the insertion point, that line + the
      number of lines it has become) with linesAdded true;
    - a removal reports [line of the removal start, line of the removal end)
      with linesAdded false: the lines after the first that were merged away.

    The code document only reports changes after they happened, so the line
    starts from before each change are kept here; line breaks count as the
    code document counts them (a line feed, a carriage return with a line
    feed, a lone carriage return). A listener that does not override
    lineRangeChanged stops keeping them after its first change.

    The code document calls its listeners from the last registered to the
    first. The code document must outlive this listener.
*/
class CoallescatedCodeDocumentListener : public juce::CodeDocument::Listener
{
public:
    explicit CoallescatedCodeDocumentListener(juce::CodeDocument& doc);
    ~CoallescatedCodeDocumentListener() override;

    void codeDocumentTextInserted(const juce::String& newText, int insertIndex) override;
    void codeDocumentTextDeleted(int startIndex, int endIndex) override;

    /** The lines a change touched; called before codeChanged. */
    virtual void lineRangeChanged(juce::Range<int> lines, bool linesAdded);

    virtual void codeChanged(bool inserted, int startIndex, int endIndex);

    /** The listeners of the code document that the code editor registered:
        every listener of this class, and the others counted with
        countListener. JUCE does not tell how many a code document has. */
    static int getNumListeners(const juce::CodeDocument& doc);

    /** Counts (+1) or uncounts (-1) a listener of the code document that is not of this class. */
    static void countListener(const juce::CodeDocument& doc, int delta);

protected:
    juce::CodeDocument& doc;

private:
    void rebuildLineStarts();

    /** The line that held the character index before the change, as the
        code document finds it. */
    int lineBeforeChange(int characterIndex) const;

    /** Replaces count old lines from first by the document's newLines lines
        there, shifting the lines after them. */
    void updateLineStarts(int first, int count, int newLines);

    std::vector<int> lineStarts;
    int numCharacters = 0;
    bool lineRangesWanted = true;

    JUCE_DECLARE_NON_COPYABLE(CoallescatedCodeDocumentListener)
};

} // namespace mcl

#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

namespace mcl
{

/** One foldable block of lines, from column 0 of its first line to column 0
    of its last; both ends follow edits of the code document. Ranges form a
    tree (children held strongly, the parent weakly). A folded range keeps its
    first line visible and hides the others.
*/
class FoldableLineRange : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<FoldableLineRange>;
    using WeakPtr = juce::WeakReference<FoldableLineRange>;
    using List = juce::ReferenceCountedArray<FoldableLineRange>;

    /** The most ranges a builder makes for one document, and the deepest it nests them: each range keeps two
        positions the toolkit's document finds by a walk over all it keeps, and a tree is released by recursion.
        Past either, the rest of a document folds no more. */
    static constexpr int maxRangesPerDocument = 1 << 13;
    static constexpr int maxNesting = 128;

    /** The fold marker of a line. */
    enum LineType
    {
        none = 0,
        rangeStartOpen,
        rangeStartClosed,
        insideRange,
        hiddenLine,
        rangeEnd
    };

    /** Told when fold states or the whole tree change. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** The range whose state changed, or null when many may have. */
        virtual void foldStateChanged(WeakPtr rangeThatHasChanged) = 0;

        /** Called with null after a new tree was installed. */
        virtual void rootWasRebuilt(WeakPtr) {}

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(Listener)
    };

    /** The tree of one document: its ranges, flat and as roots, and the lines they hide. */
    class Holder
    {
    public:
        explicit Holder(juce::CodeDocument& doc);
        ~Holder();

        /** Installs a new tree: one-line ranges are pruned, fold states carried
            over by start character index, listeners told. */
        void setRanges(List newRoots);

        /** Rebuilds the hidden-line sets and tells the listeners. */
        void updateFoldState(WeakPtr changed);

        void toggleFoldState(int line);

        /** Opens every range that contains the line. */
        void unfold(int line);

        bool isFolded(int line) const { return line >= 0 && foldedLines[line]; }

        WeakPtr getRangeStartingAt(int line) const;

        /** The outermost range that contains the line. */
        WeakPtr getRangeContaining(int line) const;

        juce::Range<int> getRangeForLine(int line) const;

        /** The start line of the innermost range containing the line, or the line. */
        int getNearestLineStartOfAnyRange(int line) const;

        LineType getLineType(int line) const;

        /** Prunes one-line ranges from the list (and below) and checks the parent links. */
        static juce::Result checkList(List& list, WeakPtr parent);

        static void clearList(List& list);

        void addFoldListener(Listener* l);
        void removeFoldListener(Listener* l);

        juce::CodeDocument& doc;
        juce::BigInteger foldedLines;
        juce::BigInteger dotBlockLines;
        juce::Array<juce::WeakReference<Listener>> listeners;

        /** Every range of the tree in pre-order. */
        List all;
        List roots;

    private:
        JUCE_DECLARE_NON_COPYABLE(Holder)
    };

    FoldableLineRange(const juce::CodeDocument& doc, juce::Range<int> lines, bool folded = false);
    ~FoldableLineRange() override;

    /** [start line, max(start line, end line + 1)). */
    juce::Range<int> getLineRange() const;

    bool contains(const FoldableLineRange& other) const;

    WeakPtr getParent() const { return parent; }

    void setFolded(bool shouldBeFolded) { folded = shouldBeFolded; }
    void setEnd(int characterIndex) { end.setPosition(characterIndex); }

    /** True when this range or one of its ancestors is folded. */
    bool isFolded() const;

    /** The predicate on the range, then depth first on its descendants; true
        at the first call that returns true. */
    static bool forEach(WeakPtr range, const std::function<bool(WeakPtr)>& predicate);

    /** The start line's text with leading '#' removed, trimmed, and the start line. */
    std::pair<juce::String, int> getBookmark() const;

    bool operator==(const FoldableLineRange& other) const { return start.getPosition() == other.start.getPosition(); }

    List children;
    WeakPtr parent;
    bool dotBlock = false;
    juce::CodeDocument::Position start;
    juce::CodeDocument::Position end;
    bool folded = false;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE(FoldableLineRange)
    JUCE_DECLARE_NON_COPYABLE(FoldableLineRange)
};

} // namespace mcl

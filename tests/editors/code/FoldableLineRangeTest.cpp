/*
 * Tests fold ranges and the holder that answers questions about them by line: what is hidden, what
 * type a line has, which range it belongs to. The fixture builds ranges over a 25-line document
 * and links parents and children by hand; only top-level ranges go to setRanges, which drops
 * one-line blocks and flattens the rest in pre-order. Folding is then toggled by start line and
 * read back through the holder or the ranges themselves. Later tests cover rebuilds after edits,
 * listeners and the check of the parent links.
 */
#include "tests/editors/code/DocumentFixture.h"

namespace mcl
{
namespace
{

using LineType = FoldableLineRange::LineType;

// Lines count from 0 and the last one has no line break, so n gives exactly n lines; the fixture's
// 25 are rows 0 to 24.
juce::String numberedLines(int n)
{
    juce::StringArray lines;

    for (int i = 0; i < n; ++i)
        lines.add("line " + juce::String(i));

    return lines.joinIntoString("\n");
}

FoldableLineRange::List listOf(std::initializer_list<FoldableLineRange::Ptr> ranges)
{
    FoldableLineRange::List list;

    for (auto& r : ranges)
        list.add(r);

    return list;
}

// Logs one word per callback, so that a test can compare both number and order. A null range
// stands for a change of all ranges.
struct Recorder : public FoldableLineRange::Listener
{
    void foldStateChanged(FoldableLineRange::WeakPtr r) override { calls.add(r != nullptr ? "range" : "all"); }
    void rootWasRebuilt(FoldableLineRange::WeakPtr) override { calls.add("root"); }
    juce::StringArray calls;
};

class FoldableLineRangeTest : public ::testing::Test
{
protected:
    FoldableLineRangeTest() { doc.replaceAllContent(numberedLines(25)); }

    // Links both directions, since the holder's check compares a range's parent with the list it
    // is found in. A child is kept alive by its parent's list, so a caller may ignore the returned
    // pointer.
    FoldableLineRange::Ptr range(int first, int last, FoldableLineRange* parent = nullptr)
    {
        FoldableLineRange::Ptr r(new FoldableLineRange(doc, {first, last}));

        if (parent != nullptr)
        {
            r->parent = parent;
            parent->children.add(r);
        }

        return r;
    }

    juce::CodeDocument doc;
    FoldableLineRange::Holder holder{doc};
};

TEST_F(FoldableLineRangeTest, FoldingHidesAllButTheFirstLine)
{
    auto outer = range(3, 7);
    holder.setRanges(listOf({outer, range(9, 9)}));

    ASSERT_EQ(holder.all.size(), 1) << "a one-line block is never kept";
    // The constructor takes the last line as included, while getLineRange has an exclusive end: 3
    // to 7 becomes 3 to 8.
    EXPECT_EQ(outer->getLineRange(), juce::Range<int>(3, 8));

    holder.toggleFoldState(3);

    struct Case
    {
        int line;
        bool folded;
        LineType type;
    };

    const Case cases[] = {{2, false, LineType::none},      {3, false, LineType::rangeStartClosed},
                          {4, true, LineType::hiddenLine}, {5, true, LineType::hiddenLine},
                          {7, true, LineType::hiddenLine}, {8, false, LineType::none}};

    for (const auto& c : cases)
    {
        EXPECT_EQ(holder.isFolded(c.line), c.folded) << c.line;
        EXPECT_EQ(holder.getLineType(c.line), c.type) << c.line;
    }

    holder.toggleFoldState(3);
    EXPECT_EQ(holder.getLineType(7), LineType::rangeEnd);
    EXPECT_EQ(holder.getLineType(5), LineType::insideRange);
    EXPECT_EQ(holder.getLineType(3), LineType::rangeStartOpen);
}

TEST_F(FoldableLineRangeTest, OuterVerdictWinsInPreOrder)
{
    auto outer = range(10, 20);
    auto inner = range(11, 15, outer.get());
    range(16, 18, outer.get());
    holder.setRanges(listOf({outer}));
    ASSERT_EQ(holder.all.size(), 3);
    EXPECT_EQ(holder.all[1], inner);

    // The start lookup picks the innermost range, 11 for row 12, whereas getRangeContaining below
    // takes the first match in pre-order, the outer range. A row outside all ranges gives itself.
    EXPECT_EQ(holder.getNearestLineStartOfAnyRange(12), 11);
    EXPECT_EQ(holder.getNearestLineStartOfAnyRange(17), 16);
    EXPECT_EQ(holder.getNearestLineStartOfAnyRange(2), 2);
    EXPECT_EQ(holder.getRangeContaining(12).get(), outer.get());
    EXPECT_EQ(holder.getRangeForLine(12), juce::Range<int>(10, 21));

    // While the outer range is open, the ends of the inner one show through: rows 11 and 15 get
    // start and end types although they also lie inside 10 to 20.
    const std::pair<int, LineType> open[] = {{10, LineType::rangeStartOpen}, {11, LineType::rangeStartOpen},
                                             {13, LineType::insideRange},    {15, LineType::rangeEnd},
                                             {20, LineType::rangeEnd},       {21, LineType::none}};

    for (auto [line, type] : open)
        EXPECT_EQ(holder.getLineType(line), type) << line;

    // inside a folded outer range the inner start is a hidden line
    holder.toggleFoldState(10);
    EXPECT_EQ(holder.getLineType(11), LineType::hiddenLine);
    EXPECT_EQ(holder.getLineType(10), LineType::rangeStartClosed);
    // Only the range at row 10 was toggled, so isFolded also takes the enclosing ranges into
    // account.
    EXPECT_TRUE(inner->isFolded());
    // A hidden row is a range of its own here, just 12 to 13.
    EXPECT_EQ(holder.getRangeForLine(12), juce::Range<int>(12, 13));

    holder.unfold(13);
    EXPECT_FALSE(outer->folded);
    EXPECT_FALSE(holder.isFolded(13));
}

TEST_F(FoldableLineRangeTest, FoldStateSurvivesARebuildAfterEdits)
{
    holder.setRanges(listOf({range(3, 7)}));
    holder.toggleFoldState(3);

    // Two new lines at the top move the folded block from rows 3 to 7 down to 5 to 9. The rebuilt
    // range at row 5 has to inherit the fold, while the one at 12 has no predecessor and stays
    // open.
    doc.insertText(0, "new\nnew\n");
    holder.setRanges(listOf({range(5, 9), range(12, 14)}));

    EXPECT_TRUE(holder.getRangeStartingAt(5)->folded);
    EXPECT_FALSE(holder.getRangeStartingAt(12)->folded);
    EXPECT_TRUE(holder.isFolded(9));
    EXPECT_FALSE(holder.isFolded(4));
}

TEST_F(FoldableLineRangeTest, ListenersHearStateChangesAndRebuilds)
{
    Recorder recorder;
    holder.addFoldListener(&recorder);
    // Adding the same listener again has no effect; otherwise each word would be logged twice.
    holder.addFoldListener(&recorder);

    holder.setRanges(listOf({range(3, 7)}));
    EXPECT_EQ(recorder.calls, juce::StringArray({"root", "all"}));

    recorder.calls.clear();
    holder.toggleFoldState(4);
    EXPECT_TRUE(recorder.calls.isEmpty()) << "no range starts on line 4";

    holder.toggleFoldState(3);
    EXPECT_EQ(recorder.calls, juce::StringArray({"range"}));

    holder.removeFoldListener(&recorder);
    holder.toggleFoldState(3);
    EXPECT_EQ(recorder.calls.size(), 1);
}

TEST_F(FoldableLineRangeTest, CheckListPrunesEveryLevelAndReportsBrokenParents)
{
    auto outer = range(2, 12);
    range(4, 4, outer.get());
    auto orphan = range(6, 9);
    orphan->parent = outer.get(); // claims a parent it is not the child of
    range(7, 7, orphan.get());

    auto list = listOf({outer, orphan});
    // Passing null says that these are top-level ranges. The orphan names outer as its parent, so
    // the check fails on it, yet the one-line children at rows 4 and 7 still have to go.
    const auto result = FoldableLineRange::Holder::checkList(list, nullptr);

    EXPECT_EQ(result.getErrorMessage(), "Illegal parent in list");
    EXPECT_TRUE(outer->children.isEmpty());
    EXPECT_TRUE(orphan->children.isEmpty()) << "pruned after the failure as well";

    auto dots = range(14, 16);
    dots->dotBlock = true;
    holder.setRanges(listOf({dots}));
    // Dot blocks have a line set of their own, which marks the lines after the first without
    // folding them.
    EXPECT_TRUE(holder.dotBlockLines[15] && holder.dotBlockLines[16]);
    EXPECT_FALSE(holder.dotBlockLines[14] || holder.foldedLines[15]);
}

TEST_F(FoldableLineRangeTest, BookmarkIsTheStartLineWithoutHashes)
{
    doc.replaceAllContent("intro\n## Setup  \nbody\nend");
    auto r = range(1, 3);
    // The hashes and the spaces around the title are cut off, and the second value is the row of
    // the heading.
    EXPECT_EQ(r->getBookmark(), std::make_pair(juce::String("Setup"), 1));
}

} // namespace
} // namespace mcl

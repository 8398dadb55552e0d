/*
 * Checks the row cache, wrapping, selections, listeners, search and token painting of a text
 * document that sits on a juce::CodeDocument. Text goes in through the fixture's load(); a test
 * then changes codeDoc, as an edit from outside, or doc itself, and compares what doc reports.
 * Positions are zero-based (row, column) pairs. A selection is written head first and tail second,
 * so a head that lies behind its tail is normal.
 */
#include "tests/editors/code/DocumentFixture.h"

#include <cmath>

namespace mcl
{
namespace
{

using test::cachedLines;
using test::codeDocumentLines;
using test::Pos;

class TextDocumentTest : public test::DocumentTest
{
};

TEST_F(TextDocumentTest, CacheFollowsSplitsAndMerges)
{
    load("zero\none\ntwo\nthree four\nfive\nsix\nseven");

    // Column 5 is the blank in "three four", so one row becomes "three" and " four" and the later
    // rows shift down by one.
    codeDoc->insertText(juce::CodeDocument::Position(*codeDoc, 3, 5), "\n");
    EXPECT_EQ(doc->getLine(3), "three");
    EXPECT_EQ(doc->getLine(4), " four");
    // The whole cache is compared, because a wrong shift would show in rows that the edit did not
    // touch.
    EXPECT_EQ(cachedLines(*doc), codeDocumentLines(*codeDoc));

    // three whole lines (one, two, three) merged away: "zero" loses nothing, " four" moves up
    codeDoc->deleteSection(juce::CodeDocument::Position(*codeDoc, 1, 0), juce::CodeDocument::Position(*codeDoc, 4, 0));
    EXPECT_EQ(cachedLines(*doc), juce::StringArray({"zero", " four", "five", "six", "seven"}));

    codeDoc->replaceAllContent({});
    EXPECT_EQ(doc->getLines().size(), 0) << "an emptied document has no rows";
    EXPECT_EQ(doc->getNumRows(), 0);
}

TEST_F(TextDocumentTest, NeutralAnswersOutsideTheDocument)
{
    load("ab\tc\n\nlast");

    EXPECT_EQ(doc->getLine(99), "");
    EXPECT_EQ(doc->getLine(-1), "");
    EXPECT_EQ(doc->getNumLinesForRow(99), 1);
    EXPECT_EQ(doc->getSelection(3), Selection());
    EXPECT_EQ(doc->getLines().getToken(99, 0, -7), -7);
    // A missing row gives the caller's default, but a column past the end of an existing row gives
    // 0.
    EXPECT_EQ(doc->getLines().getToken(0, 99, -7), 0);

    struct Case
    {
        Pos p;
        juce::juce_wchar c;
    };

    // Row 0 has four characters, so {0, 4} and {0, 9} lie past its end and read as a newline. So
    // does the empty row 1, and so does row 3, one past the last. Negative rows or columns read as
    // 0.
    const Case cases[] = {{{0, 0}, 'a'},  {{0, 2}, '\t'}, {{0, 4}, '\n'}, {{0, 9}, '\n'},
                          {{1, 0}, '\n'}, {{3, 0}, '\n'}, {{-1, 0}, 0},   {{0, -1}, 0}};

    for (const auto& c : cases)
        EXPECT_EQ(doc->getCharacter(c.p), c.c) << c.p.toString();
}

TEST_F(TextDocumentTest, TabsAdvanceToMultiplesOfFour)
{
    // The tab stands on visual column 5 and jumps to 8, where x begins.
    EXPECT_EQ(GlyphArrangementArray::getVisualColumn("abcde\tx", 6), 8);
    // A tab that already stands on a multiple still moves on: from 8 to 12.
    EXPECT_EQ(GlyphArrangementArray::getVisualColumn("abcdefgh\tx", 9), 12);
    // Index 3 is the end of the string: two tabs reach 8, and x adds one.
    EXPECT_EQ(GlyphArrangementArray::getVisualColumn("\t\tx", 3), 9);
    // Unlike a tab character, the rounding itself leaves a multiple of four where it is.
    EXPECT_EQ(GlyphArrangementArray::toNextTabStop(8), 8);
    EXPECT_EQ(GlyphArrangementArray::toNextTabStop(9), 12);
}

TEST_F(TextDocumentTest, LongLinesWrapIntoSubLines)
{
    load("abcdefghij\nab");

    if (!useCodeFont())
        GTEST_SKIP() << "fonts-dejavu-core is not installed";

    EXPECT_EQ(doc->getNumLinesForRow(0), 1);

    const auto w = doc->getCharacterRectangle().getWidth();
    // The limit is an int, so it is rounded up; cut down, it could fall short of four characters
    // and wrap after three.
    doc->setMaxLineWidth((int)std::ceil(4.0f * w));

    EXPECT_EQ(doc->getNumLinesForRow(0), 3);
    EXPECT_FLOAT_EQ(doc->getLines().getEntry(0)->height, 3.0f * font.getHeight());
    // Ten characters at four per sub-line give 4 + 4 + 2, hence also the triple height above.
    EXPECT_EQ(doc->getLines().getEntry(0)->charactersPerSubLine, juce::Array<int>({4, 4, 2}));
    EXPECT_EQ(doc->getNumLinesForRow(1), 1);

    // A width of -1 turns wrapping off again, and the cached sub-lines have to go with it.
    doc->setMaxLineWidth(-1);
    EXPECT_EQ(doc->getNumLinesForRow(0), 1);
}

TEST_F(TextDocumentTest, UncachedEntriesStayDirty)
{
    load("abc\ndef");
    auto& lines = doc->getLines();
    lines.cacheGlyphArrangement = false;
    doc->invalidate({});

    EXPECT_TRUE(lines.getEntry(0)->dirty);
    // The row count must be answered even though no finished layout is kept for the entry.
    EXPECT_EQ(doc->getNumLinesForRow(1), 1);
}

TEST_F(TextDocumentTest, OneCaretFollowsOutsideEditsSeveralStayInside)
{
    load("abcdef\nghijkl");
    caretsAt({{0, 1}});
    // The text becomes "abcXY", "Zdef", "ghijkl". The caret stood before the insertion, yet it
    // goes to the end of the new text, behind Z at (1, 1).
    codeDoc->insertText(3, "XY\nZ");
    EXPECT_EQ(doc->getSelection(0), Selection(Pos(1, 1)));

    load("abcdef\nghijkl");
    caretsAt({{0, 1}, {1, 5}});
    codeDoc->insertText(0, "new ");
    EXPECT_EQ(doc->getSelection(0), Selection(Pos(0, 1))) << "several carets do not move";
    EXPECT_EQ(doc->getSelection(1), Selection(Pos(1, 5)));

    // a removal from outside that leaves a caret past its row's end pulls it back inside
    codeDoc->deleteSection(12, 16);
    // "new abcdef" and its newline fill indices 0 to 10, so 12 to 16 removed "hijk". The caret at
    // column 5 is now beyond the two characters left.
    EXPECT_EQ(doc->getLine(1), "gl");
    EXPECT_EQ(doc->getSelection(1), Selection(Pos(1, 2)));
    EXPECT_TRUE(test::selectionOutside(*doc).isEmpty());
}

TEST_F(TextDocumentTest, SelectionsFromOutsideAreClamped)
{
    load("abc\nde");
    // Columns are clamped to 0 and the row's length. Row 7 becomes 2, one past the last row, with
    // column 0; row -2 becomes 0 and keeps its column 1.
    doc->setSelections({Selection(0, 9, 0, -3), Selection(7, 2, 1, 5), Selection(-2, 1, 2, 0)}, false);

    EXPECT_EQ(doc->getSelection(0), Selection(0, 3, 0, 0));
    EXPECT_EQ(doc->getSelection(1), Selection(2, 0, 1, 2));
    EXPECT_EQ(doc->getSelection(2), Selection(0, 1, 2, 0));

    doc->addSelection(Selection(1, 99, 1, 99));
    EXPECT_EQ(doc->getSelection(3), Selection(Pos(1, 2)));
}

TEST_F(TextDocumentTest, SelectionActionsUndoToTheListTheyReplaced)
{
    load("one\ntwo\nthree");
    caretsAt({{0, 1}, {2, 2}});
    const auto before = doc->getSelections();

    // A transaction for each change makes them separate undo steps: the first undo drops the added
    // caret, the second brings back the two carets in "before".
    doc->getUndoManager()->beginNewTransaction();
    doc->setSelections({Selection(1, 0, 1, 3)}, true);
    doc->getUndoManager()->beginNewTransaction();
    doc->addSelection(Selection(Pos(2, 5)));
    EXPECT_EQ(doc->getNumSelections(), 2);

    doc->getUndoManager()->undo();
    doc->getUndoManager()->undo();
    EXPECT_EQ(doc->getSelections(), before);

    // the document may go while its actions stay in an outside history
    juce::UndoManager outside;
    doc->setExternalUndoManager(&outside);
    doc->setSelections({Selection(Pos(1, 1))}, true);
    doc.reset();
    // True means there was a transaction to undo, so the action was still in the history after its
    // document had gone.
    EXPECT_TRUE(outside.undo());
}

TEST_F(TextDocumentTest, ListenersHearSelectionsAndDisplayedRows)
{
    struct Recorder : public Selection::Listener
    {
        void selectionChanged() override { ++changes; }
        void displayedLineRangeChanged(juce::Range<int> r) override { ranges.add(r); }
        int changes = 0;
        juce::Array<juce::Range<int>> ranges;
    };

    load("a\nb\nc");
    doc->setDisplayedLineRange({1, 3});

    Recorder r;
    doc->addSelectionListener(&r);
    // Adding the same listener twice must not double its calls.
    doc->addSelectionListener(&r);
    ASSERT_EQ(r.ranges.size(), 1) << "told at once, once";
    EXPECT_EQ(r.ranges[0], juce::Range<int>(1, 3));

    // Repeating the current range is no change, so of these two calls just the second is reported.
    doc->setDisplayedLineRange({1, 3});
    doc->setDisplayedLineRange({0, 2});
    caretsAt({{1, 1}});
    EXPECT_EQ(r.ranges.size(), 2);
    EXPECT_EQ(r.changes, 1);

    doc->removeSelectionListener(&r);
    caretsAt({{2, 0}});
    EXPECT_EQ(r.changes, 1);
}

TEST_F(TextDocumentTest, TextServices)
{
    load("  //! Setup\n//!\n\t//!x\nint a = 1; int b;\n//!   \n");

    // Indentation and a missing blank after the marker are accepted. The bare marker in row 1
    // gives no bookmark, while the one followed by blanks in row 4 does.
    const auto marks = doc->getBookmarks();
    ASSERT_EQ(marks.size(), 3);
    EXPECT_EQ(marks[0], std::make_pair(juce::String("Setup"), 0));
    EXPECT_EQ(marks[1], std::make_pair(juce::String("x"), 2));
    EXPECT_EQ(marks[2].second, 4);

    // Head and tail may come in either order; the text is read from the earlier position to the
    // later one.
    EXPECT_EQ(doc->getSelectionContent(Selection(3, 4, 0, 6)), "Setup\n//!\n\t//!x\nint ");
    EXPECT_EQ(doc->getSelectionContent(Selection(3, 8, 3, 4)), "a = ");

    EXPECT_EQ(doc->findNext({3, 0}, "int"), Selection(3, 0, 3, 3));
    // A match that starts at the search position counts, as above from column 0. From column 1 the
    // first "int" is already missed, so the one at 11 is found.
    EXPECT_EQ(doc->findNext({3, 1}, "int"), Selection(3, 11, 3, 14));
    EXPECT_EQ(doc->findNext({0, 0}, "a = 1"), Selection(3, 4, 3, 9));
    EXPECT_EQ(doc->findNext({3, 12}, "int"), Selection()) << "nothing after the last match";
    EXPECT_EQ(doc->findNext({0, 0}, "Int"), Selection());
}

TEST_F(TextDocumentTest, TokensArePaintedOntoZones)
{
    load("abcdef\nghij\nkl");
    doc->applyTokens({0, 3}, {Selection(0, 2, 1, 2).withToken(5), Selection(2, 1, 2, 9).withToken(7)});

    // The end column is exclusive and a zone may span rows: 5 covers row 0 from column 2 and row 1
    // up to column 1. The zone ending at column 9 is cut at the row's end. Cells with -1 lie
    // outside the row and are not compared.
    const int expected[3][6] = {{0, 0, 5, 5, 5, 5}, {5, 5, 0, 0, -1, -1}, {0, 7, -1, -1, -1, -1}};

    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < doc->getNumColumns(row); ++col)
            EXPECT_EQ(doc->getLines().getToken(row, col, -1), expected[row][col]) << row << ", " << col;

    EXPECT_FALSE(doc->getLines().getEntry(0)->tokensDirty);
    // The row range is half-open, so row 1 keeps its part of the zone that began in row 0.
    doc->clearTokens({0, 1});
    EXPECT_EQ(doc->getLines().getToken(0, 3, -1), 0);
    EXPECT_EQ(doc->getLines().getToken(1, 0, -1), 5);
}

TEST_F(TextDocumentTest, ReplaceAllRefillsOnlyTheCache)
{
    load("abc");
    // All three kinds of line ending split rows, and the final newline leaves an empty last row.
    doc->replaceAll("one\r\ntwo\rthree\n");
    EXPECT_EQ(cachedLines(*doc), juce::StringArray({"one", "two", "three", ""}));
    EXPECT_EQ(codeDoc->getAllContent(), "abc");
}

} // namespace
} // namespace mcl

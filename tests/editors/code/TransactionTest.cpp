/*
 * Checks text edits as transactions: a selection to replace plus the content that takes its place.
 * Applying one to the document changes the text, carries the other selections along and returns
 * the inverse, which can be applied in the same way to restore the text. The tests start with the
 * position arithmetic of Selection, go on to single transactions and end with edits at several
 * carets. Those are undone and redone through the underlying CodeDocument, so text, selections and
 * the cached lines have to stay in step on that path as well.
 */
#include "tests/editors/code/DocumentFixture.h"

namespace mcl
{
namespace
{

using test::Pos;

// Deletion is requested by a special character in the content of a transaction. These strings let
// the tests pass such a request wherever typed text is expected.
const juce::String backspace = juce::String::charToString(Transaction::backspaceKey);
const juce::String deleteKey = juce::String::charToString(Transaction::deleteKey);

TEST(Selection, ShapesAndAdjustments)
{
    const Selection text("ab\ncd");
    EXPECT_EQ(text, Selection(0, 0, 1, 2));
    // The rows are added to the new start, but the end column stays 2, because the last line of
    // the text begins at column 0 of its own row.
    EXPECT_EQ(text.startingFrom({3, 5}), Selection(3, 5, 4, 2));
    EXPECT_EQ(Selection("x\r\ny\rzz\n"), Selection(0, 0, 3, 0)) << "CR LF and a lone CR are one break each";
    EXPECT_EQ(Selection("a\r\n\r\nbc"), Selection(0, 0, 2, 2));

    EXPECT_EQ(Selection(1, 4, 2, 0).toString(), "(1, 4) - (2, 0)");
    // The smaller end (1, 1) is kept as the start of the text. One line break and two characters
    // lead to (2, 2), which is put first because the original ran backwards.
    EXPECT_EQ(Selection(2, 5, 1, 1).measuring("ab\ncd"), Selection(2, 2, 1, 1)) << "oriented like the original";
    EXPECT_EQ(Selection(2, 5, 1, 1).oriented(), Selection(1, 1, 2, 5));
    EXPECT_TRUE(Selection(1, 0, 1, 4).contains({1, 2}));
    // The end is exclusive, and so an empty selection contains nothing, not even its own position.
    EXPECT_FALSE(Selection(1, 0, 1, 4).contains({1, 4}));
    EXPECT_FALSE(Selection(Pos(1, 2)).contains({1, 2}));

    const Selection s(1, 3, 3, 2);
    // The second argument is the length of the row. The first row runs from the start column to
    // that length, a row in between is covered in full, the last one ends at the end column, and a
    // row outside gives an empty range.
    EXPECT_EQ(s.getColumnRangeOnRow(1, 10), juce::Range<int>(3, 10));
    EXPECT_EQ(s.getColumnRangeOnRow(2, 7), juce::Range<int>(0, 7));
    EXPECT_EQ(s.getColumnRangeOnRow(3, 7), juce::Range<int>(0, 2));
    EXPECT_EQ(s.getColumnRangeOnRow(4, 7), juce::Range<int>());

    // one row: pulled columns shift back, pushed columns forward
    EXPECT_EQ(Selection::pull({0, 7}, Selection(0, 2, 0, 5)), Pos(0, 4));
    // The selection spans three columns, so pull takes 7 to 4 and push takes it to 10.
    EXPECT_EQ(Selection::push({0, 7}, Selection(0, 2, 0, 5)), Pos(0, 10));
    EXPECT_EQ(Selection::pull({0, 3}, Selection(0, 2, 0, 5)), Pos(0, 2)) << "inside the removed text: its start";
}

class TransactionTest : public test::DocumentTest
{
protected:
    Transaction transaction(Selection s, const juce::String& content)
    {
        Transaction t;
        t.selection = s;
        t.content = content;
        return t;
    }
};

// Applies one edit and looks at a second caret that takes no part in it. When (2, 3) to (4, 1) is
// removed, a caret at (4, 6) was five columns behind the end and lands five behind the start, at
// (2, 8). A caret on row 7 just moves up two rows and keeps its column.
TEST_F(TransactionTest, OtherCaretsStayOnTheirText)
{
    struct Case
    {
        const char* name;
        Selection edited;
        juce::String content;
        Pos other, expected;
    };

    const juce::String rows = "0123456789abcdef\n0123456789\n0123456789\n0123456789\n0123456789\nxx\nxx\n0123";
    const Case cases[] = {
        {"typing before it", Selection(Pos(0, 2)), "x", {0, 5}, {0, 6}},
        {"a line feed after it", Selection(Pos(0, 10)), "\n", {0, 2}, {0, 2}},
        {"a line feed before it", Selection(Pos(0, 10)), "\n", {0, 12}, {1, 2}},
        {"removed rows, same row", Selection(2, 3, 4, 1), "", {4, 6}, {2, 8}},
        {"removed rows, later row", Selection(2, 3, 4, 1), "", {7, 0}, {5, 0}},
        {"removed backwards", Selection(4, 1, 2, 3), "", {4, 6}, {2, 8}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        load(rows);
        // The edited selection comes first, so the caret under test is the one at index 1.
        doc->setSelections({c.edited, Selection(c.other)}, false);
        doc->apply(transaction(c.edited, c.content));
        EXPECT_EQ(doc->getSelection(1), Selection(c.expected));
    }
}

TEST_F(TransactionTest, DeletionRequestsAndInverses)
{
    load("first\nsecond\nthird\nfourth");

    // At column 0 the request extends back over the line break: the row above, "third", has five
    // characters, so the selection starts at (2, 5). The content is emptied, as it was just the
    // request.
    auto t = transaction(Selection(Pos(3, 0)), backspace).accountingForSpecialCharacters(*doc);
    EXPECT_EQ(t.selection, Selection(2, 5, 3, 0));
    EXPECT_TRUE(t.content.isEmpty());

    // At the start of the document there is nothing to extend over, so the selection stays empty.
    t = transaction(Selection(Pos(0, 0)), backspace).accountingForSpecialCharacters(*doc);
    EXPECT_EQ(t.selection, Selection(Pos(0, 0)));

    t = transaction(Selection(Pos(3, 6)), deleteKey).accountingForSpecialCharacters(*doc);
    doc->apply(t);
    EXPECT_EQ(codeDoc->getAllContent(), "first\nsecond\nthird\nfourth") << "nothing after the last row";

    // A deletion character anywhere in the content turns the whole transaction into a deletion.
    // The selected "sec" is removed and the "abc" in front of the character is not inserted.
    doc->apply(transaction(Selection(1, 0, 1, 3), "abc" + backspace));
    EXPECT_EQ(codeDoc->getAllContent(), "first\nond\nthird\nfourth") << "the selection goes, nothing comes";

    // The inverse of an insertion selects what was inserted, here (1, 1) to (2, 1), and has no
    // content. Applying it returns the original edit again, with the direction turned back to
    // forward.
    const auto inverse = doc->apply(transaction(Selection(Pos(1, 1)), "a\nb"));
    EXPECT_EQ(inverse.selection, Selection(1, 1, 2, 1));
    EXPECT_TRUE(inverse.content.isEmpty());
    EXPECT_EQ(inverse.direction, Transaction::Direction::reverse);
    EXPECT_TRUE(doc->getSearchResults().isEmpty());

    const auto again = doc->apply(inverse);
    EXPECT_EQ(codeDoc->getAllContent(), "first\nond\nthird\nfourth");
    EXPECT_EQ(again.content, "a\nb");
    EXPECT_EQ(again.selection, Selection(Pos(1, 1)));
    EXPECT_EQ(again.direction, Transaction::Direction::forward);
}

TEST_F(TransactionTest, InverseRestoresCarriageReturnsExactly)
{
    load("ab\r\ncd\r\nef");
    // The removed text is handed back with its original breaks. An inverse put together from rows
    // joined by plain line feeds would turn the document's CR LF into LF.
    const auto inverse = doc->apply(transaction(Selection(0, 1, 2, 1), "X"));
    EXPECT_EQ(codeDoc->getAllContent(), "aXf");
    EXPECT_EQ(inverse.content, "b\r\ncd\r\ne");

    doc->apply(inverse);
    EXPECT_EQ(codeDoc->getAllContent(), "ab\r\ncd\r\nef");
}

TEST_F(TransactionTest, UndoableHandsTheInverseToItsCallback)
{
    load("abc");
    juce::Array<Transaction::Direction> seen;
    // The callback receives the inverse of whatever was just applied, so perform reports reverse
    // and undo reports forward. It refers to the array above, which has to outlive the undoable
    // action.
    auto u = transaction(Selection(Pos(0, 1)), "XY").on(*doc, [&](const Transaction& r) { seen.add(r.direction); });

    u->perform();
    EXPECT_EQ(codeDoc->getAllContent(), "aXYbc");
    u->undo();
    EXPECT_EQ(codeDoc->getAllContent(), "abc");
    EXPECT_EQ(seen,
              juce::Array<Transaction::Direction>({Transaction::Direction::reverse, Transaction::Direction::forward}));
}

// Each case is typed at all selections at once, then undone and redone. The expected selections
// are where the carets stand after the edit, each behind its own inserted text.
TEST_F(TransactionTest, MultiCaretEditsRoundTripThroughTheCodeDocument)
{
    struct Case
    {
        const char* name;
        const char* text;
        juce::Array<Selection> selections;
        juce::String edit;
        const char* expectedText;
        juce::Array<Selection> expected;
    };

    const auto carets = [](std::initializer_list<Pos> ps)
    {
        juce::Array<Selection> list;

        for (auto p : ps)
            list.add(Selection(p));

        return list;
    };

    // Edits further up shift the carets below: typing "1\n2" at (0, 1) and (2, 1) adds a row above
    // the second caret, which therefore ends at (4, 1) and not (3, 1). Overlapping ranges remove
    // their union "bcde" and insert both texts, giving "aXXf" with both carets at column 3.
    // Positions outside the text are clamped: (2, 0) in a document of two rows acts at the end of
    // the last row, and column 4 in the row "ab" acts at column 2.
    const Case cases[] = {
        {"typed, LF", "abc\ndef", carets({{0, 1}, {1, 2}}), "x", "axbc\ndexf", carets({{0, 2}, {1, 3}})},
        {"typed, CR LF", "abc\r\ndef", carets({{0, 1}, {1, 2}}), "x", "axbc\r\ndexf", carets({{0, 2}, {1, 3}})},
        {"line feeds typed", "ab\ncd\nef", carets({{0, 1}, {2, 1}}), "1\n2", "a1\n2b\ncd\ne1\n2f",
         carets({{1, 1}, {4, 1}})},
        {"CR LF pasted", "ab\r\ncd", carets({{0, 1}, {1, 1}}), "X\r\nY", "aX\r\nYb\r\ncX\r\nYd",
         carets({{1, 1}, {3, 1}})},
        {"lone CR pasted", "ab\ncd", carets({{0, 1}, {1, 2}}), "1\r2", "a1\r2b\ncd1\r2", carets({{1, 1}, {3, 1}})},
        {"backspace across line starts", "ab\ncd\nef", carets({{1, 0}, {2, 0}}), backspace, "abcdef",
         carets({{0, 2}, {0, 4}})},
        {"backspace across CR LF", "ab\r\ncd\r\nef", carets({{1, 0}, {2, 0}}), backspace, "abcdef",
         carets({{0, 2}, {0, 4}})},
        {"delete across line ends", "ab\ncd\nef", carets({{0, 2}, {1, 2}}), deleteKey, "abcdef",
         carets({{0, 2}, {0, 4}})},
        {"ranges replaced",
         "one two\nthree two",
         {Selection(0, 4, 0, 7), Selection(1, 9, 1, 6)},
         "2",
         "one 2\nthree 2",
         carets({{0, 5}, {1, 7}})},
        {"rows replaced",
         "abc\ndef\nghi",
         {Selection(0, 1, 1, 1), Selection(2, 1, 2, 2)},
         "Z",
         "aZef\ngZi",
         carets({{0, 2}, {1, 2}})},
        {"CR LF rows removed",
         "abc\r\ndef\r\nghi",
         {Selection(0, 1, 2, 1), Selection(Pos(2, 3))},
         "",
         "ahi",
         carets({{0, 1}, {0, 3}})},
        {"overlapping ranges",
         "abcdef",
         {Selection(0, 1, 0, 4), Selection(0, 2, 0, 5)},
         "X",
         "aXXf",
         carets({{0, 3}, {0, 3}})},
        {"a caret at the document end", "ab\ncd", carets({{0, 1}, {2, 0}}), "x\ny", "ax\nyb\ncdx\ny",
         carets({{1, 1}, {3, 1}})},
        {"rectangle over a short row",
         "abcdef\nab\nabcdef",
         {Selection(0, 4, 0, 5), Selection(1, 4, 1, 5), Selection(2, 4, 2, 5)},
         "X",
         "abcdXf\nabX\nabcdXf",
         carets({{0, 5}, {1, 3}, {2, 5}})},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        load(c.text);
        doc->setSelections(c.selections, false);
        // Starts a new undo step after loading, so that the single undo below takes back the edits
        // at all carets and not the loaded text.
        codeDoc->newTransaction();

        test::insertAtEveryCaret(*doc, c.edit);

        EXPECT_EQ(codeDoc->getAllContent(), c.expectedText);
        EXPECT_EQ(doc->getSelections(), c.expected);
        // The document keeps its own copy of the lines, which must match those of the CodeDocument
        // after an edit at several places.
        EXPECT_EQ(test::cachedLines(*doc), test::codeDocumentLines(*codeDoc));

        // Undo is called on the CodeDocument and not on the document under test, which has to
        // follow the change. The exact carets are not compared after this, just whether they still
        // lie within the text.
        codeDoc->undo();
        EXPECT_EQ(codeDoc->getAllContent(), c.text);
        EXPECT_EQ(test::selectionOutside(*doc), "");

        codeDoc->redo();
        EXPECT_EQ(codeDoc->getAllContent(), c.expectedText);
        EXPECT_EQ(test::selectionOutside(*doc), "");
        EXPECT_EQ(test::cachedLines(*doc), test::codeDocumentLines(*codeDoc));
    }
}

} // namespace
} // namespace mcl

/*
 * Checks where the caret lands for each kind of target and direction, and how selections follow.
 * Most rules sit in one table of text, start, moves and result; the tests after it need state that
 * the table lacks: tokens, folds, a wrap width, several selections or a displayed row range.
 * navigate() changes the position it is given, while the document remembers the visual column
 * between vertical moves, so consecutive calls are not independent. Positions are row first, then
 * column, both counted from 0.
 */
#include "tests/editors/code/DocumentFixture.h"

namespace mcl
{
namespace
{

using test::Direction;
using test::Pos;
using test::Target;

constexpr auto right = Direction::forwardCol;
constexpr auto left = Direction::backwardCol;
constexpr auto down = Direction::forwardRow;
constexpr auto up = Direction::backwardRow;

class DocumentNavigationTest : public test::DocumentTest
{
};

TEST_F(DocumentNavigationTest, TargetsAndDirections)
{
    struct Move
    {
        Target target;
        Direction direction;
    };

    // The moves run in order on one position and only the final one is compared. Each case needs
    // at least one move, because the failure message reads moves[0].
    struct Case
    {
        const char* text;
        Pos from;
        std::vector<Move> moves;
        Pos expected;
    };

    const char* code = "foo.bar(x)\n    int x;\nx = a.b[2];\n\nlast line";

    // Results that are easy to break: a character step right from the end of the last row gives
    // row 5, one past the five rows, while the document target stops at (4, 9). Moving left to the
    // first non-whitespace alternates: from column 7 it goes to the indent at 4, from there to 0.
    // An expression may end in a bracket, so column 10 of "x = a.b[2];" leads back to 4, but after
    // the semicolon the caret stays. Word moves pass over punctuation: "f(a);" from 5 gives 2.
    const Case cases[] = {
        {code, {0, 4}, {{Target::subword, right}}, {0, 7}},
        {code, {0, 7}, {{Target::dottedIdentifier, left}}, {0, 0}},
        {code, {0, 0}, {{Target::punctuation, right}}, {0, 3}},
        {code, {0, 1}, {{Target::character, right}}, {0, 2}},
        {code, {0, 10}, {{Target::character, right}}, {1, 0}},
        {code, {1, 0}, {{Target::character, left}}, {0, 10}},
        {code, {0, 0}, {{Target::character, left}}, {0, 0}},
        {code, {4, 9}, {{Target::character, right}}, {5, 0}},
        {code, {1, 7}, {{Target::firstNonWhitespace, left}}, {1, 4}},
        {code, {1, 4}, {{Target::firstNonWhitespace, left}}, {1, 0}},
        {code, {1, 0}, {{Target::firstNonWhitespace, right}}, {1, 4}},
        {"    int x;", {0, 7}, {{Target::firstNonWhitespace, left}}, {0, 4}},
        {"    int x;", {0, 4}, {{Target::firstNonWhitespace, left}}, {0, 0}},
        {"    int x;", {0, 5}, {{Target::firstNonWhitespace, left}}, {0, 4}},
        {"a\n  b", {1, 3}, {{Target::firstNonWhitespace, left}}, {1, 2}},
        {code, {1, 6}, {{Target::subLineStart, left}}, {1, 4}},
        {code, {2, 10}, {{Target::expression, left}}, {2, 4}},
        {code, {2, 11}, {{Target::expression, left}}, {2, 11}},
        {"a.b[2]", {0, 6}, {{Target::expression, left}}, {0, 0}},
        {"a::b c", {0, 4}, {{Target::expression, left}}, {0, 0}},
        {"a::b c", {0, 0}, {{Target::expression, right}}, {0, 1}},
        {code, {2, 3}, {{Target::line, left}}, {2, 0}},
        {code, {2, 3}, {{Target::line, right}}, {2, 11}},
        {code, {2, 3}, {{Target::subLine, right}}, {2, 11}},
        {code, {1, 1}, {{Target::spaceRun, right}}, {1, 4}},
        {code, {0, 0}, {{Target::whitespace, right}}, {0, 10}},
        {code, {2, 5}, {{Target::whitespace, left}}, {2, 4}},
        {code, {4, 2}, {{Target::word, right}}, {4, 4}},
        {code, {4, 9}, {{Target::word, left}}, {4, 5}},
        {code, {4, 5}, {{Target::word, left}}, {4, 0}},
        {"(abc) d", {0, 0}, {{Target::word, right}}, {0, 4}},
        {"f(a);", {0, 5}, {{Target::word, left}}, {0, 2}},
        {code, {0, 2}, {{Target::paragraph, down}}, {3, 0}},
        {code, {3, 0}, {{Target::paragraph, down}}, {3, 0}},
        {code, {1, 2}, {{Target::document, right}}, {4, 9}},
        {code, {1, 2}, {{Target::document, down}}, {4, 9}},
        {code, {1, 2}, {{Target::document, up}}, {0, 0}},
        {code, {1, 2}, {{Target::document, left}}, {0, 0}},
        {code, {1, 2}, {{Target::none, right}}, {1, 2}},
        // vertical moves keep the visual column
        {"0123456789ab\nabc\n0123456789ab", {0, 9}, {{Target::character, down}, {Target::character, down}}, {2, 9}},
        {"0123456789ab\nabc\n0123456789ab", {0, 9}, {{Target::character, down}}, {1, 3}},
        {"\tx\nabcdef", {0, 1}, {{Target::character, down}}, {1, 4}},
        {"abcdef\n\tx", {0, 5}, {{Target::character, down}}, {1, 2}},
        {"abcdef\n\tab", {0, 5}, {{Target::character, down}}, {1, 2}},
        {"abcdefgh\n\tab\nabcdefgh", {0, 5}, {{Target::character, down}, {Target::character, down}}, {2, 5}},
        {"abc\nabc", {0, 1}, {{Target::character, up}}, {0, 1}},
        {"abc\nabc", {1, 1}, {{Target::character, down}}, {1, 1}},
    };

    for (const auto& c : cases)
    {
        // Loaded anew for each case, so no edit or fold of an earlier one can reach it.
        load(c.text);
        auto p = c.from;

        // The same position goes through each move. In the first vertical case column 9 becomes 3
        // on the short row "abc" and 9 again on the row after it, because the column aimed for
        // outlives the clamped one. Visual columns count tabs: column 1 of "\tx" is visual column
        // 4, so the row below is entered at 4.
        for (auto m : c.moves)
            doc->navigate(p, m.target, m.direction);

        EXPECT_EQ(p, c.expected) << juce::String(c.text).quoted() << " from " << c.from.toString() << " by "
                                 << (int)c.moves[0].target << "/" << (int)c.moves[0].direction;
    }
}

TEST_F(DocumentNavigationTest, TokenRunsCrossCharactersOfOneToken)
{
    load("var x = 10;\n\nx");
    // The rows named first are the ones whose tokens are set; "var" gets token 4 and "10" token 6.
    // The runs end at columns 3 and 10, where the token changes.
    doc->applyTokens({0, 1}, {Selection(0, 0, 0, 3).withToken(4), Selection(0, 8, 0, 10).withToken(6)});

    Pos p{0, 0};
    doc->navigate(p, Target::tokenRun, right);
    EXPECT_EQ(p, Pos(0, 3));

    p = {0, 8};
    doc->navigate(p, Target::tokenRun, right);
    EXPECT_EQ(p, Pos(0, 10));
}

TEST_F(DocumentNavigationTest, VerticalMovesPassOverFoldedRows)
{
    load("a {\n  b\n  c\n}\nd\ne {\n f\n}");
    FoldableLineRange::List roots;
    roots.add(new FoldableLineRange(*codeDoc, {0, 3}));
    roots.add(new FoldableLineRange(*codeDoc, {5, 7}));
    doc->getFoldableLineRangeHolder().setRanges(roots);
    // Both folds are named by their first row in the document. Closing the first does not renumber
    // the second, which still starts at row 5.
    doc->getFoldableLineRangeHolder().toggleFoldState(0);
    doc->getFoldableLineRangeHolder().toggleFoldState(5);

    Pos p{0, 1};
    doc->navigate(p, Target::character, down);
    // Rows 1 to 3 are hidden, so a single step goes from row 0 to row 4, and the step back returns
    // the same way.
    EXPECT_EQ(p, Pos(4, 1));

    doc->navigate(p, Target::character, up);
    EXPECT_EQ(p, Pos(0, 1));

    p = {4, 0};
    // The position was set by hand after vertical moves at column 1. Without the reset the next
    // step could aim for that old column instead of 0.
    doc->resetRememberedColumn();
    doc->navigate(p, Target::character, down);
    EXPECT_EQ(p, Pos(5, 0));
    doc->navigate(p, Target::character, down);
    EXPECT_EQ(p.x, 7) << "the last rows are hidden: the step stops on the last one";
}

TEST_F(DocumentNavigationTest, WrappedRowsMoveBySubLine)
{
    load("abcdefghij\nxy");

    if (!useCodeFont())
        GTEST_SKIP() << "fonts-dejavu-core is not installed";

    // Four characters fit, so the first row breaks at columns 4 and 8 into "abcd", "efgh" and
    // "ij".
    doc->setMaxLineWidth((int)std::ceil(4 * font.getStringWidthFloat(" ")));

    Pos p{0, 1};
    doc->navigate(p, Target::character, down);
    EXPECT_EQ(p, Pos(0, 5)) << "the next sub-line of the same row";

    doc->navigate(p, Target::subLine, right);
    // The move stops on the last character, at 7: column 8 would already belong to the start of
    // the next sub-line.
    EXPECT_EQ(p, Pos(0, 7));

    doc->navigate(p, Target::subLineStart, left);
    EXPECT_EQ(p, Pos(0, 4));

    // Column 9 is on the last sub-line, so this step down leaves the row.
    p = {0, 9};
    doc->navigate(p, Target::character, down);
    EXPECT_EQ(p.x, 1);
}

TEST_F(DocumentNavigationTest, SelectionsMoveTogether)
{
    load("one two\nthree four");
    // Selection 0 has its head at column 1 and its tail at 0; selection 1 is a plain caret at
    // column 2.
    doc->setSelections({Selection(0, 1, 0, 0), Selection(1, 2, 1, 2)}, false);

    // Moving heads alone extends each selection from a tail that stays put: "one" ends at column
    // 3, "three" at 5.
    doc->navigateSelections(Target::subword, right, TextDocument::SelectionPart::head);
    EXPECT_EQ(doc->getSelection(0), Selection(0, 3, 0, 0));
    EXPECT_EQ(doc->getSelection(1), Selection(1, 5, 1, 2));

    // Moving both parts brings head and tail to the same row start, so each selection collapses to
    // a caret.
    doc->navigateSelections(Target::line, left, TextDocument::SelectionPart::both);
    EXPECT_EQ(doc->getSelection(0), Selection(Pos(0, 0)));
    EXPECT_EQ(doc->getSelection(1), Selection(Pos(1, 0)));
}

TEST_F(DocumentNavigationTest, JumpToLine)
{
    juce::StringArray rows;

    for (int i = 0; i < 40; ++i)
        rows.add("  row " + juce::String(i));

    load(rows.joinIntoString("\n"));
    // Twenty rows are on display, and each jump keeps that count as it shifts the range.
    doc->setDisplayedLineRange({0, 20});

    EXPECT_FALSE(doc->jumpToLine(-1, false));
    EXPECT_TRUE(doc->jumpToLine(10, false));
    EXPECT_EQ(doc->getDisplayedLineRange(), juce::Range<int>(-4, 16)) << "the editor clamps when it scrolls";
    ASSERT_EQ(doc->getNumSelections(), 1);
    EXPECT_EQ(doc->getSelection(0), Selection(Pos(9, 2)));

    // With true as the second argument the range moves to rows 20 to 40 and the caret stays on row
    // 9.
    EXPECT_TRUE(doc->jumpToLine(30, true));
    EXPECT_EQ(doc->getDisplayedLineRange(), juce::Range<int>(20, 40));
    EXPECT_EQ(doc->getSelection(0), Selection(Pos(9, 2)));

    // The caret was set as an undoable change, so undoing it brings back the empty selection list
    // from before the jump.
    doc->getUndoManager()->undo();
    EXPECT_EQ(doc->getNumSelections(), 0);
}

} // namespace
} // namespace mcl

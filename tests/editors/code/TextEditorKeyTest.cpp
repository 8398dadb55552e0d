/*
 * Sends key presses to an editor and compares the text and selections they leave behind.
 * Selections are compared as strings, head first and tail second, with several of them joined by
 * semicolons in list order. Tests with a case table open the text anew for each row, so one case
 * cannot influence the next. Tests that copy, cut or paste hold a ClipboardLock to their end,
 * because the system clipboard is shared with other processes. Where edits must be undone
 * separately, timerCallback() is called by hand to end the undo step.
 */
#include "tests/ClipboardLock.h"
#include "tests/editors/code/EditorFixture.h"

namespace mcl
{
namespace
{

using namespace test;

class TextEditorKeyTest : public EditorTest
{
};

TEST_F(TextEditorKeyTest, TypedTextGoesThroughThePeer)
{
    open("");
    // Without focus the typed text would not reach the editor, and the rest would prove nothing.
    ASSERT_TRUE(editor->hasKeyboardFocus(true));
    type("abc");
    EXPECT_EQ(text(), "abc");
    EXPECT_EQ(selections(), "(0, 3) - (0, 3)");
}

TEST_F(TextEditorKeyTest, BracketsAndQuotesCloseWhenTheDocumentIsBalanced)
{
    struct Case
    {
        const char* name;
        const char* text;
        Selection selection;
        const char* typed;
        const char* expected;
        const char* carets;
    };

    // The partner is added when the document balances without it, so a lone "(" or an odd number
    // of quotes prevents it. Typing the closing character in front of an automatic one steps over
    // it. A selection is wrapped, with the caret left before the closing bracket: "a [word] b" has
    // it at column 7.
    const Case cases[] = {
        {"balanced paren", "f();\n", Selection(Pos(1, 0)), "(", "f();\n()", "(1, 1) - (1, 1)"},
        {"paren typed over", "x\n", Selection(Pos(1, 0)), "()", "x\n()", "(1, 2) - (1, 2)"},
        {"unmatched paren", "f(\n", Selection(Pos(1, 0)), "(", "f(\n(", "(1, 1) - (1, 1)"},
        {"wrapped word", "a word b", Selection(0, 6, 0, 2), "[", "a [word] b", "(0, 7) - (0, 7)"},
        {"even quotes", "s = \"x\";\n", Selection(Pos(1, 0)), "\"", "s = \"x\";\n\"\"", "(1, 1) - (1, 1)"},
        {"odd quotes", "s = \"x;\n", Selection(Pos(1, 0)), "\"", "s = \"x;\n\"", "(1, 1) - (1, 1)"},
        {"quote typed over", "\n", Selection(Pos(1, 0)), "\"\"", "\n\"\"", "(1, 2) - (1, 2)"},
        {"angle never closes", "", Selection(Pos(0, 0)), "<", "<", "(0, 1) - (0, 1)"},
        {"braces", "", Selection(Pos(0, 0)), "{", "{}", "(0, 1) - (0, 1)"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        open(c.text);
        select({c.selection});
        type(c.typed);
        EXPECT_EQ(text(), c.expected);
        EXPECT_EQ(selections(), c.carets);
    }
}

TEST_F(TextEditorKeyTest, BackspaceRightAfterAnAutomaticPairRemovesBoth)
{
    open("x\n");
    caretsAt({{1, 0}});
    type("(");
    ASSERT_EQ(text(), "x\n()");
    press(K::backspaceKey);
    EXPECT_EQ(text(), "x\n");

    // after a caret move the pair is no longer fresh: only the opening goes
    type("(");
    // Left and right bring the caret back to column 1, so the text and the position are as before
    // and just the memory of the fresh pair is gone.
    press(K::leftKey);
    press(K::rightKey);
    press(K::backspaceKey);
    EXPECT_EQ(text(), "x\n)");
}

TEST_F(TextEditorKeyTest, ReturnIndentsAndOpensBlocks)
{
    struct Case
    {
        const char* name;
        const char* text;
        Pos caret;
        int mods;
        const char* expected;
        const char* carets;
    };

    // After a brace, the new line gets a tab in front of the old indentation and a further line
    // keeps that indentation; no closing brace is added. With ctrl or shift the caret may stand
    // inside the line: the block or the semicolon still goes to the line's end, and the text there
    // is not split.
    const Case cases[] = {
        {"after a brace", "    if (x) {", {0, 12}, 0, "    if (x) {\n\t    \n    ", "(1, 5) - (1, 5)"},
        {"keeps the indent", "\tx = 1;", {0, 7}, 0, "\tx = 1;\n\t", "(1, 1) - (1, 1)"},
        {"ctrl opens a block", "  f(a)\nb", {0, 3}, ctrl, "  f(a)\n  {\n  \t\n  }\nb", "(2, 3) - (2, 3)"},
        {"shift ends the statement", "  x = 1", {0, 4}, shift, "  x = 1;\n  ", "(1, 2) - (1, 2)"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        open(c.text);
        caretsAt({c.caret});
        EXPECT_TRUE(press(K::returnKey, c.mods));
        EXPECT_EQ(text(), c.expected);
        EXPECT_EQ(selections(), c.carets);
    }
}

TEST_F(TextEditorKeyTest, TabIndentsAndShiftTabOutdentsTheSelectedLines)
{
    open("  a\n  b\n  c\nd");
    select({Selection(2, 3, 0, 0)});

    // The three selected rows get one tab each, and both ends of the selection move one column
    // with their text.
    press(K::tabKey, 0, '\t');
    EXPECT_EQ(text(), "\t  a\n\t  b\n\t  c\nd");
    EXPECT_EQ(selections(), "(2, 4) - (0, 1)");

    // One press removes one character per row: first the tab, then one of the two blanks. The tail
    // is already at column 0 after the first press and stays there.
    press(K::tabKey, shift);
    press(K::tabKey, shift);
    EXPECT_EQ(text(), " a\n b\n c\nd");
    EXPECT_EQ(selections(), "(2, 2) - (0, 0)");

    // a caret alone gets a tab character
    caretsAt({{3, 1}});
    press(K::tabKey, 0, '\t');
    EXPECT_EQ(text(), " a\n b\n c\nd\t");
}

TEST_F(TextEditorKeyTest, CtrlShiftUpMovesOneSelectionsLinesOrExtendsSeveral)
{
    open("one\ntwo\nthree\n\nfour");
    select({Selection(2, 2, 1, 1)});
    // Rows 1 and 2 trade places with row 0, and the selection moves up with its rows.
    EXPECT_TRUE(press(K::upKey, ctrl | shift));
    EXPECT_EQ(text(), "two\nthree\none\n\nfour");
    EXPECT_EQ(selections(), "(1, 2) - (0, 1)");

    EXPECT_TRUE(press(K::downKey, ctrl | shift));
    EXPECT_EQ(text(), "one\ntwo\nthree\n\nfour");
    EXPECT_EQ(selections(), "(2, 2) - (1, 1)");

    // on the first line the selection is extended by a paragraph instead
    open("one\ntwo\n\nthree");
    select({Selection(0, 2, 0, 1)});
    press(K::upKey, ctrl | shift);
    EXPECT_EQ(text(), "one\ntwo\n\nthree");
    // The first row has nowhere to go, so just the head moves and the tail stays as the anchor.
    EXPECT_EQ(doc->getSelection(0).tail, Pos(0, 1));

    // with several selections as well (noticed, kept as it works)
    open("a\n\nb\nc\nd");
    select({Selection(Pos(3, 1)), Selection(Pos(4, 1))});
    press(K::upKey, ctrl | shift);
    EXPECT_EQ(text(), "a\n\nb\nc\nd");
    EXPECT_EQ(doc->getNumSelections(), 2);
    EXPECT_EQ(doc->getSelection(0).tail, Pos(3, 1));
    // x is the row, so this says that the head left row 3 upwards.
    EXPECT_LT(doc->getSelection(0).head.x, 3);
}

TEST_F(TextEditorKeyTest, MultiCaretCopyAndPasteThroughTheClipboard)
{
    const runa::test::ClipboardLock clipboard;
    open("alpha\nbeta\ngamma\n");
    select({Selection(0, 5, 0, 0), Selection(1, 4, 1, 0), Selection(2, 5, 2, 0)});
    EXPECT_TRUE(press('C', ctrl));
    // The editor keeps all three texts for itself, while the system clipboard receives just the
    // first.
    EXPECT_EQ(editor->getMultiClipboard(), juce::StringArray({"alpha", "beta", "gamma"}));
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), "alpha");

    // three carets: each gets its own text
    caretsAt({{0, 5}, {1, 4}, {2, 5}});
    // The number of carets equals the number of stored texts, which is what makes them pair up.
    EXPECT_TRUE(press('V', ctrl));
    EXPECT_EQ(text(), "alphaalpha\nbetabeta\ngammagamma\n");

    // two carets: the system clipboard text at both
    caretsAt({{0, 0}, {1, 0}});
    // Two carets do not match the three stored texts, so "alpha" goes in at both.
    press('V', ctrl);
    EXPECT_EQ(text(), "alphaalphaalpha\nalphabetabeta\ngammagamma\n");
}

TEST_F(TextEditorKeyTest, CopyAndCutOfACaretTakeTheWholeLine)
{
    const runa::test::ClipboardLock clipboard;
    open("first\n  second\nthird");
    caretsAt({{1, 3}});
    press('C', ctrl);
    // The newline in front belongs to the copied line, so that cutting it leaves no empty row
    // behind.
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), "\n  second");
    EXPECT_EQ(selections(), "(1, 3) - (1, 3)");

    press('X', ctrl);
    EXPECT_EQ(text(), "first\nthird");
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), "\n  second");

    // a selection of blanks leaves the clipboard as it was
    open("a    b");
    select({Selection(0, 5, 0, 1)});
    // The four blanks are still deleted; they are just not stored.
    press('X', ctrl);
    EXPECT_EQ(text(), "ab");
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), "\n  second");
}

TEST_F(TextEditorKeyTest, PasteIntoTheIndentationRebasesTheBlock)
{
    const runa::test::ClipboardLock clipboard;
    juce::SystemClipboard::copyTextToClipboard("        if (x)\n        {\n            y();\n        }");
    open("    \nz");
    caretsAt({{0, 4}});
    press('V', ctrl);
    // The block's common indentation of eight becomes the four blanks at the caret, so the inner
    // line goes from twelve to eight and keeps its relative depth.
    EXPECT_EQ(text(), "    if (x)\n    {\n        y();\n    }\nz");

    // behind code the text goes in as it is
    open("a = ");
    caretsAt({{0, 4}});
    press('V', ctrl);
    EXPECT_EQ(text(), "a =         if (x)\n        {\n            y();\n        }");
}

TEST_F(TextEditorKeyTest, CtrlDAddsTheNextOccurrenceUntilTheLast)
{
    open("foo bar foo baz foo");
    select({Selection(0, 3, 0, 0)});
    press('D', ctrl);
    EXPECT_EQ(selections(), "(0, 3) - (0, 0); (0, 11) - (0, 8)");
    press('D', ctrl);
    EXPECT_EQ(doc->getNumSelections(), 3);
    // The occurrences start at 0, 8 and 16. After the third there is nothing further on, and the
    // search does not start again from the top.
    press('D', ctrl);
    EXPECT_EQ(doc->getNumSelections(), 3);
}

TEST_F(TextEditorKeyTest, EscapeReducesSelectionsThenOpensTheCompletionsOrClosesTheSearch)
{
    open("value v");
    select({Selection(0, 5, 0, 0)});
    EXPECT_TRUE(press(K::escapeKey));
    // The selection shrinks to its head.
    EXPECT_EQ(selections(), "(0, 5) - (0, 5)");

    auto tokens = juce::ReferenceCountedObjectPtr<TokenCollection>(new TokenCollection("Script"));
    // No provider is added, so the collection is empty; Escape must open the popup even so.
    tokens->useBackgroundThread = false;
    editor->setLanguageManager(new ScriptLanguage());
    TokenCollection::Ptr p = tokens;
    TextEditor::setTokenCollectionForEditors(*editor, "Script", p);

    // several carets: only the last remains
    caretsAt({{0, 1}, {0, 3}});
    press(K::escapeKey);
    EXPECT_EQ(selections(), "(0, 3) - (0, 3)");
    // Reducing the carets uses up this key press. The completions open on the next one, when a
    // single caret is left.
    EXPECT_EQ(editor->getAutocomplete(), nullptr);

    EXPECT_TRUE(press(K::escapeKey));
    EXPECT_NE(editor->getAutocomplete(), nullptr);
    editor->closeAutocomplete(false, {}, {});

    press('F', ctrl);
    ASSERT_NE(editor->getSearchBox(), nullptr);
    // Opening the search may take the focus, so it is brought back to have Escape handled by the
    // editor.
    editor->grabKeyboardFocus();
    press(K::escapeKey);
    EXPECT_EQ(editor->getSearchBox(), nullptr);
}

TEST_F(TextEditorKeyTest, ArrowsHomeEndAndWordMoves)
{
    struct Case
    {
        int key, mods;
        Pos from;
        const char* carets;
    };

    // Home stops at the first character that is not a blank, column 2, and a word move stops
    // before the dot at column 3. Alt with Down, and ctrl and alt with Up, add a caret in the next
    // row; it goes behind the existing one in the list even when it lies above it.
    const Case cases[] = {
        {K::rightKey, 0, {0, 0}, "(0, 1) - (0, 1)"},
        {K::rightKey, shift, {0, 0}, "(0, 1) - (0, 0)"},
        {K::downKey, 0, {0, 2}, "(1, 2) - (1, 2)"},
        {K::endKey, 0, {0, 0}, "(0, 9) - (0, 9)"},
        {K::homeKey, 0, {1, 7}, "(1, 2) - (1, 2)"},
        {K::rightKey, ctrl, {0, 0}, "(0, 3) - (0, 3)"},
        {K::downKey, alt, {0, 2}, "(0, 2) - (0, 2); (1, 2) - (1, 2)"},
        {K::upKey, ctrl | alt, {1, 2}, "(1, 2) - (1, 2); (0, 2) - (0, 2)"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.key) + " " + juce::String(c.mods));
        open("abc.defgh\n  xy zw\n");
        caretsAt({c.from});
        EXPECT_TRUE(press(c.key, c.mods));
        EXPECT_EQ(selections(), c.carets);
    }
}

TEST_F(TextEditorKeyTest, DeletingWordsAndUndo)
{
    open("one two three");
    caretsAt({{0, 7}});
    press(K::backspaceKey, ctrl);
    // The blanks on both sides of "two" remain, with the caret between them at column 4.
    EXPECT_EQ(text(), "one  three");
    editor->timerCallback(); // a new undo step
    // Deleting forwards takes the blank at the caret together with "three", where deleting
    // backwards stopped at the blank.
    press(K::deleteKey, ctrl);
    EXPECT_EQ(text(), "one ");

    // Backspace with shift is left to others
    EXPECT_FALSE(press(K::backspaceKey, shift));

    press('Z', ctrl);
    EXPECT_EQ(text(), "one  three");
    press('Z', ctrl);
    EXPECT_EQ(text(), "one two three");
    // Redo brings back one step, the first deletion.
    press('Z', ctrl | shift);
    EXPECT_EQ(text(), "one  three");
}

TEST_F(TextEditorKeyTest, SelectAllLineAndToken)
{
    open("ab cd\nef");
    caretsAt({{0, 4}});
    press('T', ctrl);
    EXPECT_EQ(doc->getSelectionContent(doc->getSelection(0)), "cd");
    press('L', ctrl);
    // The line is selected without its newline, so the head stays in row 0.
    EXPECT_EQ(selections(), "(0, 5) - (0, 0)");
    press('A', ctrl);
    EXPECT_EQ(selections(), "(1, 2) - (0, 0)");
}

TEST_F(TextEditorKeyTest, CommentToggleNeedsAllLinesAlike)
{
    open("a\n  b\n//c");
    editor->setLanguageManager(new ScriptLanguage());
    caretsAt({{0, 1}, {1, 3}});
    EXPECT_TRUE(press('#', ctrl, '#'));
    // The marker goes behind the indentation, and each caret moves two columns with its text. Row
    // 2 has no caret and stays as it is.
    EXPECT_EQ(text(), "//a\n  //b\n//c");
    EXPECT_EQ(selections(), "(0, 3) - (0, 3); (1, 5) - (1, 5)");

    press('#', ctrl, '#');
    EXPECT_EQ(text(), "a\n  b\n//c");

    // one commented and one plain line: nothing happens, the key is not taken
    caretsAt({{0, 0}, {2, 0}});
    // Returning false leaves the key to other handlers.
    EXPECT_FALSE(press('#', ctrl, '#'));
    EXPECT_EQ(text(), "a\n  b\n//c");
}

TEST_F(TextEditorKeyTest, ZoomKeysAndRegisteredHandlersComeFirst)
{
    open("x");
    press('+', ctrl, '+');
    EXPECT_FLOAT_EQ(editor->getViewScale(), 1.1f);
    press('-', ctrl, '-');
    // The steps multiply: 1.1 * 0.9 = 0.99, so zooming in and out again does not end at exactly 1.
    EXPECT_NEAR(editor->getViewScale(), 0.99f, 1e-5f);

    int calls = 0;
    // For any other key the && stops before counting and returns false, so the editor goes on to
    // type it. For "q" the raised count is not zero, which gives true and uses up the key.
    editor->addKeyPressFunction([&calls](const juce::KeyPress& k) { return k.getTextCharacter() == 'q' && ++calls; });
    type("qa");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(text(), "ax");

    // the five commands are in the window's key map
    EXPECT_TRUE(runa::TopLevelWindowWithKeyMappings::matches(editor.get(), K('f', ctrl, 0), "show_search"));
    EXPECT_TRUE(runa::TopLevelWindowWithKeyMappings::matches(editor.get(), K(K::F12Key), "goto_definition"));
}

TEST_F(TextEditorKeyTest, JumpToErrorSelectsTheMarkedToken)
{
    open("a\nb\nvalue = 3;");
    editor->showError("Line 3, column 2: undefined");
    caretsAt({{0, 0}});
    EXPECT_TRUE(press('E', ctrl));
    EXPECT_EQ(doc->getSelectionContent(doc->getSelection(0)), "value");
}

} // namespace
} // namespace mcl

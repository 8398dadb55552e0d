/*
 * Sends made-up mouse events to an editor and checks what they do to selections, menus, offsets
 * and jumps. A test names a line and column; the glyph bounds there, taken through the view
 * transform, give the screen point, so an event lands on its character at the current scroll and
 * zoom. Text has to be opened first, because the helpers read both the document and the editor.
 * Context menus are answered by a scripted presenter, which also records the item names it was
 * shown. Selections are compared as text with the moving end first and the fixed end second.
 */
#include "tests/ClipboardLock.h"
#include "tests/editors/code/EditorFixture.h"

namespace mcl
{
namespace
{

using namespace test;
using runa::editor_test::leftButton;
using runa::editor_test::rightButton;

class TextEditorMouseTest : public EditorTest
{
protected:
    juce::Point<float> pointAt(Pos p)
    {
        // The glyph bounds are in document space; the view transform adds scroll, zoom and the
        // gutter.
        const auto r =
            doc->getGlyphBounds(p, GlyphArrangementArray::afterLastCharacter).transformedBy(editor->getViewTransform());
        // One pixel inside the left edge and halfway down the row, so the point does not sit on
        // the border to the previous character or line.
        return {r.getX() + 1.0f, r.getCentreY()};
    }

    void click(Pos p, int mods = leftButton) { editor->mouseDown(mouseAtText(p, mods)); }

    // Sends only the drag event, with the start passed along as the press position. Where the
    // press itself matters, click() has to come first.
    void drag(Pos from, Pos to, int mods = leftButton)
    {
        editor->mouseDrag(runa::editor_test::mouseAt(*editor, pointAt(to), mods, pointAt(from)));
    }
};

TEST_F(TextEditorMouseTest, ClicksPlaceAddAndKeepCarets)
{
    open("abc def\nghi jkl\nmno");
    click({1, 2});
    EXPECT_EQ(selections(), "(1, 2) - (1, 2)");

    click({0, 5}, leftButton | ctrl);
    EXPECT_EQ(selections(), "(1, 2) - (1, 2); (0, 5) - (0, 5)");

    // on an existing caret nothing changes
    click({0, 5}, leftButton | ctrl);
    EXPECT_EQ(doc->getNumSelections(), 2);

    // Without this, the click below would join the step of the earlier clicks, and the undo would
    // take back more than that one click.
    editor->timerCallback(); // the next undo step
    click({2, 1});
    EXPECT_EQ(selections(), "(2, 1) - (2, 1)");
    EXPECT_TRUE(editor->hasKeyboardFocus(true));

    // a click is one undoable selection change
    doc->getUndoManager()->undo();
    EXPECT_EQ(doc->getNumSelections(), 2);
}

TEST_F(TextEditorMouseTest, ShiftClickExtendsFromTheFartherEnd)
{
    open("0\n1\n2\n3\n4\n5\n6\n7\n8");
    select({Selection(2, 1, 4, 0)});
    click({7, 1}, leftButton | shift);
    EXPECT_EQ(selections(), "(7, 1) - (2, 1)");

    select({Selection(2, 1, 4, 0)});
    click({0, 0}, leftButton | shift);
    EXPECT_EQ(selections(), "(0, 0) - (4, 0)");
}

TEST_F(TextEditorMouseTest, DragsSelectAndAltDragsMakeColumns)
{
    open("abcdef\nghijkl\nmnopqr\nstuvwx");
    click({0, 1});
    drag({0, 1}, {2, 3});
    EXPECT_EQ(selections(), "(2, 3) - (0, 1)");

    drag({0, 1}, {2, 4}, leftButton | alt);
    EXPECT_EQ(selections(), "(0, 4) - (0, 1); (1, 4) - (1, 1); (2, 4) - (2, 1)");

    // with editing off the mouse changes nothing
    editor->setMouseEditingDisabled(true);
    click({3, 0});
    drag({3, 0}, {3, 3});
    // The three column selections from above are still there; a click that worked would have left
    // a single caret.
    EXPECT_EQ(doc->getNumSelections(), 3);
}

TEST_F(TextEditorMouseTest, DoubleClickMarksWholeWordOccurrencesTripleSelectsTheLine)
{
    open("val x = val_ + vals;\nval(1); aval");
    editor->mouseDoubleClick(mouseAtText({0, 1}, leftButton, 2));
    EXPECT_EQ(doc->getSelectionContent(doc->getSelection(0)), "val");

    juce::StringArray marks;

    for (const auto& s : editor->getOccurrenceRanges())
        marks.add(s.getStart().toString());

    // "val_" counts, "vals" and "aval" do not, the clicked word itself is left out
    EXPECT_EQ(marks.joinIntoString(" "), "0, 8 1, 0");

    // Moves the caret to the second line first; the event with a click count of 3 then takes that
    // whole line.
    click({1, 2});
    editor->mouseDoubleClick(mouseAtText({1, 2}, leftButton, 3));
    EXPECT_EQ(doc->getSelectionContent(doc->getSelection(0)), "val(1); aval");
    EXPECT_TRUE(editor->getOccurrenceRanges().isEmpty());
}

TEST_F(TextEditorMouseTest, EditingMenuItemsAndResults)
{
    // The Copy answer writes to the system clipboard, which other processes share, so the lock is
    // held until the test ends.
    const runa::test::ClipboardLock clipboard;
    open("one two\nthree");
    runa::test::ScriptedDialogPresenter presenter;
    int handled = 0;
    // The second function runs ++handled only when the result is 100, so the counter ignores other
    // answers.
    editor->addPopupMenuFunction([](TextEditor&, juce::PopupMenu& m, const juce::MouseEvent&)
                                 { m.addItem(100, "Extra"); },
                                 [&handled](TextEditor&, int result) { return result == 100 && ++handled; });

    select({Selection(0, 3, 0, 0)});
    // The answer is an item id and not a place in the list: 2 is Copy, but 9 further down is "Fold
    // all", which stands tenth.
    presenter.menuAnswer = 2;
    // The click lies outside the selected "one", and the copy still yields "one": a right click
    // leaves the selection alone.
    click({1, 1}, rightButton);
    ASSERT_EQ(presenter.menus.size(), 1u);
    EXPECT_EQ(presenter.menus[0],
              juce::StringArray({"Cut", "Copy", "Paste", "Select All", "Undo", "Redo", "View options", "Back",
                                 "Forward", "Fold all", "Unfold all", "Enable line breaks", "Autoshow Autocomplete",
                                 "Show sticky lines on top", "Extra"}));
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), "one");

    presenter.menuAnswer = 100;
    click({1, 1}, rightButton);
    EXPECT_EQ(handled, 1);

    // outside a full editor the three settings change nothing
    presenter.menuAnswer = 12;
    click({1, 1}, rightButton);
    EXPECT_TRUE(editor->getLineBreaksEnabled());

    presenter.menuAnswer = 4;
    click({1, 1}, rightButton);
    // Select All puts the moving end at the end of the text, behind the five letters of "three".
    EXPECT_EQ(selections(), "(1, 5) - (0, 0)");

    // fold all and unfold all
    open("f()\n{\n  x;\n}\n");
    editor->setLanguageManager(new ScriptLanguage());
    presenter.menuAnswer = 9;
    click({0, 0}, rightButton);
    EXPECT_TRUE(doc->getFoldableLineRangeHolder().roots[0]->folded);
    presenter.menuAnswer = 10;
    click({0, 0}, rightButton);
    EXPECT_FALSE(doc->getFoldableLineRangeHolder().roots[0]->folded);
}

TEST_F(TextEditorMouseTest, BookmarkMenuJumpsAndAddsCustomBookmarks)
{
    juce::StringArray lines;

    for (int i = 0; i < 80; ++i)
        lines.add(i == 40 ? "//! Middle part" : (i == 2 ? "    code();" : "x;"));

    open(lines.joinIntoString("\n"), 640, 300);
    runa::test::ScriptedDialogPresenter presenter;

    presenter.menuAnswer = 41;
    click({0, 0}, rightButton | shift);
    ASSERT_EQ(presenter.menus.size(), 1u);
    EXPECT_EQ(presenter.menus[0], juce::StringArray({"Custom Bookmarks", "Middle part", "Add custom bookmark"}));
    // The offset is negative because the content moves up by the line's distance from the top.
    EXPECT_FLOAT_EQ(editor->getVerticalOffset(), -doc->getVerticalPosition(40, Metric::top));

    editor->scrollToTopLine(0);
    caretsAt({{2, 8}});
    presenter.menuAnswer = -1;
    editor->mouseDown(runa::editor_test::mouseAt(*editor, pointAt({2, 8}), juce::ModifierKeys::middleButtonModifier));
    // The bookmark goes in at the first visible character, column 4. The four blanks therefore end
    // up before the bookmark, and "code();" moves to the next line without them.
    EXPECT_EQ(codeDoc->getLine(2), "    //! Enter bookmark title\n");
    EXPECT_EQ(codeDoc->getLine(3), "code();\n");
    EXPECT_EQ(doc->getSelectionContent(doc->getSelection(0)), "Enter bookmark title");
    // 4 blanks, 4 characters of "//! " and 20 of the title make column 28, so the title is
    // selected with the caret at its end, ready to be typed over.
    EXPECT_EQ(doc->getSelection(0).head, Pos(2, 28));
}

TEST_F(TextEditorMouseTest, WheelScrollsZoomsAndScrollsSideways)
{
    juce::StringArray lines;

    // 200 characters do not fit into 400 pixels, so the lines wrap at first and have room to
    // scroll sideways once wrapping is off.
    for (int i = 0; i < 100; ++i)
        lines.add(juce::String::repeatedString("wide ", 40));

    open(lines.joinIntoString("\n"), 400, 300);
    juce::MouseWheelDetails wheel{0.0f, -0.5f, false, false, false};
    const auto at = runa::editor_test::mouseAt(*editor, {200.0f, 100.0f}, 0);

    // with ctrl it zooms, keeping the caret's line (the first) where it is
    editor->mouseWheelMove(runa::editor_test::mouseAt(*editor, {200.0f, 100.0f}, ctrl), wheel);
    EXPECT_FLOAT_EQ(editor->getViewScale(), 0.9f);
    EXPECT_FLOAT_EQ(editor->getVerticalOffset(), 0.0f);

    editor->mouseWheelMove(at, wheel);
    EXPECT_FLOAT_EQ(editor->getVerticalOffset(), -80.0f);

    // shift: sideways only while lines are not wrapped
    const auto shiftAt = runa::editor_test::mouseAt(*editor, {200.0f, 100.0f}, shift);
    const auto before = editor->getVerticalOffset();
    editor->mouseWheelMove(shiftAt, wheel);
    EXPECT_FLOAT_EQ(editor->getHorizontalOffset(), 0.0f);
    EXPECT_FLOAT_EQ(editor->getVerticalOffset(), before);

    editor->setLineBreaksEnabled(false);
    editor->mouseWheelMove(shiftAt, wheel);
    EXPECT_LT(editor->getHorizontalOffset(), -editor->getGutterComponent().getGutterWidth());
    EXPECT_FLOAT_EQ(editor->getVerticalOffset(), before);
}

TEST_F(TextEditorMouseTest, GotoDefinitionAsksTheLookupAndJumps)
{
    juce::StringArray lines;

    for (int i = 0; i < 60; ++i)
        lines.add(i == 50 ? "  function target()" : "x;");

    lines.set(1, "obj.target();");
    open(lines.joinIntoString("\n"), 640, 300);
    caretsAt({{1, 6}});
    // With no lookup set the key is reported as not handled.
    EXPECT_FALSE(press(K::F12Key));

    juce::String asked;
    int askedLine = -1;
    editor->setDefinitionLookup(
        [&](int line, const juce::String& token)
        {
            asked = token;
            askedLine = line;
            return 51;
        });

    EXPECT_TRUE(press(K::F12Key));
    // The caret stands inside "target", but the lookup gets the whole dotted name up to the
    // bracket.
    EXPECT_EQ(asked, "obj.target");
    EXPECT_EQ(askedLine, 1);
    // The caret goes to the first visible character of the line, behind its two blanks.
    EXPECT_EQ(selections(), "(50, 2) - (50, 2)");
    EXPECT_LE(editor->getFirstVisibleLine(), 50);
    EXPECT_GT(editor->getFirstVisibleLine() + editor->getNumVisibleRows(), 50);
}

} // namespace
} // namespace mcl

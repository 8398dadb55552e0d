// The script code editor under a window peer: bracket assistance, indentation,
// comments, line cut, bookmarks, escape and the completion popup, occurrence
// editing and hover help.

#include "tests/editors/script/ScriptEditorFixture.h"

namespace runa
{
namespace test
{
namespace
{

struct KeyStep
{
    int keyCode;
    int mods;
    juce::juce_wchar text;
};

struct KeyCase
{
    const char* before;
    std::vector<KeyStep> keys;
    const char* after;
};

const int ret = K::returnKey;
const int back = K::backspaceKey;

TEST_F(ScriptEditorTest, BracketAssistanceAndIndentation)
{
    const KeyCase cases[] = {
        // a bracket at a line end gets exactly one partner
        {"foo|\n", {{'(', 0, '('}}, "foo(|)\n"},
        {"x = |\n", {{'[', 0, '['}}, "x = [|]\n"},
        {"s = |\n", {{'"', 0, '"'}}, "s = \"|\"\n"},
        // inside a line only when the document's count is even
        {"a(b|c\n", {{'(', 0, '('}}, "a(b(|c\n"},
        {"a()b|c\n", {{'(', 0, '('}}, "a()b(|)c\n"},
        // typing over a closing bracket, deleting an empty pair
        {"f(|)\n", {{')', 0, ')'}}, "f()|\n"},
        {"f(|)\n", {{back, 0, 0}}, "f|\n"},
        {"f[|]\n", {{back, 0, 0}}, "f|\n"},
        // a control header indents one step further
        {"if (x)|", {{ret, 0, '\n'}}, "if (x)\n    |"},
        {"  while (a < b)|", {{ret, 0, '\n'}}, "  while (a < b)\n    |"},
        // one open brace gets its closing line, two do not
        {"function f() {|", {{ret, 0, '\n'}}, "function f() {\n    |\n}"},
        {"a {\n  b {|", {{ret, 0, '\n'}}, "a {\n  b {\n      |"},
        {"  if (x) {\n    a();|", {{ret, 0, '\n'}}, "  if (x) {\n    a();\n    |"},
        // a brace typed on a blank line lines up with its block
        {"  if (x) {\n    a();\n        |", {{'}', 0, '}'}}, "  if (x) {\n    a();\n  }|"},
        // F4 toggles the caret line's comment both ways
        {"  a|b;\n", {{K::F4Key, 0, 0}}, "  //a|b;\n"},
        {"  //a|b;\n", {{K::F4Key, 0, 0}}, "  a|b;\n"},
        // Ctrl+X without a selection cuts the line, keeping the column
        {"one;\ntw|o;\nthree;\n", {{'x', ctrl, 0}}, "one;\nth|ree;\n"},
    };

    for (const auto& c : cases)
    {
        open(c.before);

        for (const auto& k : c.keys)
            press(k.keyCode, k.mods, k.text);

        EXPECT_EQ(textWithCaret(), juce::String(c.after)) << juce::String(c.before).replace("\n", "\\n");
    }
}

TEST_F(ScriptEditorTest, ShiftSevenTogglesCommentsOfTheSelectedLines)
{
    const std::pair<const char*, const char*> cases[] = {{"// a\nb", " a\nb"}, {"b\n// a", "//b\n//// a"}};

    for (const auto& c : cases)
    {
        open(c.first);
        editor->selectAll();
        EXPECT_TRUE(press('7', shift, '&'));
        EXPECT_EQ(doc.getAllContent(), juce::String(c.second));
        EXPECT_EQ(highlighted(), juce::String(c.second));
    }
}

TEST_F(ScriptEditorTest, BookmarksAreListedWithoutTheirMarkers)
{
    const auto found = JavascriptCodeEditor::findBookmarks("var a;\n//! === Section ===\n  //!-_ Two\n// no\n");
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].first, "  Section ");
    EXPECT_EQ(found[0].second, 1);
    EXPECT_EQ(found[1].first, "   Two");
    EXPECT_EQ(found[1].second, 2);

    open("//! === Section ===\nx;\n");
    juce::PopupMenu menu;
    editor->addPopupMenuItems(menu, nullptr);
    juce::PopupMenu::MenuItemIterator it(menu);
    juce::StringArray items;

    while (it.next())
        items.add(juce::String(it.getItem().itemID) + ":" + it.getItem().text);

    EXPECT_EQ(items[0], "0:Code Bookmarks");
    EXPECT_EQ(items[1], "65535:  Section ");
}

TEST_F(ScriptEditorTest, EscapeOpensAndClosesThePopupAndReturnWithoutARowIsALineBreak)
{
    open("count|\n");
    press(K::escapeKey);
    ASSERT_NE(editor->getAutocompletePopup(), nullptr);
    auto* popup = editor->getAutocompletePopup();
    EXPECT_EQ(popup->getNumRows(), 2); // "counter" and "counterMax"
    EXPECT_EQ(popup->getParentComponent(), &window);
    EXPECT_EQ(popup->getWidth(), 456);
    EXPECT_LE(popup->getHeight(), 206);

    // the popup hangs below the caret line
    EXPECT_GE(popup->getY(), editor->getCaretRectangle().getBottom());

    editor_test::savePicture(window, "script_editor_popup.png");

    press(K::escapeKey);
    EXPECT_EQ(editor->getAutocompletePopup(), nullptr);
    EXPECT_EQ(textWithCaret(), "count|\n");

    // Return right after opening inserts nothing and breaks the line
    press(K::escapeKey);
    ASSERT_NE(editor->getAutocompletePopup(), nullptr);
    press(ret, 0, '\n');
    EXPECT_EQ(editor->getAutocompletePopup(), nullptr);
    EXPECT_EQ(textWithCaret(), "count\n|\n");
}

TEST_F(ScriptEditorTest, PopupKeysFilterSelectAndInsert)
{
    open("c|\n");
    press(K::escapeKey);
    auto* popup = editor->getAutocompletePopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->getNumRows(), 2);

    // Up at the first row stays there, Down at the last too
    press(K::upKey);
    EXPECT_EQ(popup->getSelectedIndex(), 0);
    press(K::downKey);
    press(K::downKey);
    EXPECT_EQ(popup->getSelectedIndex(), 1);

    // typing filters
    pressChar('o');
    pressChar('u');
    EXPECT_EQ(popup->getCurrentInput(), "cou");
    pressChar('n');
    pressChar('t');
    pressChar('e');
    pressChar('r');
    pressChar('M');
    EXPECT_EQ(popup->getNumRows(), 1);
    popup->selectRow(0);
    press(ret, 0, '\n');
    EXPECT_EQ(editor->getAutocompletePopup(), nullptr);
    EXPECT_EQ(textWithCaret(), "counterMax|\n");
}

TEST_F(ScriptEditorTest, SelectionAfterACompletion)
{
    open("Cons|\n");
    editor->closeAutocomplete("Console.print(value)");
    EXPECT_EQ(doc.getAllContent(), "Console.print(value)\n");
    EXPECT_EQ(highlighted(), "value");

    open("Eng|\n");
    editor->closeAutocomplete("Engine.getUptime()");
    EXPECT_EQ(textWithCaret(), "Engine.getUptime()|\n");

    // inside a namespace its own prefix is dropped
    open("x;\nnamespace N\n{\n    N.f|\n}\n");
    editor->closeAutocomplete("N.foo()");
    EXPECT_EQ(doc.getAllContent(), "x;\nnamespace N\n{\n    foo()\n}\n");
}

TEST_F(ScriptEditorTest, OccurrencesMirrorTypingAndBackspace)
{
    const juce::String original = "foo bar foo baz foo\n";
    open(original);
    editor->setHighlightedRegion({0, 3});

    for (int i = 0; i < 3; ++i)
        press('d', ctrl);

    ASSERT_EQ(editor->getOccurrenceRanges().size(), 3);
    EXPECT_EQ(editor->getOccurrenceRanges()[2], juce::Range<int>(16, 19));
    EXPECT_EQ(editor->getCaretPos().getPosition(), 0);
    EXPECT_TRUE(editor->getHighlightedRegion().isEmpty());

    // no wrap to the document start
    press('d', ctrl);
    EXPECT_EQ(editor->getOccurrenceRanges().size(), 3);

    pressChar('x');
    EXPECT_EQ(doc.getAllContent(), "xfoo bar xfoo baz xfoo\n");
    pressChar('y');
    EXPECT_EQ(doc.getAllContent(), "xyfoo bar xyfoo baz xyfoo\n");

    editor_test::savePicture(window, "script_editor_occurrences.png");

    press(back);
    press(back);
    EXPECT_EQ(doc.getAllContent(), original);

    // a paste into the first range moves the later ranges by its length
    editor->insertTextAtCaret("ab");
    EXPECT_EQ(doc.getAllContent(), "abfoo bar abfoo baz abfoo\n");
    EXPECT_EQ(editor->getOccurrenceRanges()[1].getStart(), 10);
    EXPECT_EQ(editor->getOccurrenceRanges()[2].getStart(), 20);
    pressChar('!');
    EXPECT_EQ(doc.getAllContent(), "ab!foo bar ab!foo baz ab!foo\n");

    press(K::escapeKey);
    EXPECT_TRUE(editor->getOccurrenceRanges().isEmpty());
    EXPECT_EQ(editor->getAutocompletePopup(), nullptr);
}

TEST_F(ScriptEditorTest, HoverShowsTheProviderTextAfterARest)
{
    open("var counter = 1;\ncounter = 2;\n");
    const auto start = juce::CodeDocument::Position(doc, 1, 2);
    const auto r = editor->getCharacterBounds(start);
    const juce::Point<float> at(static_cast<float>(r.getX() + 1), static_cast<float>(r.getCentreY()));

    const auto t0 = juce::Time::getMillisecondCounterHiRes();
    editor->mouseMove(editor_test::mouseAt(*editor, at, 0));
    EXPECT_TRUE(editor->getHoverText().isEmpty());
    ASSERT_TRUE(loopUntil([&] { return editor->getHoverText().isNotEmpty(); }));
        // the toolkit's timers may fire a tick early: well after the move, not at it
    EXPECT_GE(juce::Time::getMillisecondCounterHiRes() - t0, 500.0);
    EXPECT_EQ(editor->getHoverText(), "counter: 12");
    ASSERT_TRUE(editor->getHoverPoint().has_value());

    // refreshed while the mouse rests
    const auto queries = holder.provider.hoverQueries;
    ASSERT_TRUE(loopUntil([&] { return holder.provider.hoverQueries > queries; }, 1000));

    editor_test::savePicture(window, "script_editor_hover.png");

    // another token clears it at once
    const auto other = editor->getCharacterBounds(juce::CodeDocument::Position(doc, 0, 0));
    editor->mouseMove(editor_test::mouseAt(
        *editor, {static_cast<float>(other.getX() + 1), static_cast<float>(other.getCentreY())}, 0));
    EXPECT_TRUE(editor->getHoverText().isEmpty());

    // without a provider nothing is ever shown
    holder.withProvider = false;
    editor->mouseMove(editor_test::mouseAt(*editor, at, 0));
    editor_test::runMessageLoop(1000);
    EXPECT_TRUE(editor->getHoverText().isEmpty());
}

TEST_F(ScriptEditorTest, ColouringOfAScript)
{
    open("// a script\nconst var Knob1 = Content.addKnob(\"Knob1\", 10, 20);\n"
         "reg count = 0x1F;\ninline function f(x)\n{\n    .lock(x);\n    return x * 1.5;\n}\n",
         640, 200);
    editor->setHighlightedRegion({0, 0});
    const auto img = editor_test::savePicture(window, "script_editor_colours.png");

    // the keyword "const" is drawn in the keyword colour
    const auto bounds = editor->getCharacterBounds(juce::CodeDocument::Position(doc, 1, 1));
    bool keywordColourFound = false;

    for (int x = bounds.getX(); x < bounds.getRight() + 20 && !keywordColourFound; ++x)
        for (int y = bounds.getY(); y < bounds.getBottom(); ++y)
        {
            const auto p = img.getPixelAt(x, y);
            keywordColourFound = keywordColourFound || (p.getBlue() > 200 && p.getRed() > 150 && p.getRed() < 200);
        }

    EXPECT_TRUE(keywordColourFound);
}

} // namespace
} // namespace test
} // namespace runa

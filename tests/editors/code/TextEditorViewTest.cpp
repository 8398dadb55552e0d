/*
 * Checks the state of the view over a document: scroll offset, zoom, wrapping, bracket match,
 * error markers, deactivated ranges, focus and the inactive state of hidden editors. Positions are
 * compared on screen, after the view transform, where a test asks what the user sees, and in
 * document lines elsewhere. Tables of cases open their text anew for each case, so no caret or
 * marker carries over. Effects that arrive through the message loop are waited for instead of read
 * at once.
 */
#include "markdown/SimpleMarkdownDisplay.h"
#include "tests/editors/code/EditorFixture.h"

namespace mcl
{
namespace
{

using namespace test;

juce::String numberedLines(int n, const juce::String& prefix = "line ")
{
    juce::StringArray lines;

    for (int i = 0; i < n; ++i)
        lines.add(prefix + juce::String(i));

    return lines.joinIntoString("\n");
}

class TextEditorViewTest : public EditorTest
{
protected:
    /** The on-screen top of a line through the view. */
    float screenTop(int line, Metric m = Metric::top) const
    {
        return juce::Point<float>(0.0f, doc->getVerticalPosition(line, m)).transformedBy(editor->getViewTransform()).y;
    }

    /** Pixels clearly brighter than the background inside the area. */
    static int brightPixels(const juce::Image& img, juce::Rectangle<int> area)
    {
        // The area is not cut down to the image, so callers pass one that lies inside it.
        int n = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += img.getPixelAt(x, y).getBrightness() > 0.3f ? 1 : 0;

        return n;
    }
};

TEST_F(TextEditorViewTest, AFreshEditor)
{
    open(numberedLines(50));
    EXPECT_EQ(editor->getFirstVisibleLine(), 0);
    // The text begins where the gutter ends, so an unscrolled view is already shifted by the
    // gutter's width.
    EXPECT_FLOAT_EQ(editor->getViewTransform().getTranslationX(), editor->getGutterComponent().getGutterWidth());
    EXPECT_FLOAT_EQ(editor->getViewScale(), 1.0f);
    EXPECT_TRUE(editor->getLineBreaksEnabled());
    EXPECT_TRUE(editor->getShowStickyLines());
    EXPECT_TRUE(editor->isAutocompleteEnabled());
    EXPECT_FALSE(editor->getAutoshowAutocomplete());
    EXPECT_EQ(selections(), "(0, 0) - (0, 0)");
    EXPECT_EQ(editor->getFont().getHeight(), 19.0f);
    EXPECT_EQ(editor->getFont().getTypefacePtr(), runa::GlobalTypefaces::globalCodeRegularTypeface());
    EXPECT_EQ(editor->getColourScheme().types.size(), 12);
    // Twelve entries have the indices 0 to 11, so this is the last one.
    EXPECT_EQ(editor->getColourScheme().types[11].name, "Deactivated");
    EXPECT_FALSE(editor->isOpaque());
    EXPECT_FALSE(editor->isInactive());
}

TEST_F(TextEditorViewTest, ZoomIsClampedAndKeepsTheCaretLine)
{
    open(numberedLines(200), 640, 400);
    // Puts the caret line five rows below the top, so it is in view and has a place on screen to
    // keep.
    editor->scrollToTopLine(50);
    caretsAt({{55, 0}});
    const float before = screenTop(55, Metric::baseline);

    // From 1.0 this asks for 10 and stops at the upper limit of 4.
    editor->scaleViewBy(10.0f);
    EXPECT_FLOAT_EQ(editor->getViewScale(), 4.0f);
    EXPECT_NEAR(screenTop(55, Metric::baseline), before, 1.0f);

    // From 4.0 this asks for 0.04 and stops at the lower limit of 0.5.
    editor->scaleViewBy(0.01f);
    EXPECT_FLOAT_EQ(editor->getViewScale(), 0.5f);
    EXPECT_NEAR(screenTop(55, Metric::baseline), before, 1.0f);

    // the text still starts at the gutter, which scales with the view
    EXPECT_FLOAT_EQ(editor->getViewTransform().getTranslationX(), editor->getGutterComponent().getGutterWidth());
}

TEST_F(TextEditorViewTest, ScrollingStopsAtTheEndAndShortDocumentsDoNotScroll)
{
    open(numberedLines(100), 640, 400);
    // Far more than the height of the document, so the view has to stop by itself.
    editor->moveViewBy(0.0f, -1.0e6f);
    const float lastBottom = screenTop(99) + doc->getRowHeight();
    // The last line ends within one row of the editor's lower edge, so the text cannot be scrolled
    // out of sight.
    EXPECT_NEAR(lastBottom, (float)editor->getHeight(), doc->getRowHeight());
    EXPECT_LT(editor->getVerticalOffset(), 0.0f);
    editor->moveViewBy(0.0f, 1.0e6f);
    EXPECT_FLOAT_EQ(editor->getVerticalOffset(), 0.0f);

    // Two lines are lower than the 400 pixels of the editor, so there is nothing to scroll.
    open("short\ntext", 640, 400);
    editor->moveViewBy(0.0f, -500.0f);
    EXPECT_FLOAT_EQ(editor->getVerticalOffset(), 0.0f);

    // the scroll bar follows the view
    open(numberedLines(100), 640, 400);
    editor->getVerticalScrollBar().setCurrentRangeStart(doc->getVerticalPosition(40, Metric::top) + 1.0f);
    EXPECT_TRUE(loopUntil([this] { return editor->getFirstVisibleLine() == 40; }));
}

TEST_F(TextEditorViewTest, BracketMatching)
{
    struct Case
    {
        const char* text;
        Pos caret;
        bool active;
        Pos match;
    };

    // The caret stands behind a closing bracket or quote, and the match is the position behind the
    // opening one: in "(a(b))" a caret at 6 leads to 1 and a caret at 5 to 3. A bracket without a
    // partner, as in "x)", is still active but reports (0, 0).
    const Case cases[] = {
        {"(a(b))", {0, 6}, true, {0, 1}},     {"(a(b))", {0, 5}, true, {0, 3}},      {"x)", {0, 2}, true, {0, 0}},
        {"s = \"ab\"", {0, 8}, true, {0, 5}}, {"{\n  [x]\n}", {2, 1}, true, {0, 1}}, {"abc", {0, 2}, false, {0, 0}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        open(c.text);
        caretsAt({c.caret});
        EXPECT_EQ(editor->isBracketMatchActive(), c.active);
        EXPECT_EQ(editor->getMatchingBracket().head, c.match);
        EXPECT_EQ(editor->getMatchingBracket().tail, c.match);
    }
}

TEST_F(TextEditorViewTest, ErrorMessagesMarkTokensOrLines)
{
    struct Case
    {
        const char* message;
        const char* marked;
        bool wholeLine;
    };

    // The marked line has 22 characters. Column 12 lies inside "obj.value", dot included, and a
    // missing column marks the first token. Columns 22 and 30 are at or past the end, and -1 is
    // before the start, so these mark the whole line. An empty line has no token and counts as
    // whole too.
    const Case cases[] = {
        {"Line 3, column 12: unknown", "obj.value", false},
        {"Line 3(12): unknown", "obj.value", false},
        {"Line 3: unknown", "var", false},
        {"Line 3, column 30: end", "var x = obj.value + 1;", true},
        {"Line 3, column 22: end", "var x = obj.value + 1;", true},
        {"Line 3, column -1: all", "var x = obj.value + 1;", true},
        {"Line 2, column 0: start", "first", false},
        {"Line 1, column 0: blank", "", true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        open("\nfirst();\nvar x = obj.value + 1;\n");
        editor->showError(c.message);
        ASSERT_NE(editor->getCurrentError(), nullptr);
        EXPECT_EQ(doc->getSelectionContent(editor->getCurrentError()->getSelection()), c.marked);
        EXPECT_EQ(editor->getCurrentError()->isWholeLine(), c.wholeLine);
        // The message is what follows the first ": ", so the position is not repeated in it.
        EXPECT_EQ(editor->getCurrentError()->getMessage(),
                  juce::String(c.message).fromFirstOccurrenceOf(": ", false, false));
    }

    // lines of another file mark nothing and read nothing outside the document
    for (const char* outside : {"Line 40, column 2: in an include", "Line 0: zero", "Line -3: negative", "no line"})
    {
        SCOPED_TRACE(outside);
        editor->showError(outside);
        ASSERT_NE(editor->getCurrentError(), nullptr);
        EXPECT_TRUE(editor->getCurrentError()->getSelection().isSingular());
        // A warning with the same text goes through the same lookup, and painting then has to cope
        // with both markers.
        editor->addWarningLine(outside, 1);
        paint();
    }

    editor->clearErrorLines();
    EXPECT_EQ(editor->getCurrentError(), nullptr);
    EXPECT_EQ(editor->getNumWarnings(), 0);

    // the marker follows its token under edits
    editor->showError("Line 3, column 12: unknown");
    // Pushes the marked line from the third to the fourth place. The marker still covers
    // "obj.value", so it moves with the text and does not stay at its line number.
    codeDoc->insertText(0, "// new\n");
    EXPECT_EQ(doc->getSelectionContent(editor->getCurrentError()->getSelection()), "obj.value");
    // An empty message removes the error.
    editor->showError({});
    EXPECT_EQ(editor->getCurrentError(), nullptr);
}

TEST_F(TextEditorViewTest, DeactivatedRangesEndOnTheirLastVisibleCharacter)
{
    open("a\n#if X\nb;\n  \n#endif\nc");
    editor->setDeactivatedRanges({juce::Range<int>(2, 4)});
    EXPECT_FALSE(editor->isDeactivated({1, 2}));
    EXPECT_TRUE(editor->isDeactivated({2, 0}));
    EXPECT_FALSE(editor->isDeactivated({4, 1}));
    EXPECT_FALSE(editor->isDeactivated({5, 0}));

    // only blanks before the last line: the walk stops at the document start
    open("  \n \nx");
    editor->setDeactivatedRanges({juce::Range<int>(0, 2)});
    EXPECT_FALSE(editor->isDeactivated({2, 0}));
}

TEST_F(TextEditorViewTest, ElevenEditorsOnALongDocumentSkipRefreshesWhileHidden)
{
    open(numberedLines(2500), 640, 300);
    std::vector<std::unique_ptr<TextEditor>> others;

    // With the fixture's own editor this makes eleven on one document.
    for (int i = 0; i < 10; ++i)
        others.push_back(std::make_unique<TextEditor>(*doc));

    auto& hidden = *others.back();
    hidden.setBounds(0, 0, 300, 300);
    EXPECT_TRUE(hidden.isInactive());
    EXPECT_FALSE(editor->isInactive());

    // the notice is all a hidden inactive editor paints
    const auto img = runa::editor_test::paintOf(hidden);
    // The notice sits around the middle of the 300 pixels of height; the check below finds the
    // upper third empty.
    EXPECT_GT(brightPixels(img, {0, 140, 300, 20}), 20);
    EXPECT_EQ(brightPixels(img, {0, 0, 300, 100}), 0);

    // An edit made while the editor is hidden and skips its refreshes, so it has something to
    // catch up on.
    codeDoc->insertText(0, "new line\n");
    window.addAndMakeVisible(hidden);
    hidden.setBounds(0, 0, 300, 300);
    // one click, even on the caret it has, refreshes it and gives it focus
    const auto caret = doc->getGlyphBounds(doc->getSelection(0).head, GlyphArrangementArray::afterLastCharacter)
                           .transformedBy(hidden.getViewTransform());
    hidden.mouseDown(runa::editor_test::mouseAt(hidden, {caret.getX() + 1.0f, caret.getCentreY()}));
    EXPECT_TRUE(hidden.hasKeyboardFocus(true));
    EXPECT_FALSE(hidden.isInactive());
    EXPECT_EQ(hidden.getFirstVisibleLine(), 0);
    // The editors refer to the document, so they go before it. A component that is deleted takes
    // itself out of its parent window.
    others.clear();
}

TEST_F(TextEditorViewTest, FocusCallbackAndTheHelpPopupKeepTheCompletionsOpen)
{
    open("value v");
    juce::Array<bool> calls;
    editor->setFocusCallback([&calls](bool focused, juce::Component::FocusChangeType) { calls.add(focused); });

    auto tokens = TokenCollection::Ptr(new TokenCollection("Script"));
    // Keeps the list from being built on another thread, so the popup does not depend on timing.
    tokens->useBackgroundThread = false;
    tokens->addTokenProvider(new WordListProvider({"value", "variable"}));
    editor->setLanguageManager(new ScriptLanguage());
    TextEditor::setTokenCollectionForEditors(*editor, "Script", tokens);

    runa::SimpleMarkdownDisplay help;
    juce::TextEditor elsewhere;
    help.setWantsKeyboardFocus(true);
    window.addAndMakeVisible(help);
    window.addAndMakeVisible(elsewhere);
    help.setBounds(0, 0, 10, 10);
    elsewhere.setBounds(10, 0, 10, 10);

    // Behind the lone "v" at column 6, an input that both "value" and "variable" start with.
    caretsAt({{0, 7}});
    editor->grabKeyboardFocus();
    // Escape opens the completions when none are showing.
    press(K::escapeKey);
    ASSERT_NE(editor->getAutocomplete(), nullptr);

    // Moving the focus to the help display leaves the popup open, while the plain text field below
    // closes it.
    help.grabKeyboardFocus();
    runLoop();
    EXPECT_NE(editor->getAutocomplete(), nullptr);

    editor->grabKeyboardFocus();
    elsewhere.grabKeyboardFocus();
    // Waits, because the popup does not have to be gone as soon as the focus has moved.
    EXPECT_TRUE(loopUntil([this] { return editor->getAutocomplete() == nullptr; }));
    // The first event on record is a loss, so no gain was reported before the help display took
    // the focus.
    EXPECT_EQ(calls.getFirst(), false);
    EXPECT_TRUE(calls.contains(true));
    EXPECT_FALSE(calls.getLast());
}

TEST_F(TextEditorViewTest, LineBreaksWrapLongLinesAndTurnOff)
{
    // 300 characters in 400 pixels need more than one line on screen. While they wrap there is
    // nothing to scroll sideways, so the horizontal bar is hidden.
    open(juce::String::repeatedString("word ", 60) + "\nshort", 400, 300);
    EXPECT_GT(doc->getNumLinesForRow(0), 1);
    EXPECT_FALSE(editor->getHorizontalScrollBar().isVisible());

    editor->setLineBreaksEnabled(false);
    EXPECT_EQ(doc->getNumLinesForRow(0), 1);
    EXPECT_TRUE(editor->getHorizontalScrollBar().isVisible());

    editor->setLineBreaksEnabled(true);
    EXPECT_GT(doc->getNumLinesForRow(0), 1);
}

} // namespace
} // namespace mcl

/*
 * Drives the completion popup of an editor: opening it by key or after a delay, inserting a
 * completion, stepping through its parameters, showing tooltips and rebuilding the word
 * collection. Most tests start with openWithTokens(), which rebuilds without a background thread
 * so that the words do not depend on timing. The last test leaves the thread on, to let rebuilds
 * overlap with typing, scrolling and the editor's end. Waiting is done by running the message
 * loop, since JUCE timers fire from it.
 */
#include "tests/editors/code/EditorFixture.h"

namespace mcl
{
namespace
{

using namespace test;

// The pairs are half-open character offsets into the completion text, as closeAutocomplete() takes
// them: {10, 11} is the one character at 10.
juce::Array<juce::Range<int>> ranges(std::initializer_list<std::pair<int, int>> list)
{
    juce::Array<juce::Range<int>> a;

    for (auto [s, e] : list)
        a.add({s, e});

    return a;
}

class TextEditorAutocompleteTest : public EditorTest
{
protected:
    /** An editor of the script language with a collection of the words, rebuilt when asked. */
    TextEditor& openWithTokens(const juce::String& text, juce::StringArray words = {"value", "variable", "vector"})
    {
        open(text);
        // The language has to be set before the collection is handed out below, because editors
        // are picked by language name and one without a language gets no collection.
        editor->setLanguageManager(new ScriptLanguage());
        tokens = new TokenCollection("Script");
        // Switched off before a provider is added, so no rebuild is started on the thread.
        tokens->useBackgroundThread = false;
        tokens->addTokenProvider(new WordListProvider(std::move(words)));
        TextEditor::setTokenCollectionForEditors(window, "Script", tokens);
        return *editor;
    }

    /** Milliseconds until the popup is open, or -1 when it stays closed for a second. */
    int msUntilPopup()
    {
        // The clock starts when this is called, not at the key press, so the result can be a
        // little shorter than the editor's delay. A popup that is already open gives about 0.
        const auto start = juce::Time::getMillisecondCounterHiRes();

        if (!loopUntil([this] { return editor->getAutocomplete() != nullptr; }, 1000))
            return -1;

        return (int)(juce::Time::getMillisecondCounterHiRes() - start);
    }

    // Shared ownership: the collection stays alive here when a test destroys the editor first.
    TokenCollection::Ptr tokens;
};

TEST_F(TextEditorAutocompleteTest, WithoutAutoshowOnlyEscapeOpensThePopup)
{
    openWithTokens("x\n");
    EXPECT_EQ(editor->getTokenCollection(), tokens.get());
    caretsAt({{1, 0}});
    type("va");
    // Proving that nothing opens costs the full second of waiting.
    EXPECT_EQ(msUntilPopup(), -1);

    // explicitly it opens even when nothing matches
    type("qqq");
    press(K::escapeKey);
    EXPECT_NE(editor->getAutocomplete(), nullptr);
}

TEST_F(TextEditorAutocompleteTest, AutoshowOpensAfter400msAndRefreshesAfter30ms)
{
    openWithTokens("x\n");
    editor->setAutoshowAutocomplete(true);
    caretsAt({{1, 0}});
    type("v");
    const int opened = msUntilPopup();
    // The bound is below 400 because typing "v" used up part of the delay before the clock
    // started.
    EXPECT_GE(opened, 300);
    ASSERT_NE(editor->getAutocomplete(), nullptr);
    // All three words start with "v"; the "e" typed next leaves just "vector".
    EXPECT_EQ(editor->getAutocomplete()->getNumRows(), 3);

    type("e");
    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE(
        loopUntil([this] { return editor->getAutocomplete() && editor->getAutocomplete()->getNumRows() == 1; }));
    // Staying under 300 ms shows that an open popup is refreshed without waiting for the long
    // opening delay again.
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - start, 300.0);

    // a word that nothing matches closes it
    type("zz");
    EXPECT_TRUE(loopUntil([this] { return editor->getAutocomplete() == nullptr; }));

    // after a dotted prefix it opens with no match
    type(" obj.");
    // The delay does not matter here; any value but -1 means that the popup opened.
    EXPECT_GE(msUntilPopup(), 0);
}

TEST_F(TextEditorAutocompleteTest, CommentsCloseThePopup)
{
    struct Case
    {
        const char* line;
        bool opens;
    };

    // "va" matches two of the words, so a popup that stays shut is due to the comment. A block
    // comment that is closed before the caret no longer counts.
    const Case cases[] = {
        {"x = 1; // va", false}, {"// va", false}, {"/* va", false}, {"x = 1; /* c */ va", true}, {"  va", true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        openWithTokens(c.line);
        caretsAt({{0, juce::String(c.line).length()}});
        // Called directly, so neither the delay nor the autoshow setting plays a part.
        editor->showAutocomplete(true);
        EXPECT_EQ(editor->getAutocomplete() != nullptr, c.opens);
    }
}

TEST_F(TextEditorAutocompleteTest, ParameterSelectionsCycleWithTabAndUndo)
{
    openWithTokens("namespace Tools\n{\n    x\n}\n");
    caretsAt({{2, 5}});
    editor->showAutocomplete(true);
    ASSERT_NE(editor->getAutocomplete(), nullptr);

    // the namespace's own name goes; the ranges move back with it
    editor->closeAutocomplete(false, "Tools.mix(a, b)", ranges({{10, 11}, {13, 14}}));
    EXPECT_EQ(editor->getAutocomplete(), nullptr);
    EXPECT_EQ(codeDoc->getLine(2), "    mix(a, b)\n");
    ASSERT_EQ(editor->getParameterSelections().size(), 2);
    EXPECT_EQ(doc->getSelectionContent(doc->getSelection(0)), "a");
    EXPECT_EQ(selections(), "(2, 9) - (2, 8)");

    // Called by hand to end the current undo step, so that the Tab after it can be undone alone.
    editor->timerCallback();
    press(K::tabKey, 0, '\t');
    EXPECT_EQ(doc->getSelectionContent(doc->getSelection(0)), "b");
    EXPECT_EQ(editor->getCurrentParameterSelection(), editor->getParameterSelections()[1].get());

    editor->timerCallback();
    press(K::tabKey, 0, '\t');
    // Tab on the last parameter ends the cycle and puts the caret behind the closing bracket, at 4
    // + 9 = 13. The unchanged line shows that no tab character went in.
    EXPECT_EQ(editor->getCurrentParameterSelection(), nullptr);
    EXPECT_EQ(selections(), "(2, 13) - (2, 13)");
    EXPECT_EQ(codeDoc->getLine(2), "    mix(a, b)\n");

    // undo brings the second parameter back
    codeDoc->getUndoManager().undo();
    EXPECT_EQ(editor->getCurrentParameterSelection(), editor->getParameterSelections()[1].get());

    // typing over a parameter replaces it
    type("y");
    EXPECT_EQ(codeDoc->getLine(2), "    mix(a, y)\n");
}

TEST_F(TextEditorAutocompleteTest, MultiLineCompletionsAreIndentedAndHaveNoParameters)
{
    openWithTokens("f()\n    x\n");
    caretsAt({{1, 5}});
    editor->showAutocomplete(true);
    // The first line takes the place of "x" and the following lines get its four blanks. The range
    // for "a" is valid, but a completion of several lines drops its parameters.
    editor->closeAutocomplete(false, "if (a)\n{\n}", ranges({{4, 5}}));
    EXPECT_EQ(text(), "f()\n    if (a)\n    {\n    }\n");
    EXPECT_TRUE(editor->getParameterSelections().isEmpty());

    // an empty completion is not inserted
    caretsAt({{0, 3}});
    editor->showAutocomplete(true);
    editor->closeAutocomplete(false, {}, {});
    EXPECT_EQ(text(), "f()\n    if (a)\n    {\n    }\n");
}

TEST_F(TextEditorAutocompleteTest, TooltipsOfParametersMarkersAndTokens)
{
    openWithTokens("call\nvar x = y;\n");
    caretsAt({{0, 4}});
    editor->showAutocomplete(true);
    editor->closeAutocomplete(false, "call(first, second)", ranges({{5, 10}, {12, 18}}));
    paint();

    ASSERT_EQ(editor->getParameterSelections().size(), 2);
    const auto outline = editor->getParameterSelections()[1]->outline.getBounds();
    // An empty outline would have no centre worth pointing at, so the test stops here.
    ASSERT_FALSE(outline.isEmpty());
    const auto onParameter = editor->getTooltip(outline.getCentre());
    // The id carries the zero-based index of the parameter, here the second.
    EXPECT_EQ(onParameter.id, juce::Identifier("ps1"));
    EXPECT_EQ(onParameter.text, "second");

    editor->clearParameterSelections(false);
    editor->showError("Line 2, column 8: y is not defined");
    // The marker's area is in document coordinates; the view transform brings it to those of the
    // editor, which getTooltip() expects.
    const auto area = editor->getCurrentError()->getArea().transformedBy(editor->getViewTransform());
    const auto onError = editor->getTooltip(area.getCentre());
    EXPECT_EQ(onError.text, "y is not defined");
    EXPECT_EQ(onError.relativePosition.y, (int)(area.getBottom() + 5.0f));

    editor->clearErrorLines();
    // The line passed in is the zero-based row, and an empty string means no tooltip, as for "var"
    // below.
    editor->setTokenTooltipFunction([](const juce::String& token, int line)
                                    { return token == "x" ? "x on line " + juce::String(line) : juce::String(); });
    const auto onX = doc->getGlyphBounds({1, 4}, GlyphArrangementArray::afterLastCharacter)
                         .transformedBy(editor->getViewTransform())
                         .getCentre();
    EXPECT_EQ(editor->getTooltip(onX).text, "x on line 1");
    const auto onVar = doc->getGlyphBounds({1, 1}, GlyphArrangementArray::afterLastCharacter)
                           .transformedBy(editor->getViewTransform())
                           .getCentre();
    EXPECT_TRUE(editor->getTooltip(onVar).id.isNull());
}

TEST_F(TextEditorAutocompleteTest, TheCollectionReachesEditorsOfItsLanguageOnly)
{
    openWithTokens("x");
    // The second editor shares the text and the window but has no language, so it must be passed
    // over.
    TextDocument otherDoc(*codeDoc);
    TextEditor other(otherDoc);
    window.addAndMakeVisible(other);

    // Passed in as null by reference, it comes back holding a new collection, which replaces the
    // editor's earlier one.
    TokenCollection::Ptr fresh;
    TextEditor::setTokenCollectionForEditors(window, "Script", fresh);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(editor->getTokenCollection(), fresh.get());
    EXPECT_EQ(other.getTokenCollection(), nullptr);
    window.removeChildComponent(&other);
}

/** Rebuilds that take a while, so typing meets them. */
struct SlowProvider : public TokenCollection::Provider
{
    void addTokens(TokenCollection::List& tokens) override
    {
        // The abort check runs before each token, so a stopped or restarted rebuild need not wait
        // for all 2000.
        for (int i = 0; i < 2000 && !shouldAbortRebuild(juce::Thread::getCurrentThread()); ++i)
            tokens.add(new TokenCollection::Token("token" + juce::String(i)));
    }
};

TEST_F(TextEditorAutocompleteTest, RebuildStateFromTheRebuildThreadWhileTypingAndScrolling)
{
    juce::StringArray lines;

    for (int i = 0; i < 300; ++i)
        lines.add("line " + juce::String(i));

    open(lines.joinIntoString("\n"), 500, 300);
    editor->setLanguageManager(new ScriptLanguage());
    editor->setAutoshowAutocomplete(true);
    // Background rebuilding is not switched off here, unlike in openWithTokens().
    tokens = new TokenCollection("Script");
    tokens->addTokenProvider(new SlowProvider());
    TextEditor::setTokenCollectionForEditors(window, "Script", tokens);
    caretsAt({{150, 4}});

    const auto wheel = juce::MouseWheelDetails{0.0f, -0.1f, false, false, false};
    const auto at = runa::editor_test::mouseAt(*editor, {200.0f, 100.0f}, 0);

    // Each round asks for another rebuild and then types, scrolls and paints. The wheel alternates
    // in direction, so the view stays around the same rows.
    for (int i = 0; i < 40; ++i)
    {
        tokens->signalRebuild();
        type("t");
        editor->mouseWheelMove(at, i % 2 == 0 ? wheel : juce::MouseWheelDetails{0.0f, 0.1f, false, false, false});
        paint();
        runLoop(2);
    }

    // Both sides must settle: the editor's pending state and the collection's own dirty flag.
    EXPECT_TRUE(loopUntil([this] { return !editor->isTokenRebuildPending() && !tokens->isDirty(); }));

    // the editor goes while the thread may still report
    tokens->signalRebuild();
    editor.reset();
    // Lets messages that were already queued arrive after the editor has gone.
    runLoop();
    tokens->stopThread(2000);
}

} // namespace
} // namespace mcl

/*
 * Tests searching in the code editor at two levels. SearchBoxTest builds a SearchBoxComponent
 * straight on a document: a search goes in through search(), its results are read back from the
 * document, and a counting listener sees the notifications. SearchBoxEditorTest goes through a
 * whole editor with key presses, focus and scrolling, where some effects arrive through the
 * message loop. The box leaves its results in the document, so they have to go when the box
 * closes.
 */
#include "tests/editors/code/EditorFixture.h"

namespace mcl
{
namespace
{

using namespace test;

struct CountingSearchListener : public SearchBoxComponent::Listener
{
    void searchItemsChanged() override { ++calls; }
    int calls = 0;
};

class SearchBoxTest : public DocumentTest
{
protected:
    SearchBoxComponent& makeBox(const juce::String& text)
    {
        // The old box was built on the document of the previous text, so it goes before load()
        // brings in the next one.
        box.reset();
        load(text);
        box = std::make_unique<SearchBoxComponent>(*doc, 1.0f);
        box->addListener(&listener);
        // The second call must have no effect: the options test expects one notification per
        // search.
        box->addListener(&listener);
        return *box;
    }

    /** The results as "line:column" of their starts. */
    juce::String results() const
    {
        juce::StringArray s;

        for (const auto& r : doc->getSearchResults())
        {
            // Positions hold the line in x and the column in y.
            const auto start = r.getStart();
            s.add(juce::String(start.x) + ":" + juce::String(start.y));
        }

        return s.joinIntoString(" ");
    }

    void TearDown() override { box.reset(); }

    CountingSearchListener listener;
    std::unique_ptr<SearchBoxComponent> box;
};

TEST_F(SearchBoxTest, PlainSearchOptions)
{
    struct Case
    {
        const char* name;
        const char* text;
        const char* search;
        bool caseSensitive, regex, whole;
        const char* expected;
    };

    const char* words = "Foo foo fOO\nfoobar barfoo xfoox foo1 foo_ foo";

    // Whole-word search accepts "foo_" at 1:25 but not "foo1" at 1:20, so a digit continues a word
    // here and an underscore ends it. A plain search moves on by one character and finds "aa"
    // twice in "aaa"; a regex goes on behind its match and finds it once.
    const Case cases[] = {
        {"case on", words, "foo", true, false, false, "0:4 1:0 1:10 1:15 1:20 1:25 1:30"},
        {"case off", words, "foo", false, false, false, "0:0 0:4 0:8 1:0 1:10 1:15 1:20 1:25 1:30"},
        {"whole word", words, "foo", true, false, true, "0:4 1:25 1:30"},
        {"whole, case off", words, "FOO", false, false, true, "0:0 0:4 0:8 1:25 1:30"},
        {"overlapping", "aaa", "aa", true, false, false, "0:0 0:1"},
        {"regex does not overlap", "aaa", "aa", true, true, false, "0:0"},
        {"regex", "x1 y22\nz333", "[0-9]+", true, true, false, "0:1 0:4 1:1"},
        {"invalid regex", "abc", "(", true, true, false, ""},
        {"empty text", "abc", "", true, false, false, ""},
        {"empty regex", "abc", "", true, true, false, ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto& b = makeBox(c.text);
        EXPECT_TRUE(b.caseButton.getToggleState());
        b.caseButton.setToggleState(c.caseSensitive, juce::dontSendNotification);
        b.regexButton.setToggleState(c.regex, juce::dontSendNotification);
        b.wholeButton.setToggleState(c.whole, juce::dontSendNotification);
        const int before = listener.calls;
        b.search(c.search);
        EXPECT_EQ(results(), c.expected);
        EXPECT_EQ(listener.calls, before + 1);
    }
}

TEST_F(SearchBoxTest, NextAndPreviousWrapAround)
{
    auto& b = makeBox("ab\nab\nab\n");
    b.search("ab");
    ASSERT_EQ(doc->getSearchResults().size(), 3);

    struct Step
    {
        bool previous;
        Pos expected;
    };

    caretsAt({{2, 2}});
    const Step steps[] = {{false, {0, 0}}, {false, {1, 0}}, {true, {0, 0}}, {true, {2, 0}}, {false, {0, 0}}};

    for (const auto& s : steps)
    {
        // Gives each jump its own undo step; without it the undo at the end could take back
        // several.
        doc->getUndoManager()->beginNewTransaction();
        b.gotoMatch(s.previous);
        EXPECT_EQ(doc->getSelection(0).head, s.expected);
        EXPECT_EQ(doc->getSelection(0).tail, s.expected + Pos(0, 2));
    }

    // one undo step per jump
    doc->getUndoManager()->undo();
    EXPECT_EQ(doc->getSelection(0).head, Pos(2, 0));
}

TEST_F(SearchBoxTest, SelectAllMatchesLeavesSelectionsAndNoResults)
{
    auto& b = makeBox("x x x\nx x");
    b.search("x");
    b.selectAllMatches();
    EXPECT_EQ(doc->getNumSelections(), 5);
    EXPECT_TRUE(doc->getSearchResults().isEmpty());

    b.search("x");
    // Destroying the box must clear the results of a search that was left open.
    box.reset();
    EXPECT_TRUE(doc->getSearchResults().isEmpty());
}

TEST_F(SearchBoxTest, RegexOverAHugeDocumentOrARunawayPatternReturns)
{
    juce::StringArray lines;

    for (int i = 0; i < 50000; ++i)
        lines.add("var value" + juce::String(i) + " = " + juce::String(i) + ";");

    auto& b = makeBox(lines.joinIntoString("\n"));
    b.regexButton.setToggleState(true, juce::dontSendNotification);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    b.search("value4999[0-9]");
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - start, 20000.0);
    // The pattern fits value49990 to value49999, ten in all. Fewer are accepted.
    EXPECT_LE(doc->getSearchResults().size(), 10);

    // This destroys the box that b refers to, so the rest goes through the member.
    makeBox(juce::String::repeatedString("a", 5000) + "b");
    box->regexButton.setToggleState(true, juce::dontSendNotification);
    // There is no "c" in the text, and both alternatives match the same letter, so backtracking
    // could try a number of paths that doubles with each "a".
    box->search("(a|a)*(a|a)*c");
    EXPECT_TRUE(doc->getSearchResults().isEmpty());
    box->search("(a*)*$");
    SUCCEED();
}

TEST_F(SearchBoxTest, TheCounterTellsASearchItsLimitStoppedFromNoMatches)
{
    // the runaway first alternative stops the search before "a!" is reached
    auto& b = makeBox(juce::String::repeatedString("a", 25) + "!");
    b.regexButton.setToggleState(true, juce::dontSendNotification);

    struct Case
    {
        const char* search;
        const char* counter;
    };

    // The simple patterns come after the stopped one, so they also show that its message does not
    // stick.
    const Case cases[] = {{"(a+)+b|a!", "too complex"}, {"a!", "1 matches"}, {"b", "0 matches"}};

    for (const auto& c : cases)
    {
        b.search(c.search);
        EXPECT_EQ(b.getCounterText(), c.counter) << c.search;
    }
}

class SearchBoxEditorTest : public EditorTest
{
};

TEST_F(SearchBoxEditorTest, TheFindKeyOpensTheBoxWithTheSelectionReturnAndEscapeWork)
{
    open("one two one\ntwo one");
    select({Selection(0, 3, 0, 0)});
    EXPECT_TRUE(press('F', ctrl));
    auto* box = editor->getSearchBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->searchField.getText(), "one");
    runLoop(); // the field reports its change later
    EXPECT_TRUE(box->searchField.hasKeyboardFocus(false));
    EXPECT_EQ(doc->getSearchResults().size(), 3);

    // the box sits in a strip at the bottom
    EXPECT_EQ(box->getBottom(), editor->getHeight());
    EXPECT_GT(box->getHeight(), 20);

    EXPECT_TRUE(press(K::returnKey));
    EXPECT_TRUE(loopUntil([this] { return doc->getSelection(0).head == Pos(0, 8); }));

    // the first Escape reduces the match to a caret, the second closes the box
    EXPECT_TRUE(press(K::escapeKey));
    EXPECT_TRUE(loopUntil([this] { return doc->getSelection(0).isSingular(); }));
    ASSERT_NE(editor->getSearchBox(), nullptr);
    // Escape goes to the focused component, so the field needs the focus for the second one to
    // close the box.
    editor->getSearchBox()->searchField.grabKeyboardFocus();
    EXPECT_TRUE(press(K::escapeKey));
    EXPECT_TRUE(loopUntil([this] { return editor->getSearchBox() == nullptr; }));
    EXPECT_TRUE(doc->getSearchResults().isEmpty());
}

TEST_F(SearchBoxEditorTest, ResultsBelowTheViewScrollIntoIt)
{
    juce::StringArray lines;

    for (int i = 0; i < 200; ++i)
        lines.add(i == 150 ? "needle" : "hay");

    open(lines.joinIntoString("\n"), 640, 300);
    press('F', ctrl);
    ASSERT_NE(editor->getSearchBox(), nullptr);
    editor->getSearchBox()->searchField.setText("needle", true);
    runLoop();
    editor->getSearchBox()->gotoMatch(false);
    const int first = editor->getFirstVisibleLine();
    EXPECT_LE(first, 150);
    EXPECT_GT(first + editor->getNumVisibleRows(), 150);
}

} // namespace
} // namespace mcl

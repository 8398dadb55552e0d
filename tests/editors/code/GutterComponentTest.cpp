/*
 * Exercises the code editor's gutter from the single breakpoint up to a compiled script. A
 * breakpoint holds its settings as values and turns them into calls placed in front of its source
 * line; the gutter keeps the list of breakpoints, changes it on clicks and menu answers and tells
 * its listeners. The first tests build breakpoints on a bare document, the fixture tests click
 * into the gutter of an open editor. The last test feeds injected code to a script processor,
 * which relies on the rule that injection never adds or removes a line.
 */
#include "modules/midi/MidiProcessorChain.h"
#include "scripting/modules/JavascriptMidiProcessor.h"
#include "tests/editors/code/EditorFixture.h"
#include "tests/modules/synth/TestMasterChain.h"

namespace mcl
{
namespace
{

using namespace test;
using Breakpoint = GutterComponent::Breakpoint;

// Counts notifications, so a test can check that one action led to exactly one call, or to none.
struct CountingListener : public GutterComponent::BreakpointListener
{
    void breakpointsChanged(GutterComponent&) override { ++calls; }
    int calls = 0;
};

TEST(GutterBreakpointTest, InjectedCode)
{
    juce::CodeDocument doc;
    doc.replaceAllContent("a;\nb;\n");

    struct Case
    {
        const char* name;
        const char* condition;
        bool useCondition, enabled;
        const char* message;
        bool breakWhenHit, blink;
        const char* expected;
    };

    // Blink and print share one if block, while stop takes the condition as its argument. A
    // condition in force that is just "true" needs no if, so print then stands alone; "c > 1" with
    // blink gives "if(c > 1){ Console.blink(); }" and then "Console.stop(c > 1);". A disabled
    // breakpoint returns the line untouched, whatever else is set. In the last case \r\n counts as
    // one break and becomes one space, which with the space before y makes two.
    const Case cases[] = {
        {"plain", "true", true, true, "", true, false, "Console.stop(true); x;"},
        {"message", "true", true, true, "x", true, false, "Console.print(x); Console.stop(true); x;"},
        {"condition and blink", "c > 1", true, true, "", true, true,
         "if(c > 1){ Console.blink(); }Console.stop(c > 1); x;"},
        {"condition off", "c > 1", false, true, "m", false, false, "Console.print(m); x;"},
        {"disabled", "c", true, false, "m", true, true, "x;"},
        {"only logs", "c", true, true, "m", false, false, "if(c){ Console.print(m); }x;"},
        // line breaks would shift every later line of the script
        {"broken condition", "a &&\nb", true, true, "\"x\" +\r\n y", true, false,
         "if(a && b){ Console.print(\"x\" +  y); }Console.stop(a && b); x;"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // No listener is passed: a breakpoint must work alone, as the code it returns depends on
        // its values and not on a gutter.
        Breakpoint b(nullptr, 1, doc);
        b.condition = c.condition;
        b.useCondition = c.useCondition;
        b.enabled = c.enabled;
        b.logMessage = c.message;
        b.breakWhenHit = c.breakWhenHit;
        b.blinkWhenHit = c.blink;
        EXPECT_EQ(b.getInjectedCode("x;"), c.expected);
        EXPECT_EQ(b.getLineNumber(), 1);
    }

    // the icon is a diamond while a condition text exists, used or not
    Breakpoint b(nullptr, 0, doc);
    EXPECT_FALSE(b.hasCondition());
    const auto circle = b.createPath().getBounds();
    b.condition = "x";
    b.useCondition = false;
    // hasCondition goes by the text and getCondition by what is in force, so with "x" entered but
    // switched off the first is true and the second still gives "true".
    EXPECT_TRUE(b.hasCondition());
    EXPECT_EQ(b.getCondition(), "true");
    // Both shapes fill the same bounds, so typing a condition does not move or resize the icon.
    EXPECT_EQ(b.createPath().getBounds(), circle);
    EXPECT_FALSE(b.createPath().contains(0.1f, 0.1f));
}

TEST(GutterBreakpointTest, ThePopupEditsTheBreakpoint)
{
    juce::CodeDocument doc;
    doc.replaceAllContent("a;\n");
    int changes = 0;

    struct Counter : public juce::Value::Listener
    {
        explicit Counter(int& n) : count(n) {}
        void valueChanged(juce::Value&) override { ++count; }
        // A reference, so the calls are counted in the test's own variable. The counter is
        // declared before the breakpoint that gets its address and is therefore destroyed after
        // it.
        int& count;
    } counter(changes);

    GutterComponent::Breakpoint::Ptr b = new Breakpoint(&counter, 0, doc);
    GutterComponent::BreakpointPopup popup(b);
    EXPECT_EQ(popup.getWidth(), 300);
    EXPECT_EQ(popup.getHeight(), 178);
    EXPECT_EQ(popup.conditionEditor.getText(), "true");

    popup.conditionEditor.setText("x > 2");
    // The return key's callback is called by hand to commit the text, so no key event or keyboard
    // focus is needed.
    popup.conditionEditor.onReturnKey();
    popup.messageEditor.setText("x");
    popup.messageEditor.onReturnKey();
    EXPECT_EQ(b->condition.toString(), "x > 2");
    EXPECT_EQ(b->logMessage.toString(), "x");

    // the switches write their values; without the condition its editor is off
    popup.useConditionButton.setToggleState(false, juce::sendNotificationSync);
    popup.blinkButton.setToggleState(true, juce::sendNotificationSync);
    // The breakpoint's values change at once, whereas the effect on the popup's own editor is
    // checked after the message loop has run.
    EXPECT_FALSE((bool)b->useCondition.getValue());
    EXPECT_TRUE((bool)b->blinkWhenHit.getValue());

    // values tell their listeners later
    runa::editor_test::runMessageLoop(30);
    EXPECT_FALSE(popup.conditionEditor.isEnabled());
    // The text "x > 2" is still stored but switched off, so stop gets true and no if is written.
    // The order is blink, print, stop, then the source line.
    EXPECT_EQ(b->getInjectedCode("a;"), "Console.blink(); Console.print(x); Console.stop(true); a;");
    // Four values were changed: condition, message, the condition switch and blink. More calls
    // than that are accepted.
    EXPECT_GE(changes, 4);
}

class GutterTest : public EditorTest
{
protected:
    /** A click at the middle of the line's row, x pixels into the gutter. */
    void clickGutter(int line, float x, int mods = runa::editor_test::leftButton)
    {
        auto& g = editor->getGutterComponent();
        // The row's top is in document coordinates. Half a row is added there, and the sum goes
        // through the view transform, so the click still meets the line when the view is scaled or
        // scrolled. x is not transformed, as it counts gutter pixels.
        const auto rowTop = doc->getVerticalPosition(line, TextDocument::Metric::top);
        const auto y =
            juce::Point<float>(0.0f, rowTop + doc->getRowHeight() * 0.5f).transformedBy(editor->getViewTransform()).y;
        // The handler is called directly and no hit test comes first, which is why hitTest has its
        // own checks in the fold column test.
        g.mouseDown(runa::editor_test::mouseAt(g, {x, y}, mods));
    }
};

TEST_F(GutterTest, WidthFollowsLineCountBreakpointsAndScale)
{
    struct Case
    {
        int lines;
        float digits;
    };

    // The width is the number of digits in the line count plus three, in characters: 9 lines give
    // 1 + 3 = 4, 10 give 2 + 3 = 5 and 1500 give 4 + 3 = 7.
    const Case cases[] = {{1, 4.0f}, {9, 4.0f}, {10, 5.0f}, {100, 6.0f}, {1500, 7.0f}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.lines);
        // The last line has no line break, because a break at the end starts one more, empty line
        // and 9 lines would be counted as 10.
        open(juce::String::repeatedString("x\n", c.lines - 1) + "x");
        ASSERT_EQ(codeDoc->getNumLines(), c.lines);
        auto& g = editor->getGutterComponent();
        const auto cw = doc->getCharacterRectangle().getWidth();
        EXPECT_FLOAT_EQ(g.getGutterWidth(), c.digits * cw);

        // One breakpoint is enough to add the icon column, 0.6 of the font height wide.
        g.addBreakpoint(0);
        EXPECT_FLOAT_EQ(g.getGutterWidth(), c.digits * cw + 0.6f * doc->getFontHeight());
    }

    // The last case is still open, with 1500 lines and a breakpoint, so both its 7 characters and
    // its icon column must double.
    editor->setViewScale(2.0f);
    EXPECT_FLOAT_EQ(editor->getGutterComponent().getGutterWidth(),
                    (7.0f * doc->getCharacterRectangle().getWidth() + 0.6f * doc->getFontHeight()) * 2.0f);
}

TEST_F(GutterTest, ClicksAddRemoveAndClearBreakpoints)
{
    open("a\nb\nc\nd\ne\n");
    auto& g = editor->getGutterComponent();
    CountingListener listener;
    g.addBreakpointListener(&listener);
    // Adding the same listener again must have no effect: the first click below is expected to
    // give one call, not two.
    g.addBreakpointListener(&listener);

    // the row comes from the click, with no mouse move before it
    clickGutter(3, 2.0f);
    ASSERT_EQ(g.getBreakpoints().size(), 1);
    EXPECT_EQ(g.getBreakpoints()[0]->getLineNumber(), 3);
    EXPECT_EQ(listener.calls, 1);

    // the gutter widened and the text moved right with it
    EXPECT_FLOAT_EQ(editor->getViewTransform().getTranslationX(), g.getGutterWidth());

    // On a line without a breakpoint the right button adds one, like the left. With a breakpoint
    // there it opens the menu instead, as the menu test shows.
    clickGutter(1, 2.0f, runa::editor_test::rightButton);
    EXPECT_EQ(g.getBreakpoints().size(), 2);
    clickGutter(1, 2.0f);
    EXPECT_EQ(g.getBreakpoints().size(), 1);
    EXPECT_EQ(listener.calls, 3);

    // shift-click clears them and tells the listeners
    clickGutter(0, 2.0f);
    clickGutter(2, 2.0f, runa::editor_test::leftButton | shift);
    EXPECT_TRUE(g.getBreakpoints().isEmpty());
    EXPECT_EQ(listener.calls, 5);

    // the breakpoint follows its line under edits
    clickGutter(4, 2.0f);
    codeDoc->insertText(0, "new\nlines\n");
    EXPECT_EQ(g.getBreakpoints()[0]->getLineNumber(), 6);
    EXPECT_EQ(g.getBreakpointAt(6), g.getBreakpoints()[0]);
    EXPECT_EQ(g.getBreakpointAt(4), nullptr);
}

TEST_F(GutterTest, FoldColumnTogglesFoldsAndNeverTouchesBreakpoints)
{
    open("f()\n{\n  x;\n}\ny;\n");
    editor->setLanguageManager(new ScriptLanguage());
    auto& g = editor->getGutterComponent();
    auto& folds = doc->getFoldableLineRangeHolder();
    ASSERT_EQ(folds.roots.size(), 1);

    clickGutter(0, g.getGutterWidth() - 17.0f);
    EXPECT_TRUE(folds.roots[0]->folded);
    EXPECT_TRUE(g.getBreakpoints().isEmpty());

    // The fold column lies along the right edge: a click 17 pixels from it folds, and one a single
    // pixel from it unfolds.
    clickGutter(0, g.getGutterWidth() - 1.0f);
    EXPECT_FALSE(folds.roots[0]->folded);

    // past the gutter width the click is not the gutter's
    EXPECT_FALSE(g.hitTest((int)g.getGutterWidth() + 1, 5));
    EXPECT_TRUE(g.hitTest(1, 5));
}

TEST_F(GutterTest, MenuTogglesDeletesAndNotifies)
{
    open("a\nb\nc\n");
    auto& g = editor->getGutterComponent();
    CountingListener listener;
    g.addBreakpointListener(&listener);
    clickGutter(1, 2.0f);
    clickGutter(2, 2.0f);

    runa::test::ScriptedDialogPresenter presenter;
    // The answer is an item's id and not its place in the list: 1 is the first entry, 3 deletes
    // all although it stands fourth, and 4 switches recompiling although it stands fifth.
    presenter.menuAnswer = 1;
    clickGutter(1, 2.0f, runa::editor_test::rightButton);
    ASSERT_EQ(presenter.menus.size(), 1u);
    EXPECT_EQ(presenter.menus[0], juce::StringArray({"Disable Breakpoint", "Edit breakpoint", "Show injected code",
                                                     "Delete all breakpoints", "Recompile when breakpoints change"}));
    EXPECT_FALSE((bool)g.getBreakpointAt(1)->enabled.getValue());

    presenter.menuAnswer = 4;
    clickGutter(1, 2.0f, runa::editor_test::rightButton);
    EXPECT_FALSE(g.getRecompileOnBreakpointChange());
    const int before = listener.calls;
    g.getBreakpointAt(2)->condition = "x";
    EXPECT_EQ(listener.calls, before);

    g.setRecompileOnBreakpointChange(true);
    presenter.menuAnswer = 3;
    clickGutter(1, 2.0f, runa::editor_test::rightButton);
    EXPECT_TRUE(g.getBreakpoints().isEmpty());
    EXPECT_GT(listener.calls, before);
}

TEST_F(GutterTest, BlinksDecayAndStop)
{
    open("a\nb\n");
    auto& g = editor->getGutterComponent();
    g.blinkLine(2);
    // The getter returns a const handler; the cast lets the test call the timer callback itself.
    // The message loop does not run meanwhile, so no real tick is added to the counted ones.
    auto& blinks = const_cast<GutterComponent::BlinkHandler&>(g.getBlinkHandler());
    EXPECT_TRUE(blinks.isTimerRunning());
    EXPECT_EQ(blinks.getTimerInterval(), 30);

    // The entry survives 26 ticks and goes with the 27th, about 0.8 seconds at 30 ms a tick. The
    // timer stops along with the last entry.
    for (int i = 0; i < 26; ++i)
        blinks.timerCallback();

    EXPECT_EQ(blinks.getEntries().size(), 1);
    blinks.timerCallback();
    EXPECT_TRUE(blinks.getEntries().isEmpty());
    EXPECT_FALSE(blinks.isTimerRunning());
}

TEST_F(GutterTest, InjectionKeepsLinesAndErrorsStayOnTheirLine)
{
    const juce::String script = "var a = 1;\n"
                                "var b = 2;\n"
                                "var c = a + b;\n"
                                "var d = c;\n"
                                "var e = );\n";
    open(script);
    auto& g = editor->getGutterComponent();
    juce::String untouched = script;
    // Without breakpoints the result is false and the text stays as it was, so a caller can tell
    // whether code was injected.
    EXPECT_FALSE(g.injectBreakpointCode(untouched));
    EXPECT_EQ(untouched, script);

    for (int line : {0, 2, 3})
        g.addBreakpoint(line);

    // The line break in the condition becomes a space, giving "a == 1". Were it kept, the lines
    // after it would move down by one and errors would be reported on the wrong line.
    g.getBreakpointAt(2)->condition = "a ==\n1";
    g.getBreakpointAt(3)->logMessage = "c";
    g.addBreakpoint(40); // beyond the text: left out

    juce::String code = script;
    ASSERT_TRUE(g.injectBreakpointCode(code));
    const auto lines = juce::StringArray::fromLines(code);
    EXPECT_EQ(lines[0], "Console.stop(true); var a = 1;");
    EXPECT_EQ(lines[2], "Console.stop(a == 1); var c = a + b;");
    EXPECT_EQ(lines[3], "Console.print(c); Console.stop(true); var d = c;");
    EXPECT_EQ(lines.size(), juce::StringArray::fromLines(script).size());

    runa::test::MasterChainController mc2;
    auto* processor = new runa::JavascriptMidiProcessor(&mc2, "Interface");
    mc2.getChain().getMidiProcessorChain()->getHandler()->add(processor, nullptr);
    processor->getSnippet(0)->replaceText(code);

    runa::JavascriptProcessor::SnippetResult result;
    // The result is read right after the call, so the callback must have run by the time
    // compileScript returns.
    processor->compileScript([&result](const runa::JavascriptProcessor::SnippetResult& r) { result = r; });
    EXPECT_TRUE(result.r.failed());
    EXPECT_TRUE(result.r.getErrorMessage().contains("Line 5")) << result.r.getErrorMessage();

    // the code before the error compiles and runs as the source does
    code = script.upToLastOccurrenceOf("var e", false, false);
    g.injectBreakpointCode(code);
    processor->getSnippet(0)->replaceText(code);
    processor->compileScript([&result](const runa::JavascriptProcessor::SnippetResult& r) { result = r; });
    EXPECT_TRUE(result.r.wasOk()) << result.r.getErrorMessage();
}

} // namespace
} // namespace mcl

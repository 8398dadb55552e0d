/*
 * Checks a script label against the JUCE label that shows it, in both directions. Properties and
 * values set by script must arrive in the widget, and text committed in the widget must become the
 * script value and run the control callback. The typing and focus tests put the content on the
 * desktop so that an editor can open and hold the keyboard focus, and take it off again at the
 * end.
 */
#include "tests/scripting/wrappers/WidgetTestHelpers.h"

#include "scripting/wrappers/LabelWrapper.h"
#include "ui/frontend/MultilineLabel.h"

#include <thread>

namespace runa
{
namespace
{

using Wrapper = ScriptCreatedComponentWrappers::LabelWrapper;

class LabelWrapperTest : public test::WidgetWrapperTest
{
protected:
    MultilineLabel* label(const char* name) { return dynamic_cast<MultilineLabel*>(widget(name)); }

    Wrapper* wrapperOf(const char* name)
    {
        // The index of the component in the content is used as the index of its wrapper, so this
        // relies on both lists having the same order.
        return dynamic_cast<Wrapper*>(
            contentComponent->getWrapper(content().getComponentIndex(juce::Identifier(name))));
    }
};

TEST_F(LabelWrapperTest, LabelsShowTheValueInTheirFont)
{
    // The text property is set to a word that must not appear: the label shows its value, not its
    // text.
    compileUi("const var L = Content.addLabel('L', 0, 0); L.set('text', 'ignored');"
              "L.set('fontName', 'Arial'); L.set('fontStyle', 'Bold'); L.set('fontSize', 18);"
              "L.set('alignment', 'left');");
    open();
    run("L.setValue('hello')");
    auto* l = label("L");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->getText(), "hello");
    EXPECT_EQ(l->getFont().getTypefaceName(), "Arial");
    EXPECT_TRUE(l->getFont().isBold());
    EXPECT_FLOAT_EQ(l->getFont().getHeight(), 18.0f);
    EXPECT_EQ(l->getJustificationType(), juce::Justification(juce::Justification::left));

    // Password is a font style that switches the label's mode instead of its typeface. An unknown
    // alignment name does not keep the earlier 'left' but falls back to centred.
    run("L.set('fontStyle', 'Password'); L.set('alignment', 'nowhere');");
    EXPECT_TRUE(l->isPasswordMode());
    EXPECT_EQ(l->getJustificationType(), juce::Justification(juce::Justification::centred));
}

TEST_F(LabelWrapperTest, ColoursFollowTheirPropertiesWhenBuiltAndWhenChanged)
{
    compileUi("const var L = Content.addLabel('L', 0, 0); L.set('textColour', 0xFF102030);"
              "L.set('bgColour', 0xFF405060); L.set('itemColour', 0xFF708090);");
    open();
    auto* l = label("L");
    ASSERT_NE(l, nullptr);

    struct Case
    {
        const char* property;
        std::initializer_list<int> colourIds;
    };

    // One script property drives several JUCE colours, so that a label looks the same whether or
    // not it is being edited. The order of the cases matches that of the values in built and
    // changed.
    const Case cases[] = {{"textColour",
                           {juce::Label::textColourId, juce::Label::textWhenEditingColourId,
                            juce::TextEditor::highlightColourId, juce::CaretComponent::caretColourId}},
                          {"bgColour", {juce::Label::backgroundColourId, juce::Label::backgroundWhenEditingColourId}},
                          {"itemColour", {juce::TextEditor::focusedOutlineColourId, juce::Label::outlineColourId}}};
    const juce::uint32 built[] = {0xFF102030, 0xFF405060, 0xFF708090};
    const juce::uint32 changed[] = {0xFFA0B0C0, 0xFFD0E0F0, 0xFF0A0B0C};

    auto expectColours = [&](const juce::uint32* values)
    {
        for (int i = 0; i < 3; ++i)
            for (const int id : cases[i].colourIds)
                EXPECT_EQ(l->findColour(id).getARGB(), values[i]) << cases[i].property << ", colour " << id;
    };

    expectColours(built);

    juce::String sets;

    // The colours are written as unsigned decimal numbers: 0xFFA0B0C0 becomes 4288721088. All
    // three changes go into one script run.
    for (int i = 0; i < 3; ++i)
        sets << "L.set('" << cases[i].property << "', " << juce::String(changed[i]) << ");";

    run(sets);
    expectColours(changed);
    // The text colour is also the highlight colour, so highlighted text needs a contrasting one to
    // stay readable.
    EXPECT_EQ(l->findColour(juce::TextEditor::highlightedTextColourId), juce::Colour(changed[0]).contrasting(1.0f));
}

TEST_F(LabelWrapperTest, ACommittedEditRunsTheControlCallback)
{
    compileUi("var got = ''; const var L = Content.addLabel('L', 0, 0); L.set('editable', true);"
              "inline function onL(c, v) { got += v + ';'; } L.setControlCallback(onL);");
    open();
    auto* l = label("L");
    ASSERT_NE(l, nullptr);
    // Empties the record after opening, so that what is compared below comes from the edit alone.
    run("got = ''");
    EXPECT_TRUE(l->isEditableOnSingleClick());

    // Setting the text with a synchronous notification tells the label's listeners just as a
    // finished edit does. The script callback may still run later, hence the wait.
    l->setText("typed", juce::sendNotificationSync);
    waitFor([this] { return eval("got").isNotEmpty(); });
    EXPECT_EQ(eval("got"), "typed;");
    EXPECT_EQ(eval("L.getValue()"), "typed");
}

TEST_F(LabelWrapperTest, UpdateEachKeySendsWhileTypingAtMostEvery300Ms)
{
    compileUi("var got = ''; const var L = Content.addLabel('L', 0, 0); L.set('editable', true);"
              "L.set('updateEachKey', true); inline function onL(c, v) { got += v + ';'; } L.setControlCallback(onL);");
    auto& c = open();
    c.addToDesktop(0);
    c.setVisible(true);
    auto* l = label("L");
    ASSERT_NE(l, nullptr);
    // The label closes its editor when it loses focus, and the tests share one display: a window of another
    // test taking the focus ends an attempt early, and the typing starts again.
    const auto typeAndCommit = [&]() -> bool
    {
        // Each attempt starts from an empty record, so values sent during an abandoned attempt do
        // not count.
        run("got = ''");
        l->showEditor();
        // The label deletes its editor when it closes, which can happen whenever the message loop
        // runs. The safe pointer then turns null and is tested again before each further use.
        juce::Component::SafePointer<juce::TextEditor> editor(l->getCurrentTextEditor());

        if (editor == nullptr)
            return false;

        EXPECT_TRUE(wrapperOf("L")->isCheckingValue());

        const auto typingStarted = juce::Time::getMillisecondCounterHiRes();
        // The text is set without a change message, so nothing announces it and the wrapper has to
        // find the change through its own regular check.
        editor->setText("a", false);
        runMessageLoop(50);

        if (editor == nullptr)
            return false;

        editor->setText("ab", false);
        runMessageLoop(50);

        // On a loaded machine the two short loops can outlast the interval itself, and "a" is sent too; a timer
        // may also fire up to a tick early.
        const bool quick = juce::Time::getMillisecondCounterHiRes() - typingStarted < 150.0;

        if (quick)
        {
            EXPECT_EQ(eval("got"), "") << "nothing before the first 300 ms";
        }

        // The script changes the value while the user is typing. The open editor must keep its
        // text, or the typing would be lost.
        run("L.setValue('from script');");

        if (editor == nullptr)
            return false;

        EXPECT_EQ(editor->getText(), "ab") << "the script value is not shown while typing";

        waitFor([this] { return eval("got").endsWith("ab;"); }, 60);
        const auto sent = eval("got");
        // After quick typing a single value may have been sent, "ab;". After slow typing "a;ab;"
        // is accepted too, as long as the last text comes last.
        EXPECT_TRUE(quick ? sent == "ab;" : sent.endsWith("ab;")) << sent;

        // 350 ms is longer than the interval, so at least one more check falls due while the text
        // is unchanged.
        runMessageLoop(350);
        EXPECT_EQ(eval("got"), sent) << "no change, nothing sent";

        if (editor == nullptr)
            return false;

        editor->setText("abc", false);
        // Passing false keeps the editor's contents, so closing it commits "abc". A record of
        // "ab;" must then read "ab;abc;".
        l->hideEditor(false);
        waitFor([this, sent] { return eval("got") != sent; });
        EXPECT_EQ(eval("got"), sent + "abc;") << "once more on commit";
        EXPECT_FALSE(wrapperOf("L")->isCheckingValue());
        return true;
    };

    bool done = false;

    // A lost editor leads to another attempt, up to three. A failed expectation inside an attempt
    // still fails the test, even if a later attempt gets to the end.
    for (int attempt = 0; attempt < 3 && !done; ++attempt)
    {
        c.toFront(true);
        done = typeAndCommit();
    }

    EXPECT_TRUE(done) << "the editor lost the focus in every attempt";
    c.removeFromDesktop();
}

TEST_F(LabelWrapperTest, FocusRequestsOpenOnlyEditableLabels)
{
    compileUi("const var E = Content.addLabel('E', 0, 0); E.set('editable', true);"
              "const var N = Content.addLabel('N', 0, 50); N.set('editable', false);");
    auto& c = open();
    c.addToDesktop(0);
    c.setVisible(true);

    struct Shown : public juce::Label::Listener
    {
        void labelTextChanged(juce::Label*) override {}
        void editorShown(juce::Label* l, juce::TextEditor&) override { names.add(l->getName()); }
        juce::StringArray names;
    } shown;

    label("N")->addListener(&shown);
    label("E")->addListener(&shown);
    // The label that is not editable is asked first. If it opened an editor, its name would stand
    // in the list and the comparison would fail.
    wrapperOf("N")->focusGrabRequested();
    wrapperOf("E")->focusGrabRequested();
    runMessageLoop(50);
    EXPECT_EQ(shown.names, juce::StringArray("E"));
    // The listener lives on the stack and the labels outlive it, so it has to be removed before
    // the test returns.
    label("N")->removeListener(&shown);
    label("E")->removeListener(&shown);
    c.removeFromDesktop();
}

} // namespace
} // namespace runa

/*
 * Drives the code editor's completion popup, its parameter selections, its default look and zoom,
 * and the breakpoint popup through real components and a running message loop. The completion
 * tests open an editor with a fixed token list, type a prefix and wait for the popup, then send
 * keys, wheel moves or clicks and check both popup and document. Much of the effect arrives later
 * through the message loop, so the tests poll with loopUntil before they look at a result. Some
 * tests also save a picture of what they painted.
 */
#include "tests/editors/code/EditorFixture.h"

#include <vector>

namespace mcl
{
namespace
{

using namespace test;

/** Tokens with help texts and colours. */
struct HelpProvider : public TokenCollection::Provider
{
    struct Entry
    {
        juce::String text, help;
        juce::uint32 colour;
    };

    explicit HelpProvider(std::vector<Entry> e) : entries(std::move(e)) {}

    // Makes new tokens on each call, so the entries stay intact and the collection may ask again.
    void addTokens(TokenCollection::List& tokens) override
    {
        for (const auto& e : entries)
        {
            auto* t = new TokenCollection::Token(e.text);
            t->helpText = e.help;
            t->colour = juce::Colour(e.colour);
            tokens.add(t);
        }
    }

    std::vector<Entry> entries;
};

class AutocompletePopupTest : public EditorTest
{
protected:
    /** An editor whose collection holds the entries, popping up by itself after typing. */
    void openWith(const juce::String& text, std::vector<HelpProvider::Entry> entries)
    {
        // The editor has to exist before the language, the tokens and the focus can be set on it.
        // The collection and the registration both use the name "Script", and focus comes last so
        // that typed keys reach the editor.
        open(text, 800, 600);
        editor->setLanguageManager(new ScriptLanguage());
        editor->setAutoshowAutocomplete(true);
        tokens = new TokenCollection("Script");
        // Set before the provider is added, so no token list is built on another thread while a
        // test waits for its rows.
        tokens->useBackgroundThread = false;
        tokens->addTokenProvider(new HelpProvider(std::move(entries)));
        TextEditor::setTokenCollectionForEditors(window, "Script", tokens);
        editor->grabKeyboardFocus();
    }

    // Gives item0 to item(n-1), all red and without help, so a prefix such as "it" matches all of
    // them.
    static std::vector<HelpProvider::Entry> items(int n)
    {
        std::vector<HelpProvider::Entry> e;

        for (int i = 0; i < n; ++i)
            e.push_back({"item" + juce::String(i), {}, 0xffff0000});

        return e;
    }

    // Null while no popup is open. It is asked anew each time because a pointer kept from earlier
    // may outlive the popup it names.
    Autocomplete* popup() const { return editor->getAutocomplete(); }

    bool waitForPopup()
    {
        // Existence alone is not enough: a popup without rows would make the index checks that
        // follow meaningless. Tests assert on the result before they dereference popup().
        return loopUntil([this] { return popup() != nullptr && popup()->getNumRows() > 0; });
    }

    TokenCollection::Ptr tokens;
};

TEST_F(AutocompletePopupTest, TenRowsThroughKeysAndWheel)
{
    openWith("x\n", items(10));
    caretsAt({{1, 0}});
    type("it");
    ASSERT_TRUE(waitForPopup());
    auto* a = popup();
    EXPECT_EQ(a->getNumRows(), 10);
    // Ranges exclude their end, so this means rows 0 to 6. With 28 pixels a row the popup is 196
    // high, and the three rows left over are why the scroll bar shows.
    EXPECT_EQ(a->getDisplayedRange(), juce::Range<int>(0, 7));
    EXPECT_EQ(a->getHeight(), 7 * 28);
    EXPECT_TRUE(a->getScrollBar().isVisible());

    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(press(K::downKey));

    EXPECT_EQ(a->getSelectedIndex(), 7);
    // Seven steps from row 0 select row 7, one past the window, which therefore slides by just one
    // row and shows rows 1 to 7.
    EXPECT_EQ(a->getDisplayedRange(), juce::Range<int>(1, 8));

    // page down is not consumed, so the editor sees it too
    a->keyPressed(K(K::pageDownKey), editor.get());
    // From row 7 a whole page would run past the end, so the selection stops at the last row, 9,
    // and the window at 10 - 7 = 3.
    EXPECT_EQ(a->getSelectedIndex(), 9);
    EXPECT_EQ(a->getDisplayedRange(), juce::Range<int>(3, 10));

    a->keyPressed(K(K::upKey), editor.get());
    EXPECT_EQ(a->getSelectedIndex(), 8);

    // the wheel moves the window only, and stops at the last row
    a->selectNextItem(false, 100);
    // A step of 100 back is far more than the ten rows; it is cut off at the top, which puts the
    // window back at row 0 for the wheel checks.
    EXPECT_EQ(a->getDisplayedRange(), juce::Range<int>(0, 7));
    a->mouseWheelMove(runa::editor_test::mouseAt(*a, {10.0f, 10.0f}, 0), {0.0f, -1.0f, false, false, false});
    EXPECT_EQ(a->getDisplayedRange(), juce::Range<int>(3, 10));
    // The components must move along with the range: row 3 is now the first visible one, so it
    // sits at the popup's upper edge.
    EXPECT_EQ(a->getItem(3)->getY(), 0);
    // Twice the distance upwards, to show that the window also stops at row 0 and does not go
    // negative.
    a->mouseWheelMove(runa::editor_test::mouseAt(*a, {10.0f, 10.0f}, 0), {0.0f, 2.0f, false, false, false});
    EXPECT_EQ(a->getDisplayedRange(), juce::Range<int>(0, 7));
}

TEST_F(AutocompletePopupTest, EscapeLeftAndRightClose)
{
    openWith("x\n", items(3));

    struct Case
    {
        int key;
        bool consumed;
        int caretColumn;
    };

    // Typing "it" leaves the caret at column 2. Escape keeps it there, left gives 1 and right
    // gives 3.
    const Case cases[] = {{K::escapeKey, true, 2}, {K::leftKey, true, 1}, {K::rightKey, true, 3}};

    for (const auto& c : cases)
    {
        // Starts each round from the same text. The semicolon gives the right key a character to
        // step over; at the end of the text the caret could not reach column 3.
        codeDoc->replaceAllContent("x\n;");
        caretsAt({{1, 0}});
        type("it");
        ASSERT_TRUE(waitForPopup());

        // the popup consumes only Escape; left and right go on to the editor and move the caret
        EXPECT_EQ(popup()->keyPressed(K(c.key), editor.get()), c.key == K::escapeKey);

        // The popup is called directly here, so the key it turned down has to be handed to the
        // editor by hand.
        if (c.key != K::escapeKey)
            editor->keyPressed(K(c.key));

        // Closing happens through the message loop, so the popup may still exist right after the
        // key.
        EXPECT_TRUE(loopUntil([this] { return popup() == nullptr; }));
        EXPECT_EQ(doc->getSelection(0).head, Pos(1, c.caretColumn)) << c.key;
    }

    // through the window: Escape is taken and closes the popup
    caretsAt({{1, 2}});
    // The line still reads "it;" from the last round, so this makes "ite", which is a prefix of
    // the three items again.
    type("e");
    ASSERT_TRUE(waitForPopup());
    EXPECT_TRUE(press(K::escapeKey));
    EXPECT_TRUE(loopUntil([this] { return popup() == nullptr; }));
}

TEST_F(AutocompletePopupTest, ReturnInsertsWithParametersAndThenAdvancesThem)
{
    openWith("x\n", {{"set(value, time)", {}, 0xff00ff00}, {"tick", {}, 0xff00ff00}, {"tock", {}, 0xff00ff00}});
    caretsAt({{1, 0}});
    type("se");
    ASSERT_TRUE(waitForPopup());
    EXPECT_TRUE(press(K::returnKey, 0, '\n'));
    // Waits for both effects, as the popup may vanish before the parameter selections are in
    // place.
    ASSERT_TRUE(loopUntil([this] { return popup() == nullptr && !editor->getParameterSelections().isEmpty(); }));
    EXPECT_EQ(codeDoc->getLine(1), "set(value, time)");
    EXPECT_EQ(editor->getParameterSelections().size(), 2);
    // The first parameter is selected, so the next typed letter replaces "value" instead of going
    // in beside it.
    EXPECT_EQ(doc->getSelectionContent(doc->getSelection(0)), "value");

    // the parameters move with text inserted before them
    const auto firstBefore = editor->getParameterSelections()[0]->getSelection();
    codeDoc->insertText(juce::CodeDocument::Position(*codeDoc, 1, 0), "  ");
    EXPECT_EQ(editor->getParameterSelections()[0]->getSelection().tail, firstBefore.tail + Pos(0, 2));
    // Takes the blanks out again, so the whole line can be compared below, and then selects the
    // parameter anew for typing over it.
    codeDoc->deleteSection(juce::CodeDocument::Position(*codeDoc, 1, 0), juce::CodeDocument::Position(*codeDoc, 1, 2));
    select({editor->getParameterSelections()[0]->getSelection()});

    // typing over the first parameter and accepting a completion moves on to the next one
    type("ti");
    ASSERT_TRUE(waitForPopup());
    EXPECT_TRUE(press(K::returnKey, 0, '\n'));
    EXPECT_TRUE(loopUntil([this] { return popup() == nullptr; }));
    EXPECT_EQ(codeDoc->getLine(1), "set(tick, time)");
    // Compares pointers: the current parameter must be the second entry of the list itself, the
    // one for "time", not just one with an equal range.
    EXPECT_EQ(editor->getCurrentParameterSelection(), editor->getParameterSelections()[1].get());
}

TEST_F(AutocompletePopupTest, TheSelectionStaysAfterOneMoreLetterAndExactInputCloses)
{
    openWith("x\n", {{"value", {}, 0xff00ff00}, {"variable", {}, 0xff00ff00}, {"vector", {}, 0xff00ff00}});
    caretsAt({{1, 0}});
    type("v");
    ASSERT_TRUE(waitForPopup());
    press(K::downKey);
    const auto selected = popup()->getSelectedToken()->text;
    // The next letter drops "vector", so the check that the selection survives only makes sense if
    // the selected token still matches "va".
    ASSERT_TRUE(selected.startsWith("va"));

    auto* before = popup();
    type("a");
    // The same component must stay open while its rows are filtered. It is checked right after the
    // key and again once the list has shrunk to two rows.
    EXPECT_EQ(popup(), before);
    EXPECT_TRUE(loopUntil([this] { return popup() != nullptr && popup()->getNumRows() == 2; }));
    EXPECT_EQ(popup(), before);
    EXPECT_EQ(popup()->getSelectedToken()->text, selected);

    // the input equal to the only match closes the popup with nothing inserted
    type("lue");
    EXPECT_TRUE(loopUntil([this] { return popup() == nullptr; }));
    EXPECT_EQ(codeDoc->getLine(1), "value");

    // a click on a row inserts it
    caretsAt({{1, 5}});
    // The blank ends the previous word, so only "ve" counts as input and "vector" is the match;
    // "value" before it must stay as it is.
    type(" ve");
    ASSERT_TRUE(waitForPopup());
    auto* row = popup()->getItem(0);
    // Calls the handler of the row directly, since it is the release of the mouse button that
    // inserts.
    row->mouseUp(runa::editor_test::mouseAt(*row, {5.0f, 5.0f}, 0));
    EXPECT_TRUE(loopUntil([this] { return popup() == nullptr; }));
    EXPECT_EQ(codeDoc->getLine(1), "value vector");
}

TEST_F(AutocompletePopupTest, HelpFollowsTheSelectionAfterTheFirstKey)
{
    // 29 characters repeated 80 times give 2320, far more than fits into the height limit at this
    // width.
    const auto longHelp = juce::String::repeatedString("A long help text that wraps. ", 80);
    openWith(
        "x\n",
        {{"alpha", "One line of `help`.", 0xff00ff00}, {"alpine", {}, 0xff00ff00}, {"altitude", longHelp, 0xff00ff00}});
    caretsAt({{1, 0}});
    type("al");
    ASSERT_TRUE(waitForPopup());
    // Opening the popup alone shows no help; it takes a key sent to the popup.
    EXPECT_EQ(popup()->getHelpPopup(), nullptr);

    // the first key lets it in; alpha's one line gives its rendered height + 20
    popup()->keyPressed(K(K::upKey), editor.get());
    // Up on the first row leaves alpha selected. The pointer is kept because the same help
    // component is hidden and shown again for the other rows.
    auto* help = popup()->getHelpPopup();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->getWidth(), juce::jmax(300, popup()->getWidth()));
    // The help hangs right below the popup with the left edges in line, and it is never narrower
    // than 300.
    EXPECT_EQ(help->getPosition(), popup()->getBounds().getBottomLeft());
    // Asks the renderer at the actual width instead of using a fixed number, because text height
    // depends on the font.
    const int oneLine = (int)help->getDisplay().getRenderer().getHeightForWidth((float)help->getDisplay().getWidth());
    EXPECT_EQ(help->getHeight(), oneLine + 20);
    // The check above takes its height from the renderer too, so a text wrapped by mistake would
    // pass it. This limit catches that.
    EXPECT_LT(help->getHeight(), 80) << "one line, far below the 250 cap";

    // no help hides it; a long one is cut at 250
    popup()->keyPressed(K(K::downKey), editor.get());
    // Alpine has no help text, so the component stays alive but invisible until altitude brings it
    // back.
    EXPECT_FALSE(help->isVisible());
    popup()->keyPressed(K(K::downKey), editor.get());
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->getHeight(), 250);

    paint();
    runa::editor_test::savePicture(window, "autocomplete_popup_with_help.png");
}

TEST_F(AutocompletePopupTest, RowColoursAndTheBoldMatch)
{
    // Three different colours, so a strip painted for the wrong row shows up.
    openWith("x\n", {{"first", {}, 0xffff0000}, {"fixed", {}, 0xff0000ff}, {"filter", {}, 0xff00ff00}});
    caretsAt({{1, 0}});
    type("fi");
    ASSERT_TRUE(waitForPopup());
    runLoop(50);

    auto* a = popup();
    const auto img = runa::editor_test::paintOf(*a);
    // The sample points are derived from the row height; with 28 pixels the row middles lie at y =
    // 14, 42 and 70.
    const int h = a->getRowHeight();
    ASSERT_EQ(a->getNumRows(), 3);

    // the strip at the left has the token's colour
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(img.getPixelAt(1, row * h + h / 2), a->getToken(row)->colour) << row;

    // the selected row is a gradient from 0x666666 to 0x555555, the others 0x444444, the line below 0x373737
    const int right = a->getWidth() - 5;
    // Sampled near the right edge, away from the colour strip and the short texts. The limits
    // leave two steps of slack, since the samples lie one pixel inside the row and not at the very
    // ends of the gradient.
    EXPECT_GE(img.getPixelAt(right, 1).getRed(), 0x64);
    EXPECT_LE(img.getPixelAt(right, h - 2).getRed(), 0x57);
    EXPECT_EQ(img.getPixelAt(right, h + h / 2), juce::Colour(0xff444444));
    // The last pixel line of the second row, y = 55 with 28-pixel rows, belongs to the separator
    // and not to the row's fill.
    EXPECT_EQ(img.getPixelAt(right, 2 * h - 1), juce::Colour(0xff373737));

    // the outline
    EXPECT_EQ(img.getPixelAt(0, 0), juce::Colour(0xff434343));
    runa::editor_test::savePicture(window, "autocomplete_popup.png");
}

TEST(ParameterSelectionTest, FillAndActiveOutline)
{
    juce::CodeDocument codeDoc;
    codeDoc.replaceAllContent("set(value, time)");
    // Start and end are character offsets with the end excluded: "set(" takes 0 to 3, so 4 to 9 is
    // "value".
    Autocomplete::ParameterSelection ps(codeDoc, 4, 9);
    EXPECT_EQ(ps.parameterText, "value");
    // Set by hand, as no editor is there to lay out the text. It covers x from 10 to 50 and y from
    // 10 to 30.
    ps.outline.addRectangle(10.0f, 10.0f, 40.0f, 20.0f);

    for (const bool active : {false, true})
    {
        // A fresh transparent image for each pass, so the alpha read below comes from this one
        // draw call.
        juce::Image img(juce::Image::ARGB, 60, 40, true);
        juce::Graphics g(img);
        ps.draw(g, active);
        // The middle of the rectangle is far from its edge and shows the fill alone, which must be
        // the same whether active or not.
        EXPECT_EQ(img.getPixelAt(30, 20).getAlpha(), 0x11);
        // At so low an alpha the stored colour channels are coarse, so the hue is compared with a
        // tolerance.
        EXPECT_NEAR(img.getPixelAt(30, 20).getHue(), juce::Colour(0xff00bcff).getHue(), 0.02f);
        // This point lies on the top edge: only the active parameter gets a stroke there, which
        // lifts the alpha above that of the fill.
        EXPECT_EQ(img.getPixelAt(30, 10).getAlpha() > 0x11, active);
    }
}

//==============================================================================

TEST_F(EditorTest, SetUpColoursFontAndZoom)
{
    open(juce::String::repeatedString("line\n", 200), 640, 400);
    EXPECT_EQ(doc->getSelection(0), Selection());
    EXPECT_EQ(editor->getFont().getHeight(), 19.0f);
    EXPECT_FALSE(editor->isOpaque());
    EXPECT_EQ(editor->findColour(juce::CodeEditorComponent::backgroundColourId), juce::Colour(0xff282829));
    EXPECT_EQ(editor->findColour(juce::CodeEditorComponent::highlightColourId), juce::Colour(0xff606060));
    EXPECT_EQ(editor->findColour(juce::CodeEditorComponent::defaultTextColourId), juce::Colour(0xffbbbbbb));
    EXPECT_EQ(editor->findColour(juce::CodeEditorComponent::lineNumberBackgroundId), juce::Colour(0x33ffffff));
    EXPECT_EQ(editor->findColour(juce::CodeEditorComponent::lineNumberTextId), juce::Colours::white);
    EXPECT_EQ(editor->getHorizontalScrollBar().findColour(juce::ScrollBar::thumbColourId),
              juce::Colours::white.withAlpha(0.05f));

    // Compared by index below, so the order of the entries counts as well as their names and
    // colours.
    const std::pair<const char*, juce::uint32> scheme[] = {{"Error", 0xffbb3333},
                                                           {"Comment", 0xff77cc77},
                                                           {"Keyword", 0xffbbbbff},
                                                           {"Operator", 0xffcccccc},
                                                           {"Identifier", 0xffddddff},
                                                           {"Integer", 0xffddaadd},
                                                           {"Float", 0xffeeaa00},
                                                           {"String", 0xffddaaaa},
                                                           {"Bracket", 0xffffffff},
                                                           {"Punctuation", 0xffcccccc},
                                                           {"Preprocessor Text", 0xffcc7777},
                                                           {"Deactivated", 0xff666666}};
    const auto& types = editor->getColourScheme().types;
    // Has to stop the test on a mismatch, because the loop indexes twelve entries.
    ASSERT_EQ(types.size(), 12);

    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ(types[i].name, scheme[i].first);
        EXPECT_EQ(types[i].colour, juce::Colour(scheme[i].second));
    }

    // zooming keeps the caret's line at its height on screen, within 0.5 and 4
    editor->scrollToTopLine(95);
    caretsAt({{100, 0}});
    const auto screenY = [this] {
        return doc->getPosition({100, 0}, Metric::baseline).transformedBy(editor->getViewTransform()).y;
    };
    const auto before = screenY();
    // Ten times the scale goes past the upper limit and is cut to 4. From there a factor of 0.01
    // would give 0.04, which is raised to 0.5.
    editor->scaleViewBy(10.0f);
    EXPECT_FLOAT_EQ(editor->getViewScale(), 4.0f);
    EXPECT_NEAR(screenY(), before, 1.0f);
    editor->scaleViewBy(0.01f);
    EXPECT_FLOAT_EQ(editor->getViewScale(), 0.5f);
    // Measured against the position before the first zoom, so an offset adding up over both steps
    // would show.
    EXPECT_NEAR(screenY(), before, 1.0f);

    // rows of the popup follow the zoom
    TokenCollection::Ptr c = new TokenCollection("Script");
    Autocomplete a(c, {}, {}, 0, editor.get());
    // The editor is still at scale 0.5, so a row of 28 becomes 14.
    EXPECT_EQ(a.getRowHeight(), 14);
}

//==============================================================================

TEST_F(EditorTest, BreakpointPopupInACallOutBox)
{
    open("a;\nb;\n");
    // Held by a counted pointer, so the breakpoint can still be read after the box and its popup
    // are gone.
    GutterComponent::Breakpoint::Ptr b = new GutterComponent::Breakpoint(nullptr, 1, *codeDoc);
    auto popupOwner = std::make_unique<GutterComponent::BreakpointPopup>(b);
    // The box takes over the popup in the next call. This plain pointer is for reaching its
    // controls and is valid only as long as the box is open.
    auto* popup = popupOwner.get();
    juce::CallOutBox::launchAsynchronously(std::move(popupOwner), {20, 20, 10, 10}, &window);
    // The box is launched asynchronously, so sizes and controls are checked only once the popup is
    // on screen.
    ASSERT_TRUE(loopUntil([popup] { return popup->isShowing(); }));
    EXPECT_EQ(popup->getWidth(), 300);
    EXPECT_EQ(popup->getHeight(), 178);

    // the switch greys out and disables the condition; switching it on gives them back
    popup->useConditionButton.setToggleState(false, juce::sendNotificationSync);
    // The click is delivered at once, but the loop gets a moment to run before the condition field
    // is checked.
    runLoop(30);
    EXPECT_FALSE(popup->conditionEditor.isEnabled());
    EXPECT_EQ(popup->conditionEditor.findColour(juce::TextEditor::textColourId), juce::Colour(0xff808080));
    popup->useConditionButton.setToggleState(true, juce::sendNotificationSync);
    runLoop(30);
    EXPECT_TRUE(popup->conditionEditor.isEnabled());
    EXPECT_EQ(popup->conditionEditor.findColour(juce::TextEditor::textColourId), juce::Colours::white);

    // The parent is taken so that the picture includes the box around the popup.
    runa::editor_test::savePicture(*popup->getParentComponent(), "breakpoint_popup.png");

    // Return in the log field keeps the text as the log expression and closes the box; the condition stays
    popup->logEditor.grabKeyboardFocus();
    popup->logEditor.setText("x * 2");
    // Sending the key through the window's peer takes the normal route to whatever has the focus,
    // which is why the log field grabbed it first.
    auto* peer = popup->getPeer();
    ASSERT_NE(peer, nullptr);
    peer->handleKeyPress(K(K::returnKey, 0, '\n'));
    // Reads the breakpoint and not the popup, which may be deleted as soon as Return closes the
    // box.
    EXPECT_TRUE(loopUntil([&] { return b->logMessage.toString() == "x * 2"; }));
    EXPECT_EQ(b->condition.toString(), "true");
    EXPECT_TRUE(loopUntil([&] { return juce::Desktop::getInstance().getNumComponents() == 1 || !window.isShowing(); }));
}

} // namespace
} // namespace mcl

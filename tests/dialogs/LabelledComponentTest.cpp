/*
 * Tests the input elements of a dialog page: text inputs with their autocomplete list, buttons and
 * radio groups, choices, colour choosers and the code editor. Each test builds a page from JSON
 * with makePage(), often with a starting state, finds elements by ID, drives the JUCE widget
 * inside them and reads the stored result with value(). Text changes, clicks and the closing of
 * the list go through the message loop, so runMessages() has to stand between such an action and
 * its check. Notifications sent synchronously need no such wait.
 */
#include "dialogs/LabelledComponent.h"

#include "core/gui/SafeAsyncCall.h"
#include "core/gui/TopLevelWindowWithOptionalOpenGL.h"
#include "css/ComponentSelectors.h"
#include "dialogs/Action.h"
#include "dialogs/CodeEditor.h"
#include "dialogs/Container.h"
#include "tests/RenderedImage.h"
#include "tests/dialogs/DialogFixture.h"

namespace runa::multipage
{
namespace
{

using test::runMessages;

class LabelledComponentTest : public test::DialogFixture
{
protected:
    // Collects the elements of one type in the order the dialog is walked, which the radio tests
    // rely on when they use a position as a group index. The pointers still belong to the dialog.
    template <typename T>
    std::vector<T*> all()
    {
        std::vector<T*> list;
        callRecursive<T>(dialog.get(),
                         [&](T* t)
                         {
                             list.push_back(t);
                             // Returning false keeps the walk going; true would end it at the
                             // first match.
                             return false;
                         });
        return list;
    }

    // Empty when the page passes, since an ok Result has no message.
    juce::String check() { return dialog->checkCurrentPage().getErrorMessage(); }
};

TEST_F(LabelledComponentTest, LabelsAndCommonProperties)
{
    // The second argument is the state the page starts with: "a" has a value there, while "c" has
    // none and brings its own through InitValue.
    makePage(R"([{"Type": "TextInput", "ID": "a", "Text": "Name", "Tooltip": "tip", "Enabled": false},
                 {"Type": "TextInput", "ID": "b", "NoLabel": true},
                 {"Type": "TextInput", "ID": "c", "UseInitValue": true, "InitValue": "start"},
                 {"Type": "TextInput", "ID": "d", "Text": ""}])",
             R"({"a": "kept"})");

    auto* a = find<factory::TextInput>("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getLabel(), "Name");
    EXPECT_EQ(a->editor.getTooltip(), "tip");
    EXPECT_FALSE(a->editor.isEnabled());
    EXPECT_EQ(a->editor.getText(), "kept");

    // the label is a "label" text before the input
    auto* label = dynamic_cast<simple_css::FlexboxComponent::SimpleTextDisplay*>(a->getChildComponent(0));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->elementType, simple_css::ElementType::Label);
    EXPECT_EQ(label->getText(), "Name");

    // without a label the element wraps its input, which takes its class
    auto* b = find<factory::TextInput>("b");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isInvisibleWrapperMode());
    EXPECT_TRUE(simple_css::getSelectorString(b->editor).contains(".no-label"));

    // The initial value is written to the state when the page is built, without any input.
    EXPECT_EQ(value("c").toString(), "start");

    // an empty label takes no room
    auto* d = find<factory::TextInput>("d");
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->isVisibleForLayout(d->getChildComponent(0)));
}

TEST_F(LabelledComponentTest, TextInputValuesAndMessages)
{
    makePage(R"([{"Type": "TextInput", "ID": "list", "ParseArray": true},
                 {"Type": "TextInput", "ID": "shown", "ParseArray": true},
                 {"Type": "TextInput", "ID": "req", "Text": "Project name", "Required": true},
                 {"Type": "TextInput", "ID": "multi", "Multiline": true, "Height": 40, "NoLabel": true}])",
             R"({"shown": ["x", "y"]})");

    auto* list = find<factory::TextInput>("list");
    ASSERT_NE(list, nullptr);
    // The true asks for a change message. JUCE posts it, so the state only follows once messages
    // have run.
    list->editor.setText("a, b , c", true);
    runMessages(20);
    // The text is split at the commas and each part trimmed, so "a, b , c" gives three clean
    // items.
    EXPECT_EQ(juce::JSON::toString(value("list"), true), R"(["a", "b", "c"])");
    EXPECT_EQ(std::get<1>(state->eventLogger.getLastValue()), R"(state.list = ["a", "b", "c"])");

    // The way back joins the array with a comma and a space.
    EXPECT_EQ(find<factory::TextInput>("shown")->editor.getText(), "x, y");

    // Only "req" is required, and the message starts with its label text. The empty inputs beside
    // it do not fail the check.
    EXPECT_EQ(check(), "Project name must not be empty");
    EXPECT_TRUE(find<factory::TextInput>("req")->isCurrentErrorElement());

    auto* multi = find<factory::TextInput>("multi");
    ASSERT_NE(multi, nullptr);
    EXPECT_TRUE(multi->editor.isMultiLine());
    // A Height of 40 results in 80px here, and the editor gets the same height as the element
    // around it.
    EXPECT_EQ(multi->getProperties()["inline-style"].toString(), "height:80px;");
    EXPECT_TRUE(multi->editor.getProperties()["inline-style"].toString().endsWith("vertical-align:top;height:80px;"));
}

TEST_F(LabelledComponentTest, TextInputTextAssetAndTypingEvents)
{
    makePage(R"([{"Type": "TextInput", "ID": "t", "CallOnTyping": true, "Code": "{BIND::typed}"},
                 {"Type": "TextInput", "ID": "fromAsset"}])",
             R"({"fromAsset": "${greeting}"})");

    state->assets.add(test::textAsset("greeting", "Hello asset"));
    // The asset is added after the page was built, so the page has to read its values again before
    // "${greeting}" can resolve.
    dialog->refreshCurrentPage();
    EXPECT_EQ(find<factory::TextInput>("fromAsset")->editor.getText(), "Hello asset");

    juce::Array<juce::uint32> calls;
    state->setCustomFunction("typed",
                             [&](const juce::var::NativeFunctionArgs&)
                             {
                                 // Uses the same clock as the key times below, so the two can be
                                 // subtracted.
                                 calls.add(juce::Time::getMillisecondCounter());
                                 return juce::var();
                             });

    auto* t = find<factory::TextInput>("t");
    ASSERT_NE(t, nullptr);

    juce::Array<juce::uint32> keys;

    for (const auto* text : {"a", "ab", "abc"})
    {
        // Taken before the text is set, so a call caused by this key can't have an earlier time
        // than the key. The difference below is unsigned and would wrap.
        keys.add(juce::Time::getMillisecondCounter());
        t->editor.setText(text, true);
        runMessages(150);
    }

    const auto last = keys.getLast();
    ASSERT_TRUE(test::runMessagesUntil([&] { return !calls.isEmpty() && calls.getLast() >= last; }))
        << "no call after the last key";
    // Leaves time for a second, unwanted call after the last key to arrive and be counted.
    runMessages(600);
    EXPECT_EQ(value("t").toString(), "abc");

    // The toolkit's timers may fire early by as long as their thread last
    // slept (100 ms and more on a loaded machine), and a loaded machine may
    // pause between two keys for longer than the typing delay: each call is
    // asked to come later than half the delay after the key before it, which a
    // timer started by the first key (300 ms before the last) cannot; and one
    // call comes after the last key.
    int afterLast = 0;

    for (auto call : calls)
    {
        // Finds the latest key at or before the call. With keys at 0, 150 and 300 ms, a call at
        // 700 belongs to the key at 300 and is 400 ms late, which passes; a call at 310 would be
        // only 10 ms late and fail.
        auto key = keys.getFirst();

        for (auto k : keys)
            if (k <= call)
                key = k;

        EXPECT_GE(call - key, 200u) << "a call while typing";

        if (call >= last)
            ++afterLast;
    }

    EXPECT_EQ(afterLast, 1);
}

TEST_F(LabelledComponentTest, AutocompleteOpensFiltersAndNavigates)
{
    makePage(R"([{"Type": "TextInput", "ID": "t", "Items": "Apple\nApricot\nBanana"},
                 {"Type": "TextInput", "ID": "dyn", "Items": "{DYNAMIC}"}])");

    auto* t = find<factory::TextInput>("t");
    ASSERT_NE(t, nullptr);

    // Escape opens the list, a second Escape closes it
    t->textEditorEscapeKeyPressed(t->editor);
    ASSERT_NE(t->getAutocomplete(), nullptr);
    // The editor is empty, so nothing is filtered out.
    EXPECT_EQ(t->getAutocomplete()->getNumItems(), 3);
    t->textEditorEscapeKeyPressed(t->editor);
    EXPECT_EQ(t->getAutocomplete(), nullptr);

    // Set without a change message; the filter is then called directly, so the result is there
    // without running messages.
    t->editor.setText("ap", false);
    t->updateAutocomplete("ap");
    ASSERT_NE(t->getAutocomplete(), nullptr);
    // Case is ignored: "ap" finds Apple and Apricot.
    EXPECT_EQ(t->getAutocomplete()->getShownItems().joinIntoString(","), "Apple,Apricot");

    // Up and Down reach the popup through the navigator; at either end nothing moves
    auto* popup = t->getAutocomplete();
    const juce::KeyPress down(juce::KeyPress::downKey), up(juce::KeyPress::upKey);
    EXPECT_EQ(popup->getSelectedIndex(), 0);

    // Stands between the editor and the list while the editor keeps the focus. It consumes Up and
    // Down even when the selection can't move, so the caret stays where it is, and lets other keys
    // through.
    factory::TextInput::AutocompleteNavigator nav(*t);
    EXPECT_TRUE(nav.keyPressed(up, &t->editor));
    EXPECT_EQ(popup->getSelectedIndex(), 0);
    EXPECT_TRUE(nav.keyPressed(down, &t->editor));
    EXPECT_EQ(popup->getSelectedIndex(), 1);
    EXPECT_TRUE(nav.keyPressed(down, &t->editor));
    EXPECT_EQ(popup->getSelectedIndex(), 1);
    EXPECT_FALSE(nav.keyPressed(juce::KeyPress('x'), &t->editor));

    popup->insertSelection();
    // The text has no comma, so the choice replaces all of it.
    EXPECT_EQ(t->editor.getText(), "Apricot");
    runMessages(20);
    EXPECT_EQ(t->getAutocomplete(), nullptr);

    // outside a dialog written in code there are no dynamic items
    auto* dyn = find<factory::TextInput>("dyn");
    dyn->updateAutocomplete("x");
    EXPECT_EQ(dyn->getAutocomplete(), nullptr);
}

/** A window that may render through OpenGL, holding the dialog inset. */
struct GlHost : public juce::Component, public TopLevelWindowWithOptionalOpenGL
{
};

TEST_F(LabelledComponentTest, AutocompletePopupCompletesTheLastWordInItsBox)
{
    makePage(R"([{"Type": "TextInput", "ID": "t", "Text": "Names", "Items": "Alpha\nBeta"},
                 {"Type": "TextInput", "ID": "many", "Items": "One\nTwo\nThree\nFour\nFive\nSix"}])");

    // The root is declared first and so destroyed last, after the host inside it.
    juce::Component root;
    GlHost host;
    root.setSize(1000, 800);
    // In JUCE a component only counts as showing when its top-level parent has a desktop window,
    // so the root gets one.
    root.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    root.setVisible(true);
    root.addAndMakeVisible(host);
    // The host and the dialog both have offsets of their own, so a popup placed in the wrong
    // coordinate space would miss the expected bounds.
    host.setBounds(60, 40, 900, 700);
    host.addAndMakeVisible(*dialog);
    dialog->setTopLeftPosition(50, 30);
    dialog->resized();
    runMessages(20);

    auto* t = find<factory::TextInput>("t");
    ASSERT_NE(t, nullptr);
    // Only the part after the last comma is matched: "b" finds Beta, whereas the "a" before it
    // would have found Alpha too.
    t->editor.setText("a, b", false);
    t->updateAutocomplete(t->editor.getText());

    auto* popup = t->getAutocomplete();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->getShownItems().joinIntoString(","), "Beta");
    EXPECT_EQ(popup->getSelectedIndex(), 0);

    // in the OpenGL window, 10 left of the editor and right below it
    EXPECT_EQ(popup->getParentComponent(), &host);
    // The editor's area is converted to the host's coordinates, because the host is the parent of
    // the popup.
    const auto editorArea = host.getLocalArea(&t->editor, t->editor.getLocalBounds());
    EXPECT_EQ(popup->getBounds(),
              juce::Rectangle<int>(editorArea.getX() - 10, editorArea.getBottom(), t->editor.getWidth() + 20, 137));

    // faded in: the box is drawn in its dark grey
    runMessages(300);
    const auto img = runa::test::renderOnBlack(host, "multipage_autocomplete.png");
    // One item leaves the lower part of the box empty, so this point shows the plain background.
    // An unfinished fade over black would read darker.
    EXPECT_EQ(img.getPixelAt(popup->getX() + 40, popup->getBottom() - 30).getARGB(), 0xFF222222u);

    // Up at the first and Down at the last item change nothing; other keys go on
    const std::pair<juce::KeyPress, bool> keys[] = {{juce::KeyPress(juce::KeyPress::upKey), true},
                                                    {juce::KeyPress(juce::KeyPress::downKey), true},
                                                    {juce::KeyPress('q'), false}};

    // With a single item the selection is at both ends at once. The arrows are consumed all the
    // same.
    for (const auto& [key, consumed] : keys)
    {
        EXPECT_EQ(popup->keyPressed(key), consumed) << key.getTextDescription();
        EXPECT_EQ(popup->getSelectedIndex(), 0);
    }

    // Return keeps the text up to the last comma
    EXPECT_TRUE(popup->keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    // "a, b" keeps "a, " and only the "b" gives way to the chosen item.
    EXPECT_EQ(t->editor.getText(), "a, Beta");
    runMessages(20);
    EXPECT_EQ(value("t").toString(), "a, Beta");
    EXPECT_EQ(t->getAutocomplete(), nullptr);

    // four rows show; the selection scrolls them
    auto* many = find<factory::TextInput>("many");
    many->editor.setText("", false);
    many->textEditorEscapeKeyPressed(many->editor);
    auto* list = many->getAutocomplete();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getNumItems(), 6) << "an empty text shows all items";

    // Five steps from index 0 reach the last of the six items. With four rows showing, the first
    // visible one is then 5 - 4 + 1 = 2.
    for (int i = 0; i < 5; ++i)
        list->keyPressed(juce::KeyPress(juce::KeyPress::downKey));

    EXPECT_EQ(list->getSelectedIndex(), 5);
    EXPECT_EQ(list->getFirstVisibleRow(), 2);
    list->selectIndex(0);
    EXPECT_EQ(list->getFirstVisibleRow(), 0);

    // Tab accepts on the popup
    EXPECT_TRUE(list->keyPressed(juce::KeyPress(juce::KeyPress::tabKey)));
    EXPECT_EQ(many->editor.getText(), "One");
    runMessages(20);
    EXPECT_EQ(many->getAutocomplete(), nullptr);

    // it closes when nothing matches, on Escape, and when the input moves
    const std::pair<const char*, std::function<void(factory::TextInput&)>> closers[] = {
        {"no match", [](factory::TextInput& input) { input.getAutocomplete()->update("zzz"); }},
        {"escape", [](factory::TextInput& input)
         { input.getAutocomplete()->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)); }},
        {"moved", [](factory::TextInput& input) { input.setTopLeftPosition(input.getX() + 5, input.getY()); }},
        {"hidden", [](factory::TextInput& input) { input.setVisible(false); }}};

    for (const auto& [name, close] : closers)
    {
        SCOPED_TRACE(name);
        // Gives each round a visible input, a known text and a fresh list, whatever the closer
        // before it did.
        many->setVisible(true);
        many->editor.setText("o", false);
        many->updateAutocomplete("o");
        ASSERT_NE(many->getAutocomplete(), nullptr);
        // A match may be anywhere in the item, not just at its start: "o" is found in One, Two and
        // Four.
        EXPECT_EQ(many->getAutocomplete()->getShownItems().joinIntoString(","), "One,Two,Four");
        close(*many);
        // The list may be asked to close from within its own key handler, so it must outlive that
        // call and goes with a later message.
        EXPECT_NE(many->getAutocomplete(), nullptr) << "closed through a posted call";
        runMessages(20);
        EXPECT_EQ(many->getAutocomplete(), nullptr);
    }

    // without an OpenGL window the popup goes to the top-level component
    host.removeChildComponent(dialog.get());
    // The dialog moves from the host straight into the root, so no OpenGL window is left among its
    // parents.
    root.addAndMakeVisible(*dialog);
    runMessages(20);
    // The last closer hid the input.
    many->setVisible(true);
    many->updateAutocomplete("t");
    ASSERT_NE(many->getAutocomplete(), nullptr);
    EXPECT_EQ(many->getAutocomplete()->getParentComponent(), &root);
    // The dialog belongs to the fixture, so it is taken out before the local root is destroyed.
    root.removeChildComponent(dialog.get());
    root.removeFromDesktop();
}

TEST_F(LabelledComponentTest, RadioGroupsTogglesAndRequiredButtons)
{
    // Buttons that share an ID form a radio group whose value is the index of the chosen one, so a
    // state of 1 selects "B". "flag" stands alone and stores a bool.
    makePage(R"([{"Type": "Button", "ID": "mode", "Text": "A"},
                 {"Type": "Button", "ID": "mode", "Text": "B"},
                 {"Type": "Button", "ID": "mode", "Text": "C"},
                 {"Type": "Button", "ID": "flag", "Text": "Flag"},
                 {"Type": "Button", "ID": "odd", "ButtonType": "Fancy"}])",
             R"({"mode": 1})");

    std::vector<factory::Button*> group;

    // The three members have the same ID, so the whole list is walked and filtered instead of
    // looking up one element.
    for (auto* b : all<factory::Button>())
        if (b->getId() == juce::Identifier("mode"))
            group.push_back(b);

    ASSERT_EQ(group.size(), 3u);
    EXPECT_FALSE(group[0]->button.getToggleState());
    EXPECT_TRUE(group[1]->button.getToggleState());
    EXPECT_FALSE(group[2]->button.getToggleState());
    EXPECT_EQ(group[2]->getGroupIndex(), 2);

    // JUCE posts the click as a message, hence the wait before the state is read.
    group[2]->button.triggerClick();
    runMessages(20);
    EXPECT_EQ(static_cast<int>(value("mode")), 2);
    EXPECT_FALSE(group[1]->button.getToggleState());
    EXPECT_TRUE(group[2]->button.getToggleState());

    // a value set from outside shows when the element reads it again
    state->globalState.getDynamicObject()->setProperty("mode", 0);
    // Reading the value through one member updates the whole group: the buttons before and after
    // it change too.
    group[1]->loadValue();
    EXPECT_TRUE(group[0]->button.getToggleState());
    EXPECT_FALSE(group[2]->button.getToggleState());

    auto* flag = find<factory::Button>("flag");
    EXPECT_FALSE(flag->button.getToggleState());
    flag->button.triggerClick();
    runMessages(20);
    EXPECT_TRUE(static_cast<bool>(value("flag")));

    auto* odd = find<factory::Button>("odd");
    // An unknown button type falls back to Toggle.
    EXPECT_EQ(odd->getButtonTypeName(), "Toggle");
    EXPECT_TRUE(simple_css::getSelectorString(odd->button).contains(".toggle-button"));

    makePage(R"([{"Type": "Button", "ID": "tick", "Required": true}])");
    EXPECT_EQ(check(), "You need to tick this button");

    // One required member is enough to make the group need a choice, and the message differs from
    // that of a single button.
    makePage(R"([{"Type": "Button", "ID": "g", "Required": true}, {"Type": "Button", "ID": "g"}])");
    EXPECT_EQ(check(), "You need to select one option");
}

TEST_F(LabelledComponentTest, RadioGroupsSpanContainersAndManyButtonsBuildInOnePass)
{
    // a member in a later container belongs to the group of those before it
    makePage(R"([{"Type": "Column", "Children": [{"Type": "Button", "ID": "g"}, {"Type": "Button", "ID": "g"}]},
                 {"Type": "Column", "Children": [{"Type": "Button", "ID": "g"}]}])",
             R"({"g": 2})");

    // The index runs on across the two columns, so the state value 2 means the only button of the
    // second column.
    auto group = all<factory::Button>();
    ASSERT_EQ(group.size(), 3u);
    EXPECT_EQ(group[0]->getGroupIndex(), 0);
    EXPECT_TRUE(group[2]->button.getToggleState());

    group[0]->button.triggerClick();
    runMessages(20);
    EXPECT_EQ(static_cast<int>(value("g")), 0);
    EXPECT_TRUE(group[0]->button.getToggleState());
    EXPECT_FALSE(group[2]->button.getToggleState());

    // 12,000 buttons of one ID, and as many of their own: a walk of the whole
    // page for each took half a minute (one group) and 15 s here
    constexpr int n = 12000;
    juce::MemoryOutputStream page;
    page << "[";

    // The first 12000 buttons share the ID "m"; the others get IDs from "own12000" to "own23999",
    // each used once.
    for (int i = 0; i < 2 * n; ++i)
        page << (i > 0 ? "," : "") << R"({"Type": "Button", "ID": ")"
             << (i < n ? juce::String("m") : "own" + juce::String(i)) << R"("})";

    page << "]";
    makePage(page.toString(), R"({"m": 7})", "none");

    const auto buttons = all<factory::Button>();
    ASSERT_EQ(buttons.size(), static_cast<size_t>(2 * n));
    EXPECT_EQ(buttons[n - 1]->getGroupIndex(), n - 1);
    // -1 marks a button that belongs to no group.
    EXPECT_EQ(buttons[n]->getGroupIndex(), -1);
    EXPECT_TRUE(buttons[7]->button.getToggleState());
    EXPECT_FALSE(buttons[8]->button.getToggleState());

    // The last member stores 11999, and the button selected before it, far up the page, is
    // switched off.
    buttons[n - 1]->button.triggerClick();
    runMessages(20);
    EXPECT_EQ(static_cast<int>(value("m")), n - 1);
    EXPECT_FALSE(buttons[7]->button.getToggleState());
}

TEST_F(LabelledComponentTest, TriggerButtonsPerformTheirActionAndIconsFallBack)
{
    // Counts how often it is performed, so the test sees that one click runs the action exactly
    // once.
    struct Counter : public factory::Action
    {
        Counter(Dialog& d, int w, const juce::var& obj) : Action(d, w, obj)
        {
            actionCallback = [this](Dialog::PageBase*, const juce::var&)
            {
                ++count;
                return juce::Result::ok();
            };
        }

        juce::String getDescription() const override { return "counter"; }

        int count = 0;
    };

    makePage(R"([{"Type": "Button", "ID": "go", "Trigger": true, "ButtonType": "Text", "Text": "Go"},
                 {"Type": "Button", "ID": "icon", "ButtonType": "Icon", "Icon": "not base64 !"}])");

    auto* page = dynamic_cast<factory::Container*>(dialog->getCurrentPage());
    ASSERT_NE(page, nullptr);
    // The action has the same ID as the trigger button, which is how the two are tied together.
    // The test owns it and the page only shows it; a JUCE component leaves its parent when it is
    // destroyed, so the page keeps no stale child.
    auto counter = std::make_unique<Counter>(*dialog, 100, juce::JSON::parse(R"({"Type": "X", "ID": "go"})"));
    page->addAndMakeVisible(*counter);

    auto* go = find<factory::Button>("go");
    EXPECT_EQ(go->getButtonTypeName(), "Text");
    go->button.triggerClick();
    runMessages(20);
    EXPECT_EQ(counter->count, 1);
    // The value is true after the click, but the button itself doesn't stay down as a toggle
    // would.
    EXPECT_TRUE(static_cast<bool>(value("go")));
    EXPECT_FALSE(go->button.getToggleState());
    EXPECT_EQ(check(), "");

    auto* icon = find<factory::Button>("icon");
    EXPECT_EQ(icon->getButtonTypeName(), "Icon");
    // The icon text can't be decoded, so the default icon is used. Paths are compared by their
    // bounds.
    EXPECT_EQ(factory::Button::IconFactory(nullptr, icon->getInfoObject()).createPath({}).getBounds(),
              factory::Button::IconFactory::getDefaultIcon().getBounds());

    juce::MemoryOutputStream data;
    juce::Path triangle;
    triangle.addTriangle(0, 0, 10, 0, 5, 30);
    triangle.writePathToStream(data);
    auto obj = juce::JSON::parse("{}");
    // MemoryBlock has a base64 format of its own that isn't the standard one, so the icon has to
    // be encoded with this very method.
    obj.getDynamicObject()->setProperty("Icon", data.getMemoryBlock().toBase64Encoding());
    // The triangle is 30 high and comes back at that size, so the icon was read and not replaced
    // by the default.
    EXPECT_EQ(factory::Button::IconFactory(nullptr, obj).createPath({}).getBounds().getHeight(), 30.0f);
}

TEST_F(LabelledComponentTest, ChoiceValueModes)
{
    // The ValueMode decides what is stored for the same choice: a position, an ID or, with no mode
    // given, the text. Items may be lines of a string or an array.
    makePage(R"([{"Type": "Choice", "ID": "i", "ValueMode": "Index", "Items": "A\nB\nC", "Code": "{BIND::changed}"},
                 {"Type": "Choice", "ID": "id", "ValueMode": "ID", "Items": ["A", "B"]},
                 {"Type": "Choice", "ID": "t", "Items": "A\nB"},
                 {"Type": "Choice", "ID": "odd", "ValueMode": "Other", "Items": "A\nB"},
                 {"Type": "Choice", "ID": "e", "Items": "A\nB", "EmptyText": "Pick one"}])",
             R"({"i": 2})");

    int changes = 0;
    state->setCustomFunction("changed",
                             [&](const juce::var::NativeFunctionArgs&)
                             {
                                 ++changes;
                                 return juce::var();
                             });

    auto* i = find<factory::Choice>("i");
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->combobox.getText(), "C");
    // Sent synchronously, so the state is written and the bound code has run when the call
    // returns.
    i->combobox.setSelectedItemIndex(0, juce::sendNotificationSync);
    EXPECT_EQ(static_cast<int>(value("i")), 0);
    EXPECT_EQ(changes, 1);

    find<factory::Choice>("id")->combobox.setSelectedItemIndex(0, juce::sendNotificationSync);
    // IDs count from 1, so the first item stores 1 where the Index mode stores 0.
    EXPECT_EQ(static_cast<int>(value("id")), 1);

    find<factory::Choice>("t")->combobox.setSelectedItemIndex(1, juce::sendNotificationSync);
    EXPECT_EQ(value("t").toString(), "B");

    find<factory::Choice>("odd")->combobox.setSelectedItemIndex(1, juce::sendNotificationSync);
    // With an unknown mode the choice stores nothing at all.
    EXPECT_TRUE(value("odd").isVoid());

    EXPECT_EQ(find<factory::Choice>("e")->combobox.getTextWhenNothingSelected(), "Pick one");
}

TEST_F(LabelledComponentTest, ColourChooserAndCodeEditor)
{
    // Colours are stored as ARGB numbers: 4294901760 is 0xffff0000, opaque red.
    makePage(R"([{"Type": "ColourChooser", "ID": "red"},
                 {"Type": "ColourChooser", "ID": "fresh"},
                 {"Type": "CodeEditor", "ID": "code", "Syntax": "CSS"}])",
             R"({"red": 4294901760, "code": "body { color: red; }"})");

    auto* red = find<factory::ColourChooser>("red");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->selector.getCurrentColour(), juce::Colour(0xffff0000));
    red->selector.setCurrentColour(juce::Colour(0xff0000ff), juce::sendNotificationSync);
    // Opaque blue, 0xff0000ff, is beyond a signed 32-bit int. It is read as 64 bits and has to
    // stay positive.
    EXPECT_EQ(static_cast<juce::int64>(value("red")), 4278190335LL);

    // Without a state the value reads as 0, which as ARGB is transparent black.
    EXPECT_EQ(static_cast<juce::int64>(value("fresh")), 0);
    EXPECT_EQ(find<factory::ColourChooser>("fresh")->selector.getCurrentColour(), juce::Colours::transparentBlack);

    // the code editor stores its text when the page is submitted
    auto* code = find<factory::CodeEditor>("code");
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->editorType.getSyntax(), "CSS");
    code->editorType.doc.replaceAllContent("p {}");
    // The new text is only in the document so far; check() is what copies it to the state.
    EXPECT_TRUE(code->check(state->globalState).wasOk());
    EXPECT_EQ(value("code").toString(), "p {}");
}

// States of numbers beyond the int range read as the nearest value: an index
// or id past the items selects nothing, a colour past ARGB is opaque white.
TEST_F(LabelledComponentTest, ChoiceAndColourStatesBeyondTheIntRange)
{
    makePage(R"([{"Type": "Choice", "ID": "big", "ValueMode": "Index", "Items": "A\nB"},
                 {"Type": "Choice", "ID": "small", "ValueMode": "Index", "Items": "A\nB"},
                 {"Type": "Choice", "ID": "part", "ValueMode": "Index", "Items": "A\nB"},
                 {"Type": "Choice", "ID": "bigId", "ValueMode": "ID", "Items": "A\nB"},
                 {"Type": "ColourChooser", "ID": "white"},
                 {"Type": "ColourChooser", "ID": "clear"},
                 {"Type": "ColourChooser", "ID": "text"}])",
             R"({"big": 1e308, "small": -1e308, "part": 1.9, "bigId": 1e308,
                 "white": 1e308, "clear": -1e308, "text": "4278190335"})");

    // 1e308 is limited to the largest int, which is past both items and selects nothing, shown as
    // -1. The fraction of 1.9 is cut off, not rounded, so it gives index 1.
    const std::pair<const char*, int> choices[] = {{"big", -1}, {"small", -1}, {"part", 1}, {"bigId", -1}};

    for (const auto& [id, index] : choices)
        EXPECT_EQ(find<factory::Choice>(id)->combobox.getSelectedItemIndex(), index) << id;

    // A colour may also be given as a string of digits: "4278190335" is read as 0xff0000ff. A
    // negative number ends at 0, fully transparent.
    const std::pair<const char*, juce::uint32> colours[] = {
        {"white", 0xffffffff}, {"clear", 0x00000000}, {"text", 0xff0000ff}};

    for (const auto& [id, argb] : colours)
        EXPECT_EQ(find<factory::ColourChooser>(id)->selector.getCurrentColour(), juce::Colour(argb)) << id;
}

} // namespace
} // namespace runa::multipage

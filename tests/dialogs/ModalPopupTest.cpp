/*
 * Exercises the pages a dialog can show besides its own: popups laid over it and an editor placed
 * in a host's side tab. Popup pages are built from JSON, handed to showModalPage and then driven
 * by key presses sent to the dialog or mouse presses sent to the veil behind the content. What
 * counts afterwards is whether the popup is still shown and which object received its values. The
 * side tab needs a host as the dialog's parent, and that host takes ownership of the editor. Some
 * effects arrive through the message loop, so the tests run messages before they look.
 */
#include "dialogs/ComponentWithSideTab.h"
#include "dialogs/LabelledComponent.h"
#include "tests/RenderedImage.h"
#include "tests/dialogs/DialogFixture.h"

namespace runa::multipage
{
namespace
{

using test::runMessages;

class ModalPopupTest : public test::DialogFixture
{
protected:
    // The text is pasted into a List element as it is, so children must be a complete JSON array.
    // The result only describes the page; components are made when it is shown.
    Dialog::PageInfo::Ptr popupPage(const juce::String& children)
    {
        return Factory().create(juce::JSON::parse(R"({"Type": "List", "Children": )" + children + "}"));
    }

    // Calls the target's mouseDown directly while naming eventComponent as the origin, as happens
    // when a component listens to its children's mouse events. The veil can thus receive a press
    // that began on the content.
    void press(juce::Component& target, juce::Component& eventComponent)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::Point<float> p(5.0f, 5.0f);
        const juce::MouseEvent e(source, p, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f,
                                 0.0f, 0.0f, 0.0f, &eventComponent, &eventComponent, juce::Time::getCurrentTime(), p,
                                 juce::Time::getCurrentTime(), 1, false);
        target.mouseDown(e);
    }
};

TEST_F(ModalPopupTest, OkValidatesAgainstThePopupsOwnValues)
{
    makePage(R"([{"Type": "TextInput", "ID": "main"}])", R"({"main": "kept"})");

    auto info = popupPage(R"([{"Type": "TextInput", "ID": "name", "Text": "Name", "Required": true}])");
    // A var holding an object shares it by reference, so what the popup writes can be read back
    // through this variable later.
    auto values = juce::JSON::parse("{}");
    info->setStateObject(values);

    int completed = 0;
    dialog->showModalPage(true, info, [&] { ++completed; });
    ASSERT_TRUE(dialog->isModalPageShown());

    auto* input = dynamic_cast<factory::TextInput*>(dialog->getModalContent()->getChildComponent(0));
    ASSERT_NE(input, nullptr);

    // a failing check keeps the popup open and marks the element
    EXPECT_TRUE(dialog->keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_TRUE(dialog->isModalPageShown());
    EXPECT_TRUE(input->isCurrentErrorElement());

    // The field is required and was empty, so the first Return failed; with text in it the same
    // key succeeds.
    input->editor.setText("Ada", true);
    EXPECT_TRUE(dialog->keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    // Closing and the completion callback are only expected after messages have run, not within
    // keyPressed itself.
    runMessages(150);
    EXPECT_FALSE(dialog->isModalPageShown());
    // Return was pressed twice, so a count of 1 also proves that the failed check did not call the
    // callback.
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(values["name"].toString(), "Ada");
    // The name went into the popup's own object and must not leak into the dialog's values.
    EXPECT_FALSE(state->globalState.hasProperty("name"));
    EXPECT_EQ(value("main").toString(), "kept");

    // without its own values the popup checks the dialog's
    dialog->showModalPage(true, popupPage(R"([{"Type": "TextInput", "ID": "other", "Value": "x"}])"));
    EXPECT_TRUE(dialog->keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_EQ(value("other").toString(), "x");
}

TEST_F(ModalPopupTest, EscapeVeilClicksAndRefreshesClose)
{
    makePage(R"([{"Type": "TextInput", "ID": "main"}])");
    // Kept for comparison, to show that Escape leaves the current page in place.
    auto* page = dialog->getCurrentPage();

    dialog->showModalPage(false, popupPage(R"([{"Type": "Button", "ID": "b", "Text": "inside"}])"));
    auto* veil = dialog->getModalPopup();
    ASSERT_NE(veil, nullptr);

    // Escape closes only the popup
    EXPECT_TRUE(dialog->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(dialog->isModalPageShown());
    EXPECT_EQ(dialog->getCurrentPage(), page);
    // With no popup left the key is not consumed, so it can travel on to other handlers.
    EXPECT_FALSE(dialog->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));

    // a press inside the content keeps it, one on the veil closes it
    dialog->showModalPage(false, popupPage(R"([{"Type": "Button", "ID": "b", "Text": "inside"}])"));
    // The popup was shown anew, so the veil is fetched again instead of using the earlier pointer,
    // whose component may be gone.
    veil = dialog->getModalPopup();
    auto* content = dialog->getModalContent();
    ASSERT_NE(content, nullptr);
    // Both presses go to the veil at the same position; only the component they started on
    // differs.
    press(*veil, *content);
    EXPECT_TRUE(dialog->isModalPageShown());
    press(*veil, *veil);
    EXPECT_FALSE(dialog->isModalPageShown());

    // the next refresh deletes it
    dialog->showModalPage(true, popupPage("[]"));
    EXPECT_NE(dialog->getModalPopup(), nullptr);
    dialog->refreshCurrentPage();
    EXPECT_EQ(dialog->getModalPopup(), nullptr);
}

TEST_F(ModalPopupTest, TheSideTabEditorAppliesEditsAtOnce)
{
    // Plays the window around the dialog. It owns the editor it is given, and a null dialog means
    // that the tab is to be closed.
    struct Host : public juce::Component, public ComponentWithSideTab
    {
        bool setSideTab(State* s, Dialog* d) override
        {
            ++calls;
            editorState = s;
            // reset deletes the previous editor, so an old Dialog pointer must not be used after
            // this call.
            editor.reset(d);

            if (d != nullptr)
                addAndMakeVisible(*d);

            return true;
        }

        void refreshSideTab() override {}

        int calls = 0;
        State::Ptr editorState;
        std::unique_ptr<Dialog> editor;
    };

    makePage(R"([{"Type": "TextInput", "ID": "main"}])");

    // without a host nothing is built
    dialog->showSideTabEditor(juce::JSON::parse("{}"), nullptr, {});
    EXPECT_EQ(dialog->getEditTarget(), nullptr);

    Host host;
    // The dialog has to be a child of the host first, since this is the only link between the two.
    host.addAndMakeVisible(*dialog);

    int refreshes = 0;
    dialog->pageIndexBroadcaster.addListener(
        *dialog, [&](Dialog&, int) { ++refreshes; }, false);

    // The editor works on this shared object, so its edits can be checked here without asking the
    // editor.
    auto edited = juce::JSON::parse(R"({"Text": "old"})");
    auto* element = dialog->getCurrentPage();
    dialog->showSideTabEditor(
        edited, element,
        [](Dialog::PageInfo& page)
        {
            // The ID "Text" ties the input to the property of that name. The temporary page info
            // lives until the end of the statement, long enough for its creator to be passed on.
            // CallOnTyping makes edits count without a Return key.
            page.addChild("TextInput", Factory().create(juce::JSON::parse(R"({"Type": "TextInput"})"))->creator,
                          {{"ID", "Text"}, {"Text", "Label"}, {"CallOnTyping", true}});
        });

    ASSERT_NE(host.editor, nullptr);
    EXPECT_EQ(dialog->getEditTarget(), element);
    // The editor runs on a state of its own, so its ids cannot collide with the values of the
    // dialog being edited.
    EXPECT_NE(host.editorState.get(), state.get());
    EXPECT_EQ(host.editor->nextButton.getButtonText(), "Apply");

    auto* input = dynamic_cast<factory::TextInput*>(host.editor->findPageBaseForID("Text"));
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->editor.getText(), "old");

    // the edit reaches the main page when the input's typing timer fires
    const int before = refreshes;
    input->editor.setText("new", true);
    EXPECT_TRUE(test::runMessagesUntil([&] { return refreshes > before; })) << "the main page was refreshed";
    EXPECT_EQ(edited["Text"].toString(), "new");

    // Apply closes the side tab
    host.editor->nextButton.triggerClick();

    // Closing is asynchronous. The loop ends as soon as the host drops the editor and gives up
    // after 100 rounds, so a tab that stays open fails the check instead of hanging the test.
    for (int i = 0; i < 100 && host.editor != nullptr; ++i)
        runMessages(10);

    EXPECT_EQ(host.editor, nullptr);

    // the property editor starts from the dialog's settings and applies them
    dialog->showDialogPropertyEditor();
    ASSERT_NE(host.editor, nullptr);
    auto* header = dynamic_cast<factory::TextInput*>(host.editor->findPageBaseForID("Header"));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->editor.getText(), dialog->exportAsJSON()["Properties"]["Header"].toString());
    EXPECT_NE(host.editor->findPageBaseForID("StyleSheet"), nullptr);
    EXPECT_NE(host.editor->findPageBaseForID("textColour"), nullptr);

    header->editor.setText("Installer", true);
    // Lets the change message of the text field arrive before the page is checked.
    runMessages(20);

    // the page with its code editor submits and applies the settings
    EXPECT_TRUE(host.editor->checkCurrentPage().wasOk());
    EXPECT_EQ(dialog->exportAsJSON()["Properties"]["Header"].toString(), "Installer");

    // The dialog belongs to the fixture and outlives the local host, so it is taken out before the
    // host is destroyed.
    host.removeChildComponent(dialog.get());
}

TEST_F(ModalPopupTest, ScreenshotOfAPopup)
{
    makePage(R"([{"Type": "TextInput", "ID": "main", "Text": "Behind"}])");
    dialog->showModalPage(true, popupPage(R"([{"Type": "MarkdownText", "Text": "Do you want to **continue**?"},
                                              {"Type": "TextInput", "ID": "x", "Text": "Name"}])"));
    // Lays out the dialog again with the popup in place before it is drawn.
    dialog->resized();
    runMessages(30);

    const auto img = runa::test::renderOnBlack(*dialog, "multipage_modal_popup.png");
    const auto* veil = dialog->getModalPopup();
    ASSERT_NE(veil, nullptr);
    // The veil has to span the full width of the dialog's body, not just the popup's content.
    EXPECT_EQ(veil->getWidth(), dialog->getBody().getWidth());
    EXPECT_GT(veil->getHeight(), 100);
}

} // namespace
} // namespace runa::multipage

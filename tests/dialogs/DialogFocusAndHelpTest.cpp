// The dialog's tab order and the help popups of its elements.

#include "tests/RenderedImage.h"
#include "tests/dialogs/DialogFixture.h"

namespace runa::multipage::test
{
namespace
{

class DialogFocusAndHelpTest : public DialogFixture
{
};

TEST_F(DialogFocusAndHelpTest, TabOrderFollowsTheTreeForwardOnly)
{
    makeDialog(R"({"Children": [{"Type": "List", "Children": []}]})");

    // the holder is the dialog's last child, so nothing focusable follows it
    juce::Component holder, label, nested;
    // Declared after holder, so they are destroyed first; a JUCE component leaves its parent when
    // it is deleted, so holder keeps no dangling child.
    juce::TextEditor a, b, c, disabled, inner;
    a.setName("a");
    b.setName("b");
    c.setName("c");
    inner.setName("inner");
    label.setWantsKeyboardFocus(false);
    disabled.setEnabled(false);
    nested.addAndMakeVisible(inner);

    for (auto* child : std::initializer_list<juce::Component*>{&a, &label, &disabled, &nested, &b, &c})
        holder.addAndMakeVisible(child);

    dialog->addAndMakeVisible(holder);

    auto traverser = dialog->createKeyboardFocusTraverser();
    ASSERT_NE(dynamic_cast<Dialog::TabTraverser*>(traverser.get()), nullptr);

    // label and disabled are passed over and nested leads to the field inside it, which gives a,
    // inner, b, c. A component that is passed over can still be the starting point: from label the
    // next stop is inner. c has no successor, and holder leads to its first field.
    const std::pair<juce::Component*, juce::Component*> next[] = {
        {&a, &inner}, {&label, &inner}, {&disabled, &inner}, {&inner, &b}, {&b, &c}, {&c, nullptr}, {&holder, &a}};

    for (const auto& [from, to] : next)
        EXPECT_EQ(traverser->getNextComponent(from), to) << from->getName();

    EXPECT_EQ(traverser->getPreviousComponent(&b), nullptr) << "Shift-Tab does not move the focus";
    // The default for holder is the dialog itself, not a, its first field.
    EXPECT_EQ(traverser->getDefaultComponent(&holder), dialog.get());

    const std::vector<juce::Component*> all{&a, &inner, &b, &c};
    EXPECT_EQ(traverser->getAllComponents(&holder), all);

    // It would take the focus but has no parent, so it lies outside the dialog's tree and has no
    // successor there.
    juce::Component outside;
    outside.setWantsKeyboardFocus(true);
    EXPECT_EQ(traverser->getNextComponent(&outside), nullptr);
}

TEST_F(DialogFocusAndHelpTest, HelpPopupsAreAtLeast400WideAndToggle)
{
    makePage(R"([{"Type": "Button", "ID": "narrow", "Text": "N"}, {"Type": "Button", "ID": "wide", "Text": "W"}])");

    auto* narrow = find<Dialog::PageBase>("narrow");
    auto* wide = find<Dialog::PageBase>("wide");
    ASSERT_NE(narrow, nullptr);
    ASSERT_NE(wide, nullptr);
    narrow->setSize(300, 40);
    wide->setSize(500, 40);

    // Returns the first popup among the dialog's children and ties it to the element only through
    // isHelpShown(). The answer is therefore right just while a single popup is open.
    const auto popupOf = [this](Dialog::PageBase* p) -> Dialog::PageBase::ModalHelp*
    {
        for (auto* c : dialog->getChildren())
            if (auto* h = dynamic_cast<Dialog::PageBase::ModalHelp*>(c))
                if (p->isHelpShown())
                    return h;

        return nullptr;
    };

    // An element 300 wide gets the minimum of 400; one 500 wide gets 520, which is 20 more than
    // itself.
    const std::pair<Dialog::PageBase*, int> widths[] = {{narrow, 400}, {wide, 520}};

    for (const auto& [element, width] : widths)
    {
        element->showHelp("Some **help** text");
        auto* popup = popupOf(element);
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->getWidth(), width);
        EXPECT_GT(popup->getHeight(), 0);
        EXPECT_TRUE(juce::JSON::toString(popup->getProperties()["class"]).contains("help-popup"));
        EXPECT_TRUE(juce::JSON::toString(popup->display.getProperties()["class"]).contains("help-text"));
        EXPECT_EQ(popup->closeButton.getName(), "close");
    }

    EXPECT_FALSE(narrow->isHelpShown()) << "opening one closes the others";

    // the close button closes it after its click, and help opens again
    popupOf(wide)->closeButton.triggerClick();
    // triggerClick() only posts the click, so the loop has to run before the popup can be gone.
    runMessages(50);
    EXPECT_FALSE(wide->isHelpShown());
    EXPECT_EQ(popupOf(wide), nullptr);

    wide->showHelp("again");
    EXPECT_TRUE(wide->isHelpShown());
    wide->showHelp("again");
    EXPECT_FALSE(wide->isHelpShown()) << "a second call closes it";

    // The toggle above left the help closed, so a popup seen after this call could only come from
    // this call.
    wide->showHelp({});
    EXPECT_FALSE(wide->isHelpShown()) << "an empty text opens nothing";
}

TEST_F(DialogFocusAndHelpTest, ConsoleSetErrorOpensThePopupAndMovesTheErrorClass)
{
    makePage(R"([{"Type": "Button", "ID": "one", "Text": "1"}, {"Type": "Button", "ID": "two", "Text": "2"}])");
    auto* engine = state->getJavascriptEngine();

    ASSERT_TRUE(engine->execute("Console.setError('one', 'first problem');").wasOk());
    auto* one = find<Dialog::PageBase>("one");
    EXPECT_TRUE(one->isHelpShown());
    EXPECT_EQ(dialog->getCurrentErrorElement(), one);

    // No element is called "nobody": the script still succeeds, and the error stays with "two".
    ASSERT_TRUE(engine->execute("Console.setError('two', 'second'); Console.setError('nobody', 'x');").wasOk());
    auto* two = find<Dialog::PageBase>("two");
    EXPECT_EQ(dialog->getCurrentErrorElement(), two);
    EXPECT_TRUE(two->isHelpShown());
    EXPECT_FALSE(one->isHelpShown());

    // Reads the class property as JSON text, so that contains() works however the classes are held
    // in the var.
    const auto classes = [](juce::Component* c) { return juce::JSON::toString(c->getProperties()["class"], true); };
    EXPECT_FALSE(classes(one).contains("error")) << classes(one);
    EXPECT_TRUE(classes(two).contains("error")) << classes(two);

    // the picture of the dialog with its popup
    const auto image = runa::test::renderOnBlack(*dialog, "dialog_help_popup.png");
    EXPECT_FALSE(image.isNull());
}

} // namespace
} // namespace runa::multipage::test

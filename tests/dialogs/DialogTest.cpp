#include "dialogs/Dialog.h"
#include "dialogs/Factory.h"
#include "dialogs/PropertyIds.h"

#include <gtest/gtest.h>

namespace runa::multipage
{
namespace
{

juce::var parse(const char* json)
{
    return juce::JSON::parse(juce::String(json));
}

TEST(PropertyIdsTest, TheIdObjectAndTheRefreshScopes)
{
    const auto ids = PropertyIds::createIdObject();
    EXPECT_EQ(ids.getDynamicObject()->getProperties().size(), PropertyIds::getAll().size());
    EXPECT_EQ(ids["ValueMode"].toString(), "ValueMode");
    EXPECT_EQ(ids["Text"].toString(), "Text");

    const std::pair<const char*, UpdateScope> cases[] = {
        {"Text", UpdateScope::Element}, {"Folded", UpdateScope::Parent}, {"Visibility", UpdateScope::Container},
        {"Class", UpdateScope::Style},  {"ID", UpdateScope::Dialog},     {"NotAnId", UpdateScope::Dialog}};

    for (const auto& [id, scope] : cases)
        EXPECT_EQ(PropertyIds::getUpdateScope(id), scope) << id;
}

class DialogTest : public ::testing::Test
{
protected:
    /** Page 0: a required text input and a button bound to "clicked"; page 1: a text. */
    std::unique_ptr<Dialog> makeDialog()
    {
        doc = parse(R"({"Properties": {"Header": "Install"}, "LayoutData": {"DialogWidth": 420, "DialogHeight": 300},
          "StyleData": {}, "Children": [
            {"Type": "List", "Children": [
              {"Type": "TextInput", "ID": "name", "Text": "Name", "Required": true},
              {"Type": "Button", "ID": "go", "Text": "Go", "Code": "{BIND::clicked}"},
              {"Type": "NoSuchType", "ID": "skipped"}]},
            {"Type": "List", "Children": [{"Type": "SimpleText", "Text": "Done"}]}]})");

        auto d = std::make_unique<Dialog>(doc, *state, false);
        d->setFinishCallback([this] { ++finished; });
        d->refreshCurrentPage();
        return d;
    }

    juce::var element(int page, int index) { return doc["Children"][page]["Children"][index]; }

    template <typename T>
    T* piece(Dialog& d, int page, int index)
    {
        return dynamic_cast<T*>(d.findPageBaseForInfoObject(element(page, index)));
    }

    State::Ptr state = new State(juce::var());
    juce::var doc;
    int finished = 0;
};

TEST_F(DialogTest, TheFactoryKnowsItsTypesAndRefusesOthers)
{
    const auto ids = Factory().getIdList();
    for (const auto* t : {"List", "Column", "SimpleText", "Button", "TextInput"})
        EXPECT_TRUE(ids.contains(juce::Identifier(t))) << t;

    auto d = makeDialog();
    EXPECT_EQ(Factory().create(*d, 100, parse(R"({"Type": "NoSuchType"})")), nullptr);
    EXPECT_EQ(Factory().create(*d, 100, juce::var(3)), nullptr);
    EXPECT_EQ(d->findPageBaseForInfoObject(element(0, 2)), nullptr);
}

TEST_F(DialogTest, ForwardChecksThePageAndFinishesAfterTheLast)
{
    auto d = makeDialog();
    auto* input = piece<factory::TextInput>(*d, 0, 0);
    ASSERT_NE(input, nullptr);

    EXPECT_FALSE(d->navigate(true));
    EXPECT_EQ(state->currentPageIndex, 0);
    EXPECT_TRUE(d->getErrorMessage().contains("Name"));

    input->editor.setText("Ada", true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(state->globalState["name"].toString(), "Ada");

    EXPECT_TRUE(d->navigate(true));
    EXPECT_EQ(state->currentPageIndex, 1);
    EXPECT_TRUE(d->getErrorMessage().isEmpty());
    EXPECT_NE(piece<factory::SimpleText>(*d, 1, 0), nullptr);
    EXPECT_EQ(finished, 0);

    EXPECT_TRUE(d->navigate(true));
    EXPECT_EQ(finished, 1);

    // back to the first page, which reads its value again
    EXPECT_TRUE(d->navigate(false));
    EXPECT_EQ(piece<factory::TextInput>(*d, 0, 0)->editor.getText(), "Ada");
    EXPECT_FALSE(d->navigate(false));
}

TEST_F(DialogTest, ABoundElementCallsTheStateFunctionWithIdAndValue)
{
    juce::String calls;
    state->setCustomFunction("clicked",
                             [&](const juce::var::NativeFunctionArgs& a)
                             {
                                 calls << a.arguments[0].toString() << "=" << a.arguments[1].toString() << ";";
                                 return juce::var();
                             });

    auto d = makeDialog();
    piece<factory::Button>(*d, 0, 1)->button.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);

    EXPECT_EQ(calls, "go=1;");
    EXPECT_TRUE(static_cast<bool>(state->globalState["go"]));
}

TEST_F(DialogTest, PropertyEditsAndValueReloads)
{
    auto d = makeDialog();
    auto* input = piece<factory::TextInput>(*d, 0, 0);

    state->globalState.getDynamicObject()->setProperty("name", "Grace");
    input->loadValue();
    EXPECT_EQ(input->editor.getText(), "Grace");

    // "EmptyText" refreshes only the element; "ID" rebuilds the page
    element(0, 0).getDynamicObject()->setProperty("EmptyText", "your name");
    input->applyPropertyChange("EmptyText");
    EXPECT_EQ(piece<factory::TextInput>(*d, 0, 0), input);
    EXPECT_EQ(input->editor.getTextToShowWhenEmpty(), "your name");

    input->applyPropertyChange("ID");
    EXPECT_NE(piece<factory::TextInput>(*d, 0, 0), nullptr);
}

TEST_F(DialogTest, TheStateListsTheDialogWhileItExists)
{
    {
        auto d = makeDialog();
        EXPECT_EQ(state->getFirstDialog(), d.get());
        EXPECT_EQ(d->getDialogBounds(), juce::Rectangle<int>(0, 0, 420, 300));
        EXPECT_EQ(d->exportAsJSON()["Properties"]["Header"].toString(), "Install");
    }

    EXPECT_EQ(state->getFirstDialog(), nullptr);
    EXPECT_TRUE(state->currentDialogs.isEmpty());

    // an empty document gets one page when asked
    Dialog empty(juce::var(), *state, true);
    EXPECT_EQ(empty.getNumPages(), 1);
}

TEST_F(DialogTest, AModalPageReportsOnlyAfterItsCheckPasses)
{
    auto d = makeDialog();
    auto values = parse("{}");
    const auto page = parse(R"({"Type": "List", "Children": [{"Type": "TextInput", "ID": "code", "Required": true}]})");

    std::unique_ptr<Dialog::PageBase> p(Factory().create(*d, 300, page));
    p->setValueObject(values);
    int completed = 0;
    d->showModalPage(std::move(p), [&] { ++completed; });
    ASSERT_TRUE(d->isModalPageShown());

    auto* input = dynamic_cast<factory::TextInput*>(d->findPageBaseForInfoObject(page["Children"][0]));
    ASSERT_NE(input, nullptr);
    auto* ok = dynamic_cast<juce::Button*>(input->getParentComponent()->getParentComponent()->getChildComponent(1));
    ASSERT_NE(ok, nullptr);

    ok->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(completed, 0);

    input->editor.setText("42", true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(values["code"].toString(), "42");
    EXPECT_FALSE(state->globalState.hasProperty("code"));

    ok->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(d->isModalPageShown());
}

} // namespace
} // namespace runa::multipage

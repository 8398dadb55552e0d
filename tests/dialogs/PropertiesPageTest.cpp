#include "dialogs/Container.h"
#include "dialogs/LabelledComponent.h"
#include "tests/RenderedImage.h"
#include "tests/dialogs/DialogFixture.h"

namespace runa::multipage
{
namespace
{

using test::runMessages;

Asset::Ptr assetOf(const juce::String& id, Asset::Type type)
{
    Asset::Ptr a = new Asset();
    a->id = id;
    a->type = static_cast<int>(type);
    return a;
}

/** "Type:ID" of each child, in order. */
juce::String describe(const Dialog::PageInfo& list)
{
    juce::StringArray parts;

    for (auto* c : list.childInfos)
        parts.add(c->data["Type"].toString() + ":" + c->data["ID"].toString());

    return parts.joinIntoString(" ");
}

class PropertiesPageTest : public test::DialogFixture
{
protected:
    void SetUp() override
    {
        makeDialog(R"({"Properties": {"Header": "Setup", "Company": "Quarn"},
                       "LayoutData": {"StyleSheet": "Dark", "DialogWidth": 700},
                       "Children": [{"Type": "List", "Children": []}]})");
        state->assets.add(assetOf("theme", Asset::Type::CSS));
        state->assets.add(assetOf("logo", Asset::Type::Image));
    }

    /** The properties page filled into a side editor of its own, as the
        dialog's host shows it. */
    void buildEditor()
    {
        editorState = new State(juce::var::undefined());
        editorState->globalState = edited;
        editor = std::make_unique<Dialog>(juce::var(), *editorState, true);
        dialog->fillPropertyEditor(*editor->getPageInfo(0), edited);
        editor->setSize(700, 1600);
        editor->applyStyle();
        editor->refreshCurrentPage();
    }

    void TearDown() override
    {
        editor = nullptr;
        DialogFixture::TearDown();
    }

    juce::var edited{new juce::DynamicObject()};
    State::Ptr editorState;
    std::unique_ptr<Dialog> editor;
};

TEST_F(PropertiesPageTest, ThreeFoldedGroupsOfTheDialogsSettings)
{
    auto root = Factory().create(juce::JSON::parse(R"({"Type": "List"})"));
    dialog->fillPropertyEditor(*root, edited);
    ASSERT_EQ(root->childInfos.size(), 3);

    const std::pair<const char*, const char*> groups[] = {
        {"Properties", "Project Properties"}, {"LayoutData", "CSS Styling"}, {"StyleData", "Text & Colour"}};

    for (int i = 0; i < 3; ++i)
    {
        const auto& data = root->childInfos[i]->data;
        EXPECT_EQ(data["Type"].toString(), "List");
        EXPECT_EQ(data["ID"].toString(), groups[i].first);
        EXPECT_EQ(data["Text"].toString(), groups[i].second);
        EXPECT_TRUE(static_cast<bool>(data["UseChildState"]));
        EXPECT_TRUE(static_cast<bool>(data["Foldable"]));
        EXPECT_TRUE(static_cast<bool>(data["Folded"]));
    }

    const auto& project = *root->childInfos[0];
    EXPECT_EQ(describe(project), "TextInput:Header TextInput:Subtitle Choice:Image TextInput:ProjectName "
                                 "TextInput:Company TextInput:Version TextInput:BinaryName Button:UseGlobalAppData "
                                 "Choice:Icon");

    for (auto* c : project.childInfos)
        EXPECT_EQ(c->data["Text"], c->data["ID"]);

    const auto& header = project.childInfos[0]->data;
    EXPECT_EQ(header["Value"].toString(), "Setup");
    EXPECT_TRUE(static_cast<bool>(header["Required"]));
    EXPECT_EQ(header["Help"].toString(), "This will be shown as big title at the top");
    EXPECT_EQ(project.childInfos[4]->data["Value"].toString(), "Quarn");
    EXPECT_EQ(project.childInfos[2]->data["Items"].toString(), "None\n${logo}\n");
    EXPECT_EQ(project.childInfos[8]->data["Items"].toString(), "None\n${logo}\n");
    EXPECT_EQ(project.childInfos[7]->data["Help"].toString(),
              "Whether to use the global app data or the user app data directory.  \n> This setting must be "
              "consistent with your project's setting in order to work correctly.");

    // keys without an editor of their own are text inputs
    const auto& layout = *root->childInfos[1];
    EXPECT_EQ(describe(layout), "Choice:StyleSheet CodeEditor:Style Button:UseViewport TextInput:ConfirmClose "
                                "TextInput:CloseMessage TextInput:DialogWidth TextInput:DialogHeight");
    EXPECT_EQ(layout.childInfos[0]->data["Items"].toString(),
              "None\n${theme}\nNone\nProperty Editor\nRawHTML\nDark\nBright\nModalPopup")
        << "None from the asset list and from the built-in names";
    EXPECT_EQ(layout.childInfos[1]->data["Syntax"].toString(), "CSS");
    EXPECT_EQ(layout.childInfos[2]->data["Help"].toString(),
              "Whether to put the content into a scrollable viewport or not (requires reload).");
    EXPECT_EQ(static_cast<int>(layout.childInfos[5]->data["Value"]), 700);

    // the link, code and table colours are not offered
    const auto& text = *root->childInfos[2];
    EXPECT_EQ(describe(text), "TextInput:Font TextInput:BoldFont TextInput:FontSize ColourChooser:bgColour "
                              "ColourChooser:textColour ColourChooser:headlineColour TextInput:UseSpecialBoldFont");

    const auto typefaces = juce::Font::findAllTypefaceNames();
    ASSERT_FALSE(typefaces.isEmpty());
    EXPECT_EQ(text.childInfos[0]->data["Items"].toString(), typefaces.joinIntoString("\n"));
    EXPECT_EQ(text.childInfos[1]->data["Items"].toString(), typefaces.joinIntoString("\n"));
    EXPECT_TRUE(text.childInfos[2]->data["Items"].isVoid());
}

TEST_F(PropertiesPageTest, SubmittingAppliesTheValuesToTheDialog)
{
    buildEditor();

    for (const char* id : {"Properties", "LayoutData", "StyleData"})
    {
        auto* list = dynamic_cast<factory::List*>(editor->findPageBaseForID(id));
        ASSERT_NE(list, nullptr) << id;
        ASSERT_NE(list->getFoldButton(), nullptr);
        EXPECT_TRUE(list->isFolded()) << id;
        list->getFoldButton()->triggerClick();
    }

    editor->resized();
    runMessages(50);
    runa::test::renderOnBlack(*editor, "multipage_properties_page.png");

    const std::pair<const char*, const char*> edits[] = {
        {"Header", "Installer"}, {"DialogWidth", "640"}, {"ConfirmClose", "false"}, {"FontSize", "21"}};

    for (const auto& [id, text] : edits)
    {
        auto* input = dynamic_cast<factory::TextInput*>(editor->findPageBaseForID(id));
        ASSERT_NE(input, nullptr) << id;
        input->editor.setText(text, true);
    }

    runMessages(20);
    EXPECT_TRUE(editor->checkCurrentPage().wasOk());
    EXPECT_EQ(dialog->getProjectProperty("Header").toString(), "Installer");
    EXPECT_EQ(dialog->getLayoutSettings().dialogWidth, 640);
    EXPECT_FALSE(dialog->getLayoutSettings().confirmClose);
    EXPECT_FLOAT_EQ(dialog->getStyleData().fontSize, 21.0f);

    // a deep copy: later edits of the page's values do not reach the dialog
    edited["Properties"].getDynamicObject()->setProperty("Header", "Changed later");
    EXPECT_EQ(dialog->getProjectProperty("Header").toString(), "Installer");
}

} // namespace
} // namespace runa::multipage

/*
 * Checks the default properties that the dialog elements report, and that elements built from
 * these defaults behave accordingly. Elements come from the Factory but are owned by the test
 * rather than by a page, so the fixture only needs an empty page to supply the dialog. One test
 * compares each type's list as JSON text; the other feeds the lists back into the Factory and
 * inspects the resulting components.
 */
#include "dialogs/CodeEditor.h"
#include "dialogs/Container.h"
#include "dialogs/FileSelector.h"
#include "dialogs/HtmlElement.h"
#include "tests/dialogs/DialogFixture.h"

namespace runa::multipage
{
namespace
{

// A DynamicObject keeps its properties in the order they were set, so the text also reveals the
// order of the list. The var owns the object, and the final argument puts everything on one line
// to match the expected strings.
juce::String toJSON(const Dialog::PageBase::DefaultProperties& list)
{
    auto* o = new juce::DynamicObject();

    for (const auto& [id, value] : list)
        o->setProperty(id, value);

    return juce::JSON::toString(juce::var(o), true);
}

class ElementDefaultsTest : public test::DialogFixture
{
protected:
    void SetUp() override { makePage("[]"); }

    // The caller owns the element, which refers to the fixture's dialog and so has to be destroyed
    // before it. Locals of a test body meet this, as they end before TearDown.
    std::unique_ptr<Dialog::PageBase> create(const juce::var& obj)
    {
        return std::unique_ptr<Dialog::PageBase>(Factory().create(*dialog, 600, obj));
    }

    std::unique_ptr<Dialog::PageBase> createFromDefaults(const juce::String& type)
    {
        // A first element is built just to ask for its defaults and dies at the end of this
        // statement; auto copies the list, so it stays valid for the loop below.
        const auto defaults = create(juce::JSON::parse(R"({"Type": ")" + type + R"("})"))->getDefaultProperties();
        auto* o = new juce::DynamicObject();
        o->setProperty("Type", type);

        for (const auto& [id, value] : defaults)
            o->setProperty(id, value);

        auto element = create(juce::var(o));
        // No page initialises this element, so the step is done by hand, after all properties are
        // in place.
        element->postInit();
        return element;
    }
};

TEST_F(ElementDefaultsTest, EachTypeListsItsDefaultsInOrder)
{
    // Compared character by character, so order, spacing and value types all count: false is not
    // the same as "false". Types without defaults must give exactly "{}".
    const std::pair<const char*, const char*> cases[] = {
        {"Branch", R"({"ID": "branchId"})"},
        {"Column", R"({"ID": "columnId"})"},
        {"List", R"({"Text": "Title", "Foldable": false, "Folded": false})"},
        {"Button", R"({"Text": "Label", "ID": "tickId", "Help": "", "Required": false})"},
        {"Choice", R"({"Text": "Label", "ID": "choiceId", "Help": "", "Items": ["Option 1", "Option 2"]})"},
        {"TextInput", R"({"Text": "Label", "ID": "textId", "Help": "", "Required": false, "Multiline": false, )"
                      R"("Items": ["Autocomplete 1", "Autocomplete 2"]})"},
        {"ColourChooser", R"({"ID": "colourId"})"},
        {"FileSelector", R"({"Directory": true, "ID": "fileId", "Wildcard": "*.*", "SaveFile": true})"},
        {"SimpleText", R"({"Text": "### funkyNode"})"},
        {"MarkdownText", R"({"Text": "### funkyNode"})"},
        {"Table", R"({"Text": "### funkyNode"})"},
        {"TagList", R"({"Text": "### funkyNode"})"},
        {"Spacer", "{}"},
        {"Image", "{}"},
        {"HtmlElement", "{}"},
        {"EventLogger", "{}"},
        {"CodeEditor", "{}"},
        {"Skip", "{}"},
        {"DummyWait", "{}"},
        {"OperatingSystem", "{}"}};

    for (const auto& [type, expected] : cases)
    {
        auto element = create(juce::JSON::parse(R"({"Type": ")" + juce::String(type) + R"("})"));
        ASSERT_NE(element, nullptr) << type;
        EXPECT_EQ(toJSON(element->getDefaultProperties()), expected) << type;
    }

    // Built directly instead of through the Factory, from an object with no properties at all.
    factory::Type typeElement(*dialog, 600, juce::JSON::parse("{}"));
    EXPECT_EQ(toJSON(typeElement.getDefaultProperties()), R"({"ID": "Type"})");
}

TEST_F(ElementDefaultsTest, ElementsBuiltFromTheirDefaults)
{
    // The default "Foldable": false means that no fold button is created, not merely a hidden one.
    auto list = createFromDefaults("List");
    auto* l = dynamic_cast<factory::List*>(list.get());
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->getFoldButton(), nullptr) << "not foldable";
    EXPECT_FALSE(l->isFolded());

    // Directory and SaveFile are both true by default, so the two modes have to hold at the same
    // time.
    auto file = createFromDefaults("FileSelector");
    auto* fs = dynamic_cast<factory::FileSelector*>(file.get());
    ASSERT_NE(fs, nullptr);
    EXPECT_TRUE(fs->fileSelector.isDirectoryMode());
    EXPECT_TRUE(fs->fileSelector.isSaveMode());
    EXPECT_EQ(fs->fileSelector.getWildcard(), "*.*");

    // The default Items is an array of two strings, and each becomes one entry of the box in the
    // same order.
    auto choice = createFromDefaults("Choice");
    auto* c = dynamic_cast<factory::Choice*>(choice.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->combobox.getNumItems(), 2);
    EXPECT_EQ(c->combobox.getItemText(0), "Option 1");
    EXPECT_EQ(c->combobox.getItemText(1), "Option 2");

    // the type names of the containers and inputs are shared identifiers
    EXPECT_EQ(factory::List::getStaticId(), juce::Identifier("List"));
    // Equal addresses show that a reference to one lasting object is returned, not a new
    // Identifier for each call.
    EXPECT_EQ(&factory::Branch::getStaticId(), &factory::Branch::getStaticId());
    EXPECT_EQ(l->getContainerTypeId(), factory::List::getStaticId());
    EXPECT_EQ(factory::TextInput::getStaticId().toString(), "TextInput");
    EXPECT_EQ(factory::CodeEditor::getStaticId().toString(), "CodeEditor");
    EXPECT_EQ(factory::Column::getStaticId().toString(), "Column");
}

} // namespace
} // namespace runa::multipage

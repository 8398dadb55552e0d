/*
 * Checks how markup becomes the JSON tree of a page, and how HtmlElement turns such markup into
 * real elements. The table of cases runs through convert(), which parses, converts with a stub
 * provider and writes the result as one string, so a whole tree is compared at once, property
 * order included. Styles and scripts of the head travel apart from the tree, in HeadData. The last
 * test builds elements on a dialog page and reads the effect of the head from the running state.
 */
#include "dialogs/HtmlConverter.h"

#include "dialogs/HtmlElement.h"
#include "dialogs/LabelledComponent.h"
#include "tests/dialogs/DialogFixture.h"

namespace runa::multipage
{
namespace
{

// Answers loads without touching a file. The text depends only on the URL, so a test can tell what
// was loaded and in which order.
struct TextProvider : public HtmlConverter::DataProvider
{
    juce::Font loadFont(const juce::String&, const juce::String&) override { return juce::Font(13.0f); }
    juce::String importStyleSheet(const juce::String& url) override
    {
        return url == "main.css" ? "div { color: red; }" : "// " + url;
    }
    juce::Image loadImage(const juce::String&) override { return {}; }
};

juce::String convert(const juce::String& markup, HtmlConverter::HeadData* headOut = nullptr)
{
    auto xml = HtmlConverter::parseMarkup(markup);

    // A failed parse gets its own text, to keep it apart from "undefined", which stands for markup
    // that parsed but gave no element.
    if (xml == nullptr)
        return "no xml";

    TextProvider provider;
    HtmlConverter::HeadData head;
    const auto v = HtmlConverter().convert(provider, head, *xml);

    if (headOut != nullptr)
    {
        headOut->code[0] = head.code[0];
        headOut->code[1] = head.code[1];
    }

    return juce::JSON::toString(v, true);
}

TEST(HtmlConverterTest, TagsAttributesAndOptions)
{
    struct Case
    {
        const char* markup;
        const char* json;
    };

    // Some less obvious rules in the table: an empty "disabled" leaves the button enabled, the
    // later onchange replaces the code of onclick, and tag names are case-sensitive, so DIV gives
    // nothing. Without a thead the first table row supplies the columns, "Name" becoming
    // "name:Name".
    const Case cases[] = {
        {"<div><p>Hello</p></div>",
         R"({"Type": "List", "NoLabel": true, "Children": [{"Type": "MarkdownText", "NoLabel": true, "Text": "Hello"}]})"},
        {"<select><option>A</option><option>B</option></select>",
         R"({"Type": "Choice", "NoLabel": true, "Items": "A\nB"})"},
        {"<input id=\"name\" placeholder=\"Your name\"/>",
         R"({"Type": "TextInput", "NoLabel": true, "ID": "name", "EmptyText": "Your name"})"},
        {"<textarea/>", R"({"Type": "TextInput", "NoLabel": true, "Multiline": true})"},
        {"<button disabled=\"true\">Go</button>",
         R"({"Type": "Button", "NoLabel": true, "Enabled": false, "Text": "Go"})"},
        {"<button disabled=\"\"/>", R"({"Type": "Button", "NoLabel": true, "Enabled": true})"},
        {"<span onclick=\"a\" onchange=\"b\" title=\"x\">t<b>bold</b></span>",
         R"({"Type": "SimpleText", "NoLabel": true, "Code": "b", "Text": "t"})"},
        {"<table><tr><td>Name</td><td>Size</td></tr><tr><td>a</td><td>1</td></tr></table>",
         R"({"Type": "Table", "NoLabel": true, "Items": "a | 1", "Columns": "name:Name\nname:Size"})"},
        {"<table><thead><tr><td>Name</td></tr></thead><tr><td>a</td></tr></table>",
         R"({"Type": "Table", "NoLabel": true, "Items": "a", "Columns": ""})"},
        {"<unknown><div/></unknown>", "undefined"},
        {"<img src=\"${logo}\" class=\"big\" style=\"width: 10px;\"/>",
         R"({"Type": "Image", "NoLabel": true, "Source": "${logo}", "Class": "big", "Style": "width: 10px;"})"},
        {"<DIV/>", "undefined"},
        {"<html><head/></html>", "undefined"},
        {"plain text", "no xml"}};

    for (const auto& c : cases)
        EXPECT_EQ(convert(c.markup), c.json) << c.markup;
}

TEST(HtmlConverterTest, HeadStylesAndScriptsAreCollected)
{
    HtmlConverter::HeadData head;
    const auto json =
        convert("<html><head><style>p { color: blue; }</style><link rel=\"stylesheet\" href=\"main.css\"/>"
                "<link rel=\"other\" href=\"x.js\"/><script>var a = 1;</script><meta/></head>"
                "<body><div/></body></html>",
                &head);

    // The body is the outer List and the div the inner one; nothing from the head shows up in the
    // tree.
    EXPECT_EQ(json,
              R"({"Type": "List", "NoLabel": true, "Children": [{"Type": "List", "NoLabel": true, "Children": []}]})");
    EXPECT_EQ(head.code[0], "p { color: blue; }div { color: red; }");
    // Pieces are joined in document order with no separator. The link that is no stylesheet counts
    // as a script, and it comes first because it stands before the script tag.
    EXPECT_EQ(head.code[1], "// x.jsvar a = 1;");

    HtmlConverter c;
    EXPECT_EQ(c.getTagPairs().getColumn("li"), 0);
    EXPECT_EQ(c.getTagPairs().getColumn("TagList"), 1);
    // Several tags become a List, div and body among them, so the way back from type to tag gives
    // just one of them.
    EXPECT_EQ(c.getTagPairs().getPartner("List"), juce::Identifier("body"));
    EXPECT_TRUE(c.getAttributePairs().getPartner("title").isNull());
}

TEST(HtmlConverterTest, DeepMarkupBuildsNothing)
{
    juce::String deep;

    // Opening and closing tags are equal in number, so the markup is well formed and only its
    // depth can be the reason for the null result.
    for (int i = 0; i < HtmlConverter::MaxMarkupDepth + 10; ++i)
        deep << "<div>";

    for (int i = 0; i < HtmlConverter::MaxMarkupDepth + 10; ++i)
        deep << "</div>";

    EXPECT_EQ(HtmlConverter::parseMarkup(deep), nullptr);
    EXPECT_NE(HtmlConverter::parseMarkup("<div><div/></div>"), nullptr);
}

class HtmlElementTest : public test::DialogFixture
{
};

TEST_F(HtmlElementTest, MarkupBuildsElementsAndAppliesTheHead)
{
    makePage(R"([{"Type": "HtmlElement", "ID": "html", "Code":
                  "<html><head><style>.big { color: red; }</style><script>var htmlRan = 7;</script></head><body><div><input id=\"name\"/><span>Hi</span></div></body></html>"},
                 {"Type": "HtmlElement", "ID": "broken", "Code": "plain text"},
                 {"Type": "HtmlElement", "ID": "badCss", "Code": "<html><head><style>p { color: red</style></head><body/></html>"}])");

    auto* html = find<factory::HtmlElement>("html");
    ASSERT_NE(html, nullptr);
    // Counts direct children only: the div is the one built child, and the input inside it is
    // found through the dialog.
    ASSERT_EQ(html->getNumBuiltChildren(), 1);
    EXPECT_NE(find<factory::TextInput>("name"), nullptr);
    EXPECT_EQ(static_cast<int>(state->getJavascriptEngine()->evaluate("htmlRan")), 7);

    EXPECT_EQ(find<factory::HtmlElement>("broken")->getNumBuiltChildren(), 0);

    auto* bad = find<factory::HtmlElement>("badCss");
    // The style lacks its closing brace. Either way of showing the error is accepted.
    EXPECT_TRUE(bad->isCurrentErrorElement() || bad->isHelpShown());
}

} // namespace
} // namespace runa::multipage

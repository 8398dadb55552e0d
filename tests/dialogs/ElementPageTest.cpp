/*
 * Builds whole pages from JSON and checks that the right elements appear, that the display
 * elements work, and that the pages can be drawn with two style templates. The list of all visible
 * types is used twice: for comparing the built component tree with the JSON, and for the pictures.
 * Elements are found by ID on the built page, and their effects are read from the components, the
 * shared state or the rendered image.
 */
#include "dialogs/Factory.h"

#include "core/gui/SafeAsyncCall.h"
#include "css/CSSImage.h"
#include "css/ComponentSelectors.h"
#include "dialogs/EventConsole.h"
#include "dialogs/HtmlElement.h"

#include "tests/RenderedImage.h"
#include "tests/dialogs/DialogFixture.h"

namespace runa::multipage
{
namespace
{

// one page with every element type that shows something
const char* const everyElement = R"([
    {"Type": "SimpleText", "Text": "Every element on one page"},
    {"Type": "MarkdownText", "Text": "Some **markdown** with `code` and $user."},
    {"Type": "TextInput", "ID": "name", "Text": "Name", "EmptyText": "Your name"},
    {"Type": "TextInput", "ID": "notes", "Text": "Notes", "Multiline": true},
    {"Type": "Button", "ID": "flag", "Text": "Enable"},
    {"Type": "Button", "ID": "mode", "Text": "Mode A"},
    {"Type": "Button", "ID": "mode", "Text": "Mode B"},
    {"Type": "Button", "ID": "go", "Text": "Go", "ButtonType": "Text", "Trigger": true},
    {"Type": "Button", "ID": "icon", "Text": "Icon", "ButtonType": "Icon"},
    {"Type": "Choice", "ID": "choice", "Text": "Choice", "Items": "One\nTwo\nThree"},
    {"Type": "ColourChooser", "ID": "colour", "Text": "Colour"},
    {"Type": "CodeEditor", "ID": "code", "Text": "Code", "Syntax": "CSS"},
    {"Type": "FileSelector", "ID": "folder", "Text": "Folder", "Directory": true},
    {"Type": "TagList", "ID": "tags", "Items": "Strings\nBrass\nWinds"},
    {"Type": "Table", "ID": "table", "Columns": "name:Name\nname:Size", "Items": "cello | 4/4\nviola | 16"},
    {"Type": "Image", "Source": "${none}"},
    {"Type": "Spacer", "Style": "height: 10px;"},
    {"Type": "HtmlElement", "Code": "<div><span>From HTML</span><button>Press</button></div>"},
    {"Type": "EventLogger"}])";

class ElementPageTest : public test::DialogFixture
{
};

TEST_F(ElementPageTest, EveryTypeBuildsFromJson)
{
    // Two buttons share the ID "mode", so one number in the state serves both; the other values
    // give some elements content to start with.
    makePage(everyElement, R"({"user": "Ada", "mode": 1, "colour": 4278255360, "tags": ["Brass"], "code": "body {}"})");

    // every object of the page has its element, the page's own list first
    juce::StringArray built, wanted{"List"};
    callRecursive<Dialog::PageBase>(dialog.get(),
                                    [&](Dialog::PageBase* p)
                                    {
                                        // Takes just the page and its direct children. Elements
                                        // nested deeper, which a type may create for itself, have
                                        // no entry in the JSON and would upset the comparison.
                                        if (p->getParentComponent() == dialog->getCurrentPage() ||
                                            p == dialog->getCurrentPage())
                                            built.add(p->getInfoObject()["Type"].toString());
                                        // False keeps the walk going; every element has to be
                                        // visited.
                                        return false;
                                    });

    const auto elements = juce::JSON::parse(everyElement);

    // The parsed var must outlive this loop, because getArray() points into it.
    for (const auto& e : *elements.getArray())
        wanted.add(e["Type"].toString());

    // Sensitive to order and to repeats, so each of the several Button objects needs its own
    // element in its place.
    EXPECT_EQ(built, wanted);
}

TEST_F(ElementPageTest, DisplayElements)
{
    // The name under .invalid is reserved and never resolves, so the web image cannot finish
    // loading from a real server.
    makePage(R"([{"Type": "Spacer", "ID": "space"},
                 {"Type": "SimpleText", "ID": "text", "Text": "", "Class": "note"},
                 {"Type": "Image", "ID": "web", "Source": "https://example.invalid/a.png"},
                 {"Type": "Image", "ID": "asset", "Source": "${pic}"},
                 {"Type": "EventLogger", "ID": "log"}])");

    auto* space = find<factory::Spacer>("space");
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->check(state->globalState).wasOk(), true);

    // the element's id and classes move to its text child
    auto* text = find<factory::SimpleText>("text");
    ASSERT_NE(text, nullptr);
    // The class is looked for on the child, so there has to be exactly one.
    ASSERT_EQ(text->getNumChildComponents(), 1);
    EXPECT_TRUE(simple_css::getSelectorString(*text->getChildComponent(0)).contains(".note"));

    // Checked straight after the page is built: a web address starts a load in the background,
    // whereas a reference to an asset does not.
    EXPECT_TRUE(find<factory::Image>("web")->getImageComponent().isLoading());
    EXPECT_FALSE(find<factory::Image>("asset")->getImageComponent().isLoading());

    auto& console = find<factory::EventLogger>("log")->getConsole();
    // Logged on the test's own thread, so the console shows the text at once and no message loop
    // has to run in between.
    state->logMessage(MessageType::Navigation, "went somewhere");
    EXPECT_TRUE(console.document.getAllContent().contains("went somewhere"));
    state->logMessage(MessageType::Clear, {});
    EXPECT_EQ(console.document.getAllContent(), "");

    // Without a "Type" value the check fails. With "Type": "Table" it passes, and the value is
    // then found in the state under the element's own ID, "type".
    factory::Type typeBox(*dialog, 300, juce::JSON::parse(R"({"ID": "type"})"));
    EXPECT_EQ(typeBox.check(state->globalState).getErrorMessage(), "Must define Type property");
    factory::Type named(*dialog, 300, juce::JSON::parse(R"({"ID": "type", "Type": "Table"})"));
    EXPECT_TRUE(named.check(state->globalState).wasOk());
    EXPECT_EQ(value("type").toString(), "Table");
}

TEST_F(ElementPageTest, ScreenshotsInTheDarkAndBrightTemplates)
{
    // Each round builds a new page, so nothing carries over from one template to the next.
    for (const auto* sheet : {"Dark", "Bright"})
    {
        auto& d =
            makePage(everyElement, R"({"user": "Ada", "mode": 1, "colour": 4278255360, "tags": ["Brass"]})", sheet);
        d.setSize(800, 1900);
        // setSize lays out the page only if the size changes, so this call makes sure that it
        // happens in any case.
        d.resized();
        // Gives updates that were posted while building and resizing a chance to run before the
        // picture is taken.
        test::runMessages(50);

        // Each sheet writes its own picture, such as multipage_elements_dark.png for "Dark".
        const auto img = runa::test::renderOnBlack(
            d, ("multipage_elements_" + juce::String(sheet).toLowerCase() + ".png").toRawUTF8());
        // Rules out just one thing, opaque red near the left edge at half height; the picture is
        // not compared with a reference.
        EXPECT_NE(img.getPixelAt(2, img.getHeight() / 2), juce::Colour(0xffff0000)) << sheet;
    }
}

} // namespace
} // namespace runa::multipage

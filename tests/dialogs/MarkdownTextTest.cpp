/*
 * Checks how markdown text is filled in and drawn: variables are replaced from the state's values,
 * text and images come from the state's assets, and a tag list stores its selection. A test builds
 * its dialog with makePage from a JSON list of elements and, where needed, a JSON object of
 * starting values. Assets go into the state after that, so the page has to be refreshed before its
 * elements can show them. The image provider is also called directly with links, which tests
 * scaling and lookup without any drawing.
 */
#include "dialogs/MarkdownText.h"

#include "css/ComponentSelectors.h"
#include "markdown/SimpleMarkdownDisplay.h"
#include "tests/RenderedImage.h"
#include "tests/dialogs/DialogFixture.h"

namespace runa::multipage
{
namespace
{

using factory::MarkdownText;

class MarkdownTextTest : public test::DialogFixture
{
};

TEST_F(MarkdownTextTest, ReplaceVariablesTable)
{
    // The values refer to each other on purpose: "deep" needs two further levels, "self" names
    // itself, and "ping" and "pong" form a loop.
    makePage("[]", R"({"name": "World", "empty": "", "nested": "$name!", "deep": "<$nested>",
                       "self": "a$self", "ping": "p$pong", "pong": "q$ping", "file": "song"})");

    struct Case
    {
        const char* text;
        const char* expected;
    };

    // For "$ping" the text "p$pong" gives "p", then "q$ping" gives "q", and the second "$ping"
    // gives nothing, hence "pq". A name ends at the dot in "$file.wav". A dollar before a space is
    // dropped, while one at the very end stays.
    const Case cases[] = {{"Hello $name", "Hello World"},
                          {"no dollar", "no dollar"},
                          {"[$missing][$empty]", "[][]"},
                          {"$deep", "<World!>"},
                          {"$ space", " space"},
                          {"cost 5$", "cost 5$"},
                          {"$file.wav", "song.wav"},
                          {"$name$name", "WorldWorld"},
                          // a name met again inside its own expansion reads as empty
                          {"$self", "a"},
                          {"$ping", "pq"}};

    for (const auto& c : cases)
        EXPECT_EQ(MarkdownText::replaceVariables(c.text, *state), c.expected) << c.text;

    // a long chain of distinct names is cut at the depth limit
    auto* gs = state->globalState.getDynamicObject();

    // Each value adds one "x" and names the next, so the length of the result counts the levels
    // expanded. Uncut, the chain would give 100 characters, so the limit must stay below 100 for
    // the check below to mean anything.
    for (int i = 0; i < 100; ++i)
        gs->setProperty("n" + juce::String(i), "x$n" + juce::String(i + 1));

    EXPECT_EQ(MarkdownText::replaceVariables("$n0", *state).length(), MarkdownText::MaxReplaceDepth);
}

TEST_F(MarkdownTextTest, TextAssetsVariablesAndImageAssets)
{
    makePage(R"([{"Type": "MarkdownText", "ID": "md", "Text": "${intro}"},
                 {"Type": "MarkdownText", "ID": "vars", "Text": "Install to $folder"}])",
             R"({"folder": "/opt"})");

    state->assets.add(test::textAsset("intro", "# Welcome"));

    juce::Image picture(juce::Image::RGB, 200, 100, true);
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream(picture, png);

    Asset::Ptr image = new Asset();
    image->type = static_cast<int>(Asset::Type::Image);
    image->id = "pic";
    image->data = png.getMemoryBlock();
    state->assets.add(image);

    // The elements were built before the assets existed; the refresh lets "${intro}" find its
    // text.
    dialog->refreshCurrentPage();

    auto* md = find<MarkdownText>("md");
    ASSERT_NE(md, nullptr);
    EXPECT_TRUE(simple_css::getSelectorString(*md).contains(".markdown"));
    EXPECT_GT(md->getDisplay().getHeight(), 1);

    factory::AssetImageProvider provider(nullptr, state.get());
    const auto img = provider.getImage(MarkdownLink({}, "/pic"), 100.0f);
    ASSERT_TRUE(img.isValid());
    EXPECT_EQ(img.getWidth(), 100);
    // The picture is 200 by 100, so a width of 100 halves both sides and gives a height of 50.
    EXPECT_EQ(img.getHeight(), 50);
    EXPECT_FALSE(provider.getImage(MarkdownLink({}, "/other"), 100.0f).isValid());
    EXPECT_EQ(provider.getId(), juce::Identifier("AssetImageProvider"));
}

juce::MemoryBlock pngOf(int width, int height, juce::Colour colour)
{
    juce::Image picture(juce::Image::RGB, width, height, true);
    picture.clear(picture.getBounds(), colour);
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream(picture, png);
    return png.getMemoryBlock();
}

TEST_F(MarkdownTextTest, ImageLinksShowAssetsScaledToTheWidth)
{
    makePage("[]");
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory);
    // An unused name is chosen so that no existing file is overwritten. The asset's id is
    // therefore not known beforehand and is read from asset->id below.
    const auto file = folder.getNonexistentChildFile("dialog_picture", ".png");
    const auto data = pngOf(200, 50, juce::Colour(0xffff0000));
    ASSERT_TRUE(file.replaceWithData(data.getData(), data.getSize()));

    const auto asset = Asset::fromFile(file);
    ASSERT_EQ(asset->type, static_cast<int>(Asset::Type::Image));
    state->assets.add(asset);

    // Copying keeps the type and the image data, so only the id can make this lookup fail.
    Asset::Ptr capitals = new Asset(*asset);
    capitals->id = "Logo";
    state->assets.add(capitals);

    // a text asset is no picture
    auto text = test::textAsset("notes", "words");
    state->assets.add(text);

    factory::AssetImageProvider provider(nullptr, state.get());
    EXPECT_EQ(provider.getPriority(), 5);

    struct Case
    {
        juce::String url;
        float width;
        int expectedWidth, expectedHeight;
    };

    // The source is 200 by 50 and keeps its proportions: width 400 doubles it to 400 by 100, and
    // 99.6 is rounded to 100, giving 25. An image that isn't found is invalid and reports 0 by 0.
    const Case cases[] = {{"/" + asset->id, 400.0f, 400, 100},
                          {"/" + asset->id, 100.0f, 100, 25},
                          {"/" + asset->id, 99.6f, 100, 25},
                          // links are slugged: an id with capitals is never found
                          {"/" + asset->id.toUpperCase(), 400.0f, 400, 100},
                          {"/Logo", 400.0f, 0, 0},
                          {"/notes", 400.0f, 0, 0},
                          {"/missing", 400.0f, 0, 0}};

    for (const auto& c : cases)
    {
        const auto img = provider.getImage(MarkdownLink({}, c.url), c.width);
        EXPECT_EQ(img.getWidth(), c.expectedWidth) << c.url;
        EXPECT_EQ(img.getHeight(), c.expectedHeight) << c.url;
    }

    // The caller owns the clone. It is made with no parent but must still reach the same assets.
    std::unique_ptr<MarkdownParser::ImageProvider> copy(provider.clone(nullptr));
    EXPECT_EQ(copy->getImage(MarkdownLink({}, "/" + asset->id), 400.0f).getWidth(), 400);

    // a markdown element draws the asset's pixels
    const auto doc = "[{\"Type\": \"MarkdownText\", \"ID\": \"md\", \"Text\": \"![x](/" + asset->id + ")\"}]";
    // The asset is added again after this makePage and before the refresh, so that the new page
    // has it when its link is resolved.
    makePage(doc);
    state->assets.add(asset);
    dialog->refreshCurrentPage();
    test::runMessages(50);

    auto* md = find<MarkdownText>("md");
    ASSERT_NE(md, nullptr);
    const auto img = runa::test::renderOnBlack(*dialog, "multipage_markdown_asset_image.png");
    // The element's bounds are mapped into the dialog's coordinates, which are those of the
    // rendered image.
    const auto area = dialog->getLocalArea(md, md->getLocalBounds());
    int red = 0;

    // Every second pixel is sampled in both directions, so 1000 hits stand for roughly 4000 red
    // pixels. Both channels are tested because white also has a high red value.
    for (int y = area.getY(); y < area.getBottom(); y += 2)
        for (int x = area.getX(); x < area.getRight(); x += 2)
            if (img.getPixelAt(x, y).getRed() > 200 && img.getPixelAt(x, y).getGreen() < 50)
                ++red;

    EXPECT_GT(red, 1000) << "the picture's red pixels are drawn";
    file.deleteFile();
}

TEST_F(MarkdownTextTest, TagListStoresTheSelectedTexts)
{
    // Items may be one string with line breaks or an array. The starting value ["B"] preselects
    // the second button of the first list.
    makePage(R"([{"Type": "TagList", "ID": "tags", "Items": "A\nB\nC", "Code": "{BIND::clicked}"},
                 {"Type": "TagList", "ID": "none", "Items": ["X", "Y"]}])",
             R"({"tags": ["B"]})");

    int clicks = 0;
    // The name matches the one after BIND:: in the element's Code, so a click on a tag ends up in
    // this counter.
    state->setCustomFunction("clicked",
                             [&](const juce::var::NativeFunctionArgs&)
                             {
                                 ++clicks;
                                 return juce::var();
                             });

    auto* tags = find<factory::TagList>("tags");
    ASSERT_NE(tags, nullptr);
    ASSERT_EQ(tags->buttons.size(), 3);
    EXPECT_FALSE(tags->buttons[0]->getToggleState());
    EXPECT_TRUE(tags->buttons[1]->getToggleState());

    // triggerClick only posts a message, so the message loop has to run before the value and the
    // counter change.
    tags->buttons[2]->triggerClick();
    test::runMessages(20);
    EXPECT_EQ(juce::JSON::toString(value("tags"), true), R"(["B", "C"])");
    EXPECT_EQ(clicks, 1);

    // "none" has no starting value, so nothing may be selected.
    for (auto* b : find<factory::TagList>("none")->buttons)
        EXPECT_FALSE(b->getToggleState());
}

} // namespace
} // namespace runa::multipage

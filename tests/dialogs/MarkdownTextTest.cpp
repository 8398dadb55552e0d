#include "dialogs/MarkdownText.h"

#include "css/ComponentSelectors.h"
#include "markdown/SimpleMarkdownDisplay.h"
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
    makePage("[]", R"({"name": "World", "empty": "", "nested": "$name!", "deep": "<$nested>",
                       "self": "a$self", "ping": "p$pong", "pong": "q$ping", "file": "song"})");

    struct Case
    {
        const char* text;
        const char* expected;
    };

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

    dialog->refreshCurrentPage();

    auto* md = find<MarkdownText>("md");
    ASSERT_NE(md, nullptr);
    EXPECT_TRUE(simple_css::getSelectorString(*md).contains(".markdown"));
    EXPECT_GT(md->getDisplay().getHeight(), 1);

    factory::AssetImageProvider provider(nullptr, state.get());
    const auto img = provider.getImage(MarkdownLink({}, "/pic"), 100.0f);
    ASSERT_TRUE(img.isValid());
    EXPECT_EQ(img.getWidth(), 100);
    EXPECT_EQ(img.getHeight(), 50);
    EXPECT_FALSE(provider.getImage(MarkdownLink({}, "/other"), 100.0f).isValid());
    EXPECT_EQ(provider.getId(), juce::Identifier("AssetImageProvider"));
}

TEST_F(MarkdownTextTest, TagListStoresTheSelectedTexts)
{
    makePage(R"([{"Type": "TagList", "ID": "tags", "Items": "A\nB\nC", "Code": "{BIND::clicked}"},
                 {"Type": "TagList", "ID": "none", "Items": ["X", "Y"]}])",
             R"({"tags": ["B"]})");

    int clicks = 0;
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

    tags->buttons[2]->triggerClick();
    test::runMessages(20);
    EXPECT_EQ(juce::JSON::toString(value("tags"), true), R"(["B", "C"])");
    EXPECT_EQ(clicks, 1);

    for (auto* b : find<factory::TagList>("none")->buttons)
        EXPECT_FALSE(b->getToggleState());
}

} // namespace
} // namespace runa::multipage

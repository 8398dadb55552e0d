#include "markdown/MarkdownRenderer.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

struct FixedProvider : public MarkdownParser::ImageProvider
{
    FixedProvider(MarkdownParser* p, const juce::String& idToUse, int prio, int heightToUse)
        : ImageProvider(p), id(idToUse), priority(prio), height(heightToUse)
    {
    }

    int getPriority() const override { return priority; }
    juce::Identifier getId() const override { return id; }

    juce::Image getImage(const MarkdownLink&, float width) override
    {
        return height > 0 ? juce::Image(juce::Image::ARGB, (int)width, height, true) : juce::Image();
    }

    ImageProvider* clone(MarkdownParser* p) const override { return new FixedProvider(p, id, priority, height); }

    juce::String id;
    int priority, height;
};

} // namespace

TEST(MarkdownParserTest, ProvidersAreSortedByPriorityAndUniqueById)
{
    MarkdownParser parser;
    ASSERT_EQ(parser.getNumImageProviders(), 1);
    EXPECT_EQ(parser.getImageProvider(0)->getId(), juce::Identifier("EmptyImageProvider"));

    parser.setImageProvider(new FixedProvider(&parser, "low", 1, 0));
    parser.setImageProvider(new FixedProvider(&parser, "high", 3, 0));
    parser.setImageProvider(new FixedProvider(&parser, "alsoLow", 1, 0));
    parser.setImageProvider(new FixedProvider(&parser, "high", 9, 5)); // same id: dropped
    parser.setImageProvider(nullptr);

    juce::StringArray order;
    for (int i = 0; i < parser.getNumImageProviders(); ++i)
        order.add(parser.getImageProvider(i)->getId().toString());

    EXPECT_EQ(order, juce::StringArray({"high", "low", "alsoLow", "EmptyImageProvider"}));

    // none of the others gives an image: the placeholder does
    const MarkdownLink link({}, "/images/x.png");
    EXPECT_EQ(parser.getImage(link, 120.0f).getBounds(), juce::Rectangle<int>(0, 0, 120, 40));
    EXPECT_FALSE(parser.getImage(link, 0.0f).isValid());

    parser.setImageProvider(new FixedProvider(&parser, "tall", 2, 70));
    EXPECT_EQ(parser.getImage(link, 120.0f).getHeight(), 70);
}

TEST(MarkdownParserTest, ImageWidthAndResizeHelpers)
{
    struct Case
    {
        const char* link;
        float expected;
    };

    const Case cases[] = {
        {"/images/a.png:50%", 300.0f}, {"/images/a.png:800px", 600.0f}, {"/images/a.png:200", 200.0f},
        {"/images/a.png", 600.0f},     {"/images/a.png:word", 0.0f},
    };

    for (const auto& c : cases)
    {
        float w = 600.0f;
        MarkdownParser::getImageWidthFromLink(MarkdownLink({}, c.link), w);
        EXPECT_EQ(w, c.expected) << c.link;
    }

    const juce::Image wide(juce::Image::ARGB, 1000, 500, true);
    EXPECT_EQ(MarkdownParser::resizeImageToWidth(wide, 400.0f).getBounds(), juce::Rectangle<int>(0, 0, 400, 200));
    EXPECT_EQ(MarkdownParser::resizeImageToWidth(wide, 5.0f).getBounds(), juce::Rectangle<int>(0, 0, 10, 10));
    EXPECT_FALSE(MarkdownParser::resizeImageToWidth(wide, 0.0f).isValid());

    const juce::Image narrow(juce::Image::ARGB, 300, 100, true);
    EXPECT_EQ(MarkdownParser::resizeImageToWidth(narrow, 400.0f).getBounds(), narrow.getBounds());
}

TEST(MarkdownParserTest, LinksAreSplitAndClassified)
{
    struct Case
    {
        const char* text;
        MarkdownLink::Type type;
        const char* url;
        const char* anchor;
        const char* extra;
    };

    const Case cases[] = {
        {"", MarkdownLink::Invalid, "", "", ""},
        {"/images/preview", MarkdownLink::UnresolvedFileOrFolder, "/images/preview", "", ""},
        {"Some Page#Part Two", MarkdownLink::UnresolvedFileOrFolder, "/some-page", "#part-two", ""},
        {"03 Intro (draft)", MarkdownLink::UnresolvedFileOrFolder, "/intro-draft", "", ""},
        {"/03 Intro", MarkdownLink::UnresolvedFileOrFolder, "/03-intro", "", ""},
        {"guide/", MarkdownLink::UnresolvedFileOrFolder, "/guide", "", ""},
        {"drawing.svg:50%", MarkdownLink::SVGImage, "/drawing.svg", "", "50%"},
        {"/images/icon_Warning:64px", MarkdownLink::Icon, "/images/icon_warning", "", "64px"},
        {"http://host:8080/page", MarkdownLink::WebContent, "http://host", "", "8080/page"},
        {"#Install Steps", MarkdownLink::SimpleAnchor, "", "#Install Steps", ""},
        {"/images/Knob.PNG:50%", MarkdownLink::Image, "/images/knob.png", "", "50%"},
        {"/images/icon_play:24px", MarkdownLink::Icon, "/images/icon_play", "", "24px"},
        {"/x/logo.svg", MarkdownLink::SVGImage, "/x/logo.svg", "", ""},
        {"https://x.org/a b", MarkdownLink::WebContent, "https://x.org/a b", "", ""},
        {"#top", MarkdownLink::SimpleAnchor, "", "#top", ""},
    };

    for (const auto& c : cases)
    {
        const MarkdownLink l({}, c.text);
        EXPECT_EQ(l.getType(), c.type) << c.text;
        EXPECT_EQ(l.getUrl(), c.url) << c.text;
        EXPECT_EQ(l.getAnchor(), c.anchor) << c.text;
        EXPECT_EQ(l.getExtraString(), c.extra) << c.text;
        EXPECT_EQ(l.getSourceText(), c.text);
    }
}

TEST(MarkdownParserTest, LinksUnderARootFindTheirPageOrFolder)
{
    const auto root = juce::File::createTempFile("docs");
    ASSERT_TRUE(root.getChildFile("guide").createDirectory());
    ASSERT_TRUE(root.getChildFile("guide/Readme.md").replaceWithText("# Guide"));
    ASSERT_TRUE(root.getChildFile("getting-started.md").replaceWithText("# Start"));

    struct Case
    {
        const char* text;
        MarkdownLink::Type type;
        const char* url;
        const char* anchor;
        juce::File file;
    };

    const Case cases[] = {
        {"Getting Started.md#First Steps", MarkdownLink::MarkdownFile, "/getting-started", "#first-steps",
         root.getChildFile("getting-started.md")},
        {"guide", MarkdownLink::Folder, "/guide", "", root.getChildFile("guide")},
        {"guide/", MarkdownLink::Folder, "/guide", "", root.getChildFile("guide")},
        {"missing/page", MarkdownLink::UnresolvedFileOrFolder, "/missing/page", "", juce::File()},
    };

    for (const auto& c : cases)
    {
        const MarkdownLink l(root, c.text);
        EXPECT_EQ(l.getType(), c.type) << c.text;
        EXPECT_EQ(l.getUrl(), c.url) << c.text;
        EXPECT_EQ(l.getAnchor(), c.anchor) << c.text;
        EXPECT_EQ(l.getResolvedFile(), c.file) << c.text;
    }

    root.deleteRecursively();
}

TEST(MarkdownParserTest, TheRendererDrawsImageLinesWithTheProvidersPicture)
{
    MarkdownRenderer r("Text  \n![preview](/images/preview)  \nMore");
    ASSERT_EQ(r.getNumElements(), 3);
    EXPECT_EQ(r.getElementType(1), MarkdownRenderer::ElementType::Image);

    const auto withPlaceholder = r.getHeightForWidth(200.0f);

    r.setImageProvider(new FixedProvider(&r, "tall", 2, 90));
    r.parse();
    EXPECT_NEAR(r.getHeightForWidth(200.0f) - withPlaceholder, 50.0f, 0.01f);

    juce::Image target(juce::Image::ARGB, 200, 300, true);
    juce::Graphics g(target);
    r.draw(g, {0.0f, 0.0f, 200.0f, 300.0f});

    // only a line that is one image becomes an image
    struct Case
    {
        const char* line;
        MarkdownRenderer::ElementType type;
    };

    const Case cases[] = {
        {"  ![pic](/images/a.png:50%)  ", MarkdownRenderer::ElementType::Image},
        {"![a](b) then (c)", MarkdownRenderer::ElementType::Paragraph},
        {"see ![a](b)", MarkdownRenderer::ElementType::Paragraph},
        {"![a]()", MarkdownRenderer::ElementType::Paragraph},
    };

    for (const auto& c : cases)
    {
        MarkdownRenderer page(c.line);
        ASSERT_EQ(page.getNumElements(), 1) << c.line;
        EXPECT_EQ(page.getElementType(0), c.type) << c.line;
    }
}

} // namespace runa

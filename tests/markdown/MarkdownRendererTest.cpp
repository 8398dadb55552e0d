#include "markdown/MarkdownRenderer.h"

#include <gtest/gtest.h>

#include <vector>

namespace runa
{
namespace
{

using Type = MarkdownRenderer::ElementType;

struct Expected
{
    Type type;
    juce::String text;
};

TEST(MarkdownRendererTest, ParsesElementsAndStripsMarks)
{
    struct Case
    {
        juce::String markdown;
        std::vector<Expected> elements;
    };

    const Case cases[] = {
        {"", {}},
        {"\n  \n", {}},
        {"Plain text", {{Type::Paragraph, "Plain text"}}},
        {"# Title\nBody", {{Type::Headline, "Title"}, {Type::Paragraph, "Body"}}},
        {"#### Four", {{Type::Headline, "Four"}}},
        {"#NoBlank", {{Type::Paragraph, "#NoBlank"}}},
        {"first line\nsecond line", {{Type::Paragraph, "first line\nsecond line"}}},
        {"one\n\ntwo", {{Type::Paragraph, "one"}, {Type::Paragraph, "two"}}},
        {"some **bold** and `co**de` here", {{Type::Paragraph, "some bold and co**de here"}}},
        {"see [the page](/some/link) now", {{Type::Paragraph, "see the page now"}}},
        {"[not a link] (x)", {{Type::Paragraph, "[not a link] (x)"}}},
        {"escaped \\*\\* stars", {{Type::Paragraph, "escaped ** stars"}}},
        {"intro\n```\nint x = 1;\n  # not a headline\n```\nafter",
         {{Type::Paragraph, "intro"}, {Type::Code, "int x = 1;\n  # not a headline"}, {Type::Paragraph, "after"}}},
        {"```\nunclosed", {{Type::Code, "unclosed"}}},
        {"**unclosed bold", {{Type::Paragraph, "unclosed bold"}}},
        {"windows\r\nline feeds", {{Type::Paragraph, "windows\nline feeds"}}},
        {juce::String::fromUTF8("gr\xc3\xbcn **\xe2\x82\xac** `\xc3\x9f`"),
         {{Type::Paragraph, juce::String::fromUTF8("gr\xc3\xbcn \xe2\x82\xac \xc3\x9f")}}},
    };

    for (const auto& c : cases)
    {
        MarkdownRenderer r(c.markdown);
        ASSERT_EQ(r.getNumElements(), static_cast<int>(c.elements.size())) << c.markdown;

        for (int i = 0; i < r.getNumElements(); ++i)
        {
            EXPECT_EQ(r.getElementType(i), c.elements[(size_t)i].type) << c.markdown << " #" << i;
            EXPECT_EQ(r.getElementText(i), c.elements[(size_t)i].text) << c.markdown << " #" << i;
        }
    }
}

TEST(MarkdownRendererTest, HeightFollowsWidthTextAndStyle)
{
    EXPECT_EQ(MarkdownRenderer("").getHeightForWidth(300.0f), 0.0f);

    const auto longText = juce::String::repeatedString("word ", 60);
    MarkdownRenderer r(longText);
    const float wide = r.getHeightForWidth(100000.0f);
    const float narrow = r.getHeightForWidth(150.0f);
    EXPECT_GT(wide, 0.0f);
    EXPECT_GT(narrow, wide * 3.0f) << "the text wraps";
    EXPECT_EQ(r.getHeightForWidth(100000.0f), wide) << "the same width gives the same height";

    MarkdownStyle big;
    big.fontSize = 36.0f;
    r.setStyleData(big);
    EXPECT_GT(r.getHeightForWidth(100000.0f), wide * 1.5f) << "a new style lays out again";

    EXPECT_GT(MarkdownRenderer("# Head").getHeightForWidth(1000.0f),
              MarkdownRenderer("Head").getHeightForWidth(1000.0f));
    EXPECT_GT(MarkdownRenderer("one\n\ntwo").getHeightForWidth(1000.0f),
              MarkdownRenderer("one").getHeightForWidth(1000.0f) * 2.0f);

    // a zero or negative width still lays out
    EXPECT_GT(MarkdownRenderer("abc").getHeightForWidth(0.0f), 0.0f);
}

/** Whether any pixel of the image is close to the colour. */
bool hasPixelNear(const juce::Image& img, juce::Colour c)
{
    for (int y = 0; y < img.getHeight(); ++y)
        for (int x = 0; x < img.getWidth(); ++x)
        {
            const auto p = img.getPixelAt(x, y);
            if (p.getAlpha() > 200 && std::abs(p.getRed() - c.getRed()) < 40 &&
                std::abs(p.getGreen() - c.getGreen()) < 40 && std::abs(p.getBlue() - c.getBlue()) < 40)
                return true;
        }

    return false;
}

TEST(MarkdownRendererTest, DrawsWithTheStyleColoursInsideTheArea)
{
    MarkdownStyle s;
    s.textColour = juce::Colours::red;
    s.headlineColour = juce::Colours::lime;
    s.codeColour = juce::Colours::blue;
    s.linkColour = juce::Colours::yellow;

    struct Case
    {
        juce::String markdown;
        juce::Colour expected;
    };

    for (const auto& c : {Case{"# Headline", s.headlineColour}, Case{"Body text", s.textColour},
                          Case{"`code`", s.codeColour}, Case{"[link](x)", s.linkColour}})
    {
        MarkdownRenderer r(c.markdown);
        r.setStyleData(s);

        juce::Image img(juce::Image::ARGB, 300, 100, true);
        {
            juce::Graphics g(img);
            r.draw(g, {0.0f, 0.0f, 300.0f, 100.0f});
        }
        EXPECT_TRUE(hasPixelNear(img, c.expected)) << c.markdown;
    }

    // drawn from the area's top left
    MarkdownRenderer r("Text");
    r.setStyleData(s);
    juce::Image img(juce::Image::ARGB, 300, 100, true);
    {
        juce::Graphics g(img);
        r.draw(g, {150.0f, 50.0f, 150.0f, 50.0f});
    }
    EXPECT_TRUE(hasPixelNear(img.getClippedImage({150, 50, 150, 50}), s.textColour));
    EXPECT_FALSE(hasPixelNear(img.getClippedImage({0, 0, 150, 100}), s.textColour));
}

TEST(MarkdownStyleTest, Defaults)
{
    MarkdownStyle s;
    EXPECT_EQ(s.fontSize, 18.0f);
    EXPECT_EQ(s.f.getHeight(), 13.0f);
    EXPECT_EQ(s.textColour, juce::Colour(0xffffffff));
    EXPECT_EQ(s.headlineColour, juce::Colour(0xff90ffb1));
    EXPECT_EQ(s.linkColour, juce::Colour(0xffaaaaff));
    EXPECT_FALSE(s.useSpecialBoldFont);
    EXPECT_TRUE(s.getBoldFont().isBold());

    s.boldFont = juce::Font(30.0f);
    s.useSpecialBoldFont = true;
    EXPECT_EQ(s.getBoldFont(), juce::Font(30.0f));

    EXPECT_EQ(s.getHeadlineFactor(1), 2.375f);
    EXPECT_EQ(s.getHeadlineFactor(4), 1.2f);
    EXPECT_EQ(s.getHeadlineFactor(6), 1.2f);
}

} // namespace
} // namespace runa

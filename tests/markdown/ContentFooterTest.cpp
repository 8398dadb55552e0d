#include "markdown/ContentFooter.h"

#include <gtest/gtest.h>

#include <memory>

namespace runa
{
namespace
{

using Content = MarkdownParser::ContentFooter::Content;

struct CountingParser : public MarkdownParser
{
    bool gotoLink(const MarkdownLink& link) override
    {
        followed.add(link.getUrl());
        return MarkdownParser::gotoLink(link);
    }

    juce::StringArray followed;
};

MarkdownStyle styleOfHeight(float h)
{
    MarkdownStyle s;
    s.fontSize = h;
    return s;
}

void runMessageLoop()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
}

TEST(ContentFooterTest, TheNextButtonSitsAtTheTopRight)
{
    struct Case
    {
        int width, height;
        float fontHeight;
        juce::String title;
        int buttonHeight;
    };

    const Case cases[] = {
        {200, 100, 18.0f, "Page two", 36}, {200, 20, 18.0f, "Page two", 20}, {60, 100, 10.0f, "A long title", 20}};

    for (const auto& c : cases)
    {
        CountingParser parser;
        const MarkdownParser::ContentFooter footer(parser, styleOfHeight(c.fontHeight), "Footer",
                                                   MarkdownLink({}, "/two"), c.title);
        Content row(footer);
        row.setSize(c.width, c.height);

        const auto b = row.getNextButton().getBounds();
        EXPECT_EQ(b.getHeight(), c.buttonHeight) << c.title;
        EXPECT_EQ(b.getY(), 0);
        EXPECT_EQ(b.getRight(), c.width) << "right edge on the row's edge";
        EXPECT_LE(b.getWidth(), c.width);
        EXPECT_GT(b.getWidth(), 0);
        EXPECT_TRUE(row.getNextButton().isVisible());
    }
}

TEST(ContentFooterTest, NextGoesToTheLinkLaterAndOnlyWhileTheParserLives)
{
    auto parser = std::make_unique<CountingParser>();
    const MarkdownParser::ContentFooter footer(*parser, styleOfHeight(18.0f), "Footer", MarkdownLink({}, "/two"),
                                               "Two");
    Content row(footer);

    row.getNextButton().triggerClick();
    EXPECT_TRUE(parser->followed.isEmpty()) << "not inside the click";
    runMessageLoop();
    ASSERT_EQ(parser->followed.size(), 1);
    EXPECT_EQ(parser->followed[0], "/two");
    EXPECT_EQ(parser->getLastLink().getUrl(), "/two");

    row.getNextButton().triggerClick();
    parser = nullptr;
    runMessageLoop(); // must not reach the deleted parser

    CountingParser other;
    const MarkdownParser::ContentFooter last(other, styleOfHeight(18.0f), "Footer", {}, "");
    Content lastRow(last);
    EXPECT_FALSE(lastRow.getNextButton().isVisible()) << "no next page";
}

TEST(ContentFooterTest, PaintsTheSeparatorBelowTheButtonStrip)
{
    CountingParser parser;
    auto style = styleOfHeight(10.0f);
    style.textColour = juce::Colours::white;
    const MarkdownParser::ContentFooter footer(parser, style, "", {}, "");
    Content row(footer);
    row.setSize(100, 60);

    juce::Image img(juce::Image::ARGB, 100, 60, true);
    {
        juce::Graphics g(img);
        row.paintEntireComponent(g, true);
    }

    // strip of 20, gap of 10, then the line
    EXPECT_EQ(img.getPixelAt(50, 29).getAlpha(), 0);
    EXPECT_NEAR(img.getPixelAt(50, 30).getAlpha(), 51, 2);
    EXPECT_NEAR(img.getPixelAt(0, 31).getAlpha(), 51, 2);
    EXPECT_EQ(img.getPixelAt(50, 32).getAlpha(), 0);
}

TEST(ContentFooterTest, IconFactoryServesItsIconsByUrlId)
{
    Content::Factory f;
    EXPECT_EQ(f.getId(), "FooterFactory");

    const struct
    {
        const char* name;
        bool hasIcon;
    } cases[] = {{"next", true},         {"Next", true},      {"01 Next", true}, {"discussion", true},
                 {"http://next", false}, {"previous", false}, {"", false}};

    for (const auto& c : cases)
    {
        EXPECT_EQ(!f.createPath(c.name).isEmpty(), c.hasIcon) << c.name;
        EXPECT_EQ(f.getIds(), juce::StringArray({"next", "discussion"})) << c.name;
    }
}

} // namespace
} // namespace runa

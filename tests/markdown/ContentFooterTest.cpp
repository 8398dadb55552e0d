/*
 * Checks the footer a markdown parser appends to a page: a row with a button to the next page,
 * plus the author and date from the page's header. PagesHolder supplies the database that decides
 * which page comes next, PageResolver supplies text for whatever link is opened, and
 * CountingParser joins the two and records the links it follows. Tests of the row open a page with
 * gotoLink(), take the footer as the parser's last element and have its row made before they use
 * the button. Navigation replaces the footer, so pointers to the old footer or row must not be
 * kept across it.
 */
#include "markdown/ContentFooter.h"
#include "MarkdownTestHelpers.h"
#include "markdown/SimpleMarkdownDisplay.h"
#include "tests/RenderedImage.h"

#include <gtest/gtest.h>

#include <memory>

namespace runa
{
namespace
{

using Footer = MarkdownParser::ContentFooter;
using Content = Footer::Content;
using Item = MarkdownDataBase::Item;

/** A holder whose database lists the pages "/", "/a" (with a headline),
    "/b" and "/c". */
struct PagesHolder : public markdown_test::PageFolderHolder
{
    PagesHolder()
    {
        Item a(MarkdownLink({}, "/a"), "A");
        a.addChild(Item(MarkdownLink({}, "/a#part"), "Part"));

        // Must be a reference: the assignment and the added children have to land in the
        // database's own root, not in a local copy.
        auto& top = getDatabase().getRootItem();
        top = Item(MarkdownLink({}, "/"), "Root");
        top.addChild(a);
        top.addChild(Item(MarkdownLink({}, "/b"), "Page B"));
        top.addChild(Item(MarkdownLink({}, "/c"), "C"));
    }
};

/** Every link resolves to a page with an author and a date. */
struct PageResolver : public MarkdownParser::LinkResolver
{
    juce::String getContent(const MarkdownLink& l) override
    {
        // The author and modified lines are what the footer shows later. The text is the same for
        // unknown links, so a page opens even when the database doesn't list it.
        return "---\nkeywords: " + l.getUrl() + "\nsummary: s\nauthor: Ann\nmodified: 01.02.2026\n---\ntext\n";
    }
    // The resolver holds no state, so a new one serves as the clone and the parser argument can be
    // ignored.
    LinkResolver* clone(MarkdownParser*) const override { return new PageResolver(); }
    juce::Identifier getId() const override { return "PageResolver"; }
    int getPriority() const override { return 5; }
};

// Parser set up to end its pages with a footer. The holder may be null; pages still open through
// the resolver, but no next page can be found.
struct CountingParser : public MarkdownParser
{
    explicit CountingParser(MarkdownDatabaseHolder* h)
    {
        setDatabaseHolder(h);
        setCreateFooter(true);
        setLinkResolver(new PageResolver());
    }

    bool gotoLink(const MarkdownLink& link) override
    {
        // Recorded before the base class acts, so the list also holds links that fail to open.
        followed.add(link.getUrl());
        return MarkdownParser::gotoLink(link);
    }

    // Null when the last element is not a footer. With footers switched on even an empty page has
    // one element, so the index stays at 0 or above.
    Footer* footer() const { return dynamic_cast<Footer*>(getElement(getNumElements() - 1)); }

    juce::StringArray followed;
};

// Lets posted messages arrive: what a click sets off happens only while this loop runs.
void runMessageLoop()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
}

TEST(ContentFooterTest, TheNextPageFollowsTheRunOfTheCurrentPage)
{
    PagesHolder holder;
    auto& db = holder.getDatabase();
    EXPECT_EQ(db.getFlatItemList().size(), 5u) << "built on first request";

    // The headline "/a#part" follows "/a" in the list but belongs to the same page, so both lead
    // on to "/b". The last page and an unlisted one give an invalid link and an empty title.
    const struct
    {
        const char* current;
        const char* next;
        const char* title;
    } cases[] = {{"/", "/a", "A"},  {"/a", "/b", "Page B"}, {"/a#part", "/b", "Page B"},
                 {"/b", "/c", "C"}, {"/c", "", ""},         {"/missing", "", ""}};

    for (const auto& c : cases)
    {
        const auto links = db.getNeighbourLinks(MarkdownLink({}, c.current));
        EXPECT_EQ(links.current.getUrl(), MarkdownLink({}, c.current).getUrl());
        EXPECT_EQ(links.next.getUrl(), juce::String(c.next)) << c.current;
        EXPECT_EQ(links.next.isValid(), juce::String(c.next).isNotEmpty()) << c.current;
        EXPECT_EQ(links.nextTitle, juce::String(c.title)) << c.current;
        // The database has no discussion URL here, so this link stays invalid for all cases.
        EXPECT_FALSE(links.discussion.isValid());
    }
}

TEST(ContentFooterTest, EveryParseEndsWithOneFooterOfThePage)
{
    PagesHolder holder;
    CountingParser parser(&holder);
    parser.gotoLink(MarkdownLink({}, "/a"));

    ASSERT_NE(parser.footer(), nullptr);
    EXPECT_EQ(parser.footer()->getTextToCopy(), "Author: Ann\nModified: 01.02.2026");
    EXPECT_EQ(parser.footer()->getFooterText().getAttribute(0).colour, juce::Colour(0xff808080));
    EXPECT_EQ(parser.footer()->getTopMargin(), 30.0f);

    // font height 18 gives 144 at any width, with the row made at that size
    EXPECT_EQ(parser.footer()->getHeightForWidth(300.0f), 144.0f);
    auto* row = parser.footer()->getContent();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->getBounds(), juce::Rectangle<int>(0, 0, 300, 144));
    EXPECT_EQ(row->getNextLink().getUrl(), "/b");
    EXPECT_TRUE(row->getNextButton().isEnabled());
    // A second call returns the existing row and only changes its size.
    EXPECT_EQ(parser.footer()->createComponent(200), row) << "made once";
    EXPECT_EQ(row->getWidth(), 200);

    // an empty page gets its footer too, a page without a header empty values
    parser.setNewText("");
    EXPECT_EQ(parser.getNumElements(), 1);
    EXPECT_EQ(parser.footer()->getTextToCopy(), "Author: \nModified: ");

    MarkdownParser plain;
    plain.setNewText("text");
    EXPECT_EQ(dynamic_cast<Footer*>(plain.getElement(plain.getNumElements() - 1)), nullptr) << "only when asked";
}

TEST(ContentFooterTest, TheLastPageAndAParserWithoutDatabaseHaveNoNextPage)
{
    PagesHolder holder;
    CountingParser last(&holder);
    last.gotoLink(MarkdownLink({}, "/c"));
    // getContent() is null until the row is made, so this call has to come first.
    last.footer()->createComponent(300);
    EXPECT_FALSE(last.footer()->getContent()->getNextButton().isEnabled());
    EXPECT_TRUE(last.footer()->getContent()->getNextButton().isVisible());

    // The resolver still delivers the page, so there is a footer with a row; only the next link is
    // lacking.
    CountingParser alone(nullptr);
    alone.gotoLink(MarkdownLink({}, "/a"));
    alone.footer()->createComponent(300);
    EXPECT_FALSE(alone.footer()->getContent()->getNextButton().isEnabled());
}

TEST(ContentFooterTest, NextGoesToTheLinkLaterAndOnlyWhileTheParserLives)
{
    PagesHolder holder;
    auto parser = std::make_unique<CountingParser>(&holder);
    parser->gotoLink(MarkdownLink({}, "/a"));
    parser->footer()->createComponent(300);

    // JUCE's triggerClick() posts the click as a message, so nothing has been followed when it
    // returns.
    parser->footer()->getContent()->getNextButton().triggerClick();
    EXPECT_EQ(parser->followed, juce::StringArray({"/a"})) << "not inside the click";
    runMessageLoop();
    EXPECT_EQ(parser->followed, juce::StringArray({"/a", "/b"}));
    EXPECT_EQ(parser->getLastLink().getUrl(), "/b");
    EXPECT_EQ(parser->footer()->getContent(), nullptr) << "the new page has a new footer";

    parser->footer()->createComponent(300);
    parser->footer()->getContent()->getNextButton().triggerClick();
    // The parser goes while the click is still pending; the loop below then delivers whatever is
    // left.
    parser = nullptr;
    runMessageLoop(); // must not reach the deleted parser
}

TEST(ContentFooterTest, TheButtonSitsAtTheTopRightAndTheSeparatorBelowIt)
{
    struct Case
    {
        int width, height;
        float fontSize;
        int buttonHeight;
    };

    // The button is twice the font height, limited by the row: 18 gives 36, but only 20 in a row
    // 20 high, and 10 gives 20.
    const Case cases[] = {{400, 100, 18.0f, 36}, {400, 20, 18.0f, 20}, {60, 100, 10.0f, 20}};

    for (const auto& c : cases)
    {
        PagesHolder holder;
        CountingParser parser(&holder);
        auto style = parser.getStyle();
        style.fontSize = c.fontSize;
        parser.setStyle(style);
        parser.gotoLink(MarkdownLink({}, "/a"));

        auto* row = dynamic_cast<Content*>(parser.footer()->createComponent(c.width));
        // Replaces the height the row was made with, so that a row lower than the button wants to
        // be is covered too.
        row->setSize(c.width, c.height);

        const auto b = row->getNextButton().getBounds();
        EXPECT_EQ(b.getHeight(), c.buttonHeight);
        EXPECT_EQ(b.getY(), 0);
        EXPECT_EQ(b.getRight(), c.width) << "right edge on the row's edge";
        EXPECT_LE(b.getWidth(), c.width);
        // For the narrow case this means more than 59, and with the limit of 60 above, the button
        // fills the row's whole width.
        EXPECT_GT(b.getWidth(), (int)c.fontSize * 6 - 1);
    }

    PagesHolder holder;
    CountingParser parser(&holder);
    auto style = parser.getStyle();
    style.fontSize = 10.0f;
    style.textColour = juce::Colours::white;
    parser.setStyle(style);
    parser.gotoLink(MarkdownLink({}, "/c"));
    auto* row = parser.footer()->createComponent(100);
    row->setSize(100, 60);

    juce::Image img(juce::Image::ARGB, 100, 60, true);
    {
        juce::Graphics g(img);
        row->paint(g);
    }

    // a faint fill, a strip of 20, a gap of 10, then the two-pixel line
    EXPECT_NEAR(img.getPixelAt(50, 29).getAlpha(), 26, 2);
    EXPECT_NEAR(img.getPixelAt(50, 30).getAlpha(), 71, 3);
    EXPECT_NEAR(img.getPixelAt(0, 31).getAlpha(), 71, 3);
    EXPECT_NEAR(img.getPixelAt(50, 32).getAlpha(), 26, 2);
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

    // Case and a leading number don't matter to the lookup, while a full URL finds nothing. The
    // ids are read again after each lookup to show that it leaves them unchanged.
    for (const auto& c : cases)
    {
        EXPECT_EQ(!f.createPath(c.name).isEmpty(), c.hasIcon) << c.name;
        EXPECT_EQ(f.getIds(), juce::StringArray({"next", "discussion"})) << c.name;
    }
}

TEST(ContentFooterTest, HtmlLinksTheDiscussionAndTheNextPage)
{
    PagesHolder holder;
    CountingParser parser(&holder);
    parser.gotoLink(MarkdownLink({}, "/a"));

    // Without a discussion URL the link is still written, with an empty address. The next page
    // "/b" appears as "b", without its leading slash.
    const juce::String expected = "<div class=\"content-footer\"><span class=\"content-footer-left\">"
                                  "<a href=\"\">Join Discussion</a>\n</span>\n\n"
                                  "<span class=\"content-footer-right\">Next: <a href=\"b\">Page B</a>\n</span>\n\n"
                                  "<p class=\"content-footer-metadata\">Ann<br>01.02.2026<br></p>\n</div>\n";
    EXPECT_EQ(parser.footer()->generateHtml(), expected);

    holder.getDatabase().discussionUrl = "https://example.org/talk";
    CountingParser other(&holder);
    other.gotoLink(MarkdownLink({}, "/c"));
    EXPECT_TRUE(other.footer()->generateHtml().contains("<a href=\"https://example.org/talk\">Join Discussion</a>"));
    // "/c" is the last page: its anchor remains, with neither address nor title.
    EXPECT_TRUE(other.footer()->generateHtml().contains("Next: <a href=\"\"></a>"));
}

TEST(ContentFooterTest, TheRowIsDrawnBelowThePage)
{
    PagesHolder holder;
    SimpleMarkdownDisplay display;
    display.setSize(600, 400);
    auto& r = display.getRenderer();
    r.setDatabaseHolder(&holder);
    r.setCreateFooter(true);
    r.setLinkResolver(new PageResolver());
    r.gotoLink(MarkdownLink({}, "/a"));
    display.setText("---\nkeywords: A\nsummary: s\nauthor: Ann\nmodified: 01.02.2026\n---\n# Page A\n\nSome text.\n");

    // Headline and text add no child components, so the only child is the footer's row.
    ASSERT_EQ(display.getContent().getNumChildComponents(), 1);
    auto* row = dynamic_cast<Content*>(display.getContent().getChildComponent(0));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->getWidth(), display.getContent().getWidth());
    EXPECT_EQ(row->getHeight(), 144);
    EXPECT_EQ(row->getBottom(), display.getContent().getHeight()) << "the last element";

    const auto img = test::renderOnBlack(display, "markdown_footer.png");

    // the button's text is drawn in the text colour at the row's top right
    bool bright = false;

    // Covers the button's 36 rows, twice the font height of 18. The row's faint fill stays far
    // below a brightness of 0.8, so only the light text can pass.
    for (int y = row->getY(); y < row->getY() + 36; ++y)
        for (int x = 400; x < 600 - 13; ++x)
            bright = bright || img.getPixelAt(x, y).getBrightness() > 0.8f;

    EXPECT_TRUE(bright);
}

} // namespace
} // namespace runa

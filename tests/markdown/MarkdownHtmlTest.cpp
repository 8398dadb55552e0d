/*
 * Checks the HTML that parsed markdown elements write, from single fragments to a whole exported
 * page. Text runs through MarkdownParser with a fixed text measure, and the elements it yields are
 * then asked for their HTML. Links take two steps: the HTML first carries numbered placeholders
 * such as {LINK0}, which are then replaced by the links' paths. The large inputs catch writers
 * whose cost grows with the square of the input. The last test adds a page folder and a database,
 * since links there have to be resolved before the HTML is written.
 */
#include "MarkdownTestHelpers.h"
#include "markdown/DatabaseCrawler.h"
#include "markdown/MarkdownCodeComponentBase.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace runa
{
namespace
{

using Element = MarkdownParser::Element;

/** A documentation folder with the page "guide/setup" listed with its
    headline in the database. */
struct GuideHolder : public markdown_test::PageFolderHolder
{
    GuideHolder() : PageFolderHolder(test::uniqueTempFolder("html_docs"))
    {
        // Creating the file also creates the guide folder that the text is then written into.
        root.getChildFile("guide/setup.md").create();
        root.getChildFile("guide/setup.md").replaceWithText("# Setup\n## Install\n");

        auto& r = getDatabase().getRootItem();
        MarkdownDataBase::Item page(MarkdownLink(root, "/guide/setup"), "Setup");
        // The anchor has the form that headline ids take, lower case with dashes, so it matches
        // the "## Install" line of the page.
        page.addChild(MarkdownDataBase::Item(MarkdownLink(root, "/guide/setup#install"), "Install"));
        r.addChild(page);
    }

    ~GuideHolder() override { root.deleteRecursively(); }
};

juce::String htmlOf(const juce::String& page)
{
    // Joins the HTML of the elements in page order. The empty root handed to each one keeps local
    // links relative, and a page whose elements write nothing gives an empty string.
    MarkdownParser p(page, markdown_test::fixedMeasure);
    p.parse();
    EXPECT_TRUE(p.getParseResult().wasOk()) << page;

    juce::String html;

    for (int i = 0; i < p.getNumElements(); ++i)
        html << p.getElement(i)->generateHtmlWithLinks({});

    return html;
}

TEST(MarkdownHtmlTest, ElementsWriteTheirFragments)
{
    // An ampersand is escaped even where it already begins an entity, so "&amp;" becomes
    // "&amp;amp;". Local paths lose their leading slash while web addresses stay whole. An image
    // size in pixels is written as it is, and a factor turns into a percentage: 0.5 gives 50%.
    // Rulers and buttons have no HTML at all.
    const struct
    {
        const char* page;
        const char* html;
    } cases[] = {
        {"plain & <text> \"q\"", "<p>plain &amp; &lt;text&gt; &quot;q&quot;</p>\n"},
        {"\xc3\xa9 &amp; <\xe2\x82\xac>", "<p>\xc3\xa9 &amp;amp; &lt;\xe2\x82\xac&gt;</p>\n"},
        {"**bold** *it* `code`", "<p><b>bold</b>\n <i>it</i>\n <code>code</code>\n</p>\n"},
        {"see [one](/a) and [two](http://x.org/b)",
         "<p>see <a href=\"a\">one</a>\n and <a href=\"http://x.org/b\">two</a>\n</p>\n"},
        {"[a  \nb](/a)", "<p><a href=\"a\">a  <br>b</a>\n</p>\n"},
        {"[<a>  \n&](/a)", "<p><a href=\"a\">&lt;a&gt;  <br>&amp;</a>\n</p>\n"},
        {"## Two Words", "<h2 id=\"two-words\"><b>Two Words</b>\n</h2>\n"},
        {"- a\n- b", "<ul><li>a</li>\n<li>b</li>\n</ul>\n"},
        {"1. a\n2. [b](/b)", "<ol><li>a</li>\n<li><a href=\"b\">b</a>\n</li>\n</ol>\n"},
        {"> note", "<p class=\"comment\">note</p>\n"},
        {"```xml\n<a/>\n```", "<pre><code class=\"language-xml line-numbers\">&lt;a/&gt;</code></pre>\n"},
        {"```floating-tile\n{\"Type\": \"Keyboard\"}\n```", "<p><img src=\"\"></img>\n</p>\n"},
        {"![pic](/images/pic.png)", "<img src=\"images/pic.png\"></img>\n"},
        {"![pic](/images/pic.png:300px)", "<img style=\"max-width:300px;\" src=\"images/pic.png\"></img>\n"},
        {"![pic](/images/pic.png:0.5)", "<img style=\"max-width:50%;\" src=\"images/pic.png\"></img>\n"},
        {"| A | B |\n|---|---|\n| ![i](/images/i.png) | [x](/x) |",
         "<table><thead><td><b>A </b>\n</td>\n<td><b>B </b>\n</td>\n</thead>\n"
         "<tr><td><img src=\"images/i.png\"></img>\n</td>\n<td><a href=\"x\">x</a>\n </td>\n</tr>\n</table>\n"},
        {"---", ""},
        {"$[Go](/a)", ""},
    };

    // Both sides are decoded as UTF-8 because some cases hold characters outside ASCII.
    for (const auto& c : cases)
        EXPECT_EQ(htmlOf(juce::String::fromUTF8(c.page)), juce::String::fromUTF8(c.html)) << c.page;
}

/** The number of times a part occurs in a text. */
int countOf(const juce::String& text, const char* part)
{
    // A std::string is searched by byte offset, while reaching a position in a juce::String means
    // walking its characters from the start.
    const auto s = text.toStdString();
    int n = 0;

    // Moving on by one character would count overlapping finds, "aa" twice in "aaa", but the parts
    // searched for here cannot overlap themselves.
    for (auto at = s.find(part); at != std::string::npos; at = s.find(part, at + 1))
        ++n;

    return n;
}

TEST(MarkdownHtmlTest, LargeElementsAreWrittenInOnePass)
{
    // a writer that copies what it has written for each run, row or link
    // (each append to a toolkit string does), or cuts each run out of the
    // text from its start, does not finish these
    constexpr int n = 60000;

    const struct
    {
        const char* name;
        // Written once, then before, a running number and after are repeated. The first paragraph
        // run is "`c` [l](/p0) ", and the table needs its two header lines ahead of the rows.
        const char* head;
        const char* before;
        const char* after;
    } cases[] = {
        {"paragraph", "", "`c` [l](/p", ") "},
        {"list", "", "- `c` [l](/p", ")\n"},
        {"table", "| A |\n|---|\n", "| `c` [l](/p", ") |\n"},
    };

    for (const auto& c : cases)
    {
        // A stream, so that building the input does not itself suffer from the repeated copying
        // described above.
        juce::MemoryOutputStream page;
        page << c.head;

        for (int i = 0; i < n; ++i)
            page << c.before << i << c.after;

        // laid out first, as the export does: a table gathers its links then
        MarkdownParser parser(page.toString(), markdown_test::fixedMeasure);
        parser.parse();
        // All the repeated parts have to land in one element, or the case would measure many small
        // ones instead of a large one.
        ASSERT_EQ(parser.getNumElements(), 1) << c.name;
        auto* e = parser.getElement(0);
        e->getHeightForWidth(850.0f);
        const auto html = e->generateHtmlWithLinks({});
        EXPECT_EQ(countOf(html, "<code>c</code>\n"), n) << c.name;
        EXPECT_EQ(countOf(html, "<a href=\"p"), n) << c.name;
        EXPECT_EQ(countOf(html, "{LINK"), 0) << c.name;
        // The last number is 59999. Finding it with its closing tag shows that the final link got
        // its own path and not that of another.
        EXPECT_TRUE(html.contains("<a href=\"p" + juce::String(n - 1) + "\">l</a>")) << c.name;
    }

    // a path put in for a placeholder is not read again for placeholders
    MarkdownParser p("[a](http://x.org/{LINK1}) [b](/b)", markdown_test::fixedMeasure);
    p.parse();
    EXPECT_EQ(p.getElement(0)->generateHtmlWithLinks({}),
              "<p><a href=\"http://x.org/{LINK1}\">a</a>\n <a href=\"b\">b</a>\n</p>\n");

    // a page of many elements under a header of many CRLF lines
    const auto folder = test::uniqueTempFolder("html_page");
    const auto header = folder.getChildFile("header.html");
    ASSERT_TRUE(folder.createDirectory());
    juce::MemoryOutputStream headerText, paragraphs;

    for (int i = 0; i < n; ++i)
    {
        headerText << "<meta>\r\n";
        paragraphs << "p" << i << "\n\n";
    }

    // The null line ending writes the text unchanged, so the CRLF pairs reach the file and it is
    // the converter that has to deal with them.
    ASSERT_TRUE(header.replaceWithText(headerText.toString(), false, false, nullptr));
    MarkdownDataBase db;
    Markdown2HtmlConverter converter(db, paragraphs.toString());
    converter.setHeaderFile(header);
    const auto written = folder.getChildFile("page.html");
    ASSERT_TRUE(converter.writeToFile(written));
    const auto pageHtml = written.loadFileAsString();
    // As many lines as were written and no carriage return left: each CRLF became a single line
    // feed.
    EXPECT_EQ(countOf(pageHtml, "<meta>\n"), n);
    EXPECT_EQ(countOf(pageHtml, "\r"), 0);
    EXPECT_EQ(countOf(pageHtml, "<p>"), n);
    EXPECT_TRUE(pageHtml.contains("<p>p" + juce::String(n - 1) + "</p>\n"));
    folder.deleteRecursively();
}

TEST(MarkdownHtmlTest, CodeHtmlByLanguage)
{
    using C = MarkdownCodeComponentBase;
    EXPECT_EQ(C::createHtmlForCode(6, "<a/>"),
              "<pre><code class=\"language-xml line-numbers\">&lt;a/&gt;</code></pre>\n");
    EXPECT_EQ(C::createHtmlForCode(1, "x"), "<pre><code class=\"language-clike line-numbers\">x</code></pre>\n");

    // Languages without a name of their own in the HTML are written as javascript.
    for (int language : {0, 2, 7, 8})
        EXPECT_TRUE(C::createHtmlForCode(language, "x").contains("\"language-javascript line-numbers\"")) << language;

    // This kind of block writes an image in place of a listing, and its text does not appear.
    EXPECT_EQ(C::createHtmlForCodeBlock(5, "anything"), "<p><img src=\"\"></img>\n</p>\n");
}

TEST(MarkdownHtmlTest, LinksResolveThroughTheDatabaseBeforeTheExport)
{
    GuideHolder holder;
    MarkdownParser p({}, markdown_test::fixedMeasure);
    // The holder is set before the text, and it is declared before the parser so that it outlives
    // it. setNewText parses at once, which is why no call to parse follows.
    p.setDatabaseHolder(&holder);
    p.setNewText("[one](/guide/setup#install) and [two](https://x.org)");

    auto* e = p.getElement(0);
    EXPECT_TRUE(e->generateHtml().contains("href=\"{LINK0}\"")) << "placeholders before the links are known";
    // Turns the link into one of a known type. The page then exports with the extension html and
    // keeps its anchor, while the web link is left as it is.
    e->prepareLinksForHtmlExport({});
    EXPECT_EQ(e->getHyperLinks()[0].url.getType(), MarkdownLink::MarkdownFile);
    EXPECT_EQ(e->generateHtmlWithLinks(holder.root),
              "<p><a href=\"guide/setup.html#install\">one</a>\n and <a href=\"https://x.org\">two</a>\n</p>\n");

    // The good link stands before the bad one, so the test can tell how far the work got when the
    // error is thrown.
    p.setNewText("[fine](/guide/setup#install) [gone](/missing#x)");
    try
    {
        p.getElement(0)->prepareLinksForHtmlExport({});
        // Reached only if nothing was thrown. The error is a juce::String, so a handler for
        // std::exception would not catch it.
        FAIL() << "an unresolved link stops the export";
    }
    catch (const juce::String& error)
    {
        EXPECT_EQ(error, "Can't resolve link `/missing#x`");
    }

    // Links are resolved in order and not rolled back, so after a failure an element can hold a
    // mix of resolved and unresolved links.
    EXPECT_EQ(p.getElement(0)->getHyperLinks()[0].url.getType(), MarkdownLink::MarkdownFile)
        << "the links before the failing one stay resolved";
}

} // namespace
} // namespace runa

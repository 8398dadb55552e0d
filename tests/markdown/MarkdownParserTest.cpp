/*
 * Checks the path from page text to elements: setNewText parses the Markdown, splits off the
 * header, and leaves a list of elements or an error message. Tables of short pages give the
 * expected kinds, texts and errors, and most parsers get a fixed text measure so that no result
 * hangs on a font. Other tests cover link texts and the image providers, which are asked by
 * priority until one gives a picture, with a placeholder at the end. Two tests read pages of
 * millions of characters, which only finish in reasonable time if the work grows in step with the
 * length.
 */
#include "MarkdownTestHelpers.h"
#include "markdown/MarkdownRenderer.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

// Gives a blank picture of the asked width and a fixed height. A height of 0 means that it has
// none, so the next provider is asked.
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

    // The copy belongs to the parser passed in, not to the one this provider was made for.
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

    // Sorting puts 3 before the two 1s, which keep the order they were added in. The null pointer
    // at the end is ignored.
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
    // The placeholder takes the asked width and is 40 high. Had the second "high" been accepted,
    // its picture of height 5 would appear here.
    EXPECT_EQ(parser.getImage(link, 120.0f).getBounds(), juce::Rectangle<int>(0, 0, 120, 40));
    // Without a width there is no picture at all, not even the placeholder.
    EXPECT_FALSE(parser.getImage(link, 0.0f).isValid());

    // With priority 2 it comes after "high", which has no picture, and before the placeholder, so
    // it is the first with an answer.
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

    // The available width is 600: 50% gives 300, 800px is cut to 600 and 200 stays as it is.
    // Without a size the full width is kept, while a size that is no number gives 0.
    const Case cases[] = {
        {"/images/a.png:50%", 300.0f}, {"/images/a.png:800px", 600.0f}, {"/images/a.png:200", 200.0f},
        {"/images/a.png", 600.0f},     {"/images/a.png:word", 0.0f},
    };

    for (const auto& c : cases)
    {
        // The width is passed in as the room there is and overwritten with the result, so each
        // case has to start from 600 again.
        float w = 600.0f;
        MarkdownParser::getImageWidthFromLink(MarkdownLink({}, c.link), w);
        EXPECT_EQ(w, c.expected) << c.link;
    }

    const juce::Image wide(juce::Image::ARGB, 1000, 500, true);
    // Half as high as wide, the picture keeps its shape: 400 wide makes it 200 high.
    EXPECT_EQ(MarkdownParser::resizeImageToWidth(wide, 400.0f).getBounds(), juce::Rectangle<int>(0, 0, 400, 200));
    // Neither side goes below 10. Five wide would be 2.5 high, so both sides are raised and the
    // shape is lost.
    EXPECT_EQ(MarkdownParser::resizeImageToWidth(wide, 5.0f).getBounds(), juce::Rectangle<int>(0, 0, 10, 10));
    EXPECT_FALSE(MarkdownParser::resizeImageToWidth(wide, 0.0f).isValid());

    // Pictures are only made smaller: one of 300 stays at 300 although there is room for 400.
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

    // Paths become lower case with dashes, and brackets go. A leading number goes too, unless a
    // slash stands before it: "03 Intro (draft)" gives "/intro-draft" but "/03 Intro" gives
    // "/03-intro". Web links and bare anchors keep their text as written. A colon starts an extra
    // text only where it is no part of the address: ":50%" is split off while the port ":8080"
    // stays in the URL.
    const Case cases[] = {
        {"", MarkdownLink::Invalid, "", "", ""},
        {"/images/preview", MarkdownLink::UnresolvedFileOrFolder, "/images/preview", "", ""},
        {"Some Page#Part Two", MarkdownLink::UnresolvedFileOrFolder, "/some-page", "#part-two", ""},
        {"03 Intro (draft)", MarkdownLink::UnresolvedFileOrFolder, "/intro-draft", "", ""},
        {"/03 Intro", MarkdownLink::UnresolvedFileOrFolder, "/03-intro", "", ""},
        {"guide/", MarkdownLink::UnresolvedFileOrFolder, "/guide", "", ""},
        {"drawing.svg:50%", MarkdownLink::SVGImage, "/drawing.svg", "", "50%"},
        {"/images/icon_Warning:64px", MarkdownLink::Icon, "/images/icon_warning", "", "64px"},
        {"http://host:8080/page", MarkdownLink::WebContent, "http://host:8080/page", "", ""},
        {"https://host/pic.png:50%", MarkdownLink::WebContent, "https://host/pic.png", "", "50%"},
        {"#Install Steps", MarkdownLink::SimpleAnchor, "", "#Install Steps", ""},
        {"/images/Knob.PNG:50%", MarkdownLink::Image, "/images/knob.png", "", "50%"},
        {"/images/icon_play:24px", MarkdownLink::Icon, "/images/icon_play", "", "24px"},
        {"/x/logo.svg", MarkdownLink::SVGImage, "/x/logo.svg", "", ""},
        {"https://x.org/a b", MarkdownLink::WebContent, "https://x.org/a b", "", ""},
        {"#top", MarkdownLink::SimpleAnchor, "", "#top", ""},
    };

    for (const auto& c : cases)
    {
        // Without a root there is no folder to look in, so paths that are neither picture nor web
        // link stay unresolved.
        const MarkdownLink l({}, c.text);
        EXPECT_EQ(l.getType(), c.type) << c.text;
        EXPECT_EQ(l.getUrl(), c.url) << c.text;
        EXPECT_EQ(l.getAnchor(), c.anchor) << c.text;
        EXPECT_EQ(l.getExtraString(), c.extra) << c.text;
        // The text as it was written stays available beside the cleaned parts.
        EXPECT_EQ(l.getSourceText(), c.text);
    }
}

TEST(MarkdownParserTest, LinksUnderARootFindTheirPageOrFolder)
{
    const auto root = juce::File::createTempFile("docs");
    // createDirectory also makes the parents, so this creates the root too.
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

    // An ending ".md" in the link is dropped from the URL and found again in the file. For a
    // folder the resolved file is the folder itself, with or without a slash at the end of the
    // link.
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

TEST(MarkdownParserTest, ImageLinesTakeTheProvidersPicture)
{
    MarkdownRenderer r({}, markdown_test::fixedMeasure);
    r.setNewText("Text\n\n![preview](/images/preview.png)\n\nMore");
    ASSERT_EQ(markdown_test::kindsOf(r), "text image text");

    // The layout has to run before getLastHeight means anything; the value is kept for the
    // comparison with the taller picture below.
    const auto withPlaceholder = r.getHeightForWidth(200.0f);
    EXPECT_NEAR(r.getElement(1)->getLastHeight(), 40.0f, 0.01f) << "the base provider's placeholder";

    // one placeholder for all links of a width: a page of many pictures holds one
    MarkdownParser::ImageProvider base(&r);
    const auto first = base.getImage(MarkdownLink({}, "/a.png"), 200.0f);
    // Equal pixel data pointers prove that both links share one image and that no copy was made.
    EXPECT_EQ(base.getImage(MarkdownLink({}, "/b.png"), 200.0f).getPixelData(), first.getPixelData());
    // Another width gets its own placeholder and not the one kept for 200.
    EXPECT_EQ(base.getImage(MarkdownLink({}, "/a.png"), 100.0f).getWidth(), 100);

    r.setImageProvider(new FixedProvider(&r, "tall", 2, 90));
    // Setting the same text again builds the elements anew, so that they ask the provider just
    // added.
    r.setNewText(r.getText());
    // The picture grows from 40 to 90, so the page grows by 50.
    EXPECT_NEAR(r.getHeightForWidth(200.0f) - withPlaceholder, 50.0f, 0.01f);

    // a giant width from page text is bounded before a provider is asked
    struct Recorder : public FixedProvider
    {
        // Priority 5 puts it ahead of "tall" with 2. It notes the width it is asked for and gives
        // no picture, so the search goes on as if it were not there.
        Recorder(MarkdownParser* p, float& a) : FixedProvider(p, "rec", 5, 10), asked(a) {}
        juce::Image getImage(const MarkdownLink&, float width) override
        {
            asked = width;
            return {};
        }
        float& asked;
    };

    float asked = 0.0f;
    r.setImageProvider(new Recorder(&r, asked));
    r.getImage(MarkdownLink({}, "/images/x.png"), 1.0e9f);
    EXPECT_EQ(asked, MarkdownParser::maxImageWidth);
}

TEST(MarkdownParserTest, PagesGiveTheirElementsTextsAndErrors)
{
    using namespace markdown_test;

    // Kinds are joined by blanks and texts by "|", one entry for each element. A ruler has an
    // empty text, which leaves a bare "|" in the expected string.
    struct Case
    {
        const char* markdown;
        const char* kinds;
        const char* texts;
        const char* error; // empty: the parse is ok
    };

    // A single line feed becomes a blank, two blanks break the line, and an empty line starts a
    // new element. A number without a dot ends a list, as "2020 was good" does. Behind the code
    // fence "cpp" is read as the language and removed, but the unknown "diagram" stays as the
    // first line of the code. The first keyword of a header becomes a headline. After an error the
    // elements read so far are kept: "Before" remains although the table behind it fails.
    const Case cases[] = {
        {"", "", "", ""},
        {"Plain text", "text", "Plain text", ""},
        {"# Title\nBody", "headline text", "Title|Body", ""},
        {"##### Five", "headline", "Five", ""},
        {"#x", "headline", "x", ""},
        {"abc\ndef", "text", "abc def", ""},
        {"abc  \ndef", "text", "abc\ndef", ""},
        {"two  blanks", "text", "two\nblanks", ""},
        {"one\n\ntwo", "text text", "one|two", ""},
        {"some **bold** and `co*de|x` here", "text", "some bold and co*de|x here", ""},
        {"cell|rest", "text", "cellrest", ""},
        {"see [the page](/some/link) now", "text", "see the page now", ""},
        {"[not a link] (x)", "text", "[not a link] (x)", ""},
        {"[`code link`](x) and [Button: Go](y)", "text", "code link and Go", ""},
        {"escaped \\*\\* stars", "text", "escaped \\\\ stars", ""},
        {"---\n", "", "", ""},
        {"text\n\n---\n", "text ruler", "text|", ""},
        {"text\n***more\nafter", "text", "text more after", ""},
        {"***more\nafter", "ruler text", "|after", ""},
        {"- a\n- b\n- c", "bullets", "- a\n- b\n- c\n", ""},
        {"1. a\n2. b\n2020 was good", "enum text", "1. a\n2. b\n|2020 was good", ""},
        {"1. -dash\n2. #hash", "enum", "1. -dash\n2. #hash\n", ""},
        {"0 starts text", "text", "0 starts text", ""},
        {"> one\n> two", "comment comment", "one|two", ""},
        {"```cpp\nint x;\n```", "code", "int x;", ""},
        {"```diagram\nA->B\n```", "code", "diagram\nA->B", ""},
        {"```\nunclosed", "", "", "end tag ``` missing"},
        {"![pic](/images/a.png)", "image", "pic", ""},
        {"$[Install](setup)", "button", "Install", ""},
        {"| A | B |\n|---|:200|\n| 1 | 2 |", "table", "Table", ""},
        {"| A |\n", "", "", "Table lines needed"},
        {"| A |\n|-x-|\n| 1 |", "", "", "Table lines illegal text: -x-"},
        {"| A |\n|---|", "", "", "No table rows defined"},
        {"Before\n\n| A |", "text", "Before", "Table lines needed"},
        {"---\nkeywords: Intro\n- Second\n---\nBody", "headline text", "Intro|Body", ""},
        {"---\n- x\n---\n", "", "", "Error at YAML Header parsing: no item for list"},
        {"---\nkey: v\n-\n---\n", "", "", "Error at YAML Header parsing: no value"},
        {"--- \nkey: v\n---\n", "", "", "Line 1 - Error at '\nkey: v\n---\n': Expected: \n, Actual:  "},
        {"---\na: 1\n\nb: 2\n---\n", "", "", "Line 4 - Error at ': 2\n---\n': Expected: -, Actual: b"},
        {"windows\r\nline feeds", "text", "windows line feeds", ""},
    };

    for (const auto& c : cases)
    {
        // Each case gets its own parser, so an error or an open mark cannot reach the next one.
        MarkdownParser p({}, fixedMeasure);
        p.setNewText(juce::String::fromUTF8(c.markdown));
        EXPECT_EQ(kindsOf(p), juce::String(c.kinds)) << c.markdown;
        EXPECT_EQ(textsOf(p), juce::String::fromUTF8(c.texts)) << c.markdown;
        EXPECT_EQ(p.getParseResult().getErrorMessage(), juce::String::fromUTF8(c.error)) << c.markdown;
    }
}

TEST(MarkdownParserTest, WindowsLineEndsBecomeLineFeedsInOnePass)
{
    // a replace that copies the page at each line end takes an hour here
    constexpr int n = 1500000;
    // The stream grows in large steps; appending to a juce::String 1.5 million times would cost
    // the test more than the parsing it measures.
    juce::MemoryOutputStream lines;

    for (int i = 0; i < n; ++i)
        lines << "a\r\n";

    const auto text = lines.toString();
    MarkdownParser p(text, markdown_test::fixedMeasure);
    p.parse();
    ASSERT_EQ(p.getNumElements(), 1);
    // Each line gives an "a" and each line end a blank, except the last one, which is dropped:
    // 1500000 letters and 1499999 blanks.
    EXPECT_EQ(p.getElement(0)->getTextToCopy().length(), 2 * n - 1);

    // a page file, read as a link's content and through the file resolver
    const auto root = test::uniqueTempFolder("crlf_pages");
    ASSERT_TRUE(root.createDirectory());
    // The null pointer tells replaceWithText to write the line ends as they are, so the file
    // really holds "\r\n".
    ASSERT_TRUE(root.getChildFile("page.md").replaceWithText(text, false, false, nullptr));
    const MarkdownLink link(root, "/page");
    MarkdownParser::FileLinkResolver resolver(root);

    for (const auto& read : {link.toString(MarkdownLink::Format::FileContent), resolver.getContent(link)})
    {
        // Unlike the parsed element, the file's text keeps its last line feed, so it is exactly
        // two characters for each line.
        EXPECT_EQ(read.length(), 2 * n);
        EXPECT_FALSE(read.containsChar('\r'));
    }

    root.deleteRecursively();
}

TEST(MarkdownParserTest, LongMarksAndManyPicturesAreReadInOnePass)
{
    // a reader that appends to a toolkit string one character at a time, or
    // copies the rest of the page for each picture, takes an hour here
    using namespace markdown_test;
    constexpr int n = 4000000;
    const auto x = juce::String::repeatedString("x", n);
    juce::MemoryOutputStream pictures, cells;

    // This makes 200000 pictures, once as lines of their own and once as table rows.
    for (int i = 0; i < n / 20; ++i)
    {
        pictures << "![p](/p.png)\n";
        cells << "| ![p](/p.png) |\n";
    }

    // The length is that of the text a reader would copy, not of the source. The link with an
    // address of four million characters gives the single letter "a", while the code block and the
    // button give the whole long text.
    const struct
    {
        const char* name;
        juce::String page;
        const char* kinds;
        int textLength; // of the first element
    } cases[] = {
        {"link", "[a](/" + x + ")", "text", 1},
        {"code block", "```\n" + x + "\n```", "code", n},
        {"button", "$[" + x + "](y)", "button", n},
        {"headline icon", "# ![i](" + x + ") T", "headline", 2},
        {"pictures", pictures.toString(), nullptr, 1},
        {"picture cells", "| A |\n|---|\n" + cells.toString(), "table", 5},
    };

    for (const auto& c : cases)
    {
        MarkdownParser p(c.page, fixedMeasure);
        p.parse();
        EXPECT_TRUE(p.getParseResult().wasOk()) << c.name;
        // The next line reads the first element, so the test has to stop here if there is none.
        ASSERT_GT(p.getNumElements(), 0) << c.name;
        EXPECT_EQ(p.getElement(0)->getTextToCopy().length(), c.textLength) << c.name;

        // For the 200000 pictures a count replaces the list of kinds, which would be far too long
        // to write out.
        if (c.kinds != nullptr)
            EXPECT_EQ(kindsOf(p), c.kinds) << c.name;
        else
            EXPECT_EQ(p.getNumElements(), n / 20) << c.name;
    }
}

TEST(MarkdownParserTest, InlineMarksLinksAndTableValues)
{
    using namespace markdown_test;
    // One parser reads all the pages below, so anything left over from one page would show up in
    // the next.
    MarkdownParser p({}, fixedMeasure);

    // an unclosed bold mark carries over the lines of a block, never into the next page
    p.setNewText("**open\nsecond line");
    // The reference points into the parser's own element, so it is used up before the next
    // setNewText builds new ones.
    const auto& open = dynamic_cast<MarkdownParser::TextBlock*>(p.getElement(0))->getContent();
    EXPECT_TRUE(open.getAttribute(open.getNumAttributes() - 1).font.isBold());

    p.setNewText("a **b** c");
    const auto& fresh = dynamic_cast<MarkdownParser::TextBlock*>(p.getElement(0))->getContent();
    // Three runs are expected, "a ", "b" and " c", with the middle one bold. A bold state left
    // from the page before would turn this round.
    ASSERT_EQ(fresh.getNumAttributes(), 3);
    EXPECT_TRUE(fresh.getAttribute(1).font.isBold());

    // after a link inside bold text the font is bold again
    p.setNewText("**bold [l](x) still**");
    const auto& runs = dynamic_cast<MarkdownParser::TextBlock*>(p.getElement(0))->getContent();
    // The last run is the text behind the link, which has to return to the font from before it and
    // not to the plain one.
    EXPECT_TRUE(runs.getAttribute(runs.getNumAttributes() - 1).font.isBold());

    // link spans: ranges, targets, web ports
    p.setNewText("a [one](/first) b [two](http://host:8080/page)");
    const auto& links = p.getElement(0)->getHyperLinks();
    ASSERT_EQ(links.size(), 2);
    // Ranges count in the shown text "a one b two", without the marks, and the end is not
    // included: "one" covers 2 to 5.
    EXPECT_EQ(links[0].urlRange, juce::Range<int>(2, 5));
    EXPECT_EQ(links[0].url.getUrl(), "/first");
    EXPECT_EQ(links[1].displayString, "two");
    EXPECT_EQ(links[1].url.getType(), MarkdownLink::WebContent);
    EXPECT_EQ(links[1].url.getUrl(), "http://host:8080/page");
    EXPECT_TRUE(p.containsAnyLinks());

    // table column values and cells
    struct TableCase
    {
        const char* markdown;
        juce::Array<int> widths;
        int headerCells, rows, cellsInFirstRow;
    };

    // Three dashes give 3, while a colon marks a width of its own as 100000 plus the number:
    // ":200" gives 100200 and ":---" gives 100000. The number is held at 1000000, so the long one
    // ends at 1100000 and cannot overflow. A table may start with its line of dashes and then has
    // no header cells, and a row may have more cells than there are columns.
    const TableCase tables[] = {
        {"| A | B |\n|---|:200|\n| 1 | 2 |", {3, 100200}, 2, 1, 2},
        {"| A |\n|:---|\n| 1 |", {100000}, 1, 1, 1},
        {"|---|:200|\n| 1 | 2 |", {3, 100200}, 0, 1, 2},
        {"|:200|\n|a|b|", {100200}, 0, 1, 2},
        {"| A |\n|:99999999999999|\n| 1 |", {1100000}, 1, 1, 1},
    };

    for (const auto& t : tables)
    {
        p.setNewText(t.markdown);
        ASSERT_TRUE(p.getParseResult().wasOk()) << t.markdown << p.getParseResult().getErrorMessage();
        auto* table = dynamic_cast<MarkdownParser::MarkdownTable*>(p.getElement(0));
        ASSERT_NE(table, nullptr) << t.markdown;
        juce::Array<int> widths;

        for (const auto& c : table->getRows()[0].cells)
            widths.add(c.widthValue);

        EXPECT_EQ((int)table->getHeaders().cells.size(), t.headerCells) << t.markdown;
        EXPECT_EQ((int)table->getRows().size(), t.rows) << t.markdown;
        EXPECT_EQ((int)table->getRows()[0].cells.size(), t.cellsInFirstRow) << t.markdown;
        EXPECT_EQ(widths[0], t.widths[0]) << t.markdown;
    }

    // languages of code blocks
    const char* languages[] = {"x",   "cpp",     "javascript",   "!javascript", "!!javascript", "floating-tile",
                               "xml", "snippet", "scriptcontent"};

    // The position in the list is the expected syntax value, so the names have to stay in the
    // order of those values. The first one is an unknown language and gives 0. A new name needs a
    // higher limit in this loop as well.
    for (int i = 0; i < 9; ++i)
    {
        p.setNewText(juce::String("```") + languages[i] + "\nbody\n```");
        auto* code = dynamic_cast<MarkdownParser::CodeBlock*>(p.getElement(0));
        ASSERT_NE(code, nullptr);
        EXPECT_EQ(code->getSyntax(), i) << languages[i];
    }

    // header values and the current text without it
    p.setNewText("---\nkeywords: Intro\n- Second\nsummary: S\n---\nBody\n---\nAfter");
    // A line with a dash adds a value to the key above it, so "keywords" holds two.
    EXPECT_EQ(p.getHeader().getValues("keywords"), juce::StringArray("Intro", "Second"));
    EXPECT_EQ(p.getHeader().getFirstValue("summary"), "S");
    // The cut falls at the later line of dashes here, so "Body" goes together with the header.
    EXPECT_EQ(p.getCurrentText(false), "After");
}

} // namespace runa

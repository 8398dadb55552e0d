#include "MarkdownTestHelpers.h"
#include "markdown/MarkdownCodeComponentBase.h"
#include "markdown/MarkdownParserTokeniser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace runa
{
namespace
{

using namespace markdown_test;

juce::AttributedString block(const juce::String& text, const juce::Font& f)
{
    juce::AttributedString a;
    a.append(text, f, juce::Colours::white);
    return a;
}

TEST(MarkdownTextLayoutTest, WrapsAtBlanksAndKeepsLinkAndCodeRunsApart)
{
    const juce::Font font(20.0f);
    EXPECT_EQ(MarkdownTextLayout(block("abc def", font), 0.0f, fixedMeasure).getHeight(), 0.0f);

    // "abc" fits, "def" goes to a line 1.5 font heights lower at x = 2
    MarkdownTextLayout wrapped(block("abc def", font), 50.0f, fixedMeasure);
    ASSERT_EQ(wrapped.normalText.getNumGlyphs(), 7);
    const auto& d = wrapped.normalText.getGlyph(4);
    EXPECT_FLOAT_EQ(d.getBaselineY(), 30.0f);
    EXPECT_FLOAT_EQ(d.getLeft(), 2.0f);
    EXPECT_FLOAT_EQ(wrapped.getHeight(), 50.0f);

    // a newline always breaks and makes no glyph; a long word stays whole
    MarkdownTextLayout lines(block("a\nb", font), 500.0f, fixedMeasure);
    EXPECT_EQ(lines.normalText.getNumGlyphs(), 2);
    EXPECT_FLOAT_EQ(lines.normalText.getGlyph(1).getBaselineY(), 30.0f);
    MarkdownTextLayout longWord(block("abcdefghij", font), 30.0f, fixedMeasure);
    EXPECT_FLOAT_EQ(longWord.getHeight(), 20.0f);

    // links and code: their own arrangements, boxes and character ranges
    juce::AttributedString mixed;
    mixed.append("see ", font, juce::Colours::white);
    mixed.append("one", font.withStyle(juce::Font::underlined), juce::Colours::white);
    mixed.append(" and ", font, juce::Colours::white);
    mixed.append("two", font.withStyle(juce::Font::underlined), juce::Colours::white);
    mixed.append(" x", MarkdownParser::getCodeFont(20.0f), juce::Colours::white);

    MarkdownTextLayout l(mixed, 1000.0f, fixedMeasure);
    ASSERT_EQ(l.linkTexts.size(), 2u);
    ASSERT_EQ(l.linkAreas.size(), 2u);
    EXPECT_EQ(l.linkAreas[0].range, juce::Range<int>(4, 7));
    EXPECT_EQ(l.linkAreas[1].range, juce::Range<int>(12, 15));
    EXPECT_EQ(l.codeText.getNumGlyphs(), 2);
    EXPECT_FLOAT_EQ(l.codeBoxes.getBounds().getX(), l.codeText.getGlyph(0).getLeft() - 2.0f);

    juce::Array<MarkdownParser::LinkSpan> spans;
    spans.add({true, {}, {}, {}, "one", {4, 7}});
    spans.add({true, {}, {}, {}, "two", {12, 15}});
    l.updateLinkSpanAreas(spans, 100.0f);
    EXPECT_FLOAT_EQ(spans[0].area.getY(), l.linkAreas[0].area.getY() + 100.0f);
    EXPECT_LT(spans[0].area.getRight(), spans[1].area.getX());
}

/** The text of a one-paragraph page at font size 20: n links, code spans
    and code links between words. */
juce::AttributedString paragraphOf(int numLinks, int numCode, int numCodeLinks)
{
    juce::MemoryOutputStream page;

    for (int i = 0; i < std::max({numLinks, numCode, numCodeLinks}); ++i)
    {
        if (i < numLinks)
            page << "link [here](/a) ";

        if (i < numCode)
            page << "call `getValue` ";

        if (i < numCodeLinks)
            page << "see [`get`](/b) ";
    }

    MarkdownParser p({}, fixedMeasure);
    auto style = p.getStyle();
    style.fontSize = 20.0f;
    p.setStyle(style);
    p.setNewText(page.toString());
    auto* block = dynamic_cast<MarkdownParser::TextBlock*>(p.getElement(0));
    return block != nullptr ? block->getContent() : juce::AttributedString();
}

/** The software renderer, counting the rectangles each list fill hands it. */
struct CountingRenderer : public juce::LowLevelGraphicsSoftwareRenderer
{
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    void fillRectList(const juce::RectangleList<float>& list) override
    {
        listSizes.push_back(list.getNumRectangles());
        juce::LowLevelGraphicsSoftwareRenderer::fillRectList(list);
    }

    std::vector<int> listSizes;
};

TEST(MarkdownTextLayoutTest, DrawsOnlyTheBoxesInTheClipInShortLists)
{
    // a block of 3,000 links and 100 code spans, about 400 lines at 800 pixels
    MarkdownTextLayout l(paragraphOf(3000, 100, 0), 800.0f, fixedMeasure);
    l.style.codeBackgroundColour = juce::Colours::red;
    ASSERT_EQ(l.linkBoxes.getNumRectangles(), 3000);
    ASSERT_EQ(l.codeBoxes.getNumRectangles(), 100);

    juce::Image img(juce::Image::ARGB, 800, 100, true);
    CountingRenderer renderer(img);
    juce::Graphics g(renderer);
    l.addYOffset(30.0f);
    l.draw(g);

    const juce::Rectangle<float> clip(0.0f, 0.0f, 800.0f, 100.0f);
    int inClip = 0, handedOver = 0;

    for (const auto* boxes : {&l.codeBoxes, &l.linkBoxes})
        for (const auto& b : *boxes)
            inClip += b.intersects(clip) ? 1 : 0;

    for (const auto n : renderer.listSizes)
    {
        EXPECT_LE(n, 32);
        handedOver += n;
    }

    EXPECT_EQ(handedOver, inClip);
    EXPECT_LT(inClip, 200);

    // the boxes still fill the clip: the first code box is red before its first glyph
    const auto first = l.codeBoxes.getRectangle(0);
    EXPECT_EQ(img.getPixelAt((int)first.getX() + 1, (int)first.getCentreY()).getRed(), 255);
}

TEST(MarkdownTextLayoutTest, LongWordsDrawOnlyWhatMeetsTheClip)
{
    // a word of a million characters reaches 10^7 pixels, past what the
    // renderer's int arithmetic (256 steps a pixel) holds
    const auto word = juce::String::repeatedString("x", 1000000);
    const juce::Font font(20.0f);

    for (const auto& wordFont : {font, MarkdownParser::getCodeFont(20.0f), font.withStyle(juce::Font::underlined)})
    {
        juce::AttributedString a;
        a.append("a ", font, juce::Colours::white);
        a.append(word, wordFont, juce::Colours::white);
        MarkdownTextLayout l(a, 300.0f, fixedMeasure);
        l.style.textColour = l.style.codeColour = l.style.linkColour = juce::Colours::white;
        l.addYOffset(30.0f);

        juce::Image img(juce::Image::ARGB, 100, 100, true);
        juce::Graphics g(img);
        l.draw(g);

        // the word on the second line, its baseline at 60, drawn where it meets the image
        int drawn = 0;

        for (int x = 0; x < 100; ++x)
            for (int y = 45; y < 65; ++y)
                drawn += img.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;

        EXPECT_GT(drawn, 100) << wordFont.getTypefaceName();
    }
}

// a mark drawn on itself again and again shows as it does after a few times,
// so the layout draws only a few (the marks bench times a letter under two
// million, which took over a second at every repaint)
TEST(MarkdownTextLayoutTest, MarksStackedOnOneLetterDrawAsAFewDo)
{
    auto picture = [](int numMarks)
    {
        juce::AttributedString a;
        a.append("a b" + juce::String::repeatedString(juce::CharPointer_UTF8("\xcc\x81"), numMarks), juce::Font(20.0f),
                 juce::Colours::white);
        MarkdownTextLayout l(a, 300.0f, {});
        l.style.textColour = juce::Colours::white;
        l.addYOffset(10.0f);
        juce::Image img(juce::Image::ARGB, 100, 60, true);
        juce::Graphics g(img);
        l.draw(g);
        return img;
    };

    const auto few = picture(8);
    const auto many = picture(1000000);
    int differ = 0, drawn = 0;

    for (int x = 0; x < few.getWidth(); ++x)
        for (int y = 0; y < few.getHeight(); ++y)
        {
            drawn += few.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
            differ += few.getPixelAt(x, y) != many.getPixelAt(x, y) ? 1 : 0;
        }

    EXPECT_GT(drawn, 20);
    EXPECT_EQ(differ, 0);
}

TEST(MarkdownTextLayoutTest, LargeBlocksGetOneBoxPerRunAndLine)
{
    // a reader that compares runs or boxes pair by pair, or looks each link
    // span up from the start, does not finish these pages
    struct Case
    {
        const char* name;
        int links, code, codeLinks;
    };

    const Case cases[] = {{"code spans", 0, 20000, 0}, {"links", 100000, 0, 0}, {"code links", 0, 0, 20000}};

    for (const auto& c : cases)
    {
        const auto block = paragraphOf(c.links, c.code, c.codeLinks);
        MarkdownTextLayout l(block, 800.0f, fixedMeasure);
        const auto numLinks = c.links + c.codeLinks;

        EXPECT_EQ(l.codeBoxes.getNumRectangles(), c.code + c.codeLinks) << c.name;
        EXPECT_EQ(l.linkBoxes.getNumRectangles(), numLinks) << c.name;
        ASSERT_EQ((int)l.linkAreas.size(), numLinks) << c.name;

        // each code word's box reaches 2 pixels past its glyphs, one font height tall
        if (c.code > 0)
        {
            const auto box = l.codeBoxes.getRectangle(c.code - 1);
            const auto& last = l.codeText.getGlyph(l.codeText.getNumGlyphs() - 1);
            EXPECT_FLOAT_EQ(box.getRight(), last.getRight() + 2.0f) << c.name;
            EXPECT_FLOAT_EQ(box.getWidth(), 8.0f * 10.0f + 4.0f) << c.name;
            EXPECT_FLOAT_EQ(box.getHeight(), 20.0f) << c.name;
        }

        std::vector<MarkdownParser::LinkSpan> spans;

        for (const auto& a : l.linkAreas)
            spans.push_back({true, {}, {}, {}, {}, a.range});

        l.updateLinkSpanAreas(spans, 10.0f);

        if (numLinks > 0)
        {
            EXPECT_EQ(spans.back().area, l.linkAreas.back().area.translated(0.0f, 10.0f)) << c.name;
        }
    }

    // a code word broken over two lines: a box on each
    juce::AttributedString broken;
    broken.append("aaaa", juce::Font(20.0f), juce::Colours::white);
    broken.append("bb cc", MarkdownParser::getCodeFont(20.0f), juce::Colours::white);
    MarkdownTextLayout twoLines(broken, 80.0f, fixedMeasure);
    ASSERT_EQ(twoLines.codeBoxes.getNumRectangles(), 2);
    EXPECT_FLOAT_EQ(twoLines.codeBoxes.getRectangle(1).getY() - twoLines.codeBoxes.getRectangle(0).getY(), 30.0f);
}

TEST(MarkdownTextLayoutTest, EachWordAndCharacterIsMeasuredOncePerFont)
{
    // the width callable is the toolkit's font measure in a page: asked for
    // each word where it starts, it cost more than the rest of the layout
    juce::StringArray asked;
    const auto counting = [&asked](const juce::Font& f, const juce::String& s)
    {
        asked.add(s);
        return fixedMeasure(f, s);
    };

    const auto block = paragraphOf(0, 2000, 0);
    MarkdownTextLayout l(block, 300.0f, counting);
    ASSERT_EQ(l.codeText.getNumGlyphs(), 2000 * 8);
    EXPECT_GT(l.getHeight(), 2000.0f / 4.0f * 30.0f) << "wrapped over many lines";

    // "call" and its letters and blank in the text font, "getValue" and its letters in the code font
    asked.sort(true);
    EXPECT_EQ(asked.joinIntoString(","), " ,a,a,c,call,e,g,getValue,l,l,t,u,V");
}

TEST(MarkdownElementTest, SizesFollowTheirRules)
{
    MarkdownParser p({}, fixedMeasure);
    auto style = p.getStyle();
    style.fontSize = 20.0f;
    p.setStyle(style);

    // three one-line items of 20: 8 * 2 + 3 * (10 + 20)
    p.setNewText("- a\n- b\n- c");
    auto* list = p.getElement(0);
    EXPECT_FLOAT_EQ(list->getHeightForWidth(400.0f), 106.0f);
    EXPECT_FLOAT_EQ(list->getHeightForWidth(400.0f), 106.0f);

    // headline margins: the first one has no extra 20
    p.setStyle(MarkdownStyle());
    p.setNewText("# One\n# Two");
    EXPECT_NEAR(p.getElement(0)->getTopMargin(), 18.0f / 17.0f * 15.0f + 15.0f, 0.001f);
    EXPECT_NEAR(p.getElement(1)->getTopMargin(), 18.0f / 17.0f * 15.0f + 35.0f, 0.001f);
    EXPECT_EQ(dynamic_cast<MarkdownParser::Headline*>(p.getElement(1))->getAnchorURL(), "#two");

    // a comment at font size 17 has the margin 12
    style.fontSize = 17.0f;
    p.setStyle(style);
    p.setNewText("> note");
    auto* comment = p.getElement(0);
    EXPECT_FLOAT_EQ(comment->getTopMargin(), 12.0f);
    // the layout sits below the margins, which its height includes
    const auto descent = p.getStyle().f.withHeight(17.0f).getDescent();
    EXPECT_NEAR(comment->getHeightForWidth(400.0f), 24.0f + descent + 36.0f, 0.01f);

    // the ruler and buttons
    p.setNewText("***\n$[Install](setup)");
    EXPECT_FLOAT_EQ(p.getElement(0)->getHeightForWidth(123.0f), 22.0f);
    auto* button = p.getElement(1)->createComponent(500);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getWidth(), 200);
    EXPECT_EQ(p.getElement(1)->createComponent(120)->getWidth(), 120);
}

TEST(MarkdownElementTest, LargeListsAndTablesAreMeasuredOnceAndDrawnInTheirArea)
{
    // the rows of a list or table share their measures: each word and
    // character is asked of the width callable once, not once per row (or
    // per block of a page)
    int asked = 0;
    const auto counting = [&asked](const juce::Font& f, const juce::String& s)
    {
        ++asked;
        return fixedMeasure(f, s);
    };

    constexpr int n = 2000;
    juce::MemoryOutputStream list, table;
    table << "| A | B |\n|---|---|\n";

    for (int i = 0; i < n; ++i)
    {
        list << "- `getValue` call\n";
        table << "| `getValue` | call |\n";
    }

    for (const auto* page : {&list, &table})
    {
        MarkdownParser p(page->toString(), counting);
        p.parse();
        ASSERT_EQ(p.getNumElements(), 1);
        asked = 0;
        p.getElement(0)->getHeightForWidth(400.0f);
        EXPECT_LT(asked, 40) << "asked " << asked << " times for " << n << " rows";
    }

    // so do the blocks of a page: headings, paragraphs, notes, lists and tables
    juce::MemoryOutputStream blocks;

    for (int i = 0; i < n / 4; ++i)
        blocks << "## Some `getValue` call\n\nSome `getValue` call\n\n> Some call\n\n- Some call\n\n| A |\n|---|\n| "
                  "call |\n\n";

    MarkdownRenderer r(blocks.toString(), counting);
    r.parse();
    ASSERT_GE(r.getNumElements(), 5 * n / 4);
    asked = 0;
    r.getHeightForWidth(400.0f);
    EXPECT_LT(asked, 100) << "asked " << asked << " times for " << r.getNumElements() << " blocks";

    // a list's text to copy is written once, however many rows
    juce::MemoryOutputStream longList;

    for (int i = 0; i < 200000; ++i)
        longList << "- getValue\n";

    MarkdownParser big(longList.toString(), fixedMeasure);
    big.parse();
    EXPECT_EQ(big.getElement(0)->getTextToCopy().length(), 200000 * 11);

    // rows that do not fit the area given are not drawn over its bottom edge:
    // drawn into the height of one row, four rows look like that one row
    const auto drawn = [](const char* page, float areaHeight)
    {
        MarkdownParser p(page, fixedMeasure);
        p.parse();
        auto* e = p.getElement(0);
        const auto height = e->getHeightForWidth(200.0f);
        juce::Image img(juce::Image::ARGB, 200, 200, true);
        juce::Graphics g(img);
        e->draw(g, {0.0f, 0.0f, 200.0f, areaHeight > 0.0f ? areaHeight : height});
        return std::make_pair(img, height);
    };

    for (const auto& [one, four] : {std::pair<const char*, const char*>{"- a", "- a\n- b\n- c\n- d"},
                                    {"| A |\n|---|\n| a |", "| A |\n|---|\n| a |\n| b |\n| c |"}})
    {
        const auto [oneImage, oneHeight] = drawn(one, 0.0f);
        const auto fourImage = drawn(four, oneHeight).first;
        int differing = 0;

        for (int x = 0; x < 200; ++x)
            for (int y = 0; y < 200; ++y)
                differing += oneImage.getPixelAt(x, y) != fourImage.getPixelAt(x, y) ? 1 : 0;

        EXPECT_EQ(differing, 0) << four;
    }
}

TEST(MarkdownElementTest, AnActionButtonIsMadeOnceAndShowsItsText)
{
    MarkdownParser p({}, fixedMeasure);
    p.setNewText("$[Open the settings](settings)");
    auto* e = dynamic_cast<MarkdownParser::ActionButton*>(p.getElement(0));
    ASSERT_NE(e, nullptr);

    const auto& style = p.getStyle();
    const auto height = (int)style.f.withHeight(style.fontSize).getHeight() + 20;
    EXPECT_FLOAT_EQ(e->getTopMargin(), 20.0f);
    EXPECT_FLOAT_EQ(e->getHeightForWidth(150.0f), (float)height);
    EXPECT_EQ(e->getTextToCopy(), "Open the settings");

    auto* button = dynamic_cast<juce::TextButton*>(e->createComponent(150));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getBounds(), juce::Rectangle<int>(0, 0, 150, height));
    EXPECT_EQ(button->getButtonText(), "Open the settings");
    EXPECT_EQ(e->createComponent(150), button) << "later layouts keep the button";

    // drawn over the page: the text in the text colour, centred
    juce::Image image(juce::Image::ARGB, 300, height * 2, true);
    {
        juce::Graphics g(image);
        g.fillAll(style.backgroundColour);
        g.addTransform(juce::AffineTransform::scale(2.0f));
        button->paintEntireComponent(g, false);
    }

    const auto png = juce::File::getCurrentWorkingDirectory().getChildFile("markdown-action-button.png");
    png.deleteFile();
    juce::FileOutputStream out(png);
    juce::PNGImageFormat().writeImageToStream(image, out);

    float brightest = 0.0f;
    int leftmost = image.getWidth();

    for (int x = 0; x < image.getWidth(); ++x)
        if (const auto b = image.getPixelAt(x, height).getBrightness(); b > 0.8f)
        {
            brightest = juce::jmax(brightest, b);
            leftmost = juce::jmin(leftmost, x);
        }

    EXPECT_GT(brightest, 0.8f) << "the text is drawn";
    EXPECT_GT(leftmost, 10) << "and centred";
}

TEST(MarkdownElementTest, TableColumnsShareTheWidth)
{
    struct Case
    {
        const char* separator;
        float width;
        std::vector<float> expected;
    };

    const Case cases[] = {
        {"|---|:200|", 600.0f, {600.0f, 200.0f}},
        {"|-|---|", 400.0f, {100.0f, 300.0f}},
        {"|:150|--|", 400.0f, {150.0f, 400.0f}},
        {"|:9000|", 300.0f, {300.0f}},
    };

    for (const auto& c : cases)
    {
        MarkdownParser p({}, fixedMeasure);
        p.setNewText(juce::String("| A | B |\n") + c.separator + "\n| 1 | 2 |");
        auto* table = dynamic_cast<MarkdownParser::MarkdownTable*>(p.getElement(0));
        ASSERT_NE(table, nullptr) << c.separator;
        table->getHeightForWidth(c.width);

        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_FLOAT_EQ(table->getRows()[0].cells[i].area.getWidth(), c.expected[i]) << c.separator << " " << i;
    }
}

struct SizedProvider : public MarkdownParser::ImageProvider
{
    using ImageProvider::ImageProvider;
    int getPriority() const override { return 10; }
    juce::Identifier getId() const override { return "Sized"; }
    juce::Image getImage(const MarkdownLink&, float) override { return juce::Image(juce::Image::ARGB, 80, 60, true); }
};

TEST(MarkdownElementTest, ImagesAndCodeBlocks)
{
    MarkdownParser p({}, fixedMeasure);
    p.setImageProvider(new SizedProvider(&p));
    p.setNewText("![a](/images/a.gif)\n![b](/images/b.png)");

    auto* gif = p.getElement(0);
    auto* png = p.getElement(1);
    EXPECT_FLOAT_EQ(gif->getHeightForWidth(300.0f), 110.0f);
    EXPECT_FLOAT_EQ(png->getHeightForWidth(300.0f), 60.0f);
    ASSERT_NE(gif->createComponent(300), nullptr);
    EXPECT_GE(gif->createComponent(300)->getHeight(), 50);
    EXPECT_EQ(png->createComponent(300), nullptr);
    EXPECT_EQ(p.getImageLinks().size(), 2);

    // 21 lines start collapsed at two line heights, the button centred
    juce::StringArray lines;

    for (int i = 0; i < 21; ++i)
        lines.add("int line" + juce::String(i) + ";");

    p.setNewText("```cpp\n" + lines.joinIntoString("\n") + "\n```");
    auto* block = p.getElement(0);
    const auto height = block->getHeightForWidth(600.0f);
    auto* code = dynamic_cast<MarkdownCodeComponentBase*>(block->createComponent(600));
    ASSERT_NE(code, nullptr);
    const auto lineHeight = code->getEditor().getLineHeight();
    EXPECT_TRUE(code->isCollapsed());
    EXPECT_EQ(code->getHeight(), 2 * lineHeight);
    EXPECT_FLOAT_EQ(height, (float)(2 * lineHeight) + 20.0f);
    const auto& b = code->getExpandButton();
    EXPECT_EQ(b.getWidth(), 130);
    EXPECT_NEAR(b.getBounds().getCentreY(), code->getHeight() / 2, 1);
    EXPECT_NE(dynamic_cast<juce::CPlusPlusCodeTokeniser*>(code->getTokeniser()), nullptr);

    // twenty lines are never collapsed
    lines.remove(0);
    MarkdownCodeComponentBase twenty(0, lines.joinIntoString("\n"), 600.0f, 14.0f, nullptr);
    twenty.createEditor();
    EXPECT_FALSE(twenty.isCollapsed());
    EXPECT_EQ(twenty.getTokeniser(), nullptr);

    EXPECT_EQ(MarkdownCodeComponentBase::createHtmlForCode(6, "<a/>"),
              "<pre><code class=\"language-xml line-numbers\">&lt;a/&gt;</code></pre>\n");
    EXPECT_TRUE(MarkdownCodeComponentBase::createHtmlForCode(7, "x").contains("language-javascript"));
}

TEST(MarkdownTokeniserTest, TokensByTheirFirstCharacters)
{
    struct Case
    {
        const char* text;
        std::vector<int> tokens;
    };

    using T = MarkdownParser::Tokeniser;
    const Case cases[] = {
        {"# Head\nx", {T::Headline, T::Normal}},
        {"  # Indented", {T::Headline}},
        {"- a", {T::Normal, T::Normal}},
        {"---\nkey: v\n---\nx", {T::Metadata, T::Normal}},
        {"---\nopen", {T::Metadata}},
        {"*a b* c", {T::Highlighted, T::Normal}},
        {"![i](x.png)", {T::Link}},
        {"[l](x)", {T::Link}},
        {"`c`", {T::Fixed}},
        {"> q", {T::CommentLine}},
        {"| a |", {T::Table}},
    };

    for (const auto& c : cases)
    {
        juce::CodeDocument doc;
        doc.replaceAllContent(c.text);
        juce::CodeDocument::Iterator it(doc);
        T t;
        std::vector<int> tokens;

        while (!it.isEOF() && tokens.size() < 20)
        {
            tokens.push_back(t.readNextToken(it));
            it.skipWhitespace();
        }

        EXPECT_EQ(tokens, c.tokens) << c.text;
    }

    juce::CodeDocument doc;
    doc.replaceAllContent("{content line\nab");
    juce::CodeDocument::Iterator it(doc);
    MarkdownParser::SnippetTokeniser s;
    EXPECT_EQ(s.readNextToken(it), 1);
    EXPECT_EQ(s.readNextToken(it), 0);
    EXPECT_EQ(T().getDefaultColourScheme().types.size(), 8);
}

} // namespace
} // namespace runa

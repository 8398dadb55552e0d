/*
 * Tests the markdown renderer on its own and then a simple display built around it. A renderer is
 * given text, lays it out when asked for the height at a width, and from then on answers for
 * positions, hits, anchors and selections. History, scroll requests and child components are
 * checked through a listener and a target component, colours by drawing into an image and looking
 * for matching pixels. Tests that pass fixedMeasure use it to measure text, the others take the
 * renderer's default.
 */
#include "MarkdownTestHelpers.h"
#include "markdown/SimpleMarkdownDisplay.h"
#include "tests/RenderedImage.h"

#include <gtest/gtest.h>

#include <vector>

namespace runa
{
namespace
{

using markdown_test::fixedMeasure;

// Keeps what the renderer reports. A page that parsed well adds an empty string, as an OK result
// has no message.
struct RecordingListener : public MarkdownRenderer::Listener
{
    void markdownParsed(const juce::Result& r) override { results.add(r.getErrorMessage()); }
    void scrollRequested(float y) override { scrolls.add(y); }

    juce::StringArray results;
    juce::Array<float> scrolls;
};

// Runs the message loop for 20 ms, since scroll requests reach the listener through it and not
// during the call that causes them.
void runMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
}

TEST(MarkdownRendererTest, StacksElementsAndAnswersPositions)
{
    MarkdownRenderer r({}, fixedMeasure);
    r.setNewText("# First\nabc\n\n## Second Part\nneedle text\n\nmore needle");

    const auto total = r.getHeightForWidth(400.0f);
    EXPECT_GT(total, 0.0f);
    EXPECT_EQ(r.getHeightForWidth(0.0f), total) << "width 0 keeps the last layout";

    float sum = 0.0f;

    // Each element takes its top margin plus its height, and nothing else adds to the total.
    for (int i = 0; i < r.getNumElements(); ++i)
        sum += r.getElement(i)->getTopMargin() + r.getElement(i)->getLastHeight();

    EXPECT_FLOAT_EQ(sum, total);

    // hits are offset by the elements above them
    const auto hits = r.searchInContent("needle");
    ASSERT_EQ(hits.getNumRectangles(), 2);
    float above = 0.0f;

    // The first three elements are the two headlines and the text between them, so the first hit
    // can't lie higher than their heights added up.
    for (int i = 0; i < 3; ++i)
        above += r.getElement(i)->getTopMargin() + r.getElement(i)->getLastHeight();

    EXPECT_GE(hits.getRectangle(0).getY(), above);
    EXPECT_TRUE(r.searchInContent("x").isEmpty()) << "one character finds nothing";

    // a page of 2.5 million hits: a rectangle list that compares each hit
    // with all before it takes over an hour here (a million took 5 minutes)
    constexpr int n = 2500000;
    MarkdownRenderer haystack(juce::String::repeatedString("ab", n), fixedMeasure);
    // The layout has to exist before the search, as the hits are rectangles within it.
    haystack.getHeightForWidth(1000.0f);
    const auto manyHits = haystack.searchInContent("ab");
    ASSERT_EQ(manyHits.getNumRectangles(), n);
    EXPECT_GT(manyHits.getRectangle(n - 1).getX(), manyHits.getRectangle(0).getX());

    // anchors: none inside the first headline, the later one below it
    EXPECT_EQ(r.getAnchorForY(5), "");
    // The last pixel row belongs to the nearest headline above it. The anchor is the headline's
    // text in lower case with a dash for the space.
    EXPECT_EQ(r.getAnchorForY((int)total - 1), "#second-part");
    EXPECT_GT(r.getAnchorY("#second-part"), 0.0f);

    // a selection touching only an element's top margin selects it
    const auto secondTop = r.getElement(0)->getTopMargin() + r.getElement(0)->getLastHeight();
    r.updateSelection({0.0f, secondTop + 1.0f, 10.0f, 1.0f});
    EXPECT_EQ(r.getSelectionContent(), "abc\n");
}

TEST(MarkdownRendererTest, HistoryRestoresPagesAndScrollPositions)
{
    // This only picks an unused path in the temp folder and creates nothing, so the directory can
    // be made under that name.
    const auto root = juce::File::createTempFile("pages");
    root.createDirectory();
    root.getChildFile("one.md").replaceWithText("# One\nfirst page");
    root.getChildFile("two.md").replaceWithText("# Two\nsecond page");

    MarkdownRenderer r({}, fixedMeasure);
    r.setLinkResolver(new MarkdownParser::FileLinkResolver(root));
    RecordingListener listener;
    r.addListener(&listener);
    EXPECT_FALSE(r.canNavigate(true));

    r.gotoLink(MarkdownLink(root, "/one"));
    EXPECT_EQ(r.getElement(0)->getTextToCopy(), "One");
    r.getHeightForWidth(300.0f);
    // Tells the renderer which part of the page is visible. The y of 120 is stored with this page
    // when the next link is followed.
    r.scrolled({0, 120, 300, 200});

    r.gotoLink(MarkdownLink(root, "/two"));
    EXPECT_EQ(r.getElement(0)->getTextToCopy(), "Two");
    EXPECT_TRUE(r.canNavigate(true));

    runMessages();
    // The requests caused by opening the two pages are delivered and dropped first, so a 120 found
    // later can only come from going back.
    listener.scrolls.clear();
    EXPECT_TRUE(r.navigate(true));
    EXPECT_EQ(r.getElement(0)->getTextToCopy(), "One");
    runMessages();
    EXPECT_TRUE(listener.scrolls.contains(120.0f)) << "back returns to where the second link was followed";

    // True goes back and false goes forward, so this returns to the second page.
    EXPECT_TRUE(r.navigate(false));
    EXPECT_EQ(r.getElement(0)->getTextToCopy(), "Two");
    EXPECT_EQ(listener.results[listener.results.size() - 1], "");

    // with the scroll lock set nothing is requested
    listener.scrolls.clear();
    r.setScrollLock(true);
    r.jumpToCurrentAnchor();
    runMessages();
    EXPECT_TRUE(listener.scrolls.isEmpty());
    // The listener is declared after the renderer and destroyed before it, so it has to be taken
    // off while both exist.
    r.removeListener(&listener);
    root.deleteRecursively();
}

TEST(MarkdownRendererTest, ComponentsArePlacedInTheTarget)
{
    MarkdownRenderer r({}, fixedMeasure);
    r.setNewText("Intro\n\n$[Go](/next)\n\n$[Other](/x)");
    // Lays out the page first, as the buttons are placed where their elements ended up.
    r.getHeightForWidth(500.0f);

    juce::Component target;
    target.setSize(500, 400);
    r.setTargetComponent(&target);
    r.setComponentWidth(300);
    r.updateCreatedComponents();

    // Only the two buttons become components; the paragraph before them is drawn as text.
    ASSERT_EQ(target.getNumChildComponents(), 2);
    EXPECT_LE(target.getChildComponent(0)->getWidth(), 200) << "buttons are at most 200 wide";
    EXPECT_GT(target.getChildComponent(1)->getY(), target.getChildComponent(0)->getY());

    // Clearing the target takes the buttons out of it again. It is done here because the target is
    // destroyed before the renderer.
    r.setTargetComponent(nullptr);
    EXPECT_EQ(target.getNumChildComponents(), 0);
}

TEST(MarkdownRendererTest, HeightFollowsWidthTextAndStyle)
{
    EXPECT_EQ(MarkdownRenderer("").getHeightForWidth(300.0f), 0.0f);

    // 300 characters that fit on one line at 100000 px and need several at 150.
    const auto longText = juce::String::repeatedString("word ", 60);
    MarkdownRenderer r(longText);
    const float wide = r.getHeightForWidth(100000.0f);
    const float narrow = r.getHeightForWidth(150.0f);
    EXPECT_GT(wide, 0.0f);
    EXPECT_GT(narrow, wide * 3.0f) << "the text wraps";
    EXPECT_EQ(r.getHeightForWidth(100000.0f), wide) << "the same width gives the same height";

    MarkdownStyle big;
    // Twice the default of 18.
    big.fontSize = 36.0f;
    r.setStyleData(big);
    EXPECT_GT(r.getHeightForWidth(100000.0f), wide + 15.0f) << "a new style lays out again";

    EXPECT_GT(MarkdownRenderer("# Head").getHeightForWidth(1000.0f),
              MarkdownRenderer("Head").getHeightForWidth(1000.0f));
    // Two one-line paragraphs are as high as one taken twice, so the margins between them are
    // neither merged nor added to.
    EXPECT_NEAR(MarkdownRenderer("one\n\ntwo").getHeightForWidth(1000.0f),
                MarkdownRenderer("one").getHeightForWidth(1000.0f) * 2.0f, 0.01f);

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
            // Skips pixels that are mostly transparent, since the images start out empty and
            // letter edges are blended. The channels are widened to int before the subtraction, so
            // a negative difference doesn't wrap.
            if (p.getAlpha() > 200 && std::abs(p.getRed() - c.getRed()) < 40 &&
                std::abs(p.getGreen() - c.getGreen()) < 40 && std::abs(p.getBlue() - c.getBlue()) < 40)
                return true;
        }

    return false;
}

TEST(MarkdownRendererTest, DrawsWithTheStyleColoursInsideTheArea)
{
    // Any two of these colours differ by 255 in at least one channel, far more than the tolerance
    // of 40, so one can't be taken for another.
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

        // The image starts out transparent, and the block below ends the Graphics object before
        // the pixels are read.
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
    // The left half has to stay empty over its full height, which shows that the text starts at x
    // 150 and not at 0.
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
    // The separate bold font counts only while the flag is set; before that, a bold one was
    // returned without it.
    EXPECT_EQ(s.getBoldFont(), juce::Font(30.0f));

    EXPECT_EQ(s.getHeadlineFactor(1), 2.375f);
    EXPECT_EQ(s.getHeadlineFactor(4), 1.2f);
    EXPECT_EQ(s.getHeadlineFactor(6), 1.2f);
}

} // namespace
} // namespace runa

namespace runa
{
namespace
{

// Answers each image link with a plain block of colour, at most 200 px wide and 80 high. Links
// ending in gif are orange and all others teal, so the drawn page shows which kind was placed.
struct PictureProvider : public MarkdownParser::ImageProvider
{
    using ImageProvider::ImageProvider;
    int getPriority() const override { return 10; }
    juce::Identifier getId() const override { return "Pictures"; }

    juce::Image getImage(const MarkdownLink& link, float width) override
    {
        juce::Image img(juce::Image::ARGB, std::min(200, (int)width), 80, true);
        juce::Graphics g(img);
        g.fillAll(link.getUrl().endsWith("gif") ? juce::Colours::orange : juce::Colours::teal);
        return img;
    }
};

TEST(SimpleMarkdownDisplayTest, DrawsAWholePageWithItsComponents)
{
    juce::StringArray code;

    // Builds 21 lines, from "int value0 = 0;" to "int value20 = 20;".
    for (int i = 0; i < 21; ++i)
        code.add("int value" + juce::String(i) + " = " + juce::String(i) + ";");

    const auto page = "# Page Title\n\nRead [the guide](/guide) or [the site](https://example.com).\n\n"
                      "- first\n- second\n- third\n\n```cpp\n" +
                      code.joinIntoString("\n") +
                      "\n```\n\n| Name | Size |\n|---|-|\n| a | 1 |\n| b | 2 |\n\n"
                      "![anim](/images/anim.gif)\n\n![pic](/images/pic.png)\n";

    SimpleMarkdownDisplay display;
    display.setSize(700, 1400);
    // Set before the text, so that the provider is in place when the page asks for its pictures.
    display.getRenderer().setImageProvider(new PictureProvider(&display.getRenderer()));
    display.setText(page);

    EXPECT_TRUE(display.getRenderer().getParseResult().wasOk());
    EXPECT_EQ(display.getContent().getWidth(), 700 - 13) << "the scroll bar's width is left free";
    ASSERT_EQ(display.getContent().getNumChildComponents(), 2) << "the code block and the GIF player";

    const auto img = test::renderOnBlack(display, "markdown_page.png");
    const auto& style = display.getRenderer().getStyleData();

    // Looks for one pixel whose three colour channels are each within the tolerance; alpha isn't
    // compared. The area is in the coordinates of the rendered image.
    auto hasColourIn = [&](juce::Rectangle<int> area, juce::Colour c, int tolerance)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto p = img.getPixelAt(x, y);

                if (std::abs(p.getRed() - c.getRed()) <= tolerance &&
                    std::abs(p.getGreen() - c.getGreen()) <= tolerance &&
                    std::abs(p.getBlue() - c.getBlue()) <= tolerance)
                    return true;
            }

        return false;
    };

    EXPECT_TRUE(hasColourIn({0, 0, 400, 80}, style.headlineColour, 30)) << "the headline";
    // The first child is the code block. Its bounds can be used as image coordinates because the
    // page isn't scrolled.
    const auto codeArea = display.getContent().getChildComponent(0)->getBounds();
    // Cuts 60 px off each side and 2 off the top and bottom to look inside the block. A flat fill
    // needs a tolerance of only 2, while the headline above got 30 for its blended letters.
    EXPECT_TRUE(hasColourIn(codeArea.reduced(60, 2), juce::Colour(0xff262626), 2)) << "the code background";
    EXPECT_TRUE(hasColourIn({0, codeArea.getBottom(), 700, 1400 - codeArea.getBottom()}, juce::Colours::teal, 2));
}

} // namespace
} // namespace runa

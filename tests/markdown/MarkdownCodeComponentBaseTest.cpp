/*
 * Checks the code block component and its snapshot variant without a window on screen. Blocks of
 * generated code are made just below and above the collapse limit, and their overlay, button,
 * caret and preferred height are compared. The snapshot tests hand a parser an image provider that
 * logs each address it is asked for, which shows both which picture a tile wants and how often it
 * is fetched. Pixels are read from pictures drawn in memory.
 */
#include "markdown/MarkdownCodeComponentBase.h"
#include "markdown/MarkdownElement.h"
#include "markdown/SnapshotMarkdownCodeComponent.h"
#include "tests/RenderedImage.h"

#include <gtest/gtest.h>

#include <memory>

namespace runa
{
namespace
{

// Joined without a trailing newline, so the text has exactly n lines. That matters for the tests
// that sit right at the limit of twenty.
juce::String linesOfCode(int n)
{
    juce::StringArray lines;
    for (int i = 0; i < n; ++i)
        lines.add("var x" + juce::String(i) + " = " + juce::String(i) + ";");
    return lines.joinIntoString("\n");
}

// Looks at direct children only and goes by the label, so a renamed button is no longer found and
// the result is null.
juce::Button* findExpandButton(juce::Component& c)
{
    for (auto* child : c.getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*>(child); b != nullptr && b->getButtonText() == "Expand this code")
            return b;
    return nullptr;
}

TEST(MarkdownCodeComponentBase, LongCodeIsCoveredByTheOverlayWithTheButtonCentredOnIt)
{
    // Twenty-one lines is the smallest count that collapses; the test with twenty lines covers the
    // other side.
    MarkdownCodeComponentBase code(linesOfCode(21), 14.0f);
    code.setSize(400, 300);

    ASSERT_TRUE(code.isCollapsed());
    const auto& overlay = code.getOverlay();
    const auto& button = code.getExpandButton();
    EXPECT_TRUE(overlay.isVisible());
    EXPECT_TRUE(button.isVisible());

    // The overlay leaves the line-number gutter free.
    const auto gutter = overlay.getX();
    EXPECT_GT(gutter, 0);
    EXPECT_EQ(overlay.getBounds(), juce::Rectangle<int>(gutter, 0, 400 - gutter, 300));

    const auto lineHeight = code.getEditor().getLineHeight();
    // The button is 130 wide, one text line high and centred on the overlay, not on the whole
    // component. With a gutter of 40 its left edge would be at 40 + (360 - 130) / 2 = 155.
    EXPECT_EQ(button.getBounds(),
              juce::Rectangle<int>(gutter + (400 - gutter - 130) / 2, (300 - lineHeight) / 2, 130, lineHeight));

    // triggerClick posts a message and does not click at once, so the message loop has to run
    // briefly before the state changes.
    findExpandButton(code)->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);

    EXPECT_FALSE(code.isCollapsed());
    EXPECT_FALSE(overlay.isVisible());
    EXPECT_FALSE(button.isVisible());
}

TEST(MarkdownCodeComponentBase, TheReadOnlyEditorsCaretIsHiddenAndStartsNoTimer)
{
    // a timer each: the toolkit's list of timers moves every later one at a
    // timer's stop, so closing a page of many code blocks took half a minute.
    // The read-only editor holds its caret outside its children: one is made
    // by the editor's look as the editor makes its own.
    MarkdownCodeComponentBase code(linesOfCode(3), 14.0f);
    auto& editor = code.getEditor();
    // The look and feel hands over a new component that the caller owns.
    const std::unique_ptr<juce::CaretComponent> caret(editor.getLookAndFeel().createCaretComponent(&editor));
    // A stock caret starts its blink timer when it is positioned, so without this call the checks
    // below would pass for any caret.
    caret->setCaretPosition({10, 10, 8, 14});

    EXPECT_FALSE(caret->isVisible());
    // the caret's timer is a private base: reached by a C-style cast
    EXPECT_FALSE(((const juce::Timer*)caret.get())->isTimerRunning());
}

TEST(MarkdownCodeComponentBase, ThePreferredHeightIsKnownWithoutAnEditor)
{
    // a page's layout measures its code blocks without making their editors
    for (const int lines : {1, 20, 21, 200})
        for (const float size : {14.0f, 17.5f})
        {
            // The static measurement must agree exactly with that of a real component. The counts
            // 20 and 21 lie on both sides of the collapse limit, and 17.5 shows up differences in
            // rounding.
            MarkdownCodeComponentBase code(linesOfCode(lines), size);
            EXPECT_EQ(MarkdownCodeComponentBase::getPreferredHeightOf(linesOfCode(lines), size),
                      code.getPreferredHeight())
                << lines << " lines at " << size;
        }
}

TEST(MarkdownCodeComponentBase, CodeOfTwentyLinesIsNeverCollapsed)
{
    MarkdownCodeComponentBase code(linesOfCode(20), 14.0f);
    code.setSize(400, 300);

    EXPECT_FALSE(code.isCollapsed());
    EXPECT_FALSE(code.getOverlay().isVisible());
    EXPECT_FALSE(code.getExpandButton().isVisible());
}

TEST(MarkdownCodeComponentBase, TheOverlayIsATranslucentDarkGrey)
{
    MarkdownCodeComponentBase::Overlay overlay;
    overlay.setSize(10, 10);

    // Cleared to transparent, so the pixel read back holds the overlay's own alpha and not a blend
    // with a background.
    juce::Image img(juce::Image::ARGB, 10, 10, true);
    {
        // The inner scope ends the drawing context before the pixels are read.
        juce::Graphics g(img);
        overlay.paint(g);
    }

    const auto p = img.getPixelAt(5, 5);
    EXPECT_EQ(p.getAlpha(), 0xAA);
    // ARGB images store colours multiplied by alpha, which loses precision. 0x26 is 38, and 38 *
    // 170 / 255 is stored as 25; turned back, that gives about 37, hence the tolerance of one.
    EXPECT_NEAR(p.getRed(), 0x26, 1);
    EXPECT_NEAR(p.getGreen(), 0x26, 1);
    EXPECT_NEAR(p.getBlue(), 0x26, 1);
}

TEST(MarkdownCodeComponentBase, CopyIconFactory)
{
    MarkdownCodeComponentBase::Factory f;
    EXPECT_EQ(f.getId(), "Copy Icon");

    // Names are case sensitive, and an unknown one gives an empty path. The list of ids must stay
    // the same whatever was asked before.
    const struct
    {
        const char* name;
        bool hasIcon;
    } cases[] = {{"unknown", false}, {"copy", true}, {"Copy", false}, {"copy", true}, {"", false}};

    for (const auto& c : cases)
    {
        EXPECT_EQ(!f.createPath(c.name).isEmpty(), c.hasIcon) << c.name;
        EXPECT_EQ(f.getIds(), juce::StringArray({"copy"})) << c.name;
    }
}

/** Pictures of floating-tile layouts: a 300 by 120 picture for the type
    "Keyboard", none for anything else. */
struct TileProvider : public MarkdownParser::ImageProvider
{
    explicit TileProvider(MarkdownParser* p) : ImageProvider(p) {}

    juce::Image getImage(const MarkdownLink& l, float) override
    {
        // Logged before the address is tested, so requests that get no picture count as well.
        asked.add(l.getUrl());

        if (l.getUrl() != "/images/floating-tile_keyboard.png")
            return {};

        juce::Image img(juce::Image::ARGB, 300, 120, true);
        img.clear(img.getBounds(), juce::Colours::orange);
        return img;
    }

    int getPriority() const override { return 10; }
    juce::Identifier getId() const override { return "TileProvider"; }
    // The copy starts with an empty log of its own, so what it is asked does not show up in the
    // original.
    ImageProvider* clone(MarkdownParser* p) const override { return new TileProvider(p); }

    juce::StringArray asked;
};

TEST(SnapshotMarkdownCodeComponent, AFloatingTileShowsThePictureOfItsType)
{
    MarkdownParser parser;
    // The pointer is kept beside the parser so that the log can be read later.
    auto* provider = new TileProvider(&parser);
    parser.setImageProvider(provider);

    const juce::String code = "{\"Type\": \"Keyboard\", \"Height\": 72}";
    // Language 5 is the floating tile. The picture's address is made from the type in lower case,
    // and the link carries the whole JSON text as its payload.
    SnapshotMarkdownCodeComponent tile(5, code, 600.0f, &parser);
    EXPECT_EQ(tile.getPictureLink().getUrl(), "/images/floating-tile_keyboard.png");
    EXPECT_EQ(tile.getPictureLink().getPayload(), code);

    juce::Array<MarkdownLink> links;
    tile.addImageLinks(links);
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0].getUrl(), "/images/floating-tile_keyboard.png");

    // The height is that of the picture, 120, and not the 72 given in the JSON. Asking twice must
    // not fetch the picture twice, which the log below shows.
    EXPECT_EQ(tile.getPreferredHeight(), 120);
    EXPECT_EQ(tile.getPreferredHeight(), 120);
    EXPECT_EQ(provider->asked.size(), 1) << "the picture is fetched once";

    // Wider than the 300 pixels of the picture, so a point at x = 350 stays black unless the
    // picture was stretched.
    tile.setSize(400, 120);
    EXPECT_FALSE(tile.getEditor().isVisible());

    const auto img = test::renderOnBlack(tile, "markdown_snapshot.png");
    EXPECT_EQ(img.getPixelAt(10, 10), juce::Colours::orange);
    EXPECT_EQ(img.getPixelAt(350, 10), juce::Colours::black) << "drawn unscaled";

    EXPECT_EQ(tile.generateHtml(), "<p><img src=\"\"></img>\n</p>\n");
}

TEST(SnapshotMarkdownCodeComponent, WithoutAPictureItIsFiftyHigh)
{
    MarkdownParser parser;
    parser.setImageProvider(new TileProvider(&parser));

    // tile text nested deeper than a tile tree may be is read as no tile
    const auto deep = "{\"Type\": \"Other\", \"x\": " + juce::String::repeatedString("[", 1000) +
                      juce::String::repeatedString("]", 1000) + "}";

    // Text that is no JSON, JSON without a type and JSON nested too deeply all lead to the same
    // address with an empty type. "Other" has a proper address, but the provider has no picture
    // for it. Plain script has no address and adds no link.
    const struct
    {
        int language;
        juce::String code;
        const char* url;
    } cases[] = {{5, "not json", "/images/floating-tile_.png"},
                 {5, "{\"Height\": 2}", "/images/floating-tile_.png"},
                 {5, "{\"Type\": \"Other\"}", "/images/floating-tile_other.png"},
                 {5, deep, "/images/floating-tile_.png"},
                 {2, "var x = 1;", ""}};

    for (const auto& c : cases)
    {
        SnapshotMarkdownCodeComponent s(c.language, c.code, 600.0f, &parser);
        EXPECT_EQ(s.getPreferredHeight(), 50) << c.code;
        EXPECT_EQ(s.getPictureLink().getUrl(), juce::String(c.url)) << c.code;

        juce::Array<MarkdownLink> links;
        s.addImageLinks(links);
        EXPECT_EQ(links.size(), c.language == 5 ? 1 : 0) << c.code;
    }

    SnapshotMarkdownCodeComponent script(2, "var x = 1;", 600.0f, &parser);
    EXPECT_EQ(script.generateHtml(), "<pre><code class=\"language-javascript line-numbers\"></code></pre>\n");
}

TEST(SnapshotMarkdownCodeComponent, ACodeBlockAsksForItsPictureLinks)
{
    MarkdownParser parser;
    parser.setNewText("```floating-tile\n{\"Type\": \"Keyboard\"}\n```\n");
    auto* block = dynamic_cast<MarkdownParser::CodeBlock*>(parser.getElement(0));
    ASSERT_NE(block, nullptr);

    juce::Array<MarkdownLink> links;
    block->addImageLinks(links);
    EXPECT_TRUE(links.isEmpty()) << "the code editor has no pictures";

    // The flag takes effect without parsing again. The array is still empty from the first call,
    // so the one link found afterwards comes from the snapshot.
    block->useSnapshot = true;
    block->addImageLinks(links);
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0].getUrl(), "/images/floating-tile_keyboard.png");
    EXPECT_NE(dynamic_cast<SnapshotMarkdownCodeComponent*>(block->createComponent(300)), nullptr);
}

} // namespace
} // namespace runa

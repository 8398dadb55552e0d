/*
 * Checks the message body of the alert windows, its icon and text layout, and the placeholder
 * drawn for a missing image. Most cases build a body directly with a look and feel, compare its
 * size with a width worked out from the font, and paint it into a transparent image whose pixels
 * show what was drawn. A restyling look that counts its calls tells which look was used at
 * construction and which at painting. Only the case that encloses the body in a real alert window
 * needs a display.
 */
#include "resources/dialogs/MessageWithIcon.h"

#include "frontend/MainController.h"
#include "markdown/MarkdownRenderer.h"
#include "tests/RenderedImage.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"
#include "ui/laf/AlertWindowLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace runa
{
namespace
{

/** The width the body gives its text: the text's width in the font + 30, at most 600. */
int expectedTextWidth(const juce::Font& f, const juce::String& text)
{
    // The cap comes before rounding up: a text 100.2 wide gives 130.2 and so 131, while one 580
    // wide would give 610 and is held at 600.
    return static_cast<int>(std::ceil(juce::jmin(600.0f, f.getStringWidthFloat(text) + 30.0f)));
}

// Paints the body off screen, without a window. The image starts fully transparent, so a pixel
// with any alpha was drawn by the body; leftmostDrawnColumn relies on that.
juce::Image paintBody(MessageWithIcon& body)
{
    juce::Image img(juce::Image::ARGB, body.getWidth(), body.getHeight(), true);
    juce::Graphics g(img);
    body.paintEntireComponent(g, false);
    return img;
}

/** The leftmost column with a drawn pixel, or -1. */
int leftmostDrawnColumn(const juce::Image& img)
{
    // Columns form the outer loop, so the first hit is the leftmost one whatever its row.
    for (int x = 0; x < img.getWidth(); ++x)
        for (int y = 0; y < img.getHeight(); ++y)
            if (img.getPixelAt(x, y).getAlpha() > 0)
                return x;

    return -1;
}

// A window look that also supplies the message methods. Its values differ from the built-in ones
// so a test can tell them apart, and its paintMessage only counts, leaving the picture empty.
struct RestylingLookAndFeel : public AlertWindowLookAndFeel, public MessageWithIcon::LookAndFeelMethods
{
    void paintMessage(juce::Graphics&, MessageWithIcon&) override { ++numPaints; }

    MarkdownStyle getMessageStyle() override
    {
        MarkdownStyle s;
        s.fontSize = 20.0f;
        s.textColour = juce::Colours::red;
        return s;
    }

    juce::Image createIcon(int iconType) override
    {
        lastIconType = iconType;
        return juce::Image(juce::Image::ARGB, 20, 30, true);
    }

    int numPaints = 0;
    // Stays at -1 until an icon has been asked for.
    int lastIconType = -1;
};

TEST(MessageWithIconTest, BodyTakesThePlainLookFontsAndIsSizedToItsText)
{
    AlertWindowLookAndFeel laf;
    const juce::String text = "Some *short* text";
    MessageWithIcon body(0, &laf, text);

    const auto& style = body.getRenderer().getStyleData();
    EXPECT_EQ(style.f, laf.getAlertWindowFont());
    EXPECT_EQ(style.boldFont, laf.getAlertWindowTitleFont());
    EXPECT_EQ(style.fontSize, 14.0f);
    EXPECT_EQ(style.textColour, juce::Colours::white.withAlpha(0.8f));

    // The icon strip takes 74 pixels and the text the rest. The width is measured on the markdown
    // source, so the asterisks count although they are not shown.
    EXPECT_EQ(body.getWidth(), 74 + expectedTextWidth(laf.getAlertWindowFont(), text));
    EXPECT_EQ(body.getHeight(), 82) << "one line is lower than the icon";
}

TEST(MessageWithIconTest, LongTextIsCappedAt600PixelsAndWraps)
{
    AlertWindowLookAndFeel laf;
    const auto text = juce::String::repeatedString("A rather long message that keeps going ", 8);
    // Makes sure the text really hits the cap: with the added 30, anything wider than 570 passes
    // 600.
    ASSERT_GT(laf.getAlertWindowFont().getStringWidthFloat(text), 570.0f);

    MessageWithIcon body(1, &laf, text);
    EXPECT_EQ(body.getWidth(), 74 + 600);

    auto& r = body.getRenderer();
    const float wrapped = r.getHeightForWidth(600.0f);
    // At a width of 100000 the text does not need to wrap, so more than twice that height means it
    // was broken over several lines at 600.
    EXPECT_GT(wrapped, r.getHeightForWidth(100000.0f) * 2.0f);
    // The body is as high as the wrapped text but never lower than the icon's 82 pixels.
    EXPECT_EQ(body.getHeight(), juce::jmax(82, static_cast<int>(std::ceil(wrapped))));
}

TEST(MessageWithIconTest, BuiltInIconsByType)
{
    MessageWithIcon::LookAndFeelMethods builtIn;
    juce::Image icons[4];

    for (int type = 0; type < 4; ++type)
    {
        icons[type] = builtIn.createIcon(type);
        ASSERT_TRUE(icons[type].isValid()) << type;
        EXPECT_EQ(icons[type].getBounds(), juce::Rectangle<int>(0, 0, 74, 82));
    }

    // Stops at the first pixel that differs. Both images must have the same size, which the loop
    // above has already checked.
    auto differs = [](const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                    return true;
        return false;
    };

    // Starting b after a compares each of the six pairs once and never an icon with itself.
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            EXPECT_TRUE(differs(icons[a], icons[b])) << a << " " << b;

    // Types just outside 0 to 3, and one far away, give an invalid image, which callers take as no
    // icon.
    for (const int type : {4, 17, -1})
        EXPECT_FALSE(builtIn.createIcon(type).isValid()) << type;
}

TEST(MessageWithIconTest, WithoutIconTheTextStartsAtTheLeftEdge)
{
    AlertWindowLookAndFeel laf;
    const juce::String text = "Wide text";

    MessageWithIcon withIcon(0, &laf, text);
    MessageWithIcon without(4, &laf, text);

    EXPECT_FALSE(without.getIcon().isValid());
    // Without an icon the whole 74 pixel strip is dropped instead of being left blank.
    EXPECT_EQ(without.getWidth(), withIcon.getWidth() - 74);

    const int left = leftmostDrawnColumn(paintBody(without));
    // Rules out -1, which would mean nothing was drawn and would pass the upper bound below.
    EXPECT_GE(left, 0);
    EXPECT_LT(left, 5);

    // with the icon, nothing of the text lies left of its strip but the icon is drawn there
    const auto img = paintBody(withIcon);
    EXPECT_LT(leftmostDrawnColumn(img), 74);
}

TEST(MessageWithIconTest, LookAndFeelWithTheMethodsRestylesTheBody)
{
    RestylingLookAndFeel laf;
    const juce::String text = "Restyled";
    MessageWithIcon body(3, &laf, text);

    EXPECT_EQ(laf.lastIconType, 3);
    EXPECT_EQ(body.getIcon().getWidth(), 20);

    const auto& style = body.getRenderer().getStyleData();
    EXPECT_EQ(style.fontSize, 20.0f);
    EXPECT_EQ(style.textColour, juce::Colours::red);
    // The strip follows the custom icon's width of 20. The style sets a size and colour but no
    // font, so the text is measured in the default style font as it is; the size of 20 does not
    // widen it.
    EXPECT_EQ(body.getWidth(), 20 + expectedTextWidth(MarkdownStyle().f, text));
}

TEST(MessageWithIconTest, PaintUsesTheEnclosingAlertWindowsLook)
{
    if (!test::hasWindowDisplay())
        GTEST_SKIP() << test::noDisplayMessage();

    RestylingLookAndFeel restyling;
    AlertWindowLookAndFeel plain;

    struct Case
    {
        bool inWindow;
        juce::LookAndFeel* windowLook;
        int expectedPaints;
    };

    // The body is built with the restyling look each time, so the second case shows that painting
    // follows the window's look and not the one given at construction. The third has no window
    // around it and falls back to the built-in drawing.
    const Case cases[] = {{true, &restyling, 1}, {true, &plain, 0}, {false, nullptr, 0}};

    for (const auto& c : cases)
    {
        restyling.numPaints = 0;
        MessageWithIcon body(0, &restyling, "Text");
        juce::AlertWindow window("Title", {}, juce::MessageBoxIconType::NoIcon);

        if (c.inWindow)
        {
            window.setLookAndFeel(c.windowLook);
            window.addCustomComponent(&body);
        }

        const auto img = paintBody(body);
        EXPECT_EQ(restyling.numPaints, c.expectedPaints);

        if (c.expectedPaints == 0)
        {
            // A paint count of zero would also fit a body that drew nothing, so the pixels have to
            // show that something was painted.
            EXPECT_GE(leftmostDrawnColumn(img), 0) << "the built-in look drew the message";
        }

        // The window does not own the body, so it is taken out before both go out of scope, and
        // the look is detached while it still exists.
        window.removeCustomComponent(0);
        window.setLookAndFeel(nullptr);
    }
}

TEST(MissingImagePlaceholderTest, GreyWithBlackFrameAndText)
{
    const juce::Colour grey(0xff808080), black(0xff000000);

    const auto small = createMissingImagePlaceholder(10, 10);
    ASSERT_TRUE(small.isValid());
    EXPECT_EQ(small.getBounds(), juce::Rectangle<int>(0, 0, 10, 10));

    // The four corners and a point on the top and left edges are black, while (1, 1) is already
    // grey, so the frame is one pixel wide.
    for (const auto& p : {juce::Point<int>(0, 0), {9, 0}, {0, 9}, {9, 9}, {5, 0}, {0, 5}})
        EXPECT_EQ(small.getPixelAt(p.x, p.y), black) << p.toString();

    EXPECT_EQ(small.getPixelAt(1, 1), grey);

    // a larger one shows the word in dark pixels inside the frame
    const auto large = createMissingImagePlaceholder(120, 40);
    int dark = 0;
    // Starts at 2 and ends short of the far edges, so no frame pixel is counted as part of the
    // word.
    for (int y = 2; y < 38; ++y)
        for (int x = 2; x < 118; ++x)
            if (large.getPixelAt(x, y).getBrightness() < 0.3f)
                ++dark;

    EXPECT_GT(dark, 20);
    EXPECT_EQ(large.getPixelAt(2, 2), grey);

    // A zero or negative side gives an invalid image, so callers have to check the result before
    // drawing it.
    EXPECT_FALSE(createMissingImagePlaceholder(0, 10).isValid());
    EXPECT_FALSE(createMissingImagePlaceholder(10, -1).isValid());
}

TEST(MissingImagePlaceholderTest, WritesInTheControllersLatoBold)
{
    const juce::File fontFile("/usr/share/fonts/truetype/lato/Lato-Bold.ttf");

    if (!fontFile.existsAsFile())
        GTEST_SKIP() << "fonts-lato is not installed";

    // Taken before the controller exists, as the reference for the default font.
    const auto withoutController = createMissingImagePlaceholder(120, 40);

    MainController mc;
    juce::MemoryBlock data;
    ASSERT_TRUE(fontFile.loadFileAsData(data));

    // Describes the font the way the controller restores it: the raw file bytes in Data, their
    // count in Size, and in FontId the name that getFont is later asked for.
    juce::ValueTree font("Font");
    font.setProperty("Name", "Lato-Bold.ttf", nullptr);
    font.setProperty("FontId", "Lato Bold", nullptr);
    font.setProperty("Size", static_cast<int>(data.getSize()), nullptr);
    font.setProperty("Data", juce::var(data), nullptr);
    juce::ValueTree fonts("CustomFonts");
    fonts.appendChild(font, nullptr);

    // a controller without the font keeps the default bold font
    EXPECT_TRUE(test::samePixels(createMissingImagePlaceholder(120, 40), withoutController));

    mc.restoreCustomFontValueTree(fonts);
    ASSERT_NE(mc.getFont("Lato Bold"), nullptr);

    const auto withLato = createMissingImagePlaceholder(120, 40);
    EXPECT_FALSE(test::samePixels(withLato, withoutController));

    // Repeats the drawing by hand: grey fill, one pixel frame, then the word centred in the area
    // inside the frame, 118 by 38 of 120 by 40. The comparison is exact, so a change to the
    // placeholder's colours, font height or text area must be made here too.
    juce::Image expected(juce::Image::ARGB, 120, 40, true);
    {
        juce::Graphics g(expected);
        g.fillAll(juce::Colour(0xff808080));
        g.setColour(juce::Colours::black);
        g.drawRect(0, 0, 120, 40, 1);
        g.setFont(juce::Font(mc.getFont("Lato Bold")).withHeight(14.0f));
        g.drawText("Missing", juce::Rectangle<int>(1, 1, 118, 38), juce::Justification::centred, true);
    }
    EXPECT_TRUE(test::samePixels(withLato, expected));
}

} // namespace
} // namespace runa

/*
 * Plays scripted draw actions into small transparent images and compares pixels with what the
 * geometry predicts. The tests allocate the actions and pass them to one helper, which performs
 * them in the given order on a single graphics context. Colour and font live in that context, so
 * an action that sets them has to come before the one that draws with them. Some tests also look
 * at an action directly, such as the area a text action stores or the mask a text shadow renders,
 * and the path shadow is compared with a second rendering made step by step in the test.
 */
#include "scripting/graphics/ScriptedDrawActions.h"
#include "scripting/graphics/GraphicsObject.h"
#include "ui/raster/ImageNeighbourhoodPasses.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

namespace SDA = ScriptedDrawActions;

/** Replays actions into a cleared image of the size. */
juce::Image replay(std::initializer_list<DrawActions::ActionBase*> actions, int w = 20, int h = 20)
{
    // The list takes over the freshly allocated actions. Callers do not delete them and should not
    // use them after the call; any setup, such as a scale factor, has to be done before.
    DrawActions::ActionBase::List list;

    for (auto* a : actions)
        list.add(a);

    juce::Image img(juce::Image::ARGB, w, h, true);
    juce::Graphics g(img);

    for (auto* a : list)
        a->perform(g);

    return img;
}

bool filled(const juce::Image& img, int x, int y)
{
    // A threshold of 200 out of 255 counts nearly opaque pixels as filled, so the faint
    // antialiased rim of a curve reads as clear.
    return img.getPixelAt(x, y).getAlpha() > 200;
}

TEST(ScriptedDrawActions, RoundedRectanglesRoundOnlyTheFlaggedCorners)
{
    SDA::CornerFlags none;
    // Default flags round every corner, as the "all corners" case shows, so allCorners has to be
    // switched off along with the four single flags to get a plain rectangle.
    none.allCorners = false;
    none.topLeft = none.topRight = none.bottomLeft = none.bottomRight = false;

    SDA::CornerFlags topRight = none;
    topRight.topRight = true;

    const juce::Rectangle<float> area(0.0f, 0.0f, 20.0f, 20.0f);

    struct Case
    {
        const char* name;
        SDA::CornerFlags flags;
        bool topLeftFilled, topRightFilled;
    };

    for (const auto& tc : {Case{"no corner", none, true, true}, Case{"top right only", topRight, true, false},
                           Case{"all corners", SDA::CornerFlags(), false, false}})
    {
        // With radius 8, the centre of pixel (0, 0) is 7.5 * 1.41 = 10.6 away from the centre of
        // the arc at (8, 8). It lies outside a rounded corner and inside a square one, which makes
        // it a clear yes or no probe.
        auto img = replay({new SDA::setColour(juce::Colours::white), new SDA::fillRoundedRect(area, 8.0f, tc.flags)});
        EXPECT_EQ(filled(img, 0, 0), tc.topLeftFilled) << tc.name;
        EXPECT_EQ(filled(img, 19, 0), tc.topRightFilled) << tc.name;
        EXPECT_TRUE(filled(img, 10, 10)) << tc.name;
    }

    // an outline with all four flags goes through a stroked path: round corners stay clear
    SDA::CornerFlags allFlags = none;
    allFlags.topLeft = allFlags.topRight = allFlags.bottomLeft = allFlags.bottomRight = true;
    // The outline runs along a rectangle from (2, 2) to (18, 18). Pixel (10, 2) is on its straight
    // top edge, while (2, 2) is touched only when the corner is square.
    auto img = replay({new SDA::setColour(juce::Colours::white),
                       new SDA::drawRoundedRectangle(area.reduced(2.0f), 6.0f, 2.0f, allFlags)});
    EXPECT_FALSE(filled(img, 2, 2));
    EXPECT_TRUE(filled(img, 10, 2));
}

TEST(ScriptedDrawActions, FittedTextTakesTheAreaAsWholeNumbersAtReplay)
{
    // The fractions show that the area is truncated and not rounded: 10.9 becomes 10, where
    // rounding would give 11, and 100.5 becomes 100.
    juce::Array<juce::var> area{10.9, 0, 100.5, 20};
    SDA::drawFittedText t("IIIIIIII", area, juce::Justification::centredLeft, 1, 1.0f);
    EXPECT_EQ(t.area[0], 10);
    EXPECT_EQ(t.area[2], 100);

    auto img = replay({new SDA::setColour(juce::Colours::white), new SDA::setFont(juce::Font(16.0f)),
                       new SDA::drawFittedText("IIIIIIII", area, juce::Justification::centredLeft, 1, 1.0f)},
                      120, 20);

    // Searches column by column for the first trace of ink. The value stays -1 when nothing was
    // drawn, and the lower bound of 10 then fails.
    int firstColumn = -1;

    for (int x = 0; x < img.getWidth() && firstColumn < 0; ++x)
        for (int y = 0; y < img.getHeight(); ++y)
            if (img.getPixelAt(x, y).getAlpha() > 0)
            {
                firstColumn = x;
                break;
            }

    // The stem of the first letter may start a little right of the area's edge because of the
    // spacing around the glyph, hence the range of 10 to 12.
    EXPECT_GE(firstColumn, 10);
    EXPECT_LE(firstColumn, 12) << "left aligned from x 10";

    // a short array reads its missing elements as 0
    const SDA::drawFittedText shortArea("x", juce::Array<juce::var>{5}, juce::Justification::centred, 1, 1.0f);
    EXPECT_EQ(shortArea.area[0], 5);
    EXPECT_EQ(shortArea.area[3], 0);
}

TEST(ScriptedDrawActions, ImagesDrawTheStripAtTheirOffset)
{
    // each row y of the strip has the red value y
    juce::Image strip(juce::Image::ARGB, 100, 200, true);

    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 100; ++x)
            strip.setPixelAt(x, y, juce::Colour(static_cast<juce::uint8>(y), 0, 0));

    const juce::Rectangle<float> area(0.0f, 0.0f, 50.0f, 20.0f);
    // The scale is the number of strip pixels for each target pixel, here 100 / 50 = 2.
    const float scale = 100.0f / 50.0f;

    // The offset counts strip pixels. Target row 0 shows strip row 40 and target row 19 shows row
    // 40 + 19 * 2 = 78, and the red value names the row. The tolerance of 2 allows for
    // interpolation between rows.
    auto img = replay({new SDA::drawImage(strip, area, scale, 40)}, 50, 20);
    EXPECT_NEAR(img.getPixelAt(25, 0).getRed(), 40, 2) << "first row of the strip";
    EXPECT_NEAR(img.getPixelAt(25, 19).getRed(), 78, 2) << "last row of the strip";

    // The strip is 200 pixels high, so an offset of 400 leaves no row to draw and the target stays
    // transparent.
    auto beyond = replay({new SDA::drawImage(strip, area, scale, 400)}, 50, 20);
    EXPECT_EQ(beyond.getPixelAt(25, 10).getAlpha(), 0) << "an offset past the image shows nothing";
}

TEST(ScriptedDrawActions, AnImageWithinAnAreaKeepsItsAspectAndIsCentred)
{
    juce::Image square(juce::Image::ARGB, 10, 10, true);
    square.clear(square.getBounds(), juce::Colours::red);

    // The 10 x 10 image grows to 20 x 20 to fit the height and is centred from x 10 to x 30. The
    // probes at x 2 and 37 lie in the empty margins; a stretched image would cover them.
    auto img =
        replay({new SDA::drawImageWithin(square, {0.0f, 0.0f, 40.0f, 20.0f}, juce::RectanglePlacement(36))}, 40, 20);
    EXPECT_EQ(img.getPixelAt(20, 10), juce::Colours::red);
    EXPECT_EQ(img.getPixelAt(2, 10).getAlpha(), 0) << "left of the centred square";
    EXPECT_EQ(img.getPixelAt(37, 10).getAlpha(), 0) << "right of the centred square";
}

TEST(ScriptedDrawActions, TrianglesPointWhereTheirAngleSays)
{
    struct Case
    {
        const char* name;
        float angle;
        juce::Point<int> filledPoint, clearPoint;
    };

    const juce::Rectangle<float> area(0.0f, 0.0f, 20.0f, 20.0f);

    // At angle 0 the tip is at the top, so the wide base covers (10, 18) and the corner (1, 1) is
    // free. Half a turn puts the base at the top, and a quarter turn clockwise puts it at the left
    // edge, where (1, 10) is filled.
    for (const auto& tc :
         {Case{"up", 0.0f, {10, 18}, {1, 1}}, Case{"down", juce::MathConstants<float>::pi, {10, 1}, {1, 18}},
          Case{"right", juce::MathConstants<float>::halfPi, {1, 10}, {18, 1}}})
    {
        auto img = replay({new SDA::setColour(juce::Colours::white),
                           new SDA::fillPath(ScriptingObjects::GraphicsObject::createTriangle(area, tc.angle))});
        EXPECT_TRUE(filled(img, tc.filledPoint.x, tc.filledPoint.y)) << tc.name;
        EXPECT_FALSE(filled(img, tc.clearPoint.x, tc.clearPoint.y)) << tc.name;
    }
}

TEST(ScriptedDrawActions, TextShadowsLieOutsideOrInsideTheGlyphs)
{
    SDA::ShadowParameters drop;
    drop.colour = juce::Colours::black;
    drop.radius = 4;

    // Starts as a copy, so both shadows share colour and radius and differ only in the inner flag
    // and the offset.
    SDA::ShadowParameters inner = drop;
    inner.inner = true;
    inner.offset = {2, 2};

    const juce::Font font(40.0f, juce::Font::bold);
    const juce::Rectangle<float> area(0.0f, 0.0f, 60.0f, 50.0f);
    // Filled in by renderShadowMask with the position of the mask in the coordinates of the text
    // area. Subtracting it turns an area position into a mask pixel.
    juce::Point<int> topLeft;

    const auto dropMask =
        SDA::drawTextShadow::renderShadowMask("I", font, area, juce::Justification::centred, drop, topLeft);
    ASSERT_TRUE(dropMask.isValid());

    juce::Path glyph;
    juce::GlyphArrangement ga;
    // Lays out the same letter with the same font and area as the shadow, which gives the true
    // outline without guessing at font metrics.
    ga.addFittedText(font, "I", area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                     juce::Justification::centred, 1);
    ga.createPath(glyph);
    const auto centre = glyph.getBounds().getCentre().toInt() - topLeft;
    // Two pixels right of the glyph at half its height: outside the letter, but within the drop
    // shadow's radius of 4.
    const auto beside =
        juce::Point<int>(juce::roundToInt(glyph.getBounds().getRight()) + 2, centre.y + topLeft.y) - topLeft;

    EXPECT_GT(dropMask.getPixelAt(beside.x, beside.y).getAlpha(), 0) << "a drop shadow spreads past the glyph";

    const auto innerMask =
        SDA::drawTextShadow::renderShadowMask("I", font, area, juce::Justification::centred, inner, topLeft);
    ASSERT_TRUE(innerMask.isValid());
    EXPECT_EQ(innerMask.getPixelAt(beside.x, beside.y).getAlpha(), 0) << "an inner shadow stays inside";
}

TEST(ScriptedDrawActions, ShadowsOfTheContentNeedAnImageAndDrawNothingFirst)
{
    SDA::addDropShadowFromAlpha a(juce::DropShadow(juce::Colours::black, 4, {}));
    EXPECT_TRUE(a.wantsCachedImage());

    // Performed on its own, without an image of the content, the action has nothing to cast a
    // shadow from and must leave the canvas transparent.
    auto img = replay({new SDA::addDropShadowFromAlpha(juce::DropShadow(juce::Colours::black, 4, {}))});
    EXPECT_EQ(img.getPixelAt(10, 10).getAlpha(), 0);
}

TEST(ScriptedDrawActions, PathShadowsAreTheStackBlurOfTheFilledPath)
{
    // A unit square is enough, since the action fits the path into the target area. The expected
    // image does the same with scaleToFit.
    juce::Path square;
    square.addRectangle(0.0f, 0.0f, 1.0f, 1.0f);

    struct Case
    {
        int radius;
        float scale;
    };

    // The cases cover a plain blur, a scaled one, no blur and a negative radius. Radius -4 shrinks
    // the shadow image to 10 - 8 = 2 pixels a side at (19, 19), which the path covers completely,
    // so a small solid square remains.
    for (const auto& c : {Case{6, 1.0f}, Case{3, 2.0f}, Case{0, 1.0f}, Case{-4, 1.0f}})
    {
        // a 10 x 10 square at (15, 15): the shadow image starts r pixels before it
        const juce::Rectangle<float> area(15.0f, 15.0f, 10.0f, 10.0f);
        auto* a = new SDA::drawDropShadowFromPath(area, square, juce::Colours::black, c.radius);
        // The scale has to be set before the replay, because the action draws as soon as it is
        // performed.
        a->setScaleFactor(c.scale);
        const auto img = replay({a}, 80, 80);

        const int r = c.radius;
        // The path area grows by the radius on each side and is then scaled: radius 3 at scale 2
        // gives (12, 12, 16, 16) * 2 = (24, 24, 32, 32). The lower limit of 0 keeps a strongly
        // negative radius from producing a negative size.
        const auto shadowArea =
            (juce::Rectangle<float>(area.getX() - r, area.getY() - r, juce::jmax(0.0f, 10.0f + 2 * r),
                                    juce::jmax(0.0f, 10.0f + 2 * r)) *
             c.scale)
                .getSmallestIntegerContainer();
        juce::Image expected(juce::Image::ARGB, 80, 80, true);

        if (!shadowArea.isEmpty())
        {
            juce::Image shadow(juce::Image::ARGB, shadowArea.getWidth(), shadowArea.getHeight(), true);
            {
                juce::Graphics g(shadow);
                g.setColour(juce::Colours::black);
                // Inside the shadow image the path sits one radius from the top left, which leaves
                // room for the blur: for radius 3 at scale 2 it starts at 6 and is 20 wide.
                const auto fit = juce::Rectangle<float>((float)r, (float)r, 10.0f, 10.0f) * c.scale;
                auto p = square;
                p.scaleToFit(fit.getX(), fit.getY(), fit.getWidth(), fit.getHeight(), false);
                g.fillPath(p);
            }

            // The blur radius is scaled too, so 3 at scale 2 blurs by 6 pixels. For 0 and negative
            // values the filled path stays sharp.
            if (juce::roundToInt(r * c.scale) > 0)
                stackBlurImage(shadow, static_cast<unsigned int>(juce::roundToInt(r * c.scale)));

            juce::Graphics g(expected);
            g.drawImageAt(shadow, shadowArea.getX(), shadowArea.getY());
        }

        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x)
                ASSERT_EQ(img.getPixelAt(x, y), expected.getPixelAt(x, y)) << c.radius << " at " << x << ", " << y;

        // These checks need a real blur. The middle of the square stays almost opaque, while two
        // pixels inside the left edge of the shadow image there is just a faint trace, above 0 and
        // below half.
        if (r > 0)
        {
            const auto centre = (area.getCentre() * c.scale).roundToInt();
            EXPECT_GT(img.getPixelAt(centre.x, centre.y).getAlpha(), 200) << c.radius;
            EXPECT_GT(img.getPixelAt(shadowArea.getX() + 2, centre.y).getAlpha(), 0) << "spread beyond the path";
            EXPECT_LT(img.getPixelAt(shadowArea.getX() + 2, centre.y).getAlpha(), 128);
        }
    }
}

} // namespace
} // namespace runa

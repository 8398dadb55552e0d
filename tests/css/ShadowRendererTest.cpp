/*
 * Renders shadows of simple shapes into images and measures the alpha at chosen pixels. The
 * shadows are opaque black on a clear image, so alpha equals the shadow's coverage there. Shadows
 * have to be set before rendering. The rebuild counter shows when the renderer makes a new shadow
 * image and when it uses the one it has.
 */
#include "css/ShadowRenderer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace runa::simple_css
{
namespace
{

float alphaAt(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y).getFloatAlpha();
}

juce::Image render(ShadowRenderer& r, const juce::Path& p, bool inner, int size = 300)
{
    juce::Image image(juce::Image::ARGB, size, size, true);
    juce::Graphics g(image);
    r.render(g, p, inner);
    return image;
}

juce::Path rectangle(float x, float y, float w, float h)
{
    juce::Path p;
    p.addRectangle(x, y, w, h);
    return p;
}

ShadowParameters shadow(int radius, int spread, juce::Point<int> offset = {})
{
    ShadowParameters s;
    s.colour = juce::Colours::black;
    s.radius = radius;
    s.spread = spread;
    s.offset = offset;
    return s;
}

TEST(ShadowRendererTest, TheBlurIsAGaussianOfHalfTheRadius)
{
    ShadowRenderer r;
    r.setShadows({shadow(20, 0)});
    const auto image = render(r, rectangle(50, 50, 200, 200), false);

    // across a long straight edge the coverage is the normal distribution function of the
    // distance from the edge (pixel centres, positive inside) over sigma
    const auto sigma = 10.0;
    // For k = 0 the pixel centre is 0.5 px inside, which is 0.05 sigma and gives a coverage of
    // about 0.52. For k = -10 it is 0.95 sigma outside, giving about 0.17.
    for (const auto k : {-20, -10, -1, 0, 10})
    {
        const auto expected = 0.5 * std::erfc(-(k + 0.5) / (sigma * std::sqrt(2.0)));
        EXPECT_NEAR(alphaAt(image, 50 + k, 150), expected, 0.03) << "at " << k << " px from the edge";
    }

    // At about 3.5 sigma from the edge the blur has practically ended.
    EXPECT_LT(alphaAt(image, 50 - 35, 150), 0.01f);
}

TEST(ShadowRendererTest, SpreadGrowsOrShrinksTheShapeWithoutScalingIt)
{
    // two squares with a gap: growing keeps the gap's middle free, scaling the path would shift the squares
    juce::Path two;
    two.addRectangle(0.0f, 100.0f, 20.0f, 20.0f);
    two.addRectangle(100.0f, 100.0f, 20.0f, 20.0f);
    two.applyTransform(juce::AffineTransform::translation(50.0f, 0.0f));

    ShadowRenderer grown;
    grown.setShadows({shadow(0, 10)});
    auto image = render(grown, two, false);
    // The squares span x 50 to 70 and 150 to 170, and grown by 10 they span 40 to 80 and 140 to
    // 180. Pixels 75 and 145 are therefore covered, while 110 stays in the gap. The last check
    // looks above the original top edge at y = 100.
    EXPECT_GT(alphaAt(image, 50 + 25, 110), 0.9f);
    EXPECT_GT(alphaAt(image, 50 + 95, 110), 0.9f);
    EXPECT_LT(alphaAt(image, 50 + 60, 110), 0.1f);
    EXPECT_GT(alphaAt(image, 50 + 10, 93), 0.9f);

    ShadowRenderer shrunk;
    shrunk.setShadows({shadow(0, -5)});
    image = render(shrunk, rectangle(50, 50, 100, 100), false);
    // Shrinking by 5 moves the left edge from 50 to 55, so 52 is free and 58 still covered.
    EXPECT_LT(alphaAt(image, 52, 100), 0.1f);
    EXPECT_GT(alphaAt(image, 58, 100), 0.9f);
}

TEST(ShadowRendererTest, InnerShadowsStayInsideTheShape)
{
    ShadowRenderer r;
    // Without blur, the offset moves the shadow's opening 10 px to the right, which leaves a dark
    // strip from x = 50 to 60. On the right side the opening reaches past the edge, so pixel 145
    // stays clear.
    r.setShadows({shadow(0, 0, {10, 0})});
    const auto image = render(r, rectangle(50, 50, 100, 100), true);

    EXPECT_GT(alphaAt(image, 55, 100), 0.9f) << "the strip uncovered by the offset";
    EXPECT_LT(alphaAt(image, 100, 100), 0.1f);
    EXPECT_LT(alphaAt(image, 45, 100), 0.01f) << "nothing outside";
    EXPECT_LT(alphaAt(image, 145, 100), 0.1f);
}

TEST(ShadowRendererTest, ImagesAreRebuiltOnlyWhenShadowsOrShapeChange)
{
    ShadowRenderer r;
    EXPECT_TRUE(r.setShadows({shadow(8, 2)}));
    render(r, rectangle(10, 10, 40, 40), false);
    render(r, rectangle(10, 10, 40, 40), false);
    EXPECT_EQ(r.getNumRebuilds(), 1);

    // Setting equal shadows reports no change and keeps the image already built.
    EXPECT_FALSE(r.setShadows({shadow(8, 2)}));
    render(r, rectangle(20, 20, 40, 40), false);
    EXPECT_EQ(r.getNumRebuilds(), 1) << "a moved shape keeps its image";

    // The shape is now 50 wide instead of 40, so the old image no longer fits.
    render(r, rectangle(20, 20, 50, 40), false);
    EXPECT_EQ(r.getNumRebuilds(), 2);

    r.setShadows({shadow(9, 2)});
    render(r, rectangle(20, 20, 50, 40), false);
    EXPECT_EQ(r.getNumRebuilds(), 3);
}

TEST(ShadowRendererTest, HostileSizesAreClampedOrSkipped)
{
    ShadowRenderer r;
    // Sizes are limited when they are set, so the stored values already respect the bounds before
    // anything is rendered.
    r.setShadows({shadow(100000000, 100000000, {100000000, -100000000})});
    EXPECT_LE(r.getShadows()[0].radius, 512);
    EXPECT_LE(r.getShadows()[0].spread, 2048);
    render(r, rectangle(10, 10, 40, 40), false, 20);

    ShadowRenderer huge;
    huge.setShadows({shadow(4, 0)});
    render(huge, rectangle(0, 0, 1.0e9f, 10), false, 20);
    // For a shape this wide no image is built at all, which the counter shows by staying at zero.
    EXPECT_EQ(huge.getNumRebuilds(), 0);
}

} // namespace
} // namespace runa::simple_css

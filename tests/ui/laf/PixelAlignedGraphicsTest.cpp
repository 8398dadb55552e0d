/*
 * Checks that lines and coordinates land on whole physical pixels, whatever scale lies between a
 * component and the image. The first test scales the graphics context itself and reads the drawn
 * pixels back; the second puts the scale on a child component and maps snapped points into its
 * parent.
 */
#include "ui/laf/PixelAlignedGraphics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace runa
{
namespace
{

TEST(PixelAlignedGraphics, OnePhysicalPixelAtEveryDisplayScale)
{
    struct Case
    {
        float scale, thickness, snappedX;
        // This is thickness times scale: 2/3 * 1.5 = 1 and 1 * 2 = 2. At scale 0.5 the line covers
        // half a physical pixel, so 0 skips the crispness check.
        int edgePixels; // opaque columns of the left edge
    };

    // x 10.3 snaps to the nearest physical pixel edge: 15 / 1.5, 21 / 2, 5 / 0.5
    const Case cases[] = {{1.5f, 2.0f / 3.0f, 10.0f, 1}, {2.0f, 1.0f, 10.5f, 2}, {0.5f, 1.0f, 10.0f, 0}};

    juce::Component c;
    c.setSize(100, 40);

    for (const auto& k : cases)
    {
        juce::Image img(juce::Image::ARGB, (int)std::ceil(100 * k.scale), (int)std::ceil(40 * k.scale), true);
        juce::Graphics g(img);
        g.addTransform(juce::AffineTransform::scale(k.scale));

        PixelAlignedGraphics pag(g, c);
        EXPECT_FLOAT_EQ(pag.getLineThickness(), k.thickness) << k.scale;
        EXPECT_FLOAT_EQ(pag.getPixelSize(), 1.0f / k.scale) << k.scale;
        EXPECT_FLOAT_EQ(pag.snapX(10.3f), k.snappedX) << k.scale;

        g.setColour(juce::Colours::black);
        pag.drawOnePixelRect({10.3f, 5.2f, 30.0f, 20.0f});

        if (k.edgePixels > 0)
        {
            // crisp: whole pixels, nothing half covered beside them
            const int left = juce::roundToInt(k.snappedX * k.scale);
            // Unit row 15 lies well between the rectangle's top at 5.2 and its bottom at 25.2, so
            // only the left edge is met here.
            const int y = (int)(15 * k.scale);

            for (int i = 0; i < k.edgePixels; ++i)
                EXPECT_EQ(img.getPixelAt(left + i, y).getAlpha(), 255) << k.scale;

            EXPECT_EQ(img.getPixelAt(left - 1, y).getAlpha(), 0) << k.scale;
            EXPECT_EQ(img.getPixelAt(left + k.edgePixels, y).getAlpha(), 0) << k.scale;
        }
    }
}

TEST(PixelAlignedGraphics, SnapsInTheOutermostComponent)
{
    juce::Component top, child;
    top.setSize(200, 200);
    top.addAndMakeVisible(child);
    child.setBounds(10, 10, 50, 50);
    child.setTransform(juce::AffineTransform::scale(1.5f));

    // painted as its parent hands it on: through the child's transform
    juce::Image img(juce::Image::ARGB, 200, 200, true);
    juce::Graphics g(img);
    g.addTransform(child.getTransform());
    PixelAlignedGraphics pag(g, child);

    EXPECT_NEAR(pag.getPixelSize(), 1.0f, 0.001f) << "one unit of the window, one physical pixel";
    EXPECT_NEAR(pag.getLineThickness(), 2.0f / 3.0f, 0.001f);

    for (float x : {3.1f, 7.77f, 20.5f})
    {
        // The child's position counts before its scale: 3.1 lies at (3.1 + 10) * 1.5 = 19.65 in
        // the parent, so it snaps to 20.
        const auto onTop = top.getLocalPoint(&child, juce::Point<float>(pag.snapX(x), pag.snapY(x)));
        EXPECT_NEAR(onTop.x, std::round(onTop.x), 0.001f) << x;
        EXPECT_NEAR(onTop.y, std::round(onTop.y), 0.001f) << x;
    }
}

} // namespace
} // namespace runa

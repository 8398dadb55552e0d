/*
 * Paints sample ranges of different indexes onto a transparent image and checks single pixels for
 * edges, dashes, tabs, fills and icons. paintRange does the drawing with a new look for each call,
 * and alphaAt reads the result. As the range colour is opaque, the alpha read back is the opacity
 * the look applied. The last test layers several ranges on one dark picture and saves it for
 * viewing.
 */
#include "ui/laf/SamplerLaf.h"

#include "tests/ui/laf/LookPictures.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

const juce::Colour rangeColour(0xFF40C0FF);

juce::Image paintRange(juce::Rectangle<float> area, int index, bool enabled = true)
{
    SamplerLaf laf;
    juce::Component display;
    display.setSize(200, 60);
    juce::Image img(juce::Image::ARGB, 200, 60, true);
    juce::Graphics g(img);
    laf.drawThumbnailRange(g, display, area, index, rangeColour, enabled);
    return img;
}

int alphaAt(const juce::Image& img, int x, int y)
{
    return img.getPixelAt(x, y).getAlpha();
}

TEST(SamplerLafTest, SampleStartDashesAndEdge)
{
    // 13 wide at x 10: the right edge at 22, dashes over 10..15 and 17..21, an empty gap at 16
    const auto img = paintRange({10.0f, 10.0f, 13.0f, 40.0f}, 1);

    struct Case
    {
        int x, y, alpha;
    };

    // An alpha of 25 is the fill at 0.1 of 255. The columns 9 and 23 lie just outside the range,
    // and (12, 13) is already below the dashes.
    const Case cases[] = {{22, 30, 255}, {10, 11, 255}, {15, 11, 255}, {16, 11, 0}, {17, 11, 255},
                          {21, 11, 255}, {12, 30, 25},  {9, 30, 0},    {23, 30, 0}, {12, 13, 25}};

    for (const auto& c : cases)
        EXPECT_NEAR(alphaAt(img, c.x, c.y), c.alpha, 1) << c.x << ", " << c.y;
}

TEST(SamplerLafTest, LoopTabsMeetOrLeaveAGap)
{
    struct Case
    {
        float width;
        bool enabled;
        int probeX; // a column at the top between the two tabs, or where they meet
        int topAlpha;
    };

    // inner widths 60 and 120: tabs of 50 and 10 that meet, or two of 50 with a gap of 20
    const Case cases[] = {{62.0f, true, 55, 255}, {122.0f, true, 60, 25}, {62.0f, false, 55, 204}};

    // The inner part starts at x 1. For width 62 the tabs cover 1 to 50 and 51 to 60, so column 55
    // is inside the second. For width 122 they cover 1 to 50 and 71 to 120, so column 60 is in the
    // gap.
    for (const auto& c : cases)
    {
        const auto img = paintRange({0.0f, 10.0f, c.width, 40.0f}, 2, c.enabled);
        // Drawn over the fill, the edge has alpha 1 - 0.2 * 0.96 = 0.808, which is 206 of 255.
        const auto edge = c.enabled ? 255 : 206; // 0.8 over the 0.04 fill
        const auto fill = c.enabled ? 25 : 10;

        // topAlpha only selects what to compare with: 25 stands for the fill in the gap, other
        // values for the edge.
        EXPECT_NEAR(alphaAt(img, c.probeX, 12), c.topAlpha == 25 ? fill : edge, 3) << c.width;
        EXPECT_NEAR(alphaAt(img, 0, 40), edge, 3) << "left edge";
        EXPECT_NEAR(alphaAt(img, (int)c.width - 1, 40), edge, 3) << "right edge";
        EXPECT_NEAR(alphaAt(img, 5, 40), fill, 1) << "fill";
        EXPECT_NEAR(alphaAt(img, 5, 17), edge, 3) << "the tabs are 8 high";
        // The range starts at y 10, so the tabs take rows 10 to 17 and row 18 shows the fill
        // again.
        EXPECT_NEAR(alphaAt(img, 5, 18), fill, 1);
    }
}

TEST(SamplerLafTest, IconOnlyOnWideRanges)
{
    struct Case
    {
        int index;
        float width;
        bool icon;
    };

    // the icon sits 4 inside the top right of the range area, at most 16 x 16
    const Case cases[] = {{3, 31.0f, true}, {3, 30.0f, false}, {1, 31.0f, false}, {1, 32.0f, true},
                          {2, 33.0f, true}, {2, 32.0f, false}, {0, 100.0f, false}};

    // The limits fit a rule of more than 30 pixels left beside the edges: index 1 has one edge and
    // needs 32, index 2 has two and needs 33. Index 0 gets no icon at any width tried here.
    for (const auto& c : cases)
    {
        const auto img = paintRange({0.0f, 0.0f, c.width, 60.0f}, c.index);
        int strong = 0;
        // Counts strong pixels in rows 9 to 27, below the dashes and tabs, and leaves out the last
        // two columns so that the right edge is not taken for an icon.
        for (int y = 4; y < 28; ++y)
            for (int x = (int)c.width - 24; x < (int)c.width - 2; ++x)
                strong += img.getPixelAt(x, y).getAlpha() > 200 && y > 8 ? 1 : 0;

        EXPECT_EQ(strong > 10, c.icon) << c.index << " " << c.width;
    }
}

TEST(SamplerLafTest, PlaybackAreaIsOnlyOutlined)
{
    const auto img = paintRange({20.0f, 10.0f, 100.0f, 40.0f}, 0);
    // The outline has alpha 0.4, or 102 of 255, and half of that when disabled. Column 119 is the
    // last one of the range, 20 + 100 - 1.
    EXPECT_NEAR(alphaAt(img, 20, 30), 102, 1);
    EXPECT_NEAR(alphaAt(img, 119, 30), 102, 1);
    EXPECT_EQ(alphaAt(img, 60, 30), 0);
    EXPECT_EQ(alphaAt(img, 60, 9), 0);

    const auto disabled = paintRange({20.0f, 10.0f, 100.0f, 40.0f}, 0, false);
    EXPECT_NEAR(alphaAt(disabled, 60, 10), 51, 1);

    EXPECT_EQ(SamplerLaf::getRangeIconName(2), "loop");
    EXPECT_TRUE(SamplerLaf::getRangeIconName(4).isEmpty());
}

TEST(SamplerLafTest, DrawsTheRanges)
{
    SamplerLaf laf;
    juce::Component display;
    display.setSize(400, 80);
    juce::Image img(juce::Image::ARGB, 400, 80, true);
    juce::Graphics g(img);
    g.fillAll(juce::Colour(0xFF1A1A1A));
    laf.drawThumbnailRange(g, display, {4.0f, 4.0f, 392.0f, 72.0f}, 0, juce::Colours::white, true);
    laf.drawThumbnailRange(g, display, {10.0f, 8.0f, 70.0f, 64.0f}, 1, juce::Colour(0xFF90FFB1), true);
    laf.drawThumbnailRange(g, display, {120.0f, 8.0f, 200.0f, 64.0f}, 2, juce::Colour(0xFF40C0FF), true);
    laf.drawThumbnailRange(g, display, {120.0f, 8.0f, 60.0f, 64.0f}, 3, juce::Colour(0xFFFFC040), true);
    laf.drawThumbnailRange(g, display, {330.0f, 8.0f, 60.0f, 64.0f}, 2, juce::Colour(0xFF40C0FF), false);
    writePicture(img, "sampler_ranges.png");
    // (10, 9) is in the top left corner of the range with index 1, so its colour must differ from
    // the backdrop.
    EXPECT_NE(img.getPixelAt(10, 9), juce::Colour(0xFF1A1A1A));
}

} // namespace
} // namespace runa

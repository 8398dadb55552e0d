/*
 * Checks adjustBrightnessContrast on single pixels, then on larger random images. A table pairs
 * input with expected bytes, and every row runs once on an ARGB and once on an RGB pixel, so both
 * formats share one set of colour results. The rows show one shift being derived from the pixel's
 * luma and added to its three colour bytes, which keeps their differences until a byte stops at 0
 * or 255. Two more tests expect single-channel images to stay unchanged and pooled and unpooled
 * runs to give the same bytes.
 */
#include "ui/raster/BrightnessContrast.h"

#include "RasterTestImages.h"

#include <gtest/gtest.h>

#include <limits>

namespace runa
{
namespace
{

using namespace raster_test;

struct Case
{
    const char* name;
    float brightness, contrast;
    Bytes in, expected; // blue, green, red, alpha
};

// The expected values follow from how far the luma lies from 127. Contrast 50 doubles that
// distance: luma 200 goes to 73 * 2 + 127 = 273, so the shift is 73 and a byte of 150 becomes 223.
// Contrast -50 halves it: 100 gives -13.5 + 127 = 113.5, stored as 113. At exactly 100 the rows
// expect a plain threshold between 127 and 128.
TEST(BrightnessContrast, PixelTable)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // luma of (b 10, g 100, r 200): (200 * 19595 + 100 * 38470 + 10 * 7471) >> 16 = 119
    const Case cases[] = {
        {"neutral", 0.0f, 0.0f, {10, 100, 200, 77}, {10, 100, 200, 77}},
        {"brighter, stops at 255", 20.0f, 0.0f, {0, 240, 250, 9}, {20, 255, 255, 9}},
        {"darker, shift truncated", -2.7f, 0.0f, {10, 100, 200, 77}, {8, 98, 198, 77}},
        {"darker stops at 0", -50.0f, 0.0f, {10, 100, 200, 77}, {0, 50, 150, 77}},
        {"threshold below 128", 0.0f, 100.0f, {127, 127, 127, 40}, {0, 0, 0, 40}},
        {"threshold at 128", 0.0f, 100.0f, {128, 128, 128, 40}, {255, 255, 255, 40}},
        {"threshold with brightness", 1.0f, 100.0f, {127, 127, 127, 40}, {255, 255, 255, 40}},
        {"flat grey", 0.0f, -100.0f, {200, 200, 200, 255}, {127, 127, 127, 255}},
        {"flat keeps channel differences", 0.0f, -100.0f, {10, 100, 200, 255}, {18, 108, 208, 255}},
        {"flat then brightness", 10.0f, -100.0f, {30, 30, 30, 255}, {137, 137, 137, 255}},
        {"contrast 50 at luma 200", 0.0f, 50.0f, {200, 200, 200, 255}, {255, 255, 255, 255}},
        {"contrast 50 moves by 73", 0.0f, 50.0f, {150, 210, 200, 255}, {223, 255, 255, 255}},
        {"half flat", 0.0f, -50.0f, {100, 100, 100, 255}, {113, 113, 113, 255}},
        // brightness is scaled too with positive contrast: (0 + 10) * 2 + 0 = 20
        {"contrast scales brightness", 10.0f, 50.0f, {127, 127, 127, 255}, {147, 147, 147, 255}},
        {"inverted slope", 0.0f, 200.0f, {27, 27, 27, 255}, {227, 227, 227, 255}},
        {"NaN contrast is 0", 5.0f, nan, {10, 100, 200, 77}, {15, 105, 205, 77}},
        {"NaN brightness is 0", nan, 0.0f, {10, 100, 200, 77}, {10, 100, 200, 77}},
        {"huge brightness", 1.0e30f, 0.0f, {10, 100, 200, 77}, {255, 255, 255, 77}},
        {"huge negative contrast", 0.0f, -1.0e30f, {10, 100, 200, 77}, {255, 255, 255, 77}},
        {"infinite contrast", 0.0f, std::numeric_limits<float>::infinity(), {10, 10, 10, 77}, {127, 127, 127, 77}},
    };

    for (const auto& c : cases)
    {
        auto argb = pixel(juce::Image::ARGB, c.in);
        adjustBrightnessContrast(argb, c.brightness, c.contrast);
        EXPECT_EQ(getBytes(argb), c.expected) << c.name;

        auto rgb = pixel(juce::Image::RGB, c.in);
        adjustBrightnessContrast(rgb, c.brightness, c.contrast);
        auto expected = c.expected;
        // An RGB pixel has no alpha to keep, so getBytes is expected to report 255 whatever the
        // row's fourth byte says.
        expected[3] = 255;
        EXPECT_EQ(getBytes(rgb), expected) << c.name << " (RGB)";
    }
}

TEST(BrightnessContrast, SingleChannelIsLeftAlone)
{
    auto img = randomImage(juce::Image::SingleChannel, 5, 3, 1);
    const auto before = allBytes(img);
    adjustBrightnessContrast(img, 40.0f, 30.0f);
    EXPECT_EQ(allBytes(img), before);
}

TEST(BrightnessContrast, SameBytesWithAndWithoutPool)
{
    juce::ThreadPool pool(4);

    for (auto format : {juce::Image::ARGB, juce::Image::RGB})
        for (auto [w, h] : {std::pair{1, 1}, {255, 255}, {256, 1}, {300, 200}})
            for (float contrast : {-40.0f, 0.0f, 35.0f, 100.0f})
            {
                auto a = randomImage(format, w, h, w + h);
                // createCopy gives b its own pixels. A plain copy of a juce::Image shares them,
                // and the adjustment would then run twice on one image.
                auto b = a.createCopy();
                adjustBrightnessContrast(a, 12.5f, contrast);
                adjustBrightnessContrast(b, 12.5f, contrast, &pool);
                EXPECT_EQ(allBytes(a), allBytes(b)) << w << " x " << h << " contrast " << contrast;
            }
}

} // namespace
} // namespace runa

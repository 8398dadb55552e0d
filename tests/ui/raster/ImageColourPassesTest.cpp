/*
 * Tests the passes that recolour an image pixel by pixel. Each pass, with its settings bound in,
 * is wrapped as a Pass taking only an image and a pool, so the same loops can drive all of them.
 * The pixel table runs without a pool and checks exact bytes for ARGB and RGB, while allPasses
 * feeds the tests for untouched single-channel images and for equal bytes with and without a pool.
 * Separate tests cover the gradient overload, inverting twice, and the passes that leave or share
 * the pixels.
 */
#include "ui/raster/ImageColourPasses.h"

#include "RasterTestImages.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace runa
{
namespace
{

using namespace raster_test;

using Pass = std::function<void(juce::Image&, juce::ThreadPool*)>;

// ARGB and RGB have separate results because lightness and fill involve alpha: transparent black
// stays zero in ARGB under lightness 100, while the same RGB pixel counts as opaque and becomes
// 254.
struct Case
{
    const char* name;
    Pass pass;
    Bytes in, argb, rgb; // blue, green, red, alpha; the RGB alpha is unused
};

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// The settings are captured by value because the returned Pass outlives this call; references to
// the parameters would dangle. The other factories below do the same.
Pass hsl(float hue, float saturation, float lightness)
{
    return [=](juce::Image& i, juce::ThreadPool* p) { adjustHueSaturationLightness(i, hue, saturation, lightness, p); };
}

Pass gamma(float g)
{
    return [=](juce::Image& i, juce::ThreadPool* p) { applyGammaToImage(i, g, p); };
}

Pass contrast(float c)
{
    return [=](juce::Image& i, juce::ThreadPool* p) { adjustContrast(i, c, p); };
}

Pass fill(juce::Colour c)
{
    return [=](juce::Image& i, juce::ThreadPool* p) { fillImageWithColour(i, c, p); };
}

Pass gradientMap(juce::Colour dark, juce::Colour bright)
{
    return [=](juce::Image& i, juce::ThreadPool* p) { applyGradientMapToImage(i, dark, bright, p); };
}

const Pass sepia = [](juce::Image& i, juce::ThreadPool* p) { toSepia(i, p); };
const Pass grey = [](juce::Image& i, juce::ThreadPool* p) { toGreyScale(i, p); };
const Pass invert = [](juce::Image& i, juce::ThreadPool* p) { invertImage(i, p); };

// Contrast 100 multiplies the distance from 127.5 by 4: 100 gives -27.5 * 4 + 127.5 = 17.5, stored
// as 17. Saturation 200 does the same around the luma: {100, 110, 120} has luma 111, so 100
// becomes 111 - 44 = 67 and 120 becomes 111 + 36 = 147. Infinite saturation pushes bytes to 0 or
// 255, but a grey pixel has no distance to scale and must stay as it is.
TEST(ImageColourPasses, PixelTable)
{
    // Lightness is weighted by alpha: at alpha 128 a byte of 10 moves about half way to 254,
    // giving 132, and alpha itself moves half way to 255, giving 191. Fill stores the colour's
    // bytes without multiplying them by alpha, so 0x80c8640a is expected as {10, 100, 200, 128},
    // with red still 200.
    const Case cases[] = {
        {"sepia of white", sepia, {255, 255, 255, 90}, {238, 255, 255, 90}, {238, 255, 255, 0}},
        {"sepia of dark red", sepia, {0, 0, 100, 90}, {27, 34, 39, 90}, {27, 34, 39, 0}},
        {"grey of white", grey, {255, 255, 255, 3}, {255, 255, 255, 3}, {255, 255, 255, 0}},
        {"grey of red", grey, {0, 0, 255, 3}, {77, 77, 77, 3}, {77, 77, 77, 0}},
        {"grey of green", grey, {0, 255, 0, 3}, {150, 150, 150, 3}, {150, 150, 150, 0}},
        {"gamma 1", gamma(1.0f), {0, 77, 255, 5}, {0, 77, 255, 5}, {0, 77, 255, 0}},
        {"gamma 2", gamma(2.0f), {128, 0, 255, 5}, {64, 0, 255, 5}, {64, 0, 255, 0}},
        {"gamma NaN", gamma(nan), {128, 0, 255, 5}, {128, 0, 255, 5}, {128, 0, 255, 0}},
        {"gamma infinite", gamma(inf), {128, 0, 255, 5}, {0, 0, 255, 5}, {0, 0, 255, 0}},
        {"invert", invert, {10, 100, 200, 77}, {245, 155, 55, 77}, {245, 155, 55, 0}},
        {"contrast -100", contrast(-100.0f), {0, 100, 255, 8}, {127, 127, 127, 8}, {127, 127, 127, 0}},
        {"contrast 100", contrast(100.0f), {100, 127, 200, 8}, {17, 125, 255, 8}, {17, 125, 255, 0}},
        {"contrast NaN", contrast(nan), {100, 127, 200, 8}, {100, 127, 200, 8}, {100, 127, 200, 0}},
        {"no saturation", hsl(0.0f, 0.0f, 0.0f), {10, 100, 200, 66}, {119, 119, 119, 66}, {119, 119, 119, 0}},
        {"lightness 100", hsl(0.0f, 100.0f, 100.0f), {10, 100, 200, 255}, {254, 254, 254, 255}, {254, 254, 254, 0}},
        {"lightness -100", hsl(0.0f, 100.0f, -100.0f), {10, 100, 200, 255}, {0, 0, 0, 255}, {0, 0, 0, 0}},
        {"tiny lightness", hsl(0.0f, 100.0f, 0.1f), {255, 255, 255, 255}, {254, 254, 254, 255}, {254, 254, 254, 0}},
        {"transparent black", hsl(0.0f, 100.0f, 100.0f), {0, 0, 0, 0}, {0, 0, 0, 0}, {254, 254, 254, 0}},
        {"lightness by alpha",
         hsl(0.0f, 100.0f, 100.0f),
         {10, 100, 200, 128},
         {132, 177, 226, 191},
         {254, 254, 254, 0}},
        {"saturation 200", hsl(0.0f, 200.0f, 0.0f), {100, 110, 120, 1}, {67, 107, 147, 1}, {67, 107, 147, 0}},
        {"hue 120 on red", hsl(120.0f, 100.0f, 0.0f), {0, 0, 255, 9}, {0, 255, 0, 9}, {0, 255, 0, 0}},
        {"hue -240 on red", hsl(-240.0f, 100.0f, 0.0f), {0, 0, 255, 9}, {0, 255, 0, 9}, {0, 255, 0, 0}},
        {"huge hue", hsl(3.6e11f, 100.0f, 0.0f), {0, 0, 255, 9}, {0, 0, 255, 9}, {0, 0, 255, 0}},
        {"infinite hue", hsl(inf, 100.0f, 0.0f), {0, 0, 255, 9}, {0, 0, 255, 9}, {0, 0, 255, 0}},
        {"infinite saturation", hsl(0.0f, inf, 0.0f), {10, 100, 200, 9}, {0, 0, 255, 9}, {0, 0, 255, 0}},
        {"infinite saturation on grey", hsl(0.0f, inf, 0.0f), {60, 60, 60, 9}, {60, 60, 60, 9}, {60, 60, 60, 0}},
        {"infinite lightness", hsl(0.0f, 100.0f, -inf), {10, 100, 200, 255}, {0, 0, 0, 255}, {0, 0, 0, 0}},
        {"NaN lightness", hsl(0.0f, 100.0f, nan), {10, 100, 200, 9}, {10, 100, 200, 9}, {10, 100, 200, 0}},
        {"map black",
         gradientMap(juce::Colours::black, juce::Colours::white),
         {0, 0, 0, 40},
         {0, 0, 0, 40},
         {0, 0, 0, 0}},
        {"map to red",
         gradientMap(juce::Colours::black, juce::Colour(0xffff0000)),
         {0, 0, 0, 40},
         {0, 0, 0, 40},
         {0, 0, 0, 0}},
        {"fill half transparent", fill(juce::Colour(0x80c8640a)), {1, 2, 3, 4}, {10, 100, 200, 128}, {10, 100, 200, 0}},
    };

    for (const auto& c : cases)
    {
        auto argb = pixel(juce::Image::ARGB, c.in);
        c.pass(argb, nullptr);
        EXPECT_EQ(getBytes(argb), c.argb) << c.name;

        auto rgb = pixel(juce::Image::RGB, c.in);
        c.pass(rgb, nullptr);
        auto expected = c.rgb;
        expected[3] = 255;
        EXPECT_EQ(getBytes(rgb), expected) << c.name << " (RGB)";
    }
}

// The map has 256 luma steps placed at luma / 256, so white reads the gradient at 255 / 256 and
// never reaches its end colour. The last check makes sure this position really differs from pure
// white; otherwise the test could not tell the two apart.
TEST(ImageColourPasses, GradientMapOfWhiteTakesTheLastLumaStep)
{
    const juce::ColourGradient g(juce::Colours::black, 0.0f, 0.0f, juce::Colours::white, 1.0f, 0.0f, false);
    const auto c = g.getColourAtPosition(255.0 / 256.0);
    auto img = pixel(juce::Image::ARGB, {255, 255, 255, 255});
    applyGradientMapToImage(img, g);
    EXPECT_EQ(getBytes(img), (Bytes{c.getBlue(), c.getGreen(), c.getRed(), 255}));
    EXPECT_LT(c.getRed(), 255);
}

TEST(ImageColourPasses, InvertTwiceRestores)
{
    for (auto format : {juce::Image::ARGB, juce::Image::RGB})
    {
        auto img = randomImage(format, 7, 5, 3);
        const auto before = allBytes(img);
        invertImage(img);
        // No colour byte can equal its own inverse, since 255 is odd. This check rules out a pass
        // that does nothing, which would also satisfy the comparison after the second call.
        EXPECT_NE(allBytes(img), before);
        invertImage(img);
        EXPECT_EQ(allBytes(img), before);
    }
}

TEST(ImageColourPasses, VignetteAndCopyKeepThePixels)
{
    auto img = randomImage(juce::Image::ARGB, 4, 4, 9);
    const auto before = allBytes(img);
    applyVignetteToImage(img);
    EXPECT_EQ(allBytes(img), before);

    // copyImage returns another handle on the same pixels, unlike createCopy, so inverting the
    // copy must show up in img as well. With separate pixels the two would differ here.
    auto copy = copyImage(img);
    invertImage(copy);
    EXPECT_EQ(allBytes(img), allBytes(copy)); // the same pixels
}

// Built on the first call and then shared by reference. A pass added here is covered by both the
// single-channel test and the pool test.
const std::vector<std::pair<const char*, Pass>>& allPasses()
{
    static const std::vector<std::pair<const char*, Pass>> passes{
        {"sepia", sepia},
        {"grey", grey},
        {"gamma", gamma(0.6f)},
        {"invert", invert},
        {"contrast", contrast(40.0f)},
        {"hsl", hsl(33.0f, 160.0f, 20.0f)},
        {"hsl darken", hsl(-70.0f, 40.0f, -30.0f)},
        {"gradient map", gradientMap(juce::Colour(0x80102030), juce::Colour(0xffe0c0a0))},
        {"fill", fill(juce::Colour(0x7f405060))},
    };
    return passes;
}

TEST(ImageColourPasses, SingleChannelIsLeftAlone)
{
    for (const auto& [name, pass] : allPasses())
    {
        auto img = randomImage(juce::Image::SingleChannel, 300, 3, 4);
        const auto before = allBytes(img);
        juce::ThreadPool pool(2);
        pass(img, &pool);
        EXPECT_EQ(allBytes(img), before) << name;
    }
}

TEST(ImageColourPasses, SameBytesWithAndWithoutPool)
{
    juce::ThreadPool pool(4);

    for (const auto& [name, pass] : allPasses())
        for (auto format : {juce::Image::ARGB, juce::Image::RGB})
            for (auto [w, h] : {std::pair{1, 1}, {255, 255}, {256, 1}, {1, 300}, {320, 240}})
            {
                auto a = randomImage(format, w, h, w * 7 + h);
                auto b = a.createCopy();
                pass(a, nullptr);
                pass(b, &pool);
                EXPECT_EQ(allBytes(a), allBytes(b)) << name << " " << w << " x " << h;
            }
}

} // namespace
} // namespace runa

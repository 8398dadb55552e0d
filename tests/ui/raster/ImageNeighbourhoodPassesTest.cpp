/*
 * Tests softening, sharpening and the stack blur, where a result depends on the pixels around it.
 * Softening and sharpening are checked by placing one bright pixel on a dark image and probing the
 * bytes near it, and they must put their result into new pixels so that other handles keep the old
 * ones. The stack blur is checked through its divisor table, against a direct reference sum, on
 * uniform images and at the limits of its radius. Random images confirm that a pool does not
 * change the softened or sharpened bytes.
 */
#include "ui/raster/ImageNeighbourhoodPasses.h"

#include "RasterTestImages.h"

#include <gtest/gtest.h>

#include <functional>

namespace runa
{
namespace
{

using namespace raster_test;

using Pass = std::function<void(juce::Image&, juce::ThreadPool*)>;

const Pass soften = [](juce::Image& i, juce::ThreadPool* p) { softenImage(i, p); };
const Pass sharpen = [](juce::Image& i, juce::ThreadPool* p) { sharpenImage(i, p); };

// The image is created without clearing, so its contents are undefined until the loops have
// written every pixel.
juce::Image uniform(juce::Image::PixelFormat f, int w, int h, Bytes b)
{
    juce::Image img(f, w, h, false, juce::SoftwareImageType());

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            setBytes(img, x, y, b);

    return img;
}

struct Probe
{
    int x, y;
    Bytes argb; // the RGB result is the same without the alpha
};

struct NeighbourCase
{
    const char* name;
    Pass pass;
    int w, h, brightX, brightY;
    std::vector<Probe> probes;
};

// Softening averages a 3 x 3 window. With repeated edges the bright corner fills 4 of its own 9
// places, so 60 gives 240 / 9 = 26, and its right neighbour sees it twice: 120 / 9 = 13.
// Sharpening fits 5 times the pixel minus its four direct neighbours: in the corner two of those
// are the pixel itself, so 60 gives 300 - 120 = 180. Alpha is not mixed, which the differing
// values 200 and 50 would reveal.
TEST(ImageNeighbourhoodPasses, SoftenAndSharpenPixelTable)
{
    // one bright pixel {60, 30, 90, alpha 200} on {0, 0, 0, alpha 50}; edges repeat
    const NeighbourCase cases[] = {
        {"soften corner",
         soften,
         4,
         4,
         0,
         0,
         {{0, 0, {26, 13, 40, 200}}, {1, 0, {13, 6, 20, 50}}, {1, 1, {6, 3, 10, 50}}, {2, 2, {0, 0, 0, 50}}}},
        {"soften inside",
         soften,
         4,
         4,
         1,
         1,
         {{0, 0, {6, 3, 10, 50}}, {1, 1, {6, 3, 10, 200}}, {2, 2, {6, 3, 10, 50}}, {3, 3, {0, 0, 0, 50}}}},
        {"soften 1 x 1", soften, 1, 1, 0, 0, {{0, 0, {60, 30, 90, 200}}}},
        {"soften 1 pixel wide", soften, 1, 3, 0, 0, {{0, 0, {40, 20, 60, 200}}, {0, 1, {20, 10, 30, 50}}}},
        {"sharpen corner",
         sharpen,
         4,
         4,
         0,
         0,
         {{0, 0, {180, 90, 255, 200}}, {1, 0, {0, 0, 0, 50}}, {0, 1, {0, 0, 0, 50}}}},
        {"sharpen inside",
         sharpen,
         4,
         4,
         1,
         1,
         {{1, 1, {255, 150, 255, 200}}, {1, 0, {0, 0, 0, 50}}, {2, 1, {0, 0, 0, 50}}, {2, 2, {0, 0, 0, 50}}}},
        {"sharpen 1 x 1", sharpen, 1, 1, 0, 0, {{0, 0, {60, 30, 90, 200}}}},
    };

    for (const auto& c : cases)
        for (auto format : {juce::Image::ARGB, juce::Image::RGB})
        {
            auto img = uniform(format, c.w, c.h, {0, 0, 0, 50});
            setBytes(img, c.brightX, c.brightY, {60, 30, 90, 200});
            c.pass(img, nullptr);
            // The pass replaces the image behind the handle, so the new one has to be of the old
            // format before its bytes can be compared.
            ASSERT_EQ(img.getFormat(), format) << c.name;

            for (const auto& p : c.probes)
            {
                auto expected = p.argb;

                if (format == juce::Image::RGB)
                    expected[3] = 255;

                EXPECT_EQ(getBytes(img, p.x, p.y), expected)
                    << c.name << (format == juce::Image::RGB ? " RGB" : " ARGB") << " at " << p.x << ", " << p.y;
            }
        }
}

TEST(ImageNeighbourhoodPasses, OneColourStaysTheSame)
{
    for (const auto& pass : {soften, sharpen})
        for (auto format : {juce::Image::ARGB, juce::Image::RGB})
        {
            auto img = uniform(format, 5, 3, {17, 130, 255, 90});
            const auto before = allBytes(img);
            pass(img, nullptr);
            EXPECT_EQ(allBytes(img), before);
        }
}

// Comparing juce::Image handles compares which pixels they share, not the bytes. After the pass
// img must refer to new pixels while other still holds the untouched ones.
TEST(ImageNeighbourhoodPasses, OtherHandlesKeepTheOldPixels)
{
    for (const auto& pass : {soften, sharpen})
    {
        auto img = randomImage(juce::Image::ARGB, 6, 4, 9);
        const auto other = img;
        const auto before = allBytes(other);
        pass(img, nullptr);
        EXPECT_EQ(allBytes(other), before);
        EXPECT_NE(allBytes(img), before);
        EXPECT_NE(img, other);
    }
}

TEST(ImageNeighbourhoodPasses, SingleChannelAndNullImagesAreLeftAlone)
{
    for (const auto& pass : {soften, sharpen})
    {
        auto img = randomImage(juce::Image::SingleChannel, 5, 5, 3);
        const auto handle = img;
        const auto before = allBytes(img);
        pass(img, nullptr);
        EXPECT_EQ(img, handle);
        EXPECT_EQ(allBytes(img), before);

        juce::Image null;
        pass(null, nullptr);
        EXPECT_FALSE(null.isValid());
    }
}

TEST(ImageNeighbourhoodPasses, SameBytesWithAndWithoutPool)
{
    juce::ThreadPool pool(4);

    for (const auto& pass : {soften, sharpen})
        for (auto format : {juce::Image::ARGB, juce::Image::RGB})
            for (auto [w, h] : {std::pair{255, 255}, {256, 1}, {1, 300}, {1024, 768}})
            {
                auto a = randomImage(format, w, h, w + h);
                auto b = a.createCopy();
                pass(a, nullptr);
                pass(b, &pool);
                EXPECT_EQ(allBytes(a), allBytes(b)) << w << " x " << h;
            }
}

// The weights of a stack blur window add up to (r + 1) * (r + 1), and the listed multipliers equal
// 2^shift divided by that sum, rounded up. For radius 2 this is 4096 / 9 = 455.1, so 456 with
// shift 12.
TEST(StackBlur, DivisorTable)
{
    const std::pair<int, StackBlurDivisor> known[] = {
        {2, {456, 12}}, {4, {328, 13}}, {10, {271, 15}}, {50, {404, 20}}, {254, {259, 24}}};

    for (const auto& [r, d] : known)
    {
        EXPECT_EQ(getStackBlurDivisor(r).multiplier, d.multiplier) << r;
        EXPECT_EQ(getStackBlurDivisor(r).shift, d.shift) << r;
    }

    // a uniform window gives back its value exactly, within 32 bits
    for (int r = 2; r <= 254; ++r)
    {
        // The product is computed in 32 bits, so its size is asserted before it is used. The
        // tightest case is radius 254 with value 255: 255 * 65025 * 259 = 4294576125, just below
        // 4294967296. The multiplier range spans one doubling and so settles the shift: for radius
        // 2, shift 11 would need 228 and shift 13 would need 911.
        const auto d = getStackBlurDivisor(r);
        ASSERT_GE(d.multiplier, 257u) << r;
        ASSERT_LE(d.multiplier, 512u) << r;

        for (juce::uint32 v = 0; v < 256; ++v)
        {
            const auto sum = v * static_cast<juce::uint32>((r + 1) * (r + 1));
            ASSERT_LT(static_cast<juce::uint64>(sum) * d.multiplier, juce::uint64(1) << 32) << r;
            ASSERT_EQ((sum * d.multiplier) >> d.shift, v) << r << " " << v;
        }
    }
}

// Many of these sizes are smaller than the radius, down to 1 x 1 with radius 254, so the window
// runs far past both edges and the edge handling has to match the reference too.
TEST(StackBlur, EqualsTheDirectSum)
{
    for (auto format : {juce::Image::ARGB, juce::Image::RGB, juce::Image::SingleChannel})
        for (auto [w, h] : {std::pair{1, 1}, {1, 9}, {9, 1}, {37, 23}, {5, 300}})
            for (unsigned int r : {2u, 3u, 10u, 50u, 254u})
            {
                const auto source = randomImage(format, w, h, w * 31 + h + static_cast<int>(r));
                auto img = source.createCopy();
                stackBlurImage(img, r);
                ASSERT_EQ(allBytes(img), allBytes(referenceStackBlur(source, static_cast<int>(r))))
                    << format << " " << w << " x " << h << " radius " << r;
            }
}

TEST(StackBlur, UniformImageStaysTheSameAtEveryRadius)
{
    for (auto format : {juce::Image::ARGB, juce::Image::RGB, juce::Image::SingleChannel})
        for (unsigned int r = 0; r <= 260; ++r)
        {
            auto img = uniform(format, 7, 4, {255, 1, 128, 0});
            const auto before = allBytes(img);
            stackBlurImage(img, r);
            ASSERT_EQ(allBytes(img), before) << format << " radius " << r;
        }
}

// Radii 0 and 1 act as 2, and anything above 254 acts as 254, including -3 converted to a huge
// unsigned value. The unequal pairs show that the limits are not tighter than that: 3 and 253
// still have results of their own.
TEST(StackBlur, RadiusIsLimitedToTwoTo254)
{
    const auto source = randomImage(juce::Image::ARGB, 300, 20, 5);

    auto blurred = [&](unsigned int r)
    {
        auto img = source.createCopy();
        stackBlurImage(img, r);
        return allBytes(img);
    };

    EXPECT_EQ(blurred(0), blurred(2));
    EXPECT_EQ(blurred(1), blurred(2));
    EXPECT_NE(blurred(2), blurred(3));
    EXPECT_EQ(blurred(1000), blurred(254));
    EXPECT_EQ(blurred(static_cast<unsigned int>(-3)), blurred(254));
    EXPECT_NE(blurred(253), blurred(254));
}

TEST(StackBlur, NullImageIsLeftAlone)
{
    juce::Image null;
    stackBlurImage(null, 10);
    EXPECT_FALSE(null.isValid());
}

} // namespace
} // namespace runa

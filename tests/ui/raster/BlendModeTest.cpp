/*
 * Pins down the exact bytes that blending an image or a colour onto an image gives. Small
 * one-pixel pictures cover the mode formulas, opacity, alpha and pixel formats; larger ones cover
 * offsets, big regions and the thread pool, by comparing two ways to the same result. The blend
 * functions write into the destination in place, so each test prepares its destination first and
 * reads it back with getBytes. S stands for the source value, D for the destination value and F
 * for the result of the mode.
 */
#include "ui/raster/BlendMode.h"

#include "RasterTestImages.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <array>

namespace runa
{
namespace
{

using namespace raster_test;

// The position in the name list is used as the enum value, so both must have the same order. An
// unknown name fails the expectation but still returns mode -1, which blending ignores.
BlendMode mode(const char* name)
{
    const int i = getBlendModeNames().indexOf(name);
    EXPECT_GE(i, 0) << name;
    return static_cast<BlendMode>(i);
}

/** F(S, D) through the image entry: opaque 1 x 1 pixels at full opacity. */
int result(BlendMode m, int s, int d)
{
    // Grey pixels give the same result in the three colour channels, so reading the first byte is
    // enough.
    auto dst = pixel(juce::Image::ARGB, {d, d, d, 255});
    blendImage(dst, pixel(juce::Image::ARGB, {s, s, s, 255}), m, 1.0f, {});
    return getBytes(dst, 0, 0)[0];
}

TEST(BlendMode, NamesFollowTheModeOrder)
{
    const auto& names = getBlendModeNames();
    // Stops the test on a wrong size, before the names are indexed by mode.
    ASSERT_EQ(names.size(), static_cast<int>(BlendMode::numBlendModes));
    EXPECT_EQ(names[static_cast<int>(BlendMode::Multiply)], "Multiply");
    EXPECT_EQ(names[static_cast<int>(BlendMode::ColorDodge)], "ColorDodge");
    EXPECT_EQ(names[static_cast<int>(BlendMode::Phoenix)], "Phoenix");
}

TEST(BlendMode, ChannelFormulas)
{
    struct Case
    {
        const char* name;
        int s, d, f;
    };

    // The values fix the rounding and the special cases too. Multiply is 128 * 128 / 255 = 64.
    // Screen of two blacks is 1, as 255 - (255 * 255 >> 8) leaves 1. ColorDodge of (50, 100) is 50
    // * 256 / (255 - 100) = 82; with S and D exchanged it would be 124. Inputs such as ColorDodge
    // (0, 255), ColorBurn (255, 0) and Glow (255, 0) are those where the divisor is zero.
    const Case cases[] = {
        {"Normal", 17, 200, 17},       {"Lighten", 17, 200, 200},
        {"Darken", 17, 200, 17},       {"Multiply", 128, 128, 64},
        {"Average", 255, 0, 127},      {"Add", 200, 100, 255},
        {"Subtract", 128, 128, 1},     {"Subtract", 100, 100, 0},
        {"Difference", 17, 200, 183},  {"Negation", 128, 128, 254},
        {"Screen", 0, 0, 1},           {"Screen", 128, 128, 192},
        {"Exclusion", 128, 128, 128},  {"Overlay", 128, 128, 129},
        {"Overlay", 200, 100, 156},    {"HardLight", 200, 100, 189},
        {"SoftLight", 100, 100, 89},   {"SoftLight", 255, 0, 0},
        {"SoftLight", 0, 255, 255},    {"SoftLight", 101, 127, 113},
        {"ColorDodge", 0, 255, 255},   {"ColorDodge", 128, 128, 255},
        {"ColorDodge", 50, 100, 82},   {"ColorBurn", 255, 0, 0},
        {"ColorBurn", 100, 200, 57},   {"LinearDodge", 200, 100, 255},
        {"LinearBurn", 128, 128, 1},   {"LinearLight", 0, 255, 254},
        {"LinearLight", 10, 20, 0},    {"VividLight", 255, 0, 0},
        {"VividLight", 128, 128, 128}, {"HardMix", 128, 128, 255},
        {"HardMix", 100, 100, 0},      {"PinLight", 0, 255, 254},
        {"PinLight", 200, 100, 200},   {"Reflect", 200, 100, 255},
        {"Reflect", 0, 255, 255},      {"Glow", 200, 100, 181},
        {"Glow", 255, 0, 255},         {"Phoenix", 0, 0, 255},
        {"Phoenix", 255, 0, 0},
    };

    for (const auto& c : cases)
        EXPECT_EQ(result(mode(c.name), c.s, c.d), c.f) << c.name << "(" << c.s << ", " << c.d << ")";
}

TEST(BlendMode, LinearModesEqualAddAndSubtractEverywhere)
{
    // Both steps divide 255, so the sweep includes the two ends, 0 and 255, of each value.
    for (int s = 0; s < 256; s += 5)
        for (int d = 0; d < 256; d += 3)
        {
            EXPECT_EQ(result(BlendMode::LinearDodge, s, d), result(BlendMode::Add, s, d));
            EXPECT_EQ(result(BlendMode::LinearBurn, s, d), result(BlendMode::Subtract, s, d));
        }
}

TEST(BlendMode, Compositing)
{
    // dst and src are given as raw bytes with alpha last; what is the text printed on failure.
    struct Case
    {
        const char* what;
        Bytes dst, src;
        float alpha;
        Bytes expected;
    };

    // Multiply of S 200 onto D 100 gives F 78
    const Case cases[] = {
        {"transparent source keeps an opaque destination",
         {100, 100, 100, 255},
         {0, 0, 0, 0},
         1.0f,
         {100, 100, 100, 255}},
        {"no coverage over no alpha clears the colour", {100, 90, 80, 0}, {200, 200, 200, 0}, 1.0f, {0, 0, 0, 0}},
        {"half opacity mixes F and D", {100, 100, 100, 255}, {200, 200, 200, 255}, 0.5f, {89, 89, 89, 255}},
        {"opacity 0 changes nothing", {100, 100, 100, 255}, {200, 200, 200, 255}, 0.0f, {100, 100, 100, 255}},
        {"opacity above 1 counts as 1", {100, 100, 100, 255}, {200, 200, 200, 255}, 7.0f, {78, 78, 78, 255}},
        {"negative opacity counts as 0", {100, 100, 100, 255}, {200, 200, 200, 255}, -3.0f, {100, 100, 100, 255}},
        {"NaN opacity counts as 0", {100, 100, 100, 255}, {200, 200, 200, 255}, std::nanf(""), {100, 100, 100, 255}},
        {"half alpha destination", {100, 100, 100, 128}, {200, 200, 200, 255}, 1.0f, {78, 78, 78, 128}},
    };

    for (const auto& c : cases)
    {
        auto dst = pixel(juce::Image::ARGB, c.dst);
        // Colour bytes are blended as they stand, without scaling by the destination's alpha: 100
        // becomes 78 at alpha 128 just as at 255. At half opacity the result lies midway between F
        // and D, (78 + 100) / 2 = 89.
        blendImage(dst, pixel(juce::Image::ARGB, c.src), BlendMode::Multiply, c.alpha, {});
        const auto got = getBytes(dst, 0, 0);
        EXPECT_EQ(got, c.expected) << c.what << ": " << got[0] << " " << got[1] << " " << got[2] << " " << got[3];
    }
}

TEST(BlendMode, TransparentDestinationGetsTheModeResultOrOneBelow)
{
    // With no destination alpha the old colour has no weight in the mix, so even a source alpha of
    // 1 gives nearly the full mode result. The mode itself still uses D: 200 * 100 / 255 = 78.
    // Rounding may take one off.
    for (int srcAlpha : {1, 77, 128, 254})
    {
        auto dst = pixel(juce::Image::ARGB, {100, 100, 100, 0});
        blendImage(dst, pixel(juce::Image::ARGB, {200, 200, 200, srcAlpha}), BlendMode::Multiply, 1.0f, {});
        const auto got = getBytes(dst, 0, 0);
        EXPECT_TRUE(got[0] == 78 || got[0] == 77) << srcAlpha << ": " << got[0];
        EXPECT_EQ(got[3], 0) << "the alpha byte is never written";
    }
}

TEST(BlendMode, ChannelsAreBlendedEachOnItsOwn)
{
    auto dst = pixel(juce::Image::ARGB, {10, 128, 250, 255});
    blendImage(dst, pixel(juce::Image::ARGB, {255, 128, 0, 255}), BlendMode::Multiply, 1.0f, {});
    // The three channels give 255 * 10 / 255 = 10, 128 * 128 / 255 = 64 and 0 * 250 / 255 = 0, so
    // a mix-up between channels would show.
    EXPECT_EQ(getBytes(dst, 0, 0), (Bytes{10, 64, 0, 255}));
}

TEST(BlendMode, OffsetsAndOverlap)
{
    // a 30 x 20 source with a marker at (10, 5) over a 5 x 5 destination
    juce::Image src(juce::Image::ARGB, 30, 20, true, juce::SoftwareImageType());
    // The rest of the source is transparent, so the marker is the one pixel that can change the
    // destination.
    setBytes(src, 10, 5, {255, 255, 255, 255});

    // Starts each blend from opaque black, so a marker left by the previous offset cannot be
    // counted again.
    auto fresh = []
    {
        juce::Image d(juce::Image::ARGB, 5, 5, false, juce::SoftwareImageType());
        d.clear(d.getBounds(), juce::Colour(0xff000000));
        return d;
    };

    auto dst = fresh();
    // The offset is where the source's top left corner lands in the destination. Destination (0,
    // 0) therefore reads source (0 + 10, 0 + 5), the marker.
    blendImage(dst, src, BlendMode::Normal, 1.0f, {-10, -5});
    EXPECT_EQ(getBytes(dst, 0, 0), (Bytes{255, 255, 255, 255})) << "read from column 10, row 5";
    EXPECT_EQ(getBytes(dst, 1, 0), (Bytes{0, 0, 0, 255}));

    dst = fresh();
    blendImage(dst, src, BlendMode::Normal, 1.0f, {-7, -4});
    // The marker lands at (10 - 7, 5 - 4) = (3, 1).
    EXPECT_EQ(getBytes(dst, 3, 1), (Bytes{255, 255, 255, 255}));

    // Each offset moves the source just past one edge: column 5 and row 5 are the first outside,
    // and a source 30 wide at -30 ends at column -1. The overlap is empty and nothing may be
    // written.
    for (auto outside : {juce::Point<int>(5, 0), juce::Point<int>(0, 5), juce::Point<int>(-30, 0)})
    {
        dst = fresh();
        blendImage(dst, src, BlendMode::Normal, 1.0f, outside);

        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_EQ(getBytes(dst, x, y), (Bytes{0, 0, 0, 255})) << outside.toString();
    }
}

TEST(BlendMode, FormatsAndModesOutOfRange)
{
    // RGB source onto ARGB: opaque source, full coverage
    auto argb = pixel(juce::Image::ARGB, {100, 100, 100, 255});
    // The alpha of 0 given for the RGB source has no effect, since that format stores none.
    blendImage(argb, pixel(juce::Image::RGB, {200, 200, 200, 0}), BlendMode::Multiply, 1.0f, {});
    EXPECT_EQ(getBytes(argb, 0, 0), (Bytes{78, 78, 78, 255}));

    // ARGB source onto RGB: the source's alpha plays no part, only the opacity
    auto rgb = pixel(juce::Image::RGB, {100, 100, 100, 0});
    blendImage(rgb, pixel(juce::Image::ARGB, {200, 200, 200, 255}), BlendMode::Multiply, 0.5f, {});
    // getBytes reports alpha 255 for an RGB image, although 0 was passed when the pixel was made.
    EXPECT_EQ(getBytes(rgb, 0, 0), (Bytes{89, 89, 89, 255}));

    // Single-channel images are left alone by both entries; Add with a bright source would
    // otherwise have raised the 42.
    juce::Image single(juce::Image::SingleChannel, 1, 1, false, juce::SoftwareImageType());
    setBytes(single, 0, 0, {42, 0, 0, 0});
    blendImage(single, pixel(juce::Image::ARGB, {200, 200, 200, 255}), BlendMode::Add, 1.0f, {});
    blendColour(single, BlendMode::Add, juce::Colours::white);
    EXPECT_EQ(getBytes(single, 0, 0)[0], 42);

    // These values lie just below and just above the valid modes. Both entries must return without
    // touching the picture.
    for (int m : {-1, 25})
    {
        auto dst = pixel(juce::Image::ARGB, {100, 100, 100, 255});
        blendImage(dst, pixel(juce::Image::ARGB, {200, 200, 200, 255}), static_cast<BlendMode>(m), 1.0f, {});
        blendColour(dst, static_cast<BlendMode>(m), juce::Colours::white);
        EXPECT_EQ(getBytes(dst, 0, 0), (Bytes{100, 100, 100, 255})) << m;
    }

    auto dst = pixel(juce::Image::ARGB, {100, 100, 100, 255});
    // A null source image has no pixels to read and leaves the destination unchanged.
    blendImage(dst, juce::Image(), BlendMode::Normal, 1.0f, {});
    EXPECT_EQ(getBytes(dst, 0, 0), (Bytes{100, 100, 100, 255}));
}

TEST(BlendMode, ColourEntryUsesTheColourAlphaAsCoverage)
{
    for (auto f : {juce::Image::ARGB, juce::Image::RGB})
    {
        // More than one pixel in each direction, so that the checks at (2, 1) and (0, 0) show the
        // fill reaching opposite corners.
        juce::Image img(f, 3, 2, false, juce::SoftwareImageType());

        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                setBytes(img, x, y, {100, 100, 100, 255});

        // blue 200 at alpha 255: blue channel multiplies, green and red go to 0
        blendColour(img, BlendMode::Multiply, juce::Colour(0xff0000c8));
        // The blue value comes first: Bytes run blue, green, red, alpha. Blue is 200 * 100 / 255 =
        // 78.
        EXPECT_EQ(getBytes(img, 2, 1), (Bytes{78, 0, 0, 255}));

        // Works on the picture the previous call left behind, which is why 78 and not 100 is
        // expected to survive.
        blendColour(img, BlendMode::Normal, juce::Colour(0x00ffffff));
        EXPECT_EQ(getBytes(img, 0, 0), (Bytes{78, 0, 0, 255})) << "a transparent colour covers nothing";
    }
}

TEST(BlendMode, LargeRegionsGiveTheSameBytesAsSmallOnes)
{
    // S runs along x, D along y; some source pixels are see-through and some
    // destination rows half transparent
    const auto make = [](juce::Image::PixelFormat f, int size, bool source)
    {
        juce::Image img(f, size, size, false, juce::SoftwareImageType());

        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                // At size 256 this makes each pair of S and D from 0 to 255 occur once in the
                // first channel.
                const int v = source ? x : y;
                // Source columns divisible by 7 are transparent, and the remaining ones divisible
                // by 5 have alpha 100. Destination rows divisible by 11 have alpha 128. Crossing
                // them brings the alpha combinations together in one picture.
                const int a = source ? (x % 7 == 0 ? 0 : (x % 5 == 0 ? 100 : 255)) : (y % 11 == 0 ? 128 : 255);
                // The second channel runs against the first and the third wraps around at 256, so
                // the channels hold different values at most positions.
                setBytes(img, x, y, {v, 255 - v, (v * 7) & 255, a});
            }

        return img;
    };

    for (auto f : {juce::Image::ARGB, juce::Image::RGB})
        for (auto m : {BlendMode::Multiply, BlendMode::Overlay, BlendMode::ColorDodge, BlendMode::SoftLight})
            for (float alpha : {1.0f, 0.37f})
            {
                // make derives a pixel from its position and not from the size, so both pictures
                // start out equal in the 255 x 255 area they share. A difference afterwards comes
                // from the blend.
                auto large = make(f, 256, false);
                auto small = make(f, 255, false);
                blendImage(large, make(f, 256, true), m, alpha, {});
                blendImage(small, make(f, 255, true), m, alpha, {});

                // Stops at 255, the size of the small picture; the last row and column of the
                // large one have no counterpart.
                for (int y = 0; y < 255; ++y)
                    for (int x = 0; x < 255; ++x)
                        ASSERT_EQ(getBytes(large, x, y), getBytes(small, x, y))
                            << static_cast<int>(m) << " at " << alpha << ", " << x << " " << y;
            }

    juce::Image large(juce::Image::ARGB, 256, 256, false, juce::SoftwareImageType());
    large.clear(large.getBounds(), juce::Colour(0xff646464));
    auto small = pixel(juce::Image::ARGB, {100, 100, 100, 255});
    blendColour(large, BlendMode::Screen, juce::Colour(0xffc8c8c8));
    blendColour(small, BlendMode::Screen, juce::Colour(0xffc8c8c8));
    // Both pictures have one colour throughout, so a single pixel from inside the large one can
    // stand for the rest.
    EXPECT_EQ(getBytes(large, 17, 200), getBytes(small, 0, 0));
}

TEST(BlendMode, PoolGivesTheSameBytes)
{
    juce::ThreadPool pool(4);
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    juce::Random r(7);

    // The sizes include a single row, which cannot be divided by rows, and a wide, low picture
    // beside the square one.
    for (auto size : {juce::Point<int>(255, 255), juce::Point<int>(256, 1), juce::Point<int>(300, 40)})
    {
        juce::Image src(juce::Image::ARGB, size.x, size.y, false, juce::SoftwareImageType());
        juce::Image dst(juce::Image::ARGB, size.x, size.y, false, juce::SoftwareImageType());

        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
            {
                // Braced lists are evaluated from left to right, so the order in which the random
                // numbers are used is fixed as well.
                setBytes(src, x, y, {r.nextInt(256), r.nextInt(256), r.nextInt(256), r.nextInt(256)});
                setBytes(dst, x, y, {r.nextInt(256), r.nextInt(256), r.nextInt(256), r.nextInt(256)});
            }

        // Copying a juce::Image shares its pixels. createCopy gives each blend its own
        // destination; otherwise the second would run on the output of the first and the
        // comparison would be of a picture with itself.
        auto alone = dst.createCopy();
        auto spread = dst.createCopy();
        blendImage(alone, src, BlendMode::Overlay, 0.7f, {}, nullptr);
        // The result is read straight after this call, so the pool's work has to be finished by
        // the time it returns.
        blendImage(spread, src, BlendMode::Overlay, 0.7f, {}, &pool);

        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                ASSERT_EQ(getBytes(alone, x, y), getBytes(spread, x, y)) << size.toString();
    }
}

} // namespace
} // namespace runa

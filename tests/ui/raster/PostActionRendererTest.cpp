/*
 * Tests PostActionRenderer, which applies a series of effects to one target image, and the pixel
 * helpers used for such work. A renderer borrows a ScratchList that outlives it, so mask images
 * made in one replay can be used again in the next. Most tests call rendered, which runs an action
 * on a copy, and compare the bytes with the source, with fixed values or with the library pass
 * that should give the same result. The effects must change the pixels that the caller's handle
 * shares, because the caller reads the result through that handle.
 */
#include "ui/raster/PostActionRenderer.h"

#include "RasterTestImages.h"
#include "ui/raster/ImageColourPasses.h"
#include "ui/raster/ImageNeighbourhoodPasses.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace runa
{
namespace
{

using namespace raster_test;

using Action = std::function<void(PostActionRenderer&)>;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

/** Runs the actions on a copy of the image in one replay. */
juce::Image rendered(const juce::Image& source, const Action& action, PostActionRenderer::ScratchList* list = nullptr)
{
    // Declared before the renderer, which may refer to it, so that it is destroyed after it.
    // Callers pass their own list when they need to look at the mask afterwards.
    PostActionRenderer::ScratchList own;
    auto img = source.createCopy();
    PostActionRenderer r(list != nullptr ? *list : own, img, 1.0f);
    action(r);
    return img;
}

// Slots are handed out in order, and once the last one is reached it is returned again. Without a
// reservation there is one slot, so both calls give the same address. A new renderer starts again
// at the first slot of the kept list, and reserving fewer slots than exist does not shrink it.
TEST(PostActionRenderer, ScratchSlots)
{
    PostActionRenderer::ScratchList list;
    const auto img = randomImage(juce::Image::ARGB, 4, 4, 1);

    {
        PostActionRenderer r(list, img, 1.0f);
        auto* a = &r.nextScratchSlot();
        EXPECT_EQ(list.size(), 1);
        EXPECT_EQ(&r.nextScratchSlot(), a);
        EXPECT_EQ(list.size(), 1);
    }

    {
        // the next replay reserves two: the kept slot and one more, then the last again
        PostActionRenderer r(list, img, 1.0f);
        r.reserveScratchSlots(2);
        EXPECT_EQ(list.size(), 2);
        EXPECT_EQ(&r.nextScratchSlot(), list[0]);
        EXPECT_EQ(&r.nextScratchSlot(), list[1]);
        EXPECT_EQ(&r.nextScratchSlot(), list[1]);
        r.reserveScratchSlots(1);
        EXPECT_EQ(list.size(), 2);
    }
}

// Each reserved slot keeps the coverage of its own mask. Inversion is not stored there: the second
// mask is inverted, yet its slot holds 255 at column 4, inside the right rectangle. The third mask
// reuses the second slot, where column 4 must drop to 0; without clearing, the old rectangle would
// remain beside the new one.
TEST(PostActionRenderer, TwoMasksUseTwoReservedSlotsAndAThirdReusesTheLast)
{
    PostActionRenderer::ScratchList list;
    auto img = randomImage(juce::Image::ARGB, 6, 3, 2);
    PostActionRenderer r(list, img, 1.0f);
    r.reserveScratchSlots(2);

    juce::Path left, right;
    left.addRectangle(0.0f, 0.0f, 3.0f, 3.0f);
    right.addRectangle(3.0f, 0.0f, 3.0f, 3.0f);
    r.applyMask(left, false, false);
    r.applyMask(right, true, false);
    ASSERT_EQ(list.size(), 2);

    for (auto* slot : list)
    {
        EXPECT_EQ(slot->image.getFormat(), juce::Image::SingleChannel);
        EXPECT_EQ(slot->image.getBounds(), img.getBounds());
    }

    EXPECT_EQ(list[0]->image.getPixelAt(0, 0).getAlpha(), 255);
    EXPECT_EQ(list[0]->image.getPixelAt(4, 0).getAlpha(), 0);
    EXPECT_EQ(list[1]->image.getPixelAt(4, 0).getAlpha(), 255);

    // This extra handle keeps the old pixels alive, so the comparison below cannot match a new
    // image that happens to get the same address.
    const auto kept = list[1]->image;
    r.applyMask(left, false, false);
    EXPECT_EQ(list.size(), 2);
    EXPECT_EQ(list[1]->image, kept); // cleared and reused, not made anew
    EXPECT_EQ(list[1]->image.getPixelAt(4, 0).getAlpha(), 0);
}

struct MaskCase
{
    const char* name;
    juce::Path path;
    bool invert, scaleToFit;
    std::vector<int> keptColumns; // of an 8 x 4 target; the other columns become all zeros
};

juce::Path rect(float x, float y, float w, float h)
{
    juce::Path p;
    p.addRectangle(x, y, w, h);
    return p;
}

// Fitting keeps the proportions and centres the path: a unit square in the 8 x 4 target becomes 4
// x 4 and starts at column (8 - 4) / 2 = 2. Without fitting, a path beyond the integer range
// counts as empty, so inverting it keeps all the columns. A single NaN point also empties the
// whole path, even after a rectangle that would have covered the full target.
TEST(PostActionRenderer, MaskTable)
{
    juce::Path huge;
    huge.addRectangle(-1.0e30f, -1.0e30f, 2.0e30f, 2.0e30f);
    juce::Path notANumber;
    notANumber.startNewSubPath(nan, 0.0f);
    notANumber.lineTo(4.0f, nan);
    notANumber.lineTo(nan, nan);
    juce::Path laterNotANumber = rect(0.0f, 0.0f, 8.0f, 4.0f);
    laterNotANumber.lineTo(nan, 2.0f);

    const MaskCase cases[] = {
        {"empty", {}, false, false, {}},
        {"empty inverted", {}, true, false, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"left half", rect(0.0f, 0.0f, 4.0f, 4.0f), false, false, {0, 1, 2, 3}},
        {"left half inverted", rect(0.0f, 0.0f, 4.0f, 4.0f), true, false, {4, 5, 6, 7}},
        {"unit square fitted", rect(0.0f, 0.0f, 1.0f, 1.0f), false, true, {2, 3, 4, 5}},
        {"unit square as given", rect(0.0f, 0.0f, 1.0f, 4.0f), false, false, {0}},
        {"huge", huge, false, true, {2, 3, 4, 5}},
        {"not a number", notANumber, false, true, {}},
        {"not a number inverted", notANumber, true, false, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"beyond the integer range", huge, true, false, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"a later point not a number", laterNotANumber, false, false, {}},
    };

    const auto source = randomImage(juce::Image::ARGB, 8, 4, 3);

    for (const auto& c : cases)
    {
        const auto out = rendered(source, [&](PostActionRenderer& r) { r.applyMask(c.path, c.invert, c.scaleToFit); });

        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
            {
                const bool kept = std::find(c.keptColumns.begin(), c.keptColumns.end(), x) != c.keptColumns.end();
                EXPECT_EQ(getBytes(out, x, y), (kept ? getBytes(source, x, y) : Bytes{0, 0, 0, 0}))
                    << c.name << " at " << x << ", " << y;
            }
    }
}

// The coverage of half a pixel comes from the rasteriser, so it is read from the slot and only
// roughly bounded. The expected bytes repeat the float steps in the same order, dividing first and
// cutting the product: a coverage of 128 would turn 200 into 100 and 101 into 50. Alpha is scaled
// as well.
TEST(PostActionRenderer, PartialCoverageScalesAllFourBytes)
{
    PostActionRenderer::ScratchList list;
    const auto source = pixel(juce::Image::ARGB, {200, 101, 7, 255});
    const auto out = rendered(
        source, [](PostActionRenderer& r) { r.applyMask(rect(0.0f, 0.0f, 0.5f, 1.0f), false, false); }, &list);
    const auto m = list[0]->image.getPixelAt(0, 0).getAlpha();
    ASSERT_GT(m, 100);
    ASSERT_LT(m, 155);

    for (size_t c = 0; c < 4; ++c)
        EXPECT_EQ(getBytes(out)[c], static_cast<int>(static_cast<float>(getBytes(source)[c]) * (m / 255.0f))) << c;
}

// The mask is empty and not inverted, so on an ARGB image it would set all bytes to zero.
// Unchanged bytes therefore prove that it was skipped.
TEST(PostActionRenderer, DesaturateNoiseAndMaskKeepToTheFormat)
{
    const std::pair<const char*, Action> actions[] = {
        {"desaturate", [](PostActionRenderer& r) { r.desaturate(); }},
        {"noise", [](PostActionRenderer& r) { r.addNoise(0.5f); }},
        {"mask", [](PostActionRenderer& r) { r.applyMask({}, false, false); }},
    };

    for (const auto& [name, action] : actions)
    {
        const auto single = randomImage(juce::Image::SingleChannel, 5, 3, 4);
        EXPECT_EQ(allBytes(rendered(single, action)), allBytes(single)) << name;

        // RGB rows end without a fourth byte: only the mask leaves them alone
        const auto rgb = randomImage(juce::Image::RGB, 5, 3, 5);
        const auto out = rendered(rgb, action);

        if (std::string(name) == "mask")
            EXPECT_EQ(allBytes(out), allBytes(rgb));
        else
            EXPECT_NE(allBytes(out), allBytes(rgb)) << name;
    }
}

// The 19 equals the sum of the thirds when each is cut first: 10 / 3 + 20 / 3 + 30 / 3 = 3 + 6 +
// 10. Cutting after the addition would give 20.
TEST(PostActionRenderer, Desaturate)
{
    for (auto format : {juce::Image::ARGB, juce::Image::RGB})
    {
        const auto out = rendered(pixel(format, {10, 20, 30, 77}), [](PostActionRenderer& r) { r.desaturate(); });
        EXPECT_EQ(getBytes(out), (Bytes{19, 19, 19, format == juce::Image::ARGB ? 77 : 255}));
    }
}

TEST(PostActionRenderer, NoiseMovesTheColourBytesOfAPixelTogether)
{
    juce::Image grey(juce::Image::ARGB, 64, 8, false, juce::SoftwareImageType());
    grey.clear(grey.getBounds(), juce::Colour(0x40808080));
    // Read back instead of written as constants, because ARGB pixels hold colour multiplied by
    // alpha: 0x80 at alpha 0x40 is stored as about 32.
    const auto before = getBytes(grey);
    ASSERT_EQ(before[0], before[2]);

    for (float amount : {0.0f, nan})
        EXPECT_EQ(allBytes(rendered(grey, [amount](PostActionRenderer& r) { r.addNoise(amount); })), allBytes(grey));

    // At amount 0.3 no byte may move by more than 38. Huge and infinite amounts are limited only
    // by the byte range, but must still keep the pixel grey and its alpha unchanged.
    for (float amount : {0.3f, 1.0e30f, -std::numeric_limits<float>::infinity()})
    {
        const auto out = rendered(grey, [amount](PostActionRenderer& r) { r.addNoise(amount); });
        int changed = 0;

        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 64; ++x)
            {
                const auto b = getBytes(out, x, y);
                ASSERT_EQ(b[0], b[1]);
                ASSERT_EQ(b[1], b[2]);
                ASSERT_EQ(b[3], before[3]);
                ASSERT_LE(std::abs(b[0] - before[0]), amount == 0.3f ? 38 : 255);
                changed += b[0] != before[0] ? 1 : 0;
            }

        EXPECT_GT(changed, 64 * 8 / 2) << amount;
    }
}

// Radius 0 has to be caught before the blur, since stackBlurImage treats 0 as 2 and would change
// the image. Radius -1 ends up at the upper limit of 254. A gradient map uses only the first two
// stops, so gold has no effect on the expected image, and a gradient without stops acts like two
// default colours. Positive sharpness is the number of sharpening passes.
TEST(PostActionRenderer, BlursAndPassesMatchTheLibrary)
{
    using Pass = std::function<void(juce::Image&)>;
    const auto gradient3 = []
    {
        juce::ColourGradient g(juce::Colours::navy, 0.0f, 0.0f, juce::Colours::gold, 10.0f, 0.0f, false);
        g.addColour(0.5, juce::Colours::red);
        return g;
    }();

    const std::tuple<const char*, Action, Pass> cases[] = {
        {"gaussian 0", [](PostActionRenderer& r) { r.gaussianBlur(0); }, [](juce::Image&) {}},
        {"box 0", [](PostActionRenderer& r) { r.boxBlur(0); }, [](juce::Image&) {}},
        {"gaussian 1", [](PostActionRenderer& r) { r.gaussianBlur(1); }, [](juce::Image& i) { stackBlurImage(i, 2); }},
        {"box 9", [](PostActionRenderer& r) { r.boxBlur(9); }, [](juce::Image& i) { stackBlurImage(i, 9); }},
        {"box -1", [](PostActionRenderer& r) { r.boxBlur(-1); }, [](juce::Image& i) { stackBlurImage(i, 254); }},
        {"hsl", [](PostActionRenderer& r) { r.applyHSL(40.0f, 150.0f, -20.0f); },
         [](juce::Image& i) { adjustHueSaturationLightness(i, 40.0f, 150.0f, -20.0f); }},
        {"gamma", [](PostActionRenderer& r) { r.applyGamma(0.7f); },
         [](juce::Image& i) { applyGammaToImage(i, 0.7f); }},
        {"sepia", [](PostActionRenderer& r) { r.applySepia(); }, [](juce::Image& i) { toSepia(i); }},
        {"gradient of the first two stops", [&](PostActionRenderer& r) { r.applyGradientMap(gradient3); },
         [](juce::Image& i) { applyGradientMapToImage(i, juce::Colours::navy, juce::Colours::red); }},
        {"gradient without stops", [](PostActionRenderer& r) { r.applyGradientMap({}); },
         [](juce::Image& i) { applyGradientMapToImage(i, juce::Colour(), juce::Colour()); }},
        {"vignette", [](PostActionRenderer& r) { r.applyVignette(1.0f, 0.5f, 0.5f); }, [](juce::Image&) {}},
        {"sharpness 0", [](PostActionRenderer& r) { r.applySharpness(0); }, [](juce::Image&) {}},
        {"sharpness 3", [](PostActionRenderer& r) { r.applySharpness(3); },
         [](juce::Image& i)
         {
             for (int n = 0; n < 3; ++n)
                 sharpenImage(i);
         }},
    };

    for (auto format : {juce::Image::ARGB, juce::Image::RGB})
        for (const auto& [name, action, pass] : cases)
        {
            const auto source = randomImage(format, 13, 7, 6);
            auto expected = source.createCopy();
            pass(expected);
            EXPECT_EQ(allBytes(rendered(source, action)), allBytes(expected)) << name;
        }
}

// softenImage leaves its result in new pixels, so the renderer has to bring it back into those the
// layer already shares. The first check confirms that the layer's handle was not replaced, the
// second that the softened bytes arrived there. Gamma runs last to show that a later effect starts
// from the softened pixels and not from the original ones.
TEST(PostActionRenderer, SofteningIsSeenByTheLayerAndByLaterPasses)
{
    PostActionRenderer::ScratchList list;
    const auto source = randomImage(juce::Image::ARGB, 9, 9, 7);
    auto layerImage = source.createCopy();
    const auto layerHandle = layerImage;

    {
        PostActionRenderer r(list, layerImage, 1.0f);
        r.applySharpness(-2);
        r.applyGamma(2.0f);
    }

    auto expected = source.createCopy();
    softenImage(expected);
    softenImage(expected);
    applyGammaToImage(expected, 2.0f);

    EXPECT_EQ(layerImage, layerHandle);
    EXPECT_EQ(allBytes(layerHandle), allBytes(expected));
}

// With a null target the effects must return without touching pixels and without creating an
// image, while the scale factor can still be read.
TEST(PostActionRenderer, NullTargetRunsNothing)
{
    PostActionRenderer::ScratchList list;
    juce::Image null;
    PostActionRenderer r(list, null, 2.0f);
    EXPECT_EQ(r.getScaleFactor(), 2.0f);
    r.desaturate();
    r.addNoise(1.0f);
    r.applyMask(rect(0.0f, 0.0f, 1.0f, 1.0f), false, true);
    r.gaussianBlur(4);
    r.applySharpness(-1);
    r.applyHSL(1.0f, 2.0f, 3.0f);
    EXPECT_FALSE(null.isValid());
}

// An image of the right size is cleared and kept, and another size gets new pixels. The white fill
// matters: without it the second zero check would pass even if nothing were cleared. A width of 0
// leaves an invalid image.
TEST(PixelUtilities, PrepareSingleChannelImage)
{
    juce::Image img;
    prepareSingleChannelImage(img, 3, 2);
    ASSERT_EQ(img.getFormat(), juce::Image::SingleChannel);
    EXPECT_EQ(img.getBounds(), juce::Rectangle<int>(0, 0, 3, 2));
    EXPECT_EQ(allBytes(img), std::vector<juce::uint8>(6, 0));

    img.clear(img.getBounds(), juce::Colours::white);
    const auto same = img;
    prepareSingleChannelImage(img, 3, 2);
    EXPECT_EQ(img, same);
    EXPECT_EQ(allBytes(img), std::vector<juce::uint8>(6, 0));

    prepareSingleChannelImage(img, 4, 2);
    EXPECT_NE(img, same);
    EXPECT_EQ(img.getWidth(), 4);

    prepareSingleChannelImage(img, 0, 2);
    EXPECT_FALSE(img.isValid());
}

// The block packs the first three bytes of each four-byte pixel, and writeBack puts them back
// around the fourth. Triplet byte 5 is the third byte of the second pixel, so 91 lands at index 6.
// The 44 is stored after the packing and must survive, which shows that fourth bytes are not
// written.
TEST(PixelUtilities, RgbTripletsAndChannelPointers)
{
    juce::uint8 pixels[] = {1, 2, 3, 4, 5, 6, 7, 8};
    juce::uint8* p = pixels;
    RgbTripletBlock block;
    // The buffer's constructor is given no pixel count, so the block has to be set to two pixels
    // first.
    block.setNumPixels(2);
    RgbTripletBuffer buffer(block, &p);
    EXPECT_EQ(std::vector<juce::uint8>(block.bytes.get(), block.bytes + 6),
              (std::vector<juce::uint8>{1, 2, 3, 5, 6, 7}));

    block.bytes[0] = 90;
    block.bytes[5] = 91;
    pixels[3] = 44;
    buffer.writeBack();
    EXPECT_EQ(std::vector<juce::uint8>(pixels, pixels + 8), (std::vector<juce::uint8>{90, 2, 3, 44, 5, 6, 91, 8}));

    // Within a pixel the order is blue, green, red, alpha, so from index 4 alpha is the 8 at index
    // 7 and red is the 91 written back above.
    const ArgbChannelPointers c(pixels + 4);
    EXPECT_EQ(c.index, 0);
    EXPECT_EQ(*c.alpha, 8);
    EXPECT_EQ(*c.red, 91);
    EXPECT_EQ(*c.green, 6);
    EXPECT_EQ(*c.blue, 5);
}

} // namespace
} // namespace runa

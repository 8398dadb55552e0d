/*
 * Runs a chain of pixel passes over one shared image, then offers small helpers for mask images
 * and three-byte pixel blocks. The renderer keeps one bitmap open on the target for its lifetime;
 * its own loops write through that bitmap, while the other passes hand the target to the shared
 * image functions. What matters throughout is that results land in the target's existing pixels,
 * so a function that swaps the image handle needs a copy back. Scratch slots are handed out in
 * call order from index 0 for each renderer, which lets a repeated chain find its earlier mask
 * images again.
 */
#include "ui/raster/PostActionRenderer.h"

#include "core/gui/GraphicsUtilities.h"
#include "ui/raster/ImageColourPasses.h"
#include "ui/raster/ImageNeighbourhoodPasses.h"

#include <cmath>
#include <cstring>

namespace runa
{

namespace post_action_renderer_cpp
{

/** False when a point is not a number or beyond the integer range of the
    software renderer: such outlines cover nothing. */
bool isFillable(const juce::Path& p)
{
    constexpr float limit = 1.0e9f;
    // Comparisons with NaN are false, so a NaN fails here as well as an infinity.
    auto ok = [](float v) { return v > -limit && v < limit; };

    for (juce::Path::Iterator it(p); it.next();)
    {
        const int numPoints = it.elementType == juce::Path::Iterator::cubicTo       ? 3
                              : it.elementType == juce::Path::Iterator::quadraticTo ? 2
                              : it.elementType == juce::Path::Iterator::closePath   ? 0
                                                                                    : 1;
        // Elements with fewer points leave the later coordinates without meaning, so the loop
        // stops at 2 * numPoints.
        const float xy[] = {it.x1, it.y1, it.x2, it.y2, it.x3, it.y3};

        for (int i = 0; i < 2 * numPoints; ++i)
            if (!ok(xy[i]))
                return false;
    }

    return true;
}

} // namespace post_action_renderer_cpp

PostActionRenderer::PostActionRenderer(ScratchList& list, const juce::Image& image, float scale)
    : scratchList(list), target(image), scaleFactor(scale)
{
    if (target.isValid())
        bitmap.emplace(target, juce::Image::BitmapData::readWrite);
}

PostActionRenderer::~PostActionRenderer()
{
    // Closes the bitmap while the target handle still holds the pixels.
    bitmap.reset();
}

void PostActionRenderer::reserveScratchSlots(int n)
{
    // Grows the list and never shrinks it, so images in existing slots survive.
    while (scratchList.size() < n)
        scratchList.add(new ScratchSlot());
}

PostActionRenderer::ScratchSlot& PostActionRenderer::nextScratchSlot()
{
    // With two slots, successive calls give 0, 1, 1, 1. On an empty list the new slot does not
    // advance the index, so the second call returns that same slot. Callers that share a slot
    // overwrite each other's scratch data.
    if (nextScratchIndex < scratchList.size())
        return *scratchList.getUnchecked(nextScratchIndex++);

    if (scratchList.isEmpty())
        return *scratchList.add(new ScratchSlot());

    return *scratchList.getLast();
}

template <typename F>
void PostActionRenderer::forEachColourPixel(const F& f)
{
    const auto format = target.getFormat();

    if (!bitmap || (format != juce::Image::ARGB && format != juce::Image::RGB))
        return;

    for (int y = 0; y < bitmap->height; ++y)
    {
        auto* p = bitmap->getLinePointer(y);

        for (int x = 0; x < bitmap->width; ++x, p += bitmap->pixelStride)
            f(p);
    }
}

void PostActionRenderer::desaturate()
{
    // Each byte is divided before adding, which keeps the sum within a byte but loses up to 2 per
    // channel: grey 100 becomes 3 * 33 = 99.
    forEachColourPixel([](juce::uint8* p)
                       { p[0] = p[1] = p[2] = static_cast<juce::uint8>(p[0] / 3 + p[2] / 3 + p[1] / 3); });
}

void PostActionRenderer::addNoise(float amount)
{
    juce::Random random;
    random.setSeedRandomly();

    forEachColourPixel(
        [&random, amount](juce::uint8* p)
        {
            // One draw per pixel moves its three colour bytes together; an amount of 0.5 keeps the
            // offset within +-64.
            const float n = (random.nextFloat() * 2.0f - 1.0f) * amount * 128.0f;

            // beyond +-255 every byte saturates alike; a NaN adds nothing
            const int offset = std::isnan(n) ? 0 : static_cast<int>(std::nearbyint(juce::jlimit(-256.0f, 256.0f, n)));

            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<juce::uint8>(juce::jlimit(0, 255, p[c] + offset));
        });
}

void PostActionRenderer::applyMask(const juce::Path& path, bool invert, bool scaleToFit)
{
    // Taken before the format check, so a mask that does nothing still uses up its turn and later
    // masks keep their slots.
    auto& slot = nextScratchSlot();

    if (!bitmap || target.getFormat() != juce::Image::ARGB)
        return;

    const int w = bitmap->width, h = bitmap->height;
    auto p = path;

    if (scaleToFit)
        GraphicsUtilities::scalePathToFit(p, {0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)});

    // prepareSingleChannelImage compares size but not format, so an image of another format has to
    // be dropped first.
    if (slot.image.isValid() && slot.image.getFormat() != juce::Image::SingleChannel)
        slot.image = {};

    prepareSingleChannelImage(slot.image, w, h);

    // The mask starts cleared, so an outline that is skipped counts as zero coverage: the target
    // is wiped, or left as it is when inverted.
    if (post_action_renderer_cpp::isFillable(p))
    {
        juce::Graphics g(slot.image);
        g.setColour(juce::Colours::white);
        g.fillPath(p);
    }

    const juce::Image::BitmapData mask(slot.image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < h; ++y)
    {
        auto* t = bitmap->getLinePointer(y);
        const auto* m = mask.getLinePointer(y);

        for (int x = 0; x < w; ++x, t += bitmap->pixelStride, m += mask.pixelStride)
        {
            auto f = static_cast<float>(*m) / 255.0f;

            if (invert)
                f = 1.0f - f;

            // Alpha is scaled along with the colours, as JUCE's ARGB pixels are premultiplied. The
            // result is truncated: coverage 128 turns a byte of 200 into 100, or into 99 when
            // inverted.
            for (int c = 0; c < 4; ++c)
                t[c] = static_cast<juce::uint8>(juce::jlimit(0, 255, static_cast<int>(static_cast<float>(t[c]) * f)));
        }
    }
}

void PostActionRenderer::gaussianBlur(int radius)
{
    // A negative radius wraps to a large unsigned value and is limited to 254.
    if (radius != 0)
        stackBlurImage(target, static_cast<unsigned int>(radius));
}

void PostActionRenderer::boxBlur(int radius)
{
    gaussianBlur(radius);
}

void PostActionRenderer::applyHSL(float hue, float saturation, float lightness)
{
    adjustHueSaturationLightness(target, hue, saturation, lightness, nullptr);
}

void PostActionRenderer::applyGamma(float gamma)
{
    applyGammaToImage(target, gamma, nullptr);
}

void PostActionRenderer::applyGradientMap(juce::ColourGradient gradient)
{
    // a missing stop gives transparent black
    const juce::ColourGradient twoStops(gradient.getColour(0), 0.0f, 0.0f, gradient.getColour(1), 1.0f, 0.0f, false);
    applyGradientMapToImage(target, twoStops, nullptr);
}

void PostActionRenderer::applySharpness(int delta)
{
    if (delta == 0 || !bitmap)
        return;

    auto result = target;
    // Widened first, because the absolute value of the smallest int does not fit in an int.
    const auto runs = std::abs(static_cast<juce::int64>(delta));

    for (juce::int64 i = 0; i < runs; ++i)
    {
        if (delta < 0)
            softenImage(result, nullptr);
        else
            sharpenImage(result, nullptr);
    }

    // The handle still refers to the target when the passes rejected its format, so there is
    // nothing to copy.
    if (result == target)
        return;

    // into the target's own pixels, so the caller and later passes see it
    const juce::Image::BitmapData src(result, juce::Image::BitmapData::readOnly);
    const auto rowBytes = static_cast<size_t>(bitmap->width * bitmap->pixelStride);

    // Copied row by row, since the two images may pad their lines differently.
    for (int y = 0; y < bitmap->height; ++y)
        std::memcpy(bitmap->getLinePointer(y), src.getLinePointer(y), rowBytes);
}

void PostActionRenderer::applySepia()
{
    toSepia(target, nullptr);
}

void PostActionRenderer::applyVignette(float, float, float) {}

void prepareSingleChannelImage(juce::Image& image, int width, int height)
{
    // An image of matching size keeps its format and its pixels' storage; other handles to it see
    // it cleared too.
    if (image.isValid() && image.getWidth() == width && image.getHeight() == height)
    {
        image.clear({0, 0, width, height});
        return;
    }

    image = width > 0 && height > 0 ? juce::Image(juce::Image::SingleChannel, width, height, true) : juce::Image();
}

void RgbTripletBlock::setNumPixels(int n)
{
    numPixels = juce::jmax(0, n);
    // Drops the old contents and zeroes the new block; a negative count has become 0. The count is
    // widened before multiplying by 3.
    bytes.allocate(static_cast<size_t>(numPixels) * 3, true);
}

RgbTripletBuffer::RgbTripletBuffer(RgbTripletBlock& b, juce::uint8* const* sourcePixels)
    : block(b), source(sourcePixels)
{
    // The block must be sized beforehand, as its pixel count sets how much is read. Pixel 2 goes
    // from source bytes 8..10 to block bytes 6..8.
    for (int i = 0; i < block.numPixels; ++i)
        std::memcpy(block.bytes + i * 3, *source + i * 4, 3);
}

void RgbTripletBuffer::writeBack() const
{
    // Follows the source pointer afresh, so the bytes go to wherever it points now, and the fourth
    // byte of each pixel is left alone. The block and the pointer variable must both still exist.
    for (int i = 0; i < block.numPixels; ++i)
        std::memcpy(*source + i * 4, block.bytes + i * 3, 3);
}

} // namespace runa

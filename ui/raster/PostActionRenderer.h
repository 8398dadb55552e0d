#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace runa
{

/** Post-processes the pixels of one image in place, for one replay of a
    layer: the passes run in the order they are called and each sees the
    result of the last. Scratch images are lent from a list that the owner
    keeps between replays. Message thread only; no pass uses a thread pool. */
class PostActionRenderer
{
public:
    struct ScratchSlot
    {
        /** Null until first used; the mask pass keeps its image here. */
        juce::Image image;
        juce::HeapBlock<juce::uint8> data;
    };

    using ScratchList = juce::OwnedArray<ScratchSlot>;

    /** Shares the pixels of `target` (changes are seen by every handle) and
        keeps them open read-write until destruction. */
    PostActionRenderer(ScratchList& scratchList, const juce::Image& target, float scaleFactor);
    ~PostActionRenderer();

    /** Appends empty slots until the list holds at least n. */
    void reserveScratchSlots(int n);

    /** The slot at the next index (which then moves on), a new slot on an
        empty list, else the last slot again. */
    ScratchSlot& nextScratchSlot();

    /** Blue, green and red all become B / 3 + G / 3 + R / 3 (ARGB, RGB). */
    void desaturate();

    /** Adds one random offset of up to +-128 x amount to a pixel's colour
        bytes (ARGB, RGB). */
    void addNoise(float amount);

    /** Scales each byte of an ARGB target by the coverage of the path, or by
        1 - coverage when inverted. When asked, the path is first scaled into
        the target's bounds keeping its proportions. */
    void applyMask(const juce::Path& path, bool invert, bool scaleToFit);

    /** Stack Blur of the radius (0 does nothing; limited to 2..254). */
    void gaussianBlur(int radius);
    void boxBlur(int radius);

    void applyHSL(float hue, float saturation, float lightness);
    void applyGamma(float gamma);

    /** A map from the colours of the gradient's first two stops at 0 and 1. */
    void applyGradientMap(juce::ColourGradient gradient);

    /** Softens -delta times or sharpens delta times. */
    void applySharpness(int delta);

    void applySepia();

    /** Has no effect. */
    void applyVignette(float amount, float radius, float falloff);

    float getScaleFactor() const noexcept { return scaleFactor; }

private:
    /** Calls f(pixel) for every pixel of an ARGB or RGB target. */
    template <typename F>
    void forEachColourPixel(const F& f);

    ScratchList& scratchList;
    int nextScratchIndex = 0;
    juce::Image target;
    std::optional<juce::Image::BitmapData> bitmap; // none for a null target
    float scaleFactor;

    JUCE_DECLARE_NON_COPYABLE(PostActionRenderer)
};

/** Clears the image over (0, 0, width, height) when it has that size, else
    makes it a new, cleared single-channel image of that size (null for an
    empty size). */
void prepareSingleChannelImage(juce::Image& image, int width, int height);

/** A byte block of a number of pixels, three bytes each. */
struct RgbTripletBlock
{
    juce::HeapBlock<juce::uint8> bytes;
    int numPixels = 0;

    void setNumPixels(int n);
};

/** Copies the first three bytes of each 4-byte source pixel into the block,
    and back with `writeBack`. */
class RgbTripletBuffer
{
public:
    RgbTripletBuffer(RgbTripletBlock& block, juce::uint8* const* sourcePixels);

    void writeBack() const;

private:
    RgbTripletBlock& block;
    juce::uint8* const* source;
};

/** Pointers to the bytes of one ARGB pixel (blue, green, red, alpha in
    memory). */
struct ArgbChannelPointers
{
    explicit ArgbChannelPointers(juce::uint8* pixel) noexcept
        : alpha(pixel + 3), red(pixel + 2), green(pixel + 1), blue(pixel)
    {
    }

    int index = 0;
    juce::uint8* alpha;
    juce::uint8* red;
    juce::uint8* green;
    juce::uint8* blue;
};

} // namespace runa

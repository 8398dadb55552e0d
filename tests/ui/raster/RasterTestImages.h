/*
 * Builds small software images from raw bytes, reads them back, and computes a direct stack blur
 * to compare others with. Pixels are handled as bytes in memory order, and BitmapData's
 * pixelStride serves as the channel count, so the same loops cover formats of one, three and four
 * bytes. The helpers share no state, and each opens its own BitmapData on the image it is given or
 * creates.
 */
#pragma once

#include "ui/raster/ImageNeighbourhoodPasses.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdlib>
#include <vector>

namespace runa::raster_test
{

using Bytes = std::array<int, 4>; // memory order: blue, green, red, alpha (alpha unused for RGB)

inline void setBytes(juce::Image& img, int x, int y, Bytes b)
{
    juce::Image::BitmapData d(img, juce::Image::BitmapData::writeOnly);
    auto* p = d.getPixelPointer(x, y);

    for (int i = 0; i < d.pixelStride; ++i)
        p[i] = static_cast<juce::uint8>(b[static_cast<size_t>(i)]);
}

inline Bytes getBytes(const juce::Image& img, int x = 0, int y = 0)
{
    const juce::Image::BitmapData d(img, juce::Image::BitmapData::readOnly);
    const auto* p = d.getPixelPointer(x, y);
    // Bytes the format lacks keep these values: an RGB pixel reads back with alpha 255, a one-byte
    // pixel as {v, 0, 0, 255}.
    Bytes b{0, 0, 0, 255};

    for (int i = 0; i < d.pixelStride; ++i)
        b[static_cast<size_t>(i)] = p[i];

    return b;
}

inline juce::Image pixel(juce::Image::PixelFormat f, Bytes b)
{
    // The image is not cleared, so its content is undefined until setBytes fills the single pixel.
    juce::Image img(f, 1, 1, false, juce::SoftwareImageType());
    setBytes(img, 0, 0, b);
    return img;
}

/** Every byte of every row, stride padding left out. */
inline std::vector<juce::uint8> allBytes(const juce::Image& img)
{
    const juce::Image::BitmapData d(img, juce::Image::BitmapData::readOnly);
    std::vector<juce::uint8> v;

    // Rows may be padded: three RGB pixels give 9 bytes here even where the line stride is 12.
    for (int y = 0; y < d.height; ++y)
        v.insert(v.end(), d.getLinePointer(y), d.getLinePointer(y) + d.width * d.pixelStride);

    return v;
}

/** An image of the format filled with seeded random bytes. */
inline juce::Image randomImage(juce::Image::PixelFormat f, int w, int h, int seed)
{
    juce::Image img(f, w, h, false, juce::SoftwareImageType());
    juce::Random r(seed);
    juce::Image::BitmapData d(img, juce::Image::BitmapData::writeOnly);

    // Colour bytes ignore alpha, so an ARGB pixel need not be validly premultiplied.
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < w * d.pixelStride; ++i)
            d.getLinePointer(y)[i] = static_cast<juce::uint8>(r.nextInt(256));

    return img;
}

/** A direct triangular-weight sum per row, then per column, edges clamped. */
inline juce::Image referenceStackBlur(const juce::Image& source, int r)
{
    // Copying a juce::Image shares its pixels; createCopy keeps the source unchanged.
    auto img = source.createCopy();
    juce::Image::BitmapData d(img, juce::Image::BitmapData::readWrite);
    const auto div = getStackBlurDivisor(r);
    const int channels = d.pixelStride;

    auto blurLines = [&](int numLines, int length, auto address)
    {
        std::vector<juce::uint8> line(static_cast<size_t>(length));

        for (int l = 0; l < numLines; ++l)
            for (int c = 0; c < channels; ++c)
            {
                // Results are written in place, so the line is saved first; otherwise later pixels
                // would sum values already blurred.
                for (int i = 0; i < length; ++i)
                    line[static_cast<size_t>(i)] = *address(l, i, c);

                for (int i = 0; i < length; ++i)
                {
                    juce::uint64 sum = 0;

                    // For r = 2 the weights are 1, 2, 3, 2, 1. At i = 0 the clamp reads index 0
                    // for the first three, so it weighs 6.
                    for (int k = -r; k <= r; ++k)
                        sum += static_cast<juce::uint64>(r + 1 - std::abs(k)) *
                               line[static_cast<size_t>(juce::jlimit(0, length - 1, i + k))];

                    *address(l, i, c) = static_cast<juce::uint8>((sum * div.multiplier) >> div.shift);
                }
            }
    };

    blurLines(d.height, d.width, [&](int y, int x, int c) { return d.getPixelPointer(x, y) + c; });
    // Columns read the row pass's results, already cut down to whole bytes, so swapping the passes
    // could change the output.
    blurLines(d.width, d.height, [&](int x, int y, int c) { return d.getPixelPointer(x, y) + c; });
    return img;
}

} // namespace runa::raster_test

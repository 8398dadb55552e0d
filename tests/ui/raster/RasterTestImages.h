#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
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
    Bytes b{0, 0, 0, 255};

    for (int i = 0; i < d.pixelStride; ++i)
        b[static_cast<size_t>(i)] = p[i];

    return b;
}

inline juce::Image pixel(juce::Image::PixelFormat f, Bytes b)
{
    juce::Image img(f, 1, 1, false, juce::SoftwareImageType());
    setBytes(img, 0, 0, b);
    return img;
}

/** Every byte of every row, stride padding left out. */
inline std::vector<juce::uint8> allBytes(const juce::Image& img)
{
    const juce::Image::BitmapData d(img, juce::Image::BitmapData::readOnly);
    std::vector<juce::uint8> v;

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

    for (int y = 0; y < h; ++y)
        for (int i = 0; i < w * d.pixelStride; ++i)
            d.getLinePointer(y)[i] = static_cast<juce::uint8>(r.nextInt(256));

    return img;
}

} // namespace runa::raster_test

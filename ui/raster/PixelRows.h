#pragma once

#include "core/gui/GraphicsUtilities.h"

#include <juce_graphics/juce_graphics.h>

#include <type_traits>

namespace runa
{

/** True for the ARGB and RGB images the row passes handle; the pool is
    dropped for images under 256 pixels in width and height. */
inline bool isRowPassImage(const juce::Image& image, juce::ThreadPool*& pool)
{
    const auto format = image.getFormat();

    if (!image.isValid() || (format != juce::Image::ARGB && format != juce::Image::RGB))
        return false;

    if (image.getWidth() < 256 && image.getHeight() < 256)
        pool = nullptr;

    return true;
}

/** Row frame of the per-pixel passes: ARGB and RGB images only (others stay
    unchanged), one bitmap opened read-write for the call, the rows spread
    over the pool only when the image is at least 256 pixels wide or high.
    f(pixel, isArgb) is called for every pixel; isArgb is a compile-time
    constant, so each format gets its own row routine. */
template <typename PixelFunction>
void forEachPixelRow(juce::Image& image, juce::ThreadPool* pool, const PixelFunction& f)
{
    if (!isRowPassImage(image, pool))
        return;

    const auto format = image.getFormat();
    const int w = image.getWidth(), h = image.getHeight();
    juce::Image::BitmapData data(image, juce::Image::BitmapData::readWrite);

    auto run = [&](auto isArgb)
    {
        GraphicsUtilities::forEachRowParallel(0, h, 1, pool,
                                              [&data, w, &f, isArgb](int y)
                                              {
                                                  auto* p = data.getLinePointer(y);

                                                  for (int x = 0; x < w; ++x, p += data.pixelStride)
                                                      f(p, isArgb);
                                              });
    };

    if (format == juce::Image::ARGB)
        run(std::true_type{});
    else
        run(std::false_type{});
}

} // namespace runa

/*
 * Shifts the three colour bytes of each pixel by an amount that depends on the pixel's luma. All
 * 256 x 256 combinations of luma and channel value are worked out first, so the pass over the
 * pixels needs only a luma sum and three lookups. A contrast of exactly 100 has no finite slope
 * and uses just the first 256 entries, as a black-or-white table.
 */
#include "ui/raster/BrightnessContrast.h"

#include "ui/raster/PixelRows.h"

#include <cmath>
#include <vector>

namespace runa
{

namespace brightness_contrast_cpp
{

/** The shift truncated toward zero; anything beyond a full channel range
    has the same effect, so it is limited first (and a NaN moves nothing). */
int truncatedShift(double shift) noexcept
{
    if (std::isnan(shift))
        return 0;

    return static_cast<int>(juce::jlimit(-512.0, 512.0, shift));
}

juce::uint8 limitedChannel(int v) noexcept
{
    return static_cast<juce::uint8>(juce::jlimit(0, 255, v));
}

} // namespace brightness_contrast_cpp

void adjustBrightnessContrast(juce::Image& image, float brightness, float contrast, juce::ThreadPool* pool)
{
    using namespace brightness_contrast_cpp;

    const auto format = image.getFormat();

    if (!image.isValid() || (format != juce::Image::ARGB && format != juce::Image::RGB))
        return;

    if (std::isnan(brightness))
        brightness = 0.0f;

    double multiplier = 1.0, divisor = 1.0;

    if (contrast < 0.0f)
    {
        multiplier = static_cast<double>(contrast + 100.0f);
        divisor = 100.0;
    }
    else if (contrast > 0.0f)
    {
        multiplier = 100.0;
        divisor = static_cast<double>(100.0f - contrast);
    }

    // row y serves pixels of luma y: entry c is the new value of channel c
    std::vector<juce::uint8> table(256 * 256);
    const bool threshold = divisor == 0.0;

    if (threshold)
    {
        // The brightness moves the threshold: with 10, luma 118 turns white and 117 black.
        for (int i = 0; i < 256; ++i)
            table[static_cast<size_t>(i)] = static_cast<float>(i) + brightness < 128.0f ? 0 : 255;
    }
    else
    {
        for (int i = 0; i < 256; ++i)
        {
            double shift;

            // With negative contrast the brightness is added after scaling and keeps its size;
            // with positive contrast it is scaled too. Brightness 10 at contrast 50 moves luma 127
            // by 10 * 100 / 50 = 20 steps, at contrast -50 by 10.
            if (divisor == 100.0)
                shift = (i - 127) * multiplier / divisor + 127 - i + static_cast<double>(brightness);
            else
                shift = static_cast<double>(static_cast<float>(i - 127) + brightness) * multiplier / divisor + 127 - i;

            const int s = truncatedShift(shift);
            auto* row = table.data() + (i << 8);

            for (int c = 0; c < 256; ++c)
                row[c] = limitedChannel(c + s);
        }
    }

    const auto* t = table.data();

    forEachPixelRow(image, pool,
                    [t, threshold](juce::uint8* p, auto)
                    {
                        // The weights add up to 65536, so white gives exactly 255 and y always
                        // fits the table. It is taken before any channel is overwritten.
                        const int y = (p[2] * 19595 + p[1] * 38470 + p[0] * 7471) >> 16;

                        if (threshold)
                        {
                            p[0] = p[1] = p[2] = t[y];
                        }
                        else
                        {
                            const auto* row = t + (y << 8);
                            p[0] = row[p[0]];
                            p[1] = row[p[1]];
                            p[2] = row[p[2]];
                        }
                    });
}

} // namespace runa

/*
 * Recolours whole images in place, each pass handing a small per-pixel function to
 * forEachPixelRow. That function gets the pixel's bytes in the order blue, green, red and, for
 * ARGB, alpha. Where a result depends on a single byte or on the luma alone, the pass first works
 * out its 256 possible values and then only looks them up. The passes share the rounding and
 * limiting helpers at the top and keep no state between calls.
 */
#include "ui/raster/ImageColourPasses.h"

#include "ui/raster/PixelRows.h"

#include <array>
#include <cmath>

namespace runa
{

namespace image_colour_passes_cpp
{

/** 0 below 0 (and for NaN), 255 above 255, else truncated toward zero. */
inline juce::uint8 clamp8(double x) noexcept
{
    if (!(x > 0.0))
        return 0;

    return x > 255.0 ? 255 : static_cast<juce::uint8>(x);
}

inline juce::uint8 rnd(double x) noexcept
{
    return clamp8(x + 0.5);
}

/** Rounded luma sum, at most 255, from the bytes blue, green, red. */
inline int roundedLuma(const juce::uint8* p) noexcept
{
    // Each part is rounded on its own before adding: white gives 77 + 150 + 28 = 255. The limit
    // keeps the sum usable as an index into 256 entries.
    return juce::jmin(255, rnd(0.3 * p[2]) + rnd(0.59 * p[1]) + rnd(0.11 * p[0]));
}

/** Float to int truncation, limited so that out-of-range values saturate. */
inline int truncated(float v) noexcept
{
    // Converting a float that does not fit an int is undefined, so the value is limited before the
    // cast.
    return static_cast<int>(juce::jlimit(-1.0e9f, 1.0e9f, v));
}

} // namespace image_colour_passes_cpp

using namespace image_colour_passes_cpp;

void toSepia(juce::Image& image, juce::ThreadPool* pool)
{
    forEachPixelRow(image, pool,
                    [](juce::uint8* p, auto)
                    {
                        // All three old values are copied first, since every new channel needs
                        // each of them. White becomes red 255, green 255 and blue 238.
                        const double b = p[0], g = p[1], r = p[2];
                        p[2] = clamp8(0.393 * r + 0.769 * g + 0.189 * b);
                        p[1] = clamp8(0.349 * r + 0.686 * g + 0.168 * b);
                        p[0] = clamp8(0.272 * r + 0.534 * g + 0.131 * b);
                    });
}

void toGreyScale(juce::Image& image, juce::ThreadPool* pool)
{
    forEachPixelRow(image, pool,
                    [](juce::uint8* p, auto) { p[0] = p[1] = p[2] = static_cast<juce::uint8>(roundedLuma(p)); });
}

void applyGammaToImage(juce::Image& image, float gamma, juce::ThreadPool* pool)
{
    if (std::isnan(gamma))
        return;

    // the curve depends on the byte only
    std::array<juce::uint8, 256> curve;
    const auto g = static_cast<double>(gamma);

    // A gamma above 1 darkens: with 2, byte 64 becomes 16. Zero to a negative power is infinite,
    // which clamp8 turns into 255.
    for (int c = 0; c < 256; ++c)
        curve[static_cast<size_t>(c)] = clamp8(std::pow(c / 255.0, g) * 255.0 + 0.5);

    forEachPixelRow(image, pool,
                    [&curve](juce::uint8* p, auto)
                    {
                        p[0] = curve[p[0]];
                        p[1] = curve[p[1]];
                        p[2] = curve[p[2]];
                    });
}

void invertImage(juce::Image& image, juce::ThreadPool* pool)
{
    forEachPixelRow(image, pool,
                    [](juce::uint8* p, auto)
                    {
                        p[0] = static_cast<juce::uint8>(255 - p[0]);
                        p[1] = static_cast<juce::uint8>(255 - p[1]);
                        p[2] = static_cast<juce::uint8>(255 - p[2]);
                    });
}

void adjustContrast(juce::Image& image, float contrast, juce::ThreadPool* pool)
{
    if (std::isnan(contrast))
        return;

    // The factor is squared, so contrast 50 gives 1.5 * 1.5 = 2.25 and byte 160 becomes 200. At
    // -100 it is 0 and every byte becomes 127.
    const float q = (contrast + 100.0f) / 100.0f;
    const auto k = static_cast<double>(q * q);
    std::array<juce::uint8, 256> curve;

    for (int c = 0; c < 256; ++c)
        curve[static_cast<size_t>(c)] = clamp8(((c / 255.0 - 0.5) * k + 0.5) * 255.0);

    forEachPixelRow(image, pool,
                    [&curve](juce::uint8* p, auto)
                    {
                        p[0] = curve[p[0]];
                        p[1] = curve[p[1]];
                        p[2] = curve[p[2]];
                    });
}

void adjustHueSaturationLightness(juce::Image& image, float hue, float saturation, float lightness,
                                  juce::ThreadPool* pool)
{
    if (std::isnan(hue) || std::isnan(saturation) || std::isnan(lightness))
        return;

    // a rotation by an infinite angle has no direction: none
    const float h = std::isfinite(hue) ? hue / 360.0f : 0.0f;
    // Saturation 100 leaves colours as they are, 0 makes them grey, and above 100 it grows three
    // times as fast: 150 counts as 250.
    const float s0 = saturation > 100.0f ? (saturation - 100.0f) * 3.0f + 100.0f : saturation;
    // far beyond full saturation either way, but keeps (c - Y) * s defined for c == Y
    const float s = juce::jlimit(-1.0e6f, 1.0e6f, s0 * 1024.0f / 100.0f);
    const double l = std::abs(static_cast<double>(lightness)) * 255.0 / 100.0;
    const bool lighten = lightness > 0.0f, darken = lightness < 0.0f;

    forEachPixelRow(image, pool,
                    [=](juce::uint8* p, auto isArgb)
                    {
                        const int y = (p[2] * 19595 + p[1] * 38470 + p[0] * 7471) >> 16;
                        const float yFixed = static_cast<float>(y << 10);

                        auto saturate = [&](int c)
                        {
                            // Here s is a factor in units of 1/1024, matched by the luma shifted
                            // up by 10 bits. With y = 100, c = 140 and s = 2560, the sum is 102400
                            // + 102400, which shifts down to 200.
                            const int v = truncated(static_cast<float>(c - y) * s + yFixed) >> 10;
                            return static_cast<juce::uint8>(juce::jlimit(0, 255, v));
                        };

                        const juce::Colour sat(saturate(p[2]), saturate(p[1]), saturate(p[0]));
                        // fmod equals stepping by whole turns, without looping on huge angles
                        float t = std::fmod(sat.getHue() + h, 1.0f);

                        // The remainder keeps its sign, so a hue of 0.1 turned by -0.25 gives
                        // -0.15 and has to become 0.85.
                        if (t < 0.0f)
                            t += 1.0f;

                        // Adding 1 to a tiny negative t can round to exactly 1.0, which belongs at
                        // 0.
                        if (t >= 1.0f)
                            t -= 1.0f;

                        const juce::Colour rotated(t, sat.getSaturation(), sat.getBrightness(), 1.0f);
                        int r = rotated.getRed(), g = rotated.getGreen(), b = rotated.getBlue();

                        if (lighten || darken)
                        {
                            // The amount follows the pixel's alpha, read before it is rewritten
                            // below. Lightness 50 gives l = 127.5, so an opaque pixel has c = 127
                            // and one with alpha 51 has c = 25.
                            const double f = isArgb ? p[3] / 255.0 : 1.0;
                            const int c = clamp8(l * f);

                            if (lighten)
                            {
                                // For c = 127, a channel of 100 becomes (32385 + 12800) / 256 =
                                // 176; darkening by the same amount gives 50.
                                r = juce::jmin(255, (c * 255 + r * (255 - c)) / 256);
                                g = juce::jmin(255, (c * 255 + g * (255 - c)) / 256);
                                b = juce::jmin(255, (c * 255 + b * (255 - c)) / 256);
                            }
                            else
                            {
                                r = r * (255 - c) / 256;
                                g = g * (255 - c) / 256;
                                b = b * (255 - c) / 256;
                            }

                            if constexpr (decltype(isArgb)::value)
                                p[3] = static_cast<juce::uint8>(c + (((256 - c - (c >> 7)) * p[3]) >> 8));
                        }

                        p[0] = static_cast<juce::uint8>(b);
                        p[1] = static_cast<juce::uint8>(g);
                        p[2] = static_cast<juce::uint8>(r);
                    });
}

void applyGradientMapToImage(juce::Image& image, const juce::ColourGradient& gradient, juce::ThreadPool* pool)
{
    // the rounded luma sum has 256 values: look each up once
    std::array<juce::Colour, 256> colours;

    // Positions run from 0 to 255/256, so the brightest pixel gets a colour just short of the
    // gradient's end.
    for (int i = 0; i < 256; ++i)
        colours[static_cast<size_t>(i)] =
            gradient.getColourAtPosition(static_cast<double>(static_cast<float>(i) * (1.0f / 256.0f)));

    forEachPixelRow(image, pool,
                    [&colours](juce::uint8* p, auto)
                    {
                        const auto c = colours[static_cast<size_t>(roundedLuma(p))];
                        // Only the colour bytes are replaced; the pixel keeps its alpha, and the
                        // alpha of the gradient's colours is ignored.
                        p[0] = c.getBlue();
                        p[1] = c.getGreen();
                        p[2] = c.getRed();
                    });
}

void applyGradientMapToImage(juce::Image& image, juce::Colour dark, juce::Colour bright, juce::ThreadPool* pool)
{
    // The two points only complete the gradient; the lookup uses positions along it, never
    // coordinates.
    const juce::ColourGradient gradient(dark, 0.0f, 0.0f, bright, 1.0f, 0.0f, false);
    applyGradientMapToImage(image, gradient, pool);
}

void fillImageWithColour(juce::Image& image, juce::Colour colour, juce::ThreadPool* pool)
{
    const juce::uint8 b = colour.getBlue(), g = colour.getGreen(), r = colour.getRed(), a = colour.getAlpha();

    forEachPixelRow(image, pool,
                    [=](juce::uint8* p, auto isArgb)
                    {
                        p[0] = b;
                        p[1] = g;
                        p[2] = r;

                        // An RGB pixel has no alpha byte, so this write is left out at compile
                        // time.
                        if constexpr (decltype(isArgb)::value)
                            p[3] = a;
                    });
}

void applyVignetteToImage(juce::Image&) {}

juce::Image copyImage(const juce::Image& image)
{
    // A juce::Image is a shared handle, so the result refers to the same pixels, and drawing into
    // either one shows in both.
    return image;
}

} // namespace runa

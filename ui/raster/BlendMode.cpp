/*
 * Mixes an image or a single colour into a destination image, channel by channel, with one of 25
 * formulas. blendImage and blendColour check their input, describe both pixel layouts in a Rows
 * and pick a blendRow instance made for the mode and format, so no mode is tested per pixel.
 * runRows then calls it once for every row. Large regions also get a table of ready-mixed bytes,
 * which must give the same results as the direct arithmetic in blendRow.
 */
#include "ui/raster/BlendMode.h"

#include "core/gui/GraphicsUtilities.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdlib>
#include <utility>

namespace runa
{

namespace blend_mode_cpp
{

constexpr int burn(int s, int d) noexcept
{
    // Zero is tested first because d is the divisor. For s = 200 and d = 128 this is 255 - 55 *
    // 256 / 128 = 145.
    return d == 0 ? 0 : std::max(0, 255 - ((255 - s) << 8) / d);
}

constexpr int vivid(int s, int d) noexcept
{
    // The divisor is at least 1, since 2 * d reaches 510 at most. For s = 50 and d = 192 it is
    // 127, giving 12800 / 127 = 100.
    return d < 128 ? burn(s, 2 * d) : std::min(255, (s << 8) / (511 - 2 * d));
}

// The formula for mode M, chosen at compile time, with s from the source and d from the
// destination. Every branch must return 0 to 255, because blendRow uses the result as the upper
// half of an index into the mix table. A new mode needs its own branch here, or the static_assert
// at the end stops the build.
template <int M>
constexpr int channel(int s, int d) noexcept
{
    constexpr auto m = static_cast<BlendMode>(M);

    if constexpr (m == BlendMode::Normal)
        return s;
    else if constexpr (m == BlendMode::Lighten)
        return std::max(s, d);
    else if constexpr (m == BlendMode::Darken)
        return std::min(s, d);
    else if constexpr (m == BlendMode::Multiply)
        return s * d / 255;
    else if constexpr (m == BlendMode::Average)
        return (s + d) / 2;
    else if constexpr (m == BlendMode::Add || m == BlendMode::LinearDodge)
        return std::min(255, s + d);
    else if constexpr (m == BlendMode::Subtract || m == BlendMode::LinearBurn)
        return s + d < 255 ? 0 : s + d - 255;
    else if constexpr (m == BlendMode::Difference)
        return std::abs(s - d);
    else if constexpr (m == BlendMode::Negation)
        return 255 - std::abs(255 - s - d);
    else if constexpr (m == BlendMode::Screen)
        return 255 - (((255 - s) * (255 - d)) >> 8);
    else if constexpr (m == BlendMode::Exclusion)
        return s + d - 2 * s * d / 255;
    else if constexpr (m == BlendMode::Overlay)
        return d < 128 ? 2 * s * d / 255 : 255 - 2 * (255 - s) * (255 - d) / 255;
    else if constexpr (m == BlendMode::SoftLight)
    {
        // exact integer form of the single-precision formula: 255 - x floors to 255 - ceil(x)
        const int h = s & ~1;
        // Adding 254 before dividing by 255 rounds up. For s = 100 and d = 200 that is (282 * 55 +
        // 254) / 255 = 61, so the result is 194.
        return d < 128 ? (h + 128) * d / 255 : 255 - ((382 - h) * (255 - d) + 254) / 255;
    }
    else if constexpr (m == BlendMode::HardLight)
        return s < 128 ? 2 * s * d / 255 : 255 - 2 * (255 - s) * (255 - d) / 255;
    else if constexpr (m == BlendMode::ColorDodge)
        return d == 255 ? 255 : std::min(255, (s << 8) / (255 - d));
    else if constexpr (m == BlendMode::ColorBurn)
        return burn(s, d);
    else if constexpr (m == BlendMode::LinearLight)
        return d < 128 ? std::max(0, s + 2 * d - 255) : std::min(255, s + 2 * d - 256);
    else if constexpr (m == BlendMode::VividLight)
        return vivid(s, d);
    else if constexpr (m == BlendMode::PinLight)
        return d < 128 ? std::min(s, 2 * d) : std::max(s, 2 * d - 256);
    else if constexpr (m == BlendMode::HardMix)
        return vivid(s, d) < 128 ? 0 : 255;
    else if constexpr (m == BlendMode::Reflect)
        return d == 255 ? 255 : std::min(255, s * s / (255 - d));
    else if constexpr (m == BlendMode::Glow)
        return s == 255 ? 255 : std::min(255, d * d / (255 - s));
    else
    {
        static_assert(m == BlendMode::Phoenix);
        // This is 255 less the distance between the two: 200 and 50 give 105.
        return std::min(s, d) - std::max(s, d) + 255;
    }
}

/** What every row of one call reads. */
struct Rows
{
    // The pointers refer to the first pixel of each bitmap; blendRow adds the start offsets and
    // the row itself. A source stride of 0 makes it read the same pixel again and again, which
    // blendColour relies on.
    juce::uint8* dst = nullptr;
    int dstLine = 0, dstPixel = 0;
    const juce::uint8* src = nullptr;
    int srcLine = 0, srcPixel = 0;
    int dstX = 0, dstY = 0, srcX = 0, srcY = 0, width = 0;
    float alpha = 1.0f;

    /** For large regions: the result byte at (F << 8) | D for an opaque
        destination at full coverage (source alpha 255, or an RGB source). */
    const juce::uint8* mix = nullptr;
};

inline juce::uint8 toByte(float v) noexcept
{
    // The cast drops the fraction, so 166.9 becomes 166; the limit then guards the byte against
    // overflow.
    return static_cast<juce::uint8>(juce::jlimit(0, 255, static_cast<int>(v)));
}

/** One destination row; SrcAlpha takes the coverage from the source's fourth
    byte, else from the opacity alone. */
template <int M, bool DstArgb, bool SrcAlpha>
void blendRow(const Rows& r, int row)
{
    auto* d = r.dst + static_cast<size_t>(r.dstY + row) * static_cast<size_t>(r.dstLine) +
              static_cast<size_t>(r.dstX) * static_cast<size_t>(r.dstPixel);
    const auto* s = r.src + static_cast<size_t>(r.srcY + row) * static_cast<size_t>(r.srcLine) +
                    static_cast<size_t>(r.srcX) * static_cast<size_t>(r.srcPixel);
    // Multiplying and dividing by 255 repeats the float steps of fillMixTable. Simplifying it to
    // r.alpha could round differently from the table.
    const float fixedCoverage = (r.alpha * 255.0f) / 255.0f;

    for (int i = 0; i < r.width; ++i, d += r.dstPixel, s += r.srcPixel)
    {
        // An RGB destination has no alpha byte, so DstArgb has to be tested before d[3] is read.
        const bool opaque = !DstArgb || d[3] == 255;

        if constexpr (SrcAlpha)
        {
            // no coverage gives D exactly: F x 0 + D x 1
            if (opaque && s[3] == 0)
                continue;
        }

        // The table was filled for a source alpha of 255 and an opaque destination, so any other
        // pixel takes the arithmetic below.
        if (opaque && r.mix != nullptr && (!SrcAlpha || s[3] == 255))
        {
            for (int c = 0; c < 3; ++c)
                d[c] = r.mix[(channel<M>(s[c], d[c]) << 8) | d[c]];

            continue;
        }

        float a = fixedCoverage;

        if constexpr (SrcAlpha)
            a = (static_cast<float>(s[3]) * r.alpha) / 255.0f;

        if (opaque)
        {
            for (int c = 0; c < 3; ++c)
            {
                const auto f = static_cast<float>(channel<M>(s[c], d[c]));
                d[c] = toByte((f * a) + (static_cast<float>(d[c]) * (1.0f - a)));
            }

            continue;
        }

        const float da = static_cast<float>(d[3]) / 255.0f;
        // The opacity of the two layers together, by which the weighted colours are divided. With
        // d = 100, destination alpha 128, f = 200 and a = 0.5, v is about 0.751 and the channel
        // becomes (25.1 + 100) / 0.751, cut to 166.
        const float v = (da * (1.0f - a)) + a;

        // Only when both layers are fully transparent is there nothing to divide by; the colour
        // bytes are then cleared.
        if (v == 0.0f)
        {
            d[0] = d[1] = d[2] = 0;
            continue;
        }

        for (int c = 0; c < 3; ++c)
        {
            const auto f = static_cast<float>(channel<M>(s[c], d[c]));
            d[c] = toByte(((static_cast<float>(d[c]) * da) * (1.0f - a) + f * a) / v);
        }
    }
}

using RowFunction = void (*)(const Rows&, int);

template <bool DstArgb, bool SrcAlpha, int... M>
constexpr std::array<RowFunction, sizeof...(M)> makeTable(std::integer_sequence<int, M...>)
{
    // Entry M holds the blendRow instance for mode M, so the table follows the numbering of the
    // enum.
    return {&blendRow<M, DstArgb, SrcAlpha>...};
}

template <bool DstArgb, bool SrcAlpha>
RowFunction rowFunction(int mode)
{
    static constexpr auto table =
        makeTable<DstArgb, SrcAlpha>(std::make_integer_sequence<int, static_cast<int>(BlendMode::numBlendModes)>());
    // The index is not checked here; both callers turn away a mode that fails isValid first.
    return table[static_cast<size_t>(mode)];
}

bool isValid(BlendMode mode)
{
    const auto m = static_cast<int>(mode);
    return m >= 0 && m < static_cast<int>(BlendMode::numBlendModes);
}

float limitedAlpha(float alpha)
{
    // NaN counts as transparent
    return alpha >= 0.0f ? juce::jmin(alpha, 1.0f) : 0.0f;
}

/** The table of Rows::mix, worth making from this many pixels on. */
constexpr juce::int64 mixTablePixels = 256 * 256;

using MixTable = std::array<juce::uint8, 256 * 256>;

// Computes all 65536 pairs of formula result f and destination byte d for one opacity. Any change
// to the arithmetic here or in blendRow has to be made in both, or large and small regions would
// differ in their rounding.
void fillMixTable(MixTable& t, float alpha)
{
    // the same single-precision steps as the row routines, for source alpha 255
    const float a = (255.0f * alpha) / 255.0f;

    for (int f = 0; f < 256; ++f)
        for (int d = 0; d < 256; ++d)
            t[static_cast<size_t>((f << 8) | d)] =
                toByte((static_cast<float>(f) * a) + (static_cast<float>(d) * (1.0f - a)));
}

void runRows(const Rows& rows, RowFunction f, int numRows, bool spread, juce::ThreadPool* pool)
{
    // The function captures rows by reference, and rows.mix points to a local table of the caller,
    // so every row has to be finished before this call returns. Each row writes to its own
    // destination line only.
    GraphicsUtilities::forEachRowParallel(0, numRows, 1, spread ? pool : nullptr,
                                          [&rows, f](int row) { f(rows, row); });
}

} // namespace blend_mode_cpp

const juce::StringArray& getBlendModeNames()
{
    // The position in this list is the enum value, so both must change together: index 16 is
    // "LinearDodge" here and there.
    static const juce::StringArray names{"Normal",    "Lighten",     "Darken",     "Multiply",    "Average",
                                         "Add",       "Subtract",    "Difference", "Negation",    "Screen",
                                         "Exclusion", "Overlay",     "SoftLight",  "HardLight",   "ColorDodge",
                                         "ColorBurn", "LinearDodge", "LinearBurn", "LinearLight", "VividLight",
                                         "PinLight",  "HardMix",     "Reflect",    "Glow",        "Phoenix"};
    return names;
}

void blendImage(juce::Image& destination, const juce::Image& source, BlendMode mode, float alpha,
                juce::Point<int> offset, juce::ThreadPool* pool)
{
    using namespace blend_mode_cpp;

    if (!destination.isValid() || !source.isValid() || !isValid(mode))
        return;

    const auto format = destination.getFormat();

    if (format != juce::Image::ARGB && format != juce::Image::RGB)
        return;

    auto src = source;

    if (src.getFormat() != format)
        src = source.createCopy().convertedToFormat(format);

    // The overlap in destination coordinates. A source 100 wide at offset.x = -10 on a destination
    // 50 wide gives x0 = 0 and w = min(50, 90) = 50, with srcX = 10 skipping the hidden columns.
    const int x0 = juce::jmax(0, offset.x), y0 = juce::jmax(0, offset.y);
    const int w = juce::jmin(destination.getWidth(), src.getWidth() + offset.x) - x0;
    const int h = juce::jmin(destination.getHeight(), src.getHeight() + offset.y) - y0;

    if (w <= 0 || h <= 0)
        return;

    const juce::Image::BitmapData sd(src, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData dd(destination, juce::Image::BitmapData::readWrite);

    Rows rows;
    rows.dst = dd.data;
    rows.dstLine = dd.lineStride;
    rows.dstPixel = dd.pixelStride;
    rows.src = sd.data;
    rows.srcLine = sd.lineStride;
    rows.srcPixel = sd.pixelStride;
    rows.dstX = x0;
    rows.dstY = y0;
    rows.srcX = offset.x < 0 ? -offset.x : 0;
    rows.srcY = offset.y < 0 ? -offset.y : 0;
    rows.width = w;
    rows.alpha = limitedAlpha(alpha);

    MixTable mix;

    // Below this size the table is left unfilled and rows.mix stays null, so blendRow computes
    // each byte itself. The limited opacity must be in rows.alpha by now, as the table is made
    // from it.
    if (static_cast<juce::int64>(w) * h >= mixTablePixels)
    {
        fillMixTable(mix, rows.alpha);
        rows.mix = mix.data();
    }

    const int m = static_cast<int>(mode);
    // By now the source has the destination's format, so it has an alpha byte to read exactly when
    // the destination has one.
    const auto f = format == juce::Image::ARGB ? rowFunction<true, true>(m) : rowFunction<false, false>(m);
    runRows(rows, f, h, w >= 256 || h >= 256, pool);
}

void blendColour(juce::Image& destination, BlendMode mode, juce::Colour colour, juce::ThreadPool* pool)
{
    using namespace blend_mode_cpp;

    if (!destination.isValid() || !isValid(mode))
        return;

    const auto format = destination.getFormat();

    if (format != juce::Image::ARGB && format != juce::Image::RGB)
        return;

    // one pixel in memory order blue, green, red, alpha, read for every column
    const juce::uint8 pixel[4] = {colour.getBlue(), colour.getGreen(), colour.getRed(), colour.getAlpha()};
    juce::Image::BitmapData dd(destination, juce::Image::BitmapData::readWrite);

    Rows rows;
    rows.dst = dd.data;
    rows.dstLine = dd.lineStride;
    rows.dstPixel = dd.pixelStride;
    rows.src = pixel;
    // The source strides and offsets stay 0, so every row and column reads the same four bytes.
    // The opacity stays 1, which leaves the colour's own alpha as the coverage: 128 gives about
    // 0.5.
    rows.width = destination.getWidth();

    MixTable mix;

    if (static_cast<juce::int64>(destination.getWidth()) * destination.getHeight() >= mixTablePixels)
    {
        fillMixTable(mix, rows.alpha);
        rows.mix = mix.data();
    }

    const int m = static_cast<int>(mode);
    // SrcAlpha is true for RGB destinations too, because pixel has an alpha byte whatever the
    // destination's format.
    const auto f = format == juce::Image::ARGB ? rowFunction<true, true>(m) : rowFunction<false, true>(m);
    runRows(rows, f, destination.getHeight(), destination.getWidth() >= 256 || destination.getHeight() >= 256, pool);
}

} // namespace runa

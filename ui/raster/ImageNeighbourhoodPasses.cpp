/*
 * Rebuilds pixels from their neighbours in two ways. Soften and sharpen share one templated pass
 * that reads three source rows and writes a second image, because pixels already changed would
 * spoil the results beside them; the handle is swapped at the end. The stack blur instead
 * overwrites each line, rows first and then columns, and keeps the original values it still needs
 * in a small ring on the stack. Its divisions go through a table built at compile time, and the
 * largest radius follows from what fits in 32 bits.
 */
#include "ui/raster/ImageNeighbourhoodPasses.h"

#include "ui/raster/PixelRows.h"

#include <array>

namespace runa
{

namespace image_neighbourhood_passes_cpp
{

// The largest radius for which a window sum times its multiplier fits in 32 bits: 255 * 255^2 *
// 259 = 4294576125, just under 2^32. Radius 255 would need multiplier 512 at shift 25, and the
// product in blurLine would overflow.
constexpr int maxRadius = 254;

struct DivisorTable
{
    std::array<StackBlurDivisor, maxRadius + 1> entries{};

    /** The smallest shift whose rounded-up quotient 2^s / (r + 1)^2 reaches
        257, and that quotient. */
    constexpr DivisorTable()
    {
        for (int r = 0; r <= maxRadius; ++r)
        {
            const juce::uint64 d = static_cast<juce::uint64>(r + 1) * static_cast<juce::uint64>(r + 1);
            int s = 0;

            // Reaching 257 means 2^s / d is above 256, so rounding it up adds less than one to a
            // byte result and a flat window gives back its own value. For r = 2, d is 9: 2^11
            // gives 228 and 2^12 gives 456, so the entry is {456, 12}, and a window of 255s gives
            // (2295 * 456) >> 12 = 255. With 455 it would give 254.
            while (((juce::uint64(1) << s) + d - 1) / d < 257)
                ++s;

            entries[static_cast<size_t>(r)] = {static_cast<juce::uint32>(((juce::uint64(1) << s) + d - 1) / d), s};
        }
    }
};

constexpr DivisorTable divisorTable;

/** The neighbour rule of soften or sharpen for one colour byte: `at(dx, dy)`
    gives the byte at the clamped offset. */
template <typename At>
inline juce::uint8 softened(const At& at) noexcept
{
    int sum = 0;

    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            sum += at(dx, dy);

    // Integer division drops the fraction: nine bytes summing to 2294 give 254.
    return static_cast<juce::uint8>(juce::jmin(255, sum / 9));
}

template <typename At>
inline juce::uint8 sharpened(const At& at) noexcept
{
    // The weights add up to 1, so flat areas keep their value; a centre of 100 among neighbours of
    // 90 gives 500 - 360 = 140. The value can lie anywhere from -1020 to 1275, hence the limit
    // before the cast.
    const int v = 5 * at(0, 0) - at(0, -1) - at(0, 1) - at(-1, 0) - at(1, 0);
    return static_cast<juce::uint8>(juce::jlimit(0, 255, v));
}

/** Runs the rule over every pixel into a new image of the same format and
    size, which then replaces the handle. */
template <bool Sharpen>
void neighbourPass(juce::Image& image, juce::ThreadPool* pool)
{
    // Takes the pool by reference and nulls this local copy for small images.
    if (!isRowPassImage(image, pool))
        return;

    const auto format = image.getFormat();
    const int w = image.getWidth(), h = image.getHeight();
    // Asks the source's pixel data for its own image type, so the result has the same kind of
    // storage.
    juce::Image result(format, w, h, true, *image.getPixelData()->createType());

    {
        // Both bitmaps close at the end of this block, before the handle is replaced.
        const juce::Image::BitmapData src(image, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData dst(result, juce::Image::BitmapData::writeOnly);

        auto run = [&](auto isArgb)
        {
            GraphicsUtilities::forEachRowParallel(
                0, h, 1, pool,
                [&src, &dst, w, h, isArgb](int y)
                {
                    // Rows beyond the edge repeat it: y = 0 reads rows 0, 0 and 1. Rows can run in
                    // parallel because each writes its own output row and the source is not
                    // changed.
                    const juce::uint8* rows[3] = {src.getLinePointer(juce::jmax(0, y - 1)), src.getLinePointer(y),
                                                  src.getLinePointer(juce::jmin(h - 1, y + 1))};
                    const int ps = src.pixelStride;
                    auto* out = dst.getLinePointer(y);

                    for (int x = 0; x < w; ++x, out += dst.pixelStride)
                    {
                        // Byte offsets rather than pixel indices: with 4-byte pixels, x = 0 gives
                        // 0, 0 and 4.
                        const int cols[3] = {juce::jmax(0, x - 1) * ps, x * ps, juce::jmin(w - 1, x + 1) * ps};

                        for (int c = 0; c < 3; ++c)
                        {
                            auto at = [&rows, &cols, c](int dx, int dy) -> int
                            { return rows[dy + 1][cols[dx + 1] + c]; };

                            out[c] = Sharpen ? sharpened(at) : softened(at);
                        }

                        // Decided at compile time, since an RGB pixel has no fourth byte to write.
                        if constexpr (decltype(isArgb)::value)
                            out[3] = rows[1][cols[1] + 3];
                    }
                });
        };

        if (format == juce::Image::ARGB)
            run(std::true_type{});
        else
            run(std::false_type{});
    }

    image = result;
}

/** Blurs one line of n values per channel, `step` bytes apart, in place. The
    ring holds the 2r + 1 values of the window; the weighted sum moves by the
    entering and leaving sums, so the cost per value does not depend on r. */
template <int Channels>
void blurLine(juce::uint8* line, int n, int step, int r, StackBlurDivisor divisor) noexcept
{
    const int ringSize = 2 * r + 1;
    std::array<juce::uint8, (2 * maxRadius + 1) * Channels> ring;
    juce::uint32 sum[Channels] = {}, sumIn[Channels] = {}, sumOut[Channels] = {};
    juce::uint8 last[Channels];

    auto value = [line, step](int i, int c) { return line[i * step + c]; };

    for (int c = 0; c < Channels; ++c)
    {
        last[c] = value(n - 1, c);
        const juce::uint32 first = value(0, c);

        for (int i = 0; i <= r; ++i)
        {
            ring[static_cast<size_t>(i * Channels + c)] = static_cast<juce::uint8>(first);
            sum[c] += first * static_cast<juce::uint32>(i + 1);
            sumOut[c] += first;
        }

        for (int i = 1; i <= r; ++i)
        {
            const juce::uint32 v = value(juce::jmin(i, n - 1), c);
            ring[static_cast<size_t>((i + r) * Channels + c)] = static_cast<juce::uint8>(v);
            sum[c] += v * static_cast<juce::uint32>(r + 1 - i);
            sumIn[c] += v;
        }
    }

    int centre = r;
    int ahead = juce::jmin(r, n - 1); // index of the newest value in the ring

    for (int x = 0; x < n; ++x)
    {
        auto* out = line + x * step;
        // The slot after the newest value, wrapping round, is the oldest one; it is found before
        // the centre moves on.
        int oldest = centre + r + 1;

        if (oldest >= ringSize)
            oldest -= ringSize;

        if (ahead < n - 1)
            ++ahead;

        const bool pastEnd = ahead == n - 1;

        if (++centre >= ringSize)
            centre = 0;

        for (int c = 0; c < Channels; ++c)
        {
            // Written before the window moves. The entering value lies r + 1 places ahead, so it
            // is still unblurred when read. Continuing the example: 130 gives 14, then 130 - 30 +
            // (50 + 40) = 190 for the window 10, 10, 20, 30, 40.
            out[c] = static_cast<juce::uint8>((sum[c] * divisor.multiplier) >> divisor.shift);
            sum[c] -= sumOut[c];

            auto& slot = ring[static_cast<size_t>(oldest * Channels + c)];
            sumOut[c] -= slot;

            // the line's own last value may already be written: use the one read at the start
            const juce::uint8 entering = pastEnd ? last[c] : line[ahead * step + c];
            slot = entering;
            sumIn[c] += entering;
            sum[c] += sumIn[c];

            // The new centre now starts to lose weight with each step, so it changes from the
            // incoming to the outgoing sum.
            const juce::uint32 next = ring[static_cast<size_t>(centre * Channels + c)];
            sumOut[c] += next;
            sumIn[c] -= next;
        }
    }
}

template <int Channels>
void blurImage(juce::Image::BitmapData& data, int r) noexcept
{
    const auto divisor = divisorTable.entries[static_cast<size_t>(r)];

    for (int y = 0; y < data.height; ++y)
        blurLine<Channels>(data.getLinePointer(y), data.width, data.pixelStride, r, divisor);

    // Columns work on the row results, using the line stride as the step between values.
    for (int x = 0; x < data.width; ++x)
        blurLine<Channels>(data.getPixelPointer(x, 0), data.height, data.lineStride, r, divisor);
}

} // namespace image_neighbourhood_passes_cpp

using namespace image_neighbourhood_passes_cpp;

void softenImage(juce::Image& image, juce::ThreadPool* pool)
{
    neighbourPass<false>(image, pool);
}

void sharpenImage(juce::Image& image, juce::ThreadPool* pool)
{
    neighbourPass<true>(image, pool);
}

StackBlurDivisor getStackBlurDivisor(int radius) noexcept
{
    return divisorTable.entries[static_cast<size_t>(juce::jlimit(0, maxRadius, radius))];
}

void stackBlurImage(juce::Image& image, unsigned int radius)
{
    const auto format = image.getFormat();

    if (!image.isValid() ||
        (format != juce::Image::ARGB && format != juce::Image::RGB && format != juce::Image::SingleChannel))
        return;

    // Radius 0 or 1 blurs as 2. A negative int converted by a caller arrives as a huge unsigned
    // value and ends up as 254.
    const int r = static_cast<int>(juce::jlimit(2u, static_cast<unsigned int>(maxRadius), radius));
    juce::Image::BitmapData data(image, juce::Image::BitmapData::readWrite);

    // blurLine reads the last value of a line before its loop, so a line must hold at least one.
    if (data.width <= 0 || data.height <= 0)
        return;

    if (format == juce::Image::ARGB)
        blurImage<4>(data, r);
    else if (format == juce::Image::RGB)
        blurImage<3>(data, r);
    else
        blurImage<1>(data, r);
}

} // namespace runa

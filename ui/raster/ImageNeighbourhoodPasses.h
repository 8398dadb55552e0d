#pragma once

#include <juce_graphics/juce_graphics.h>

namespace juce
{
class ThreadPool;
}

namespace runa
{

/* Passes that read a pixel's neighbours. Bytes are used as stored (ARGB is
   blue, green, red, alpha in memory; RGB blue, green, red); edge pixels
   repeat. Soften and sharpen handle ARGB and RGB, write into a new image and
   make the handle refer to it (other handles keep the old pixels); with a
   pool, rows are spread over it when the image is at least 256 pixels wide
   or high. The blur works in place on ARGB, RGB and single-channel images on
   the calling thread. Other formats are left unchanged. */

/** Each colour byte becomes the 3 x 3 average around it; alpha is kept. */
void softenImage(juce::Image& image, juce::ThreadPool* pool = nullptr);

/** Each colour byte becomes 5 C - N - S - W - E, limited to 0..255; alpha is
    kept. */
void sharpenImage(juce::Image& image, juce::ThreadPool* pool = nullptr);

/** Stack Blur: a triangular window of the radius per row, then per column,
    on every channel (alpha too). The radius is limited to 2..254; the cost
    per pixel does not depend on it. */
void stackBlurImage(juce::Image& image, unsigned int radius);

/** Multiplying by `multiplier` and shifting right by `shift` divides a
    window sum of the radius by (radius + 1)^2. */
struct StackBlurDivisor
{
    juce::uint32 multiplier;
    int shift;
};

/** The divisor of a radius in 0..254 (others are limited to that range). */
StackBlurDivisor getStackBlurDivisor(int radius) noexcept;

} // namespace runa

#pragma once

#include <juce_graphics/juce_graphics.h>

namespace juce
{
class ThreadPool;
}

namespace runa
{

/** Changes brightness (in channel steps) and contrast (in percent around the
    pixel's luma: -100 flattens to mid-grey, 100 thresholds at luma 128,
    above 100 inverts the slope) of an ARGB or RGB image in place. Each
    colour channel of a pixel moves by the same amount, so their differences
    stay until one reaches 0 or 255; the alpha byte is kept. Other formats
    are left unchanged. An amount that is not a number counts as 0. With a
    pool, rows are spread over it when the image is at least 256 pixels wide
    or high. */
void adjustBrightnessContrast(juce::Image& image, float brightness, float contrast, juce::ThreadPool* pool = nullptr);

} // namespace runa

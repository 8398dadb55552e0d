#pragma once

#include <juce_graphics/juce_graphics.h>

namespace juce
{
class ThreadPool;
}

namespace runa
{

/* Per-pixel colour passes, in place on ARGB (blue, green, red, alpha in
   memory) and RGB (blue, green, red) images; bytes are used as stored and
   the alpha byte is kept unless a pass says otherwise. Other formats are left
   unchanged, and so is the image when an amount is not a number. With a pool,
   rows are spread over it when the image is at least 256 pixels wide or high. */

/** Sepia colour matrix. */
void toSepia(juce::Image& image, juce::ThreadPool* pool = nullptr);

/** Rounded luma into all three colour bytes. */
void toGreyScale(juce::Image& image, juce::ThreadPool* pool = nullptr);

/** Power curve (c / 255) ^ gamma on each colour byte, rounded. */
void applyGammaToImage(juce::Image& image, float gamma, juce::ThreadPool* pool = nullptr);

/** Each colour byte becomes 255 minus itself. */
void invertImage(juce::Image& image, juce::ThreadPool* pool = nullptr);

/** Contrast in percent around mid-grey: -100 gives grey 127 everywhere. */
void adjustContrast(juce::Image& image, float contrast, juce::ThreadPool* pool = nullptr);

/** Saturation in percent around the luma (0 grey, 100 unchanged, 200 four
    times the distance from grey), then a hue rotation in degrees, then
    lightness in percent toward white (positive) or black (negative). On ARGB
    the lightness is weighted by the alpha and also raises the alpha byte. */
void adjustHueSaturationLightness(juce::Image& image, float hue, float saturation, float lightness,
                                  juce::ThreadPool* pool = nullptr);

/** The colour bytes become the gradient's straight colour at the luma / 256. */
void applyGradientMapToImage(juce::Image& image, const juce::ColourGradient& gradient,
                             juce::ThreadPool* pool = nullptr);

/** As above with dark at 0 and bright at 1. */
void applyGradientMapToImage(juce::Image& image, juce::Colour dark, juce::Colour bright,
                             juce::ThreadPool* pool = nullptr);

/** Every pixel becomes the colour's straight bytes (ARGB with its alpha). */
void fillImageWithColour(juce::Image& image, juce::Colour colour, juce::ThreadPool* pool = nullptr);

/** Has no effect. */
void applyVignetteToImage(juce::Image& image);

/** A handle to the same pixels. */
juce::Image copyImage(const juce::Image& image);

} // namespace runa

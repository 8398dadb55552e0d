#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace runa
{

/** Writes the image as PNG into the test's working folder, to be looked at. */
inline void writePicture(const juce::Image& img, const juce::String& name)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(name);
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(img, out);
}

/** The bounds of the pixels that are not transparent. */
inline juce::Rectangle<int> coveredArea(const juce::Image& img)
{
    juce::Rectangle<int> r;
    for (int y = 0; y < img.getHeight(); ++y)
        for (int x = 0; x < img.getWidth(); ++x)
            if (img.getPixelAt(x, y).getAlpha() > 0)
                r = r.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1) : r.getUnion({x, y, 1, 1});
    return r;
}

/** Whether two colours differ by at most the tolerance in every channel (anti-aliasing and layers round). */
inline bool coloursNear(juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs(a.getAlpha() - b.getAlpha()) <= tolerance && std::abs(a.getRed() - b.getRed()) <= tolerance &&
           std::abs(a.getGreen() - b.getGreen()) <= tolerance && std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

/** Whether every second pixel of two images of one size is near. */
inline bool imagesNear(const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); y += 2)
        for (int x = 0; x < a.getWidth(); x += 2)
            if (!coloursNear(a.getPixelAt(x, y), b.getPixelAt(x, y)))
                return false;

    return a.getBounds() == b.getBounds();
}

} // namespace runa

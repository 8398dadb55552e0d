#pragma once

// Renders a component for the pixel checks of a test and keeps the picture
// as a PNG in the test program's working folder, to be looked at; and
// compares two pictures pixel by pixel.

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{
namespace test
{

/** The component painted over black at its size, also written to fileName. */
inline juce::Image renderOnBlack(juce::Component& c, const char* fileName)
{
    juce::Image img(juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    {
        juce::Graphics g(img);
        g.fillAll(juce::Colours::black);
        c.paintEntireComponent(g, false);
    }

    juce::FileOutputStream out(juce::File::getCurrentWorkingDirectory().getChildFile(fileName));
    out.setPosition(0);
    out.truncate();
    juce::PNGImageFormat().writeImageToStream(img, out);
    return img;
}

/** True where both pictures are of one size and every pixel is the same. */
inline bool samePixels(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;

    return true;
}

} // namespace test
} // namespace runa

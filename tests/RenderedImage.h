#pragma once

// Renders a component for the pixel checks of a test and keeps the picture
// as a PNG in the test program's working folder, to be looked at.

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

} // namespace test
} // namespace runa

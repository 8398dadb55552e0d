/*
 * Sets up and tears down the three analyser displays and hands their painting to the drawing code
 * of their base classes. Every constructor applies the look and feel, and every destructor
 * detaches the ring buffer before releasing it. The oscilloscope and the goniometer share one
 * table of default colours, which the goniometer consults second.
 */
#include "weavenet/templates/AnalyserDisplays.h"

#include "core/gui/SafeAsyncCall.h"

namespace weavenet
{
namespace analyse
{
namespace ui
{

namespace analyser_displays_detail
{
juce::Colour getDefaultColour(int colourId)
{
    switch (colourId)
    {
    case runa::RingBufferComponentBase::bgColour:
        return juce::Colour(0xff333333);
    case runa::RingBufferComponentBase::fillColour:
        // An alpha of 178 out of 255 is about 70 percent opacity.
        return juce::Colours::white.withAlpha(static_cast<juce::uint8>(178));
    case runa::RingBufferComponentBase::lineColour:
        return juce::Colours::white;
    default:
        return juce::Colours::transparentBlack;
    }
}
} // namespace analyser_displays_detail

//==============================================================================
simple_fft_display::simple_fft_display()
{
    applyOwnedLookAndFeel();
}

simple_fft_display::~simple_fft_display()
{
    setComplexDataUIBase(nullptr);
    releaseLookAndFeel();
}

void simple_fft_display::refresh()
{
    // Component::repaint() belongs on the message thread, so posting it lets refresh() be called
    // from elsewhere.
    runa::SafeAsyncCall::callAsyncIfAlive(*this, [](simple_fft_display& d) { d.repaint(); });
}

double simple_fft_display::getSamplerate() const
{
    return rb != nullptr ? rb->getSamplerate() : 44100.0;
}

void simple_fft_display::paint(juce::Graphics& g)
{
    g.setColour(juce::Colour(0xff717171));
    // Drawn first, so the spectrum lies over the outline.
    g.drawRect(getLocalBounds(), 1);
    drawSpectrum(g);
}

//==============================================================================
simple_osc_display::simple_osc_display()
{
    applyOwnedLookAndFeel();
}

simple_osc_display::~simple_osc_display()
{
    setComplexDataUIBase(nullptr);
    releaseLookAndFeel();
}

juce::Colour simple_osc_display::getColourForAnalyserBase(int colourId)
{
    return analyser_displays_detail::getDefaultColour(colourId);
}

void simple_osc_display::paint(juce::Graphics& g)
{
    drawWaveform(g);
}

//==============================================================================
simple_gon_display::simple_gon_display()
{
    applyOwnedLookAndFeel();
}

simple_gon_display::~simple_gon_display()
{
    setComplexDataUIBase(nullptr);
    releaseLookAndFeel();
}

juce::Colour simple_gon_display::getColourForAnalyserBase(int colourId)
{
    // findColour() alone would fall back to the look and feel, so this check limits it to colours
    // set on the component itself.
    if (isColourSpecified(colourId))
        return findColour(colourId);

    return analyser_displays_detail::getDefaultColour(colourId);
}

void simple_gon_display::paint(juce::Graphics& g)
{
    // The background has to come before the dots, or it would cover them.
    getRingBufferLookAndFeel().drawAnalyserBackground(g, *this, getLocalBounds().toFloat());
    paintSpacialDots(g);
}

} // namespace ui
} // namespace analyse
} // namespace weavenet

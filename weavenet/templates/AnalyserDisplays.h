#pragma once

#include "ui/data/ComponentWithDefinedSize.h"
#include "ui/data/RingBufferComponentBase.h"

namespace weavenet
{
namespace analyse
{
namespace ui
{

/** The spectrum of an FFT ring buffer, 512 x 256, inside a grey outline.
    Refreshes are posted and skipped once the display is gone. */
struct simple_fft_display : public runa::FFTDisplayBase, public juce::Component, public runa::ComponentWithDefinedSize
{
    simple_fft_display();
    ~simple_fft_display() override;

    void refresh() override;

    /** The ring buffer's sample rate; 44100 without a ring buffer. */
    double getSamplerate() const;

    juce::Rectangle<int> getFixedBounds() const override { return {0, 0, 512, 256}; }
    void paint(juce::Graphics& g) override;
};

/** The waveform of an oscilloscope ring buffer, 512 x 200. */
struct simple_osc_display : public runa::OscilloscopeBase, public juce::Component, public runa::ComponentWithDefinedSize
{
    simple_osc_display();
    ~simple_osc_display() override;

    void refresh() override { repaint(); }

    /** Grey background, translucent white fill, white lines. */
    juce::Colour getColourForAnalyserBase(int colourId) override;

    juce::Rectangle<int> getFixedBounds() const override { return {0, 0, 512, 200}; }
    void paint(juce::Graphics& g) override;
};

/** The stereo dots of a goniometer ring buffer, 256 x 256. */
struct simple_gon_display : public runa::GoniometerBase, public juce::Component, public runa::ComponentWithDefinedSize
{
    simple_gon_display();
    ~simple_gon_display() override;

    void refresh() override { repaint(); }

    /** A colour set on the component first, else the oscilloscope's. */
    juce::Colour getColourForAnalyserBase(int colourId) override;

    juce::Rectangle<int> getFixedBounds() const override { return {0, 0, 256, 256}; }
    void paint(juce::Graphics& g) override;
};

} // namespace ui
} // namespace analyse
} // namespace weavenet

#pragma once

#include "ui/data/RunaAudioThumbnail.h"
#include "ui/laf/PathFactory.h"

namespace runa
{

/** The look of the sampler's waveform display: the playback area, sample-start, loop and crossfade ranges,
    each with its edges, dashed or tabbed top and icon. */
class SamplerLaf : public RunaAudioThumbnail::LookAndFeelMethods, public juce::LookAndFeel_V3, public PathFactory
{
public:
    /** "play", "samplestart", "loop" and "xfade" by range index; empty for another index. */
    static juce::String getRangeIconName(int rangeIndex);

    juce::Path createPath(const juce::String& name) override;

    void drawThumbnailRange(juce::Graphics& g, juce::Component& display, juce::Rectangle<float> area, int rangeIndex,
                            juce::Colour rangeColour, bool enabled) override;
};

} // namespace runa

#pragma once

#include "core/gui/PathFactory.h"
#include "ui/data/RunaAudioThumbnail.h"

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

    /** A line across the vertical middle, brighter when enabled. */
    void drawThumbnailBackground(juce::Graphics& g, RunaAudioThumbnail& th, bool areaIsEnabled,
                                 juce::Rectangle<int> area) override;

    /** Grey at the square of the waveform alpha, darker when not enabled. */
    void drawThumbnailPath(juce::Graphics& g, RunaAudioThumbnail& th, bool areaIsEnabled,
                           const juce::Path& path) override;
    void drawThumbnailRectList(juce::Graphics& g, RunaAudioThumbnail& th, bool areaIsEnabled,
                               const juce::RectangleList<int>& rects) override;

    void drawThumbnailRange(juce::Graphics& g, juce::Component& display, juce::Rectangle<float> area, int rangeIndex,
                            juce::Colour rangeColour, bool enabled) override;

    static juce::Colour getWaveformColour(const RunaAudioThumbnail& th, bool areaIsEnabled);
};

} // namespace runa

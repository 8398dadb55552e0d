#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** The waveform view of audio data. For now it offers the still picture
    that pool tables use as the preview of an audio file. */
class RunaAudioThumbnail
{
public:
    /** The height of createImage()'s pictures. */
    static constexpr int previewHeight = 150;

    /** The waveform of the buffer's first channel (and second, in the lower
        half, when present) as a picture of width by 150: each pixel column's
        peaks as a filled and outlined shape, over lines at a quarter and
        three quarters of each channel's height. A width below 1 gives a null
        image; an empty buffer gives the lines only. */
    static juce::Image createImage(const juce::AudioSampleBuffer& buffer, int width);

    /** Drawing operations a waveform display asks its look for. */
    struct LookAndFeelMethods
    {
        virtual ~LookAndFeelMethods() = default;

        /** Marks a range of the sample on the waveform; index 0 is the playback area, 1 the sample-start
            range, 2 the loop range and 3 the crossfade range. The area may be changed while drawing. */
        virtual void drawThumbnailRange(juce::Graphics& g, juce::Component& display, juce::Rectangle<float> area,
                                        int rangeIndex, juce::Colour rangeColour, bool enabled) = 0;
    };
};

} // namespace runa

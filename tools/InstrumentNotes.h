#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace runa
{

/** A few seconds of real instrument notes (violin, cello, piano chord,
    flute, plucked bass) from the General MIDI sound font, rendered by the
    fluidsynth program: test and benchmark audio for codecs. */
class InstrumentNotes
{
public:
    static constexpr int sampleRate = 44100;

    /** The stereo render, made once per process; empty when fluidsynth or the
        sound font is missing (the reason goes to stderr). */
    static const juce::AudioBuffer<float>& get();

    InstrumentNotes() = delete;
};

} // namespace runa

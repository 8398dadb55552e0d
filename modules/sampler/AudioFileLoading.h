#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

namespace runa
{

/** Reads every channel and sample of an audio file in one of the toolkit's
    basic formats into memory as floats, and tells how fast it decoded:
    speedFactor receives the seconds of audio per second of work (0 for a
    read too quick to time), sampleRate (may be null) the file's rate.

    Throws the text "File <full path> does not exist" for a missing file and
    "File <name> can not be opened" for one no format can read. */
juce::AudioBuffer<float> loadAudioFile(const juce::File& file, double* speedFactor, double* sampleRate = nullptr);

} // namespace runa

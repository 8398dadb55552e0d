#pragma once

#include "modules/dsp/PitchTracker.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace juce
{
class File;
}

namespace runa
{

/** Pitch estimates of buffers and audio files through the wavelet
    tracker. One detection treats its samples as 44.1 kHz audio (callers
    scale the result by rate / 44100); a state carried across detections
    raises a confidence count for results within 20 % of the last one and,
    once confident, corrects octave jumps. */
class PitchDetection
{
public:
    using State = PitchTracker;

    static constexpr double DefaultLowestFrequency = 50.0;

    /** The detected frequency of the range for 44.1 kHz, 0 when none. */
    static double detect(State& state, const float* samples, int start, int length);

    /** The window for a lowest frequency: the next power of two of
        132300 / trunc(44100 / sampleRate * lowestFrequency). */
    static int getNumSamplesForPitchDetection(double sampleRate, double lowestFrequency = DefaultLowestFrequency);

    /** One detection with a fresh state over the range, mixed to mono (the
        mean of two channels), in Hz at the sample rate. */
    static double detectPitchOfRange(const juce::AudioBuffer<float>& buffer, int start, int length, double sampleRate);

    /** The median of detections on half-overlapping windows; 0 when the
        buffer is not longer than one window. */
    static double detectPitchOfBuffer(const float* samples, int numSamples, double sampleRate);

    /** The median of the detections on half-overlapping windows of the work
        buffer's length; with an expected frequency above 0, results more
        than a major third away from it are dropped. 0 when nothing remains
        or the file cannot be read. */
    static double detectPitchOfFile(const juce::File& file, juce::AudioBuffer<float>& workBuffer, double sampleRate,
                                    double expectedFrequency);

    /** The median (element n / 2 after sorting) of the results within a
        major third of e (all of them when e is not above 0); 0 for none. */
    static double medianNear(juce::Array<double> results, double expectedFrequency);

    PitchDetection() = delete;
};

} // namespace runa

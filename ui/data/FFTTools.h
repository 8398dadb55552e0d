#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace runa
{

/** The window types and spectrum conversions that every FFT user shares:
    the script FFT, the analyser displays and the spectrograms.

    Window ids: 0 "Rectangle", 1 "Triangle", 2 "Hamming", 3 "Hann",
    4 "Blackman Harris", 5 "Kaiser" (beta 15), 6 "FlatTop". Complex spectra
    are interleaved (real, imaginary) pairs in channel 0. */
struct FFTTools
{
    static juce::Array<int> getAvailableWindowTypes();

    /** The window's name, or an empty string for an unknown id. */
    static juce::String getWindowTypeName(int windowType);

    /** Multiplies the samples by the window; an unknown id clears them. */
    static void applyWindow(int windowType, float* data, int numSamples, bool normalise);

    /** The window over the first half of channel 0 (FFT work buffers hold
        twice the transform size). */
    static void applyWindowToBuffer(int windowType, juce::AudioBuffer<float>& b, bool normalise);

    /** 20 Hz at 2.5, 20 kHz at width - 2.5, logarithmic in between. */
    static float getFrequencyForPosition(float x, float width);
    static float getPositionForFrequency(float frequency, float width);

    static void toComplexArray(const juce::AudioBuffer<float>& phases, const juce::AudioBuffer<float>& magnitudes,
                               juce::AudioBuffer<float>& complex);
    static void toPhaseSpectrum(const juce::AudioBuffer<float>& complex, juce::AudioBuffer<float>& phases);
    static void toMagnitudeSpectrum(const juce::AudioBuffer<float>& complex, juce::AudioBuffer<float>& magnitudes);

    /** Forward: times 2 / n, then in decibels with a floor of -100 dB.
        Inverse: back from decibels (-100 and below give 0), then times n / 4. */
    static void scaleFrequencyOutput(juce::AudioBuffer<float>& b, bool decibels, bool inverse);

    // The same on plain arrays of n values (complex arrays hold 2 n).
    static void toComplexArray(const float* phases, const float* magnitudes, float* complex, int n) noexcept;
    static void toPhaseSpectrum(const float* complex, float* phases, int n) noexcept;
    static void toMagnitudeSpectrum(const float* complex, float* magnitudes, int n) noexcept;
    static void scaleFrequencyOutput(float* data, int n, bool decibels, bool inverse) noexcept;
};

} // namespace runa

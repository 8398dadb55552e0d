/*
 * Converts FFT data between complex, phase, magnitude and decibel form, applies windows and maps
 * frequencies to display positions. The functions share no mutable state. Each buffer version
 * checks channels and lengths and passes channel 0 to the plain array version, which does the
 * arithmetic.
 */
#include "ui/data/FFTTools.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace runa
{

juce::Array<int> FFTTools::getAvailableWindowTypes()
{
    return {0, 1, 2, 3, 4, 5, 6};
}

juce::String FFTTools::getWindowTypeName(int windowType)
{
    // The order is that of the window ids and has to match the method table in applyWindow,
    // because both are indexed by the id.
    static const char* names[] = {"Rectangle", "Triangle", "Hamming", "Hann", "Blackman Harris", "Kaiser", "FlatTop"};
    return juce::isPositiveAndBelow(windowType, 7) ? juce::String(names[windowType]) : juce::String();
}

void FFTTools::applyWindow(int windowType, float* data, int numSamples, bool normalise)
{
    using WF = juce::dsp::WindowingFunction<float>;

    // The rectangle leaves the samples as they are, so normalise has no effect on it; its entry in
    // the table below only keeps the ids usable as indexes.
    if (numSamples <= 0 || windowType == 0)
        return;

    static const WF::WindowingMethod methods[] = {WF::rectangular,    WF::triangular, WF::hamming, WF::hann,
                                                  WF::blackmanHarris, WF::kaiser,     WF::flatTop};

    if (!juce::isPositiveAndBelow(windowType, 7))
    {
        juce::FloatVectorOperations::clear(data, numSamples);
        return;
    }

    juce::HeapBlock<float> w(static_cast<size_t>(numSamples));
    // The last argument is the Kaiser beta, which the other methods ignore. Normalising scales the
    // table to an average of 1, which keeps the level of a steady tone comparable between windows.
    WF::fillWindowingTables(w.get(), static_cast<size_t>(numSamples), methods[windowType], normalise,
                            windowType == 5 ? 15.0f : 0.0f);
    juce::FloatVectorOperations::multiply(data, w.get(), numSamples);
}

void FFTTools::applyWindowToBuffer(int windowType, juce::AudioBuffer<float>& b, bool normalise)
{
    if (b.getNumChannels() == 0)
        return;

    b.setNotClear();
    applyWindow(windowType, b.getWritePointer(0), b.getNumSamples() / 2, normalise);
}

float FFTTools::getFrequencyForPosition(float x, float width)
{
    // The fraction q runs from 0 to 1 between the 2.5 pixel margins. With a width of 505, x =
    // 252.5 gives q = 0.5 and 20 * sqrt(1000), about 632 Hz.
    const float q = (x - 2.5f) / (width - 5.0f);
    return static_cast<float>(20.0 * std::pow(1000.0, static_cast<double>(q)));
}

float FFTTools::getPositionForFrequency(float frequency, float width)
{
    // The inverse of getFrequencyForPosition; the frequency must be above 0 for the logarithm to
    // be finite.
    const float l = std::log(frequency / 20.0f);
    return static_cast<float>(static_cast<double>(l) / std::log(1000.0) * (static_cast<double>(width) - 5.0) + 2.5);
}

void FFTTools::toComplexArray(const float* phases, const float* magnitudes, float* complex, int n) noexcept
{
    // Each step writes two values for one read from each input, so the output must not overlap the
    // inputs: it would overwrite values still to be read.
    for (int i = 0; i < n; ++i)
    {
        complex[2 * i] = std::cos(phases[i]) * magnitudes[i];
        complex[2 * i + 1] = std::sin(phases[i]) * magnitudes[i];
    }
}

void FFTTools::toPhaseSpectrum(const float* complex, float* phases, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        phases[i] = std::atan2(complex[2 * i + 1], complex[2 * i]);
}

void FFTTools::toMagnitudeSpectrum(const float* complex, float* magnitudes, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const auto re = complex[2 * i], im = complex[2 * i + 1];
        magnitudes[i] = std::sqrt(re * re + im * im);
    }
}

void FFTTools::scaleFrequencyOutput(float* data, int n, bool decibels, bool inverse) noexcept
{
    if (n <= 0)
        return;

    if (!inverse)
    {
        // With n = 1024 a magnitude of 512 becomes 1.0, which is 0 dB in the step below. Zero has
        // no logarithm and goes straight to the floor.
        juce::FloatVectorOperations::multiply(data, 2.0f / static_cast<float>(n), n);

        if (decibels)
            for (int i = 0; i < n; ++i)
                data[i] = data[i] > 0.0f ? juce::jmax(-100.0f, 20.0f * std::log10(data[i])) : -100.0f;

        return;
    }

    // Decibels are undone before the factor is applied, the reverse of the forward order. The
    // floor turns into exactly 0 instead of 0.00001, so silence stays silent.
    if (decibels)
        for (int i = 0; i < n; ++i)
            data[i] = data[i] > -100.0f ? std::pow(10.0f, data[i] / 20.0f) : 0.0f;

    juce::FloatVectorOperations::multiply(data, static_cast<float>(n) / 4.0f, n);
}

void FFTTools::toComplexArray(const juce::AudioBuffer<float>& phases, const juce::AudioBuffer<float>& magnitudes,
                              juce::AudioBuffer<float>& complex)
{
    // The shortest buffer decides: 1024 phases and magnitudes with a complex buffer of 1024
    // samples convert 512 pairs, and the rest of the output keeps its content.
    const int n = juce::jmin(phases.getNumSamples(), magnitudes.getNumSamples(), complex.getNumSamples() / 2);

    if (n <= 0 || phases.getNumChannels() == 0 || magnitudes.getNumChannels() == 0 || complex.getNumChannels() == 0)
        return;

    complex.setNotClear();
    toComplexArray(phases.getReadPointer(0), magnitudes.getReadPointer(0), complex.getWritePointer(0), n);
}

void FFTTools::toPhaseSpectrum(const juce::AudioBuffer<float>& complex, juce::AudioBuffer<float>& phases)
{
    const int n = juce::jmin(phases.getNumSamples(), complex.getNumSamples() / 2);

    if (n <= 0 || phases.getNumChannels() == 0 || complex.getNumChannels() == 0)
        return;

    phases.setNotClear();
    toPhaseSpectrum(complex.getReadPointer(0), phases.getWritePointer(0), n);
}

void FFTTools::toMagnitudeSpectrum(const juce::AudioBuffer<float>& complex, juce::AudioBuffer<float>& magnitudes)
{
    const int n = juce::jmin(magnitudes.getNumSamples(), complex.getNumSamples() / 2);

    if (n <= 0 || magnitudes.getNumChannels() == 0 || complex.getNumChannels() == 0)
        return;

    magnitudes.setNotClear();
    toMagnitudeSpectrum(complex.getReadPointer(0), magnitudes.getWritePointer(0), n);
}

void FFTTools::scaleFrequencyOutput(juce::AudioBuffer<float>& b, bool decibels, bool inverse)
{
    if (b.getNumChannels() == 0 || b.getNumSamples() == 0)
        return;

    b.setNotClear();
    scaleFrequencyOutput(b.getWritePointer(0), b.getNumSamples(), decibels, inverse);
}

} // namespace runa

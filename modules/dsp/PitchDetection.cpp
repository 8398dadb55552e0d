/*
 * Estimates the pitch of sample ranges, whole buffers and audio files. All paths end in detect,
 * which hands one window to State, and the result is then scaled to the real sample rate. Buffers
 * and files are cut into windows overlapping by about half, and medianNear reduces the window
 * results to one value, with 0 meaning no pitch.
 */
#include "modules/dsp/PitchDetection.h"

#include "modules/dsp/DspHelpers.h"

#include "core/util/CheckedAudioReader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <vector>

namespace runa
{

double PitchDetection::detect(State& state, const float* samples, int start, int length)
{
    if (samples == nullptr || length <= 0 || start < 0)
        return 0.0;

    return state.computePitch(samples, start, length);
}

int PitchDetection::getNumSamplesForPitchDetection(double sampleRate, double lowestFrequency)
{
    const int divisor = static_cast<int>(44100.0 / sampleRate * lowestFrequency);
    // A low frequency of 50 at 44.1 kHz gives 132300 / 50 = 2646 samples before rounding, and at
    // 88.2 kHz the divisor halves to 25, giving 5292. A divisor truncated to 0 falls back to the
    // full 132300 instead of dividing by zero.
    return DspHelpers::nextPowerOfTwo(divisor > 0 ? 132300 / divisor : 132300);
}

double PitchDetection::detectPitchOfRange(const juce::AudioBuffer<float>& buffer, int start, int length,
                                          double sampleRate)
{
    if (length <= 0 || start < 0 || start + length > buffer.getNumSamples() || buffer.getNumChannels() == 0)
        return 0.0;

    juce::HeapBlock<float> mono(static_cast<size_t>(length));

    if (buffer.getNumChannels() == 2)
    {
        for (int i = 0; i < length; ++i)
            mono[i] = 0.5f * (buffer.getSample(0, start + i) + buffer.getSample(1, start + i));
    }
    else
    {
        // Any channel count other than two uses the first channel alone.
        juce::FloatVectorOperations::copy(mono.get(), buffer.getReadPointer(0, start), length);
    }

    State state;
    // The factor corrects for a detector result expressed at 44.1 kHz: 220 becomes 440 at a rate
    // of 88200.
    return detect(state, mono.get(), 0, length) * sampleRate / 44100.0;
}

double PitchDetection::detectPitchOfBuffer(const float* samples, int numSamples, double sampleRate)
{
    const int w = getNumSamplesForPitchDetection(sampleRate);
    State state;
    juce::Array<double> results;

    // The comparison is strict, so numSamples must exceed w for even one window to be measured.
    for (int start = 0; start + w < numSamples; start += w / 2)
        results.add(detect(state, samples, start, w) * sampleRate / 44100.0);

    return medianNear(results, 0.0);
}

double PitchDetection::medianNear(juce::Array<double> results, double e)
{
    if (e > 0.0)
    {
        const double upper = std::pow(2.0, 1.0 / 3.0), lower = std::pow(2.0, -1.0 / 3.0);
        // Results more than a third of an octave from e are dropped; for 440 about 349 to 554
        // remain, which also removes zeros. An e of 0 skips this filter.
        results.removeIf([&](double r) { return r / e > upper || r / e < lower; });
    }

    if (results.isEmpty())
        return 0.0;

    results.sort();
    // With an even count this picks the upper of the two middle values. The array was passed by
    // value, so the caller's order is untouched.
    return results[results.size() / 2];
}

double PitchDetection::detectPitchOfFile(const juce::File& file, juce::AudioBuffer<float>& workBuffer,
                                         double sampleRate, double expectedFrequency)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto reader = CheckedAudioReader::open(formats, file);
    const int length = workBuffer.getNumSamples();

    if (reader == nullptr || length <= 0 || workBuffer.getNumChannels() == 0)
        return 0.0;

    juce::Array<double> results;
    // A one-sample buffer would otherwise give a step of 0 and an endless loop.
    const int step = juce::jmax(1, length / 2);

    for (juce::int64 start = 0; start + length < reader->lengthInSamples; start += step)
    {
        workBuffer.clear();

        // A failed read ends the scan, but the windows measured so far still count.
        if (!reader->read(&workBuffer, 0, length, start, true, workBuffer.getNumChannels() > 1))
            break;

        results.add(detectPitchOfRange(workBuffer, 0, length, sampleRate));
    }

    return medianNear(results, expectedFrequency);
}

} // namespace runa

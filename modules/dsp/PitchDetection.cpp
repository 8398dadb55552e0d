#include "modules/dsp/PitchDetection.h"

#include "modules/dsp/DspHelpers.h"

#include "core/util/CheckedAudioReader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <vector>

namespace runa
{

namespace pitch_detection_cpp_helpers
{
constexpr double Rate = 44100.0;
constexpr double Threshold = 0.15;

/** The lag of the first dip of the normalised difference below the
    threshold (or its minimum), refined by a parabola; 0 for none. */
double findPeriod(const float* x, int length, int maxLag)
{
    const int window = length - maxLag;

    if (window <= 0 || maxLag < 4)
        return 0.0;

    std::vector<double> d(static_cast<size_t>(maxLag + 1), 1.0);
    double running = 0.0;

    for (int tau = 1; tau <= maxLag; ++tau)
    {
        double sum = 0.0;

        for (int i = 0; i < window; ++i)
        {
            const double diff = static_cast<double>(x[i]) - x[i + tau];
            sum += diff * diff;
        }

        running += sum;
        d[static_cast<size_t>(tau)] = running > 0.0 ? sum * tau / running : 1.0;
    }

    int best = -1;

    for (int tau = 2; tau < maxLag; ++tau)
    {
        if (d[static_cast<size_t>(tau)] < Threshold)
        {
            while (tau + 1 < maxLag && d[static_cast<size_t>(tau + 1)] < d[static_cast<size_t>(tau)])
                ++tau;

            best = tau;
            break;
        }
    }

    if (best < 0)
        return 0.0;

    const double a = d[static_cast<size_t>(best - 1)], b = d[static_cast<size_t>(best)],
                 c = d[static_cast<size_t>(best + 1)];
    const double denominator = a - 2.0 * b + c;
    const double shift = std::abs(denominator) > 1e-12 ? 0.5 * (a - c) / denominator : 0.0;
    return best + juce::jlimit(-1.0, 1.0, shift);
}
} // namespace pitch_detection_cpp_helpers

double PitchDetection::detect(State& state, const float* samples, int start, int length)
{
    using namespace pitch_detection_cpp_helpers;

    if (samples == nullptr || length <= 0)
        return 0.0;

    const int maxLag = juce::jmin(length / 2, static_cast<int>(Rate / DefaultLowestFrequency * 1.5));
    const double period = findPeriod(samples + start, length, maxLag);

    if (period <= 0.0)
        return 0.0;

    double pitch = Rate / period;

    if (state.lastPitch > 0.0)
    {
        const double ratio = pitch / state.lastPitch;

        if (state.confidence >= 3)
        {
            if (std::abs(ratio - 2.0) < 0.4)
                pitch *= 0.5;
            else if (std::abs(ratio - 0.5) < 0.1)
                pitch *= 2.0;
        }

        if (std::abs(pitch / state.lastPitch - 1.0) < 0.2)
            state.confidence = juce::jmin(5, state.confidence + 1);
        else
            state.confidence = 0;
    }
    else
    {
        state.confidence = 0;
    }

    state.lastPitch = pitch;
    return pitch;
}

int PitchDetection::getNumSamplesForPitchDetection(double sampleRate, double lowestFrequency)
{
    const int divisor = static_cast<int>(44100.0 / sampleRate * lowestFrequency);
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
        juce::FloatVectorOperations::copy(mono.get(), buffer.getReadPointer(0, start), length);
    }

    State state;
    return detect(state, mono.get(), 0, length) * sampleRate / 44100.0;
}

double PitchDetection::detectPitchOfBuffer(const float* samples, int numSamples, double sampleRate)
{
    const int w = getNumSamplesForPitchDetection(sampleRate);
    State state;
    juce::Array<double> results;

    for (int start = 0; start + w < numSamples; start += w / 2)
        results.add(detect(state, samples, start, w) * sampleRate / 44100.0);

    return medianNear(results, 0.0);
}

double PitchDetection::medianNear(juce::Array<double> results, double e)
{
    if (e > 0.0)
    {
        const double upper = std::pow(2.0, 1.0 / 3.0), lower = std::pow(2.0, -1.0 / 3.0);
        results.removeIf([&](double r) { return r / e > upper || r / e < lower; });
    }

    if (results.isEmpty())
        return 0.0;

    results.sort();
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
    const int step = juce::jmax(1, length / 2);

    for (juce::int64 start = 0; start + length < reader->lengthInSamples; start += step)
    {
        workBuffer.clear();

        if (!reader->read(&workBuffer, 0, length, start, true, workBuffer.getNumChannels() > 1))
            break;

        results.add(detectPitchOfRange(workBuffer, 0, length, sampleRate));
    }

    return medianNear(results, expectedFrequency);
}

} // namespace runa

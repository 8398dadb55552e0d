/*
 * Adds a sine to the first channel and copies the sum to the second of a pair. setParameter moves
 * the targets of the amplitude and the phase increment, and processBlock steps both once per
 * sample, so changes can arrive as ramps. Turning Hz into an increment needs the rate from
 * prepareToPlay.
 */
#include "modules/dsp/SineGenerator.h"

#include <cmath>
#include <cstring>

namespace runa
{
namespace ScriptingDsp
{

SineGenerator::SineGenerator() : amplitude(1.0f), phaseIncrement(0.0) {}

double SineGenerator::incrementFor(double frequencyHz) const noexcept
{
    // Radians per sample: 220 Hz at 44100 gives about 0.0313. The callers make sure that the rate
    // is above 0.
    return juce::MathConstants<double>::twoPi * frequencyHz / sampleRate;
}

void SineGenerator::prepareToPlay(double newSampleRate, int)
{
    if (newSampleRate <= 0.0)
        return;

    sampleRate = newSampleRate;
    // reset also jumps to the target, so an amplitude ramp under way ends here.
    amplitude.reset(sampleRate, 0.02f);

    phaseIncrement.reset(sampleRate, juce::jmax(0.0f, glideTime));
    phaseIncrement.setCurrentAndTargetValue(incrementFor(frequency));
}

void SineGenerator::processBlock(float** data, int numChannels, int numSamples)
{
    if (data == nullptr || numChannels <= 0 || data[0] == nullptr || numSamples <= 0)
        return;

    float* out = data[0];

    for (int i = 0; i < numSamples; ++i)
    {
        const float a = amplitude.getNextValue();
        const auto s = static_cast<float>(std::sin(runningPhase + static_cast<double>(phaseOffset)));
        out[i] += a * s;
        // The phase advances after the output, so the first sample following ResetPhase uses the
        // offset alone.
        runningPhase += phaseIncrement.getNextValue();
    }

    if (numChannels == 2 && data[1] != nullptr)
        std::memcpy(data[1], out, sizeof(float) * static_cast<size_t>(numSamples));
}

float SineGenerator::getParameter(int) const
{
    return -1.0f;
}

void SineGenerator::setParameter(int index, float newValue)
{
    switch (index)
    {
    case ResetPhase:
        runningPhase = 0.0;
        break;
    case Frequency:
        frequency = newValue;

        // before the first preparation there is no rate to divide by; the
        // preparation takes the stored frequency
        if (sampleRate > 0.0)
            phaseIncrement.setTargetValue(incrementFor(frequency));

        break;
    case Phase:
        phaseOffset = newValue;
        break;
    case Amplitude:
        amplitude.setTargetValue(newValue);
        break;
    case GlideTime:
        glideTime = newValue;

        // Besides setting the length of later glides, reset ends one under way at its target.
        if (sampleRate > 0.0)
            phaseIncrement.reset(sampleRate, juce::jmax(0.0f, glideTime));

        break;
    default:
        break;
    }
}

} // namespace ScriptingDsp
} // namespace runa

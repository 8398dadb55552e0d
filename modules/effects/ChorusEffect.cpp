/*
 * Turns four stored parameters into an LFO step, a base delay, a sweep range and a feedback gain,
 * and runs a two-channel modulated delay from them. Parameter changes and a new sample rate both
 * go through updateDerivedValues(), which publishes the results as relaxed atomics. applyEffect()
 * picks those up once per call and alone moves the phase, the write position and the rings.
 */
#include "modules/effects/ChorusEffect.h"

#include "core/util/FloatSanitizers.h"

#include <cmath>
#include <limits>

namespace runa
{

ChorusEffect::ChorusEffect(MainController* mc, const juce::String& id) : MasterEffectProcessor(mc, id)
{
    for (const char* p : {"Rate", "Width", "Feedback", "Delay"})
        parameterNames.add(juce::Identifier(p));

    for (const char* d : {"The rate of the chorus", "The stereo width of the chorus",
                          "The feedback amount of the chorus", "The delay amount of the chorus"})
        parameterDescriptions.add(d);

    finishChainSetup();

    const float initial[numParameters] = {0.3f, 0.43f, 0.3f, 1.0f};

    for (int i = 0; i < numParameters; ++i)
        values[i] = initial[i];

    updateDerivedValues();
}

ChorusEffect::~ChorusEffect() = default;

float ChorusEffect::getAttribute(int index) const
{
    return juce::isPositiveAndBelow(index, static_cast<int>(numParameters)) ? values[index].get() : 1.0f;
}

void ChorusEffect::applyAttribute(int index, float value, dispatch::DispatchType)
{
    if (!juce::isPositiveAndBelow(index, static_cast<int>(numParameters)))
        return;

    // a width is a share of the delay range; a stored one far beyond it
    // would reach far beyond the ring
    if (index == Width)
    {
        // Must come before the limit: a NaN fails both comparisons in jlimit and would pass
        // through it.
        FloatSanitizers::sanitizeFloatNumber(value);
        value = juce::jlimit(0.0f, 1.0f, value);
    }

    values[index] = value;

    if (index == Feedback)
        resetPhase = true;

    updateDerivedValues();
}

void ChorusEffect::updateDerivedValues()
{
    const double rate = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;
    const float r = values[Rate];

    // With the LFO stopped at phase 0 the parabola sits at its peak, so the delay stays at
    // baseDelay + sweep.
    if (r < 0.01f)
    {
        increment = 0.0f;
        resetPhase = true;
    }
    else
    {
        // The phase covers a span of 2 per cycle, hence the factor 2. The frequency is 10^(3r - 2)
        // Hz: 0.3 gives about 0.08 Hz, 1.0 gives 10 Hz.
        increment = static_cast<float>(2.0 * std::pow(10.0, 3.0 * r - 2.0) / rate);
    }

    // Width 1 gives 2000 samples, which fits the ring; 0.43 gives about 370. Delay only divides
    // this depth between the fixed part and the swept part.
    const float depth = 2000.0f * values[Width] * values[Width];
    baseDelay = depth * (1.0f - values[Delay]);
    sweep = depth * values[Delay];
    feedback = values[Feedback] * 1.9f - 0.95f;
}

void ChorusEffect::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    MasterEffectProcessor::prepareToPlay(sampleRate, samplesPerBlock);
    updateDerivedValues();
}

void ChorusEffect::applyEffect(juce::AudioSampleBuffer& buffer, int startSample, int numSamples)
{
    if (buffer.getNumChannels() < 2 || numSamples <= 0)
        return;

    constexpr float wet = 0.47f, dry = 0.53f;
    constexpr int mask = RingSize - 1;

    if (resetPhase.exchange(false))
        phase = 0.0f;

    const float inc = increment, f = feedback, base = baseDelay, range = sweep;
    float* out[2] = {buffer.getWritePointer(0, startSample), buffer.getWritePointer(1, startSample)};

    for (int i = 0; i < numSamples; ++i)
    {
        phase += inc;

        if (phase > 1.0f)
            phase -= 2.0f;

        // Writing runs backwards, so an index k above the write position holds the sample from k
        // steps ago. The mask turns -1 into 2047.
        writePosition = (writePosition - 1) & mask;

        // a parabolic sweep; a delay beyond the ring wraps
        const float t = (1.0f - phase * phase) * range + base;
        const int k =
            FloatSanitizers::toClampedInt(t, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0);
        const int index = (writePosition + k) & mask;
        const float frac = t - static_cast<float>(k);

        for (int c = 0; c < 2; ++c)
        {
            auto& ring = rings[c];
            const float in = out[c][i];
            // Stored before the read below, so a delay of 0 picks up the current input.
            ring[static_cast<size_t>(writePosition)] = last[c] * f + in;
            const float a = ring[static_cast<size_t>(index)];
            // Linear interpolation towards the next older sample: a frac of 0.25 takes three
            // quarters of a and one quarter of its neighbour.
            const float y = a + (ring[static_cast<size_t>((index + 1) & mask)] - a) * frac;
            out[c][i] = in * dry - y * wet;
            last[c] = y;
        }
    }

    if (std::abs(last[0]) <= 1.0e-10f)
        last[0] = last[1] = 0.0f;
}

juce::ValueTree ChorusEffect::saveToValueTree() const
{
    auto v = MasterEffectProcessor::saveToValueTree();
    writeAttributes(v, numParameters);
    return v;
}

void ChorusEffect::loadFromValueTree(const juce::ValueTree& v)
{
    MasterEffectProcessor::loadFromValueTree(v);
    readAttributes(v, numParameters);
}

} // namespace runa

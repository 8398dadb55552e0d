/*
 * Sends a stereo pair through three allpasses whose delays swing slowly and differently on each
 * side, then through a mid-side encoder. setParameter prepares the base delays and the depth of
 * the swing; processBlock turns them into delay settings once per block. Other channel counts
 * leave the data unchanged.
 */
#include "modules/dsp/StereoWidener.h"

#include <cmath>

namespace runa
{
namespace ScriptingDsp
{

namespace stereo_widener_cpp_helpers
{
// Both tables are indexed by stage * 2 + side, so even entries are left and odd ones right. The
// rates are radians per second: 0.84 swings once in about 7.5 seconds.
constexpr float baseFactors[6] = {0.40f, 0.87f, 0.93f, 0.83f, 0.23f, 0.7f};
constexpr double rates[6] = {0.84, 0.53, 0.74, 0.33, 0.24, 0.07};

void clearIfNaN(float* data, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        if (std::isnan(data[i]))
        {
            // One NaN silences the channel's whole block, which keeps it from the allpasses and
            // the encoder.
            juce::FloatVectorOperations::clear(data, numSamples);
            return;
        }
    }
}
} // namespace stereo_widener_cpp_helpers

StereoWidener::StereoWidener()
{
    for (auto& a : allpasses)
        a.setParameter(Allpass::SmoothingTime, 20.0f);
}

void StereoWidener::prepareToPlay(double newSampleRate, int samplesPerBlock)
{
    // processBlock divides by this rate, so 0 or below keeps the earlier one.
    if (newSampleRate > 0.0)
        sampleRate = newSampleRate;

    for (auto& a : allpasses)
        a.prepareToPlay(newSampleRate, samplesPerBlock);

    encoder.prepareToPlay(newSampleRate, samplesPerBlock);
}

void StereoWidener::processBlock(float** data, int numChannels, int numSamples)
{
    using namespace stereo_widener_cpp_helpers;

    if (data == nullptr || numChannels != 2 || data[0] == nullptr || data[1] == nullptr)
        return;

    clearIfNaN(data[0], numSamples);
    clearIfNaN(data[1], numSamples);

    // 480 samples at 48000 add 0.01 seconds. The delays below belong to the end of the block.
    time += static_cast<double>(numSamples) / sampleRate;

    for (int i = 0; i < 3; ++i)
    {
        for (int side = 0; side < 2; ++side)
        {
            const int k = i * 2 + side;
            // With an amount of 1, the first left delay moves between 0.387 and 0.413; with 0, all
            // delays are 0.
            const auto delay = static_cast<float>(std::sin(rates[k] * time)) * depth + bases[k];
            allpasses[i].setParameter(side == 0 ? Allpass::DelayLeft : Allpass::DelayRight, delay);
        }
    }

    for (auto& a : allpasses)
        a.processBlock(data, numChannels, numSamples);

    encoder.processBlock(data, numChannels, numSamples);
}

float StereoWidener::getParameter(int index) const
{
    switch (index)
    {
    case Width:
        return width;
    case PseudoStereoAmount:
        return amount;
    default:
        return 0.0f;
    }
}

void StereoWidener::setParameter(int index, float newValue)
{
    using namespace stereo_widener_cpp_helpers;

    if (index == Width)
    {
        width = newValue;
        encoder.setParameter(MidSideEncoder::Width, newValue);
    }
    else if (index == PseudoStereoAmount)
    {
        // getParameter returns this clamped value, whereas the width is kept as given.
        amount = juce::jlimit(0.0f, 1.0f, newValue);

        for (int i = 0; i < 6; ++i)
            bases[i] = amount * baseFactors[i];

        depth = amount * 0.013f;
    }
}

} // namespace ScriptingDsp
} // namespace runa

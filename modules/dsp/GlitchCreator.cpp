/*
 * Corrupts audio at random: each block, each channel draws its own chance of noise or of one bad
 * first sample. The table serves only the slow parameter and never reaches the audio.
 */
#include "modules/dsp/GlitchCreator.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <limits>

namespace runa
{
namespace ScriptingDsp
{

GlitchCreator::GlitchCreator() : table(8192, 0.0f) {}

void GlitchCreator::glitchChannel(float* data, int numSamples)
{
    juce::Random r;
    r.setSeedRandomly();

    // Each draw exceeds 0.992 about 0.8% of the time. The tests run in order and the first hit
    // wins, so a channel gets at most one kind of glitch per block.
    const float a = r.nextFloat(), b = r.nextFloat(), c = r.nextFloat(), d = r.nextFloat();

    if (a > Threshold)
    {
        for (int i = 0; i < numSamples; ++i)
            data[i] = (r.nextFloat() * 2.0f - 1.0f) * LargeValue;
    }
    else if (b > Threshold)
    {
        data[0] = (r.nextFloat() * 2.0f - 1.0f) * LargeValue;
    }
    else if (c > Threshold)
    {
        data[0] = std::numeric_limits<float>::infinity();
    }
    else if (d > Threshold)
    {
        data[0] = std::numeric_limits<float>::quiet_NaN();
    }
}

void GlitchCreator::processBlock(float** data, int numChannels, int numSamples)
{
    // glitchChannel() writes data[0] unchecked, so empty blocks must stop here.
    if (!enabled || data == nullptr || (numChannels != 1 && numChannels != 2) || data[0] == nullptr || numSamples <= 0)
        return;

    glitchChannel(data[0], numSamples);

    if (numChannels == 2 && data[1] != nullptr)
        glitchChannel(data[1], numSamples);
}

void GlitchCreator::setParameter(int index, float newValue)
{
    if (index == EnableGlitches)
    {
        enabled = newValue > 0.5f;
        return;
    }

    // Reached by every index except EnableGlitches, whatever the value: 100 passes over 8192
    // entries make 819,200 sine calls on the calling thread.
    juce::Random r;

    for (int pass = 0; pass < 100; ++pass)
        for (auto& v : table)
            v = r.nextFloat() * std::sin(v + 2.0f);
}

} // namespace ScriptingDsp
} // namespace runa

/*
 * Sends the same noise through a FilterBank that has been given a mode, sample rate and frequency
 * and through a filter left as constructed, where identical output means that the voice index led
 * to the one filter those setters don't reach.
 */
#include "modules/effects/FilterBank.h"

#include "modules/dsp/StateVariableFilterSubType.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

juce::AudioBuffer<float> noise(int seed)
{
    juce::AudioBuffer<float> b(2, 256);
    juce::Random r(seed);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            b.setSample(c, i, r.nextFloat() - 0.5f);

    return b;
}

// Compares exactly, without a tolerance. The size is taken from a, so b must be at least as large.
bool sameSamples(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample(c, i) != b.getSample(c, i))
                return false;

    return true;
}

TEST(FilterBank, VoicesPastTheBankUseTheUntouchedFurtherFilter)
{
    struct Case
    {
        int numVoices;
        int voice;
        // True when the voice lies outside the bank and the output must match the fresh filter's.
        bool further;
    };

    // 300 voices are 256; -1 are none, so every voice uses the further filter
    for (const auto& c : {Case{300, 255, false}, Case{300, 256, true}, Case{300, -1, true}, Case{-1, 0, true},
                          Case{-1, -1, true}, Case{4, 3, false}})
    {
        SCOPED_TRACE(juce::String(c.numVoices) + " voices, voice " + juce::String(c.voice));
        FilterBank bank(c.numVoices);
        bank.setMode(FilterBank::StateVariableLP);
        bank.setSampleRate(44100.0);
        bank.setFrequency(200.0);

        // the further filter keeps the values it was built with
        MultiChannelFilter<StateVariableFilterSubType> fresh;

        // The second buffer is a copy, as both renders overwrite their input.
        auto viaBank = noise(5), direct = viaBank;
        bank.renderPoly(FilterBank::RenderData(viaBank, c.voice, 0, 256));
        fresh.render(FilterRenderSpec(direct, -1, 0, 256));
        EXPECT_EQ(sameSamples(viaBank, direct), c.further);
    }
}

} // namespace
} // namespace runa

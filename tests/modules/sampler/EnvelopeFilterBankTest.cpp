// The envelope low-pass: cutoff and order lower a tone's level, each voice
// keeps its own state, and odd block ranges are limited to the buffer.

#include "modules/sampler/EnvelopeFilterBank.h"

#include <gtest/gtest.h>

#include <cmath>

namespace runa
{
namespace
{

constexpr double Rate = 44100.0;

juce::AudioBuffer<float> makeSine(double frequency, int numSamples, int numChannels = 2)
{
    juce::AudioBuffer<float> b(numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            b.setSample(c, i, static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * frequency * i / Rate)));

    return b;
}

void prepare(EnvelopeFilterBank& bank, int numChannels = 2)
{
    weavenet::PrepareSpecs ps;
    ps.sampleRate = Rate;
    ps.blockSize = 32;
    ps.numChannels = numChannels;
    bank.prepare(ps);
}

// the level of the second half, after the filter settled
float settledRms(const juce::AudioBuffer<float>& b, int channel = 0)
{
    const int half = b.getNumSamples() / 2;
    return b.getRMSLevel(channel, half, b.getNumSamples() - half);
}

float filteredRms(double toneFrequency, double cutoff, int order)
{
    EnvelopeFilterBank bank(true);
    prepare(bank);
    bank.setOrder(order);

    auto b = makeSine(toneFrequency, 8192);

    for (int start = 0; start < b.getNumSamples(); start += 32)
        bank.process(cutoff, b, start, 32);

    return settledRms(b);
}

TEST(EnvelopeFilterBank, CutoffAndOrderLowerATonesLevel)
{
    const float dry = settledRms(makeSine(4000.0, 8192));

    struct Case
    {
        double cutoff;
        int order;
        float minRatio, maxRatio;
    };

    // a one-pole low-pass at fc passes f with about fc / f
    const Case cases[] = {
        {20000.0, 1, 0.85f, 1.01f}, // nearly open
        {200.0, 1, 0.03f, 0.08f},   // one stage
        {200.0, 5, 0.0f, 1.0e-4f},  // five stages
        {1.0, 1, 0.002f, 0.01f},    // limited to 20 Hz
        {0.0, 9, 0.0f, 1.0e-4f},    // order limited to 5
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.cutoff) + " Hz, order " + juce::String(c.order));
        const auto ratio = filteredRms(4000.0, c.cutoff, c.order) / dry;
        EXPECT_GE(ratio, c.minRatio);
        EXPECT_LE(ratio, c.maxRatio);
    }

    EnvelopeFilterBank bank(true);
    EXPECT_EQ(bank.getOrder(), 1);
    EXPECT_EQ(bank.getSampleRate(), 0.0);
    bank.setOrder(0);
    EXPECT_EQ(bank.getOrder(), 1);
}

TEST(EnvelopeFilterBank, EachVoiceKeepsItsOwnState)
{
    EnvelopeFilterBank bank(true);
    prepare(bank, 1);

    // voice 3 is left ringing by a loud block
    bank.getVoiceHandler().setVoiceIndex(3);
    auto loud = makeSine(100.0, 256, 1);
    loud.applyGain(10.0f);
    bank.process(300.0, loud, 0, 0);

    // silence on voice 4 stays silent, on voice 3 it carries the ringing state
    juce::AudioBuffer<float> quiet(1, 32);

    for (const int voice : {4, 3})
    {
        quiet.clear();
        bank.getVoiceHandler().setVoiceIndex(voice);
        bank.process(300.0, quiet, 0, 32);
        SCOPED_TRACE(voice);
        EXPECT_EQ(quiet.getMagnitude(0, 0, 32) > 0.01f, voice == 3);
    }

    // a reset of voice 3 clears only that voice
    bank.reset();
    quiet.clear();
    bank.process(300.0, quiet, 0, 32);
    EXPECT_EQ(quiet.getMagnitude(0, 0, 32), 0.0f);

    // a bank that is not polyphonic filters every voice with the state of voice 0
    EnvelopeFilterBank mono(false);
    prepare(mono, 1);
    mono.getVoiceHandler().setVoiceIndex(7);
    auto a = makeSine(100.0, 256, 1);
    mono.process(300.0, a, 0, 0);
    mono.getVoiceHandler().setVoiceIndex(2);
    quiet.clear();
    mono.process(300.0, quiet, 0, 32);
    EXPECT_GT(quiet.getMagnitude(0, 0, 32), 0.01f);
}

TEST(EnvelopeFilterBank, BlockRangesAreLimitedToTheBuffer)
{
    struct Case
    {
        int start, count;
        juce::Range<int> changed;
    };

    const Case cases[] = {
        {0, 0, {0, 64}},                        // 0: everything after start
        {32, 0, {32, 64}}, {48, 100, {48, 64}}, // cut at the end
        {64, 10, {}},                           // nothing after start
        {-5, 10, {}},      {10, -3, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.start) + ", " + juce::String(c.count));
        EnvelopeFilterBank bank(true);
        prepare(bank, 1);

        const auto dry = makeSine(5000.0, 64, 1);
        auto b = dry;
        bank.process(100.0, b, c.start, c.count);

        // a zero input sample stays zero at the first filtered position
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ(b.getSample(0, i) != dry.getSample(0, i), c.changed.contains(i) && dry.getSample(0, i) != 0.0f)
                << i;
    }
}

} // namespace
} // namespace runa

/*
 * Compares the reverb node with a bare juce::Reverb given the same settings, then checks its
 * parameters, its limits and its reset. The setters only store values, which reach the wrapped
 * reverb at the next block or through applyPendingSettings. The reference therefore has to go
 * through the same order of settings, as the gains ramp from their earlier values. Signals are
 * processed in place.
 */
#include "weavenet/nodes/fx/Reverb.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace weavenet
{
namespace fx
{
namespace
{

std::vector<float> noiseBlock(unsigned seed, int n)
{
    // A fixed seed gives the same noise in each run, and different seeds keep the two channels
    // distinct.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> v(static_cast<size_t>(n));

    for (auto& x : v)
        x = d(rng);

    return v;
}

void runNode(reverb& node, std::vector<float>* channels, int numChannels)
{
    // A mono call gets a null second pointer. The length comes from channel 0, so a second channel
    // must be at least as long.
    float* data[2] = {channels[0].data(), numChannels > 1 ? channels[1].data() : nullptr};
    ProcessData d;
    d.data = data;
    d.numChannels = numChannels;
    d.numSamples = static_cast<int>(channels[0].size());
    node.process(d);
}

TEST(Reverb, WetOnlyJuceReverb)
{
    PrepareSpecs ps;
    ps.sampleRate = 48000.0;
    ps.blockSize = 512;
    ps.numChannels = 2;

    juce::Reverb::Parameters p;
    p.roomSize = 0.8f;
    p.damping = 0.25f;
    p.wetLevel = 0.33f;
    p.dryLevel = 0.0f;
    p.width = 0.6f;

    for (const int numChannels : {1, 2})
    {
        reverb node;
        node.prepare(ps);
        node.setSize(0.8);
        node.setDamping(0.25);
        node.setWidth(0.6);

        // the node's creation: the default settings without the dry signal
        juce::Reverb bare;
        auto initial = bare.getParameters();
        initial.dryLevel = 0.0f;
        bare.setParameters(initial);
        // Setting the rate makes the smoothed gains jump to their targets. The first settings must
        // come before it and the final ones after it, or the ramp would start elsewhere and the
        // outputs would differ.
        bare.setSampleRate(ps.sampleRate);
        bare.setParameters(p);

        std::vector<float> in[2] = {noiseBlock(1, 4096), noiseBlock(2, 4096)};
        // Taken before either reverb runs, because both overwrite their input.
        std::vector<float> expected[2] = {in[0], in[1]};

        if (numChannels == 1)
            bare.processMono(expected[0].data(), 4096);
        else
            bare.processStereo(expected[0].data(), expected[1].data(), 4096);

        runNode(node, in, numChannels);

        for (int c = 0; c < numChannels; ++c)
            EXPECT_EQ(in[c], expected[c]) << numChannels << " channels";
    }
}

TEST(Reverb, ParametersAreClampedAndWidthZeroIsMono)
{
    reverb node;
    ParameterDescriptionList list;
    node.createParameters(list);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].getId(), juce::String("Damping"));
    EXPECT_EQ(list[1].getId(), juce::String("Width"));
    EXPECT_EQ(list[2].getId(), juce::String("Size"));

    const auto initial = node.r.getParameters();
    EXPECT_EQ(initial.dryLevel, 0.0f);
    EXPECT_EQ(initial.wetLevel, 0.33f);
    EXPECT_EQ(initial.roomSize, 0.5f);

    // Values outside 0..1 are held to the nearest end, and NaN becomes 0.
    node.setSize(3.0);
    node.setDamping(-1.0);
    node.setWidth(std::nan(""));
    EXPECT_EQ(node.r.getParameters().roomSize, 0.5f) << "the settings wait for the next block";
    node.applyPendingSettings();
    EXPECT_EQ(node.r.getParameters().roomSize, 1.0f);
    EXPECT_EQ(node.r.getParameters().damping, 0.0f);
    EXPECT_EQ(node.r.getParameters().width, 0.0f);

    // once the gains have ramped (10 ms) both sides are the same
    std::vector<float> in[2] = {noiseBlock(3, 2048), noiseBlock(4, 2048)};
    runNode(node, in, 2);

    // At 44100 Hz the ramp lasts 441 samples, so 1024 leaves a margin. Width 0 mixes both wet
    // sides with equal gains.
    for (size_t i = 1024; i < 2048; ++i)
        ASSERT_EQ(in[0][i], in[1][i]) << i;

    // reset clears the tail
    node.reset();
    // The noise above left a tail in the reverb; after the reset, silence in must give exact zeros
    // out.
    std::vector<float> silence[2] = {std::vector<float>(2048, 0.0f), std::vector<float>(2048, 0.0f)};
    runNode(node, silence, 2);
    EXPECT_EQ(silence[0], std::vector<float>(2048, 0.0f));
}

} // namespace
} // namespace fx
} // namespace weavenet

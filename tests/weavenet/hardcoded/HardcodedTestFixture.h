#pragma once

// The fixture of the hardcoded module tests: a main controller with a master
// chain, the hardcoded module types registered with the test factory, and
// helpers for blocks and state trees.

#include "modules/effects/EffectProcessorChainFactoryType.h"
#include "tests/modules/synth/TestMasterChain.h"
#include "tests/weavenet/hardcoded/HardcodedTestNodes.h"
#include "weavenet/hardcoded/HardcodedMasterFX.h"

#include <gtest/gtest.h>

#include <memory>

namespace runa
{
namespace test
{

class HardcodedTest : public ::testing::Test
{
protected:
    static constexpr double SampleRate = 44100.0;
    static constexpr int BlockSize = 512;

    void SetUp() override
    {
        registerHardcodedModuleTypes(createHardcodedTestFactory);
        NodeLog::get().clear();
        mc = std::make_unique<MasterChainController>(8);
    }

    void TearDown() override
    {
        mc = nullptr;
        EXPECT_EQ(NodeLog::get().numLiveNodes.load(), 0) << "every node is destroyed with its module";
    }

    /** A master effect created by type id through the effect chain's
        factory, as a restored module tree creates it. */
    std::unique_ptr<HardcodedMasterFX> createMasterFX(const juce::String& id = "QO Engine")
    {
        EffectProcessorChainFactoryType f(8, &mc->getChain());
        auto* p = f.createProcessor(juce::Identifier("Hardcoded Master FX"), id);
        auto* fx = dynamic_cast<HardcodedMasterFX*>(p);

        if (fx == nullptr)
            delete p;

        return std::unique_ptr<HardcodedMasterFX>(fx);
    }

    /** A module tree of the type with "Network" and more properties. */
    static juce::ValueTree makeState(const juce::String& type, const juce::String& id, const juce::String& network)
    {
        juce::ValueTree v("Processor");
        v.setProperty("Type", type, nullptr);
        v.setProperty("ID", id, nullptr);
        v.setProperty("Bypassed", false, nullptr);
        v.setProperty("Network", network, nullptr);
        return v;
    }

    static juce::AudioSampleBuffer makeBuffer(float value, int numSamples = BlockSize, int numChannels = 2)
    {
        juce::AudioSampleBuffer b(numChannels, numSamples);

        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::fill(b.getWritePointer(c), value, numSamples);

        return b;
    }

    /** True when every sample of the channel equals v. */
    static bool channelEquals(const juce::AudioSampleBuffer& b, int channel, float v)
    {
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (b.getSample(channel, i) != v)
                return false;

        return true;
    }

    std::unique_ptr<MasterChainController> mc;
};

} // namespace test
} // namespace runa

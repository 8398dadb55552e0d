// A network named after the product's node runs that node as its compiled
// counterpart, exactly as the hardcoded master effect runs it.
#include "modules/effects/EffectProcessorChain.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "tests/product/node/MasterChainNodeTest.h"
#include "weavenet/hardcoded/HardcodedMasterFX.h"
#include "weavenet/network/DspNetworkHolder.h"

namespace project
{
namespace test
{
namespace
{

class NetworkHost : public runa::ProcessorWithScriptingContent, public weavenet::DspNetwork::Holder
{
public:
    NetworkHost() : runa::ProcessorWithScriptingContent(nullptr) {}
};

class ProjectNodeNetwork : public MasterChainNodeTest
{
protected:
    static constexpr float PackedValue = 294913.0f;
};

TEST_F(ProjectNodeNetwork, RendersAPluckedToneBitIdenticallyToTheMasterEffect)
{
    runa::HardcodedMasterFX fx(mc.get(), "QO Engine");
    ASSERT_TRUE(fx.setEffect("quarn_orvel", false));
    fx.setAttribute(0, PackedValue, runa::dispatch::DispatchType::dontSendNotification);
    fx.prepareToPlay(SampleRate, BlockSize);

    NetworkHost host;
    auto* network = host.getOrCreate("quarn_orvel");
    ASSERT_TRUE(network->hasCompiledCounterpart());
    ASSERT_TRUE(network->isFrozen());
    EXPECT_EQ(host.getCurrentParameterHandler(nullptr), &network->getProjectNodeHolder());

    network->getParameterHandler()->setParameter(0, PackedValue);
    network->setNumChannels(2);
    network->prepareToPlay(SampleRate, BlockSize);
    ASSERT_TRUE(network->isPrepared());

    const auto input = quarnorvel::test::pluckedTone(SampleRate, 0.5, 196.0);
    double energy = 0.0;
    int numDifferent = 0;

    for (std::size_t start = 0; start + BlockSize <= input.size(); start += BlockSize)
    {
        juce::AudioSampleBuffer viaEffect(2, BlockSize), viaNetwork(2, BlockSize);

        for (int i = 0; i < BlockSize; ++i)
            for (int c = 0; c < 2; ++c)
            {
                const auto x = static_cast<float>(input[start + static_cast<std::size_t>(i)]);
                viaEffect.setSample(c, i, x);
                viaNetwork.setSample(c, i, x);
            }

        fx.applyEffect(viaEffect, 0, BlockSize);
        network->process(viaNetwork, nullptr);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < BlockSize; ++i)
            {
                const auto a = viaEffect.getSample(c, i);
                energy += static_cast<double>(a) * a;

                if (std::memcmp(&a, viaNetwork.getReadPointer(c) + i, sizeof(float)) != 0)
                    ++numDifferent;
            }
    }

    EXPECT_GT(energy, 0.0);
    EXPECT_EQ(numDifferent, 0);
}

} // namespace
} // namespace test
} // namespace project

// A network named after the product's node runs that node as its compiled
// counterpart, exactly as the hardcoded master effect runs it.
#include "modules/effects/EffectProcessorChain.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "tests/product/node/MasterChainNodeTest.h"
#include "weavenet/hardcoded/HardcodedMasterFX.h"
#include "weavenet/network/DspNetworkHolder.h"
#include "weavenet/node/InterpretedNode.h"
#include "weavenet/node/Parameter.h"
#include "weavenet/node/PropertyIds.h"

namespace project
{
namespace test
{
namespace
{

// Holds the networks under test: getOrCreate builds one by name and getCurrentParameterHandler
// tells which object receives parameter changes.
class NetworkHost : public runa::ProcessorWithScriptingContent, public weavenet::DspNetwork::Holder
{
public:
    NetworkHost() : runa::ProcessorWithScriptingContent(nullptr) {}
};

class ProjectNodeNetwork : public MasterChainNodeTest
{
protected:
    // 18 * 16384 + 1: row 18, vn_bend, with raw value 1. A float holds whole numbers up to 2^24
    // exactly, so nothing is lost on the way to the decoder.
    static constexpr float PackedValue = 294913.0f;

    /** The master effect running the product's node, prepared. */
    std::unique_ptr<runa::HardcodedMasterFX> makeEffect()
    {
        auto fx = std::make_unique<runa::HardcodedMasterFX>(mc.get(), "QO Engine");

        if (!fx->setEffect("quarn_orvel", false))
            return nullptr;

        // Set before prepareToPlay, in the same order as the network tests below, so that both
        // paths start from the same setting.
        fx->setAttribute(0, PackedValue, runa::dispatch::DispatchType::dontSendNotification);
        fx->prepareToPlay(SampleRate, BlockSize);
        return fx;
    }

    /** Renders a plucked tone through the master effect and the network;
        returns the number of samples that differ. */
    int countDifferences(runa::HardcodedMasterFX& fx, weavenet::DspNetwork* network)
    {
        const auto input = quarnorvel::test::pluckedTone(SampleRate, 0.5, 196.0);
        double energy = 0.0;
        int numDifferent = 0;
        int numChanged = 0;

        for (std::size_t start = 0; start + BlockSize <= input.size(); start += BlockSize)
        {
            // Both paths process in place, so each gets its own copy of the input.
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

                    // Guards against an empty match: two paths that both pass the input through
                    // would differ in no sample.
                    if (a != static_cast<float>(input[start + static_cast<std::size_t>(i)]))
                        ++numChanged;

                    // Bit patterns are compared, so even 0.0 against -0.0 counts as a difference.
                    if (std::memcmp(&a, viaNetwork.getReadPointer(c) + i, sizeof(float)) != 0)
                        ++numDifferent;
                }
        }

        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns int.
        EXPECT_GT(energy, 0.0);
        EXPECT_GT(numChanged, 0) << "the effect changes the tone";
        return numDifferent;
    }
};

TEST_F(ProjectNodeNetwork, RendersAPluckedToneBitIdenticallyToTheMasterEffect)
{
    auto fx = makeEffect();
    ASSERT_NE(fx, nullptr);

    NetworkHost host;
    // The name matches the node's id, so the network is backed by the compiled node and starts
    // frozen. Its parameters then go to the project node holder.
    auto* network = host.getOrCreate("quarn_orvel");
    ASSERT_TRUE(network->hasCompiledCounterpart());
    ASSERT_TRUE(network->isFrozen());
    EXPECT_EQ(host.getCurrentParameterHandler(nullptr), &network->getProjectNodeHolder());

    network->getParameterHandler()->setParameter(0, PackedValue);
    network->setNumChannels(2);
    network->prepareToPlay(SampleRate, BlockSize);
    ASSERT_TRUE(network->isPrepared());

    EXPECT_EQ(countDifferences(*fx, network), 0);
}

TEST_F(ProjectNodeNetwork, AsANodeInAChainItRendersLikeTheMasterEffect)
{
    auto fx = makeEffect();
    ASSERT_NE(fx, nullptr);

    NetworkHost host;
    auto* network = host.getOrCreate("graph");
    ASSERT_FALSE(network->hasCompiledCounterpart());

    // The name graph matches no compiled node, so this network is interpreted and takes the
    // product's node as a child, addressed with the project prefix.
    auto created = network->create("project.quarn_orvel", "qo");
    auto* node = dynamic_cast<weavenet::InterpretedNode*>(created.getObject());
    ASSERT_NE(node, nullptr);
    EXPECT_NE(node->getLibraryFactory(), nullptr);

    auto rootNodes =
        network->getRootNode()->getValueTree().getOrCreateChildWithName(weavenet::PropertyIds::Nodes, nullptr);
    // The node's tree goes into the root's Nodes list, which places it in the chain that process
    // runs.
    rootNodes.addChild(node->getValueTree(), -1, nullptr);
    ASSERT_GT(node->getNumParameters(), 0);
    node->getParameterFromIndex(0)->setValueAsync(PackedValue);

    network->setNumChannels(2);
    network->prepareToPlay(SampleRate, BlockSize);
    ASSERT_TRUE(network->isPrepared());
    EXPECT_EQ(network->getErrorHandler().getNumErrors(), 0);

    EXPECT_EQ(countDifferences(*fx, network), 0);
}

} // namespace
} // namespace test
} // namespace project

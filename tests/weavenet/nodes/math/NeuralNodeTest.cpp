/*
 * Runs the neural node inside small networks on a real controller and checks its audio, its number
 * of model instances and its editor. The fixture registers a doubling model, makeNode builds a
 * network around one node, and prepare and processConstant then act on the network built last.
 * Tests set the model by its name through the "Model" property, some before preparing and some
 * after, because both orders must lead to a working set of instances. targetOf reaches the object
 * inside the node to count those instances.
 */
#include "weavenet/nodes/math/NeuralNode.h"

#include "core/neural/NeuralNetworkRegistry.h"
#include "frontend/MainController.h"
#include "weavenet/nodes/math/NeuralComp.h"
#include "weavenet/templates/NodePropertyRegistry.h"

#include "tests/weavenet/network/WeavenetTestNodes.h"

#include <gtest/gtest.h>

namespace weavenet
{
namespace math
{
namespace
{

/** A network holder of a real controller, whose neural networks the node finds. */
class ControllerHolder : public runa::ProcessorWithScriptingContent, public DspNetwork::Holder
{
public:
    ControllerHolder(runa::MainController* mc, bool isPoly) : runa::ProcessorWithScriptingContent(mc), poly(isPoly) {}
    bool isPolyphonic() const override { return poly; }
    const bool poly;
};

// Owns the controller and all networks of a test. The helpers work on the network of the latest
// makeNode call, so a test that needs an older one has to keep its own pointer.
class NeuralNodeTest : public test::NetworkTest
{
protected:
    NeuralNodeTest()
    {
        // y = 2x
        auto doubler = mc.getNeuralNetworks().getOrCreate("double");
        EXPECT_TRUE(doubler
                        ->loadPytorchModel("(fc1): Linear(in_features=1, out_features=1, bias=True)",
                                           R"({"fc1.weight": [[2.0]], "fc1.bias": [0.0]})")
                        .wasOk());
    }

    // Networks go before the controller their holders were built on, and before the base class is
    // torn down.
    ~NeuralNodeTest() override { holders.clear(); }

    // Builds a new holder and network on every call and points network_ at it. The returned node
    // belongs to that network, which stays alive until the fixture is destroyed.
    NodeBase* makeNode(bool poly)
    {
        holders.push_back(std::make_unique<ControllerHolder>(&mc, poly));
        auto* n =
            holders.back()->getOrCreate(network("net", node("container.chain", "root", {node("math.neural", "n")})));
        network_ = n;
        return n->getNodeWithId("n");
    }

    // The channel count is set first, since preparing works out the instances from it. Blocks of
    // up to 512 samples are announced, and processConstant uses 16.
    void prepare(int numChannels)
    {
        network_->setNumChannels(numChannels);
        network_->prepareToPlay(44100.0, 512);
    }

    /** A block of 0.25 on every channel, processed by the network. */
    std::vector<float> processConstant(int numChannels)
    {
        juce::AudioBuffer<float> b(numChannels, 16);

        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::fill(b.getWritePointer(c), 0.25f, 16);

        ProcessData d;
        d.data = const_cast<float**>(b.getArrayOfWritePointers());
        d.numChannels = numChannels;
        d.numSamples = 16;
        network_->process(d);

        // The last sample of each channel is returned, not the first, so a model with a state
        // shows what it has gathered over all 16 samples.
        std::vector<float> last;

        for (int c = 0; c < numChannels; ++c)
            last.push_back(b.getSample(c, 15));

        return last;
    }

    // NV has to match the node: 1 for one made with poly false, 256 for one made with true. For
    // the other pairing the cast gives null.
    template <int NV>
    static neural<NV, runtime_target::indexers::dynamic>& targetOf(NodeBase* n)
    {
        return dynamic_cast<NeuralNode<NV>*>(n)->getTarget();
    }

    runa::MainController mc;
    std::vector<std::unique_ptr<ControllerHolder>> holders;
    // Not owned: it points into the last entry of holders and is null until makeNode has run.
    DspNetwork* network_ = nullptr;
};

TEST_F(NeuralNodeTest, ADoublingModelDoublesEveryChannelWithItsOwnInstance)
{
    auto* n = makeNode(false);
    ASSERT_NE(dynamic_cast<NeuralNode<1>*>(n), nullptr);
    EXPECT_FALSE(n->isPolyphonic());
    EXPECT_EQ(n->getNumParameters(), 0);

    // Prepares before a model is set, so that setting it later has to create the instances without
    // another prepare.
    prepare(2);
    EXPECT_EQ(processConstant(2), (std::vector<float>{0.25f, 0.25f})) << "no model: the audio passes";
    EXPECT_EQ(targetOf<1>(n).getNumInstances(), 0);

    n->setNodeProperty("Model", "double");
    EXPECT_EQ(targetOf<1>(n).getConnectedNetwork(), mc.getNeuralNetworks().getOrCreate("double").get());
    EXPECT_EQ(targetOf<1>(n).getNumInstances(), 2) << "a prepared node makes its set at once";
    EXPECT_EQ(processConstant(2), (std::vector<float>{0.5f, 0.5f}));

    // frames go the same way
    float left = 0.1f, right = -0.2f;
    // A frame holds one sample per channel, so 0.1 and -0.2 become 0.2 and -0.4 if each channel
    // runs through the model.
    n->processStereoFrame(left, right);
    EXPECT_FLOAT_EQ(left, 0.2f);
    EXPECT_FLOAT_EQ(right, -0.4f);

    // the same model again changes nothing
    n->setNodeProperty("Model", "double");
    EXPECT_EQ(targetOf<1>(n).getNumInstances(), 2);

    // clearing disconnects: the audio passes
    n->setNodeProperty("Model", "");
    EXPECT_EQ(targetOf<1>(n).getConnectedNetwork(), nullptr);
    EXPECT_EQ(targetOf<1>(n).getNumInstances(), 0);
    EXPECT_EQ(processConstant(2), (std::vector<float>{0.25f, 0.25f}));
}

// Checks how many model instances a node makes. The count is voices times channels, or one per
// voice if the model is set to use a single instance.
TEST_F(NeuralNodeTest, InstanceCountsFollowChannelsVoicesAndTheSingleInstanceFlag)
{
    struct Case
    {
        bool poly;
        bool single;
        int numChannels;
        int instances;
        bool processed;
    };

    // A poly node has 256 voices, so two channels need 256 x 2 = 512 instances, or 256 with the
    // single flag. With that flag and two channels the instances can't cover both channels, and
    // the audio passes unprocessed; with one channel it is processed.
    const Case cases[] = {
        {false, false, 2, 2, true},  {false, true, 2, 1, false},  {false, true, 1, 1, true},
        {true, false, 2, 512, true}, {true, true, 2, 256, false},
    };

    auto doubler = mc.getNeuralNetworks().getOrCreate("double");

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.poly ? "poly" : "mono") + (c.single ? " single " : " ") +
                     juce::String(c.numChannels));
        // The flag belongs to the model in the registry, which all rows share. It is set before
        // the node connects, so the count made by prepare already follows it.
        doubler->setUseSingleInstance(c.single);
        auto* n = makeNode(c.poly);
        n->setNodeProperty("Model", "double");
        prepare(c.numChannels);

        // The two node types are different template instances, so the right one must be picked
        // before the count can be read.
        const int count = c.poly ? targetOf<256>(n).getNumInstances() : targetOf<1>(n).getNumInstances();
        EXPECT_EQ(count, c.instances);

        const auto out = processConstant(c.numChannels);
        EXPECT_EQ(out.front(), c.processed ? 0.5f : 0.25f);
    }

    doubler->setUseSingleInstance(false);
}

/** Sums every input so far: a state that a new set must not take over. */
struct SummingModel : public runa::NeuralNetwork::ModelBase
{
    void reset() override { sum = 0.0f; }

    // Reads the input before it writes the output, so both pointers may refer to the same sample.
    void process(const float* input, float* output) override
    {
        sum += *input;
        *output = sum;
    }

    int getNumInputs() const override { return 1; }
    int getNumOutputs() const override { return 1; }
    // The copy constructor takes the sum along, so a clone starts with the source's state until
    // reset is called. The next test depends on this.
    ModelBase* clone() const override { return new SummingModel(*this); }
    juce::Result loadWeights(const juce::String&) override { return juce::Result::ok(); }

    float sum = 0.0f;
};

TEST_F(NeuralNodeTest, ANewSetStartsFromAClearedStateWhenTheModelChangesOrTheNodePrepares)
{
    // The factory is installed before "sum" is asked for, so that the registry can create the
    // model from it.
    auto factory = std::make_shared<runa::NeuralNetwork::Factory>();
    factory->creators["sum"] = [] { return new SummingModel(); };
    mc.getNeuralNetworks().setFactory(factory);

    // the registry's own model has run, so its clones carry a sum of 10
    auto source = mc.getNeuralNetworks().getOrCreate("sum");
    float in = 10.0f, out = 0.0f;
    // Gives the registry's own model a sum of 10. A node whose clones were not reset would then
    // return 14 for its first block instead of 4.
    source->process(0, &in, &out);
    ASSERT_EQ(out, 10.0f);

    auto* n = makeNode(false);
    prepare(1);
    n->setNodeProperty("Model", "sum");
    ASSERT_EQ(targetOf<1>(n).getNumInstances(), 1);
    EXPECT_EQ(processConstant(1), (std::vector<float>{4.0f})) << "16 x 0.25, without the source's state";
    EXPECT_EQ(processConstant(1), (std::vector<float>{8.0f})) << "the node's own state goes on";

    // Preparing again has to clear the state. If it went on, the third block would end at 12, not
    // at 4.
    prepare(1);
    EXPECT_EQ(processConstant(1), (std::vector<float>{4.0f}));
}

// Checks that the current voice selects a part of the instance set. Each voice owns as many
// neighbouring instances as there are channels.
TEST_F(NeuralNodeTest, AVoiceOfThePolyNodeUsesItsOwnInstances)
{
    auto* n = makeNode(true);
    n->setNodeProperty("Model", "double");
    prepare(2);

    auto& handler = network_->getPolyHandler();
    ASSERT_TRUE(handler.isEnabled());
    // The setter stays in force to the end of the test, so the block is processed as voice 3 too.
    // With two channels that voice starts at 3 x 2 = 6.
    runa::PolyHandler::ScopedVoiceSetter vs(&handler, 3);
    EXPECT_EQ(targetOf<256>(n).getVoiceStart(), 6) << "instances 6 and 7";
    EXPECT_EQ(processConstant(2), (std::vector<float>{0.5f, 0.5f}));
}

TEST_F(NeuralNodeTest, RegistersItselfAndShowsTheModelSelector)
{
    NodePropertyRegistry::Holder registry;
    // Adds a second, empty entry to the registry before the editor is made, so the selector has
    // two names to offer.
    mc.getNeuralNetworks().getOrCreate("other");
    auto* n = makeNode(false);

    EXPECT_TRUE(registry->getNodeIds("IsPolyphonic").contains("neural"));
    EXPECT_TRUE(registry->getNodeIds("IsFixRuntimeTarget").contains("neural"));
    EXPECT_EQ(n->getNodeDescription(),
              "Runs a per-sample inference on the first channel of the signal using a neural network");
    EXPECT_EQ(n->getPositionInCanvas({10, 20}).getWidth(), 128);

    std::unique_ptr<juce::Component> c(n->createComponent());
    ASSERT_NE(c, nullptr);
    NeuralComp* selector = nullptr;

    // The selector is searched among the direct children of the node component, which owns it. The
    // pointer is valid only as long as c.
    for (auto* child : c->getChildren())
        if (auto* nc = dynamic_cast<NeuralComp*>(child))
            selector = nc;

    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->getWidth(), 128);
    EXPECT_EQ(selector->getHeight(), 32);
    EXPECT_EQ(selector->getComboBox().getNumItems(), 2) << "\"double\" and \"other\"";

    // The synchronous notification runs the change handler before the call returns, so the
    // property can be checked on the next line.
    selector->getComboBox().setSelectedItemIndex(1, juce::sendNotificationSync);
    EXPECT_EQ(n->getNodeProperty("Model").toString(), "other");
}

} // namespace
} // namespace math
} // namespace weavenet

/*
 * Checks the containers that change the rate, block length or channel count their children see. A
 * recording node, made available through an extra factory, stores what it was prepared with and
 * what it was last given to process. The fixture puts one container with the id "c" into a chain,
 * prepares the network and runs single blocks, and the tests compare the child's record with the
 * expected factor or channel count. Other cases cover the settings a container refuses and the
 * allocations made while processing.
 */
#include "tests/AllocationCounting.h"
#include "tests/weavenet/network/WeavenetTestNodes.h"
#include "weavenet/containers/DynamicBlockSizeNode.h"
#include "weavenet/containers/OversampleNode.h"

namespace weavenet
{
namespace test
{
namespace
{

using namespace PropertyIds;

/** Remembers the specs it was prepared with and the length of its blocks. */
class SpecsNode : public NodeBase
{
public:
    using NodeBase::NodeBase;

    // The base class gets the specs first, then a copy is kept for the tests to read. A later
    // prepare, such as the one after a bypass change, replaces that copy.
    void prepare(PrepareSpecs ps) override
    {
        NodeBase::prepare(ps);
        specs = ps;
        ++numPrepares;
    }

    void process(ProcessData& d) override
    {
        lastLength = d.numSamples;
        lastChannels = d.numChannels;

        // The peak is taken afresh from each block, and a mono block leaves the earlier value as
        // it was.
        if (d.numChannels > 1)
            secondChannelPeak = juce::FloatVectorOperations::findMaximum(d.data[1], d.numSamples);
    }

    void processFrame(FrameData& f) override
    {
        lastChannels = f.numChannels;

        // A call here carries a single frame, so the peak is gathered over calls instead of being
        // overwritten as in process.
        if (f.numChannels > 1)
            secondChannelPeak = juce::jmax(secondChannelPeak, f[1]);
    }

    void reset() override {}

    PrepareSpecs specs;
    int numPrepares = 0;
    int lastLength = 0;
    int lastChannels = 0;
    // Starts below zero so that a silent second channel, which gives 0, can be told from one that
    // was not delivered.
    float secondChannelPeak = -1.0f;
};

class SpecsFactory : public NodeFactory
{
public:
    explicit SpecsFactory(DspNetwork* n) : NodeFactory(n) { registerNode<SpecsNode>("specs"); }
    juce::Identifier getId() const override { return "os"; }
};

class OversampleContainerTest : public NetworkTest
{
protected:
    OversampleContainerTest()
    {
        // Registered under "os", the factory lets the trees name the recording node as "os.specs".
        NodeFactory::addAdditionalFactory("os", [](DspNetwork* n) { return new SpecsFactory(n); });
    }

    ~OversampleContainerTest() override
    {
        // The network goes first, while the factory that made its nodes is still registered.
        holder = nullptr;
        NodeFactory::removeAdditionalFactory("os");
    }

    DspNetwork* makeContainer(juce::ValueTree container, int numChannels, int blockSize, double rate = 48000.0)
    {
        // Lets go of the network from an earlier call before the next is built, so a test can call
        // this in a loop.
        holder = nullptr;
        auto* n = make(network("net", node("container.chain", "net", {container})));
        n->setNumChannels(numChannels);
        n->prepareToPlay(rate, blockSize);
        return n;
    }

    static void setBypassed(DspNetwork* n, bool b)
    {
        n->getNodeWithId("c")->getValueTree().setProperty(Bypassed, b, nullptr);
    }

    static void run(DspNetwork* n, int numChannels, int numSamples)
    {
        Block b(numChannels, numSamples);
        auto d = b.data();
        n->process(d);
    }
};

// With 4x and blocks of 256 at 48 kHz the child must see 192 kHz and 1024 samples. Bypassing has
// to bring it back to 48 kHz and 256, and ending the bypass to 1024 again.
TEST_F(OversampleContainerTest, ChildrenRunAtTheFactorUnlessBypassed)
{
    struct Case
    {
        const char* path;
        int factor;
    };

    for (const auto& c : {Case{"container.oversample2x", 2}, Case{"container.oversample4x", 4},
                          Case{"container.oversample16x", 16}, Case{"container.oversample", 2}})
    {
        SCOPED_TRACE(c.path);
        auto* n = makeContainer(node(c.path, "c", {node("os.specs", "s")}), 2, 256);
        auto* s = get<SpecsNode>(n, "s");
        EXPECT_EQ(s->specs.sampleRate, 48000.0 * c.factor);
        EXPECT_EQ(s->specs.blockSize, 256 * c.factor);

        run(n, 2, 256);
        EXPECT_EQ(s->lastLength, 256 * c.factor);

        setBypassed(n, true);
        EXPECT_EQ(s->specs.sampleRate, 48000.0) << "prepared again at the base rate";
        EXPECT_EQ(s->specs.blockSize, 256);
        run(n, 2, 256);
        EXPECT_EQ(s->lastLength, 256);

        setBypassed(n, false);
        EXPECT_EQ(s->specs.blockSize, 256 * c.factor);
        // The cast gives null for a node of another type, which passes; a node with the run-time
        // factor must have its oversampler back after the bypass.
        EXPECT_TRUE(dynamic_cast<OversampleNode<-1>*>(n->getNodeWithId("c")) == nullptr ||
                    dynamic_cast<OversampleNode<-1>*>(n->getNodeWithId("c"))->hasOversampler());
    }
}

// The value is an exponent of two: 3 gives 8, 4 gives 16 and 0 gives 1. A value of 7 stays at 16,
// and the fixed 2x container keeps its factor whatever is set.
TEST_F(OversampleContainerTest, TheOversamplingParameterMovesOnlyTheRunTimeFactor)
{
    struct Case
    {
        const char* path;
        double value;
        int factor;
    };

    const Case cases[] = {{"container.oversample2x", 0.0, 2},
                          {"container.oversample", 3.0, 8},
                          {"container.oversample", 4.0, 16},
                          {"container.oversample", 7.0, 16},
                          {"container.oversample", 0.0, 1}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.path) + " " + juce::String(c.value));
        auto* n = makeContainer(node(c.path, "c", {node("os.specs", "s")}), 2, 64);
        n->getNodeWithId("c")->getParameterFromName("Oversampling")->setValueAsync(c.value);

        EXPECT_EQ(get<SpecsNode>(n, "s")->specs.blockSize, 64 * c.factor);
        run(n, 2, 64);
        EXPECT_EQ(get<SpecsNode>(n, "s")->lastLength, 64 * c.factor);
    }
}

TEST_F(OversampleContainerTest, FrameBlocksForeignRatesAndVoicesAreRefused)
{
    // block size 1: error 5
    auto* frames = makeContainer(node("container.oversample4x", "c", {node("os.specs", "s")}), 2, 1);
    EXPECT_TRUE(frames->getErrorHandler().hasError(frames->getNodeWithId("c"), Error::IllegalFrameCall));

    // inside another oversampler the rate is not the network's: error 7
    auto* nested = makeContainer(
        node("container.oversample2x", "outer", {node("container.oversample2x", "c", {node("os.specs", "s")})}), 2, 64);
    EXPECT_TRUE(nested->getErrorHandler().hasError(nested->getNodeWithId("c"), Error::SampleRateMismatch));

    holder = nullptr;
    auto* poly = make(
        network("net", node("container.chain", "net", {node("container.oversample2x", "c", {node("os.specs", "s")})})),
        true);
    poly->setNumChannels(2);
    poly->prepareToPlay(48000.0, 64);
    EXPECT_TRUE(poly->getErrorHandler().hasError(poly->getNodeWithId("c"), Error::IllegalPolyphony));
}

TEST_F(OversampleContainerTest, FrameContainersAdaptTheChannelCount)
{
    // a mono block reaches the children of frame2_block as two channels, the second silent
    auto* mono = makeContainer(node("container.frame2_block", "c", {node("os.specs", "s")}), 1, 64);
    auto* s = get<SpecsNode>(mono, "s");
    EXPECT_EQ(s->specs.numChannels, 2);
    run(mono, 1, 64);
    EXPECT_EQ(s->lastChannels, 2);
    // Exactly 0 proves two things: the second channel arrived, since the peak started at -1, and
    // it held no signal.
    EXPECT_EQ(s->secondChannelPeak, 0.0f);

    // four channels: the children see two, channels three and four pass
    auto* four = makeContainer(node("container.frame2_block", "c", {node("test.doubler", "d")}), 4, 64);
    Block b(4, 64);
    auto d = b.data();
    four->process(d);
    // The block holds a ramp, so sample 10 has the value 10: doubled to 20 in the second channel,
    // untouched in the fourth.
    EXPECT_EQ(b.buffer.getSample(1, 10), 20.0f);
    EXPECT_EQ(b.buffer.getSample(3, 10), 10.0f);
}

TEST_F(OversampleContainerTest, ProcessingAllocatesNothing)
{
    const juce::ValueTree containers[] = {
        node("container.oversample4x", "c", {node("test.doubler", "d")}),
        node("container.oversample", "c", {node("test.doubler", "d")}),
        node("container.frame2_block", "c", {node("test.doubler", "d")}),
        node("container.fix32_block", "c", {node("test.doubler", "d")}),
        node("container.midichain", "c", {node("test.doubler", "d")}),
    };

    for (const auto& c : containers)
    {
        // Copies of a ValueTree share their data and a tree can have one parent, so each network
        // gets a deep copy and the listed tree stays free.
        auto* n = makeContainer(c.createCopy(), 2, 512);
        Block b(2, 512);
        runa::RunaEvent note(runa::RunaEvent::Type::NoteOn, 64, 100, 1);
        // An event inside the block makes the midichain split it, so that path is measured too.
        note.setTimeStamp(100);
        auto d = b.data(&note, 1);

        // Counting starts after the network, buffer and event are set up, which leaves the process
        // call as the thing measured.
        runa::test::ScopedAllocationCounter counter;
        n->process(d);
        EXPECT_EQ(counter.getNumAllocations(), 0) << c[FactoryPath].toString();
    }
}

} // namespace
} // namespace test
} // namespace weavenet

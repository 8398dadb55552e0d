/*
 * Runs containers that change the block size their children see and checks what arrives there. A
 * counting node serves as the child in most cases: it doubles the signal and notes block lengths,
 * frames and the block size it was prepared with, so a test can tell chunked, per-sample and
 * untouched processing apart. The fixture registers a factory for it, then builds a fresh network
 * around one container at a time. Results are read back both from the child and from the processed
 * block.
 */
#include "tests/AllocationCounting.h"
#include "tests/weavenet/network/WeavenetTestNodes.h"
#include "weavenet/containers/DynamicBlockSizeNode.h"
#include "weavenet/containers/RepitchNode.h"

namespace weavenet
{
namespace test
{
namespace
{

using namespace PropertyIds;
using Entry = EventRecorderNode::Entry;

/** Doubles its signal; records block lengths, frames and its prepared block size. */
class CountingNode : public NodeBase
{
public:
    using NodeBase::NodeBase;

    void prepare(PrepareSpecs ps) override
    {
        NodeBase::prepare(ps);
        preparedBlockSize = ps.blockSize;
    }

    void process(ProcessData& d) override
    {
        // A fixed array takes the lengths so that process() itself does not allocate, which the
        // allocation test at the end depends on. After 64 entries further lengths are dropped,
        // while maxLength keeps following.
        if (numLengths < MaxLengths)
            lengths[numLengths++] = d.numSamples;

        maxLength = juce::jmax(maxLength, d.numSamples);

        for (int c = 0; c < d.numChannels; ++c)
            juce::FloatVectorOperations::multiply(d.data[c], 2.0f, d.numSamples);
    }

    void processFrame(FrameData& d) override
    {
        // Counted apart from the block lengths: a run per sample raises numFrames and leaves
        // getLengths() as it was.
        ++numFrames;
        lastFrameChannels = d.numChannels;

        for (auto& s : d)
            s *= 2.0f;
    }

    void reset() override {}

    std::vector<int> getLengths() const { return {lengths, lengths + numLengths}; }

    static constexpr int MaxLengths = 64;
    int lengths[MaxLengths] = {};
    int numLengths = 0;
    int maxLength = 0;
    int numFrames = 0;
    int lastFrameChannels = 0;
    int preparedBlockSize = 0;
};

class CountingFactory : public NodeFactory
{
public:
    explicit CountingFactory(DspNetwork* n) : NodeFactory(n) { registerNode<CountingNode>("counter"); }
    juce::Identifier getId() const override { return "blk"; }
};

class BlockSizeContainerTest : public NetworkTest
{
protected:
    BlockSizeContainerTest()
    {
        // Registered before a test builds its network, so that a path such as blk.counter can be
        // resolved to a node.
        NodeFactory::addAdditionalFactory("blk", [](DspNetwork* n) { return new CountingFactory(n); });
    }

    ~BlockSizeContainerTest() override
    {
        // The network goes first, since its nodes come from the factory that is removed next.
        holder = nullptr;
        NodeFactory::removeAdditionalFactory("blk");
    }

    /** A new network "net" holding the container. */
    DspNetwork* makeContainer(juce::ValueTree container, int numChannels, int blockSize)
    {
        // Lets go of the previous network before the next is built; node pointers fetched from it
        // must not be used afterwards.
        holder = nullptr;
        auto* n = make(network("net", node("container.chain", "net", {container})));
        n->setNumChannels(numChannels);
        n->prepareToPlay(44100.0, blockSize);
        return n;
    }

    // Adds the size as a Property child under Properties, so the container already has it when the
    // network is built. A ValueTree is a handle to shared data, so the tree passed in is changed
    // as well as returned.
    static juce::ValueTree withBlockSizeProperty(juce::ValueTree c, const juce::String& size)
    {
        juce::ValueTree props(Properties);
        juce::ValueTree p(Property);
        p.setProperty(ID, "BlockSize", nullptr);
        p.setProperty(Value, size, nullptr);
        props.addChild(p, -1, nullptr);
        c.addChild(props, -1, nullptr);
        return c;
    }

    static Block run(DspNetwork* n, int numChannels, int numSamples, std::vector<runa::RunaEvent> events = {})
    {
        Block b(numChannels, numSamples);
        auto d = b.data(events.empty() ? nullptr : events.data(), static_cast<int>(events.size()));
        n->process(d);
        return b;
    }
};

TEST_F(BlockSizeContainerTest, FixBlockXCutsChunksAndShiftsEvents)
{
    auto* n = makeContainer(
        withBlockSizeProperty(node("container.fix_blockx", "c", {node("test.recorder", "r")}), "64"), 2, 256);
    auto* r = get<EventRecorderNode>(n, "r");

    runa::RunaEvent e(runa::RunaEvent::Type::NoteOn, 64, 100, 1);
    e.setTimeStamp(130);
    std::vector<runa::RunaEvent> events{e};

    Block b(2, 200);
    auto d = b.data(events.data(), 1);
    n->process(d);

    // 200 samples at a size of 64 make three full chunks and a rest of 8. The event at 130 lies in
    // the third chunk, which covers 128 to 191, and must be shifted for it and back again.
    const std::vector<Entry> expected = {{false, 0, 64}, {false, 64, 64}, {false, 128, 64}, {false, 192, 8}};
    EXPECT_EQ(r->log, expected);
    EXPECT_EQ(events[0].getTimeStamp(), 130) << "restored after the chunk";
    EXPECT_EQ(get<FixedBlockXNode>(n, "c")->getBlockSizeInUse(), 64);
}

TEST_F(BlockSizeContainerTest, ChunkEventsAreRelativeToTheChunk)
{
    // a midichain inside the chunks hands each chunk's events to the recorder
    auto* n = makeContainer(
        withBlockSizeProperty(
            node("container.fix_blockx", "c", {node("container.midichain", "m", {node("test.recorder", "r")})}), "64"),
        2, 256);
    auto* r = get<EventRecorderNode>(n, "r");

    runa::RunaEvent e(runa::RunaEvent::Type::NoteOn, 64, 100, 1);
    e.setTimeStamp(130);
    run(n, 2, 200, {e});

    ASSERT_FALSE(r->log.empty());
    auto isEvent = [](const Entry& x) { return x.isEvent; };
    auto it = std::find_if(r->log.begin(), r->log.end(), isEvent);
    ASSERT_NE(it, r->log.end());
    // The event at 130 falls in the chunk that starts at 128, so the child has to see it at 2.
    EXPECT_EQ(it->position, 2);
}

TEST_F(BlockSizeContainerTest, FixBlockXSizesAndBypass)
{
    struct Case
    {
        const char* property;
        int blockLength;
        std::vector<int> expected;
    };

    // A block shorter than the size runs as one piece of 40. The values 48 and 4 are not accepted
    // and leave 64 in use, while 1024 gives the child no block at all. With 16, a block of 40 ends
    // in a chunk of 8.
    const Case cases[] = {
        {"64", 40, {40}}, {"48", 128, {64, 64}}, {"4", 128, {64, 64}}, {"1024", 128, {}}, {"16", 40, {16, 16, 8}},
    };

    for (const auto& c : cases)
    {
        auto* n = makeContainer(
            withBlockSizeProperty(node("container.fix_blockx", "c", {node("blk.counter", "k")}), c.property), 2, 256);
        run(n, 2, c.blockLength);
        EXPECT_EQ(get<CountingNode>(n, "k")->getLengths(), c.expected) << c.property;
    }

    auto* n = makeContainer(node("container.fix_blockx", "c", {node("blk.counter", "k")}), 2, 256);
    auto* k = get<CountingNode>(n, "k");
    EXPECT_EQ(k->preparedBlockSize, 64);

    n->getNodeWithId("c")->getValueTree().setProperty(Bypassed, true, nullptr);
    EXPECT_EQ(k->preparedBlockSize, 256) << "bypassing re-prepares the children for whole blocks";
    run(n, 2, 200);
    EXPECT_EQ(k->getLengths(), std::vector<int>({200}));

    n->getNodeWithId("c")->getValueTree().setProperty(Bypassed, false, nullptr);
    EXPECT_EQ(k->preparedBlockSize, 64);

    n->getNodeWithId("c")->setNodeProperty(BlockSize, "32");
    EXPECT_EQ(k->preparedBlockSize, 32) << "a size change re-prepares";
}

TEST_F(BlockSizeContainerTest, DynamicBlockSizeRunsChunksOrFrames)
{
    auto* n = makeContainer(node("container.dynamic_blocksize", "c", {node("blk.counter", "k")}), 3, 1024);
    auto* c = get<DynamicBlockSizeNode>(n, "c");
    auto* k = get<CountingNode>(n, "k");
    EXPECT_EQ(c->getRequestedBlockSize(), 64) << "the default";

    // The parameter is a choice among sizes, not a size itself: 0 selects 1 sample and 7 selects
    // 512.
    c->getParameterFromName("BlockSize")->setValueAsync(0.0);
    EXPECT_EQ(c->getRequestedBlockSize(), 1);
    EXPECT_EQ(k->preparedBlockSize, 1);

    auto b = run(n, 3, 100);
    EXPECT_EQ(k->numFrames, 100);
    EXPECT_EQ(k->lastFrameChannels, 3);
    // Sample 10 starts at 10, so 20 means that the third channel was doubled exactly once.
    EXPECT_FLOAT_EQ(b.buffer.getSample(2, 10), 20.0f);

    c->getParameterFromName("BlockSize")->setValueAsync(7.0);
    EXPECT_EQ(k->preparedBlockSize, 512);
    run(n, 3, 1024);
    // The 100 frames before added no lengths, so the list holds just the two halves of 1024.
    EXPECT_EQ(k->getLengths(), std::vector<int>({512, 512}));

    c->getParameterFromName("BlockSize")->setValueAsync(9.0);
    EXPECT_EQ(c->getRequestedBlockSize(), 512) << "values outside 0 to 7 are ignored";

    // nine channels cannot run per sample: the block passes unchanged
    c->getParameterFromName("BlockSize")->setValueAsync(0.0);
    const int framesBefore = k->numFrames;
    n->setNumChannels(9);
    n->prepareToPlay(44100.0, 64);
    auto nine = run(n, 9, 16);
    EXPECT_EQ(k->numFrames, framesBefore);
    EXPECT_FLOAT_EQ(nine.buffer.getSample(8, 5), 5.0f);
}

TEST_F(BlockSizeContainerTest, FrameBlocksRunOneFramePerSampleUnlessBypassed)
{
    for (auto path : {"container.framex_block", "container.frame2_block"})
    {
        auto* n = makeContainer(node(path, "c", {node("blk.counter", "k")}), 2, 64);
        auto* k = get<CountingNode>(n, "k");
        EXPECT_EQ(k->preparedBlockSize, 1) << path;

        run(n, 2, 32);
        EXPECT_EQ(k->numFrames, 32) << path;

        // Bypassing has to prepare the child again for 64, or it would get a whole block of 32
        // while prepared for 1.
        n->getNodeWithId("c")->getValueTree().setProperty(Bypassed, true, nullptr);
        EXPECT_EQ(k->preparedBlockSize, 64) << path;
        run(n, 2, 32);
        EXPECT_EQ(k->getLengths(), std::vector<int>({32})) << path;
    }
}

TEST_F(BlockSizeContainerTest, RepitchHandsTheChildrenTheResampledLength)
{
    struct Case
    {
        double factor;
        int expectedLength;
    };

    // The child's length is 512 divided by the factor: 2.0 gives 256 and 0.5 gives 1024. A factor
    // of 3.0 also gives 256 rather than about 171, so it acts as 2.0.
    const Case cases[] = {{2.0, 256}, {0.5, 1024}, {3.0, 256}, {1.0, 512}};

    for (const auto& c : cases)
    {
        auto* n = makeContainer(node("container.repitch", "c", {node("blk.counter", "k")}), 2, 512);
        auto* k = get<CountingNode>(n, "k");
        EXPECT_EQ(k->preparedBlockSize, 1024) << "prepared for the most samples a block can bring";

        n->getNodeWithId("c")->getParameterFromName("RepitchFactor")->setValueAsync(c.factor);
        run(n, 2, 512);
        EXPECT_EQ(k->getLengths(), std::vector<int>({c.expectedLength})) << c.factor;
        EXPECT_LE(k->maxLength, k->preparedBlockSize);
    }

    auto* n = makeContainer(node("container.repitch", "c", {node("blk.counter", "k")}), 3, 512);
    auto b = run(n, 3, 64);
    EXPECT_TRUE(get<CountingNode>(n, "k")->getLengths().empty()) << "three channels pass unchanged";
    EXPECT_FLOAT_EQ(b.buffer.getSample(2, 10), 10.0f);
}

TEST_F(BlockSizeContainerTest, RepitchAtOneKeepsASteadySignalAcrossBlocks)
{
    for (double interpolation : {0.0, 1.0, 2.0})
    {
        // The inner chain is empty, so a deviation from the input comes from the resampling.
        auto* n = makeContainer(node("container.repitch", "c", {node("container.chain", "inner")}), 1, 64);
        n->getNodeWithId("c")->getParameterFromName("Interpolation")->setValueAsync(interpolation);

        // a constant signal comes back constant once the history is filled
        Block b(1, 64);
        for (int block = 0; block < 4; ++block)
        {
            // Refilled for each block because process() writes its result into the same buffer.
            for (int i = 0; i < 64; ++i)
                b.buffer.setSample(0, i, 1.0f);

            auto d = b.data();
            n->process(d);
        }

        for (int i = 0; i < 64; ++i)
            EXPECT_NEAR(b.buffer.getSample(0, i), 1.0f, 1.0e-5) << interpolation << " " << i;
    }
}

TEST_F(BlockSizeContainerTest, ProcessingAllocatesNothing)
{
    const juce::ValueTree containers[] = {
        node("container.fix_blockx", "c", {node("blk.counter", "k")}),
        node("container.dynamic_blocksize", "c", {node("blk.counter", "k")}),
        node("container.framex_block", "c", {node("blk.counter", "k")}),
        node("container.repitch", "c", {node("blk.counter", "k")}),
    };

    for (const auto& c : containers)
    {
        // A tree can have one parent at a time, so the network gets a copy and the array's tree
        // stays free.
        auto* n = makeContainer(c.createCopy(), 2, 512);
        Block b(2, 512);
        auto d = b.data();

        // Created after the network and the buffer, so that just the process() call is counted.
        runa::test::ScopedAllocationCounter counter;
        n->process(d);
        EXPECT_EQ(counter.getNumAllocations(), 0) << c[FactoryPath].toString();
    }
}

} // namespace
} // namespace test
} // namespace weavenet

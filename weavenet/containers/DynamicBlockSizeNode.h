#pragma once

#include "core/threads/ReadWriteSpinLock.h"
#include "weavenet/containers/NodeContainer.h"
#include "weavenet/node/NodeProperty.h"
#include "weavenet/wrappers/BlockSplitter.h"
#include "weavenet/wrappers/ChannelAdapter.h"
#include "weavenet/wrappers/FrameProcessor.h"
#include "weavenet/wrappers/SwitchableBlockSize.h"

namespace weavenet
{

/** The block rules of the containers that change their children's block
    size: fixed chunks with their events, and one frame per sample. */
struct BlockRules
{
    /** Chunks of n samples (8 to 512, powers of two) with the events of each
        chunk, timestamps relative to the chunk; false for other sizes. */
    static bool processChunks(int n, ProcessData& d, SerialNode::DynamicSerialProcessor& p);

    /** Every child processes one frame per sample, for 1 to 8 channels;
        false for other channel counts. */
    static bool processFrames(ProcessData& d, SerialNode::DynamicSerialProcessor& p);

    /** Prepares a container again under the network lock when the specs come
        from an earlier prepare, then runs the network's post-init functions. */
    static void prepareAgain(NodeBase& container, const PrepareSpecs& ps);

    /** Stores the bypass flag and prepares the container again, both under
        the network's write lock: no block sees the new flag with the
        children still prepared for the old one. */
    static void setBypassed(NodeBase& container, bool shouldBeBypassed, const PrepareSpecs& ps);
};

/** "container.dynamic_blocksize": chunks of a size chosen by "BlockSize"
    (1, 8, 16, ... 512; 1 runs one frame per sample). */
class DynamicBlockSizeNode : public SerialNode
{
public:
    DynamicBlockSizeNode(DspNetwork* n, juce::ValueTree d);

    bool hasFixedParameters() const override { return true; }
    ParameterDescriptionList createInternalParameterList() override;

    void prepare(PrepareSpecs specs) override;
    void process(ProcessData& d) override;
    void processFrame(FrameData& d) override { serialProcessor.processFrame(d); }
    void handleRunaEvent(runa::RunaEvent& e) override { serialProcessor.handleRunaEvent(e); }
    bool isProcessingRunaEvent() const override { return true; }
    void setBypassed(bool) override {}
    int getBlockSizeForChildNodes() const override;
    juce::String getNodeDescription() const override
    {
        return "A container that processes its childnode with a dynamic buffer size";
    }

    void setBlockSize(double v);
    int getRequestedBlockSize() const noexcept { return blocks.getBlockSize(); }

private:
    int appliedBlockSize = 64;
    PrepareSpecs storedSpecs;
    wrap::switchable_block_size<DynamicSerialProcessor> blocks;
};

/** "container.fix_blockx": chunks of the size in the "BlockSize" node
    property (8 to 512; anything else reads as 64). */
class FixedBlockXNode : public SerialNode
{
public:
    FixedBlockXNode(DspNetwork* n, juce::ValueTree d);

    void prepare(PrepareSpecs specs) override;
    void process(ProcessData& d) override;
    void processFrame(FrameData& d) override { serialProcessor.processFrame(d); }
    void handleRunaEvent(runa::RunaEvent& e) override { serialProcessor.handleRunaEvent(e); }
    bool isProcessingRunaEvent() const override { return true; }
    void setBypassed(bool shouldBeBypassed) override;
    int getBlockSizeForChildNodes() const override;
    juce::String getNodeDescription() const override
    {
        return "Split the audio signal into adjustable fixed length chunks";
    }

    int getBlockSizeInUse() const noexcept { return blockSize; }

private:
    void blockSizeChanged(const juce::var& v);

    NodePropertyT<juce::String> blockSizeProperty;
    int blockSize = 64;
    PrepareSpecs storedSpecs;
};

/** "container.framex_block": the children run one frame per sample. */
class SingleSampleBlockX : public SerialNode
{
public:
    SingleSampleBlockX(DspNetwork* n, juce::ValueTree d);

    void prepare(PrepareSpecs specs) override;
    void process(ProcessData& d) override;
    void processFrame(FrameData& d) override { serialProcessor.processFrame(d); }
    void handleRunaEvent(runa::RunaEvent& e) override { serialProcessor.handleRunaEvent(e); }
    void setBypassed(bool shouldBeBypassed) override;
    int getBlockSizeForChildNodes() const override;
    juce::String getNodeDescription() const override { return "Enables per sample processing for the child nodes."; }
};

/** "container.fixN_block": chunks of N samples. */
template <int N>
class FixedBlockNode : public SerialNode
{
public:
    FixedBlockNode(DspNetwork* n, juce::ValueTree d) : SerialNode(n, d) {}

    void setBypassed(bool shouldBeBypassed) override
    {
        BlockRules::setBypassed(*this, shouldBeBypassed, getContainerSpecs());
    }

    void process(ProcessData& d) override
    {
        if (isBypassed())
            serialProcessor.process(d);
        else
            wrap::block_splitter<N, DynamicSerialProcessor>::run(serialProcessor, d);
    }

    void processFrame(FrameData& d) override { serialProcessor.processFrame(d); }
    void handleRunaEvent(runa::RunaEvent& e) override { serialProcessor.handleRunaEvent(e); }
    bool isProcessingRunaEvent() const override { return true; }
    int getBlockSizeForChildNodes() const override { return isBypassed() ? containerBlockSize : N; }
    juce::String getNodeDescription() const override
    {
        return "Split the audio signal into fixed length chunks of " + juce::String(N) + " samples.";
    }
};

/** "container.frameN_block": one frame of N channels per sample; a block
    with fewer channels gets silent ones, channels beyond N pass untouched. */
template <int N>
class SingleSampleBlock : public SerialNode
{
public:
    SingleSampleBlock(DspNetwork* n, juce::ValueTree d) : SerialNode(n, d) { frames.obj.obj.initialise(this); }

    /** The children are prepared for N channels. */
    void prepare(PrepareSpecs specs) override
    {
        NodeBase::prepare(specs);
        auto childSpecs = specs;
        childSpecs.numChannels = N;
        prepareNodes(childSpecs);
        frames.prepare(specs);
    }

    void setBypassed(bool shouldBeBypassed) override
    {
        BlockRules::setBypassed(*this, shouldBeBypassed, getContainerSpecs());
    }

    void process(ProcessData& d) override
    {
        if (isBypassed())
            serialProcessor.process(d);
        else
            frames.process(d);
    }

    void processFrame(FrameData& d) override { serialProcessor.processFrame(d); }
    void handleRunaEvent(runa::RunaEvent& e) override { serialProcessor.handleRunaEvent(e); }
    int getBlockSizeForChildNodes() const override { return isBypassed() ? containerBlockSize : 1; }
    juce::String getNodeDescription() const override
    {
        return "Per sample processing for " + juce::String(N) + " audio channels";
    }

private:
    wrap::channel_adapter<N, wrap::frame_processor<N, DynamicSerialProcessor>> frames;
};

} // namespace weavenet

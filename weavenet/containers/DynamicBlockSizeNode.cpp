#include "weavenet/containers/DynamicBlockSizeNode.h"

#include "core/events/RunaEvent.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/PropertyIds.h"

namespace weavenet
{

namespace block_size_cpp
{

// the most channels a block hands on (a sidechain inside a sidechain)
constexpr int MaxChannels = 32;

template <int N>
void chunks(ProcessData& d, SerialNode::DynamicSerialProcessor& p)
{
    if (d.numSamples < N)
    {
        p.process(d);
        return;
    }

    float* ptrs[MaxChannels] = {};
    const int numChannels = juce::jmin(d.numChannels, MaxChannels);
    int eventIndex = 0;

    for (int start = 0; start < d.numSamples; start += N)
    {
        const int length = juce::jmin(N, d.numSamples - start);

        for (int c = 0; c < numChannels; ++c)
            ptrs[c] = d.data[c] + start;

        while (eventIndex < d.numEvents && d.events[eventIndex].getTimeStamp() < start)
            ++eventIndex;

        int numChunkEvents = 0;

        while (eventIndex + numChunkEvents < d.numEvents &&
               d.events[eventIndex + numChunkEvents].getTimeStamp() < start + length)
            ++numChunkEvents;

        auto* chunkEvents = d.events != nullptr ? d.events + eventIndex : nullptr;

        for (int i = 0; i < numChunkEvents; ++i)
            chunkEvents[i].setTimeStamp(chunkEvents[i].getTimeStamp() - start);

        ProcessData chunk;
        chunk.data = ptrs;
        chunk.numChannels = numChannels;
        chunk.numSamples = length;
        chunk.events = chunkEvents;
        chunk.numEvents = numChunkEvents;
        p.process(chunk);

        for (int i = 0; i < numChunkEvents; ++i)
            chunkEvents[i].setTimeStamp(chunkEvents[i].getTimeStamp() + start);

        eventIndex += numChunkEvents;
    }
}

template <int C>
void frames(ProcessData& d, SerialNode::DynamicSerialProcessor& p)
{
    float frame[C] = {};
    FrameData f{frame, C};

    for (int i = 0; i < d.numSamples; ++i)
    {
        for (int c = 0; c < C; ++c)
            frame[c] = d.data[c][i];

        for (auto* n : p.parent->getNodeList())
            n->processFrame(f);

        for (int c = 0; c < C; ++c)
            d.data[c][i] = frame[c];
    }
}

/** The specs of a container's last prepare, if it had one. */
bool wasPrepared(const PrepareSpecs& ps)
{
    return ps.numChannels > 0 && ps.sampleRate > 0.0 && ps.blockSize > 0;
}

} // namespace block_size_cpp

bool BlockRules::processChunks(int n, ProcessData& d, SerialNode::DynamicSerialProcessor& p)
{
    using namespace block_size_cpp;

    switch (n)
    {
    case 8:
        chunks<8>(d, p);
        return true;
    case 16:
        chunks<16>(d, p);
        return true;
    case 32:
        chunks<32>(d, p);
        return true;
    case 64:
        chunks<64>(d, p);
        return true;
    case 128:
        chunks<128>(d, p);
        return true;
    case 256:
        chunks<256>(d, p);
        return true;
    case 512:
        chunks<512>(d, p);
        return true;
    default:
        return false;
    }
}

bool BlockRules::processFrames(ProcessData& d, SerialNode::DynamicSerialProcessor& p)
{
    using namespace block_size_cpp;

    switch (d.numChannels)
    {
    case 1:
        frames<1>(d, p);
        return true;
    case 2:
        frames<2>(d, p);
        return true;
    case 3:
        frames<3>(d, p);
        return true;
    case 4:
        frames<4>(d, p);
        return true;
    case 5:
        frames<5>(d, p);
        return true;
    case 6:
        frames<6>(d, p);
        return true;
    case 7:
        frames<7>(d, p);
        return true;
    case 8:
        frames<8>(d, p);
        return true;
    default:
        return false;
    }
}

void BlockRules::prepareAgain(NodeBase& container, const PrepareSpecs& ps)
{
    if (!block_size_cpp::wasPrepared(ps))
        return;

    auto* network = container.getRootNetwork();
    DspNetwork::ScopedNetworkWriteLock sl(network, true);
    container.prepare(ps);

    if (network != nullptr)
        network->runPostInitFunctions();
}

//==============================================================================

DynamicBlockSizeNode::DynamicBlockSizeNode(DspNetwork* n, juce::ValueTree d) : SerialNode(n, d) {}

ParameterDescriptionList DynamicBlockSizeNode::createInternalParameterList()
{
    ParameterDescription p("BlockSize", runa::ParameterRange(0.0, 7.0, 1.0));
    p.index = 0;
    p.setValueNames({"1", "8", "16", "32", "64", "128", "256", "512"});
    p.defaultValue = 4.0f;
    p.setCallback<DynamicBlockSizeNode, &DynamicBlockSizeNode::setBlockSize>(*this);
    return {p};
}

void DynamicBlockSizeNode::setBlockSize(double v)
{
    static constexpr int sizes[] = {1, 8, 16, 32, 64, 128, 256, 512};
    const auto i = juce::roundToInt(v);

    if (juce::isPositiveAndBelow(i, 8) && sizes[i] != requestedBlockSize)
    {
        runa::ReadWriteSpinLock::ScopedWriteLock sl(chunkLock);
        requestedBlockSize = sizes[i];
    }

    if (appliedBlockSize == requestedBlockSize)
        return;

    DspNetwork::ScopedNetworkWriteLock sl(getRootNetwork(), true);
    appliedBlockSize = requestedBlockSize;
    BlockRules::prepareAgain(*this, storedSpecs);
}

void DynamicBlockSizeNode::prepare(PrepareSpecs specs)
{
    NodeBase::prepare(specs);
    prepareNodes(specs);
    storedSpecs = specs;
}

int DynamicBlockSizeNode::getBlockSizeForChildNodes() const
{
    return containerBlockSize == 1 ? 1 : requestedBlockSize;
}

void DynamicBlockSizeNode::process(ProcessData& d)
{
    runa::ReadWriteSpinLock::ScopedTryReadLock sl(chunkLock);

    if (!sl.isLocked())
        return;

    ScopedProfiler sp(*this, requestedBlockSize);

    if (requestedBlockSize == 1)
        BlockRules::processFrames(d, serialProcessor);
    else
        BlockRules::processChunks(requestedBlockSize, d, serialProcessor);
}

//==============================================================================

FixedBlockXNode::FixedBlockXNode(DspNetwork* n, juce::ValueTree d)
    : SerialNode(n, d), blockSizeProperty(PropertyIds::BlockSize, "64")
{
    blockSizeProperty.setAdditionalCallback([this](const juce::Identifier&, const juce::var& v)
                                            { blockSizeChanged(v); });
    blockSizeProperty.initialise(this);
    blockSizeChanged(blockSizeProperty.getValue());
}

void FixedBlockXNode::blockSizeChanged(const juce::var& v)
{
    const auto s = v.toString().getIntValue();
    blockSize = (s < 8 || !juce::isPowerOfTwo(s)) ? 64 : s;
    BlockRules::prepareAgain(*this, storedSpecs);
}

void FixedBlockXNode::prepare(PrepareSpecs specs)
{
    NodeBase::prepare(specs);
    prepareNodes(specs);
    storedSpecs = specs;
}

void FixedBlockXNode::setBypassed(bool shouldBeBypassed)
{
    SerialNode::setBypassed(shouldBeBypassed);
    BlockRules::prepareAgain(*this, getContainerSpecs());
}

int FixedBlockXNode::getBlockSizeForChildNodes() const
{
    if (isBypassed() || containerBlockSize == 1)
        return containerBlockSize;

    return blockSize;
}

void FixedBlockXNode::process(ProcessData& d)
{
    ScopedProfiler sp(*this, getBlockSizeForChildNodes());

    if (isBypassed())
        serialProcessor.process(d);
    else
        BlockRules::processChunks(blockSize, d, serialProcessor);
}

//==============================================================================

SingleSampleBlockX::SingleSampleBlockX(DspNetwork* n, juce::ValueTree d) : SerialNode(n, d) {}

void SingleSampleBlockX::prepare(PrepareSpecs specs)
{
    NodeBase::prepare(specs);
    prepareNodes(specs);
}

void SingleSampleBlockX::setBypassed(bool shouldBeBypassed)
{
    SerialNode::setBypassed(shouldBeBypassed);
    BlockRules::prepareAgain(*this, getContainerSpecs());
}

int SingleSampleBlockX::getBlockSizeForChildNodes() const
{
    return isBypassed() ? containerBlockSize : 1;
}

void SingleSampleBlockX::process(ProcessData& d)
{
    ScopedProfiler sp(*this, isBypassed() ? d.numSamples : 1);

    if (isBypassed())
        serialProcessor.process(d);
    else
        BlockRules::processFrames(d, serialProcessor);
}

} // namespace weavenet

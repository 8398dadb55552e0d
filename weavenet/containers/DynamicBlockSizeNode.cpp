/*
 * Runs the children of a container in chunks or single frames instead of whole blocks, with the
 * size taken from a parameter, from a node property or fixed at one sample. A size or bypass
 * change takes the network's write lock, stores the new setting and goes through
 * BlockRules::prepareAgain, which calls the container's own prepare with its earlier specs. That
 * prepare reaches prepareNodes, which asks getBlockSizeForChildNodes what the children must
 * expect. So process and getBlockSizeForChildNodes have to agree on bypass and size, or children
 * get blocks they were not prepared for.
 */
#include "weavenet/containers/DynamicBlockSizeNode.h"

#include "core/events/RunaEvent.h"
#include "core/util/StoredNumber.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/PropertyIds.h"
#include "weavenet/wrappers/BlockSplitter.h"
#include "weavenet/wrappers/FrameProcessor.h"

namespace weavenet
{

namespace block_size_cpp
{

/** The specs of a container's last prepare, if it had one. */
bool wasPrepared(const PrepareSpecs& ps)
{
    return ps.numChannels > 0 && ps.sampleRate > 0.0 && ps.blockSize > 0;
}

} // namespace block_size_cpp

bool BlockRules::processChunks(int n, ProcessData& d, SerialNode::DynamicSerialProcessor& p)
{
    return wrap::splitBlock(n, p, d);
}

bool BlockRules::processFrames(ProcessData& d, SerialNode::DynamicSerialProcessor& p)
{
    return wrap::processFrames(p, d);
}

void BlockRules::prepareAgain(NodeBase& container, const PrepareSpecs& ps)
{
    // Before the first prepare there is nothing to repeat; the stored setting is picked up when
    // prepare comes.
    if (!block_size_cpp::wasPrepared(ps))
        return;

    auto* network = container.getRootNetwork();
    DspNetwork::ScopedNetworkWriteLock sl(network, true);

    // The old error goes first, so a setting that now works leaves no stale message on the node.
    if (network != nullptr)
        network->getErrorHandler().removeError(&container);

    try
    {
        container.prepare(ps);
    }
    catch (Error& e)
    {
        // a setting that the specs refuse is reported on the node, never thrown at its caller
        if (network == nullptr)
            return;

        network->getErrorHandler().addError(&container, e, {});
    }

    if (network != nullptr)
        network->runPostInitFunctions();
}

void BlockRules::setBypassed(NodeBase& container, bool shouldBeBypassed, const PrepareSpecs& ps)
{
    DspNetwork::ScopedNetworkWriteLock sl(container.getRootNetwork(), true);
    // The qualified call skips virtual dispatch: the containers' overrides call this function, so
    // container.setBypassed would recurse. The flag must be stored before prepareAgain, because
    // getBlockSizeForChildNodes reads it during the prepare.
    container.NodeBase::setBypassed(shouldBeBypassed);
    prepareAgain(container, ps);
}

//==============================================================================

DynamicBlockSizeNode::DynamicBlockSizeNode(DspNetwork* n, juce::ValueTree d) : SerialNode(n, d)
{
    // The block switcher wraps a processor of its own, apart from the inherited serialProcessor,
    // so it needs this container as its parent too.
    blocks.obj.initialise(this);
}

ParameterDescriptionList DynamicBlockSizeNode::createInternalParameterList()
{
    ParameterDescription p("BlockSize", runa::ParameterRange(0.0, 7.0, 1.0));
    p.index = 0;
    p.setValueNames({"1", "8", "16", "32", "64", "128", "256", "512"});
    // Index 4 is 64, the size that appliedBlockSize starts with.
    p.defaultValue = 4.0f;
    p.setCallback<DynamicBlockSizeNode, &DynamicBlockSizeNode::setBlockSize>(*this);
    return {p};
}

void DynamicBlockSizeNode::setBlockSize(double v)
{
    static constexpr int sizes[] = {1, 8, 16, 32, 64, 128, 256, 512};
    // The value is an index, not a size: 3.0 picks 32 samples, while -1.0 or 8.0 changes nothing.
    const auto i = juce::roundToInt(v);

    if (!juce::isPositiveAndBelow(i, 8))
        return;

    // the size and the children's new preparation change together: no
    // block gets chunks longer than the children were prepared for
    DspNetwork::ScopedNetworkWriteLock sl(getRootNetwork(), true);
    blocks.setBlockSize(sizes[i]);

    // Setting the size already in use, as the default does at first, costs no new preparation of
    // the children.
    if (appliedBlockSize == blocks.getBlockSize())
        return;

    appliedBlockSize = blocks.getBlockSize();
    BlockRules::prepareAgain(*this, storedSpecs);
}

void DynamicBlockSizeNode::prepare(PrepareSpecs specs)
{
    NodeBase::prepare(specs);
    prepareNodes(specs);
    // Stored last, so a prepare that throws leaves the specs of the previous one in place.
    storedSpecs = specs;
}

int DynamicBlockSizeNode::getBlockSizeForChildNodes() const
{
    // A container that itself runs on single samples has nothing to split. Otherwise the chosen
    // size counts: index 2 in a 512 sample block gives 16.
    return containerBlockSize == 1 ? 1 : blocks.getBlockSize();
}

void DynamicBlockSizeNode::process(ProcessData& d)
{
    ScopedProfiler sp(*this, blocks.getBlockSize());
    blocks.process(d);
}

//==============================================================================

FixedBlockXNode::FixedBlockXNode(DspNetwork* n, juce::ValueTree d)
    : SerialNode(n, d), blockSizeProperty(PropertyIds::BlockSize, "64")
{
    blockSizeProperty.initialise(this);
    blockSizeProperty.setAdditionalCallback([this](const juce::Identifier&, const juce::var& v)
                                            { blockSizeChanged(v); });
}

void FixedBlockXNode::blockSizeChanged(const juce::var& v)
{
    const auto s = runa::StoredNumber::toInt(v.toString());
    DspNetwork::ScopedNetworkWriteLock sl(getRootNetwork(), true);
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
    // The specs are the container's own, not those handed to the children, so repeating prepare
    // does not shrink the block size further.
    BlockRules::setBypassed(*this, shouldBeBypassed, getContainerSpecs());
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

    // When bypassed, the children get the whole block, matching the size reported above.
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
    BlockRules::setBypassed(*this, shouldBeBypassed, getContainerSpecs());
}

int SingleSampleBlockX::getBlockSizeForChildNodes() const
{
    // With a 512 sample block the children are prepared for 1, or for 512 while bypassed.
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

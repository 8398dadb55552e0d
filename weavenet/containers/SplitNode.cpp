/*
 * Runs child nodes side by side in three ways: summing their outputs from the same input, giving
 * each its own slice of the channels, or passing the signal to one selected child. The first two
 * depend on prepare(), which sizes the scratch buffers or lays out the channel ranges that the
 * audio calls then read. The factory at the end maps container names to creation functions, which
 * attach the tree listeners after construction.
 */
#include "weavenet/containers/SplitNode.h"

#include "core/events/RunaEvent.h"
#include "core/util/FloatSanitizers.h"
#include "weavenet/containers/ChainNode.h"
#include "weavenet/containers/CloneNode.h"
#include "weavenet/containers/DynamicBlockSizeNode.h"
#include "weavenet/containers/OversampleNode.h"
#include "weavenet/containers/RepitchNode.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/PropertyIds.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace weavenet
{

SplitNode::SplitNode(DspNetwork* n, juce::ValueTree d) : ParallelNode(n, d) {}

void SplitNode::prepare(PrepareSpecs specs)
{
    ParallelNode::prepare(specs);

    if (specs.blockSize > 0)
    {
        // Channels lie one after another in the buffer, so 2 channels of 512 samples need 1024
        // floats.
        const auto needed =
            static_cast<size_t>(specs.blockSize) * static_cast<size_t>(juce::jlimit(0, 16, specs.numChannels));

        // Both buffers grow together and never shrink, so the size test on original in process()
        // covers work as well.
        if (original.size() < needed)
        {
            original.resize(needed, 0.0f);
            work.resize(needed, 0.0f);
        }
    }
}

void SplitNode::process(ProcessData& d)
{
    // Returning here leaves the input in d untouched, so the signal passes through.
    if (bypassState.load(std::memory_order_relaxed) || original.empty())
        return;

    ScopedProfiler sp(*this, d.numSamples);

    const int c = juce::jmin(16, d.numChannels);
    const int n = d.numSamples;
    const auto total = static_cast<size_t>(c) * static_cast<size_t>(n);

    // A block larger than the prepared size also passes through, as copying it would write past
    // the end of the buffers.
    if (total > original.size())
        return;

    // The input has to be saved before the loop, because the first child overwrites d.
    for (int ch = 0; ch < c; ++ch)
        std::memcpy(original.data() + ch * n, d.data[ch], sizeof(float) * static_cast<size_t>(n));

    bool first = true;
    float* ptrs[16] = {};

    for (auto* child : nodes)
    {
        // A bypassed child adds nothing to the sum. When all are bypassed, first stays true and d
        // keeps the input.
        if (child->isBypassed())
            continue;

        // The first active child works in place, so its output replaces the input instead of being
        // added to it. With an input of 1.0 and two children of gain 0.5 and 0.25, d holds 0.5 and
        // then 0.75.
        if (first)
        {
            child->process(d);
            first = false;
            continue;
        }

        // The input is copied again for each further child, since the previous one left its output
        // in work.
        std::memcpy(work.data(), original.data(), sizeof(float) * total);

        for (int ch = 0; ch < c; ++ch)
            ptrs[ch] = work.data() + ch * n;

        // The copy keeps the other fields of d and swaps only the channel list and count.
        ProcessData wd = d;
        wd.data = ptrs;
        wd.numChannels = c;
        child->process(wd);

        for (int ch = 0; ch < c; ++ch)
            juce::FloatVectorOperations::add(d.data[ch], ptrs[ch], n);
    }
}

void SplitNode::processFrame(FrameData& d)
{
    if (bypassState.load(std::memory_order_relaxed) || d.numChannels < 1 || d.numChannels > 2)
        return;

    // A mono frame has no second sample to read, so that slot is filled with 0.
    float input[2] = {d[0], d.numChannels > 1 ? d[1] : 0.0f};
    bool first = true;

    for (auto* child : nodes)
    {
        if (first)
        {
            child->processFrame(d);
            first = false;
            continue;
        }

        // Each later child starts from the saved input, not from the sum that is building up in d.
        float copy[2] = {input[0], input[1]};
        FrameData cf{copy, d.numChannels};
        child->processFrame(cf);

        for (int i = 0; i < d.numChannels; ++i)
            d[i] += copy[i];
    }
}

void SplitNode::handleRunaEvent(runa::RunaEvent& e)
{
    if (bypassState.load(std::memory_order_relaxed))
        return;

    for (auto* child : nodes)
    {
        // With its own copy, a child that changes the event affects neither its siblings nor the
        // caller.
        auto copy = e;
        child->handleRunaEvent(copy);
    }
}

//==============================================================================

MultiChannelNode::MultiChannelNode(DspNetwork* n, juce::ValueTree d) : ParallelNode(n, d) {}

void MultiChannelNode::prepare(PrepareSpecs specs)
{
    // Errors from an earlier prepare are removed before the check below can raise a new one.
    if (auto* n = getRootNetwork())
        n->getErrorHandler().removeError(this, Error::AllClearable);

    const int numChildren = nodes.size();
    const int c = specs.numChannels;

    if (c < numChildren)
        Error::throwError(Error::TooManyChildNodes, c, numChildren);

    // The division rounds down: 5 channels for 2 children gives 2 each, and the last channel goes
    // to no child. The test for 0 children avoids dividing by zero.
    const int k = numChildren > 0 ? juce::jmax(1, c / numChildren) : 1;

    NodeBase::prepare(specs);
    // These fields must be set before childSpecs is filled, because the default getters called
    // there return them.
    containerSampleRate = specs.sampleRate;
    containerBlockSize = specs.blockSize;
    voiceIndex = specs.polyHandler;

    auto childSpecs = specs;
    childSpecs.sampleRate = getSampleRateForChildNodes();
    childSpecs.blockSize = getBlockSizeForChildNodes();
    childSpecs.numChannels = k;

    // Clearing all entries keeps ranges from a former, longer child list from surviving.
    // processFrame() skips empty ones.
    for (auto& r : channelRanges)
        r = {};

    for (int i = 0; i < juce::jmin(numChildren, MaxChildren); ++i)
    {
        nodes[i]->prepare(childSpecs);
        // With k = 2, three children get channels 0 to 1, 2 to 3 and 4 to 5; the end of a range is
        // exclusive.
        channelRanges[i] = {i * k, (i + 1) * k};
    }
}

void MultiChannelNode::process(ProcessData& d)
{
    ScopedProfiler sp(*this, d.numSamples);

    int s = 0;
    const int numChildren = juce::jmin(nodes.size(), MaxChildren);

    for (int i = 0; i < numChildren; ++i)
    {
        auto* child = nodes.getUnchecked(i).get();
        // The width comes from the child's own last prepare, so s is the sum of the widths of the
        // children before it.
        const int m = child->getLastSpecs().numChannels;

        // A child whose slice doesn't fit is skipped: with 4 channels and widths of 2, a third
        // child would start at 4 and need 6.
        if (m > 0 && s + m <= d.numChannels && m <= MaxChildren)
        {
            for (int ch = 0; ch < m; ++ch)
                channels[ch] = d.data[s + ch];

            // The pointers lead into the caller's buffers, so the child writes its output straight
            // to its slice and no summing follows.
            ProcessData cd = d;
            cd.data = channels;
            cd.numChannels = m;
            child->process(cd);
        }

        s += m;
    }
}

void MultiChannelNode::processFrame(FrameData& d)
{
    const int numChildren = juce::jmin(nodes.size(), MaxChildren);

    for (int i = 0; i < numChildren; ++i)
    {
        const auto r = channelRanges[i];

        if (r.isEmpty() || r.getEnd() > d.numChannels)
            continue;

        // The frame points into d.data, so this child also works in place on its own channels.
        FrameData f{d.data + r.getStart(), r.getLength()};
        nodes.getUnchecked(i)->processFrame(f);
    }
}

void MultiChannelNode::handleRunaEvent(runa::RunaEvent& e)
{
    for (auto* child : nodes)
    {
        auto copy = e;
        child->handleRunaEvent(copy);
    }
}

//==============================================================================

BranchNode::BranchNode(DspNetwork* n, juce::ValueTree d) : ParallelNode(n, d) {}

ParameterDescriptionList BranchNode::createInternalParameterList()
{
    ParameterDescription p("Index", runa::ParameterRange(0.0, 10.0, 1.0));
    p.setCallback<BranchNode, &BranchNode::setIndex>(*this);

    ParameterDescriptionList l;
    l.add(p);
    return l;
}

void BranchNode::initBranchListener()
{
    branchListener.setCallback(getNodeTree(), runa::valuetree::AsyncMode::Synchronously,
                               [this](juce::ValueTree&, bool)
                               {
                                   const int num = getNodeTree().getNumChildren();
                                   auto* p = getParameterFromName("Index");

                                   // With a single child the maximum would be 0, which leaves a
                                   // range without length, so the old maximum stays.
                                   if (num <= 1 || p == nullptr)
                                       return;

                                   // Four children give a maximum of 3, and a stored index of 5 is
                                   // then pulled down to 3.
                                   p->getTreeData().setProperty(PropertyIds::MaxValue, num - 1, getUndoManager());

                                   if (p->getValue() > num - 1)
                                       p->storeValueInTree(num - 1);
                               });
}

void BranchNode::setIndex(double v)
{
    // The value is rounded first, so 1.6 selects child 2. Negative values end at -1, which
    // getSelected() turns into null.
    currentIndex =
        runa::FloatSanitizers::toClampedInt(std::round(v), -1, std::numeric_limits<int>::max(), currentIndex);
}

NodeBase* BranchNode::getSelected() const
{
    // The index may point past the list, for instance when there are fewer children than its range
    // allows. Null then means that no child runs and the signal stays unchanged.
    return juce::isPositiveAndBelow(currentIndex, nodes.size()) ? nodes.getUnchecked(currentIndex).get() : nullptr;
}

void BranchNode::process(ProcessData& d)
{
    if (bypassState.load(std::memory_order_relaxed))
        return;

    if (auto* n = getSelected())
        n->process(d);
}

void BranchNode::processFrame(FrameData& d)
{
    if (auto* n = getSelected())
        n->processFrame(d);
}

void BranchNode::handleRunaEvent(runa::RunaEvent& e)
{
    if (auto* n = getSelected())
        n->handleRunaEvent(e);
}

//==============================================================================

namespace split_node_cpp
{

template <class T>
NodeBase* createContainer(DspNetwork* n, juce::ValueTree d)
{
    // The setup below waits until the object is complete, so that virtual calls reach the
    // overrides of T.
    auto* c = new T(n, d);

    if (c->hasFixedParameters())
    {
        // Fixed parameters come from the class's own list, so the listener for parameters added in
        // the tree is left out.
        c->initListeners(false);
        c->initFixedParameters();
    }
    else
        c->initListeners(true);

    return c;
}

NodeBase* createBranch(DspNetwork* n, juce::ValueTree d)
{
    auto* b = static_cast<BranchNode*>(createContainer<BranchNode>(n, d));
    // Follows createContainer() because the callback looks up "Index" and does nothing while that
    // parameter is missing.
    b->initBranchListener();
    return b;
}

NodeBase* createClone(DspNetwork* n, juce::ValueTree d)
{
    auto* c = static_cast<CloneNode*>(createContainer<CloneNode>(n, d));
    c->initCloneListeners();
    return c;
}

} // namespace split_node_cpp

NodeContainerFactory::NodeContainerFactory(DspNetwork* n) : NodeFactory(n)
{
    using namespace split_node_cpp;

    registerMonoNode("chain", createContainer<ChainNode>);
    registerMonoNode("split", createContainer<SplitNode>);
    registerMonoNode("multi", createContainer<MultiChannelNode>);
    registerMonoNode("modchain", createContainer<ModulationChainNode>);
    registerMonoNode("midichain", createContainer<MidiChainNode>);

    registerMonoNode("frame1_block", createContainer<SingleSampleBlock<1>>);
    registerMonoNode("frame2_block", createContainer<SingleSampleBlock<2>>);
    registerMonoNode("framex_block", createContainer<SingleSampleBlockX>);

    registerMonoNode("oversample2x", createContainer<OversampleNode<2>>);
    registerMonoNode("oversample4x", createContainer<OversampleNode<4>>);
    registerMonoNode("oversample8x", createContainer<OversampleNode<8>>);
    registerMonoNode("oversample16x", createContainer<OversampleNode<16>>);
    registerMonoNode("oversample", createContainer<OversampleNode<-1>>);

    registerMonoNode("fix8_block", createContainer<FixedBlockNode<8>>);
    registerMonoNode("fix16_block", createContainer<FixedBlockNode<16>>);
    registerMonoNode("fix32_block", createContainer<FixedBlockNode<32>>);
    registerMonoNode("fix64_block", createContainer<FixedBlockNode<64>>);
    registerMonoNode("fix128_block", createContainer<FixedBlockNode<128>>);
    registerMonoNode("fix256_block", createContainer<FixedBlockNode<256>>);
    registerMonoNode("fix_blockx", createContainer<FixedBlockXNode>);
    registerMonoNode("dynamic_blocksize", createContainer<DynamicBlockSizeNode>);
    registerMonoNode("offline", createContainer<OfflineChainNode>);
    registerMonoNode("repitch", createContainer<RepitchNode>);
    // This container and "branch" have their own creation functions, as each needs further
    // listeners after the common setup.
    registerMonoNode("clone", createClone);
    registerMonoNode("no_midi", createContainer<NoMidiChainNode>);
    registerMonoNode("soft_bypass", createContainer<SoftBypassNode>);
    registerMonoNode("sidechain", createContainer<SidechainNode>);
    registerMonoNode("branch", createBranch);
}

} // namespace weavenet

#pragma once

#include "weavenet/containers/NodeContainer.h"
#include "weavenet/factory/NodeFactory.h"

#include <vector>

namespace weavenet
{

/** "container.split": every active child processes a copy of the input;
    the outputs are summed. */
class SplitNode : public ParallelNode
{
public:
    SplitNode(DspNetwork* n, juce::ValueTree d);

    void prepare(PrepareSpecs specs) override;
    void process(ProcessData& d) override;
    void processFrame(FrameData& d) override;
    void handleRunaEvent(runa::RunaEvent& e) override;
    bool isProcessingRunaEvent() const override { return true; }
    juce::String getNodeDescription() const override
    {
        return "Processes each node independently and sums up the output.";
    }

private:
    std::vector<float> original;
    std::vector<float> work;
};

/** "container.multi": each child processes its own group of channels. */
class MultiChannelNode : public ParallelNode
{
public:
    static constexpr int MaxChildren = 16;

    MultiChannelNode(DspNetwork* n, juce::ValueTree d);

    void prepare(PrepareSpecs specs) override;
    void process(ProcessData& d) override;
    void processFrame(FrameData& d) override;
    void handleRunaEvent(runa::RunaEvent& e) override;
    bool isProcessingRunaEvent() const override { return true; }
    juce::String getNodeDescription() const override { return "Process every channel with a different child node"; }

private:
    float* channels[MaxChildren] = {};
    juce::Range<int> channelRanges[MaxChildren];
};

/** "container.branch": only the child at "Index" runs. */
class BranchNode : public ParallelNode
{
public:
    BranchNode(DspNetwork* n, juce::ValueTree d);

    bool hasFixedParameters() const override { return true; }
    ParameterDescriptionList createInternalParameterList() override;
    void process(ProcessData& d) override;
    void processFrame(FrameData& d) override;
    void handleRunaEvent(runa::RunaEvent& e) override;
    bool isProcessingRunaEvent() const override { return true; }
    juce::String getNodeDescription() const override { return "Processes a single child based on the branch index"; }

    /** Follows the child list: "MaxValue" of "Index" is the last child's index. */
    void initBranchListener();

    /** The nearest whole index; a value that is not finite keeps the
        current child, one far outside selects none. */
    void setIndex(double v);
    int getCurrentIndex() const noexcept { return currentIndex; }

private:
    NodeBase* getSelected() const;

    runa::valuetree::ChildListener branchListener;
    int currentIndex = 0;
};

/** The family "container". */
class NodeContainerFactory : public NodeFactory
{
public:
    explicit NodeContainerFactory(DspNetwork* n);
    juce::Identifier getId() const override { return "container"; }
};

} // namespace weavenet

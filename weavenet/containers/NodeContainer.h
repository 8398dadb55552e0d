#pragma once

#include "core/valuetree/ChildListener.h"
#include "core/valuetree/PropertyListener.h"
#include "weavenet/node/ConnectionSourceManager.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/Parameter.h"

namespace runa
{
class PolyHandler;
}

namespace weavenet
{

/** The mix-in of every container: keeps the child list in step with the
    "Nodes" tree and the macro parameters with the "Parameters" tree,
    prepares and resets the children and re-prepares itself when its child
    list changes. */
class NodeContainer : public runa::AssignableObject
{
public:
    /** A parameter a user adds to a container: its value goes through its
        connections to parameters of nodes inside the container. Its target
        is one holder for its whole life; only what the holder points to
        changes. */
    class MacroParameter : public Parameter, public ConnectionSourceManager
    {
    public:
        MacroParameter(NodeBase* parentNode, const juce::ValueTree& parameterTree);
        ~MacroParameter() override;

        void setDynamicParameter(parameter::dynamic_base::Ptr newTarget) override;
        void rebuildModulationConnections() override;

        parameter::dynamic_base_holder* getTargetHolder() const { return targetHolder.get(); }

    private:
        runa::valuetree::PropertyListener rangeListener;
        parameter::dynamic_base_holder::Ptr targetHolder;
        bool constructed = false;
    };

    NodeContainer();
    ~NodeContainer() override;

    //==========================================================================
    // Index access for scripts

    void assignByIndex(int index, const juce::var& newValue) override;
    juce::var readByIndex(int index) const override;

    virtual bool hasFixedParameters() const { return false; }
    virtual juce::Component* createExtraComponent();
    virtual juce::Colour getContainerColour() const { return juce::Colour(0x00000000); }
    virtual bool isPolyphonicContainer() const;
    virtual int getBlockSizeForChildNodes() const { return containerBlockSize; }
    virtual double getSampleRateForChildNodes() const { return containerSampleRate; }
    virtual void channelLayoutChanged(NodeBase*) {}

    void initListeners(bool withParameters = true);

    /** Runs the change (children added or removed) with the channel update
        and the child snapshot held: each is done once at the end, when a
        child change asked for it. */
    void withUpdatesHeld(const std::function<void()>& change);
    void nodeAddedOrRemoved(juce::ValueTree& child, bool wasAdded);
    void parameterAddedOrRemoved(juce::ValueTree& child, bool wasAdded);

    juce::ValueTree getNodeTree();
    void prepareNodes(PrepareSpecs specs);
    void resetNodes();
    NodeBase::List getChildNodesRecursive();
    bool forEachNode(const NodeBase::Visitor& f);
    void initFixedParameters();
    void updateChannels();

    const NodeBase::List& getNodeList() const { return nodes; }
    NodeBase* asNode() { return dynamic_cast<NodeBase*>(this); }
    const NodeBase* asNode() const { return dynamic_cast<const NodeBase*>(this); }

    bool isLocked() const;

protected:
    /** The specs of the container's last prepare (sample rate 0 before one). */
    PrepareSpecs getContainerSpecs() const;

    juce::Array<juce::WeakReference<NodeBase>> childSnapshot;
    NodeBase::List nodes;
    double containerSampleRate = 0.0;
    int containerBlockSize = 0;
    runa::valuetree::ChildListener nodeListener;
    runa::valuetree::ChildListener parameterListener;
    runa::PolyHandler* voiceIndex = nullptr;

private:
    void rebuildSnapshot();

    int updateHolds = 0;
    bool channelsWanted = false;
    bool snapshotWanted = false;

    JUCE_DECLARE_NON_COPYABLE(NodeContainer)
};

/** A container whose children run one after another. */
class SerialNode : public NodeBase, public NodeContainer
{
public:
    /** Runs the owner's children in order. */
    class DynamicSerialProcessor
    {
    public:
        void initialise(NodeBase* owner) { parent = dynamic_cast<NodeContainer*>(owner); }

        void process(ProcessData& d);

        void processFrame(FrameData& d)
        {
            for (auto* n : parent->getNodeList())
                n->processFrame(d);
        }

        void handleRunaEvent(runa::RunaEvent& e)
        {
            for (auto* n : parent->getNodeList())
                n->handleRunaEvent(e);
        }

        void reset()
        {
            for (auto* n : parent->getNodeList())
                n->reset();
        }

        NodeContainer* parent = nullptr;
    };

    SerialNode(DspNetwork* n, juce::ValueTree d);

    bool forEach(const Visitor& f) override { return forEachNode(f); }
    void prepare(PrepareSpecs specs) override;
    void reset() override { resetNodes(); }
    juce::Component* createComponent() override;
    juce::Rectangle<int> getPositionInCanvas(juce::Point<int> topLeft) const override;
    juce::var addModulationConnection(const juce::var& source, Parameter* target) override;
    juce::Rectangle<int> getExtraComponentBounds() const override;
    bool isPolyphonic() const override { return isPolyphonicContainer(); }

    bool isVertical() const;

protected:
    DynamicSerialProcessor serialProcessor;
};

/** A container whose children run side by side. */
class ParallelNode : public NodeBase, public NodeContainer
{
public:
    ParallelNode(DspNetwork* n, juce::ValueTree d);

    bool forEach(const Visitor& f) override { return forEachNode(f); }
    void prepare(PrepareSpecs specs) override;
    void reset() override { resetNodes(); }
    juce::Component* createComponent() override;
    juce::Rectangle<int> getPositionInCanvas(juce::Point<int> topLeft) const override;
    juce::var addModulationConnection(const juce::var& source, Parameter* target) override;
    juce::Rectangle<int> getExtraComponentBounds() const override;
    bool isPolyphonic() const override { return isPolyphonicContainer(); }
};

/** The canvas rectangle shared by both container kinds. */
juce::Rectangle<int> getContainerPositionInCanvas(const NodeBase& node, const NodeContainer& c, bool vertical,
                                                  juce::Point<int> topLeft);

} // namespace weavenet

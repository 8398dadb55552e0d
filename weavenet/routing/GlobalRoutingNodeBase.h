#pragma once

#include "weavenet/node/NodeBase.h"
#include "weavenet/node/NodeProperty.h"
#include "weavenet/routing/GlobalRoutingManager.h"

namespace weavenet
{
namespace routing
{

/** The colour of a slot id: its String hash as a colour with saturation 0.6,
    alpha 1 and brightness 0.7; 0 for an empty id. */
int getSlotColour(const juce::String& id);

/** "<network id>.<node id> (Node)", how viewers name a routing node. */
juce::String getRoutingNodeTargetId(const NodeBase& n);

/** A node bound by its "Connection" to a signal of the routing manager:
    the send node writes into it, a receive node reads from it. */
class GlobalRoutingNodeBase : public NodeBase, public GlobalRoutingManager::SelectableTargetBase
{
public:
    GlobalRoutingNodeBase(DspNetwork* n, juce::ValueTree d);
    ~GlobalRoutingNodeBase() override;

    /** The factor of the signal's channel levels in the editor. */
    virtual float getMeterGain() const = 0;
    virtual bool isSource() const = 0;

    /** Frame processing throws IllegalFrameCall. */
    void prepare(PrepareSpecs specs) override;
    void processFrame(FrameData&) override {}

    juce::Rectangle<int> getPositionInCanvas(juce::Point<int> topLeft) const override;

    void selectCallback() override {}
    juce::String getTargetId() const override;

    /** Empty when the slot connection is good. */
    juce::String getStatusText() const;

    GlobalRoutingManager::Signal* getCurrentSignal() const { return currentSignal.get(); }

    class Editor;

    /** The parameter knobs with the slot editor. */
    juce::Component* createComponent() override;

    /** Held for reading while the signal pointer is read outside the node. */
    runa::ReadWriteSpinLock& getConnectionLock() const noexcept { return lock; }
    juce::ValueTree getConnectionTree() const { return connection.getPropertyTree(); }
    PrepareSpecs getLastSpecs() const { return lastSpecs; }

    void updateConnection(const juce::Identifier&, const juce::var& newValue);

protected:
    /** Builds the parameters of the derived class and connects a loaded
        "Connection"; the derived constructor calls it. */
    void initialiseNode();

    mutable runa::ReadWriteSpinLock lock;
    GlobalRoutingManager::Signal::Ptr currentSignal;
    bool connectionCallbackInstalled = false;
    GlobalRoutingManager::Ptr manager;
    NodePropertyT<juce::String> connection;
    PrepareSpecs lastSpecs;

private:
    juce::String connect(PrepareSpecs specs);

    mutable juce::CriticalSection statusLock;
    juce::String statusText;
};

/** "routing.global_send": writes the audio passing through it (times its
    "Value") into its signal. */
class GlobalSendNode : public GlobalRoutingNodeBase
{
public:
    GlobalSendNode(DspNetwork* n, juce::ValueTree d);

    static NodeBase* createNode(DspNetwork* n, juce::ValueTree d) { return new GlobalSendNode(n, d); }

    void process(ProcessData& data) override;
    void reset() override;

    ParameterDescriptionList createInternalParameterList() override;
    juce::String getNodeDescription() const override { return "Send the signal anywhere in RUNA!"; }

    float getMeterGain() const override { return 1.0f; }
    bool isSource() const override { return true; }

    void setGain(double v) { gain.store(static_cast<float>(v)); }

private:
    std::atomic<float> gain{1.0f};
};

} // namespace routing
} // namespace weavenet

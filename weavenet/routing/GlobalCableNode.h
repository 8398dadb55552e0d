#pragma once

#include "weavenet/node/DynamicBase.h"
#include "weavenet/node/ModulationSourceNode.h"
#include "weavenet/node/NodeProperty.h"
#include "weavenet/routing/GlobalRoutingManager.h"

namespace weavenet
{
namespace routing
{

/** "routing.global_cable": its "Value" goes into the cable its "Connection"
    names, and the cable's values from other senders drive its modulation
    targets. It carries no audio. */
class GlobalCableNode : public ModulationSourceNode, public GlobalRoutingManager::CableTargetBase
{
public:
    GlobalCableNode(DspNetwork* n, juce::ValueTree d);
    ~GlobalCableNode() override;

    static NodeBase* createNode(DspNetwork* n, juce::ValueTree d) { return new GlobalCableNode(n, d); }

    void process(ProcessData&) override {}
    void processFrame(FrameData&) override {}
    void reset() override {}

    ParameterDescriptionList createInternalParameterList() override;
    juce::Rectangle<int> getPositionInCanvas(juce::Point<int> topLeft) const override;

    void* getObjectPtr() const override { return const_cast<GlobalCableNode*>(this); }
    bool isUsingNormalisedRange() const override { return true; }
    parameter::dynamic_base_holder* getParameterHolder() override { return &holder; }

    void selectCallback() override {}
    juce::String getTargetId() const override;
    juce::Path getTargetIcon() const override;

    /** A value of the cable from another sender. */
    void sendValue(double v) override;

    /** The "Value" parameter: into the cable, not back to this node. */
    void setValue(double v);

    GlobalRoutingManager::Cable* getCurrentCable() const { return currentCable.get(); }

    class Editor;

    /** The parameter knobs with the slot editor. */
    juce::Component* createComponent() override;

    /** Held for reading while the cable pointer is read outside the node. */
    runa::ReadWriteSpinLock& getConnectionLock() const noexcept { return lock; }
    juce::ValueTree getConnectionTree() const { return connection.getPropertyTree(); }

    void updateConnection(const juce::Identifier&, const juce::var& newValue);

private:
    mutable runa::ReadWriteSpinLock lock;
    GlobalRoutingManager::Cable::Ptr currentCable;
    bool connectionCallbackInstalled = false;
    GlobalRoutingManager::Ptr manager;
    NodePropertyT<juce::String> connection;
    parameter::dynamic_base_holder holder;
    std::atomic<double> lastValue{0.0};
};

} // namespace routing
} // namespace weavenet

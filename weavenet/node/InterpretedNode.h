#pragma once

#include "weavenet/hosting/OpaqueNode.h"
#include "weavenet/node/DynamicBase.h"
#include "weavenet/node/ModulationSourceNode.h"

#include <functional>
#include <memory>

namespace weavenet
{

namespace dll
{
class FactoryBase;
}

class OpaqueNodeDataHolder;

/** The part the three interpreted node classes share: the opaque node that
    hosts a compiled node template, the library that filled it (none for
    built-in templates) and the data slots of a library node. */
class InterpretedNodeBase
{
public:
    /** Fills an opaque node with one template. */
    using OpaqueCreator = std::function<void(OpaqueNode*)>;

    InterpretedNodeBase();
    virtual ~InterpretedNodeBase();

    /** Builds the graph parameters from the opaque node's descriptions. */
    virtual void postInit();

    OpaqueNode& getOpaqueNode() noexcept { return obj; }
    const OpaqueNode& getOpaqueNode() const noexcept { return obj; }

    void setLibraryFactory(std::shared_ptr<dll::FactoryBase> f) { libraryFactory = std::move(f); }
    dll::FactoryBase* getLibraryFactory() const { return libraryFactory.get(); }

    /** Gives a library node one data slot per declared data object; none
        when it declares no objects. */
    void createDataHolder();
    OpaqueNodeDataHolder* getDataHolder() const { return dataHolder.get(); }

    /** True when the modulation output is a 0..1 value; follows the opaque
        node's flag once it is filled. */
    bool normalisedModulation = true;

    /** The opaque node's mothernode pointer when set, else its object. */
    void* getHostObjectPtr() const noexcept { return obj.auxObject != nullptr ? obj.auxObject : obj.getObjectPtr(); }

protected:
    /** The frame calls of the audio and modulation nodes: nothing while
        bypassed (false), else through the opaque node (true). */
    bool processMono(float& sample);
    bool processStereo(float& left, float& right);

    /** Frames of one or two channels, through the node's frame calls. */
    void processFrameOfNode(FrameData& data);

    ParameterDescriptionList copyDescriptions() const;

    /** The wrapper side of the node; set by the graph class. */
    WrapperNode* wrapperNode = nullptr;
    OpaqueNode obj;
    std::shared_ptr<dll::FactoryBase> libraryFactory;
    std::unique_ptr<OpaqueNodeDataHolder> dataHolder;
    bool bypassed = false;

    JUCE_DECLARE_NON_COPYABLE(InterpretedNodeBase)
};

/** An audio node hosting a template: bypass gates processing (events still
    reach the object), preparing records a thrown error for the node. */
class InterpretedNode : public WrapperNode, public InterpretedNodeBase
{
public:
    InterpretedNode(DspNetwork* network, juce::ValueTree nodeTree);
    ~InterpretedNode() override;

    void process(ProcessData& data) override;
    void prepare(PrepareSpecs specs) override;
    void processFrame(FrameData& data) override;
    void processMonoFrame(float& sample) override;
    void processStereoFrame(float& left, float& right) override;
    void connectToRuntimeTarget(bool add, const runtime_target::connection& c) override;
    bool isProcessingRunaEvent() const override { return obj.processesEvents; }
    void handleRunaEvent(runa::RunaEvent& e) override;
    void reset() override;
    juce::String getNodeDescription() const override { return obj.description; }
    ParameterDescriptionList createInternalParameterList() override;
    void setBypassed(bool shouldBeBypassed) override;
    bool isPolyphonic() const override { return obj.isPoly; }
    void* getObjectPtr() const override { return obj.getObjectPtr(); }
    void* getEditorObjectPtr() const override { return getHostObjectPtr(); }

    /** Builds a node through the creation sequence: construct, fill the
        opaque node, initialise the object with the node, build the
        parameters, store the editor function. */
    static NodeBase* create(DspNetwork* network, juce::ValueTree nodeTree, const OpaqueCreator& fill,
                            ExtraComponentFunction editor = {}, int objectOffset = 0);
};

/** A node hosting a template that also sends a modulation value. */
class InterpretedModNode : public ModulationSourceNode, public InterpretedNodeBase
{
public:
    InterpretedModNode(DspNetwork* network, juce::ValueTree nodeTree);
    ~InterpretedModNode() override;

    void process(ProcessData& data) override;
    void prepare(PrepareSpecs specs) override;
    void processFrame(FrameData& data) override;
    void processMonoFrame(float& sample) override;
    void processStereoFrame(float& left, float& right) override;
    bool isProcessingRunaEvent() const override { return obj.processesEvents; }
    void handleRunaEvent(runa::RunaEvent& e) override;
    void reset() override;
    juce::String getNodeDescription() const override { return obj.description; }
    ParameterDescriptionList createInternalParameterList() override;
    void setBypassed(bool shouldBeBypassed) override;
    bool isPolyphonic() const override { return obj.isPoly; }
    void* getObjectPtr() const override { return obj.getObjectPtr(); }
    void* getEditorObjectPtr() const override { return getHostObjectPtr(); }
    bool isUsingNormalisedRange() const override { return normalisedModulation; }
    parameter::dynamic_base_holder* getParameterHolder() override { return modOutput.get(); }

    static NodeBase* create(DspNetwork* network, juce::ValueTree nodeTree, const OpaqueCreator& fill,
                            ExtraComponentFunction editor = {}, int objectOffset = 0);

private:
    void forwardModulation();

    parameter::dynamic_base_holder::Ptr modOutput;
};

/** A control node hosting a template that turns incoming parameter values
    into outgoing ones; it is never bypassed or timed. */
class InterpretedCableNode : public ModulationSourceNode, public InterpretedNodeBase
{
public:
    /** The output holder inside the hosted object. */
    using HolderAccessor = std::function<parameter::dynamic_base_holder*(void* object)>;

    InterpretedCableNode(DspNetwork* network, juce::ValueTree nodeTree);
    ~InterpretedCableNode() override;

    void process(ProcessData& data) override { obj.process(data); }
    void prepare(PrepareSpecs specs) override;
    void processFrame(FrameData& data) override;
    bool isProcessingRunaEvent() const override { return obj.processesEvents; }
    void handleRunaEvent(runa::RunaEvent& e) override;
    void reset() override {}
    juce::String getNodeDescription() const override { return obj.description; }
    ParameterDescriptionList createInternalParameterList() override;
    bool isPolyphonic() const override { return obj.isPoly; }
    void* getObjectPtr() const override { return obj.getObjectPtr(); }
    void* getEditorObjectPtr() const override { return getHostObjectPtr(); }
    bool isUsingNormalisedRange() const override { return normalisedModulation; }
    parameter::dynamic_base_holder* getParameterHolder() override;

    static NodeBase* create(DspNetwork* network, juce::ValueTree nodeTree, const OpaqueCreator& fill,
                            HolderAccessor accessor, ExtraComponentFunction editor = {});

private:
    HolderAccessor holderAccessor;
};

} // namespace weavenet

/*
 * Runs a template held by an opaque node as a graph node, in three variants: plain audio, audio
 * with a modulation output, and a control node that works on parameter values. Each create() hands
 * a bare node to one shared build sequence, which fills the opaque node, initialises its object
 * and then builds the graph parameters. After that, the graph's calls pass through the node to the
 * opaque node. The two audio variants check a local bypass flag before processing, and the
 * modulation variant sends its value on afterwards. Errors thrown while preparing are caught and
 * filed with the network's error handler instead of travelling up to the caller.
 */
#include "weavenet/node/InterpretedNode.h"

#include "frontend/MainController.h"

#include "weavenet/dll/FactoryBase.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/ModulationSourceBaseComponent.h"
#include "weavenet/node/OpaqueNodeDataHolder.h"

namespace weavenet
{

namespace interpreted_node_cpp
{

/** Fills, initialises and finishes a new interpreted node. */
template <class NodeType>
NodeType* build(NodeType* newNode, const InterpretedNodeBase::OpaqueCreator& fill,
                WrapperNode::ExtraComponentFunction editor, int objectOffset)
{
    // a node constructor that throws takes the new graph node with it
    std::unique_ptr<NodeType> owner(newNode);
    auto* n = newNode;

    // Has to come first: the modulation flag, the init function and the parameter descriptions
    // used below are all read from what fill writes.
    if (fill)
        fill(&n->getOpaqueNode());

    auto& o = n->getOpaqueNode();
    n->normalisedModulation = o.hasModOutput;

    // The object meets its node before postInit() asks for the parameter descriptions.
    if (o.initFunc != nullptr)
        o.initFunc(o.getObjectPtr(), n);

    n->postInit();

    if (editor)
        n->setExtraComponentFunction(objectOffset, std::move(editor));

    // the object finds the global cables and neural networks it expects
    if (auto* network = n->getRootNetwork())
        if (auto* mc = network->getMainController())
            mc->connectToRuntimeTargets(
                [&o](bool add, const runtime_target::connection& c) { o.connectToRuntimeTarget(add, c); }, true);

    // The steps that may throw are over, so ownership passes to the caller as a raw pointer.
    return owner.release();
}

// Files the error under this node; without a root network there is no handler to take it and it is
// dropped.
void recordError(NodeBase* n, const Error& e)
{
    if (auto* network = n->getRootNetwork())
        network->getErrorHandler().addError(n, e);
}

// Runs at the start of each prepare(), so that an error from an earlier attempt does not outlive a
// successful one.
void clearErrors(NodeBase* n)
{
    if (auto* network = n->getRootNetwork())
        network->getErrorHandler().removeError(n, NetworkErrorHandler::AllClearable);
}

} // namespace interpreted_node_cpp

//==============================================================================

InterpretedNodeBase::InterpretedNodeBase() = default;

// The order matters. The library deinitialises the opaque node while it is still filled, the data
// holder goes next because it was built on that opaque node, and the object is destroyed last. The
// shared pointer to the library is a member, so it is released only after this body and the
// library stays held during destroyObject().
InterpretedNodeBase::~InterpretedNodeBase()
{
    if (libraryFactory != nullptr)
        libraryFactory->deInitOpaqueNode(&obj);

    dataHolder = nullptr;
    obj.destroyObject();
}

// Needs a filled opaque node and the wrapperNode that the graph class sets in its constructor.
void InterpretedNodeBase::postInit()
{
    if (wrapperNode != nullptr)
        wrapperNode->initParameterData(copyDescriptions());
}

// Picks the node's extra component, so the opaque node must already be filled. Declared data
// objects give the holder's editor, a modulation source without any gets the plain modulation
// display, and other nodes get no component here.
void InterpretedNodeBase::createDataHolder()
{
    if (wrapperNode == nullptr)
        return;

    // Also true for cable nodes, which derive from ModulationSourceNode as well.
    const bool isModulationSource = dynamic_cast<ModulationSourceNode*>(wrapperNode) != nullptr;

    if (OpaqueNodeDataHolder::getNumDeclaredObjects(obj) > 0)
    {
        dataHolder = std::make_unique<OpaqueNodeDataHolder>(obj, wrapperNode);
        auto* h = dataHolder.get();

        // The function keeps a raw pointer to the holder owned by this node, so it must not be
        // called once the node is gone.
        wrapperNode->setExtraComponentFunction(
            0,
            [h, isModulationSource](void*, runa::PooledUIUpdater* u) -> juce::Component*
            { return new OpaqueNodeDataHolder::Editor(h, u, isModulationSource); });
    }
    else if (isModulationSource)
    {
        wrapperNode->setExtraComponentFunction(0,
                                               [](void*, runa::PooledUIUpdater* u) -> juce::Component*
                                               {
                                                   auto* c = new ModulationSourceBaseComponent(u);
                                                   c->setSize(ModulationSourceBaseComponent::DefaultWidth, 32);
                                                   return c;
                                               });
    }
}

// The result tells the modulation node whether the object really ran, so that it sends a value
// only then. While bypassed, the sample keeps its input value.
bool InterpretedNodeBase::processMono(float& sample)
{
    if (bypassed)
        return false;

    OpaqueNode::MonoFrame f{sample};
    obj.processMonoFrame(f);
    sample = f[0];
    return true;
}

bool InterpretedNodeBase::processStereo(float& left, float& right)
{
    if (bypassed)
        return false;

    OpaqueNode::StereoFrame f{left, right};
    obj.processStereoFrame(f);
    left = f[0];
    right = f[1];
    return true;
}

// Goes through the node's virtual frame calls rather than straight to the opaque node, so a
// modulation node also forwards its value for each frame. Frames with no channels or more than two
// are left unchanged.
void InterpretedNodeBase::processFrameOfNode(FrameData& data)
{
    if (bypassed || wrapperNode == nullptr)
        return;

    if (data.numChannels == 1)
        wrapperNode->processMonoFrame(data[0]);
    else if (data.numChannels == 2)
        wrapperNode->processStereoFrame(data[0], data[1]);
}

ParameterDescriptionList InterpretedNodeBase::copyDescriptions() const
{
    ParameterDescriptionList l;
    obj.getParameterDescriptions(l);
    return l;
}

//==============================================================================

InterpretedNode::InterpretedNode(DspNetwork* network, juce::ValueTree nodeTree) : WrapperNode(network, nodeTree)
{
    // Without this back pointer, postInit(), createDataHolder() and processFrameOfNode() do
    // nothing.
    wrapperNode = this;
}

InterpretedNode::~InterpretedNode() = default;

NodeBase* InterpretedNode::create(DspNetwork* network, juce::ValueTree nodeTree, const OpaqueCreator& fill,
                                  ExtraComponentFunction editor, int objectOffset)
{
    return interpreted_node_cpp::build(new InterpretedNode(network, nodeTree), fill, std::move(editor), objectOffset);
}

void InterpretedNode::process(ProcessData& data)
{
    // Opened before the bypass check, so the scope covers bypassed blocks too.
    ScopedProfiler sp(*this, data.numSamples);

    if (!bypassed)
        obj.process(data);
}

void InterpretedNode::prepare(PrepareSpecs specs)
{
    interpreted_node_cpp::clearErrors(this);

    try
    {
        obj.prepare(&specs);
    }
    catch (const Error& e)
    {
        interpreted_node_cpp::recordError(this, e);
    }

    // Outside the try block, so the wrapper receives the specs even when the object has thrown.
    WrapperNode::prepare(specs);
}

void InterpretedNode::processFrame(FrameData& data)
{
    processFrameOfNode(data);
}

void InterpretedNode::processMonoFrame(float& sample)
{
    processMono(sample);
}

void InterpretedNode::processStereoFrame(float& left, float& right)
{
    processStereo(left, right);
}

void InterpretedNode::connectToRuntimeTarget(bool add, const runtime_target::connection& c)
{
    obj.connectToRuntimeTarget(add, c);
}

void InterpretedNode::handleRunaEvent(runa::RunaEvent& e)
{
    obj.handleRunaEvent(e);
}

void InterpretedNode::reset()
{
    if (!bypassed)
        obj.reset();
}

ParameterDescriptionList InterpretedNode::createInternalParameterList()
{
    return copyDescriptions();
}

// Keeps a local copy of the state, which the process and reset calls read directly.
void InterpretedNode::setBypassed(bool shouldBeBypassed)
{
    WrapperNode::setBypassed(shouldBeBypassed);
    bypassed = shouldBeBypassed;
}

//==============================================================================

InterpretedModNode::InterpretedModNode(DspNetwork* network, juce::ValueTree nodeTree)
    : ModulationSourceNode(network, nodeTree), modOutput(new parameter::dynamic_base_holder())
{
    wrapperNode = this;
}

InterpretedModNode::~InterpretedModNode() = default;

NodeBase* InterpretedModNode::create(DspNetwork* network, juce::ValueTree nodeTree, const OpaqueCreator& fill,
                                     ExtraComponentFunction editor, int objectOffset)
{
    return interpreted_node_cpp::build(new InterpretedModNode(network, nodeTree), fill, std::move(editor),
                                       objectOffset);
}

// Call after the object has run. It sends a value only when handleModulation() reports one;
// otherwise the output is not called.
void InterpretedModNode::forwardModulation()
{
    double v = 0.0;

    if (obj.handleModulation(v))
        modOutput->call(v);
}

// Sends at most one value per call, after the whole block: 512 samples give one value here, while
// 512 single frames can give up to 512.
void InterpretedModNode::process(ProcessData& data)
{
    ScopedProfiler sp(*this, data.numSamples);

    if (!bypassed)
    {
        obj.process(data);
        forwardModulation();
    }
}

// The base class goes first and inside the try block, so if it throws, the object is not prepared.
void InterpretedModNode::prepare(PrepareSpecs specs)
{
    interpreted_node_cpp::clearErrors(this);

    try
    {
        ModulationSourceNode::prepare(specs);
        obj.prepare(&specs);
    }
    catch (const Error& e)
    {
        interpreted_node_cpp::recordError(this, e);
    }
}

void InterpretedModNode::processFrame(FrameData& data)
{
    processFrameOfNode(data);
}

void InterpretedModNode::processMonoFrame(float& sample)
{
    if (processMono(sample))
        forwardModulation();
}

void InterpretedModNode::processStereoFrame(float& left, float& right)
{
    if (processStereo(left, right))
        forwardModulation();
}

// There is no bypass check here, unlike in process() and reset(), so an event can send a value
// while the node is bypassed.
void InterpretedModNode::handleRunaEvent(runa::RunaEvent& e)
{
    obj.handleRunaEvent(e);
    forwardModulation();
}

// Forwards after the reset, so the targets can follow the object's fresh state.
void InterpretedModNode::reset()
{
    if (bypassed)
        return;

    obj.reset();
    forwardModulation();
}

ParameterDescriptionList InterpretedModNode::createInternalParameterList()
{
    return copyDescriptions();
}

void InterpretedModNode::setBypassed(bool shouldBeBypassed)
{
    ModulationSourceNode::setBypassed(shouldBeBypassed);
    bypassed = shouldBeBypassed;
}

//==============================================================================

InterpretedCableNode::InterpretedCableNode(DspNetwork* network, juce::ValueTree nodeTree)
    : ModulationSourceNode(network, nodeTree)
{
    wrapperNode = this;
}

InterpretedCableNode::~InterpretedCableNode() = default;

NodeBase* InterpretedCableNode::create(DspNetwork* network, juce::ValueTree nodeTree, const OpaqueCreator& fill,
                                       HolderAccessor accessor, ExtraComponentFunction editor)
{
    auto* n = new InterpretedCableNode(network, nodeTree);
    // Set before build(), so getParameterHolder() can already find the output while the object is
    // initialised.
    n->holderAccessor = std::move(accessor);
    return interpreted_node_cpp::build(n, fill, std::move(editor), 0);
}

// The reverse of the modulation node's order: the object goes first, and if it throws, the base
// class is not prepared.
void InterpretedCableNode::prepare(PrepareSpecs specs)
{
    interpreted_node_cpp::clearErrors(this);

    try
    {
        obj.prepare(&specs);
        ModulationSourceNode::prepare(specs);
    }
    catch (const Error& e)
    {
        interpreted_node_cpp::recordError(this, e);
    }
}

// Handles the first channel and leaves the others as they are. The bypass flag is not consulted,
// because this class does not set it.
void InterpretedCableNode::processFrame(FrameData& data)
{
    if (data.numChannels < 1)
        return;

    OpaqueNode::MonoFrame f{data[0]};
    obj.processMonoFrame(f);
    data[0] = f[0];
}

void InterpretedCableNode::handleRunaEvent(runa::RunaEvent& e)
{
    obj.handleRunaEvent(e);
}

ParameterDescriptionList InterpretedCableNode::createInternalParameterList()
{
    return copyDescriptions();
}

// The holder lives inside the hosted object, so there is none until the opaque node has been
// filled. The accessor receives the host pointer, which may be the auxiliary object instead of the
// object tested here.
parameter::dynamic_base_holder* InterpretedCableNode::getParameterHolder()
{
    if (holderAccessor && obj.getObjectPtr() != nullptr)
        return holderAccessor(getHostObjectPtr());

    return nullptr;
}

} // namespace weavenet

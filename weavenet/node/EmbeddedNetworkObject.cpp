/*
 * Hosts a whole network inside one opaque node by filling the node's function table with lambdas
 * that forward to an object placed in the node's own memory. Building a node runs in a fixed
 * order: the table is filled, data slots are counted from the network tree, the parent network's
 * holder makes the embedded network, and only then are the parameters read from its root. Until a
 * network is set the forwarding calls do nothing, while external data that arrives early is kept
 * and handed over later.
 */
#include "weavenet/node/EmbeddedNetworkObject.h"

#include "core/data/ComplexDataUIBase.h"
#include "core/util/StoredNumber.h"
#include "weavenet/core/PolyHandler.h"
#include "weavenet/hosting/OpaqueNode.h"
#include "weavenet/kolt/DllBoundaryTempoSyncer.h"
#include "weavenet/network/DspNetworkHolder.h"
#include "weavenet/node/InterpretedNode.h"
#include "weavenet/node/OpaqueNodeDataHolder.h"
#include "weavenet/node/PropertyIds.h"

#include <functional>
#include <utility>

namespace weavenet
{

namespace embedded_network_object_cpp
{

/** Points the tempo syncer's context at a value while it lives. */
struct ScopedContext
{
    // The syncer is looked up through the specs, so null specs, a missing poly handler or a
    // missing syncer turn the whole scope into a no-op. The old pointer is saved rather than
    // cleared, which lets scopes nest: an embedded network that prepares another one gets its own
    // context back afterwards.
    ScopedContext(PrepareSpecs* specs, void* context)
    {
        if (specs != nullptr && specs->polyHandler != nullptr)
            syncer = specs->polyHandler->getTempoSyncer();

        if (syncer != nullptr)
        {
            previous = syncer->contextPointer;
            syncer->contextPointer = context;
        }
    }

    ~ScopedContext()
    {
        if (syncer != nullptr)
            syncer->contextPointer = previous;
    }

    kolt::Types::DllBoundaryTempoSyncer* syncer = nullptr;
    void* previous = nullptr;
};

// The function table passes untyped pointers; the cast holds because initOpaqueNode constructs
// this exact type at the node's object pointer.
EmbeddedNetworkObject* get(void* o)
{
    return static_cast<EmbeddedNetworkObject*>(o);
}

} // namespace embedded_network_object_cpp

EmbeddedNetworkObject::~EmbeddedNetworkObject()
{
    network = nullptr;
    pending.clear();
}

void EmbeddedNetworkObject::prepare(PrepareSpecs* specs)
{
    if (network == nullptr || specs == nullptr)
        return;

    // The context has to be in place before prepareToPlay runs and lasts until this method
    // returns, so whatever reads the syncer during preparation sees the embedded network's
    // modulation context instead of the outer one.
    embedded_network_object_cpp::ScopedContext sc(specs, network->getModulationContext());

    network->setNumChannels(specs->numChannels);
    network->prepareToPlay(specs->sampleRate, specs->blockSize);
}

void EmbeddedNetworkObject::reset()
{
    if (network != nullptr)
        network->reset();
}

void EmbeddedNetworkObject::process(ProcessData& d)
{
    if (network != nullptr)
        network->process(d);
}

// A frame holds one sample per channel side by side, so it is presented as a block of length 1
// whose channel pointers point into the frame itself. For a mono frame numChannels is 1, and the
// second pointer must not be read.
void EmbeddedNetworkObject::processFrame(float* frame, int numChannels)
{
    if (network == nullptr)
        return;

    float* channels[2] = {frame, frame + 1};
    ProcessData d;
    d.data = channels;
    d.numSamples = 1;
    d.numChannels = numChannels;
    network->process(d);
}

void EmbeddedNetworkObject::handleRunaEvent(runa::RunaEvent& e)
{
    if (network != nullptr)
        network->handleRunaEvent(e);
}

// Without a network the short circuit returns false and leaves the value as it was.
bool EmbeddedNetworkObject::handleModulation(double& value)
{
    return network != nullptr && network->handleModulation(value);
}

void EmbeddedNetworkObject::setExternalData(const kolt::ExternalData& d, int index)
{
    // the latest data of each slot is kept for a network set later
    bool replaced = false;

    for (auto& p : pending)
    {
        // Type and index together identify a slot, so index 0 of two different data types gives
        // two entries, while a second call for the same pair overwrites the first. The list
        // therefore grows with the number of slots, not the number of calls.
        if (p.second == index && p.first.dataType == d.dataType)
        {
            p.first = d;
            replaced = true;
        }
    }

    if (!replaced)
        pending.add({d, index});

    if (network != nullptr)
        network->setExternalDataForCompiledNode(d, index);
}

void EmbeddedNetworkObject::setNetwork(DspNetwork* n)
{
    network = n;

    if (network == nullptr)
        return;

    for (const auto& p : pending)
    {
        // An entry without a data object has no lock to take, so it is skipped here but stays in
        // the list.
        if (p.first.obj == nullptr)
            continue;

        runa::ReadWriteSpinLock::ScopedWriteLock sl(p.first.obj->getDataLock());
        network->setExternalDataForCompiledNode(p.first, p.second);
    }
}

// The handler is fetched on every call, so a change of the network's current handler takes effect
// without new callbacks being registered.
void EmbeddedNetworkObject::setParameter(int index, double value)
{
    if (network == nullptr)
        return;

    if (auto* h = network->getParameterHandler())
        h->setParameter(index, static_cast<float>(value));
}

void EmbeddedNetworkObject::createParameters(ParameterDescriptionList& list)
{
    // A callback receives only the object and the value, so the parameter index has to be baked in
    // as a template argument. The table needs one entry per index below MaxDrivenParameters;
    // raising that constant means extending this list too.
    static constexpr ParameterDescription::Callback callbacks[MaxDrivenParameters] = {
        parameterCallback<0>,  parameterCallback<1>,  parameterCallback<2>, parameterCallback<3>, parameterCallback<4>,
        parameterCallback<5>,  parameterCallback<6>,  parameterCallback<7>, parameterCallback<8>, parameterCallback<9>,
        parameterCallback<10>, parameterCallback<11>, parameterCallback<12>};

    if (network == nullptr || network->getRootNode() == nullptr)
        return;

    auto pTree = network->getRootNode()->getValueTree().getChildWithName(PropertyIds::Parameters);

    for (int i = 0; i < pTree.getNumChildren(); ++i)
    {
        auto d = ParameterDescription::fromValueTree(pTree.getChild(i), i);

        // With 14 parameters, the one at index 13 is still listed but gets no callback, which also
        // keeps the table access in range.
        if (i < MaxDrivenParameters)
            d.setCallback(this, callbacks[i]);

        list.add(d);
    }
}

EmbeddedNetworkObject* EmbeddedNetworkObject::initOpaqueNode(OpaqueNode& o)
{
    using namespace embedded_network_object_cpp;

    // Any earlier object must be destroyed before its memory is reallocated, and the space must
    // exist before the placement new. The node owns the result and ends it through destructFunc,
    // so the returned pointer must not be deleted.
    o.destroyObject();
    o.allocateObjectSpace(static_cast<std::int32_t>(sizeof(EmbeddedNetworkObject)));
    auto* obj = new (o.getObjectPtr()) EmbeddedNetworkObject();

    o.description = {};
    o.numChannels = -1;
    o.processesEvents = true;

    // The counts start at zero because the network tree is not known here; createDataHolder fills
    // them in later.
    for (auto& n : o.numDataObjects)
        n = 0;

    o.destructFunc = [](void* p) { get(p)->~EmbeddedNetworkObject(); };
    o.prepareFunc = [](void* p, PrepareSpecs* ps) { get(p)->prepare(ps); };
    o.resetFunc = [](void* p) { get(p)->reset(); };
    o.processFunc = [](void* p, ProcessData& d) { get(p)->process(d); };
    o.monoFrameFunc = [](void* p, OpaqueNode::MonoFrame& f) { get(p)->processFrame(f.data(), 1); };
    o.stereoFrameFunc = [](void* p, OpaqueNode::StereoFrame& f) { get(p)->processFrame(f.data(), 2); };
    o.eventFunc = [](void* p, runa::RunaEvent& e) { get(p)->handleRunaEvent(e); };
    o.modFunc = [](void* p, double& v) -> std::int32_t { return get(p)->handleModulation(v) ? 1 : 0; };
    o.externalDataFunc = [](void* p, const kolt::ExternalData& d, std::int32_t i) { get(p)->setExternalData(d, i); };

    return obj;
}

int EmbeddedNetworkObject::countDataSlots(const juce::ValueTree& networkTree, kolt::ExternalData::DataType t)
{
    const auto listId = kolt::ExternalData::getDataTypeName(t, true);
    int count = 0;

    // Visits the whole tree, since a node at any depth can refer to shared data. Entries with
    // indices 0 and 3 give 4 slots, as gaps are counted too; -1 and 64 are both ignored. A node
    // without matching data contributes nothing.
    std::function<void(const juce::ValueTree&)> visit = [&](const juce::ValueTree& v)
    {
        for (auto entry : v.getChildWithName(PropertyIds::ComplexData).getChildWithName(listId))
        {
            const int index = runa::StoredNumber::toInt(entry[PropertyIds::Index]);

            if (juce::isPositiveAndBelow(index, MaxDataSlotsPerType))
                count = juce::jmax(count, index + 1);
        }

        for (auto child : v)
            visit(child);
    };

    visit(networkTree);
    return count;
}

kolt::ExternalDataHolder* EmbeddedNetworkObject::createDataHolder(InterpretedNodeBase& node,
                                                                  const juce::ValueTree& networkTree)
{
    auto& o = node.getOpaqueNode();

    // The counts must be written before the node creates its holder below, because initOpaqueNode
    // left them at zero.
    for (int t = 0; t < OpaqueNode::NumDataTypes; ++t)
        o.numDataObjects[t] = countDataSlots(networkTree, static_cast<kolt::ExternalData::DataType>(t));

    // a network that shares no data gets no holder (a modulation node still
    // gets its drag strip)
    node.createDataHolder();
    return node.getDataHolder();
}

NodeBase* EmbeddedNetworkObject::createNode(DspNetwork* parent, juce::ValueTree nodeTree,
                                            const juce::ValueTree& networkTree, bool isModNode)
{
    // Set by the fill callback while the node is being created. If it is still null afterwards,
    // there is no object to give a network to.
    EmbeddedNetworkObject* obj = nullptr;
    auto fill = [&obj](OpaqueNode* o) { obj = initOpaqueNode(*o); };
    auto noEditor = [](void*, runa::PooledUIUpdater*) -> juce::Component* { return nullptr; };

    NodeBase* node = isModNode ? InterpretedModNode::create(parent, nodeTree, fill, noEditor)
                               : InterpretedNode::create(parent, nodeTree, fill, noEditor);

    auto* holder = parent != nullptr ? parent->getNetworkHolder() : nullptr;
    auto* interpreted = dynamic_cast<InterpretedNodeBase*>(node);

    // The node is returned even when no network can be embedded; its forwarding calls then have no
    // effect.
    if (holder == nullptr || obj == nullptr || interpreted == nullptr)
        return node;

    // A ValueTree is a shared handle, so the copy keeps changes made by this node's network out of
    // the library entry and out of other nodes built from it.
    auto embeddedTree = networkTree.createCopy();
    auto* embedded = holder->addEmbeddedNetwork(parent, embeddedTree, createDataHolder(*interpreted, embeddedTree));
    obj->setNetwork(embedded);

    // This has to follow setNetwork, because createParameters leaves the list empty while there is
    // no network.
    ParameterDescriptionList list;
    obj->createParameters(list);
    interpreted->getOpaqueNode().fillParameterList(list);

    if (auto* w = dynamic_cast<WrapperNode*>(node))
        w->initParameterData(list);

    node->setEmbeddedNetwork(embedded);
    return node;
}

} // namespace weavenet

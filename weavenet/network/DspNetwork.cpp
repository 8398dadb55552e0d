/*
 * Builds a graph of audio nodes from a ValueTree, edits it for scripts and runs it, or runs one
 * compiled node in its place. The constructor registers the factories before it builds the root,
 * because createFromValueTree asks them in turn for each node. prepareToPlay hands sample rate,
 * block size and channels to the root, and process returns at once until that has completed. For
 * the graph, process takes the network lock for reading and skips the block when it can't get it;
 * preparing again and resetting take it for writing. Lookups use the network's own nodes unless
 * ScopedNodeHolderSwitch has put another holder in front.
 */
#include "weavenet/network/DspNetwork.h"

#include "core/events/RunaEventBuffer.h"
#include "core/gui/TopLevelWindowWithKeyMappings.h"
#include "core/util/StoredNumber.h"
#include "frontend/MainController.h"
#include "modules/core/Processor.h"
#include "modules/dsp/VariantBuffer.h"
#include "resources/dialogs/DialogUtilities.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "weavenet/containers/NodeContainer.h"
#include "weavenet/containers/SplitNode.h"
#include "weavenet/dll/FactoryBase.h"
#include "weavenet/dll/ProjectDll.h"
#include "weavenet/factory/FrontendHostFactory.h"
#include "weavenet/factory/NodeCatalogue.h"
#include "weavenet/hosting/ExternalData.h"
#include "weavenet/hosting/ExternalDataHolder.h"
#include "weavenet/kolt/VoiceResetter.h"
#include "weavenet/network/DspNetworkHolder.h"
#include "weavenet/network/FaustManager.h"
#include "weavenet/network/SelectionUpdater.h"
#include "weavenet/node/Parameter.h"
#include "weavenet/node/PropertyIds.h"
#include "weavenet/routing/GlobalRoutingManager.h"
#include "weavenet/routing/LocalCableEditor.h"
#include "weavenet/templates/NodePropertyRegistry.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace weavenet
{

using namespace runa::valuetree;

namespace dsp_network_cpp
{

// Adapters between the script engine's var arguments and the typed methods. Those with nothing to
// report return an empty var.
struct Wrapper
{
    // The cast is unchecked, so these functions may be registered on a DspNetwork and on no other
    // ApiClass.
    static DspNetwork& self(runa::ApiClass* o) { return *static_cast<DspNetwork*>(o); }

    static juce::var processBlock(runa::ApiClass* o, juce::var b)
    {
        self(o).processBlock(b);
        return {};
    }
    static juce::var prepareToPlay(runa::ApiClass* o, juce::var sr, juce::var bs)
    {
        self(o).prepareToPlay(static_cast<double>(sr), static_cast<double>(bs));
        return {};
    }
    static juce::var create(runa::ApiClass* o, juce::var p, juce::var id)
    {
        // An omitted id has to arrive as an empty string, which makes create invent a name.
        // Converting an undefined var directly would give the text "undefined" and name the node
        // that.
        return self(o).create(p.toString(), id.isVoid() || id.isUndefined() ? juce::String() : id.toString());
    }
    static juce::var createAndAdd(runa::ApiClass* o, juce::var p, juce::var id, juce::var parent)
    {
        return self(o).createAndAdd(p.toString(), id.isVoid() || id.isUndefined() ? juce::String() : id.toString(),
                                    parent);
    }
    static juce::var get(runa::ApiClass* o, juce::var id) { return self(o).get(id); }
    static juce::var setForwardControlsToParameters(runa::ApiClass* o, juce::var f)
    {
        self(o).setForwardControlsToParameters(static_cast<bool>(f));
        return {};
    }
    static juce::var setParameterDataFromJSON(runa::ApiClass* o, juce::var d)
    {
        return self(o).setParameterDataFromJSON(d);
    }
    static juce::var createTest(runa::ApiClass*, juce::var) { return juce::var::undefined(); }
    static juce::var clear(runa::ApiClass* o, juce::var a, juce::var b)
    {
        self(o).clear(static_cast<bool>(a), static_cast<bool>(b));
        return {};
    }
    static juce::var createFromJSON(runa::ApiClass* o, juce::var obj, juce::var parent)
    {
        return self(o).createFromJSON(obj, parent);
    }
    static juce::var undo(runa::ApiClass* o) { return self(o).undo(); }
};

bool isUndefined(const juce::var& v)
{
    return v.isVoid() || v.isUndefined();
}

/** The alert of a child that cannot be built. It is posted: the load may run
    under the network or audio lock, which a modal window must not hold. */
void reportUnbuiltChild(const juce::String& parentId, const juce::String& factoryPath)
{
    const auto message =
        "Error at node `" + parentId + "`:  \n> Can't create node with factory path `" + factoryPath + "`";

    // The lambda runs later, when the references passed to this function may be gone, so it
    // captures the finished text by value.
    juce::MessageManager::callAsync(
        [message] { runa::showMessageWithIcon("Error", message, static_cast<int>(runa::MessageIconType::Error)); });
}

} // namespace dsp_network_cpp

//==============================================================================

juce::Identifier DspNetwork::NetworkParameterHandler::getParameterId(int index) const
{
    if (auto* r = root.get())
        if (auto* p = r->getParameterFromIndex(index))
            return juce::Identifier(p->getId());

    return {};
}

// Compares names one by one and returns -1 when no parameter matches or there is no root. The
// index is the parameter's position in the root's list.
int DspNetwork::NetworkParameterHandler::getParameterIndexForIdentifier(const juce::Identifier& id) const
{
    if (auto* r = root.get())
        for (int i = 0; i < r->getNumParameters(); ++i)
            if (r->getParameterFromIndex(i)->getId() == id.toString())
                return i;

    return -1;
}

int DspNetwork::NetworkParameterHandler::getNumParameters() const
{
    auto* r = root.get();
    return r != nullptr ? r->getNumParameters() : 0;
}

void DspNetwork::NetworkParameterHandler::setParameter(int index, float newValue)
{
    if (auto* r = root.get())
        if (auto* p = r->getParameterFromIndex(index))
            p->setValueAsync(newValue);
}

float DspNetwork::NetworkParameterHandler::getParameter(int index) const
{
    if (auto* r = root.get())
        if (auto* p = r->getParameterFromIndex(index))
            return static_cast<float>(p->getValue());

    return 0.0f;
}

//==============================================================================

DspNetwork::ProjectNodeHolder::ProjectNodeHolder(DspNetwork& n) : network(n) {}

// The factory has to deinitialise the node before the object is destroyed, so the references to
// library and factory are dropped last. A node that was never loaded skips the first step.
DspNetwork::ProjectNodeHolder::~ProjectNodeHolder()
{
    if (loaded && factory != nullptr)
        factory->deInitOpaqueNode(&compiledNode);

    compiledNode.destroyObject();
    library = nullptr;
    factory = nullptr;
}

juce::Identifier DspNetwork::ProjectNodeHolder::getParameterId(int index) const
{
    return network.networkParameterHandler.getParameterId(index);
}

int DspNetwork::ProjectNodeHolder::getParameterIndexForIdentifier(const juce::Identifier& id) const
{
    return network.networkParameterHandler.getParameterIndexForIdentifier(id);
}

// The count comes from the compiled node, while names and name lookups go to the root's
// parameters. Both must list the parameters in the same order for an index to mean the same thing.
int DspNetwork::ProjectNodeHolder::getNumParameters() const
{
    return compiledNode.getNumParameters();
}

void DspNetwork::ProjectNodeHolder::setParameter(int index, float newValue)
{
    if (!juce::isPositiveAndBelow(index, compiledNode.getNumParameters()))
        return;

    // Only the first 16 values are remembered. getParameter reads this cache instead of asking the
    // node, so higher indexes read back as 0.
    if (index < 16)
        parameterCache[index] = newValue;

    const auto& list = compiledNode.getParameterList();

    if (juce::isPositiveAndBelow(index, list.size()))
        list.getReference(index).call(newValue);
}

float DspNetwork::ProjectNodeHolder::getParameter(int index) const
{
    return juce::isPositiveAndBelow(index, 16) ? parameterCache[index] : 0.0f;
}

// Looks for a node whose id is this network's id and initialises it. The stored result decides
// whether setEnabled has any effect and whether the destructor deinitialises the node.
bool DspNetwork::ProjectNodeHolder::init(std::shared_ptr<dll::FactoryBase> f, bool polyphonic)
{
    if (f == nullptr)
        return false;

    for (int i = 0; i < f->getNumNodes(); ++i)
    {
        if (f->getId(i) == network.getId())
        {
            factory = f;
            loaded = f->initOpaqueNode(&compiledNode, i, polyphonic);
        }
    }

    return loaded;
}

void DspNetwork::ProjectNodeHolder::prepare(PrepareSpecs ps)
{
    // An error left from an earlier call would otherwise be taken for the result of this prepare.
    if (library != nullptr)
        library->clearError();

    compiledNode.prepare(&ps);

    if (library != nullptr)
    {
        const auto e = library->getError();

        // Turns the library's error record into the exception that DspNetwork::prepareToPlay
        // catches and attaches to the root. The reset below is skipped in that case.
        if (e.error != 0)
            throw Error(e);
    }

    compiledNode.reset();
}

void DspNetwork::ProjectNodeHolder::process(ProcessData& d)
{
    auto* root = network.getRootNode();

    if (network.cpuProfiling && root != nullptr)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        compiledNode.process(d);
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
        // A moving average that gives the new block a tenth of the weight: with 2 ms stored and 4
        // ms measured, the result is 0.4 + 1.8 = 2.2 ms. It is stored in the root, although the
        // compiled node did the work.
        root->updateProcessStatistics(0.1 * elapsed + 0.9 * root->getProcessTime(), d.numSamples);
        return;
    }

    compiledNode.process(d);
}

// Switches between the graph and the compiled node and carries the parameter values across, so
// that the side taking over continues with the values of the other. Does nothing when no node was
// loaded or the state is already right.
void DspNetwork::ProjectNodeHolder::setEnabled(bool shouldBeEnabled)
{
    if (!loaded || shouldBeEnabled == enabled)
        return;

    enabled = shouldBeEnabled;
    const auto& s = network.currentSpecs;

    if (enabled)
    {
        if (s.numChannels > 0 && s.sampleRate > 0.0 && s.blockSize > 0)
        {
            // The specs are copied because the voice handler is replaced for this call and prepare
            // takes a pointer to non-const specs.
            auto ps = s;
            ps.polyHandler = network.getOutermostPolyHandler();
            compiledNode.prepare(&ps);
            compiledNode.reset();
        }

        // Values are sent after prepare and reset, so the node receives them in its prepared
        // state.
        for (int i = 0; i < getNumParameters(); ++i)
            setParameter(i, network.networkParameterHandler.getParameter(i));
    }
    else
    {
        // The way back: the cached values are written to the root's parameters, which take over
        // from here.
        for (int i = 0; i < network.networkParameterHandler.getNumParameters(); ++i)
            network.networkParameterHandler.setParameter(i, getParameter(i));
    }
}

//==============================================================================

DspNetwork::ScopedNetworkWriteLock::ScopedNetworkWriteLock(const DspNetwork* n, bool condition)
    : lock(pick(n, unused), condition && n != nullptr && n->getNetworkLock() != nullptr)
{
}

// The lock member is a reference-taking guard and needs some lock even when the network has none.
// The fallback fills that place, and the constructor's condition is false then, so it is not
// taken.
runa::ReadWriteSpinLock& DspNetwork::ScopedNetworkWriteLock::pick(const DspNetwork* n,
                                                                  runa::ReadWriteSpinLock& fallback)
{
    auto* l = n != nullptr ? n->getNetworkLock() : nullptr;
    return l != nullptr ? *l : fallback;
}

DspNetwork::ScopedNodeHolderSwitch::ScopedNodeHolderSwitch(DspNetwork& n, NodeBase::Holder* h)
    : network(n), previous(n.currentHolder)
{
    // The network itself is stored as null, because the lookups read a null currentHolder as "use
    // the network's own nodes".
    n.currentHolder = (h == static_cast<NodeBase::Holder*>(&n)) ? nullptr : h;
}

DspNetwork::ScopedNodeHolderSwitch::~ScopedNodeHolderSwitch()
{
    // Restores the previous holder rather than null, so switches can be nested.
    network.currentHolder = previous;
}

//==============================================================================

DspNetwork::DspNetwork(runa::ProcessorWithScriptingContent* p, juce::ValueTree networkTree, bool isPoly,
                       kolt::ExternalDataHolder* dataHolder)
    : ConstScriptingObject(p, 0), ControlledObject(p != nullptr ? p->getMainController() : nullptr),
      faustManager(std::make_unique<FaustManager>(*this)), polyphonic(isPoly), polyHandler(isPoly),
      parentHolder(dynamic_cast<Holder*>(p)), data(networkTree), projectNodeHolder(*this)
{
    using namespace PropertyIds;

    tempoSyncer.contextPointer = &modulationValue;

    addPostInitFunction(
        [this]()
        {
            // The event data block may not exist yet. Returning false keeps this function in the
            // list, and runPostInitFunctions tries it again at the end of the constructor and
            // during prepareToPlay.
            auto* block = routing::GlobalRoutingManager::findEventDataBlock(getMainController());

            if (block == nullptr)
                return false;

            tempoSyncer.eventStorage = block;
            return true;
        });

    if (auto* mc = getMainController())
        mc->addTempoListener(&tempoSyncer);

    polyHandler.setTempoSyncer(&tempoSyncer);

    const auto setDefault = [this](const juce::Identifier& id, const juce::var& v)
    {
        // Values already in the tree win over defaults. The null undo manager keeps the defaults
        // out of the undo history.
        if (!data.hasProperty(id))
            data.setProperty(id, v, nullptr);
    };

    setDefault(AllowCompilation, false);
    setDefault(AllowPolyphonic, polyphonic);
    setDefault(CompileChannelAmount, 2);
    setDefault(HasTail, true);
    setDefault(SuspendOnSilence, false);
    hasTailValue.referTo(data, HasTail, &undoManager, true);
    suspendOnSilenceValue.referTo(data, SuspendOnSilence, &undoManager, false);
    setDefault(Version, "0.0.0");

    // Without an explicit data holder the processor serves as one if it implements the interface;
    // otherwise the pointer is null.
    externalDataHolder = dataHolder != nullptr ? dataHolder : dynamic_cast<kolt::ExternalDataHolder*>(p);

    // Registration order is also search order: createFromValueTree takes the node from the first
    // factory that can make it. All factories have to be registered before the root is built
    // below.
    registerOwnedFactory(new NodeContainerFactory(this));

    for (const auto& family : NodeCatalogue::getFamilyIds())
        registerOwnedFactory(new CatalogueFactory(this, family));

    NodeFactory::createAdditionalFactories(*this);
    localCableManager = juce::var(new routing::local_cable_base::Manager(*this));

    if (parentHolder.get() != nullptr)
    {
        auto* hostFactory = new runa::FrontendHostFactory(this);
        registerOwnedFactory(hostFactory);

        // A module with the network's id means that the network exists in compiled form. It is
        // switched on at once, and the graph is still built below, so both are available.
        if (hostFactory->getModuleList().contains(data[ID].toString()))
        {
            networkId = data[ID].toString();

            if (projectNodeHolder.init(hostFactory->getLibrary(), polyphonic))
                projectNodeHolder.setEnabled(true);
        }
    }

    {
        // While this flag is set createFromValueTree keeps the ids as stored. Renaming them during
        // loading would break the connections that refer to them.
        const juce::ScopedValueSetter<bool> svs(buildingRoot, true);
        auto rootTree = data.getChild(0);

        // A tree without children gives an invalid child here, which has no type, so the root
        // stays null and the network passes audio through untouched.
        if (rootTree.hasType(Node))
            root = createFromValueTree(true, rootTree, true);
    }

    networkParameterHandler.root = root.get();
    // Networks without a compiled form have not set their id yet. It must be set before the
    // listener below, because rootIdChanged compares against it.
    networkId = data[ID].toString();

    if (root != nullptr)
        rootIdListener.setCallback(root->getValueTree(), {ID}, AsyncMode::Synchronously,
                                   [this](const juce::Identifier&, const juce::var& v) { rootIdChanged(v); });

    using W = dsp_network_cpp::Wrapper;
    // These names are the ones scripts call, so renaming one breaks existing scripts.
    addFunction("processBlock", W::processBlock);
    addFunction("prepareToPlay", W::prepareToPlay);
    addFunction("create", W::create);
    addFunction("createAndAdd", W::createAndAdd);
    addFunction("get", W::get);
    addFunction("setForwardControlsToParameters", W::setForwardControlsToParameters);
    addFunction("setParameterDataFromJSON", W::setParameterDataFromJSON);
    addFunction("createTest", W::createTest);
    addFunction("clear", W::clear);
    addFunction("createFromJSON", W::createFromJSON);
    addFunction("undo", W::undo);

    selectionUpdater = std::make_unique<SelectionUpdater>(*this);
    stopTimer();

    nodeRemoveListener.setTypeToWatch(Nodes);
    nodeRemoveListener.setCallback(data, AsyncMode::Synchronously,
                                   [this](juce::ValueTree& child, bool wasAdded)
                                   {
                                       // Taking a node's tree out leaves the node object in the
                                       // list, so its clearable errors have to be dropped here.
                                       if (!wasAdded && child.hasType(PropertyIds::Node))
                                           if (auto* n = getNodeForValueTree(child, true))
                                               errorHandler.removeError(n, Error::AllClearable);
                                   });

    // the first report names every node of the tree: one sort for all of them
    nodeSortListener.setTypeToWatch(Node);
    withSortingHeld(
        [this]
        {
            nodeSortListener.setCallback(data, AsyncMode::Synchronously,
                                         [this](juce::ValueTree&, bool)
                                         {
                                             // During a held change the report is only noted, and
                                             // withSortingHeld sorts once at the end.
                                             if (sortHolds > 0)
                                                 sortWanted = true;
                                             else
                                                 sortNodeList();
                                         });
        });

    runPostInitFunctions();
}

// Listeners go first, so that tearing down the nodes can't call back into a half-destroyed
// network. The handler's pointer to the root is cleared before the root is released, and nodes are
// released before the factories that made them.
DspNetwork::~DspNetwork()
{
    stopTimer();
    rootIdListener.setCallback({}, {}, AsyncMode::Unregistered, {});
    nodeRemoveListener.setCallback({}, AsyncMode::Unregistered, {});
    nodeSortListener.setCallback({}, AsyncMode::Unregistered, {});
    networkParameterHandler.root = nullptr;
    root = nullptr;
    selectionUpdater = nullptr;
    nodes.clear();
    nodeFactories.clear();
    ownedFactories.clear();

    if (auto* mc = getMainController())
        mc->removeTempoListener(&tempoSyncer);

    masterReference.clear();
    localCableManager = juce::var();
}

void DspNetwork::rootIdChanged(const juce::var& newId)
{
    if (root == nullptr)
        return;

    // The error stays on the root until its id equals the network's id again; changing it back
    // removes the error through the other branch.
    if (newId.toString() != networkId)
        errorHandler.addError(root.get(), Error(Error::RootIdMismatch, 0, 0),
                              "ID mismatch between DSP network file and root container.  \n> Rename the root "
                              "container back to `" +
                                  networkId + "` in order to clear this error.");
    else
        errorHandler.removeError(root.get(), Error::RootIdMismatch);
}

// Runs a change that may report many added or removed nodes and sorts at most once afterwards.
// Calls can be nested: removing 50 nodes inside two holds still leads to one sort, at the end of
// the outer one.
void DspNetwork::withSortingHeld(const std::function<void()>& change)
{
    ++sortHolds;
    change();

    // The flag is read and cleared only when the last hold ends, so an inner hold leaves the
    // request standing for the outer one.
    if (--sortHolds == 0 && std::exchange(sortWanted, false))
        sortNodeList();
}

namespace
{
// What tells one tree from another in a lookup: the address of its first
// property's value, which lives in that tree alone (null without properties).
const void* treeIdentity(const juce::ValueTree& t)
{
    // The address may change when properties are added or removed, so it is good for one sort and
    // must not be kept longer.
    return t.getNumProperties() > 0 ? static_cast<const void*>(t.getPropertyPointer(t.getPropertyName(0))) : nullptr;
}
} // namespace

// Puts the node list in the order of a depth-first walk with parents before children. For a root
// holding A and B, with C inside A, the places are root 0, A 1, C 2 and B 3.
void DspNetwork::sortNodeList()
{
    if (root == nullptr)
        return;

    // every node tree's place in the root's tree, in one walk; trees without
    // properties are few and compared one by one
    std::unordered_map<const void*, int> placeOf;
    std::vector<std::pair<juce::ValueTree, int>> withoutProperties;
    int place = 0;

    std::function<void(const juce::ValueTree&)> walk = [&](const juce::ValueTree& t)
    {
        if (const auto* id = treeIdentity(t))
            placeOf.emplace(id, place);
        else
            withoutProperties.emplace_back(t, place);

        ++place;

        // A node without a Nodes child gives an invalid tree here, and the loop then has nothing
        // to visit.
        for (auto c : t.getChildWithName(PropertyIds::Nodes))
            walk(c);
    };

    walk(root->getValueTree());

    // each node's position is looked up once, not on every comparison; a
    // node outside the tree comes first
    std::unordered_map<const NodeBase*, int> positions;

    for (auto* n : nodes)
    {
        const auto t = n->getValueTree();
        int position = -1;

        if (const auto* id = treeIdentity(t))
        {
            if (const auto it = placeOf.find(id); it != placeOf.end())
                position = it->second;
        }
        else
        {
            for (const auto& [tree, p] : withoutProperties)
                if (tree == t)
                {
                    position = p;
                    break;
                }
        }

        positions[n] = position;
    }

    struct Sorter
    {
        const std::unordered_map<const NodeBase*, int>& positions;

        int compareElements(NodeBase* a, NodeBase* b) const
        {
            const int ia = positions.at(a);
            const int ib = positions.at(b);
            return ia < ib ? -1 : (ia > ib ? 1 : 0);
        }
    } sorter{positions};

    // The second argument asks for a stable sort. Nodes outside the root's tree all have position
    // -1 and so keep their order among themselves.
    nodes.sort(sorter, true);
}

//==============================================================================

NodeBase* DspNetwork::createFromValueTree(bool createPolyIfAvailable, juce::ValueTree d, bool forceCreate)
{
    // Builds the node for a tree and, before it, the nodes of all its children, and enters them in
    // the current holder's list or the network's. The result is null when no factory knows the
    // path.
    const auto id = d[PropertyIds::ID].toString();
    const bool poly = createPolyIfAvailable && polyphonic;

    // Without forceCreate an existing node with this id is returned, whatever factory path the
    // tree asks for.
    if (!forceCreate)
        if (auto* existing = getNodeWithId(id))
            return existing;

    NodeBase::LegacyPropertyCleaner cleaner(this, d);

    for (auto c : d.getChildWithName(PropertyIds::Nodes))
    {
        auto* child = createFromValueTree(createPolyIfAvailable, c, forceCreate);

        if (child == nullptr)
        {
            // A child that can't be built is skipped and its parent is still created. The alert is
            // posted only from the message thread; on other threads the child is skipped silently.
            if (juce::MessageManager::existsAndIsCurrentThread())
                dsp_network_cpp::reportUnbuiltChild(id, c[PropertyIds::FactoryPath].toString());

            continue;
        }

        if (auto* h = currentHolder.get())
            h->nodes.addIfNotAlreadyThere(child);
    }

    // The counted pointer keeps the new node alive until one of the lists holds it, including
    // while prepare may throw.
    NodeBase::Ptr newNode;

    for (auto& f : nodeFactories)
    {
        if (auto* factory = f.get())
        {
            factory->setNetworkToUse(this);

            if (auto* n = factory->createNode(d, poly))
            {
                newNode = n;
                break;
            }
        }
    }

    if (newNode == nullptr)
        return nullptr;

    // a family that builds its node from the rewritten tree (the templates)
    // hands back a node this call's nested call has already taken in
    if (auto* h = currentHolder.get(); h != nullptr ? h->nodes.contains(newNode.get()) : nodes.contains(newNode.get()))
        return newNode.get();

    // A node added to a network that already has its specs must be prepared here, as prepareToPlay
    // may not run again. In a network without specs this waits for prepareToPlay.
    if (lastSampleRate > 0.0 && currentSpecs.numChannels > 0)
    {
        try
        {
            auto ps = currentSpecs;
            ps.polyHandler = getOutermostPolyHandler();
            newNode->prepare(ps);
        }
        catch (Error& e)
        {
            // The failure is recorded against the node and creation goes on, so the node remains
            // in the graph with its error.
            errorHandler.addError(newNode.get(), e, {});
        }
    }

    if (auto* h = currentHolder.get())
    {
        h->nodes.addIfNotAlreadyThere(newNode.get());
    }
    else
    {
        // The new node is not in the list yet, so it can't clash with itself. If "osc1" is taken,
        // the tree is renamed to "osc2" before the node is added.
        if (!buildingRoot)
        {
            juce::StringArray used;
            const auto newId = getNonExistentId(id, used);

            if (newId != id)
                d.setProperty(PropertyIds::ID, newId, getUndoManager());
        }

        nodes.addIfNotAlreadyThere(newNode.get());
    }

    // The raw pointer remains valid because the list filled above holds a reference.
    return newNode.get();
}

juce::var DspNetwork::create(const juce::String& path, const juce::String& id)
{
    if (!isHolderAlive())
        runa::reportObjectError(this, "Parent of DSP Network is deleted");

    // An id already in use returns that node and creates nothing, even when the path names another
    // type.
    if (id.isNotEmpty())
        if (auto* existing = getNodeWithId(id))
            return juce::var(existing);

    auto newId = id;

    if (newId.isEmpty())
    {
        juce::StringArray used;
        // The name comes from the part after the last dot: "core.gain" gives "gain", or "gain1" if
        // that is taken.
        newId = getNonExistentId(path.contains(".") ? path.fromLastOccurrenceOf(".", false, false) : path, used);
    }

    juce::ValueTree t(PropertyIds::Node);
    t.setProperty(PropertyIds::ID, newId, nullptr);
    t.setProperty(PropertyIds::FactoryPath, path, nullptr);

    // The tree has no parent, so the node exists but does not take part in processing until it is
    // added to a container.
    if (auto* n = createFromValueTree(polyphonic, t, false))
        return juce::var(n);

    return juce::var::undefined();
}

juce::var DspNetwork::createAndAdd(const juce::String& path, const juce::String& id, const juce::var& parent)
{
    auto newId = id;

    if (newId.isEmpty())
    {
        juce::StringArray used;
        newId = getNonExistentId(path.fromLastOccurrenceOf(".", false, false), used);
    }

    auto result = create(path, newId);

    if (auto* n = dynamic_cast<NodeBase*>(result.getObject()))
    {
        auto* parentNode = dynamic_cast<NodeBase*>(get(parent).getObject());

        if (auto* c = dynamic_cast<NodeContainer*>(parentNode))
        {
            auto t = n->getValueTree();

            // A ValueTree can have one parent only. create may have returned an existing node that
            // sits in another container, and taking it out first turns the call into a move.
            if (t.getParent().isValid())
                t.getParent().removeChild(t, getUndoManager());

            c->getNodeTree().addChild(t, -1, getUndoManager());
        }
        else
        {
            runa::reportObjectError(this, "parent node " + parent.toString() + " not found.");
        }
    }

    return result;
}

// Creates a node and then, recursively, the entries of its Nodes array, with the new node as their
// parent. Anything that is not an object gives false. When a child fails the result is undefined,
// and the nodes made before it stay.
juce::var DspNetwork::createFromJSON(const juce::var& object, const juce::var& parent)
{
    if (object.getDynamicObject() == nullptr)
        return false;

    auto result = createAndAdd(object[PropertyIds::FactoryPath].toString(), object[PropertyIds::ID].toString(), parent);

    if (dynamic_cast<NodeBase*>(result.getObject()) == nullptr)
        return juce::var::undefined();

    if (object.hasProperty(PropertyIds::Nodes))
    {
        if (auto* children = object[PropertyIds::Nodes].getArray())
        {
            for (const auto& c : *children)
            {
                auto r = createFromJSON(c, result);

                // Covers both failure values of the nested call, false for an entry that is no
                // object and undefined for a node that could not be made.
                if (!r.isObject())
                    return juce::var::undefined();
            }
        }
    }

    return result;
}

juce::var DspNetwork::get(const juce::var& idOrNode) const
{
    if (!isHolderAlive())
        runa::reportObjectError(this, "Parent of DSP Network is deleted");

    // A node passed in comes back unchanged, so callers such as createAndAdd accept either a node
    // or its id as parent.
    if (dynamic_cast<NodeBase*>(idOrNode.getObject()) != nullptr)
        return idOrNode;

    if (auto* n = getNodeWithId(idOrNode.toString()))
        return juce::var(n);

    return juce::var::undefined();
}

NodeBase* DspNetwork::getNodeWithId(const juce::String& id) const
{
    if (id.isEmpty())
        return nullptr;

    // The network's id is a second name for the root, even if the root's own id was changed. This
    // does not apply while another holder is active, since the root is not part of it.
    if (id == data[PropertyIds::ID].toString() && root != nullptr && currentHolder.get() == nullptr)
        return root.get();

    const auto& list = currentHolder.get() != nullptr ? currentHolder->nodes : nodes;

    for (auto* n : list)
        if (n->getValueTree()[PropertyIds::ID].toString() == id)
            return n;

    return nullptr;
}

NodeBase* DspNetwork::getNodeForValueTree(const juce::ValueTree& t, bool createIfMissing)
{
    if (!t.isValid())
        return nullptr;

    if (auto* h = currentHolder.get())
        for (auto* n : h->nodes)
            if (n->getValueTree() == t)
                return n;

    // trees are mostly asked for in the order their nodes were made (a
    // container's first report of its children): the search starts after
    // the last one found
    const int numNodes = nodes.size();

    for (int i = 0; i < numNodes; ++i)
    {
        // Starts behind the last hit and wraps round: with 10 nodes and a last hit at 4 it visits
        // 5 to 9, then 0 to 4. The modulo also brings an old index back into range after nodes
        // were removed, and an empty list never reaches it.
        const int index = (lastFoundNode + 1 + i) % numNodes;

        if (auto* n = nodes.getObjectPointerUnchecked(index); n != nullptr && n->getValueTree() == t)
        {
            lastFoundNode = index;
            return n;
        }
    }

    if (root != nullptr && root->getValueTree() == t)
        return root.get();

    // Missing nodes are created only while another holder is active. In the network's own list a
    // missing node gives null even with createIfMissing.
    if (createIfMissing && currentHolder.get() != nullptr)
        return createFromValueTree(polyphonic, t, true);

    return nullptr;
}

bool DspNetwork::deleteIfUnused(const juce::String& id)
{
    for (int i = 0; i < nodes.size(); ++i)
    {
        auto* n = nodes[i].get();

        // The root and everything below it are kept, so an id that is in use returns false.
        if (n->getId() == id && n != root.get() && !isInRootContainer(n))
        {
            // This drops the list's reference; the object itself goes when no one else holds one.
            nodes.remove(i);

            nodes.minimiseStorageOverheads();

            return true;
        }
    }

    return false;
}

// Detaches the root's nodes, deletes unused nodes, or does both. The order matters when both are
// asked for, since the nodes detached in the first step are then candidates for the second.
void DspNetwork::clear(bool removeFromSignalChain, bool removeUnused)
{
    if (removeFromSignalChain && root != nullptr)
    {
        auto rt = root->getValueTree();

        withSortingHeld(
            [&]
            {
                // Uses the undo manager, so the removal can be undone as long as undo is enabled.
                // The same function serves a container root, which holds back its own updates
                // meanwhile, and any other root.
                const auto removeNodes = [&] {
                    rt.getOrCreateChildWithName(PropertyIds::Nodes, getUndoManager())
                        .removeAllChildren(getUndoManager());
                };

                if (auto* c = dynamic_cast<NodeContainer*>(root.get()))
                    c->withUpdatesHeld(removeNodes);
                else
                    removeNodes();

                rt.getOrCreateChildWithName(PropertyIds::Parameters, getUndoManager())
                    .removeAllChildren(getUndoManager());
            });
    }

    if (removeUnused)
    {
        for (int i = 0; i < nodes.size();)
        {
            auto* n = nodes[i].get();

            if (!n->isActive(true))
            {
                // without a message manager there is no message thread to lock out
                std::optional<juce::MessageManagerLock> mml;

                if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
                    mml.emplace();

                // After a deletion the next node has moved into slot i, so the index must not
                // advance.
                if (deleteIfUnused(n->getId()))
                    continue;
            }

            ++i;
        }
    }
}

bool DspNetwork::isInRootContainer(NodeBase* n) const
{
    if (n == nullptr || root == nullptr)
        return false;

    // isAChildOf covers any depth but not the tree itself, which is why the root is compared
    // separately.
    return n == root.get() || n->getValueTree().isAChildOf(root->getValueTree());
}

NodeBase::Holder* DspNetwork::getCurrentHolder()
{
    if (auto* h = currentHolder.get())
        return h;

    return this;
}

void DspNetwork::registerOwnedFactory(NodeFactory* f)
{
    // One list owns the factory and the other is the search list, which may also hold factories
    // owned elsewhere. Its entries are checked for null wherever they are used.
    ownedFactories.add(f);

    if (!nodeFactories.contains(f))
        nodeFactories.add(f);
}

juce::Array<NodeBase*> DspNetwork::getNodesInRootTree() const
{
    juce::Array<NodeBase*> l;

    for (auto* n : nodes)
        if (isInRootContainer(n))
            l.add(n);

    return l;
}

juce::Array<NodeBase*> DspNetwork::getListOfUnusedNodes() const
{
    juce::Array<NodeBase*> l;

    // Unused means here that the tree has no parent at all. A node inside a detached container has
    // a parent and is not listed, although it is not in the root's tree either.
    for (auto* n : nodes)
        if (!n->getValueTree().getParent().isValid())
            l.add(n);

    return l;
}

juce::StringArray DspNetwork::getListOfUnusedNodeIds() const
{
    juce::StringArray l;

    for (auto* n : getListOfUnusedNodes())
        l.add(n->getId());

    return l;
}

juce::StringArray DspNetwork::getListOfUsedNodeIds() const
{
    juce::StringArray l;

    for (auto* n : getNodesInRootTree())
        l.add(n->getId());

    return l;
}

juce::StringArray DspNetwork::getListOfAllAvailableModuleIds()
{
    juce::StringArray l;

    for (auto& f : nodeFactories)
    {
        if (auto* factory = f.get())
        {
            factory->setNetworkToUse(this);
            l.addArray(factory->getNodePaths());
        }
    }

    return l;
}

juce::StringArray DspNetwork::getFactoryList() const
{
    juce::StringArray l;

    for (auto& f : nodeFactories)
        if (auto* factory = f.get(); factory != nullptr && factory->getNumNodes() > 0)
            l.add(factory->getId().toString());

    return l;
}

juce::Array<NodeBase*> DspNetwork::getListOfNodesWithType(const juce::String& typePath, bool includeUnused) const
{
    juce::Array<NodeBase*> l;
    // Callers write "core.gain", while node paths are compared in the form "core::gain".
    const auto wanted = typePath.replace(".", "::");

    for (auto* n : nodes)
        if ((includeUnused || isInRootContainer(n)) && n->getPath() == wanted)
            l.add(n);

    return l;
}

juce::ValueTree DspNetwork::getNodeCatalogueTree()
{
    juce::ValueTree v(PropertyIds::Nodes);

    for (auto& f : nodeFactories)
    {
        if (auto* factory = f.get())
        {
            juce::ValueTree ft(PropertyIds::Factory);
            ft.setProperty(PropertyIds::ID, factory->getId().toString(), nullptr);

            for (const auto& name : factory->getModuleList())
            {
                juce::ValueTree n(PropertyIds::Node);
                // FactoryPath holds the factory id alone and ID the module name. A tree for
                // createFromValueTree needs both joined by a dot in FactoryPath.
                n.setProperty(PropertyIds::FactoryPath, factory->getId().toString(), nullptr);
                n.setProperty(PropertyIds::ID, name, nullptr);
                ft.addChild(n, -1, nullptr);
            }

            v.addChild(ft, -1, nullptr);
        }
    }

    return v;
}

juce::Array<Parameter*> DspNetwork::getListOfProbedParameters() const
{
    juce::Array<Parameter*> l;

    for (auto* n : nodes)
        for (auto* p : n->getParameterList())
            if (p->isProbed())
                l.add(p);

    return l;
}

// Takes an object with keys such as "osc1.Frequency" and writes each value to the parameter's
// tree. Unknown nodes and parameters are passed over, and the result is true in any case.
bool DspNetwork::setParameterDataFromJSON(const juce::var& object)
{
    if (auto* o = object.getDynamicObject())
    {
        for (const auto& prop : o->getProperties())
        {
            const auto key = prop.name.toString();
            const auto nodeId = key.upToFirstOccurrenceOf(".", false, false);
            // The key is split at the first dot, so later dots belong to the parameter name. A key
            // without a dot gives an empty parameter name and is skipped.
            const auto parameterId = key.fromFirstOccurrenceOf(".", false, false);

            if (nodeId.isEmpty() || parameterId.isEmpty())
                continue;

            if (auto* n = getNodeWithId(nodeId))
            {
                if (auto* p = n->getParameterFromName(parameterId))
                {
                    p->getTreeData().setProperty(PropertyIds::Value, static_cast<double>(prop.value), getUndoManager());
                    p->setProbed(true);
                }
            }
        }
    }

    return true;
}

//==============================================================================

namespace dsp_network_cpp
{
struct StringHash
{
    size_t operator()(const juce::String& s) const { return static_cast<size_t>(s.hashCode64()); }
};

// The id's stem and trailing number: "osc10" is "osc" and 10, "gain" is "gain" and 0.
std::pair<juce::String, juce::int64> stemAndNumber(const juce::String& id)
{
    const int number = runa::StoredNumber::toTrailingInt(id);

    // A trailing 0 counts as no number: "osc0" remains whole, and the next id made from it is
    // "osc01".
    if (number == 0)
        return {id, 0};

    return {id.upToLastOccurrenceOf(juce::String(number), false, false), number};
}

// Ids taken while a copy is given unique ids. A search for a free id resumes where the
// last search for the same id ended: the ids between were taken then and still are.
class TakenIds
{
public:
    void take(const juce::String& id) { ids.insert(id); }
    bool has(const juce::String& id) const { return ids.count(id) != 0; }

    juce::String freeIdFor(const juce::String& id)
    {
        if (!has(id))
            return id;

        const auto [stem, number] = stemAndNumber(id);
        // try_emplace sets the starting number on the first search for an id and keeps the stored
        // one later. With "gain" and "gain1" taken, the first call gives "gain2" and the next
        // tries "gain3" straight away.
        auto& last = lastGiven.try_emplace(id, number).first->second;
        juce::String candidate;

        do
        {
            candidate = stem + juce::String(++last);
        } while (has(candidate));

        take(candidate);
        return candidate;
    }

private:
    std::unordered_set<juce::String, StringHash> ids;
    std::unordered_map<juce::String, juce::int64, StringHash> lastGiven;
};
} // namespace dsp_network_cpp

// Returns the id itself when it is free, otherwise its stem with the next free number: "osc2"
// becomes "osc3", or "osc4" if that is taken too. Only an invented id is added to usedIds, so
// callers making several ids should pass the same array.
juce::String DspNetwork::getNonExistentId(juce::String id, juce::StringArray& usedIds) const
{
    const auto taken = [&](const juce::String& candidate)
    {
        if (usedIds.contains(candidate))
            return true;

        const auto& list = currentHolder.get() != nullptr ? currentHolder->nodes : nodes;

        for (auto* n : list)
            if (n->getValueTree()[PropertyIds::ID].toString() == candidate)
                return true;

        return false;
    };

    if (!taken(id))
        return id;

    auto [stem, number] = dsp_network_cpp::stemAndNumber(id);
    juce::String candidate;

    do
    {
        candidate = stem + juce::String(++number);
    } while (taken(candidate));

    usedIds.add(candidate);
    return candidate;
}

// Renames a tree and its children from the top down. The tree must not belong to nodes already in
// the list, because each would find its own id taken and be renamed. References to the old ids are
// left as they are.
bool DspNetwork::makeIdsUnique(juce::ValueTree nodeTree, juce::StringArray& usedIds)
{
    const auto id = nodeTree[PropertyIds::ID].toString();
    const auto newId = getNonExistentId(id, usedIds);

    if (newId != id)
        nodeTree.setProperty(PropertyIds::ID, newId, getUndoManager());

    for (auto c : nodeTree.getChildWithName(PropertyIds::Nodes))
        makeIdsUnique(c, usedIds);

    return true;
}

namespace
{
// The property of a connection-like tree that names a node, or none.
juce::Identifier nodeReferencePropertyOf(const juce::ValueTree& t)
{
    using namespace PropertyIds;

    if (t.hasType(Connection) || t.hasType(ModulationTarget) || t.hasType(SwitchTarget))
        return NodeId;

    if (t.hasType(Property) && t[ID].toString() == Connection.toString())
        return Value;

    // An empty Identifier is not valid, and the callers test for that before they read the
    // property.
    return {};
}

// The trees from the top of t's tree down to t itself.
std::vector<juce::ValueTree> pathFromTopOfTree(juce::ValueTree t)
{
    std::vector<juce::ValueTree> path;

    for (; t.isValid(); t = t.getParent())
        path.push_back(t);

    std::reverse(path.begin(), path.end());
    return path;
}

// Counts the ancestors two paths have in common from the top: top, A, B and top, A, C share 2. A
// larger count means a closer common container.
size_t sharedPathLength(const std::vector<juce::ValueTree>& a, const std::vector<juce::ValueTree>& b)
{
    size_t i = 0;

    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;

    return i;
}
} // namespace

// Copies a node tree in four passes: it strips the Automated flags, collects the nodes with their
// ids, renames the clashing ones and lets the references follow. The copy belongs to no network
// yet, so its edits bypass the undo manager. New renames are appended to changes, which lets a
// caller copy several trees in a row with one array.
juce::ValueTree DspNetwork::copyTreeWithUniqueIds(juce::ValueTree nodeTree, juce::Array<IdChange>& changes,
                                                  bool applyChanges)
{
    auto copy = nodeTree.createCopy();

    std::function<void(juce::ValueTree)> strip = [&](juce::ValueTree t)
    {
        if (static_cast<bool>(t[PropertyIds::Automated]))
            t.removeProperty(PropertyIds::Automated, nullptr);

        for (auto c : t)
            strip(c);
    };

    strip(copy);

    // Separates the caller's renames from those appended below. References that leave the copy
    // look at the earlier ones only.
    const auto numEarlierChanges = changes.size();
    dsp_network_cpp::TakenIds used;
    // Two sets with different jobs: an id in inNetwork forces a rename, while used just keeps
    // newly invented ids away from every id already seen.
    std::unordered_set<juce::String, dsp_network_cpp::StringHash> inNetwork;

    for (auto* n : nodes)
        used.take(n->getId());

    for (const auto& c : changes)
        used.take(c.second);

    for (auto* n : currentHolder.get() != nullptr ? currentHolder->nodes : nodes)
    {
        const auto id = n->getValueTree()[PropertyIds::ID].toString();
        used.take(id);
        inNetwork.insert(id);
    }

    // getNodeWithId answers the network's id with the root, so a copied node of that name could
    // not be found and has to be renamed.
    if (root != nullptr && currentHolder.get() == nullptr)
        inNetwork.insert(data[PropertyIds::ID].toString());

    // Every node tree of the copy in document order, with the id it came with. The
    // copy's own ids count as taken so that no new id clashes with a later node.
    struct CopiedNode
    {
        juce::ValueTree tree;
        juce::String originalId;
    };

    std::vector<CopiedNode> copied;
    std::unordered_map<juce::String, std::vector<size_t>, dsp_network_cpp::StringHash> copiedWithId;

    std::function<void(juce::ValueTree)> collect = [&](juce::ValueTree t)
    {
        if (t.hasType(PropertyIds::Node))
        {
            copied.push_back({t, t[PropertyIds::ID].toString()});
            used.take(copied.back().originalId);
            copiedWithId[copied.back().originalId].push_back(copied.size() - 1);
        }

        for (auto c : t)
            collect(c);
    };

    collect(copy);

    // A node is renamed when the network holds its id or an earlier node of the copy does.
    std::unordered_set<juce::String, dsp_network_cpp::StringHash> claimed;

    for (auto& c : copied)
    {
        if ((c.originalId.isNotEmpty() && inNetwork.count(c.originalId) != 0) || claimed.count(c.originalId) != 0)
        {
            // If the network has no "gain" and the copy has two, the first keeps its id and the
            // second becomes "gain1". If the network has one, they become "gain1" and "gain2".
            const auto newId = used.freeIdFor(c.originalId);
            c.tree.setProperty(PropertyIds::ID, newId, nullptr);
            changes.add({c.originalId, newId});
            claimed.insert(newId);
        }
        else
        {
            claimed.insert(c.originalId);
        }
    }

    // The references in the copy still carry the old ids in this case, and changes tells the
    // caller what was renamed.
    if (!applyChanges)
        return copy;

    // A reference to a node of the copy follows that node; when several nodes had the id,
    // the one sharing the deepest container with the reference wins, then the first.
    // A reference to a node outside the copy follows the caller's earlier renames.
    std::function<void(juce::ValueTree)> follow = [&](juce::ValueTree t)
    {
        const auto property = nodeReferencePropertyOf(t);

        if (property.isValid())
        {
            const auto id = t[property].toString();
            const CopiedNode* best = nullptr;
            size_t bestDepth = 0;
            std::vector<juce::ValueTree> referencePath;

            const auto sameId = copiedWithId.find(id);

            for (auto i : sameId != copiedWithId.end() ? sameId->second : std::vector<size_t>())
            {
                const auto& c = copied[i];

                // The reference's own path is built for the first candidate and reused for the
                // others.
                if (referencePath.empty())
                    referencePath = pathFromTopOfTree(t);

                const auto depth = sharedPathLength(referencePath, pathFromTopOfTree(c.tree));

                // The strict comparison lets the first candidate win a tie. Suppose containers A
                // and B each held a node "lfo" and the one in B became "lfo1": a reference inside
                // B shares B with that node, so it follows to "lfo1", and one inside A keeps
                // "lfo".
                if (best == nullptr || depth > bestDepth)
                {
                    best = &c;
                    bestDepth = depth;
                }
            }

            if (best != nullptr)
            {
                const auto newId = best->tree[PropertyIds::ID].toString();

                if (newId != id)
                    t.setProperty(property, newId, nullptr);
            }
            else
            {
                for (int i = 0; i < numEarlierChanges; ++i)
                {
                    if (changes.getReference(i).first == id)
                    {
                        t.setProperty(property, changes.getReference(i).second, nullptr);
                        break;
                    }
                }
            }
        }

        for (auto c : t)
            follow(c);
    };

    follow(copy);
    return copy;
}

// Rewrites the references to a renamed node throughout the tree. The node's own ID property is not
// touched, so the caller has to change it.
void DspNetwork::changeNodeId(juce::ValueTree t, const juce::String& oldId, const juce::String& newId,
                              juce::UndoManager* um)
{
    const auto property = nodeReferencePropertyOf(t);

    if (property.isValid() && t[property].toString() == oldId)
        t.setProperty(property, newId, um);

    for (auto c : t)
        changeNodeId(c, oldId, newId, um);
}

//==============================================================================

void DspNetwork::setEnableUndoManager(bool shouldBeEnabled)
{
    undoEnabled = shouldBeEnabled;

    // The timer closes an undo transaction every 1.5 seconds, so edits made within one interval
    // are undone together.
    if (undoEnabled)
        startTimer(1500);
    else
        stopTimer();
}

// A null result is a valid answer: ValueTree then applies the change without recording it.
juce::UndoManager* DspNetwork::getUndoManager(bool evenWhileUndoing)
{
    if (!undoEnabled)
        return nullptr;

    // Listeners may write to the tree while an undo is running. Recording those writes would add
    // new actions in the middle of the undo.
    if (!evenWhileUndoing && undoManager.isPerformingUndoRedo())
        return nullptr;

    return &undoManager;
}

bool DspNetwork::undo()
{
    if (!undoEnabled)
        return false;

    return undoManager.undo();
}

void DspNetwork::timerCallback()
{
    undoManager.beginNewTransaction();
}

void DspNetwork::runPostInitFunctions()
{
    // Functions that return true are done and are removed; the others stay for the next call. The
    // index advances only when nothing was erased.
    for (size_t i = 0; i < postInitFunctions.size();)
    {
        // The copy keeps the function alive if the call adds further functions and the vector
        // moves its elements.
        auto f = postInitFunctions[i];

        if (f())
            postInitFunctions.erase(postInitFunctions.begin() + static_cast<long>(i));
        else
            ++i;
    }
}

//==============================================================================

runa::PolyHandler* DspNetwork::getOutermostPolyHandler()
{
    auto* n = this;

    // Climbs to the topmost network, so nested networks all share one voice handler and agree on
    // the current voice.
    while (auto* p = n->parentNetwork.get())
        n = p;

    return &n->polyHandler;
}

runa::ReadWriteSpinLock* DspNetwork::getNetworkLock() const
{
    // Without a holder there is no lock: ScopedNetworkWriteLock then locks nothing, and process
    // leaves the graph alone.
    if (auto* h = parentHolder.get())
        return &h->getNetworkLock();

    return nullptr;
}

bool DspNetwork::isHolderAlive() const
{
    return parentHolder.get() != nullptr;
}

DspNetwork::Holder* DspNetwork::getNetworkHolder() const
{
    return parentHolder.get();
}

void DspNetwork::addToSelection(NodeBase* node, int modifierFlags)
{
    if (node == nullptr)
        return;

    const bool shift = (modifierFlags & juce::ModifierKeys::shiftModifier) != 0;
    const bool command = (modifierFlags & juce::ModifierKeys::ctrlModifier) != 0;
    const bool alt = (modifierFlags & juce::ModifierKeys::altModifier) != 0;

    // With a modifier held, a node inside a selected container is left out, so a container and its
    // content are not selected together.
    if (shift || command || alt)
        for (auto* p = node->getParentNode(); p != nullptr; p = p->getParentNode())
            if (selection.isSelected(p))
                return;

    // Choosing the one selected node again clears the selection, whichever modifiers are held.
    if (selection.getNumSelected() == 1 && selection.isSelected(node))
    {
        selection.deselectAll();
        return;
    }

    if (shift)
        selection.addToSelection(node);
    else if (command)
    {
        if (selection.isSelected(node))
            selection.deselect(node);
        else
            selection.addToSelection(node);
    }
    else
        selection.selectOnly(node);
}

void DspNetwork::deselect(NodeBase* node)
{
    selection.deselect(node);
}

void DspNetwork::initKeyPresses(juce::Component* c)
{
    struct Mapping
    {
        const char* id;
        const char* description;
        juce::KeyPress key;
    };

    using K = juce::KeyPress;
    const auto cmd = juce::ModifierKeys::commandModifier;

    const Mapping mappings[] = {
        {"wnet_deselect_all", "Deselect all nodes", K(K::escapeKey)},
        {"wnet_duplicate", "Duplicate nodes", K('d', cmd, 0)},
        {"wnet_new_node", "Create Node", K('n')},
        {"wnet_fold", "Create Node", K('f')},
        {"wnet_add_bookmark", "Add selection bookmark", K(K::F11Key, cmd, 0)},
        {"wnet_zoom_reset", "Show all nodes", K(K::F11Key, juce::ModifierKeys::shiftModifier, 0)},
        {"wnet_zoom_fit", "Fold unselected nodes", K(K::F11Key)},
        {"wnet_edit_property", "Edit Node properties", K('p')},
        {"wnet_toggle_bypass", "Toggle Bypass", K('q')},
        {"wnet_toggle_cables", "Show cables", K('c')},
    };

    for (const auto& m : mappings)
        runa::TopLevelWindowWithKeyMappings::addShortcut(c, "Weavenet", m.id, m.description, m.key);
}

std::unique_ptr<juce::Component> DspNetwork::createLocalCableListItem(const juce::String& cableId)
{
    return std::make_unique<routing::local_cable_base::ListItem>(*this, cableId);
}

bool DspNetwork::triggerFoldUnselected(juce::Component* c)
{
    if (c == nullptr)
        return false;

    // The lambda calls itself through the captured reference, which is why it is a std::function
    // with a name and not a plain auto lambda.
    std::function<juce::Button*(juce::Component*)> find = [&find](juce::Component* parent) -> juce::Button*
    {
        for (auto* child : parent->getChildren())
        {
            if (auto* b = dynamic_cast<juce::Button*>(child))
                if (b->getComponentID() == "foldunselected")
                    return b;

            if (auto* b = find(child))
                return b;
        }

        return nullptr;
    };

    // The search starts at the top-level component, so the button is found even when it is not
    // below c.
    auto* b = find(c->getTopLevelComponent());

    if (b == nullptr)
        return false;

    // the graph editor's action runs on the graph of the wrapper holding the button
    if (b->onClick)
        b->onClick();

    return true;
}

juce::Colour DspNetwork::getHostColour() const
{
    if (auto* p = dynamic_cast<runa::Processor*>(getScriptProcessor()))
        return p->getColour();

    return {};
}

// Prepares again only when the number changes. Before a sample rate is known prepareToPlay returns
// early, and the count stored here is used by the next call.
void DspNetwork::setNumChannels(int newNumChannels)
{
    if (newNumChannels != currentSpecs.numChannels)
    {
        currentSpecs.numChannels = newNumChannels;
        prepareToPlay(currentSpecs.sampleRate, currentSpecs.blockSize);
    }
}

void DspNetwork::prepareToPlay(double sampleRate, double blockSize)
{
    // Runs even when the sample rate is unusable, so functions still waiting for something get
    // another try.
    runPostInitFunctions();

    // Written as a negation so that NaN is rejected along with zero and negative rates.
    if (!(sampleRate > 0.0))
        return;

    // Before the first success process returns without touching the graph, so there is nothing to
    // lock out. Later calls must keep the audio thread away while the nodes are prepared.
    ScopedNetworkWriteLock sl(this, prepared);

    lastSampleRate = sampleRate;
    currentSpecs.sampleRate = sampleRate;
    currentSpecs.blockSize = static_cast<int>(blockSize);

    // The rate and block size are stored by now, and setNumChannels comes back here once the
    // channel count is known.
    if (currentSpecs.numChannels == 0)
        return;

    if (root == nullptr)
    {
        prepared = true;
        return;
    }

    currentSpecs.polyHandler = getOutermostPolyHandler();

    try
    {
        // Errors of an earlier attempt are cleared first, so that those left afterwards belong to
        // this one.
        errorHandler.removeError(root.get(), Error::AllClearable);
        root->prepare(currentSpecs);
        // Called again because prepare may have created what a waiting function needs, and before
        // reset so that the nodes reset in their final state.
        runPostInitFunctions();
        root->reset();

        // The root was prepared above in either case, so the network can switch back to the graph
        // without preparing it again.
        if (projectNodeHolder.isEnabled())
            projectNodeHolder.prepare(currentSpecs);

        prepared = true;
    }
    catch (Error& e)
    {
        // After an error prepared keeps its old value: a first attempt leaves processing off, and
        // a later one leaves it to the error check in process.
        errorHandler.addError(root.get(), e, {});
    }
    catch (juce::String&)
    {
    }
}

void DspNetwork::reset()
{
    ScopedNetworkWriteLock sl(this, true);

    if (projectNodeHolder.isEnabled())
        projectNodeHolder.compiledNode.reset();
    else if (root != nullptr)
        root->reset();
}

void DspNetwork::process(ProcessData& d)
{
    if (!prepared)
        return;

    if (projectNodeHolder.isEnabled())
    {
        // The compiled node runs without the network lock and without the error check, both of
        // which guard the graph.
        projectNodeHolder.process(d);
        return;
    }

    auto* lock = getNetworkLock();

    if (lock == nullptr || root == nullptr)
        return;

    // The audio thread must not wait, so it only tries the lock. While a writer holds it, the
    // block is returned as it came in.
    runa::ReadWriteSpinLock::ScopedTryReadLock sl(*lock);

    if (!sl.isLocked())
        return;

    // a node without its modulation source outputs 0; any other error stops the network
    if (errorHandler.getNumBlockingErrors() > 0)
        return;

    root->process(d);
}

void DspNetwork::process(juce::AudioBuffer<float>& buffer, runa::RunaEventBuffer* events)
{
    buffer.setNotClear();

    ProcessData d;
    d.data = const_cast<float**>(buffer.getArrayOfWritePointers());
    d.numChannels = buffer.getNumChannels();
    d.numSamples = buffer.getNumSamples();

    if (events != nullptr)
    {
        d.events = events->begin();
        d.numEvents = events->getNumUsed();
    }

    process(d);
}

// Runs the network on an array of script buffers, in place. Entries that are not buffers are
// skipped, and channels are numbered by the buffers found.
void DspNetwork::processBlock(const juce::var& buffers)
{
    auto* a = buffers.getArray();

    if (a == nullptr)
        return;

    int numChannels = 0;
    int length = -1;

    for (const auto& b : *a)
    {
        // channelSlots has room for 16 channels, so further buffers are ignored.
        if (numChannels == 16)
            break;

        auto* vb = dynamic_cast<juce::VariantBuffer*>(b.getObject());

        if (vb == nullptr)
            continue;

        if (length == -1)
            length = vb->getNumSamples();
        else if (vb->getNumSamples() != length)
        {
            runa::reportObjectError(this, "Buffer mismatch");
            // Continues with the shortest length, so no channel is read past its end: buffers of
            // 512 and 256 samples give a block of 256.
            length = juce::jmin(length, vb->getNumSamples());
        }

        channelSlots[numChannels++] = vb->getWritePointer();
    }

    // no buffers run the network on an empty block
    ProcessData d;
    d.data = channelSlots;
    d.numChannels = numChannels;
    // Without any buffer length is still -1, which becomes 0 samples here.
    d.numSamples = juce::jmax(0, length);
    process(d);
}

void DspNetwork::handleRunaEvent(runa::RunaEvent& e)
{
    if (projectNodeHolder.isEnabled())
    {
        // A compiled node need not handle events; its function pointer is null then and the event
        // is dropped.
        if (projectNodeHolder.compiledNode.eventFunc != nullptr)
            projectNodeHolder.compiledNode.handleRunaEvent(e);
    }
    else if (root != nullptr)
        root->handleRunaEvent(e);
}

bool DspNetwork::handleModulation(double& value)
{
    if (projectNodeHolder.isEnabled())
        return projectNodeHolder.compiledNode.handleModulation(value);

    // For the graph the value comes from modulationValue, the same object the tempo syncer
    // received as its context in the constructor.
    return modulationValue.getChangedValue(value);
}

bool DspNetwork::hasTail() const
{
    return hasTailValue.get();
}

bool DspNetwork::isSuspendedOnSilence() const
{
    return suspendOnSilenceValue.get();
}

void DspNetwork::setForwardControlsToParameters(bool shouldForward)
{
    if (!isHolderAlive())
        runa::reportObjectError(this, "Parent of DSP Network is deleted");

    forwardControls = shouldForward;
}

// The answer depends on which side is active, so a caller should ask again after setUseFrozenNode
// rather than keep the pointer.
runa::ScriptParameterHandler* DspNetwork::getParameterHandler()
{
    if (projectNodeHolder.isEnabled())
        return &projectNodeHolder;

    return &networkParameterHandler;
}

void DspNetwork::setUseFrozenNode(bool shouldBeEnabled)
{
    if (shouldBeEnabled == projectNodeHolder.isEnabled())
        return;

    // Prepared before the switch, because this call throws on a library error. The graph then
    // stays active.
    if (shouldBeEnabled && currentSpecs.numChannels > 0 && currentSpecs.sampleRate > 0.0 && currentSpecs.blockSize > 0)
        projectNodeHolder.prepare(currentSpecs);

    projectNodeHolder.setEnabled(shouldBeEnabled);
    // The side now active may hold old state in its delays and filters, so it starts from a reset.
    reset();
}

void DspNetwork::setExternalDataForCompiledNode(const kolt::ExternalData& d, int index)
{
    projectNodeHolder.compiledNode.setExternalData(d, index);
}

void DspNetwork::setVoiceKiller(kolt::Types::VoiceResetter* r)
{
    // The resetter goes to the topmost network's handler, the one the nodes are prepared with. A
    // monophonic network has no voices to end and ignores it.
    if (polyphonic)
        getOutermostPolyHandler()->setVoiceResetter(r);
}

//==============================================================================

void DspNetwork::assignByIndex(int, const juce::var&)
{
    runa::reportObjectError(this, "Can't assign to this expression");
}

juce::var DspNetwork::readByIndex(int index) const
{
    if (juce::isPositiveAndBelow(index, nodes.size()))
        return juce::var(nodes[index].get());

    return juce::var::undefined();
}

// A string is looked up as a node id, anything else is taken as a number. The -1 for an unknown id
// makes readByIndex return undefined.
int DspNetwork::resolveIndex(const juce::var& key) const
{
    if (key.isString())
    {
        for (int i = 0; i < nodes.size(); ++i)
            if (nodes[i]->getId() == key.toString())
                return i;

        return -1;
    }

    return runa::StoredNumber::toInt(key);
}

// Builds one node of each type outside the project factory and throws it away again, once per
// registry. The registry's flag makes later calls return at once.
void DspNetwork::createAllNodesOnce(DspNetwork& n)
{
    NodePropertyRegistry::Holder registry;

    if (registry.get() == nullptr || registry->initialised)
        return;

    {
        NodeBase::Holder temporary;
        // Nodes made in this scope go into the temporary holder, so the network's own list is not
        // touched. At the end of the scope the switch is undone first, then the nodes are
        // released.
        ScopedNodeHolderSwitch s(n, &temporary);

        for (auto& f : n.nodeFactories)
        {
            auto* factory = f.get();

            if (factory == nullptr || factory->getId() == juce::Identifier("project"))
                continue;

            for (const auto& name : factory->getModuleList())
            {
                juce::ValueTree t(PropertyIds::Node);
                t.setProperty(PropertyIds::ID, "unused", nullptr);
                t.setProperty(PropertyIds::FactoryPath, factory->getId().toString() + "." + name, nullptr);
                // All trees carry the same id, so forceCreate has to be true; otherwise the first
                // node would be returned for each later path.
                n.createFromValueTree(false, t, true);
            }
        }

        // Errors are filed per node, so they have to be removed while the temporary nodes still
        // exist.
        for (auto* node : temporary.nodes)
            n.errorHandler.removeError(node, Error::AllClearable);
    }

    registry->initialised = true;
}

} // namespace weavenet

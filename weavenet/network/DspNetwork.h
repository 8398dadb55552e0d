#pragma once

#include "core/objects/ControlledObject.h"
#include "core/threads/ReadWriteSpinLock.h"
#include "core/valuetree/PropertyListener.h"
#include "core/valuetree/RecursiveTypedChildListener.h"
#include "scripting/objects/ScriptParameterHandler.h"
#include "scripting/objects/ScriptingObject.h"
#include "weavenet/callbacks/PendingModulation.h"
#include "weavenet/core/PolyHandler.h"
#include "weavenet/hosting/OpaqueNode.h"
#include "weavenet/kolt/DllBoundaryTempoSyncer.h"
#include "weavenet/network/NetworkErrorHandler.h"
#include "weavenet/node/NodeBase.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

namespace juce
{
template <typename>
class AudioBuffer;
}

namespace runa
{
class ProcessorWithScriptingContent;
class ReadWriteSpinLock;
class RunaEventBuffer;
} // namespace runa

namespace kolt
{
class ExternalDataHolder;
struct ExternalData;
namespace Types
{
class VoiceResetter;
}
} // namespace kolt

namespace weavenet
{

namespace dll
{
class FactoryBase;
class ProjectDll;
} // namespace dll

class NodeFactory;

/** One node network: the owner of a network tree, of every node built from
    it, of the node factories, the undo manager, the error list, the
    processing state and the compiled counterpart, and the script object
    through which scripts build and drive the network. */
class DspNetwork : public runa::ConstScriptingObject,
                   public juce::Timer,
                   public runa::AssignableObject,
                   public runa::ControlledObject,
                   public NodeBase::Holder
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<DspNetwork>;
    using ErrorHandler = NetworkErrorHandler;

    class Holder;
    class FaustManager;
    class SelectionListener;
    class SelectionUpdater;
    using Selection = juce::SelectedItemSet<juce::WeakReference<NodeBase>>;

    /** The script processor's parameters as the root node's parameters. */
    class NetworkParameterHandler : public runa::ScriptParameterHandler
    {
    public:
        juce::Identifier getParameterId(int index) const override;
        int getParameterIndexForIdentifier(const juce::Identifier& id) const override;
        int getNumParameters() const override;
        void setParameter(int index, float newValue) override;
        float getParameter(int index) const override;

        juce::WeakReference<NodeBase> root;
    };

    /** The compiled node that runs instead of the graph when the project's
        factory has a node with the network's id. */
    class ProjectNodeHolder : public runa::ScriptParameterHandler
    {
    public:
        explicit ProjectNodeHolder(DspNetwork& n);
        ~ProjectNodeHolder() override;

        juce::Identifier getParameterId(int index) const override;
        int getParameterIndexForIdentifier(const juce::Identifier& id) const override;
        int getNumParameters() const override;
        void setParameter(int index, float newValue) override;
        float getParameter(int index) const override;

        /** Initialises the compiled node of the factory whose id equals the
            network id; true when it was loaded. */
        bool init(std::shared_ptr<dll::FactoryBase> f, bool polyphonic);

        void prepare(PrepareSpecs ps);
        void process(ProcessData& d);
        void setEnabled(bool shouldBeEnabled);

        bool isLoaded() const noexcept { return loaded; }
        bool isEnabled() const noexcept { return enabled; }

        float parameterCache[16] = {};
        DspNetwork& network;
        juce::ReferenceCountedObjectPtr<dll::ProjectDll> library;
        std::shared_ptr<dll::FactoryBase> factory;
        OpaqueNode compiledNode;
        bool loaded = false;
        bool enabled = false;
    };

    /** The holder's network lock for writing while it lives, when the
        condition holds and the network (may be null) still has its holder. */
    class ScopedNetworkWriteLock
    {
    public:
        ScopedNetworkWriteLock(const DspNetwork* n, bool condition);

    private:
        static runa::ReadWriteSpinLock& pick(const DspNetwork* n, runa::ReadWriteSpinLock& fallback);

        runa::ReadWriteSpinLock unused;
        runa::ReadWriteSpinLock::ScopedWriteLock lock;
    };

    /** Makes a node holder the current holder for its lifetime. */
    class ScopedNodeHolderSwitch
    {
    public:
        ScopedNodeHolderSwitch(DspNetwork& n, NodeBase::Holder* h);
        ~ScopedNodeHolderSwitch();

    private:
        DspNetwork& network;
        juce::WeakReference<NodeBase::Holder> previous;
    };

    DspNetwork(runa::ProcessorWithScriptingContent* p, juce::ValueTree networkTree, bool polyphonic,
               kolt::ExternalDataHolder* dataHolder = nullptr);
    ~DspNetwork() override;

    juce::Identifier objectTypeId() const override { return "DspNetwork"; }
    juce::String debugNameText() const override { return data.getProperty("ID").toString(); }
    juce::String debugDataTypeText() const override { return "DspNetwork"; }

    //==========================================================================
    // Nodes

    NodeBase* createFromValueTree(bool createPolyIfAvailable, juce::ValueTree d, bool forceCreate = false);
    juce::var create(const juce::String& path, const juce::String& id);
    juce::var createAndAdd(const juce::String& path, const juce::String& id, const juce::var& parent);
    juce::var createFromJSON(const juce::var& object, const juce::var& parent);
    juce::var get(const juce::var& idOrNode) const;
    NodeBase* getNodeWithId(const juce::String& id) const;
    NodeBase* getNodeForValueTree(const juce::ValueTree& t, bool createIfMissing = true);
    bool deleteIfUnused(const juce::String& id);
    void clear(bool removeFromSignalChain, bool removeUnused);
    bool isInRootContainer(NodeBase* n) const;
    NodeBase::Holder* getCurrentHolder();
    NodeBase::Holder* getTemporaryHolder() const { return currentHolder.get(); }
    void registerOwnedFactory(NodeFactory* f);
    NodeBase* getRootNode() const { return root.get(); }

    /** Nodes inside the root container's tree, in node-list order. */
    juce::Array<NodeBase*> getNodesInRootTree() const;

    juce::Array<NodeBase*> getListOfUnusedNodes() const;
    juce::StringArray getListOfUnusedNodeIds() const;
    juce::StringArray getListOfUsedNodeIds() const;
    juce::StringArray getListOfAllAvailableModuleIds();
    juce::StringArray getFactoryList() const;
    juce::Array<NodeBase*> getListOfNodesWithType(const juce::String& typePath, bool includeUnused) const;

    /** Weak references to the nodes of class T the network has created, in
        the order of the root's tree (nodes outside it first): all of them, or
        only the root and the nodes inside its tree (none without a root). */
    template <class T>
    juce::Array<juce::WeakReference<NodeBase>> getListOfNodesWithType(bool includeUnusedNodes) const
    {
        juce::Array<juce::WeakReference<NodeBase>> l;

        for (auto* n : nodes)
            if ((includeUnusedNodes || isInRootContainer(n)) && dynamic_cast<T*>(n) != nullptr)
                l.add(n);

        return l;
    }

    /** Every created node, or those in the root's tree. */
    juce::Array<juce::WeakReference<NodeBase>> getNodeList(bool includeUnusedNodes) const
    {
        return getListOfNodesWithType<NodeBase>(includeUnusedNodes);
    }
    juce::ValueTree getNodeCatalogueTree();
    juce::Array<Parameter*> getListOfProbedParameters() const;
    bool setParameterDataFromJSON(const juce::var& object);
    const juce::Array<juce::WeakReference<NodeFactory>>& getFactories() const { return nodeFactories; }

    //==========================================================================
    // Ids

    juce::String getNonExistentId(juce::String id, juce::StringArray& usedIds) const;
    bool makeIdsUnique(juce::ValueTree nodeTree, juce::StringArray& usedIds);
    using IdChange = std::pair<juce::String, juce::String>;
    juce::ValueTree copyTreeWithUniqueIds(juce::ValueTree nodeTree, juce::Array<IdChange>& changes, bool applyChanges);
    static void changeNodeId(juce::ValueTree t, const juce::String& oldId, const juce::String& newId,
                             juce::UndoManager* um);

    //==========================================================================
    // Undo, deferred initialisers, errors

    void setEnableUndoManager(bool shouldBeEnabled);
    bool isUndoEnabled() const noexcept { return undoEnabled; }
    juce::UndoManager* getUndoManager(bool evenWhileUndoing = false);
    bool undo();
    void timerCallback() override;

    void addPostInitFunction(std::function<bool()> f) { postInitFunctions.push_back(std::move(f)); }
    void runPostInitFunctions();

    ErrorHandler& getErrorHandler() { return errorHandler; }

    //==========================================================================
    // Processing

    void setNumChannels(int newNumChannels);
    void prepareToPlay(double sampleRate, double blockSize);
    void reset();
    void process(ProcessData& d);
    void process(juce::AudioBuffer<float>& buffer, runa::RunaEventBuffer* events);
    void processBlock(const juce::var& buffers);
    void handleRunaEvent(runa::RunaEvent& e);
    bool handleModulation(double& value);

    /** The value the tempo syncer's context points at while the network's
        nodes prepare; they write the network's modulation value through it. */
    void* getModulationContext() noexcept { return &modulationValue; }
    bool hasTail() const;
    bool isSuspendedOnSilence() const;
    void setForwardControlsToParameters(bool shouldForward);
    bool isForwardingControlsToParameters() const noexcept { return forwardControls; }
    runa::ScriptParameterHandler* getParameterHandler();
    void setUseFrozenNode(bool shouldBeEnabled);
    bool hasCompiledCounterpart() const noexcept { return projectNodeHolder.isLoaded(); }
    bool isFrozen() const noexcept { return projectNodeHolder.isEnabled(); }
    ProjectNodeHolder& getProjectNodeHolder() { return projectNodeHolder; }
    void setExternalDataForCompiledNode(const kolt::ExternalData& d, int index);
    void setVoiceKiller(kolt::Types::VoiceResetter* r);

    bool isPrepared() const noexcept { return prepared; }
    bool isPolyphonic() const noexcept { return polyphonic; }
    bool isCpuProfilingEnabled() const noexcept { return cpuProfiling.load(std::memory_order_relaxed); }
    void setCpuProfiling(bool shouldProfile) noexcept { cpuProfiling.store(shouldProfile, std::memory_order_relaxed); }

    /** The editor's signal display: while it is on, serial containers store
        the peak levels before and after each child. */
    bool isSignalDisplayEnabled() const noexcept { return signalDisplay.load(std::memory_order_relaxed); }
    void setSignalDisplay(bool shouldDisplay) noexcept
    {
        signalDisplay.store(shouldDisplay, std::memory_order_relaxed);
    }
    const PrepareSpecs& getCurrentSpecs() const noexcept { return currentSpecs; }

    /** The voice handler of the outermost network. */
    runa::PolyHandler* getOutermostPolyHandler();
    runa::PolyHandler& getPolyHandler() { return polyHandler; }

    /** The holder's network lock; null once the holder is gone. */
    runa::ReadWriteSpinLock* getNetworkLock() const;
    bool isHolderAlive() const;
    Holder* getNetworkHolder() const;

    void setParentNetwork(DspNetwork* p) { parentNetwork = p; }

    kolt::ExternalDataHolder* getExternalDataHolder() const noexcept { return externalDataHolder; }

    juce::ValueTree getValueTree() const { return data; }
    juce::String getId() const { return networkId; }

    FaustManager& getFaustManager() { return *faustManager; }
    SelectionUpdater& getSelectionUpdater() { return *selectionUpdater; }

    //==========================================================================
    // Selection and editor hooks

    Selection& getSelection() noexcept { return selection; }

    /** A click on a node with JUCE's modifier flags (shift 1, command 2,
        alt 4): shift adds, command toggles, neither selects only this node;
        with a modifier nothing changes while an ancestor is selected, and
        clicking the only selected node deselects it. */
    void addToSelection(NodeBase* node, int modifierFlags);
    void deselect(NodeBase* node);

    /** Registers the network editor's key mappings on the component's
        window. */
    static void initKeyPresses(juce::Component* c);

    /** A list item for a local cable of this network. */
    std::unique_ptr<juce::Component> createLocalCableListItem(const juce::String& cableId);

    /** Runs the action of the "foldunselected" button found under the
        component's top-level component; false when there is none. */
    static bool triggerFoldUnselected(juce::Component* c);
    /** The local-cable manager, kept as a script value. */
    juce::var getLocalCableManager() const { return localCableManager; }

    /** The colour of the script processor hosting the network. */
    juce::Colour getHostColour() const;

    //==========================================================================
    // AssignableObject

    void assignByIndex(int index, const juce::var& newValue) override;
    juce::var readByIndex(int index) const override;
    int resolveIndex(const juce::var& key) const override;

    /** Builds every node type of every factory except "project" once per
        process, so that node classes register their properties. */
    static void createAllNodesOnce(DspNetwork& n);

private:
    void rootIdChanged(const juce::var& newId);
    void sortNodeList();

    /** Runs the change with the node list's sorting held: the list is
        sorted once at the end when a node was added or removed meanwhile. */
    void withSortingHeld(const std::function<void()>& change);

    friend class SelectionUpdater;

    // released after the selection, which may still point at it
    std::shared_ptr<void> selectionRelay;
    Selection selection;
    std::unique_ptr<FaustManager> faustManager;
    NetworkParameterHandler networkParameterHandler;
    juce::String networkId;
    runa::valuetree::PropertyListener rootIdListener;
    std::vector<std::function<bool()>> postInitFunctions;
    // the public modulation slot the nodes of the network write into
    PendingModulation modulationValue;
    std::atomic<bool> cpuProfiling{false};
    std::atomic<bool> signalDisplay{false};
    kolt::ExternalDataHolder* externalDataHolder = nullptr;
    juce::WeakReference<DspNetwork> parentNetwork;
    PrepareSpecs currentSpecs;
    double lastSampleRate = 0.0;
    ErrorHandler errorHandler;
    bool undoEnabled = false;
    bool forwardControls = true;
    juce::UndoManager undoManager{30000, 30};
    const bool polyphonic;
    juce::CachedValue<bool> hasTailValue;
    juce::CachedValue<bool> suspendOnSilenceValue;
    kolt::Types::DllBoundaryTempoSyncer tempoSyncer;
    runa::PolyHandler polyHandler;
    std::atomic<bool> prepared{false};
    bool buildingRoot = false;
    juce::OwnedArray<NodeFactory> ownedFactories;
    juce::Array<juce::WeakReference<NodeFactory>> nodeFactories;
    runa::valuetree::RecursiveTypedChildListener nodeRemoveListener;
    runa::valuetree::RecursiveTypedChildListener nodeSortListener;
    int sortHolds = 0;
    bool sortWanted = false;
    int lastFoundNode = -1;
    juce::WeakReference<Holder> parentHolder;
    juce::ValueTree data;
    float* channelSlots[16] = {};
    juce::var localCableManager;
    std::unique_ptr<SelectionUpdater> selectionUpdater;
    juce::WeakReference<NodeBase::Holder> currentHolder;
    ProjectNodeHolder projectNodeHolder;

    JUCE_DECLARE_WEAK_REFERENCEABLE(DspNetwork)
    JUCE_DECLARE_NON_COPYABLE(DspNetwork)
};

} // namespace weavenet

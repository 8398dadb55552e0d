#pragma once

#include "core/valuetree/ChildListener.h"
#include "core/valuetree/PropertyListener.h"
#include "core/valuetree/RemoveListener.h"
#include "scripting/objects/ScriptingObject.h"

#include <juce_data_structures/juce_data_structures.h>

namespace weavenet
{

class DspNetwork;
class NodeBase;
class Parameter;

/** The mix-in of every connection source: it watches the "Connection"
    children of its connections tree, keeps one watcher per connection and
    rebuilds its run-time target whenever they change. */
class ConnectionSourceManager
{
public:
    /** Watches one connection: marks its target "Automated", rebuilds on
        range changes of the target and deletes the connection when its
        target or source node leaves the network. */
    class CableRemoveListener
    {
    public:
        CableRemoveListener(ConnectionSourceManager& m, juce::ValueTree connection, juce::ValueTree sourceNode);
        ~CableRemoveListener();

        bool initialise();

        juce::ValueTree connectionTree;
        juce::ValueTree sourceNodeTree;
        juce::ValueTree targetTree;
        juce::ValueTree targetParameterTree;

    private:
        void onRemoved(juce::ValueTree& removed);

        ConnectionSourceManager& manager;
        runa::valuetree::RemoveListener targetRemoveListener;
        runa::valuetree::RemoveListener sourceRemoveListener;
        runa::valuetree::PropertyListener rangeListener;

        JUCE_DECLARE_WEAK_REFERENCEABLE(CableRemoveListener)
        JUCE_DECLARE_NON_COPYABLE(CableRemoveListener)
    };

    ConnectionSourceManager(DspNetwork* n, juce::ValueTree connections);
    virtual ~ConnectionSourceManager();

    virtual void rebuildModulationConnections() = 0;

    void initConnectionSourceListeners();

    juce::var addTarget(Parameter* target);
    bool isConnectedTo(Parameter* target) const;

    juce::ValueTree getConnectionsTree() const { return connectionsTree; }
    DspNetwork* getNetwork() const;
    int getNumWatchers() const { return watchers.size(); }

    /** The node tree a connection belongs to: the nearest "Node" at or above it. */
    static juce::ValueTree getNodeTreeAbove(juce::ValueTree t);

    /** Depth-first search below root for the target node of a connection. */
    static juce::ValueTree findTargetTree(const juce::ValueTree& connection, const juce::ValueTree& root);

protected:
    juce::UndoManager* getUndoManager(bool evenWhileUndoing = false) const;

private:
    juce::WeakReference<DspNetwork> network;
    juce::ValueTree connectionsTree;
    juce::OwnedArray<CableRemoveListener> watchers;
    runa::valuetree::ChildListener childListener;
    bool initialised = false;

    JUCE_DECLARE_NON_COPYABLE(ConnectionSourceManager)
};

/** One connection as scripts and the editor see it; holds weak references
    only and tells through "isConnected" whether its tree is still in place. */
class ConnectionBase : public runa::ConstScriptingObject
{
public:
    ConnectionBase(DspNetwork* n, juce::ValueTree connection);
    ~ConnectionBase() override;

    juce::Identifier objectTypeId() const override { return "Connection"; }

    bool wrappedObjectDeleted() const override { return !connectionTree.getParent().isValid(); }
    bool wrappedObjectExists() const override { return connectionTree.getParent().isValid(); }

    juce::var getTarget() const;
    juce::var getSourceNode(bool signalSource) const;
    void disconnect();
    bool isConnected() const { return connectionTree.getParent().isValid(); }
    int getConnectionType() const { return connectionType; }
    int getUpdateRate() const;

    juce::ValueTree getConnectionTree() const { return connectionTree; }

private:
    juce::WeakReference<DspNetwork> network;
    juce::WeakReference<NodeBase> sourceNode;
    juce::WeakReference<NodeBase> signalSourceNode;
    juce::WeakReference<NodeBase> updateNode;
    int connectionType = 0;
    juce::ValueTree connectionTree;
    juce::WeakReference<Parameter> targetParameter;

    JUCE_DECLARE_NON_COPYABLE(ConnectionBase)
};

} // namespace weavenet

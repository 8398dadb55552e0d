/*
 * Keeps the connections stored below a modulation source consistent with the nodes they link, and
 * gives scripts access to single connections. The manager listens to its connections tree and
 * holds one watcher per connection it is told of; the watcher flags the target parameter as
 * automated and deletes the connection when either end is removed. That deletion comes back
 * through the manager's child listener, which destroys the watcher and rebuilds the modulation.
 * ConnectionBase resolves the nodes of one connection for scripts, and the NodeBase methods at the
 * end create, find and remove connections that control a node's bypass state.
 */
#include "weavenet/node/ConnectionSourceManager.h"

#include "core/util/StoredNumber.h"
#include "weavenet/containers/NodeContainer.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/network/DynamicChainBuilder.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/Parameter.h"
#include "weavenet/node/PropertyIds.h"

namespace weavenet
{

using namespace runa::valuetree;

// Tries to hook up at once. While a network is loading the target may not be in the tree yet, so
// if either end is missing initialise() is also handed to the network as a post-init function.
ConnectionSourceManager::CableRemoveListener::CableRemoveListener(ConnectionSourceManager& m,
                                                                  juce::ValueTree connection,
                                                                  juce::ValueTree sourceNode)
    : connectionTree(connection), sourceNodeTree(sourceNode), manager(m)
{
    auto* n = manager.getNetwork();

    if (n == nullptr)
        return;

    targetTree = findTargetTree(connectionTree, n->getValueTree().getChildWithName(PropertyIds::Node));

    if (!sourceNodeTree.isValid() || !targetTree.isValid())
    {
        // The watcher can be destroyed before the network runs the function; the weak reference is
        // then null and the function reports that it is done.
        juce::WeakReference<CableRemoveListener> safeThis(this);
        n->addPostInitFunction(
            [safeThis]()
            {
                if (auto* l = safeThis.get())
                    return l->initialise();

                return true;
            });
    }

    initialise();
}

// Removing a connection takes the automated flag off its target again. A bypass connection, or one
// whose target was not found, has no parameter tree here and leaves nothing to reset.
ConnectionSourceManager::CableRemoveListener::~CableRemoveListener()
{
    if (targetParameterTree.isValid())
        targetParameterTree.setProperty(PropertyIds::Automated, false, manager.getUndoManager());

    masterReference.clear();
}

// Returns false only while the target cannot be found, so that the caller can try again; without a
// network there is nothing left to do and it returns true. It can run twice for one connection,
// since the constructor calls it directly as well as registering it.
bool ConnectionSourceManager::CableRemoveListener::initialise()
{
    auto* n = manager.getNetwork();

    if (n == nullptr)
        return true;

    // Searched again, because the target may have been added after the constructor looked for it.
    targetTree = findTargetTree(connectionTree, n->getValueTree().getChildWithName(PropertyIds::Node));

    if (!targetTree.isValid())
        return false;

    // The range is taken from the target parameter, which the range listener below watches, so the
    // connection keeps no copy of its own.
    runa::ParameterRange::removeRangeProperties(connectionTree, manager.getUndoManager(true));

    targetRemoveListener.setCallback(targetTree, AsyncMode::Synchronously, false,
                                     [this](juce::ValueTree& t) { onRemoved(t); });

    if (sourceNodeTree.isValid())
        sourceRemoveListener.setCallback(sourceNodeTree, AsyncMode::Synchronously, false,
                                         [this](juce::ValueTree& t) { onRemoved(t); });

    // Bypassed addresses the node itself and not an entry in its Parameters, so such a connection
    // has no automated flag to set and no range to watch.
    if (connectionTree[PropertyIds::ParameterId].toString() != PropertyIds::Bypassed.toString())
    {
        targetParameterTree = targetTree.getChildWithName(PropertyIds::Parameters)
                                  .getChildWithProperty(PropertyIds::ID, connectionTree[PropertyIds::ParameterId]);

        if (targetParameterTree.isValid())
        {
            targetParameterTree.setProperty(PropertyIds::Automated, true, manager.getUndoManager());

            // A changed target range makes the existing modulation connections outdated, so they
            // are rebuilt at once.
            rangeListener.setCallback(
                targetParameterTree, runa::ParameterRange::getRangeIds(runa::ParameterRange::NodeParameters),
                AsyncMode::Synchronously,
                [this](const juce::Identifier&, const juce::var&) { manager.rebuildModulationConnections(); });
        }
    }

    return true;
}

// Serves both ends of the connection. A node that is being moved to another parent also leaves the
// tree for a moment; its connections must survive that, so they are kept while isBeingReparented()
// holds.
void ConnectionSourceManager::CableRemoveListener::onRemoved(juce::ValueTree& removed)
{
    auto* n = manager.getNetwork();

    if (n == nullptr)
        return;

    auto* node = n->getNodeForValueTree(removed, true);

    if (node == nullptr || node->isBeingReparented())
        return;

    // the manager's child listener destroys this watcher inside the removal
    auto c = connectionTree;
    // Fetched into a local, like the tree handle above, because no member may be touched once the
    // removal has started.
    auto* um = manager.getUndoManager();
    c.getParent().removeChild(c, um);
}

//==============================================================================

ConnectionSourceManager::ConnectionSourceManager(DspNetwork* n, juce::ValueTree connections)
    : network(n), connectionsTree(connections)
{
}

// The order matters: first the child listener is silenced so that it cannot reach the watchers,
// then they are cleared while the manager is still whole, since each destructor asks it for the
// undo manager.
ConnectionSourceManager::~ConnectionSourceManager()
{
    childListener.setCallback({}, AsyncMode::Unregistered, {});
    watchers.clear();
}

DspNetwork* ConnectionSourceManager::getNetwork() const
{
    return network.get();
}

// Null when the network is gone; value tree changes made with it are then simply not undoable.
juce::UndoManager* ConnectionSourceManager::getUndoManager(bool evenWhileUndoing) const
{
    auto* n = network.get();
    return n != nullptr ? n->getUndoManager(evenWhileUndoing) : nullptr;
}

// Keeps the watchers in step with the connections: an added child gets one, a removed child loses
// its own, and either way the modulation is rebuilt afterwards.
void ConnectionSourceManager::initConnectionSourceListeners()
{
    childListener.setCallback(connectionsTree, AsyncMode::Synchronously,
                              [this](juce::ValueTree& c, bool wasAdded)
                              {
                                  if (wasAdded)
                                  {
                                      // The source is the closest node above the connections tree.
                                      // It can be invalid here, which the watcher's constructor
                                      // handles.
                                      watchers.add(
                                          new CableRemoveListener(*this, c, getNodeTreeAbove(connectionsTree)));
                                  }
                                  else
                                  {
                                      for (int i = 0; i < watchers.size(); ++i)
                                      {
                                          // Compares tree identity, not contents, so two
                                          // connections with equal properties are still told
                                          // apart.
                                          if (watchers[i]->connectionTree == c)
                                          {
                                              watchers.remove(i);
                                              break;
                                          }
                                      }
                                  }

                                  rebuildModulationConnections();
                              });

    initialised = true;
}

// Returns a script object for the connection to the target and creates the connection only if
// there is none. Calling it twice for one parameter therefore leaves a single connection.
juce::var ConnectionSourceManager::addTarget(Parameter* target)
{
    if (target == nullptr || target->getParentNode() == nullptr)
        return {};

    auto* targetNode = target->getParentNode();
    target->getTreeData().setProperty(PropertyIds::Automated, true, targetNode->getUndoManager());

    auto existing = juce::ValueTree();

    for (auto c : connectionsTree)
        if (c[PropertyIds::NodeId].toString() == targetNode->getId() &&
            c[PropertyIds::ParameterId].toString() == target->getId())
            existing = c;

    if (!existing.isValid())
    {
        existing = juce::ValueTree(PropertyIds::Connection);
        // The ids are set while the tree is still detached: the watcher reads them as soon as the
        // child is added, and adding the finished child is a single undoable step.
        existing.setProperty(PropertyIds::NodeId, targetNode->getId(), nullptr);
        existing.setProperty(PropertyIds::ParameterId, target->getId(), nullptr);
        connectionsTree.addChild(existing, -1, targetNode->getUndoManager());
    }

    return juce::var(new ConnectionBase(network.get(), existing));
}

// Handles two kinds of children. An entry that is itself a node counts as connected when the
// parameter belongs to that node or to one nested in it; other entries are matched by the
// parameter.
bool ConnectionSourceManager::isConnectedTo(Parameter* target) const
{
    if (target == nullptr || target->getParentNode() == nullptr)
        return false;

    for (auto c : connectionsTree)
    {
        if (c.hasType(PropertyIds::Node))
        {
            auto nt = target->getParentNode()->getValueTree();

            if (c == nt || nt.isAChildOf(c))
                return true;
        }
        else if (target->matchesConnectionTree(c))
            return true;
    }

    return false;
}

// Returns the tree itself if it is already a node, and an invalid tree if there is none on the way
// up.
juce::ValueTree ConnectionSourceManager::getNodeTreeAbove(juce::ValueTree t)
{
    while (t.isValid() && !t.hasType(PropertyIds::Node))
        t = t.getParent();

    return t;
}

// Searches depth first for a node with the connection's NodeId that really owns the named
// parameter. For NodeId "a" and ParameterId "Gain", a node "a" without a Gain parameter is passed
// over and the search goes on inside it.
juce::ValueTree ConnectionSourceManager::findTargetTree(const juce::ValueTree& connection, const juce::ValueTree& root)
{
    if (!root.isValid())
        return {};

    if (root.hasType(PropertyIds::Node) &&
        root[PropertyIds::ID].toString() == connection[PropertyIds::NodeId].toString())
    {
        const auto pid = connection[PropertyIds::ParameterId].toString();

        // Needs no parameter entry, so the matching id is enough.
        if (pid == PropertyIds::Bypassed.toString())
            return root;

        if (root.getChildWithName(PropertyIds::Parameters).getChildWithProperty(PropertyIds::ID, pid).isValid())
            return root;
    }

    for (auto c : root.getChildWithName(PropertyIds::Nodes))
        if (auto r = findTargetTree(connection, c); r.isValid())
            return r;

    return {};
}

//==============================================================================

namespace connection_base_cpp
{

// Static entry points for the script engine. The unchecked cast holds because ConnectionBase
// registers these functions on itself.
struct Wrapper
{
    static ConnectionBase& self(runa::ApiClass* o) { return *static_cast<ConnectionBase*>(o); }

    static juce::var getTarget(runa::ApiClass* o) { return self(o).getTarget(); }
    static juce::var getSourceNode(runa::ApiClass* o, juce::var s)
    {
        return self(o).getSourceNode(static_cast<bool>(s));
    }
    static juce::var disconnect(runa::ApiClass* o)
    {
        self(o).disconnect();
        return {};
    }
    static juce::var isConnected(runa::ApiClass* o) { return self(o).isConnected(); }
    static juce::var getConnectionType(runa::ApiClass* o) { return self(o).getConnectionType(); }
    static juce::var getUpdateRate(runa::ApiClass* o) { return self(o).getUpdateRate(); }
};

} // namespace connection_base_cpp

// Resolves everything once, at construction, into references that are tested on each use. Without
// a network the functions are still registered, but the nodes stay empty.
ConnectionBase::ConnectionBase(DspNetwork* n, juce::ValueTree connection)
    : ConstScriptingObject(n != nullptr ? n->getScriptProcessor() : nullptr, 0), network(n), connectionTree(connection)
{
    using W = connection_base_cpp::Wrapper;
    addFunction("getTarget", W::getTarget);
    addFunction("getSourceNode", W::getSourceNode);
    addFunction("disconnect", W::disconnect);
    addFunction("isConnected", W::isConnected);
    addFunction("getConnectionType", W::getConnectionType);
    addFunction("getUpdateRate", W::getUpdateRate);

    if (n == nullptr)
        return;

    sourceNode = n->getNodeForValueTree(ConnectionSourceManager::getNodeTreeAbove(connection), true);

    if (auto* t = n->getNodeWithId(connection[PropertyIds::NodeId].toString()))
        targetParameter = t->getParameterFromName(connection[PropertyIds::ParameterId].toString());

    signalSourceNode = parameter::getRealSourceNode(sourceNode.get());

    auto* ss = signalSourceNode.get();
    auto* tp = targetParameter.get();

    if (ss != nullptr && tp != nullptr)
    {
        auto sourceTree = ss->getValueTree();
        auto targetTree = tp->getTreeData();

        // Looks for the closest container around both ends. If source A and target B sit side by
        // side in container C, t starts as C's list of nodes, which already holds B, and its
        // parent is C. A target inside the source itself leaves updateNode empty.
        if (!targetTree.isAChildOf(sourceTree))
        {
            auto t = sourceTree.getParent();

            while (t.isValid() && !targetTree.isAChildOf(t))
                t = t.getParent();

            updateNode = n->getNodeForValueTree(t.getParent(), true);
        }
    }
}

ConnectionBase::~ConnectionBase() = default;

juce::var ConnectionBase::getTarget() const
{
    if (auto* p = targetParameter.get())
        return juce::var(p);

    return juce::var::undefined();
}

juce::var ConnectionBase::getSourceNode(bool signalSource) const
{
    // A connection that has been removed from its parent reports no source, even if the node still
    // exists.
    if (!connectionTree.getParent().isValid())
        return juce::var::undefined();

    if (auto* n = signalSource ? signalSourceNode.get() : sourceNode.get())
        return juce::var(n);

    return juce::var::undefined();
}

// Calling it again does nothing, as the removed connection no longer has a parent.
void ConnectionBase::disconnect()
{
    auto* n = network.get();
    connectionTree.getParent().removeChild(connectionTree, n != nullptr ? n->getUndoManager() : nullptr);
}

// Taken from the container found in the constructor; 0 if there was none or it is gone.
int ConnectionBase::getUpdateRate() const
{
    if (auto* u = updateNode.get())
        return u->getLastSampleCount();

    return 0;
}

//==============================================================================
// The bypass and connection methods of NodeBase

juce::var NodeBase::connectTo(const juce::var& target, const juce::var& source)
{
    if (auto* p = dynamic_cast<Parameter*>(target.getObject()))
        return addModulationConnection(source, p);

    return juce::var::undefined();
}

// Works in one of two ways. A description such as "a.Gain" adds a connection from that source to
// this node's Bypassed; any other value, such as an empty string, removes the current one. The
// connection is stored at the source, so both ways have to find the source's tree first.
void NodeBase::connectToBypass(const juce::var& source)
{
    auto* network = getRootNetwork();

    if (network == nullptr)
        return;

    auto* um = getUndoManager();
    juce::ValueTree sourceTree;

    // "node.parameter", or an object naming "ID" and "ParameterId"
    const auto text = source.isString() ? source.toString() : juce::String();
    const bool isDescription = source.isObject() || text.contains(".");

    if (isDescription)
    {
        const auto nodeId =
            source.isObject() ? source[PropertyIds::ID].toString() : text.upToFirstOccurrenceOf(".", false, false);
        const auto parameterId = source.isObject() ? source[PropertyIds::ParameterId].toString()
                                                   : text.fromFirstOccurrenceOf(".", false, false);
        const bool switchTarget = source.isObject() && static_cast<bool>(source[PropertyIds::SwitchTarget]);

        if (auto* sourceNode = network->getNodeWithId(nodeId))
        {
            // For a switch target the ParameterId is an index into SwitchTargets: "2" picks the
            // third. Otherwise the source has to be a container, and one of its own parameters is
            // used.
            if (switchTarget)
                sourceTree = sourceNode->getValueTree()
                                 .getChildWithName(PropertyIds::SwitchTargets)
                                 .getChild(runa::StoredNumber::toInt(parameterId));
            else if (dynamic_cast<NodeContainer*>(sourceNode) != nullptr)
                sourceTree = sourceNode->getParameterTree().getChildWithProperty(PropertyIds::ID, parameterId);
        }
    }

    if (sourceTree.isValid())
    {
        auto connections = sourceTree.getOrCreateChildWithName(PropertyIds::Connections, um);

        // An existing connection from this source is left alone, so repeated calls add no
        // duplicate.
        for (auto c : connections)
            if (c[PropertyIds::NodeId].toString() == getId() &&
                c[PropertyIds::ParameterId].toString() == PropertyIds::Bypassed.toString())
                return;

        juce::ValueTree c(PropertyIds::Connection);
        c.setProperty(PropertyIds::NodeId, getId(), nullptr);
        c.setProperty(PropertyIds::ParameterId, PropertyIds::Bypassed.toString(), nullptr);
        connections.addChild(c, -1, um);
        return;
    }

    // a description that names no source changes nothing
    if (isDescription)
        return;

    // Refreshed rather than read from the cache, because the connection may have changed since the
    // text was last built.
    const auto current = getDynamicBypassSource(true);
    const auto removeFrom = [this, um](juce::ValueTree connections)
    {
        for (auto c : connections)
        {
            if (c[PropertyIds::NodeId].toString() == getId() &&
                c[PropertyIds::ParameterId].toString() == PropertyIds::Bypassed.toString())
            {
                connections.removeChild(c, um);
                // Leaves right after the removal, so the loop does not go on over a list it has
                // just changed.
                return;
            }
        }
    };

    // Takes apart the text built by getDynamicBypassSource(): "a.Gain" leads to parameter Gain of
    // node a, "a[2]" to its third switch target.
    if (current.contains("."))
    {
        if (auto* n = network->getNodeWithId(current.upToFirstOccurrenceOf(".", false, false)))
            if (auto* p = n->getParameterFromName(current.fromFirstOccurrenceOf(".", false, false)))
                removeFrom(p->getTreeData().getChildWithName(PropertyIds::Connections));
    }
    else if (current.contains("["))
    {
        if (auto* n = network->getNodeWithId(current.upToFirstOccurrenceOf("[", false, false)))
        {
            const int index = runa::StoredNumber::toInt(current.fromFirstOccurrenceOf("[", false, false));
            removeFrom(n->getValueTree()
                           .getChildWithName(PropertyIds::SwitchTargets)
                           .getChild(index)
                           .getChildWithName(PropertyIds::Connections));
        }
    }
}

// Without refresh it returns the text of the last search, which is cheap but can be outdated. With
// refresh it walks the network's tree and stores the result, which is empty when no connection
// controls the bypass.
juce::String NodeBase::getDynamicBypassSource(bool refresh)
{
    if (!refresh)
        return bypassSourceText;

    bypassSourceText = {};

    auto* network = getRootNetwork();

    if (network == nullptr)
        return {};

    juce::ValueTree found;
    const auto id = getId();

    // Depth first, stopping at the first match. It starts at the network's root because this node
    // keeps no record of who controls it.
    std::function<bool(const juce::ValueTree&)> search = [&](const juce::ValueTree& t)
    {
        if (t.hasType(PropertyIds::Connection) && t[PropertyIds::NodeId].toString() == id &&
            t[PropertyIds::ParameterId].toString() == PropertyIds::Bypassed.toString())
        {
            found = t;
            return true;
        }

        for (auto c : t)
            if (search(c))
                return true;

        return false;
    };

    search(network->getValueTree());

    if (!found.isValid())
        return {};

    juce::String text = ConnectionSourceManager::getNodeTreeAbove(found)[PropertyIds::ID].toString();

    juce::ValueTree parameterTree, switchTarget;

    // Climbs from the connection to its node and notes on the way whether it hangs below a
    // parameter or a switch target.
    for (auto t = found; t.isValid() && !t.hasType(PropertyIds::Node); t = t.getParent())
    {
        if (t.hasType(PropertyIds::Parameter))
            parameterTree = t;
        if (t.hasType(PropertyIds::SwitchTarget))
            switchTarget = t;
    }

    // Gives "a.Gain" for a parameter and "a[2]" for the third switch target; with neither, the
    // text stays the plain node id.
    if (parameterTree.isValid())
        text << "." << parameterTree[PropertyIds::ID].toString();
    else if (switchTarget.isValid())
        text << "[" << switchTarget.getParent().indexOf(switchTarget) << "]";

    bypassSourceText = text;
    return text;
}

} // namespace weavenet

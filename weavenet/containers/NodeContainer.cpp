/*
 * Keeps a container's child nodes and parameters in step with its value tree, prepares them and
 * lays them out in the editor. Edits go to the tree; synchronous listeners then update the node
 * list, after which updateChannels prepares the container again and rebuildSnapshot copies the
 * list. withUpdatesHeld gathers such follow-up work so that a batch of changes triggers it once.
 * SerialNode and ParallelNode build on this: their prepare calls prepareNodes, which derives the
 * children's specs from the container's.
 */
#include "weavenet/containers/NodeContainer.h"

#include "weavenet/containers/CloneNode.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/network/DynamicChainBuilder.h"
#include "weavenet/node/ModulationSourceNode.h"
#include "weavenet/node/NodeComponentCreator.h"
#include "weavenet/node/PropertyIds.h"

namespace weavenet
{

using namespace runa::valuetree;

//==============================================================================

NodeContainer::MacroParameter::MacroParameter(NodeBase* parentNode, const juce::ValueTree& parameterTree)
    : Parameter(parentNode, parameterTree),
      ConnectionSourceManager(parentNode->getRootNetwork(),
                              juce::ValueTree(parameterTree)
                                  .getOrCreateChildWithName(PropertyIds::Connections, parentNode->getUndoManager())),
      targetHolder(new parameter::dynamic_base_holder())
{
    // Range changes rebuild the connections, but not before the constructor has set everything up:
    // until then the constructed flag turns rebuilds into no-ops.
    rangeListener.setCallback(data, runa::ParameterRange::getRangeIds(runa::ParameterRange::NodeParameters),
                              AsyncMode::Synchronously,
                              [this](const juce::Identifier&, const juce::var&)
                              {
                                  if (constructed)
                                      rebuildModulationConnections();
                              });

    constructed = true;
    initConnectionSourceListeners();
    // Builds the chain for connections already stored in the tree and installs the holder as this
    // parameter's target.
    rebuildModulationConnections();
}

NodeContainer::MacroParameter::~MacroParameter() = default;

void NodeContainer::MacroParameter::setDynamicParameter(parameter::dynamic_base::Ptr newTarget)
{
    // The parameter keeps one holder for life and only the holder's content is swapped. Passing
    // the holder itself is ignored here, since it would otherwise become its own target.
    if (newTarget.get() != targetHolder.get())
        targetHolder->setParameter(parent, newTarget);

    // True on the first call, or if something else was installed meanwhile; later calls find the
    // holder in place.
    if (getDynamicParameter().get() != targetHolder.get())
        Parameter::setDynamicParameter(targetHolder.get());
}

void NodeContainer::MacroParameter::rebuildModulationConnections()
{
    if (!constructed)
        return;

    setDynamicParameter(parameter::buildDynamicChain(parent, getConnectionsTree(), true));
}

//==============================================================================

NodeContainer::NodeContainer() = default;

NodeContainer::~NodeContainer()
{
    // Detached before the nodes go, because both callbacks work on this object and its lists.
    nodeListener.setCallback({}, AsyncMode::Unregistered, {});
    parameterListener.setCallback({}, AsyncMode::Unregistered, {});
    nodes.clear();
}

// A node as value is moved to the index; any other value removes the child at that index. Only the
// tree is edited, through the undo manager, and the node listener brings the node list in line.
void NodeContainer::assignByIndex(int index, const juce::var& newValue)
{
    auto* self = asNode();
    auto* network = self->getRootNetwork();

    if (network == nullptr)
        return;

    DspNetwork::ScopedNetworkWriteLock sl(network, true);

    auto* um = self->getUndoManager();

    if (auto* n = dynamic_cast<NodeBase*>(newValue.getObject()))
    {
        auto t = n->getValueTree();
        // Taken out of its old parent first, as a tree can have only one. Within the same
        // container this shifts the later children: moving A in [A, B, C] to index 2 leaves [B,
        // C], then gives [B, C, A].
        t.getParent().removeChild(t, um);
        getNodeTree().addChild(t, index, um);
    }
    else
    {
        auto nt = getNodeTree();
        // An index out of range yields an invalid child, and removing that does nothing.
        nt.removeChild(nt.getChild(index), um);
    }
}

juce::var NodeContainer::readByIndex(int index) const
{
    if (juce::isPositiveAndBelow(index, nodes.size()))
        return juce::var(nodes[index].get());

    return juce::var::undefined();
}

juce::Component* NodeContainer::createExtraComponent()
{
    return new juce::Component("MacroToolbar");
}

bool NodeContainer::isPolyphonicContainer() const
{
    auto* self = asNode();

    // The question climbs from container to container; the outermost one takes the answer from the
    // network.
    if (auto* p = dynamic_cast<NodeContainer*>(self->getParentNode()))
        return p->isPolyphonicContainer();

    if (auto* n = self->getRootNetwork())
        return n->isPolyphonic();

    return false;
}

bool NodeContainer::isLocked() const
{
    return static_cast<bool>(asNode()->getValueTree()[PropertyIds::Locked]);
}

void NodeContainer::initListeners(bool withParameters)
{
    // the first report names every child: one update for all of them
    withUpdatesHeld(
        [this]
        {
            nodeListener.setCallback(getNodeTree(), AsyncMode::Synchronously,
                                     [this](juce::ValueTree& c, bool added) { nodeAddedOrRemoved(c, added); });
        });

    // Without this listener, entries in the parameter tree create no MacroParameter;
    // initFixedParameters is the way to build parameters from a fixed list instead.
    if (withParameters)
        parameterListener.setCallback(asNode()->getParameterTree(), AsyncMode::Synchronously,
                                      [this](juce::ValueTree& c, bool added) { parameterAddedOrRemoved(c, added); });
}

juce::ValueTree NodeContainer::getNodeTree()
{
    auto* self = asNode();
    return self->getValueTree().getOrCreateChildWithName(PropertyIds::Nodes, self->getUndoManager());
}

// Called for each child tree that enters or leaves the node tree. It finds the node for the tree,
// sets or clears its parent, changes the list under the write lock and then updates channels and
// snapshot, or just marks them as wanted while updates are held.
void NodeContainer::nodeAddedOrRemoved(juce::ValueTree& child, bool wasAdded)
{
    auto* self = asNode();
    auto* network = self->getRootNetwork();

    if (network == nullptr)
        return;

    if (auto* n = network->getNodeForValueTree(child, true))
    {
        // The lock is needed only once the network is prepared.
        const bool shouldLock = network->isPrepared();

        if (wasAdded)
        {
            // A node already in the list is not inserted twice; the snapshot is all that gets
            // refreshed.
            if (nodes.contains(n))
            {
                if (updateHolds > 0)
                    snapshotWanted = true;
                else
                    rebuildSnapshot();

                return;
            }

            n->setParentNode(self);
            // The position comes from the tree, so the list follows the tree's order and not the
            // order of the reports.
            const int index = getNodeTree().indexOf(child);

            {
                DspNetwork::ScopedNetworkWriteLock sl(network, shouldLock);
                nodes.insert(index, n);

                if (updateHolds > 0)
                    channelsWanted = true;
                else
                    updateChannels();
            }
        }
        else
        {
            // Holds a reference, so the node outlives its removal from the list and is released
            // only after the lock's scope has ended.
            NodeBase::Ptr keep(n);
            n->setParentNode(nullptr);

            {
                DspNetwork::ScopedNetworkWriteLock sl(network, shouldLock);
                while (nodes.contains(n))
                    nodes.removeObject(n);

                if (updateHolds > 0)
                    channelsWanted = true;
                else
                    updateChannels();
            }
        }

        // Runs after the inner lock scope has closed, when the list and parent already show the
        // change.
        network->runPostInitFunctions();
    }

    if (updateHolds > 0)
        snapshotWanted = true;
    else
        rebuildSnapshot();
}

void NodeContainer::withUpdatesHeld(const std::function<void()>& change)
{
    // the audio thread never runs the children between the change and their update
    auto* network = asNode()->getRootNetwork();
    DspNetwork::ScopedNetworkWriteLock sl(network, network != nullptr && network->isPrepared());

    // A counter instead of a flag allows nesting: inner calls return early and the outermost one
    // does the updates. With five children reported inside, the five inserts lead to one
    // updateChannels and one rebuildSnapshot.
    ++updateHolds;
    change();

    if (--updateHolds > 0)
        return;

    // The mark is cleared before the update runs, so a request made during the update is not wiped
    // out afterwards.
    if (std::exchange(channelsWanted, false))
        updateChannels();

    if (std::exchange(snapshotWanted, false))
        rebuildSnapshot();
}

void NodeContainer::rebuildSnapshot()
{
    // clearQuick keeps the allocated storage for the refill.
    childSnapshot.clearQuick();

    for (auto* n : nodes)
        childSnapshot.add(n);
}

void NodeContainer::parameterAddedOrRemoved(juce::ValueTree& child, bool wasAdded)
{
    auto* self = asNode();
    auto* network = self->getRootNetwork();

    // The mismatch is judged afresh on each change, so the previous report is dropped first.
    if (network != nullptr)
        network->getErrorHandler().removeError(self, Error::CloneMismatch);

    if (wasAdded)
    {
        // Applies to a direct child of a clone container. The error is only reported; the
        // parameter is still created below.
        if (auto* p = self->getParentNode();
            p != nullptr && p->getFactoryName() == "clone" &&
            p->getValueTree()[PropertyIds::FactoryPath].toString().startsWith("container."))
        {
            if (network != nullptr)
                network->getErrorHandler().addError(self, Error(Error::CloneMismatch, 0, 0),
                                                    "A cloned container must not have any parameters of its own");
        }

        self->addParameter(new MacroParameter(self, child));
    }
    else
    {
        for (int i = 0; i < self->getNumParameters(); ++i)
        {
            // Compares the tree's identity, not its content, so another parameter with equal
            // properties is not removed by mistake.
            if (self->getParameterFromIndex(i)->getTreeData() == child)
            {
                self->removeParameter(i);
                // Removal shifts the indices, so the loop must not go on.
                break;
            }
        }
    }
}

// Stores the container's own specs, then hands each child a changed copy. In a container with
// fixed 64 sample chunks and a 512 sample block, containerBlockSize stays 512 while the children
// are prepared for 64.
void NodeContainer::prepareNodes(PrepareSpecs specs)
{
    containerSampleRate = specs.sampleRate;
    containerBlockSize = specs.blockSize;
    voiceIndex = specs.polyHandler;

    // These calls may depend on the container values stored above, as the block size containers
    // do, so they must come after them.
    specs.sampleRate = getSampleRateForChildNodes();
    specs.blockSize = getBlockSizeForChildNodes();

    auto* network = asNode()->getRootNetwork();

    for (auto* n : nodes)
    {
        if (network != nullptr)
            network->getErrorHandler().removeError(n, Error::AllClearable);

        // Each child has its own try block: one that refuses the specs gets the error and is not
        // reset, while the others are still prepared. The caller sees no exception from it.
        try
        {
            n->prepare(specs);
            n->reset();
        }
        catch (Error& e)
        {
            if (network != nullptr)
                network->getErrorHandler().addError(n, e, {});
        }
    }
}

void NodeContainer::resetNodes()
{
    for (auto* n : nodes)
        n->reset();
}

// Depth first, with each container ahead of its own children and this container left out: [A, B]
// with C inside A gives A, C, B.
NodeBase::List NodeContainer::getChildNodesRecursive()
{
    NodeBase::List l;

    for (auto* n : nodes)
    {
        l.add(n);

        if (auto* c = dynamic_cast<NodeContainer*>(n))
            l.addArray(c->getChildNodesRecursive());
    }

    return l;
}

// Visits this node first, then the children in order. A visitor that returns true ends the whole
// walk, and that true is passed up to the caller.
bool NodeContainer::forEachNode(const NodeBase::Visitor& f)
{
    if (f(asNode()))
        return true;

    for (auto* n : nodes)
        if (n->forEach(f))
            return true;

    return false;
}

// Creates the parameters in the order of the node's own description list. Trees are matched by ID,
// so values saved earlier are kept, and only missing ones are added from the description.
void NodeContainer::initFixedParameters()
{
    auto* self = asNode();
    auto* um = self->getUndoManager();
    auto list = self->createInternalParameterList();
    auto pTree = self->getValueTree().getOrCreateChildWithName(PropertyIds::Parameters, um);

    for (const auto& d : list)
    {
        auto t = pTree.getChildWithProperty(PropertyIds::ID, d.getId());

        if (!t.isValid())
        {
            t = d.toValueTree();
            pTree.addChild(t, -1, um);
        }

        auto* p = new Parameter(self, t);
        auto target = new parameter::dynamic_base(d);
        // The range is set before the target is attached to the parameter, so the target is not
        // used with an unset one.
        target->range = d.toRange();
        p->setValueNames(d.valueNames);
        self->addParameter(p);
        p->setDynamicParameter(target);
    }
}

// Rebuilds the specs the container was prepared with, before any change made for its children, so
// they can be passed to prepare again.
PrepareSpecs NodeContainer::getContainerSpecs() const
{
    PrepareSpecs ps;
    ps.sampleRate = containerSampleRate;
    ps.blockSize = containerBlockSize;
    ps.numChannels = asNode()->getLastSpecs().numChannels;
    ps.polyHandler = voiceIndex;
    return ps;
}

// Repeats the container's prepare after a change of children, which also prepares a newly inserted
// node. Before the first prepare the sample rate is not positive and only the layout notice is
// sent.
void NodeContainer::updateChannels()
{
    channelLayoutChanged(nullptr);

    if (containerSampleRate > 0.0)
    {
        auto* self = asNode();
        const auto ps = getContainerSpecs();

        try
        {
            self->prepare(ps);
        }
        catch (Error& e)
        {
            // Caught here because the callers are tree callbacks, which have no use for the
            // exception; the node shows the error.
            if (auto* n = self->getRootNetwork())
                n->getErrorHandler().addError(self, e, {});
        }
    }
}

//==============================================================================

juce::Rectangle<int> getContainerPositionInCanvas(const NodeBase& node, const NodeContainer& c, bool vertical,
                                                  juce::Point<int> topLeft)
{
    // Room for 100 pixels per parameter, at least 128 and never narrower than the title: three
    // parameters without an extra strip need 300.
    const int extraWidth = NodeComponentCreator::containerStripWidth(node);
    const int minWidth = juce::jmax(juce::jmax(128, extraWidth + 100 * node.getNumParameters()),
                                    static_cast<int>(NodeBase::getEditorTextWidth(node.getDisplayName()) + 96.0f));
    const int header = static_cast<bool>(node.getValueTree()[PropertyIds::ShowParameters]) ? 164 : 58;
    const auto* clone = dynamic_cast<const CloneNode*>(&node);
    bool clonesHidden = false;

    juce::Rectangle<int> r(topLeft.x, topLeft.y, minWidth, header);
    int x = 10;
    int y = header;
    int width = minWidth;
    int bottom = header;
    int index = 0;

    for (auto* child : c.getNodeList())
    {
        // The index advances for hidden clones too, so it stays the clone's position in the node
        // list.
        if (clone != nullptr && !clone->isCloneDisplayed(index++))
        {
            clonesHidden = true;
            continue;
        }

        // A folded container keeps just its header height; children are not measured.
        if (static_cast<bool>(node.getValueTree()[PropertyIds::Folded]))
            break;

        // Children are placed relative to the container, starting at x 10 below the header, not at
        // topLeft.
        const auto cr = child->getPositionInCanvas({x, y});
        bottom = juce::jmax(bottom, cr.getBottom());

        if (vertical)
        {
            width = juce::jmax(width, cr.getWidth());
            y = cr.getBottom() + 10;
        }
        else
        {
            x = cr.getRight() + 10;
        }
    }

    // For one child of 200 by 100 under a header of 58 and a minimum width of 128, bottom is 158:
    // the vertical size is 220 by 182, the horizontal one 220 by 192. Hidden clones add 128 along
    // the direction of the layout.
    if (vertical)
        r.setSize(width + 20, bottom + 24 + (clonesHidden ? 128 : 0));
    else
        r.setSize(juce::jmax(minWidth, x) + (clonesHidden ? 128 : 0), bottom + 34);

    return node.getBoundsToDisplay(r);
}

//==============================================================================

void SerialNode::DynamicSerialProcessor::process(ProcessData& d)
{
    auto* self = parent->asNode();
    auto* network = self->getRootNetwork();

    // the editor's signal display reads the levels before and after each child
    if (network != nullptr && network->isSignalDisplayEnabled())
    {
        // Slot 0 takes the level before processing and slot 1 the level after it, for the
        // container as for each child.
        self->storePeakLevels(d, 0);

        for (auto* n : parent->getNodeList())
        {
            n->storePeakLevels(d, 0);
            n->process(d);
            n->storePeakLevels(d, 1);
        }

        self->storePeakLevels(d, 1);
        return;
    }

    // The children share one buffer, so each works on the output of the one before it.
    for (auto* n : parent->getNodeList())
        n->process(d);
}

SerialNode::SerialNode(DspNetwork* n, juce::ValueTree d) : NodeBase(n, d)
{
    auto props = getPropertyTree();

    // Only a tree without the property gets the default, so a saved orientation survives loading.
    if (!props.getChildWithProperty(PropertyIds::ID, PropertyIds::IsVertical.toString()).isValid())
    {
        juce::ValueTree p(PropertyIds::Property);
        // No undo manager is needed while the new tree is unattached; adding it below is the one
        // undoable step.
        p.setProperty(PropertyIds::ID, PropertyIds::IsVertical.toString(), nullptr);
        p.setProperty(PropertyIds::Value, true, nullptr);
        props.addChild(p, -1, getUndoManager());
    }

    serialProcessor.initialise(this);
}

bool SerialNode::isVertical() const
{
    auto p = v_data.getChildWithName(PropertyIds::Properties)
                 .getChildWithProperty(PropertyIds::ID, PropertyIds::IsVertical.toString());
    // Reads without creating anything, and counts a missing property as vertical.
    return p.isValid() ? static_cast<bool>(p[PropertyIds::Value]) : true;
}

void SerialNode::prepare(PrepareSpecs specs)
{
    NodeBase::prepare(specs);
    prepareNodes(specs);
}

juce::Component* SerialNode::createComponent()
{
    // The lock wins over the orientation, which changes only the look: a horizontal SerialNode
    // still processes its children one after another. getPositionInCanvas tests the lock first
    // too, so bounds and component match.
    if (isLocked())
        return NodeComponentCreator::lockedContainer(this);

    if (isVertical())
        return NodeComponentCreator::serial(this);

    return NodeComponentCreator::parallel(this);
}

juce::Rectangle<int> SerialNode::getPositionInCanvas(juce::Point<int> topLeft) const
{
    if (isLocked())
        return getBoundsToDisplay(getParameterGridBounds(*this, topLeft));

    return getContainerPositionInCanvas(*this, *this, isVertical(), topLeft);
}

namespace node_container_cpp
{

juce::var addMacroConnection(NodeBase& container, const juce::var& source, Parameter* target)
{
    // The source is a parameter name. An unknown name, or a parameter that is not a
    // MacroParameter, gives undefined and makes no connection.
    if (auto* m = dynamic_cast<NodeContainer::MacroParameter*>(container.getParameterFromName(source.toString())))
        return m->addTarget(target);

    return juce::var::undefined();
}

juce::Rectangle<int> getExtraBounds(const NodeContainer& c)
{
    if (!c.isLocked())
        return {};

    // Looks at direct children only; the first locked modulation node is enough for the larger
    // area.
    for (auto* n : c.getNodeList())
        if (ModulationSourceNode::isLockedModulationNode(*n))
            return {0, 0, 256, 70};

    return {0, 0, 128, 32};
}

} // namespace node_container_cpp

juce::var SerialNode::addModulationConnection(const juce::var& source, Parameter* target)
{
    return node_container_cpp::addMacroConnection(*this, source, target);
}

juce::Rectangle<int> SerialNode::getExtraComponentBounds() const
{
    return node_container_cpp::getExtraBounds(*this);
}

//==============================================================================

ParallelNode::ParallelNode(DspNetwork* n, juce::ValueTree d) : NodeBase(n, d) {}

void ParallelNode::prepare(PrepareSpecs specs)
{
    NodeBase::prepare(specs);
    prepareNodes(specs);
}

juce::Component* ParallelNode::createComponent()
{
    return NodeComponentCreator::parallel(this);
}

juce::Rectangle<int> ParallelNode::getPositionInCanvas(juce::Point<int> topLeft) const
{
    if (isLocked())
        return getBoundsToDisplay(getParameterGridBounds(*this, topLeft));

    // The children are laid out side by side; there is no orientation property to ask here.
    return getContainerPositionInCanvas(*this, *this, false, topLeft);
}

juce::var ParallelNode::addModulationConnection(const juce::var& source, Parameter* target)
{
    return node_container_cpp::addMacroConnection(*this, source, target);
}

juce::Rectangle<int> ParallelNode::getExtraComponentBounds() const
{
    return node_container_cpp::getExtraBounds(*this);
}

} // namespace weavenet

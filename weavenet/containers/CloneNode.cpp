/*
 * Runs a row of child containers as clones of each other and keeps their trees alike. Edits reach
 * tree listeners, which find the same place in the other clones by its path of child indexes and
 * repeat the change there; guards stop these repeats from triggering further ones. The NumClones
 * parameter sets how many clones are active, bypasses the others and tells the registered
 * listeners. Events, resets and bypassed blocks only try the clone lock, and are skipped when it
 * is taken. initCloneListeners() has to run before connections are synced or structure changes are
 * checked.
 */
#include "weavenet/containers/CloneNode.h"

#include "core/events/RunaEvent.h"
#include "core/util/FloatSanitizers.h"
#include "core/util/StoredNumber.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/PropertyIds.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstring>

namespace weavenet
{

namespace wrap
{

clone_manager::Listener::~Listener()
{
    // Turns the weak references in the manager's list to null, so a listener may be deleted
    // without being removed first.
    masterReference.clear();
}

clone_manager::~clone_manager() = default;

void clone_manager::addListener(Listener* l)
{
    if (l == nullptr)
        return;

    // a listener added again keeps its one entry but hears the count again
    if (!listeners.contains(l))
        listeners.add(l);

    // Reports the count at once, so a late listener need not wait for the next change.
    l->numClonesChanged(getNumActiveClones());
}

void clone_manager::sendNumClones()
{
    // Entries of deleted listeners stay in the list as null and are passed over.
    for (auto& w : listeners)
        if (auto* l = w.get())
            l->numClonesChanged(getNumActiveClones());
}

} // namespace wrap

/** Repeats connections added to or removed from one clone in all others;
    a plain tree listener, so removals report their index. */
class CloneNode::ConnectionSync : public juce::ValueTree::Listener
{
public:
    // Keeps its own tree object as a member, because JUCE ties listeners to the ValueTree object
    // they were added to, not to the shared data behind it.
    ConnectionSync(CloneNode& o, juce::ValueTree nodes) : owner(o), tree(nodes) { tree.addListener(this); }
    ~ConnectionSync() override { tree.removeListener(this); }

    static bool isConnectionList(const juce::ValueTree& p)
    {
        return p.hasType(PropertyIds::Connections) || p.hasType(PropertyIds::ModulationTargets);
    }

    void valueTreeChildAdded(juce::ValueTree& p, juce::ValueTree& child) override
    {
        // Index -1 marks an addition; removals pass the real index, which is 0 or more.
        if (isConnectionList(p) && child.hasType(PropertyIds::Connection))
            owner.syncConnection(p, child, -1);
    }

    void valueTreeChildRemoved(juce::ValueTree& p, juce::ValueTree& child, int index) override
    {
        if (isConnectionList(p) && child.hasType(PropertyIds::Connection))
            owner.syncConnection(p, child, index);
    }

private:
    CloneNode& owner;
    juce::ValueTree tree;
};

//==============================================================================

CloneNode::CloneNode(DspNetwork* n, juce::ValueTree d) : SerialNode(n, d)
{
    // Set only when absent, so a stored choice survives loading.
    if (!v_data.hasProperty(PropertyIds::ShowClones))
        v_data.setProperty(PropertyIds::ShowClones, true, getUndoManager());
}

CloneNode::~CloneNode()
{
    // Detached first, since its callbacks use the other members of this node.
    connectionListener = nullptr;
}

ParameterDescriptionList CloneNode::createInternalParameterList()
{
    ParameterDescription numClones("NumClones", runa::ParameterRange(1.0, 16.0, 1.0));
    // getCloneCount() finds this parameter by index 0, and checkStructure() and updateMaxClones()
    // find it by name, so both must stay as they are.
    numClones.index = 0;
    numClones.defaultValue = 1.0f;
    numClones.setCallback<CloneNode, &CloneNode::setNumClones>(*this);

    ParameterDescription split("SplitSignal", runa::ParameterRange(0.0, 2.0, 1.0));
    split.index = 1;
    // The order of the names matches the mode values 0 to 2 that setSplitSignal() casts to.
    split.setValueNames({"Serial", "Parallel", "Copy"});
    split.defaultValue = 2.0f;
    split.setCallback<CloneNode, &CloneNode::setSplitSignal>(*this);

    return {numClones, split};
}

void CloneNode::initCloneListeners()
{
    using namespace runa::valuetree;
    auto nodesTree = getNodeTree();
    auto* um = getUndoManager();

    // An empty node gets one chain as its first clone. On first setup this comes before the
    // listeners are attached, so the insertion triggers no syncing.
    if (nodesTree.getNumChildren() == 0)
    {
        if (auto* network = getRootNetwork())
        {
            if (auto* first =
                    dynamic_cast<NodeBase*>(network->create("container.chain", getId() + "_child").getObject()))
            {
                first->getValueTree().setProperty(PropertyIds::NodeColour, static_cast<juce::int64>(0xFF949494), um);
                nodesTree.addChild(first->getValueTree(), -1, um);
            }
        }
    }

    // A change in the number of clones moves the upper limit of NumClones.
    cloneListListener.setCallback(nodesTree, AsyncMode::Synchronously,
                                  [this](juce::ValueTree&, bool) { updateMaxClones(); });

    // These callbacks run inside the edit itself, so the other clones have followed by the time
    // setProperty() returns.
    valueSyncListener.setCallback(
        nodesTree,
        {PropertyIds::MinValue, PropertyIds::MaxValue, PropertyIds::StepSize, PropertyIds::SkewFactor,
         PropertyIds::Value, PropertyIds::Automated, PropertyIds::Bypassed},
        AsyncMode::Synchronously, [this](juce::ValueTree& t, const juce::Identifier& id) { syncProperty(t, id); });

    displaySyncListener.setCallback(nodesTree,
                                    {PropertyIds::NodeColour, PropertyIds::Folded, PropertyIds::ShowParameters,
                                     PropertyIds::IsVertical, PropertyIds::Comment, PropertyIds::Frozen},
                                    AsyncMode::Synchronously,
                                    [this](juce::ValueTree& t, const juce::Identifier& id) { syncProperty(t, id); });

    dataSyncListener.setCallback(nodesTree, {PropertyIds::Index, PropertyIds::EmbeddedData}, AsyncMode::Synchronously,
                                 [this](juce::ValueTree& t, const juce::Identifier& id) { syncProperty(t, id); });

    // Watches nodes at any depth below the clones, but stays silent until setup is done; the
    // direct call at the end then makes the first check.
    structureListener.setTypeToWatch(PropertyIds::Node);
    structureListener.setCallback(nodesTree, AsyncMode::Synchronously,
                                  [this](juce::ValueTree&, bool wasAdded)
                                  {
                                      if (initialised)
                                          checkStructure(wasAdded);
                                  });

    connectionListener = std::make_unique<ConnectionSync>(*this, nodesTree);

    displayListener.setCallback(v_data, {PropertyIds::DisplayedClones}, AsyncMode::Synchronously,
                                [this](const juce::Identifier&, const juce::var&) { updateDisplayedClones(); });

    initialised = true;
    checkStructure(true);
}

//==============================================================================

void CloneNode::setNumClones(double v)
{
    const auto& children = getNodeList();

    // With four clones and a value of 2, clones 0 and 1 run and clones 2 and 3 are bypassed.
    // syncProperty() leaves the bypass of clone roots alone for this reason.
    for (int i = 0; i < children.size(); ++i)
        children[i]->setBypassed(i >= v);

    const int total = children.size();

    if (total == 0)
        return;

    // NaN keeps the count; the rest is limited in floating point first
    const int n = runa::FloatSanitizers::toClampedInt(v, 1, total, getNumActiveClones());

    // Listeners hear only of real changes.
    if (n == getNumActiveClones())
        return;

    // Stored before the broadcast, which reads the active count back for each listener.
    activeClones.store(n);
    sendNumClones();
}

void CloneNode::setSplitSignal(double v)
{
    v_data.setProperty(PropertyIds::IsVertical, v < 1.0, getUndoManager());

    // The present mode is handed over as the fallback for a value that cannot be converted.
    const auto current = static_cast<int>(clones.getMode());
    clones.setMode(static_cast<Mode>(runa::FloatSanitizers::toClampedInt(v, 0, 2, current)));
}

void CloneNode::prepare(PrepareSpecs specs)
{
    NodeBase::prepare(specs);
    prepareNodes(specs);
    clones.prepare(specs);

    runa::ReadWriteSpinLock::ScopedReadLock sl(clones.lock);
    prepareNodes(specs);
}

void CloneNode::process(ProcessData& d)
{
    ScopedProfiler sp(*this, d.numSamples);
    const auto& children = getNodeList();

    // bypassed, the first clone runs alone
    if (isBypassed())
    {
        // Never waits: while another thread holds the lock for writing, the block passes through
        // unchanged.
        runa::ReadWriteSpinLock::ScopedTryReadLock sl(clones.lock);

        if (sl.isLocked() && !children.isEmpty())
            children.getFirst()->process(d);

        return;
    }

    clones.process(d, children, getNumActiveClones());
}

void CloneNode::handleRunaEvent(runa::RunaEvent& e)
{
    runa::ReadWriteSpinLock::ScopedTryReadLock sl(clones.lock);

    if (!sl.isLocked())
        return;

    const auto& children = getNodeList();

    // The lower of the two numbers counts, so an active count that is still higher than the number
    // of children cannot index past the list. Bypassed clones beyond the count hear no events.
    for (int i = 0; i < juce::jmin(getNumActiveClones(), children.size()); ++i)
        children[i]->handleRunaEvent(e);
}

void CloneNode::reset()
{
    // Does not wait for the lock either; if it is taken, this reset is left out.
    runa::ReadWriteSpinLock::ScopedTryReadLock sl(clones.lock);

    if (!sl.isLocked())
        return;

    const auto& children = getNodeList();

    for (int i = 0; i < juce::jmin(getNumActiveClones(), children.size()); ++i)
        children[i]->reset();
}

//==============================================================================

juce::Array<int> CloneNode::getPathBelowNodes(juce::ValueTree t) const
{
    // Climbs from the tree to this node's Nodes list and puts each index in front. A result of {2,
    // 1, 0} means clone 2, its child 1, and that one's child 0. The first entry is thus the clone
    // number, which callers skip or replace to reach another clone.
    juce::Array<int> path;
    const auto nodesTree = v_data.getChildWithName(PropertyIds::Nodes);

    while (t.isValid())
    {
        auto parent = t.getParent();

        // Reached the root without meeting the list, so the tree is not part of a clone. The Nodes
        // list itself ends here too.
        if (!parent.isValid())
            return {};

        path.insert(0, parent.indexOf(t));

        if (parent == nodesTree)
            return path;

        t = parent;
    }

    return {};
}

juce::Array<juce::ValueTree> CloneNode::getTreesInOtherClones(const juce::ValueTree& t) const
{
    auto list = getTreesInEveryClone(t);
    // Trees compare by identity, so this drops the given tree and not one that merely has equal
    // content.
    list.removeFirstMatchingValue(t);
    return list;
}

juce::Array<juce::ValueTree> CloneNode::getTreesInEveryClone(const juce::ValueTree& t) const
{
    juce::Array<juce::ValueTree> list;
    const auto path = getPathBelowNodes(t);

    if (path.isEmpty())
        return list;

    const auto nodesTree = v_data.getChildWithName(PropertyIds::Nodes);

    for (auto clone : nodesTree)
        if (auto same = followPath(clone, path, 1); same.isValid())
            list.add(same);

    return list;
}

int CloneNode::getCloneCount() const
{
    // Falls back to the stored value below when there is no parameter object to ask.
    if (auto* p = getParameterFromIndex(0))
        return juce::roundToInt(p->getValue());

    const auto first = v_data.getChildWithName(PropertyIds::Parameters).getChild(0);
    return juce::roundToInt((double)first[PropertyIds::Value]);
}

// Use from = 1 when start is a clone and from = 0 when it is the Nodes list. An index without a
// child yields an invalid tree, which ends the walk and is returned.
juce::ValueTree CloneNode::followPath(juce::ValueTree start, const juce::Array<int>& path, int from)
{
    for (int i = from; i < path.size() && start.isValid(); ++i)
        start = start.getChild(path[i]);

    return start;
}

void CloneNode::syncProperty(juce::ValueTree& t, const juce::Identifier& id)
{
    auto nodesTree = getNodeTree();

    // The bypass of a clone root differs between clones on purpose, as it switches them on and
    // off; copying it would give all of them the same state.
    if (id == PropertyIds::Bypassed && t.getParent() == nodesTree)
        return;

    // Writing to another clone below calls this method again through the listener. Guarding by
    // property name stops that echo, while a different property changed along the way still gets
    // synced.
    if (idsBeingSynced.contains(id))
        return;

    const auto path = getPathBelowNodes(t);

    if (path.isEmpty())
        return;

    idsBeingSynced.add(id);
    auto* um = getUndoManager();

    for (int i = 0; i < nodesTree.getNumChildren(); ++i)
    {
        // Skips the clone the change came from.
        if (i == path[0])
            continue;

        auto other = followPath(nodesTree.getChild(i), path, 1);

        if (other.isValid())
            other.setProperty(id, t[id], um);
    }

    // Released only after the last clone is written; without this, the property would never be
    // synced again.
    idsBeingSynced.removeAllInstancesOf(id);
}

void CloneNode::syncConnection(juce::ValueTree& p, juce::ValueTree& connection, int removedIndex)
{
    // The changes made below come back through ConnectionSync, and this flag ends them at once.
    // The setter restores it on every way out.
    if (connectionSyncRunning || !initialised)
        return;

    const juce::ScopedValueSetter<bool> svs(connectionSyncRunning, true);
    auto nodesTree = getNodeTree();
    // Takes the path of the list and not of the connection, because a removed connection no longer
    // has a parent.
    const auto path = getPathBelowNodes(p);

    if (path.isEmpty())
        return;

    auto* um = getUndoManager();
    auto* network = getRootNetwork();

    for (int i = 0; i < nodesTree.getNumChildren(); ++i)
    {
        if (i == path[0])
            continue;

        auto target = followPath(nodesTree.getChild(i), path, 1);

        if (!target.isValid())
            continue;

        if (removedIndex >= 0)
        {
            // Goes by position, so it relies on the lists of all clones holding their connections
            // in the same order.
            target.removeChild(removedIndex, um);
            continue;
        }

        // A tree can have only one parent, so each clone needs a copy of its own.
        auto copy = connection.createCopy();

        if (auto* targetNode =
                network != nullptr ? network->getNodeWithId(copy[PropertyIds::NodeId].toString()) : nullptr)
        {
            // a target outside the clones keeps its id
            auto targetPath = getPathBelowNodes(targetNode->getValueTree());

            if (!targetPath.isEmpty())
            {
                // Points the copy at the matching node of its own clone. A target at {0, 1, 2}
                // becomes {3, 1, 2} for clone 3, and the ID found there replaces the old one. If
                // no such node exists, the ID stays.
                targetPath.set(0, i);
                auto sameNode = followPath(nodesTree, targetPath, 0);

                // Needs no undo entry: the copy is not in the tree yet, and adding it below
                // records it whole.
                if (sameNode.isValid())
                    copy.setProperty(PropertyIds::NodeId, sameNode[PropertyIds::ID], nullptr);
            }
        }

        target.addChild(copy, -1, um);
    }
}

void CloneNode::checkStructure(bool wasAdded)
{
    auto* network = getRootNetwork();
    auto nodesTree = getNodeTree();

    if (network != nullptr)
    {
        auto& errors = network->getErrorHandler();
        // Taken back before checking, so the error disappears once the clones match again.
        errors.removeError(this, Error::CloneMismatch);

        // Held in a std::function so that it can call itself. Two nodes match when their factory
        // paths, child counts and children in order match; IDs and parameter values do not matter.
        std::function<bool(const juce::ValueTree&, const juce::ValueTree&)> matches =
            [&matches](const juce::ValueTree& a, const juce::ValueTree& b)
        {
            if (a[PropertyIds::FactoryPath] != b[PropertyIds::FactoryPath])
                return false;

            const auto an = a.getChildWithName(PropertyIds::Nodes);
            const auto bn = b.getChildWithName(PropertyIds::Nodes);
            // A node without a child list counts as having no children, the same as one with an
            // empty list.
            const int na = an.isValid() ? an.getNumChildren() : 0;
            const int nb = bn.isValid() ? bn.getNumChildren() : 0;

            if (na != nb)
                return false;

            for (int i = 0; i < na; ++i)
                if (!matches(an.getChild(i), bn.getChild(i)))
                    return false;

            return true;
        };

        const auto first = nodesTree.getChild(0);

        // Testing the first clone is enough, as the others must have its factory path to match.
        if (first.isValid() && !first[PropertyIds::FactoryPath].toString().startsWith("container."))
            errors.addError(this, Error(Error::CloneMismatch, 0, 0), "clone root element must be a container");

        for (int i = 1; i < nodesTree.getNumChildren(); ++i)
            if (!matches(first, nodesTree.getChild(i)))
                errors.addError(this, Error(Error::CloneMismatch, 0, 0), "clone doesn't match");
    }

    cloneBroadcaster.sendMessage(juce::sendNotificationSync, this);

    const int count = nodesTree.getNumChildren();

    if (auto* p = getParameterFromName("NumClones"))
    {
        const auto v = static_cast<int>(p->getValue());

        // The parameter follows only if it covered all clones before the change. With 3 of 3
        // active, adding one makes it 4; with 2 of 3 it stays at 2. Removing one of 4 active
        // clones makes it 3.
        if ((wasAdded && v == count - 1) || (!wasAdded && v == count + 1))
            p->storeValueInTree(count);
    }

    // The selection is limited by the number of clones, so it is read again.
    updateDisplayedClones();
}

void CloneNode::updateMaxClones()
{
    if (auto* p = getParameterFromName("NumClones"))
        p->getTreeData().setProperty(PropertyIds::MaxValue, juce::jmax(1, getNodeTree().getNumChildren()),
                                     getUndoManager());
}

void CloneNode::updateDisplayedClones()
{
    const int numClones = getNodeTree().getNumChildren();
    // Accepts commas and semicolons alike. With six clones, "1-3;5" splits into "1-3" and "5" and
    // sets bits 0, 1, 2 and 4.
    auto tokens =
        juce::StringArray::fromTokens(v_data[PropertyIds::DisplayedClones].toString().replace(";", ","), ",", "");
    tokens.trim();
    tokens.removeEmptyStrings();

    displayedClones.clear();

    if (tokens.isEmpty())
    {
        // Without a selection the first clone is shown.
        displayedClones.setBit(0);
        return;
    }

    // clone numbers count from 1 and stop at the last clone
    auto clampToClones = [numClones](int v) { return juce::jlimit(1, juce::jmax(1, numClones), v); };

    for (const auto& t : tokens)
    {
        // A leading minus is a sign, not a range, so "-2" goes to the single number branch and is
        // dropped there.
        if (t.contains("-") && !t.startsWith("-"))
        {
            const auto a = runa::StoredNumber::toInt(t.upToFirstOccurrenceOf("-", false, false));
            const auto b = runa::StoredNumber::toInt(t.fromFirstOccurrenceOf("-", false, false));

            if (a < 1 || b < 1)
                continue;

            // The ends may come in either order, so "5-2" equals "2-5".
            const auto from = clampToClones(juce::jmin(a, b));
            const auto to = clampToClones(juce::jmax(a, b));

            // With four clones, "3-9" is cut to 3 and 4, while "6-9" starts past the end and is
            // dropped. Without this test it would be clamped to clone 4.
            if (juce::jmin(a, b) <= numClones)
                displayedClones.setRange(from - 1, to - from + 1, true);
        }
        else
        {
            const auto a = runa::StoredNumber::toInt(t);

            // A single number outside the clones is ignored rather than moved to the nearest one.
            if (a >= 1 && a <= numClones)
                displayedClones.setBit(a - 1);
        }
    }
}

bool CloneNode::isCloneDisplayed(int index) const
{
    // ShowClones overrides the selection and shows every clone.
    if (static_cast<bool>(v_data[PropertyIds::ShowClones]))
        return true;

    // A selection with only unusable entries leaves no bit set; the first clone then stays
    // visible.
    if (displayedClones.isZero())
        return index == 0;

    return displayedClones[index];
}

} // namespace weavenet

/*
 * Implements the common base of the network's nodes around one value tree, v_data, which holds
 * their id, bypass state, properties, parameters and layout flags. Scripts enter through the
 * wrapper functions registered in the constructor, and edits go to the tree, mostly with the undo
 * manager; a synchronous listener carries "Bypassed" changes into an atomic flag. The network is
 * reached through a weak reference, so lookups give null once it is gone. Processing statistics
 * and peak levels are kept in relaxed atomics. The remaining methods derive the node's size,
 * colour and texts from this state.
 */
#include "weavenet/node/NodeBase.h"

#include "core/util/StoredNumber.h"
#include "resources/dialogs/DialogUtilities.h"
#include "weavenet/containers/CloneNode.h"
#include "weavenet/containers/NodeContainer.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/NodeComponentCreator.h"
#include "weavenet/node/Parameter.h"
#include "weavenet/node/PropertyIds.h"

#include <cmath>

namespace weavenet
{

namespace node_base_cpp
{

juce::String getPathName(const juce::ValueTree& v)
{
    return v[PropertyIds::FactoryPath].toString();
}

struct Wrapper
{
    // The static_cast relies on these functions being registered by NodeBase's own constructor, so
    // that the object passed in is a NodeBase.
    static NodeBase& self(runa::ApiClass* o) { return *static_cast<NodeBase*>(o); }

    static juce::var connectTo(runa::ApiClass* o, juce::var target, juce::var source)
    {
        return self(o).connectTo(target, source);
    }

    static juce::var connectToBypass(runa::ApiClass* o, juce::var source)
    {
        self(o).connectToBypass(source);
        return {};
    }

    static juce::var reset(runa::ApiClass* o)
    {
        self(o).reset();
        return {};
    }

    static juce::var set(runa::ApiClass* o, juce::var id, juce::var value)
    {
        self(o).set(id.toString(), value);
        return {};
    }

    static juce::var get(runa::ApiClass* o, juce::var id) { return self(o).get(id.toString()); }

    static juce::var setBypassed(runa::ApiClass* o, juce::var value)
    {
        self(o).setBypassed(static_cast<bool>(value));
        return {};
    }

    static juce::var isBypassed(runa::ApiClass* o)
    {
        self(o).checkValid();
        return self(o).isBypassed();
    }

    static juce::var setParent(runa::ApiClass* o, juce::var parent, juce::var index)
    {
        self(o).setParent(parent, runa::StoredNumber::toInt(index));
        return {};
    }

    static juce::var getParameter(runa::ApiClass* o, juce::var nameOrIndex)
    {
        return self(o).getParameter(nameOrIndex);
    }

    static juce::var setComplexDataIndex(runa::ApiClass* o, juce::var type, juce::var slot, juce::var index)
    {
        return self(o).setComplexDataIndex(type.toString(), runa::StoredNumber::toInt(slot),
                                           runa::StoredNumber::toInt(index));
    }

    static juce::var getNumParameters(runa::ApiClass* o) { return self(o).getNumParameters(); }

    static juce::var getChildNodes(runa::ApiClass* o, juce::var recursive)
    {
        return self(o).getChildNodes(static_cast<bool>(recursive));
    }
};

/** Sets a flag for its lifetime and restores the previous value. */
struct ScopedFlag
{
    // The old value is kept instead of assuming false, so nested scopes on one flag do not clear
    // it too early.
    ScopedFlag(bool& f) : flag(f), previous(f) { flag = true; }
    ~ScopedFlag() { flag = previous; }

    bool& flag;
    const bool previous;
};

} // namespace node_base_cpp

juce::var getDefaultPropertyValue(const juce::Identifier& id)
{
    using namespace PropertyIds;

    if (id == Comment || id == Expression)
        return juce::String();
    if (id == NodeColour)
        return 0;
    if (id == Folded || id == Inverted || id == Automated || id == SuspendOnSilence || id == AllowCompilation ||
        id == AllowPolyphonic)
        return false;
    if (id == SkewFactor)
        return 1.0;
    if (id == StepSize)
        return 0.0;
    if (id == EmbeddedData)
        return -1;
    if (id == HasTail)
        return true;
    if (id == CompileChannelAmount)
        return 2;

    // Ids without a default give undefined, which callers can tell apart from a real default such
    // as false or 0.
    return juce::var::undefined();
}

// Reads a colour from a stored integer or a text, decimal or with a lower-case "0x" prefix. The
// integer -1 becomes 4294967295, the unsigned form of 0xffffffff. Doubles and other types give 0.
juce::int64 parseIntFromVar(const juce::var& v)
{
    // A colour is 32 bits of ARGB: wider values keep their low 32 bits.
    const auto toColour = [](juce::int64 x) { return static_cast<juce::int64>(static_cast<juce::uint32>(x)); };

    if (v.isInt() || v.isInt64())
        return toColour(runa::StoredNumber::toInt64(v));

    if (v.isString())
    {
        const auto s = v.toString().trim();

        if (s.startsWith("0x"))
            return toColour(s.substring(2).getHexValue64());

        return toColour(runa::StoredNumber::toInt64(s));
    }

    return 0;
}

//==============================================================================

NodeBase::Holder::~Holder()
{
    // The master reference is cleared last, so weak references to the holder still resolve while
    // its nodes are being released.
    root = nullptr;
    nodes.clear();
    masterReference.clear();
}

// Remembers the node's bypass source text at creation; the destructor puts it back if the node
// still exists, so a later change of the text lasts only as long as this object.
NodeBase::DynamicBypassParameter::DynamicBypassParameter(NodeBase* n)
    : node(n), savedBypassSource(n != nullptr ? n->bypassSourceText : juce::String())
{
}

NodeBase::DynamicBypassParameter::~DynamicBypassParameter()
{
    if (auto* n = node.get())
        n->bypassSourceText = savedBypassSource;
}

void NodeBase::DynamicBypassParameter::call(double value)
{
    lastValue = value;
    // Both ends of the range count as enabled: with 0.5 to 1.0, a value of 0.5 enables the node
    // and 0.49 bypasses it. The negated form also makes NaN bypass, since its comparisons are
    // false.
    bypassed = !(value >= enabledStart && value <= enabledEnd);

    if (auto* n = node.get())
        n->setBypassed(bypassed);
}

NodeBase::LegacyPropertyCleaner::LegacyPropertyCleaner(void*, juce::ValueTree nodeTree)
{
    // The removal takes no undo manager, so undoing cannot bring these properties back.
    for (const auto& id :
         {PropertyIds::LockNumChannels, PropertyIds::CommentWidth, PropertyIds::Public, PropertyIds::BypassRampTimeMs})
        nodeTree.removeProperty(id, nullptr);
}

// Whether to profile is decided once here. If the network's setting changes during the scope, the
// destructor still has a matching start time or skips the measurement.
NodeBase::ScopedProfiler::ScopedProfiler(NodeBase& n, int samples) noexcept
    : node(n), numSamples(samples), profiling(n.rootNetworkPtr != nullptr && n.rootNetwork.get() != nullptr &&
                                              n.rootNetworkPtr->isCpuProfilingEnabled())
{
    if (profiling)
        start = juce::Time::getMillisecondCounterHiRes();
}

NodeBase::ScopedProfiler::~ScopedProfiler()
{
    if (profiling)
    {
        // Smooths the time in milliseconds, with a tenth of the weight on the new run: a stored
        // 1.0 and a run of 2.0 give 1.1.
        const auto t = node.processTime.load(std::memory_order_relaxed) * 0.9 +
                       (juce::Time::getMillisecondCounterHiRes() - start) * 0.1;
        node.processTime.store(t, std::memory_order_relaxed);
        node.updateProcessStatistics(t, numSamples);
    }
}

//==============================================================================

NodeBase::NodeBase(DspNetwork* network, juce::ValueTree nodeTree)
    : ConstScriptingObject(network != nullptr ? network->getScriptProcessor() : nullptr, 8), v_data(nodeTree),
      rootNetworkPtr(network), cachedId(nodeTree[PropertyIds::ID].toString()), helpManager(this, nodeTree)
{
    if (network != nullptr)
    {
        rootNetwork = static_cast<Holder*>(network);

        // While the network has a temporary holder, the new node belongs to that one. This must be
        // settled before getUndoManager is called below, because a node in a temporary holder gets
        // no undo manager.
        if (auto* h = network->getTemporaryHolder())
            creatingHolder = h;
        else
            creatingHolder = static_cast<Holder*>(network);
    }

    auto* um = getUndoManager();

    if (!v_data.hasProperty(PropertyIds::Bypassed))
        v_data.setProperty(PropertyIds::Bypassed, false, um);

    // A missing name starts as the node's id, so the tree has a name from the beginning.
    if (!v_data.hasProperty(PropertyIds::Name))
        v_data.setProperty(PropertyIds::Name, v_data[PropertyIds::ID].toString(), um);

    // The listener is synchronous, so the flag has already changed when the code that set the
    // property continues, including when an undo sets it.
    bypassListener.setCallback(v_data, {PropertyIds::Bypassed}, runa::valuetree::AsyncMode::Synchronously,
                               [this](const juce::Identifier&, const juce::var& v)
                               { setBypassed(static_cast<bool>(v)); });

    // The colour and comment defaults are written without an undo manager, so merely creating a
    // node adds no undo step for them.
    if (!v_data.hasProperty(PropertyIds::NodeColour))
        v_data.setProperty(PropertyIds::NodeColour, 0, nullptr);

    if (!v_data.hasProperty(PropertyIds::Comment))
        v_data.setProperty(PropertyIds::Comment, "", nullptr);

    using W = node_base_cpp::Wrapper;
    addFunction("reset", W::reset);
    addFunction("set", W::set);
    addFunction("get", W::get);
    addFunction("setBypassed", W::setBypassed);
    addFunction("isBypassed", W::isBypassed);
    addFunction("setParent", W::setParent);
    addFunction("getParameter", W::getParameter);
    addFunction("connectTo", W::connectTo);
    addFunction("connectToBypass", W::connectToBypass);
    addFunction("setComplexDataIndex", W::setComplexDataIndex);
    addFunction("getNumParameters", W::getNumParameters);
    addFunction("getChildNodes", W::getChildNodes);

    // Each node property becomes a script constant whose name and value are both the property id,
    // ready to pass to get and set. getPropertyTree adds the "Properties" child if the tree has
    // none.
    for (auto p : getPropertyTree())
    {
        const auto id = p[PropertyIds::ID].toString();

        if (id.isNotEmpty())
            addConstant(id, id);
    }
}

NodeBase::~NodeBase()
{
    // Parameters are released while weak references to this node still resolve; clearing the
    // master reference then makes those references null.
    parameters.clear();
    masterReference.clear();
    embeddedNetwork = nullptr;
    rootNetwork = nullptr;
    creatingHolder = nullptr;
}

//==============================================================================

void NodeBase::prepare(PrepareSpecs specs)
{
    // A channel count of zero marks a node that has not been prepared yet. The first call checks
    // the network and applies the stored bypass state again through setBypassed; later calls with
    // channels set skip this.
    if (lastSpecs.numChannels == 0)
    {
        checkValid();
        setBypassed(bypassState.load());
    }

    lastSpecs = specs;
    // The smoothed time restarts at zero, since measurements taken with the old block size and
    // rate no longer fit.
    processTime.store(0.0, std::memory_order_relaxed);

    for (auto* p : parameters)
    {
        // An automated parameter is left alone, because pushing its stored value would overwrite
        // what its connection last sent.
        if (static_cast<bool>(p->getTreeData()[PropertyIds::Automated]))
            continue;

        // The live value of the dynamic parameter has precedence; the value in the tree is used
        // only when there is no such object.
        if (auto t = p->getDynamicParameter())
            p->setValueAsync(t->getDisplayValue());
        else
            p->setValueAsync(static_cast<double>(p->getTreeData()[PropertyIds::Value]));
    }
}

void NodeBase::processMonoFrame(float& sample)
{
    FrameData f{&sample, 1};
    processFrame(f);
}

void NodeBase::processStereoFrame(float& left, float& right)
{
    // A frame needs its channels next to each other in memory, which two separate references do
    // not promise. The samples are copied in and the results copied back.
    float d[2] = {left, right};
    FrameData f{d, 2};
    processFrame(f);
    left = d[0];
    right = d[1];
}

void NodeBase::connectToRuntimeTarget(bool, const runtime_target::connection&) {}

void NodeBase::handleRunaEvent(runa::RunaEvent&) {}

juce::Component* NodeBase::createComponent()
{
    return NodeComponentCreator::node(this);
}

juce::Rectangle<int> NodeBase::getPositionInCanvas(juce::Point<int> topLeft) const
{
    // The box starts 10 pixels right of and below the given point. Its 108 by 28 size is only a
    // starting size: getBoundsToDisplay widens it to at least 128.
    return getBoundsToDisplay({topLeft.x + 10, topLeft.y + 10, 108, 28});
}

juce::var NodeBase::addModulationConnection(const juce::var&, Parameter*)
{
    // The base accepts no modulation connection and answers undefined; node types with a
    // modulation output override this.
    return juce::var::undefined();
}

void NodeBase::updateProcessStatistics(double, int numSamples)
{
    // The time argument is not used here because the profiler has already stored it in
    // processTime.
    lastSampleCount.store(numSamples, std::memory_order_relaxed);
}

void NodeBase::setBypassed(bool shouldBeBypassed)
{
    checkValid();
    // Only the atomic flag changes, not the "Bypassed" property, so the tree listener can call
    // this method without setting off another property change.
    bypassState.store(shouldBeBypassed);
}

//==============================================================================

void NodeBase::set(const juce::String& id, const juce::var& value)
{
    checkValid();

    // juce::Identifier must not be built from an empty string, so an empty id is turned away
    // first, here and in get.
    if (id.isEmpty())
        return;

    const juce::Identifier pid(id);
    auto props = v_data.getChildWithName(PropertyIds::Properties);

    // The id is tried as a node property and then as a direct property of the node's tree. If both
    // exist, both are set; an id found in neither place is ignored, and no new property is made.
    if (props.isValid() && props.getChildWithProperty(PropertyIds::ID, id).isValid())
        setNodeProperty(pid, value);

    if (v_data.hasProperty(pid))
        v_data.setProperty(pid, value, getUndoManager());
}

juce::var NodeBase::get(const juce::String& id)
{
    checkValid();

    if (id.isEmpty())
        return juce::var::undefined();

    // Only node properties are searched, so an id that exists just as a direct property of the
    // tree gives undefined.
    return getNodeProperty(juce::Identifier(id));
}

void NodeBase::setParent(const juce::var& parent, int index)
{
    checkValid();

    // Both flags stay set until the method is left by whichever path, so code reacting to the
    // removal and insertion below can ask isBeingReparented or isBeingMoved and tell a move from a
    // deletion.
    node_base_cpp::ScopedFlag reparentingFlag(reparenting);
    node_base_cpp::ScopedFlag movingFlag(moving);

    auto* network = getRootNetwork();

    if (network == nullptr)
        return;

    auto parentValue = parent;

    // Passing the network itself means its root node, so a script can add nodes to the top level
    // without looking the root up.
    if (parentValue.getObject() == static_cast<runa::ApiClass*>(network))
        parentValue = juce::var(network->getRootNode());

    // A value tree can have only one parent, so the node leaves its old one before it is added
    // anywhere. From here on it is detached until the insertion below.
    if (auto p = v_data.getParent(); p.isValid())
        p.removeChild(v_data, getUndoManager());

    auto* target = dynamic_cast<NodeBase*>(network->get(parentValue).getObject());

    if (auto* container = dynamic_cast<NodeContainer*>(target))
    {
        auto nodesTree = container->getNodeTree();
        // Positions from 0 to the number of children are valid, counted after the removal above.
        // With three children, 3 puts the node at the end; 4 or a negative index becomes -1, which
        // also appends.
        const auto pos = juce::isPositiveAndBelow(index, nodesTree.getNumChildren() + 1) ? index : -1;
        nodesTree.addChild(v_data, pos, network->getUndoManager());
        return;
    }

    // Reached when the value leads to no container. The node has left its old parent by now, and
    // an empty text, unlike an unknown name, is not reported.
    if (parentValue.toString().isNotEmpty())
        runa::reportObjectError(this, "parent node " + parentValue.toString() + " not found.");

    if (auto* c = dynamic_cast<NodeContainer*>(getParentNode()))
        c->getNodeTree().removeChild(v_data, getUndoManager());
}

juce::var NodeBase::getParameter(const juce::var& nameOrIndex)
{
    // A text is taken as a name; any other value is converted to an index.
    auto find = [&]() -> Parameter*
    {
        if (nameOrIndex.isString())
            return getParameterFromName(nameOrIndex.toString());

        return getParameterFromIndex(runa::StoredNumber::toInt(nameOrIndex));
    };

    if (auto* p = find())
        return juce::var(p);

    // only a name makes a macro parameter: an index out of range finds nothing
    if (dynamic_cast<NodeContainer*>(this) == nullptr || !nameOrIndex.isString() || nameOrIndex.toString().isEmpty())
        return juce::var::undefined();

    const auto id = nameOrIndex.toString();
    // The new parameter is filled in without undo before it joins the tree, so listeners see it
    // complete and the insertion is the only undoable action. It runs from 0 to 1 and starts at 1.
    juce::ValueTree pt(PropertyIds::Parameter);
    pt.setProperty(PropertyIds::ID, id, nullptr);
    pt.setProperty(PropertyIds::MinValue, 0.0, nullptr);
    pt.setProperty(PropertyIds::MaxValue, 1.0, nullptr);
    pt.setProperty(PropertyIds::StepSize, getDefaultPropertyValue(PropertyIds::StepSize), nullptr);
    pt.setProperty(PropertyIds::SkewFactor, getDefaultPropertyValue(PropertyIds::SkewFactor), nullptr);
    pt.setProperty(PropertyIds::Value, 1.0, nullptr);
    getParameterTree().addChild(pt, -1, getUndoManager());

    // The Parameter object is not made here but looked up after the tree change, and the result is
    // undefined if the insertion has not led to one.
    if (auto* p = getParameterFromName(id))
        return juce::var(p);

    return juce::var::undefined();
}

bool NodeBase::setComplexDataIndex(const juce::String& dataType, int slot, int index)
{
    // The list name is the type with an "s" added, so "Table" looks in "Tables". A missing list or
    // a slot out of range yields an invalid tree, which the check below turns into false.
    auto slotTree = v_data.getChildWithName(PropertyIds::ComplexData)
                        .getChildWithName(juce::Identifier(dataType + "s"))
                        .getChild(slot);

    if (!slotTree.isValid())
        return false;

    slotTree.setProperty(PropertyIds::Index, index, getUndoManager());
    return true;
}

juce::var NodeBase::getChildNodes(bool recursive)
{
    juce::Array<juce::var> list;

    if (auto* c = dynamic_cast<NodeContainer*>(this))
    {
        for (auto* child : c->getNodeList())
        {
            list.add(child != nullptr ? juce::var(child) : juce::var::undefined());

            // Each child is followed directly by its own descendants, so the list is depth first.
            // A missing child stays in the list as undefined, and a node that is no container
            // gives an empty array.
            if (recursive && child != nullptr)
                list.addArray(*child->getChildNodes(true).getArray());
        }
    }

    return juce::var(list);
}

//==============================================================================

juce::String NodeBase::getId() const
{
    return v_data[PropertyIds::ID].toString();
}

DspNetwork* NodeBase::getRootNetwork() const
{
    // The raw pointer is handed out only while the weak reference to the same network is alive, so
    // callers must be ready for null.
    return rootNetwork.get() != nullptr ? rootNetworkPtr : nullptr;
}

NodeBase::Holder* NodeBase::getParentHolder() const
{
    // The holder the node was created in has precedence; once that one is gone, the network takes
    // over.
    if (auto* h = creatingHolder.get())
        return h;

    return rootNetwork.get();
}

juce::UndoManager* NodeBase::getUndoManager(bool evenWhileUndoing) const
{
    // a node built in a temporary holder is no part of the network's history
    if (auto* h = creatingHolder.get(); h != nullptr && h != rootNetwork.get())
        return nullptr;

    if (auto* n = getRootNetwork())
        return n->getUndoManager(evenWhileUndoing);

    return nullptr;
}

void NodeBase::checkValid() const
{
    // A network whose own holder has been deleted counts as invalid too, even if the network
    // object still exists.
    if (auto* n = getRootNetwork(); n == nullptr || !n->isHolderAlive())
        runa::reportObjectError(this, "Parent of DSP Network is deleted");
}

NodeBase::TypePath NodeBase::TypePath::fromFactoryPath(const juce::String& factoryPath)
{
    TypePath p;
    // Dots and double colons are treated alike: "core.gain" and "core::gain" both give the
    // namespace "core" and the id "gain". addTokens splits at each single colon, so the empty
    // pieces between two colons have to be removed.
    p.namespaces.addTokens(factoryPath.replace(".", "::"), "::", "");
    p.namespaces.removeEmptyStrings();

    if (!p.namespaces.isEmpty())
    {
        p.id = p.namespaces[p.namespaces.size() - 1];
        p.namespaces.remove(p.namespaces.size() - 1);
    }

    return p;
}

juce::String NodeBase::TypePath::toString() const
{
    juce::String s;
    s.preallocateBytes(256);

    for (const auto& n : namespaces)
        s << n << "::";

    return s + id;
}

NodeBase::TypePath NodeBase::getTypePath() const
{
    return TypePath::fromFactoryPath(node_base_cpp::getPathName(v_data));
}

juce::String NodeBase::getPath() const
{
    return getTypePath().toString();
}

juce::String NodeBase::getFactoryName() const
{
    // Returns what follows the first dot, "gain" for "core.gain", and an empty string when the
    // path has no dot.
    return node_base_cpp::getPathName(v_data).fromFirstOccurrenceOf(".", false, false);
}

//==============================================================================

NodeBase* NodeBase::getParentNode() const
{
    if (auto* p = parentNode.get())
        return p;

    // Without a stored parent, the tree is asked: the direct parent is the list of child nodes,
    // and the container node is one level above it. A detached node or the root finds no such tree
    // and gives null.
    auto grandParent = v_data.getParent().getParent();

    if (grandParent.hasType(PropertyIds::Node))
        if (auto* n = getRootNetwork())
            return n->getNodeForValueTree(grandParent, true);

    return nullptr;
}

CloneNode* NodeBase::findParentCloneNode() const
{
    for (auto* p = getParentNode(); p != nullptr; p = p->getParentNode())
        if (auto* c = dynamic_cast<CloneNode*>(p))
            return c;

    return nullptr;
}

void NodeBase::setParentNode(NodeBase* newParent)
{
    // Losing the parent also clears the node's clearable errors, and a container does the same for
    // the nodes it visits, so no message remains for nodes that have been taken out.
    if (newParent == nullptr)
    {
        if (auto* n = getRootNetwork())
        {
            auto& eh = n->getErrorHandler();
            eh.removeError(this, Error::AllClearable);

            if (dynamic_cast<NodeContainer*>(this) != nullptr)
                forEach(
                    [&eh](NodeBase* c)
                    {
                        eh.removeError(c, Error::AllClearable);
                        return false;
                    });
        }
    }

    parentNode = newParent;
}

bool NodeBase::isActive(bool recursive) const
{
    // Without recursion, having a tree parent is enough. A node inside a detached container passes
    // this test but fails the recursive one, which must reach the network's tree.
    if (!recursive)
        return v_data.getParent().isValid();

    for (auto p = v_data.getParent(); p.isValid(); p = p.getParent())
        if (p.hasType(PropertyIds::Network))
            return true;

    return false;
}

int NodeBase::getIndexInParent() const
{
    // The result is -1 for a node without a parent.
    return v_data.getParent().indexOf(v_data);
}

bool NodeBase::isBeingReparented() const
{
    // The flag is looked for in the node and its parents, so nodes inside a container that is
    // being moved count as reparented along with it.
    for (auto* n = this; n != nullptr; n = n->getParentNode())
        if (n->reparenting)
            return true;

    return false;
}

bool NodeBase::isBeingMoved() const
{
    for (auto* n = this; n != nullptr; n = n->getParentNode())
        if (n->moving)
            return true;

    return false;
}

//==============================================================================

Parameter* NodeBase::getParameterFromIndex(int index) const
{
    return juce::isPositiveAndBelow(index, parameters.size()) ? parameters.getUnchecked(index).get() : nullptr;
}

Parameter* NodeBase::getParameterFromName(const juce::String& name) const
{
    for (auto* p : parameters)
        if (p->getId() == name)
            return p;

    return nullptr;
}

// Keeps the list in the order of the parameter trees. The binary search finds the first entry with
// a higher tree index and requires the list to be sorted already. With entries at 0, 1 and 3, a
// parameter at 2 first passes the entry at 1, then stops at 3, and is inserted in position 2.
void NodeBase::addParameter(Parameter* p)
{
    const auto indexOf = [](const Parameter* x) { return x->getTreeData().getParent().indexOf(x->getTreeData()); };
    const auto newIndex = indexOf(p);

    int lo = 0, hi = parameters.size();

    while (lo < hi)
    {
        const int mid = (lo + hi) / 2;

        if (indexOf(parameters.getUnchecked(mid).get()) <= newIndex)
            lo = mid + 1;
        else
            hi = mid;
    }

    parameters.insert(lo, p);
}

void NodeBase::removeParameter(int index)
{
    if (juce::isPositiveAndBelow(index, parameters.size()))
    {
        parameters.remove(index);

        parameters.minimiseStorageOverheads();
    }
}

void NodeBase::removeParameter(const juce::String& name)
{
    // Only the first match is removed. Returning at once also ends the loop before its indices
    // could go out of step with the shortened list.
    for (int i = 0; i < parameters.size(); ++i)
        if (parameters[i]->getId() == name)
            return removeParameter(i);
}

juce::ValueTree NodeBase::getParameterTree()
{
    // Even a plain lookup can change the tree here: a missing "Parameters" child is created, with
    // the undo manager if there is one. getPropertyTree works the same way.
    return v_data.getOrCreateChildWithName(PropertyIds::Parameters, getUndoManager());
}

//==============================================================================

juce::ValueTree NodeBase::getPropertyTree()
{
    return v_data.getOrCreateChildWithName(PropertyIds::Properties, getUndoManager());
}

juce::var NodeBase::getNodeProperty(const juce::Identifier& id)
{
    auto p = getPropertyTree().getChildWithProperty(PropertyIds::ID, id.toString());
    return p.isValid() ? p[PropertyIds::Value] : juce::var::undefined();
}

void NodeBase::setNodeProperty(const juce::Identifier& id, const juce::var& value)
{
    auto p = getPropertyTree().getChildWithProperty(PropertyIds::ID, id.toString());

    // Only the value of an existing property is changed; an unknown id has no effect.
    if (p.isValid())
        p.setProperty(PropertyIds::Value, value, getUndoManager());
}

bool NodeBase::hasNodeProperty(const juce::Identifier& id) const
{
    // Looks the child up without creating it, so asking for a property leaves the tree untouched.
    auto props = v_data.getChildWithName(PropertyIds::Properties);
    return props.isValid() && props.getChildWithProperty(PropertyIds::ID, id.toString()).isValid();
}

juce::Value NodeBase::getNodePropertyAsValue(const juce::Identifier& id)
{
    auto p = getPropertyTree().getChildWithProperty(PropertyIds::ID, id.toString());
    // The returned Value writes to the tree with undo and notifies its listeners synchronously.
    // For an unknown id it is connected to nothing, so writing to it does not reach the tree.
    return p.isValid() ? p.getPropertyAsValue(PropertyIds::Value, getUndoManager(), true) : juce::Value();
}

void NodeBase::setTreeProperty(const juce::Identifier& id, const juce::var& value)
{
    v_data.setProperty(id, value, getUndoManager());
}

void NodeBase::setDefaultTreeProperty(const juce::Identifier& id, const juce::var& value)
{
    // An existing value is kept, and a default is stored without an undo step.
    if (!v_data.hasProperty(id))
        v_data.setProperty(id, value, nullptr);
}

//==============================================================================

bool NodeBase::isBypassed() const
{
    checkValid();
    return bypassState.load();
}

// Throws unless MIDI can reach the node: the network must be polyphonic or a parent's path must
// contain "midichain". The node's own path is not looked at, and a null node passes without a
// check.
void NodeBase::checkMidiContext(NodeBase* n)
{
    if (n == nullptr)
        return;

    auto* network = n->getRootNetwork();
    bool midiAvailable = network != nullptr && network->isPolyphonic();

    for (auto* p = n->getParentNode(); p != nullptr; p = p->getParentNode())
    {
        const auto path = p->getValueTree()[PropertyIds::FactoryPath].toString();

        if (path.contains("midichain"))
            midiAvailable = true;

        // One "no_midi" parent anywhere above is enough to throw, even if a "midichain" lies
        // between it and the node or the network is polyphonic.
        if (path.contains("no_midi"))
            Error::throwError(Error::NoSuitableParent, 0, 0);
    }

    if (!midiAvailable)
        Error::throwError(Error::NoSuitableParent, 0, 0);
}

//==============================================================================

void NodeBase::setEmbeddedNetwork(DspNetwork* n)
{
    embeddedNetwork = n;

    if (n != nullptr && n->hasCompiledCounterpart())
    {
        // A "Frozen" value already in the tree is kept; otherwise a network with a compiled
        // counterpart starts frozen.
        if (!v_data.hasProperty(PropertyIds::Frozen))
            v_data.setProperty(PropertyIds::Frozen, true, nullptr);

        frozenListener.setCallback(v_data, {PropertyIds::Frozen}, runa::valuetree::AsyncMode::Synchronously,
                                   [this](const juce::Identifier&, const juce::var& v)
                                   {
                                       // The embedded network is read again on each change, since
                                       // it may have been replaced or removed after the listener
                                       // was set up.
                                       auto* en = embeddedNetwork.get();

                                       if (en == nullptr || !en->hasCompiledCounterpart())
                                           return;

                                       try
                                       {
                                           en->setUseFrozenNode(static_cast<bool>(v));
                                       }
                                       catch (Error& e)
                                       {
                                           // The error is attached to this node in the enclosing
                                           // network's handler and does not travel up through the
                                           // property change that set it off.
                                           if (auto* rn = getRootNetwork())
                                               rn->getErrorHandler().addError(this, e, {});
                                       }
                                   });
    }
}

DspNetwork* NodeBase::getEmbeddedNetwork() const
{
    return embeddedNetwork.get();
}

//==============================================================================

juce::String NodeBase::getDisplayName() const
{
    const auto name = v_data[PropertyIds::Name].toString();
    // An emptied name falls back to the id, so the title is not blank.
    return name.isNotEmpty() ? name : getId();
}

juce::Font NodeBase::getEditorFont(float height)
{
    return runa::getCurrentBoldFont(height);
}

float NodeBase::getEditorTextWidth(const juce::String& text, float height)
{
    return getEditorFont(height).getStringWidthFloat(text);
}

juce::Rectangle<int> NodeBase::getHelpBox() const
{
    return helpManager.getHelpSize().toNearestInt();
}

bool NodeBase::commentGoesBelow() const
{
    return helpManager.isBelowNode();
}

// Grows the box to fit title, comment and error. With a title 50 pixels wide the minimum width is
// 146, so a 108 by 28 box becomes 146 by 28. A 200 by 40 comment makes that 200 by 68 below the
// node, or 346 by 40 beside it.
juce::Rectangle<int> NodeBase::getBoundsToDisplay(juce::Rectangle<int> box) const
{
    const int minWidth = static_cast<int>(juce::jmax(128.0f, getEditorTextWidth(getDisplayName()) + 96.0f));

    // A folded node drops its given size for the minimum width and a height of 24, but a comment
    // or an error can still enlarge it.
    if (static_cast<bool>(v_data[PropertyIds::Folded]))
        box = box.withSize(juce::jmax(0, minWidth), 24);

    box.setWidth(juce::jmax(box.getWidth(), minWidth));

    const auto help = getHelpBox();

    if (help.getWidth() > 0 && help.getHeight() > 0)
    {
        if (commentGoesBelow())
        {
            box.setWidth(juce::jmax(box.getWidth(), help.getWidth()));
            box.setHeight(box.getHeight() + help.getHeight());
        }
        else
        {
            box.setWidth(box.getWidth() + help.getWidth());
            box.setHeight(juce::jmax(box.getHeight(), help.getHeight()));
        }
    }

    if (auto* n = getRootNetwork())
        if (n->getErrorHandler().getErrorMessageForNode(const_cast<NodeBase*>(this)).isNotEmpty())
            box.setHeight(juce::jmax(box.getHeight(), 150));

    return box;
}

void NodeBase::storePeakLevels(const ProcessData& d, int row) noexcept
{
    // At most 16 channels are measured. A channel without data keeps a peak of 0, so its displayed
    // level falls instead of freezing.
    float peaks[16] = {};
    const auto numChannels = juce::jmin(16, static_cast<int>(d.numChannels));

    for (int c = 0; c < numChannels; ++c)
        if (d.data != nullptr && d.data[c] != nullptr)
            for (int i = 0; i < d.numSamples; ++i)
                peaks[c] = juce::jmax(peaks[c], std::abs(d.data[c][i]));

    setLevelValues(peaks, numChannels, row);
}

// Prefers a column count that fills each row: 6 gives 3, 8 gives 4, 10 gives 5 and 14 gives 2.
// Numbers that fit none of these, such as 11, use 5 columns with a shorter last row.
int NodeBase::getParameterGridColumns(int n)
{
    if (n == 0)
        return 0;

    // Seven would otherwise end up with 5 columns and rows of 5 and 2; four columns give the more
    // even 4 and 3.
    if (n == 7)
        return 4;

    for (int c : {5, 4, 3})
        if (n % c == 0)
            return c;

    if (n % 2 == 0)
        return 2;

    return n == 1 ? 1 : 5;
}

juce::Rectangle<int> NodeBase::getParameterGridBoundsForColumns(const NodeBase& node, int c)
{
    const int a = node.getEmbeddedNetwork() != nullptr ? 48 : 24;
    const auto extra = node.getExtraComponentBounds();
    const auto n = node.getNumParameters();
    int w = 0, h = 0;

    if (c <= 0)
    {
        // Without parameters the width comes from the extra component, or is 256 if that has none,
        // plus a margin of 20.
        w = (extra.getWidth() > 0 ? extra.getWidth() : 256) + 20;
        h = extra.getHeight() + a + 20;
    }
    else
    {
        // Rounds up to whole rows: 7 parameters in 4 columns need 2 rows. With no extra component
        // and no embedded network this gives 4 * 100 + 20 = 420 for the width and 24 + 152 - 10 +
        // 20 = 186 for the height.
        const auto rows = (n + c - 1) / c;
        w = juce::jmax(juce::jmin(n, c) * 100, extra.getWidth()) + 20;
        h = extra.getHeight() + a + rows * 76 - 10 + 20;
    }

    return {-10, -10, juce::jmax(0, w), juce::jmax(0, h)};
}

juce::Rectangle<int> NodeBase::getParameterGridBounds(const NodeBase& node, juce::Point<int> topLeft)
{
    const auto c = getParameterGridColumns(node.getNumParameters());
    // The fixed position of -10, -10 from the column method is replaced by the given point; only
    // the size is kept.
    return getParameterGridBoundsForColumns(node, c).withPosition(topLeft);
}

juce::Rectangle<int> NodeBase::getBoundsWithoutHelp(juce::Rectangle<int> box) const
{
    const auto help = getHelpBox();

    if (help.getWidth() > 0 && help.getHeight() > 0)
    {
        // Takes the comment's share off along one side only. The 200 by 68 box of a node with a
        // 200 by 40 comment below becomes 200 by 28: a width that grew for the comment is not
        // reduced again.
        if (commentGoesBelow())
            box.setHeight(juce::jmax(0, box.getHeight() - help.getHeight()));
        else
            box.setWidth(juce::jmax(0, box.getWidth() - help.getWidth()));
    }

    if (static_cast<bool>(v_data[PropertyIds::Folded]))
        return box.withHeight(24);

    return box;
}

bool NodeBase::isVisibleInGraph() const
{
    // The node's own fold state counts as well, so a folded node gives false even when its
    // containers are open.
    for (auto* n = this; n != nullptr; n = n->getParentNode())
        if (static_cast<bool>(n->v_data[PropertyIds::Folded]))
            return false;

    return true;
}

juce::Colour NodeBase::getColour() const
{
    const auto own = juce::Colour(static_cast<juce::uint32>(parseIntFromVar(v_data[PropertyIds::NodeColour])));

    // The root node takes the host's colour before anything else. A container's own colour comes
    // next unless it is transparent, and the stored "NodeColour" is used last.
    if (auto* n = getRootNetwork(); n != nullptr && n->getRootNode() == this)
        return n->getHostColour();

    if (auto* c = dynamic_cast<const NodeContainer*>(this))
        if (!c->getContainerColour().isTransparent())
            return c->getContainerColour();

    return own;
}

juce::String NodeBase::getCpuUsageText() const
{
    // A sample rate or block size that is not above zero gives an empty text, which also avoids
    // dividing by zero below.
    if (lastSpecs.sampleRate <= 0.0 || lastSpecs.blockSize <= 0)
        return {};

    // The value is in seconds, and the factor 0.001 brings the processing time from milliseconds
    // to the same unit. For 480 samples at 48000 Hz the block lasts 0.01 s, so 1 ms of processing
    // shows as " - 10.0%".
    const auto blockMs = static_cast<double>(lastSpecs.blockSize) / lastSpecs.sampleRate;
    return " - " + juce::String(getProcessTime() * 0.001 / blockMs * 100.0, 1) + "%";
}

void NodeBase::setLevelValues(const float* values, int numValues, int row)
{
    if (row < 0 || row > 1)
        return;

    for (int i = 0; i < juce::jmin(numValues, 16); ++i)
    {
        auto& v = levelValues[row][i];
        // Each update moves the level halfway to the new value: from 0, two calls with 1.0 give
        // 0.5 and then 0.75. Channels beyond numValues keep their last level.
        v.store(v.load(std::memory_order_relaxed) * 0.5f + values[i] * 0.5f, std::memory_order_relaxed);
    }
}

float NodeBase::getLevelValue(int channel, int row) const
{
    // A row other than 0 or 1 or a channel outside 0 to 15 reads as silence, so callers need no
    // range check of their own.
    if (row < 0 || row > 1 || !juce::isPositiveAndBelow(channel, 16))
        return 0.0f;

    return levelValues[row][channel].load(std::memory_order_relaxed);
}

} // namespace weavenet

/*
 * Links one parameter's tree to the target that acts on its value and to the connection that
 * drives it. Listeners set up in the constructor turn tree changes into calls on dynamicParameter:
 * a new value goes through setValueAsync(), a new range through updateRange(). Scripts enter
 * through static wrappers that forward to the methods here. For connections, addConnectionFrom()
 * makes or removes a link, while getConnectionSourceTree() searches the network for the entry
 * aimed at this parameter and remembers it, so that later lookups and the remove listener can use
 * it.
 */
#include "weavenet/node/Parameter.h"

#include "core/threads/ReadWriteSpinLock.h"
#include "weavenet/containers/NodeContainer.h"
#include "weavenet/core/PolyHandler.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/network/DspNetworkHolder.h"
#include "weavenet/node/ModulationSourceNode.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/PropertyIds.h"

namespace weavenet
{

namespace parameter_cpp
{

struct Wrapper
{
    // The cast is unchecked, so o must be a Parameter; the constructor of Parameter registers
    // these functions on its own object.
    static Parameter& self(runa::ApiClass* o) { return *static_cast<Parameter*>(o); }

    static juce::var getValue(runa::ApiClass* o) { return self(o).getValue(); }
    static juce::var addConnectionFrom(runa::ApiClass* o, juce::var s) { return self(o).addConnectionFrom(s); }
    static juce::var setValueAsync(runa::ApiClass* o, juce::var v)
    {
        self(o).setValueAsync(static_cast<double>(v));
        return {};
    }
    static juce::var setValueSync(runa::ApiClass* o, juce::var v)
    {
        self(o).storeValueInTree(static_cast<double>(v));
        return {};
    }
    static juce::var setRangeProperty(runa::ApiClass* o, juce::var id, juce::var v)
    {
        self(o).setRangeProperty(id.toString(), v);
        return {};
    }
    static juce::var getId(runa::ApiClass* o) { return self(o).getId(); }
    static juce::var setRangeFromObject(runa::ApiClass* o, juce::var obj)
    {
        self(o).setRangeFromObject(obj);
        return {};
    }
    static juce::var getRangeObject(runa::ApiClass* o) { return self(o).getRangeObject(); }
};

} // namespace parameter_cpp

Parameter::Parameter(NodeBase* p, const juce::ValueTree& parameterTree)
    : ConstScriptingObject(p != nullptr ? p->getScriptProcessor() : nullptr, 4), parent(p), data(parameterTree)
{
    using W = parameter_cpp::Wrapper;
    addFunction("getValue", W::getValue);
    addFunction("addConnectionFrom", W::addConnectionFrom);
    addFunction("setValueAsync", W::setValueAsync);
    addFunction("setValueSync", W::setValueSync);
    addFunction("setRangeProperty", W::setRangeProperty);
    addFunction("getId", W::getId);
    addFunction("setRangeFromObject", W::setRangeFromObject);
    addFunction("getRangeObject", W::getRangeObject);

    for (const auto& c : {PropertyIds::MinValue, PropertyIds::MaxValue, PropertyIds::MidPoint, PropertyIds::StepSize})
        addConstant(c.toString(), c.toString());

    valueListener.setCallback(data, {PropertyIds::Value}, runa::valuetree::AsyncMode::Synchronously,
                              [this](const juce::Identifier&, const juce::var& v)
                              {
                                  // A void value, as read after the property is removed, is
                                  // skipped because it would convert to 0 and push that into the
                                  // target.
                                  if (!v.isVoid())
                                      setValueAsync(static_cast<double>(v));
                              });

    rangeListener.setCallback(data, runa::ParameterRange::getRangeIds(runa::ParameterRange::NodeParameters),
                              runa::valuetree::AsyncMode::Synchronously,
                              [this](const juce::Identifier&, const juce::var&)
                              {
                                  if (dynamicParameter != nullptr)
                                      dynamicParameter->updateRange(data);
                              });

    // The connection entry is stored with the source, not with this parameter, so it would stay
    // behind, aimed at a parameter that is gone, unless it is removed as well. This works on the
    // remembered entry and makes no search.
    removeListener.setCallback(data, runa::valuetree::AsyncMode::Synchronously, false,
                               [this](juce::ValueTree&)
                               {
                                   if (parent == nullptr || parent->isBeingMoved())
                                       return;

                                   if (!connectionSourceTree.isValid())
                                       return;

                                   connectionSourceTree.getParent().removeChild(connectionSourceTree,
                                                                                parent->getUndoManager());
                               });
}

Parameter::~Parameter()
{
    // Weak references turn null here, before any member is destroyed.
    masterReference.clear();
}

juce::String Parameter::getId() const
{
    return data[PropertyIds::ID].toString();
}

double Parameter::getValue() const
{
    if (dynamicParameter != nullptr)
        return dynamicParameter->getDisplayValue();

    return static_cast<double>(data[PropertyIds::Value]);
}

void Parameter::setValueAsync(double value)
{
    // One local copy serves both the null check and the call, so a swap of the member in between
    // cannot put a different or null target into the call.
    auto p = dynamicParameter;

    if (p == nullptr)
        return;

    runa::PolyHandler* ph = nullptr;

    if (auto* n = parent != nullptr ? parent->getRootNetwork() : nullptr)
        ph = n->getOutermostPolyHandler();

    runa::PolyHandler::ScopedAllVoiceSetter sv(ph);
    p->call(value);
}

// The value listener passes the write on to the target. ValueTree reports no change when the new
// value equals the stored one, so storing it again does not call the target again.
void Parameter::storeValueInTree(double value)
{
    data.setProperty(PropertyIds::Value, value, parent != nullptr ? parent->getUndoManager() : nullptr);
}

void Parameter::setDynamicParameter(parameter::dynamic_base::Ptr newTarget)
{
    auto* network = parent != nullptr ? parent->getRootNetwork() : nullptr;
    // The order of the terms matters: a non-null network implies a non-null parent, so parent is
    // not dereferenced when there is none.
    DspNetwork::ScopedNetworkWriteLock sl(network,
                                          network != nullptr && parent->isActive(true) && network->isPrepared());

    // the old target dies after the lock is released
    auto old = dynamicParameter;
    dynamicParameter = newTarget;

    if (dynamicParameter != nullptr)
    {
        // The range goes first, so the target already has it when the stored value arrives. A tree
        // without a value leaves the target at whatever it holds.
        dynamicParameter->updateRange(data);

        if (data.hasProperty(PropertyIds::Value))
            dynamicParameter->call(static_cast<double>(data[PropertyIds::Value]));
    }

    juce::ignoreUnused(old);
}

juce::var Parameter::getRangeObject() const
{
    const auto r = runa::ParameterRange::fromValueTree(data, runa::ParameterRange::NodeParameters);
    auto* o = new juce::DynamicObject();
    o->setProperty(PropertyIds::MinValue, r.start);
    o->setProperty(PropertyIds::MaxValue, r.end);
    o->setProperty(PropertyIds::SkewFactor, r.skew);
    o->setProperty(PropertyIds::StepSize, r.interval);
    o->setProperty(PropertyIds::Inverted, r.inverted);
    return juce::var(o);
}

// Replaces the whole range instead of merging with the current one, as a missing key takes its
// default. An object with just MaxValue 10 gives 0 to 10 with step 0 and skew 1, not inverted; a
// var that is not an object gives 0 to 1.
void Parameter::setRangeFromObject(const juce::var& object)
{
    const auto get = [&object](const juce::Identifier& id, const juce::var& d)
    { return object.getDynamicObject() != nullptr && object.hasProperty(id) ? object[id] : d; };

    runa::ParameterRange r(
        static_cast<double>(get(PropertyIds::MinValue, 0.0)), static_cast<double>(get(PropertyIds::MaxValue, 1.0)),
        static_cast<double>(get(PropertyIds::StepSize, 0.0)), static_cast<double>(get(PropertyIds::SkewFactor, 1.0)));
    r.inverted = static_cast<bool>(get(PropertyIds::Inverted, false));
    r.checkIfIdentity();
    runa::ParameterRange::storeToValueTree(data, r, parent != nullptr ? parent->getUndoManager() : nullptr,
                                           runa::ParameterRange::NodeParameters);
}

void Parameter::setRangeProperty(const juce::String& id, const juce::var& value)
{
    // JUCE does not allow an Identifier made from an empty string, so an empty id becomes a
    // placeholder that matches none of the names below and changes nothing.
    const juce::Identifier i(id.isNotEmpty() ? id : juce::String("unused"));

    if (i == PropertyIds::MinValue || i == PropertyIds::MaxValue || i == PropertyIds::StepSize ||
        i == PropertyIds::SkewFactor)
        data.setProperty(i, value, nullptr);
}

//==============================================================================

namespace parameter_cpp
{

bool matchesTarget(const juce::ValueTree& c, const juce::String& nodeId, const juce::String& parameterId)
{
    return c[PropertyIds::NodeId].toString() == nodeId && c[PropertyIds::ParameterId].toString() == parameterId;
}

} // namespace parameter_cpp

// Without forceSearch this returns just the remembered entry, which may be invalid or out of date.
// A search goes through the containers first, then the wrapper nodes, and remembers the first
// match. A search without a match returns an invalid tree but leaves the remembered one as it was.
juce::ValueTree Parameter::getConnectionSourceTree(bool forceSearch)
{
    if (!forceSearch || parent == nullptr)
        return connectionSourceTree;

    auto* network = parent->getRootNetwork();

    if (network == nullptr || network->getRootNode() == nullptr)
        return {};

    const auto nodeId = parent->getId();
    const auto parameterId = getId();

    // A search only reads: a container without parameters has no list to look in.
    for (auto* n : network->getNodesInRootTree())
    {
        if (dynamic_cast<NodeContainer*>(n) == nullptr)
            continue;

        // getChildWithName() gives an invalid tree where a list does not exist, and looping over
        // that runs zero times, so no check is needed.
        for (auto p : n->getValueTree().getChildWithName(PropertyIds::Parameters))
            for (auto c : p.getChildWithName(PropertyIds::Connections))
                if (parameter_cpp::matchesTarget(c, nodeId, parameterId))
                    return connectionSourceTree = c;
    }

    for (auto* n : network->getNodesInRootTree())
    {
        if (dynamic_cast<WrapperNode*>(n) == nullptr)
            continue;

        auto nt = n->getValueTree();

        for (auto c : nt.getChildWithName(PropertyIds::ModulationTargets))
            if (parameter_cpp::matchesTarget(c, nodeId, parameterId))
                return connectionSourceTree = c;

        for (auto st : nt.getChildWithName(PropertyIds::SwitchTargets))
            for (auto c : st.getChildWithName(PropertyIds::Connections))
                if (parameter_cpp::matchesTarget(c, nodeId, parameterId))
                    return connectionSourceTree = c;
    }

    return {};
}

juce::ValueTree Parameter::findConnectionSourceTree()
{
    // Climbs to the top of the tree this parameter is in now. A remembered entry that was taken
    // out no longer hangs below that root, so it fails the test and a new search follows.
    auto root = data;

    while (root.getParent().isValid())
        root = root.getParent();

    if (connectionSourceTree.isValid() && connectionSourceTree.isAChildOf(root))
        return connectionSourceTree;

    return getConnectionSourceTree(true);
}

bool Parameter::matchesConnectionTree(const juce::ValueTree& t) const
{
    if (parent == nullptr)
        return false;

    if (t.hasType(PropertyIds::Node))
        return t == parent->getValueTree() || parent->getValueTree().isAChildOf(t);

    return parameter_cpp::matchesTarget(t, parent->getId(), getId());
}

juce::Array<Parameter*> Parameter::getConnectedMacroParameters() const
{
    juce::Array<Parameter*> result;

    if (parent == nullptr)
        return result;

    // Starts at the node's parent, so macros of the node itself are not looked at. Macros from
    // several levels can end up in the result, nearest level first.
    for (auto* a = parent->getParentNode(); a != nullptr; a = a->getParentNode())
        for (auto* p : a->getParameterList())
            if (auto* m = dynamic_cast<NodeContainer::MacroParameter*>(p))
                if (m->isConnectedTo(const_cast<Parameter*>(this)))
                    result.add(p);

    return result;
}

// The type of source picks the action: a string or an object connects, anything else, such as an
// undefined var, disconnects. A parameter already marked Automated refuses a new source, so it
// must be disconnected first.
juce::var Parameter::addConnectionFrom(const juce::var& source)
{
    if (parent == nullptr)
        return {};

    auto* um = parent->getUndoManager();
    auto* network = parent->getRootNetwork();

    if (!source.isObject() && !source.isString())
    {
        auto c = getConnectionSourceTree(true);

        if (c.isValid())
        {
            data.setProperty(PropertyIds::Automated, false, um);
            c.getParent().removeChild(c, um);
        }

        connectionSourceTree = {};
        return juce::var::undefined();
    }

    if (static_cast<bool>(data[PropertyIds::Automated]))
        return juce::var::undefined();

    juce::String nodeId, parameterId;

    if (source.isString())
    {
        // Splits at the first dot: "lfo1.Value" gives "lfo1" and "Value". Without a dot the whole
        // string is the node id and the parameter id stays empty, which is enough for a modulation
        // source, as that route does not use it.
        nodeId = source.toString().upToFirstOccurrenceOf(".", false, false);
        parameterId = source.toString().fromFirstOccurrenceOf(".", false, false);
    }
    else
    {
        nodeId = source[PropertyIds::ID].toString();
        parameterId = source[PropertyIds::ParameterId].toString();
    }

    if (network == nullptr)
        return juce::var::undefined();

    ModulationSourceNode* modSource = nullptr;

    // An object reaches a modulation source only with its Automated flag set; otherwise it is
    // treated as a parameter source, even if its ID belongs to such a node. A string needs no
    // flag.
    if (source.isString())
        modSource = dynamic_cast<ModulationSourceNode*>(network->getNodeWithId(nodeId));
    else if (static_cast<bool>(source[PropertyIds::Automated]))
        for (auto* n : network->getNodesInRootTree())
            if (auto* m = dynamic_cast<ModulationSourceNode*>(n); m != nullptr && m->getId() == nodeId)
                modSource = m;

    if (modSource != nullptr)
    {
        data.setProperty(PropertyIds::Automated, true, um);
        return modSource->addModulationConnection(0, this);
    }

    // A parameter cannot drive itself, but other parameters of the same node are let through.
    if (nodeId == parent->getId() && parameterId == getId())
        return juce::var::undefined();

    if (auto* sourceNode = network->getNodeWithId(nodeId))
    {
        data.setProperty(PropertyIds::Automated, true, um);
        return sourceNode->addModulationConnection(parameterId, this);
    }

    return juce::var::undefined();
}

} // namespace weavenet

/*
 * Connects a node that wraps a DSP object to its stored data and its editor. initParameterData()
 * matches the object's parameter descriptions with the tree and creates the Parameter objects.
 * setExtraComponentFunction() stores a factory, which createComponent() uses for the visible
 * editor and getExtraComponentBounds() uses to measure its size. addModulationConnection() stores
 * a link from a switch target to a parameter in the node's tree.
 */
#include "weavenet/node/WrapperNode.h"

#include "core/util/StoredNumber.h"
#include "frontend/MainController.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/ConnectionSourceManager.h"
#include "weavenet/node/NodeComponentCreator.h"
#include "weavenet/node/Parameter.h"
#include "weavenet/node/PropertyIds.h"

namespace weavenet
{

namespace wrapper_node_cpp
{

// The separator also follows the last id: A and B give "`A`, `B`, ".
juce::String quotedList(const juce::StringArray& ids)
{
    juce::String s;

    for (const auto& id : ids)
        s << "`" << id << "`, ";

    return s;
}

} // namespace wrapper_node_cpp

WrapperNode::WrapperNode(DspNetwork* network, juce::ValueTree nodeTree) : NodeBase(network, nodeTree) {}

WrapperNode::~WrapperNode() = default;

juce::String WrapperNode::getWrongParameterListMessage(const juce::String& nodeId, const juce::StringArray& stored,
                                                       const juce::StringArray& expected)
{
    juce::String m;
    m << "Error when loading " << nodeId << ": Wrong parameter list in XML data:  \n"
      << "> " << wrapper_node_cpp::quotedList(stored) << "  \nExpected parameter list:  \n> "
      << wrapper_node_cpp::quotedList(expected);
    return m;
}

void WrapperNode::initParameterData(const ParameterDescriptionList& descriptions)
{
    auto* um = getUndoManager();
    auto pTree = v_data.getOrCreateChildWithName(PropertyIds::Parameters, um);

    // A node without stored parameters has nothing to compare, so its parameters are simply
    // created below.
    if (pTree.getNumChildren() > 0)
    {
        juce::StringArray stored, expected;

        for (auto c : pTree)
            stored.add(c[PropertyIds::ID].toString());

        for (const auto& d : descriptions)
            expected.add(d.getId());

        for (int i = 0; i < descriptions.size(); ++i)
        {
            // Compares position by position. A child missing from the tree reads as an empty id
            // and so counts as a mismatch. Errors are only reported here: loading goes on, and the
            // loop below looks parameters up by id, so a changed order still finds its stored
            // values.
            if (pTree.getChild(i)[PropertyIds::ID].toString() != descriptions.getReference(i).getId())
            {
                if (auto* n = getRootNetwork())
                    n->getErrorHandler().addError(this, Error(Error::InitialisationError, 0, 0),
                                                  getWrongParameterListMessage(getId(), stored, expected));
            }
        }
    }

    for (const auto& d : descriptions)
    {
        auto t = pTree.getChildWithProperty(PropertyIds::ID, d.getId());

        if (!t.isValid())
        {
            // Only a parameter missing from the tree gets the description's defaults; a stored one
            // keeps its values.
            t = d.toValueTree();
            pTree.addChild(t, -1, um);
        }

        auto* p = new Parameter(this, t);
        p->setDynamicParameter(new parameter::dynamic_base(d));
        p->setValueNames(d.valueNames);
        addParameter(p);
    }
}

void WrapperNode::setExtraComponentFunction(int offset, ExtraComponentFunction f)
{
    objectOffset = offset;
    extraComponentFunction = std::move(f);
    // -1 marks the size as not measured, so the next getExtraComponentBounds() call measures what
    // the new function creates.
    cachedExtraWidth = -1;
    cachedExtraHeight = -1;
}

runa::PooledUIUpdater* WrapperNode::getUIUpdater() const
{
    if (auto* n = getRootNetwork())
        if (auto* sp = n->getScriptProcessor())
            if (auto* mc = sp->getMainController())
                return mc->getGlobalUIUpdater();

    return nullptr;
}

juce::Component* WrapperNode::createExtraComponent() const
{
    if (!extraComponentFunction)
        return nullptr;

    // The offset is in bytes, hence the cast to a byte pointer before adding it.
    auto* object = static_cast<std::uint8_t*>(getEditorObjectPtr()) + objectOffset;
    return extraComponentFunction(object, getUIUpdater());
}

juce::Component* WrapperNode::createComponent()
{
    return NodeComponentCreator::parameters(this, createExtraComponent());
}

juce::Rectangle<int> WrapperNode::getExtraComponentBounds() const
{
    if (cachedExtraWidth == -1)
    {
        // Builds a component just to read its size; it is deleted at the end of this block. Later
        // calls use the stored size. A component 200 x 50 is stored as 200 x 60, and no component
        // as 0 x 0.
        std::unique_ptr<juce::Component> c(createExtraComponent());
        cachedExtraWidth = c != nullptr ? c->getWidth() : 0;
        cachedExtraHeight = c != nullptr ? c->getHeight() + 10 : 0;
    }

    return {0, 0, cachedExtraWidth, cachedExtraHeight};
}

juce::Rectangle<int> WrapperNode::getPositionInCanvas(juce::Point<int> topLeft) const
{
    return getBoundsToDisplay(getParameterGridBounds(*this, topLeft));
}

juce::var WrapperNode::addModulationConnection(const juce::var& source, Parameter* target)
{
    auto* network = getRootNetwork();

    if (network == nullptr || target == nullptr || target->getParentNode() == nullptr)
        return juce::var::undefined();

    const auto index = runa::StoredNumber::toInt(source);
    // An index out of range or a missing child gives an invalid tree, and lookups on that stay
    // invalid, so the single test below covers the whole chain.
    auto connections =
        v_data.getChildWithName(PropertyIds::SwitchTargets).getChild(index).getChildWithName(PropertyIds::Connections);

    if (!connections.isValid())
        return juce::var::undefined();

    const auto parameterId = target->getId();
    const auto nodeId = target->getParentNode()->getId();
    juce::ValueTree c;

    // An existing link to the same node and parameter is reused, so connecting twice adds no
    // second entry.
    for (auto e : connections)
        if (e[PropertyIds::NodeId].toString() == nodeId && e[PropertyIds::ParameterId].toString() == parameterId)
            c = e;

    if (!c.isValid())
    {
        c = juce::ValueTree(PropertyIds::Connection);
        // The new tree is filled without the undo manager while it is still detached. Only adding
        // it is recorded, so one undo step removes the whole connection.
        c.setProperty(PropertyIds::NodeId, nodeId, nullptr);
        c.setProperty(PropertyIds::ParameterId, parameterId, nullptr);
        connections.addChild(c, -1, network->getUndoManager());
    }

    return juce::var(new ConnectionBase(network, c));
}

} // namespace weavenet

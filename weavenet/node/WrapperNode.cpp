#include "weavenet/node/WrapperNode.h"

#include "frontend/MainController.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/ConnectionSourceManager.h"
#include "weavenet/node/NodeComponent.h"
#include "weavenet/node/Parameter.h"
#include "weavenet/node/PropertyIds.h"

namespace weavenet
{

namespace wrapper_node_cpp
{

juce::String quotedList(const juce::StringArray& ids)
{
    juce::String s;

    for (const auto& id : ids)
        s << "`" << id << "`, ";

    return s;
}

/** The column count of a node's parameter grid. */
int getNumColumns(int numParameters)
{
    if (numParameters == 1)
        return 1;

    for (int c : {5, 4, 3, 2})
        if (numParameters % c == 0)
            return c;

    return 5;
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

    if (pTree.getNumChildren() > 0)
    {
        juce::StringArray stored, expected;

        for (auto c : pTree)
            stored.add(c[PropertyIds::ID].toString());

        for (const auto& d : descriptions)
            expected.add(d.getId());

        for (int i = 0; i < descriptions.size(); ++i)
        {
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

    auto* object = static_cast<std::uint8_t*>(getEditorObjectPtr()) + objectOffset;
    return extraComponentFunction(object, getUIUpdater());
}

juce::Component* WrapperNode::createComponent()
{
    return new DefaultParameterNodeComponent(this, createExtraComponent());
}

juce::Rectangle<int> WrapperNode::getExtraComponentBounds() const
{
    if (cachedExtraWidth == -1)
    {
        std::unique_ptr<juce::Component> c(createExtraComponent());
        cachedExtraWidth = c != nullptr ? c->getWidth() : 0;
        cachedExtraHeight = c != nullptr ? c->getHeight() + 10 : 0;
    }

    return {0, 0, cachedExtraWidth, cachedExtraHeight};
}

juce::Rectangle<int> WrapperNode::getPositionInCanvas(juce::Point<int> topLeft) const
{
    // one parameter knob of the graph editor's grid
    constexpr int KnobWidth = 100;
    constexpr int KnobHeight = 48;

    const auto extra = getExtraComponentBounds();
    const auto numParameters = getNumParameters();
    int w = 0, h = 0;

    if (numParameters == 0)
    {
        w = extra.getWidth() > 0 ? extra.getWidth() + 20 : 276;
        h = extra.getHeight() + 44 + (getEmbeddedNetwork() != nullptr ? 68 : 0);
    }
    else
    {
        const auto columns = wrapper_node_cpp::getNumColumns(numParameters);
        const auto rows = (numParameters + columns - 1) / columns;
        w = juce::jmax(columns * KnobWidth, extra.getWidth()) + 20;

        if (numParameters == 7)
            w = juce::jmin(w, 400);

        h = rows * KnobHeight + extra.getHeight() + 44;
    }

    return getBoundsToDisplay({topLeft.x, topLeft.y, w, h});
}

juce::var WrapperNode::addModulationConnection(const juce::var& source, Parameter* target)
{
    auto* network = getRootNetwork();

    if (network == nullptr || target == nullptr || target->getParentNode() == nullptr)
        return juce::var::undefined();

    const auto index = static_cast<int>(source);
    auto connections =
        v_data.getChildWithName(PropertyIds::SwitchTargets).getChild(index).getChildWithName(PropertyIds::Connections);

    if (!connections.isValid())
        return juce::var::undefined();

    const auto parameterId = target->getId();
    const auto nodeId = target->getParentNode()->getId();
    juce::ValueTree c;

    for (auto e : connections)
        if (e[PropertyIds::NodeId].toString() == nodeId && e[PropertyIds::ParameterId].toString() == parameterId)
            c = e;

    if (!c.isValid())
    {
        c = juce::ValueTree(PropertyIds::Connection);
        c.setProperty(PropertyIds::NodeId, nodeId, nullptr);
        c.setProperty(PropertyIds::ParameterId, parameterId, nullptr);
        connections.addChild(c, -1, network->getUndoManager());
    }

    return juce::var(new ConnectionBase(network, c));
}

} // namespace weavenet

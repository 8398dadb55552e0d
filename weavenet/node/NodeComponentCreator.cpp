/*
 * Forwards requests for node components, icons and property editors to one creator object held for
 * the whole process. The static calls fetch it through get() and, when nothing is installed,
 * return null, zero, false or a factory without shapes. findNodeOf() goes the other way, from a
 * component up to the node around it.
 */
#include "weavenet/node/NodeComponentCreator.h"

#include "core/gui/PathFactory.h"

namespace weavenet
{

namespace node_component_creator_cpp
{
// The static inside the function is built on the first call, so it can be used whatever order the
// static objects of other source files are built in.
std::unique_ptr<NodeComponentCreator>& instance()
{
    static std::unique_ptr<NodeComponentCreator> c;
    return c;
}
} // namespace node_component_creator_cpp

NodeComponentCreator::~NodeComponentCreator() = default;

NodeComponentCreator* NodeComponentCreator::get()
{
    return node_component_creator_cpp::instance().get();
}

void NodeComponentCreator::install(std::unique_ptr<NodeComponentCreator> c)
{
    // The assignment deletes the creator installed before, so a pointer kept from an earlier get()
    // dangles; an empty argument uninstalls.
    node_component_creator_cpp::instance() = std::move(c);
}

juce::Component* NodeComponentCreator::node(NodeBase* n)
{
    auto* c = get();
    return c != nullptr ? c->createNodeComponent(n) : nullptr;
}

juce::Component* NodeComponentCreator::serial(NodeBase* n)
{
    auto* c = get();
    return c != nullptr ? c->createSerialComponent(n) : nullptr;
}

juce::Component* NodeComponentCreator::parallel(NodeBase* n)
{
    auto* c = get();
    return c != nullptr ? c->createParallelComponent(n) : nullptr;
}

juce::Component* NodeComponentCreator::parameters(NodeBase* n, juce::Component* extra)
{
    // Ownership is taken before the test, so the extra component is deleted when there is no
    // creator to pass it to.
    std::unique_ptr<juce::Component> owned(extra);
    auto* c = get();
    return c != nullptr ? c->createParameterComponent(n, std::move(owned)) : nullptr;
}

juce::Component* NodeComponentCreator::ringBufferProperties(runa::SimpleRingBuffer* b, juce::Component* attached)
{
    auto* c = get();
    return c != nullptr ? c->showRingBufferProperties(b, attached) : nullptr;
}

std::unique_ptr<runa::PathFactory> NodeComponentCreator::iconFactory()
{
    struct Blank : public runa::PathFactory
    {
        juce::Path createPath(const juce::String&) override { return {}; }
    };

    // A creator whose createIconFactory() returns null, as the base class does, also ends at the
    // blank factory, so the result is never null.
    if (auto* c = get())
        if (auto f = c->createIconFactory())
            return f;

    return std::make_unique<Blank>();
}

int NodeComponentCreator::containerStripWidth(const NodeBase& container)
{
    auto* c = get();
    return c != nullptr ? c->getContainerStripWidth(container) : 0;
}

std::unique_ptr<juce::Component> NodeComponentCreator::propertyEditor(NodeBase* n, juce::ValueTree data)
{
    auto* c = get();
    return c != nullptr ? c->createPropertyEditor(n, data) : nullptr;
}

bool NodeComponentCreator::showNode(NodeBase* n, juce::Component* from)
{
    auto* c = get();
    return c != nullptr && n != nullptr && c->showNodeInGraph(n, from);
}

juce::Component* NodeComponentCreator::lockedContainer(NodeBase* n)
{
    auto* c = get();
    return c != nullptr ? c->createLockedContainerComponent(n) : nullptr;
}

NodeComponentInterface::~NodeComponentInterface() = default;

NodeBase* NodeComponentInterface::findNodeOf(const juce::Component* c)
{
    // The search starts at the parent, so c itself does not count even when it is a node
    // component.
    for (auto* p = c != nullptr ? c->getParentComponent() : nullptr; p != nullptr; p = p->getParentComponent())
        if (auto* nc = dynamic_cast<const NodeComponentInterface*>(p))
            return nc->getNode();

    return nullptr;
}

} // namespace weavenet

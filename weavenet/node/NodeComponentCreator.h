#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace runa
{
class PathFactory;
class SimpleRingBuffer;
} // namespace runa

namespace weavenet
{

class NodeBase;

/** Makes the graph editor's components of nodes. The editor layer installs
    one for the process; without it nodes have no component (null). */
class NodeComponentCreator
{
public:
    virtual ~NodeComponentCreator();

    /** The plain component of a node: header, overlays and menu. */
    virtual juce::Component* createNodeComponent(NodeBase* n) = 0;

    /** A container that stacks its children in a column. */
    virtual juce::Component* createSerialComponent(NodeBase* n) = 0;

    /** A container that places its children side by side. */
    virtual juce::Component* createParallelComponent(NodeBase* n) = 0;

    /** A knob grid with an optional extra component above it (taken). */
    virtual juce::Component* createParameterComponent(NodeBase* n, std::unique_ptr<juce::Component> extra) = 0;

    /** A locked container: its knob grid with the outside connections. */
    virtual juce::Component* createLockedContainerComponent(NodeBase* n) = 0;

    /** Opens the ring buffer's properties as editable JSON in a popup of the
        floating tile around the component; the popup, or null. */
    virtual juce::Component* showRingBufferProperties(runa::SimpleRingBuffer*, juce::Component*) { return nullptr; }

    /** The icons of node headers ("delete", "goto", "local", ...), or null. */
    virtual std::unique_ptr<runa::PathFactory> createIconFactory() { return nullptr; }

    /** The width of the left component of a container's parameter strip,
        which the container's canvas width counts. */
    virtual int getContainerStripWidth(const NodeBase&) { return 0; }

    /** The property rows of a node's or parameter's tree, or null. */
    virtual std::unique_ptr<juce::Component> createPropertyEditor(NodeBase*, juce::ValueTree) { return nullptr; }

    /** Shows the node in the graph whose viewport holds c: unfolds its
        parents, closes the viewport's popup and scrolls to it. */
    virtual bool showNodeInGraph(NodeBase*, juce::Component*) { return false; }

    /** The creator in use, or null. Set once during the process set-up. */
    static NodeComponentCreator* get();
    static void install(std::unique_ptr<NodeComponentCreator> c);

    // the node types' calls: null without a creator
    static juce::Component* node(NodeBase* n);
    static juce::Component* serial(NodeBase* n);
    static juce::Component* parallel(NodeBase* n);
    static juce::Component* parameters(NodeBase* n, juce::Component* extra);
    static juce::Component* lockedContainer(NodeBase* n);
    static juce::Component* ringBufferProperties(runa::SimpleRingBuffer* b, juce::Component* attached);
    /** The node icons of the creator, or a factory without shapes. */
    static std::unique_ptr<runa::PathFactory> iconFactory();
    static int containerStripWidth(const NodeBase& container);
    static std::unique_ptr<juce::Component> propertyEditor(NodeBase* n, juce::ValueTree data);
    static bool showNode(NodeBase* n, juce::Component* c);
};

/** What components of the node tree (the moved editor classes) tell the
    node-graph layer: the node they show. */
class NodeComponentInterface
{
public:
    virtual ~NodeComponentInterface();
    virtual NodeBase* getNode() const = 0;

    /** The node of the nearest enclosing node component of c, or null. */
    static NodeBase* findNodeOf(const juce::Component* c);
};

} // namespace weavenet

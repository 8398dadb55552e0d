#pragma once

#include "core/broadcasters/LambdaBroadcaster.h"
#include "core/threads/PooledUIUpdater.h"
#include "core/valuetree/RecursivePropertyListener.h"
#include "core/valuetree/RecursiveTypedChildListener.h"
#include "editors/graph/ContainerComponent.h"
#include "weavenet/network/SelectionUpdater.h"
#include <map>

namespace weavenet
{

class DspNetwork;
class NodeBase;
class Parameter;

/** The canvas of the graph editor: the component tree of one network's
    shown root container, laid out and rebuilt as the network tree changes. */
class DspNetworkGraph : public juce::Component,
                        public juce::AsyncUpdater,
                        public juce::DragAndDropContainer,
                        public DspNetwork::SelectionListener
{
public:
    class WrapperWithMenuBar;
    class ActionButton;

    /** The commands of the canvas, shared by its keys and its toolbar. */
    struct Actions
    {
        static bool deselectAll(DspNetworkGraph& g);
        static bool deleteSelection(DspNetworkGraph& g);
        static bool undo(DspNetworkGraph& g);
        static bool redo(DspNetworkGraph& g);
        static bool foldSelection(DspNetworkGraph& g);
        static bool foldUnselectedNodes(DspNetworkGraph& g);
        static bool resetZoom(DspNetworkGraph& g);
        static bool toggleBypass(DspNetworkGraph& g);
        static bool toggleCables(DspNetworkGraph& g);
        static bool toggleProbe(DspNetworkGraph& g);
        static bool toggleSignalDisplay(DspNetworkGraph& g);
        static bool toggleCpuProfiling(DspNetworkGraph& g);
        static bool toggleComments(DspNetworkGraph& g);
        static bool toggleLock(DspNetworkGraph& g);
        static bool setRandomColour(DspNetworkGraph& g);
        static bool swapOrientation(DspNetworkGraph& g);

        /** With a selection whose first node hosts a network that can be
            frozen: every selected node's "Frozen" becomes the opposite of
            that network's state (undoable). Without one: the canvas's
            network switches, when it can. */
        static bool toggleFreeze(DspNetworkGraph& g);

        /** Whether the network the button acts on (the first selected
            node's, else the canvas's) can be frozen, or is frozen. */
        static bool canFreeze(DspNetworkGraph& g);
        static bool isFrozen(DspNetworkGraph& g);

        /** The only selected node's tree as JSON in an editor of the
            viewport; every applied edit replaces the node's tree (undoable).
            False unless exactly one node is selected. */
        static bool editJson(DspNetworkGraph& g);

        /** Replaces a node that hosts a network by a copy of that network's
            root tree with ids unique in the outer network (undoable, on the
            message thread), then selects the copy. False without one. */
        static bool explodeNetwork(NodeBase* n);
        static bool copyToClipboard(DspNetworkGraph& g);
        static bool editNodeProperty(DspNetworkGraph& g);
        static bool showKeyboardPopup(DspNetworkGraph& g);
        static bool handleArrowKey(DspNetworkGraph& g, const juce::KeyPress& k);
        static bool selectAndShowNode(DspNetworkGraph& g, NodeBase* n);
        static int addBookmark(DspNetwork& n);
        static bool zoomIn(DspNetworkGraph& g);
        static bool zoomOut(DspNetworkGraph& g);

        /** The shown content grown by 20 pixels on every side. */
        static juce::Rectangle<int> getFitArea(DspNetworkGraph& g);

        /** The visible selected node components grown by 10 pixels on every
            side; empty without one. */
        static juce::Rectangle<int> getSelectionZoomArea(DspNetworkGraph& g);

        /** Copies the node tree that the first element of an array describes
            (as a node object) into the node, with undo. Anything else, or an
            element without properties, changes nothing. */
        static bool applyToNode(NodeBase* n, const juce::var& value);

        /** Zooms the viewport to the fit area and lays the nodes out again. */
        static bool fitToContent(DspNetworkGraph& g);
        static bool zoomToSelection(DspNetworkGraph& g);
        static bool noAction(DspNetworkGraph&) { return true; }

        /** "WeaveNet" and the Base64 text of the node's compressed tree. */
        static juce::String createSnippet(NodeBase* n);
        static bool writeSnippetToClipboard(NodeBase* n);

        /** Pastes the node snippet of a clipboard text into the target
            container at the index: the tree after "WeaveNet" gets ids unique
            in the network (connections follow), is created and inserted, and
            the new node is selected. A text that does not decode, or a tree
            with a node that cannot be created, pastes nothing (nullptr). */
        static NodeBase* pasteSnippet(NodeBase* target, int index, const juce::String& clipboardText);
        static NodeBase* pasteTree(NodeBase* target, int index, const juce::ValueTree& snippet);

        /** Shows the node's property editor as the viewport's modal window. */
        static bool showPropertyEditor(NodeComponent& nc);
    };

    class DragOverlay : public juce::Timer
    {
    public:
        explicit DragOverlay(DspNetworkGraph& g) : graph(g) {}

        void setActive(bool shouldBeActive);
        void timerCallback() override;

        DspNetworkGraph& graph;
        bool active = false;
        float alpha = 0.0f;
    };

    class PeriodicRepainter : public runa::PooledUIUpdater::SimpleTimer
    {
    public:
        PeriodicRepainter(DspNetworkGraph& g, runa::PooledUIUpdater* u) : SimpleTimer(u), graph(g) {}
        void timerCallback() override { graph.repaint(); }
        DspNetworkGraph& graph;
    };

    /** One step of the path from the shown root up to the network's root;
        a click shows its node as root. While a root parameter is dragged out
        of it, it stands for that parameter. */
    class BreadcrumbButton : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        BreadcrumbButton(DspNetworkGraph& g, NodeBase* n, bool isCurrent);

        /** The node's "Name", or its "ID" when it has none. */
        juce::String getText() const;

        /** The node's colour, grey when it has none. */
        juce::Colour getColour() const;

        void paint(juce::Graphics& g) override;
        void resized() override;
        void mouseDrag(const juce::MouseEvent& e) override;
        void mouseUp(const juce::MouseEvent& e) override;

        DspNetworkGraph& graph;
        juce::WeakReference<NodeBase> node;
        bool current = false;
        int parameterIndex = -1;
        juce::Path icon, arrow;
        juce::Rectangle<float> iconArea, arrowArea;
    };

    /** Undo and redo of the network's edits, beside the breadcrumbs. */
    class RootUndoButtons : public juce::Component, public runa::PathFactory, public juce::Button::Listener
    {
    public:
        explicit RootUndoButtons(DspNetworkGraph& g);

        juce::Path createPath(const juce::String& name) override;
        void buttonClicked(juce::Button* b) override;
        void resized() override;

        DspNetworkGraph& graph;
        runa::RunaShapeButton undoButton, redoButton;
    };

    explicit DspNetworkGraph(DspNetwork* n);
    ~DspNetworkGraph() override;

    void rebuildNodes();
    void resizeNodes();

    /** Switches the probe mode. Leaving it opens "Edit Parameter List" with
        the probed parameters in the root tile's popup (unless that shows
        one): applied text runs as a script whose "data" sets the values. */
    void toggleProbeMode();
    void setCurrentRootNode(NodeBase* newRoot, bool useUndoManager, bool animate);
    void updateDragging(juce::Point<int> position, bool copyNode);
    void finishDrag();

    /** The node component that shows a node, or null. */
    NodeComponent* getComponent(NodeBase* n) const;

    /** The node shown as root: the sub-root when set and alive, else the network's root. */
    NodeBase* getShownRoot() const;
    bool isShowingSubRoot() const;

    juce::Component* getRootComponent() const { return root.get(); }
    int getNumRebuilds() const noexcept { return numRebuilds; }
    juce::UndoManager& getRootUndoManager() { return rootUndoManager; }
    const juce::OwnedArray<BreadcrumbButton>& getBreadcrumbs() const { return breadcrumbs; }
    RootUndoButtons& getRootUndoButtons() { return rootUndoButtons; }

    /** Registers the "Weavenet" commands with the key-mapping window that
        holds the canvas; called when the canvas is added to one. */
    void registerKeyMappings();

    void selectionChanged(const juce::Array<juce::WeakReference<NodeBase>>&) override {}
    void paint(juce::Graphics& g) override;

    /** The cables, markers and help strip drawn over the node components. */
    void paintOverChildren(juce::Graphics& g) override;

    /** Where cables meet a component: 6 x 6 in graph coordinates, at its
        horizontal centre and 64 pixels below its top (or at its bottom),
        moved by its "circleOffsetX" / "circleOffsetY" properties; empty at
        0, 0 outside a graph. */
    static juce::Rectangle<int> getCircle(juce::Component* c, bool fromTop = true);

    /** Whether a drag from c draws a modulation cable: a modulation source, a macro
        dragger while it drags, a breadcrumb of a parameter or a multi-output drag source. */
    static bool isModulationDragSource(const juce::Component* c);

    /** The colour of the first node component above c, or the fallback when
        there is none or its colour has no saturation. */
    static juce::Colour getEnclosingNodeColour(juce::Component* c, juce::Colour fallback);

    /** The container whose block length a cable between the two nodes is
        labelled with: the node itself for one node, else the closest
        existing container holding both; null when there is none. */
    static NodeBase* findBlockSizeContainer(NodeBase* source, NodeBase* target);

    /** A pill with "1 sample" or "n samples", the last block length of that
        container; nothing without a container or a profiled block. */
    static void drawBlockSizeLabel(juce::Graphics& g, juce::Point<float> centre, juce::Colour colour, float alpha,
                                   NodeBase* source, NodeBase* target);

    void dragOperationStarted(const juce::DragAndDropTarget::SourceDetails& details) override;
    void dragOperationEnded(const juce::DragAndDropTarget::SourceDetails& details) override;
    bool keyPressed(const juce::KeyPress& k) override;
    void resized() override;
    void handleAsyncUpdate() override { rebuildNodes(); }
    void parentHierarchyChanged() override;

    bool showCables = true;
    bool probeSelectionEnabled = false;
    bool copyDraggedNode = false;
    bool parameterPopupShown = false;
    DragOverlay dragOverlay{*this};
    juce::WeakReference<NodeBase> currentRootNode;
    runa::LambdaBroadcaster<NodeBase*> rootBroadcaster;
    std::unique_ptr<juce::Component> currentlyDraggedComponent;
    juce::ReferenceCountedObjectPtr<DspNetwork> network;

    /** The component a connection is being dragged from, and the smoothed
        mouse position that swings the drag cable. */
    juce::Component::SafePointer<juce::Component> dragSource;
    float lastMouseX = 0.0f, lastMouseY = 0.0f;

private:
    /** The component of the node that drives p, or of the closest node
        above it on screen (one level up when it lies in a folded node). */
    juce::Component* findClosestShownSource(Parameter* p) const;

    /** The connection tree that drives p. A parameter that has not found
        its source yet is searched for once and remembered until the nodes
        are rebuilt or a connection comes or goes, so a paint never walks
        the whole network again. */
    juce::ValueTree findConnectionSource(Parameter* p) const;

    void rebuildBreadcrumbs();
    void applyRoot(NodeBase* newRoot, bool animate);

    RootUndoButtons rootUndoButtons{*this};
    juce::UndoManager rootUndoManager{30000, 30};
    juce::OwnedArray<BreadcrumbButton> breadcrumbs;
    juce::ValueTree dataReference;
    runa::valuetree::RecursivePropertyListener lockListener, bypassListener, foldListener;
    runa::valuetree::RecursiveTypedChildListener nodeListener, parameterListener, connectionListener;
    mutable std::map<const Parameter*, juce::ValueTree> connectionSources;
    std::unique_ptr<juce::Component> root;
    std::unique_ptr<PeriodicRepainter> periodicRepainter;
    juce::WeakReference<NodeDropTarget> currentDropTarget;
    int numRebuilds = 0;
    bool keysRegistered = false;

    friend class RootUndoAction;
    friend struct Actions;

    JUCE_DECLARE_WEAK_REFERENCEABLE(DspNetworkGraph)
};

/** One change of the shown root, kept in the canvas's own undo history. */
class RootUndoAction : public juce::UndoableAction
{
public:
    RootUndoAction(DspNetworkGraph& g, NodeBase* oldRoot, NodeBase* newRoot);

    bool perform() override;
    bool undo() override;

private:
    juce::WeakReference<DspNetworkGraph> graph;
    juce::WeakReference<NodeBase> oldRoot, newRoot;
};

} // namespace weavenet

/*
 * Displays a network's node tree, either from its root or from a node inside it, and handles keys,
 * node dragging and the switch between roots. Changes in the network's value tree end in a
 * repaint, in resizeNodes(), or in rebuildNodes(), which creates the component tree anew and then
 * sizes it. A root switch runs from setCurrentRootNode() through an undoable action to
 * applyRoot(), which rebuilds at once or after an animation. During a drag, updateDragging()
 * remembers the container under the mouse and finishDrag() hands the node to it. A null
 * currentRootNode stands for the network's own root throughout.
 */
#include "editors/graph/DspNetworkGraph.h"

#include "core/gui/TopLevelWindowWithKeyMappings.h"
#include "editors/graph/DspNetworkGraphHelpers.h"
#include "editors/graph/WrapperWithMenuBar.h"
#include "resources/dialogs/DialogUtilities.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "ui/frontend/JSONEditor.h"
#include "ui/widgets/ZoomableViewport.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/DynamicListEditor.h"
#include "weavenet/node/ModulationSourceNode.h"
#include "weavenet/node/NetworkEditorGlue.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/Parameter.h"
#include "weavenet/node/PropertyIds.h"

namespace weavenet
{

namespace dsp_network_graph_cpp
{

runa::ZoomableViewport* findViewport(juce::Component& c)
{
    return c.findParentComponentOfClass<runa::ZoomableViewport>();
}

// Entries whose node no longer exists are left out, so the result holds no null pointers and can
// be shorter than the selection.
juce::Array<NodeBase*> getSelection(DspNetworkGraph& g)
{
    juce::Array<NodeBase*> list;

    for (auto& n : g.network->getSelection().getItemArray())
        if (auto* p = n.get())
            list.add(p);

    return list;
}

bool matches(DspNetworkGraph& g, const juce::KeyPress& k, const char* id)
{
    return runa::TopLevelWindowWithKeyMappings::matches(&g, k, juce::Identifier(id));
}

} // namespace dsp_network_graph_cpp

//==============================================================================

void DspNetworkGraph::DragOverlay::setActive(bool shouldBeActive)
{
    // The timer starts only on a real change. A change during a fade continues from the current
    // alpha instead of jumping to an end.
    if (active != shouldBeActive)
    {
        active = shouldBeActive;
        startTimer(30);
    }
}

void DspNetworkGraph::DragOverlay::timerCallback()
{
    // Steps of 0.1 every 30 ms make a full fade last about 300 ms. The end is tested before
    // clamping, so a slight overshoot also stops the timer.
    alpha += active ? 0.1f : -0.1f;

    if (alpha >= 1.0f || alpha <= 0.0f)
        stopTimer();

    alpha = juce::jlimit(0.0f, 1.0f, alpha);
    graph.repaint();
}

DspNetworkGraph::BreadcrumbButton::BreadcrumbButton(DspNetworkGraph& g, NodeBase* n, bool isCurrent)
    : graph(g), node(n), current(isCurrent)
{
    NodeComponentFactory f;
    const auto path = n != nullptr ? n->getValueTree()[PropertyIds::FactoryPath].toString() : juce::String();
    // Only the part after the first dot names the icon: "a.b" looks up "b", and a path without a
    // dot looks up an empty name.
    icon = f.createPath(path.fromFirstOccurrenceOf(".", false, false));
    arrow = f.createPath("next");

    const auto text = getText();
    // The fixed 84 pixels hold two 32 pixel squares, for the icon and the arrow, and 20 pixels of
    // slack. resizeNodes() adds up these widths, so the size must be set here and not by the
    // parent's layout.
    setSize((int)NodeBase::getEditorTextWidth(text) + 84, 32);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    setRepaintsOnMouseActivity(true);
    setTooltip("Show " + text + " as root node");
}

juce::String DspNetworkGraph::BreadcrumbButton::getText() const
{
    auto* n = node.get();

    if (n == nullptr)
        return {};

    const auto name = n->getValueTree()[PropertyIds::Name].toString();
    return name.isNotEmpty() ? name : n->getId();
}

// Falls back to grey for a missing node or a fully transparent colour, since the frame and icon
// would otherwise be invisible.
juce::Colour DspNetworkGraph::BreadcrumbButton::getColour() const
{
    auto* n = node.get();
    const auto c = n != nullptr ? n->getColour() : juce::Colours::transparentBlack;
    return c.isTransparent() ? juce::Colour(0xff999999) : c;
}

void DspNetworkGraph::BreadcrumbButton::resized()
{
    getProperties().set("circleOffsetY", 5);
    getProperties().set("circleOffsetX", 10 - getWidth() / 2);

    // Each end gives up a square as wide as the button is high, or less when the button is too
    // narrow. At a height of 32, the icon gets 16 by 16 pixels and the arrow 12 by 12.
    auto b = getLocalBounds().toFloat();
    iconArea = b.removeFromLeft(juce::jmin(b.getHeight(), b.getWidth())).reduced(8.0f);
    arrowArea = b.removeFromRight(juce::jmin(b.getHeight(), b.getWidth())).reduced(10.0f);

    if (!icon.isEmpty())
        icon.scaleToFit(iconArea.getX(), iconArea.getY(), iconArea.getWidth(), iconArea.getHeight(), true);

    if (!arrow.isEmpty())
        arrow.scaleToFit(arrowArea.getX(), arrowArea.getY(), arrowArea.getWidth(), arrowArea.getHeight(), true);
}

void DspNetworkGraph::BreadcrumbButton::paint(juce::Graphics& g)
{
    if (node == nullptr)
        return;

    const auto c = getColour();
    const auto w = (float)getWidth(), h = (float)getHeight();
    // The frame stops one square short of the right edge to leave room for the arrow, and the text
    // starts one square in, behind the icon.
    const auto square = juce::jmin(w, h);

    g.setColour(c.withAlpha(isMouseOver() ? 0.2f : 0.1f));
    g.fillRect(juce::Rectangle<float>(5.0f, 5.0f, w - square - 10.0f, h - 10.0f));
    g.setColour(c);
    g.drawRoundedRectangle(juce::Rectangle<float>(2.0f, 2.0f, w - square - 4.0f, h - 4.0f), 3.0f, 2.0f);

    auto textAlpha = isMouseOver() ? 0.6f : 0.5f;

    if (isMouseButtonDown())
        textAlpha += 0.3f;

    g.setColour(juce::Colours::white.withAlpha(textAlpha));
    g.setFont(NodeBase::getEditorFont(14.0f));
    g.drawText(getText(), getLocalBounds().withTrimmedLeft((int)square), juce::Justification::centredLeft, true);

    g.setColour(c);
    g.fillPath(icon);

    // The arrow points to the next crumb, and the crumb of the shown node is the last in the row.
    if (!current)
    {
        g.setColour(juce::Colours::white.withAlpha(0.2f));
        g.fillPath(arrow);
    }
}

void DspNetworkGraph::BreadcrumbButton::mouseDrag(const juce::MouseEvent& e)
{
    runa::ZoomableViewport::checkDragScroll(e, false);

    auto* rootNode = graph.network != nullptr ? graph.network->getRootNode() : nullptr;

    // Without a chosen parameter the gesture only scrolls the viewport. Drag events keep arriving
    // while the mouse moves, so a running drag and drop must not be started again.
    if (parameterIndex == -1 || rootNode == nullptr || graph.isDragAndDropActive())
        return;

    // The index refers to the parameters of the network's root node, not to those of the node this
    // button stands for.
    auto* p = rootNode->getParameterFromIndex(parameterIndex);

    if (p == nullptr)
        return;

    // The var below takes a counted reference to this object, so it is not deleted by hand.
    auto* description = new juce::DynamicObject();
    description->setProperty(PropertyIds::Automated, false);
    description->setProperty(PropertyIds::ID, rootNode->getId());
    description->setProperty(PropertyIds::ParameterId, p->getId());

    const auto size = juce::roundToInt(28.0 * juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->scale);
    // The image is cleared to transparent, so nothing visible is drawn under the mouse by the drag
    // itself.
    juce::Image image(juce::Image::ARGB, juce::jmax(1, size), juce::jmax(1, size), true);
    graph.startDragging(juce::var(description), this, juce::ScaledImage(image));
    graph.repaint();
}

void DspNetworkGraph::BreadcrumbButton::mouseUp(const juce::MouseEvent& e)
{
    runa::ZoomableViewport::checkDragScroll(e, true);

    // Releasing the mouse after a parameter drag only ends that drag; it must not count as a click
    // that changes the root.
    if (parameterIndex != -1)
    {
        parameterIndex = -1;
        graph.repaint();
        return;
    }

    // Switching the root clears the breadcrumbs and so deletes this button. The switch is
    // therefore posted until this handler has returned, and both pointers are checked again
    // because the graph or node may be gone by then.
    juce::Component::SafePointer<DspNetworkGraph> safeGraph(&graph);
    juce::WeakReference<NodeBase> target(node);

    juce::MessageManager::callAsync(
        [safeGraph, target]
        {
            if (safeGraph != nullptr && target != nullptr)
                safeGraph->setCurrentRootNode(target.get(), true, true);
        });
}

DspNetworkGraph::RootUndoButtons::RootUndoButtons(DspNetworkGraph& g)
    : graph(g), undoButton("undo", this, *this), redoButton("redo", this, *this)
{
    addAndMakeVisible(undoButton);
    addAndMakeVisible(redoButton);
}

juce::Path DspNetworkGraph::RootUndoButtons::createPath(const juce::String& name)
{
    // one arrow for every name; "undo" points the other way
    auto p = createLineIcon({{0.3f, 0.1f, 0.7f, 0.5f, 0.3f, 0.9f}}, 0.12f);

    if (name == "undo")
        p.applyTransform(juce::AffineTransform::rotation(juce::MathConstants<float>::pi));

    return p;
}

void DspNetworkGraph::RootUndoButtons::buttonClicked(juce::Button* b)
{
    auto* um = graph.network != nullptr ? graph.network->getUndoManager(true) : nullptr;

    if (um == nullptr)
        return;

    if (b == &undoButton)
        um->undo();
    else
        um->redo();

    // Undo and redo alter what can be undone next; resized() also refreshes the enabled states and
    // tooltips.
    resized();
}

void DspNetworkGraph::RootUndoButtons::resized()
{
    auto b = getLocalBounds().reduced(4);
    // Half of the width inside the border goes to each button: a width of 60 gives 26 each, or 20
    // after the inner margin.
    const auto left = juce::jmax(0, (getWidth() - 8) / 2);
    undoButton.setBounds(b.removeFromLeft(left).reduced(3));
    redoButton.setBounds(b.reduced(3));

    auto* um = graph.network != nullptr ? graph.network->getUndoManager(true) : nullptr;
    undoButton.setEnabled(um != nullptr && um->canUndo());
    redoButton.setEnabled(um != nullptr && um->canRedo());
    undoButton.setTooltip(um != nullptr ? um->getUndoDescription() : juce::String());
    redoButton.setTooltip(um != nullptr ? um->getRedoDescription() : juce::String());
}

RootUndoAction::RootUndoAction(DspNetworkGraph& g, NodeBase* o, NodeBase* n) : graph(&g), oldRoot(o), newRoot(n) {}

// Passes false for useUndoManager so that the switch is applied directly. With true, it would
// record another action from inside this one and never end. A null node selects the network's
// root.
bool RootUndoAction::perform()
{
    if (auto* g = graph.get())
    {
        g->setCurrentRootNode(newRoot.get(), false, true);
        return true;
    }

    // Reports failure when the graph is gone, since there is nothing left to switch.
    return false;
}

bool RootUndoAction::undo()
{
    if (auto* g = graph.get())
    {
        g->setCurrentRootNode(oldRoot.get(), false, true);
        return true;
    }

    return false;
}

//==============================================================================

DspNetworkGraph::DspNetworkGraph(DspNetwork* n) : network(n)
{
    jassert(n != nullptr);
    dataReference = n->getValueTree();
    addMouseListener(&rootUndoButtons, true);
    addChildComponent(rootUndoButtons);
    network->getSelectionUpdater().addSelectionListener(this);

    // Builds the first component tree directly, before the listeners exist, so the graph has its
    // content and size when construction ends.
    rebuildNodes();
    setWantsKeyboardFocus(true);

    using runa::valuetree::AsyncMode;
    lockListener.setCallback(dataReference, {PropertyIds::Locked}, AsyncMode::Asynchronously,
                             [this](juce::ValueTree&, const juce::Identifier&) { rebuildNodes(); });
    bypassListener.setCallback(dataReference, {PropertyIds::Bypassed}, AsyncMode::Asynchronously,
                               [this](juce::ValueTree&, const juce::Identifier&) { repaint(); });
    nodeListener.setTypeToWatch(PropertyIds::Node);
    nodeListener.setCallback(dataReference, AsyncMode::Synchronously,
                             [this](juce::ValueTree&, bool) { triggerAsyncUpdate(); });
    parameterListener.setTypeToWatch(PropertyIds::Parameters);
    parameterListener.setCallback(dataReference, AsyncMode::Synchronously,
                                  [this](juce::ValueTree&, bool) { triggerAsyncUpdate(); });
    // A changed connection leaves the components as they are; only the cached sources become
    // stale.
    connectionListener.setTypeToWatch(PropertyIds::Connection);
    connectionListener.setCallback(dataReference, AsyncMode::Synchronously,
                                   [this](juce::ValueTree&, bool) { connectionSources.clear(); });
    foldListener.setCallback(
        dataReference,
        {PropertyIds::Folded, PropertyIds::ShowParameters, PropertyIds::ShowClones, PropertyIds::DisplayedClones},
        AsyncMode::Asynchronously,
        [this](juce::ValueTree&, const juce::Identifier& id)
        {
            // The clone properties need new components, while folding and showing parameters only
            // change the sizes of existing ones.
            if (id == PropertyIds::ShowClones || id == PropertyIds::DisplayedClones)
                rebuildNodes();
            else
                resizeNodes();
        });

    // the initial reports of the node and parameter listeners are no change
    cancelPendingUpdate();

    network->getErrorHandler().errorBroadcaster.addListener(
        *this, [](DspNetworkGraph& g, NodeBase*, Error) { g.resizeNodes(); }, false);
    setOpaque(true);
}

DspNetworkGraph::~DspNetworkGraph()
{
    // Detaches from the network first so that no callback reaches a half-destroyed graph. The
    // component trees go next, while the members they may refer to are still alive.
    network->getErrorHandler().errorBroadcaster.removeListener(this);
    network->getSelectionUpdater().removeSelectionListener(this);
    removeMouseListener(&rootUndoButtons);
    periodicRepainter.reset();
    currentlyDraggedComponent.reset();
    root.reset();
}

// The result can be null when the network has no root node, so callers that may run then have to
// check it.
NodeBase* DspNetworkGraph::getShownRoot() const
{
    if (auto* r = currentRootNode.get())
        return r;

    return network->getRootNode();
}

bool DspNetworkGraph::isShowingSubRoot() const
{
    return currentRootNode.get() != nullptr && currentRootNode.get() != network->getRootNode();
}

void DspNetworkGraph::rebuildNodes()
{
    auto* r = getShownRoot();

    if (r == nullptr)
        return;

    ++numRebuilds;
    // Cached sources may belong to the component tree that is about to be replaced.
    connectionSources.clear();
    std::unique_ptr<juce::Component> c(r->createComponent());

    if (c.get() != root.get())
    {
        root = std::move(c);

        if (root != nullptr)
            addAndMakeVisible(*root);
    }

    // The breadcrumbs come first because resizeNodes() needs their widths.
    rebuildBreadcrumbs();
    resizeNodes();
}

void DspNetworkGraph::rebuildBreadcrumbs()
{
    breadcrumbs.clear();

    if (!isShowingSubRoot())
        return;

    bool first = true;

    // Walks from the shown node up to the outermost parent. For A containing B containing C, with
    // C shown, the list is C, B, A; resized() goes through it backwards to display A, B, C.
    for (auto* n = getShownRoot(); n != nullptr; n = n->getParentNode())
    {
        auto* b = breadcrumbs.add(new BreadcrumbButton(*this, n, first));
        addAndMakeVisible(b);
        first = false;
    }
}

void DspNetworkGraph::toggleProbeMode()
{
    probeSelectionEnabled = !probeSelectionEnabled;

    auto* tile = findParentComponentOfClass<runa::FloatingTile>();
    auto* rootTile = tile != nullptr ? tile->getRootFloatingTile() : nullptr;

    // The parameter list is offered on leaving the mode, not on entering it, and only if no other
    // popup is open.
    if (!probeSelectionEnabled && rootTile != nullptr && !rootTile->isPopupShown())
    {
        auto* editor = new runa::JSONEditor(NetworkEditorGlue::createParameterListText(*network), nullptr);
        editor->setName("Edit Parameter List");
        editor->setSize(600, 400);
        editor->setEditable(true);
        editor->setParseFunction(
            [](const juce::String& text, juce::var& data)
            {
                auto [value, result] = NetworkEditorGlue::parseParameterList(text);
                data = value;
                return result;
            },
            false);
        editor->setCallback(
            [safe = juce::WeakReference<DspNetwork>(network.get())](const juce::var& data)
            {
                if (auto* n = safe.get())
                    NetworkEditorGlue::applyParameterList(*n, data);
            },
            false);

        juce::Component* anchor = this;

        // The graph can be larger than its visible part, so the popup is centred on the viewport
        // where there is one.
        if (auto* wrapper = findParentComponentOfClass<WrapperWithMenuBar>())
            anchor = &wrapper->getViewport();

        rootTile->showComponentAsPopup(editor, anchor, anchor->getLocalBounds().getCentre());
    }

    repaint();
}

void DspNetworkGraph::resizeNodes()
{
    auto* r = getShownRoot();

    if (r == nullptr)
        return;

    auto b = r->getPositionInCanvas({10, 10});

    if (!isShowingSubRoot())
    {
        const auto help = r->getHelpManager().getHelpSize().toNearestInt();

        if (!help.isEmpty())
        {
            // withTop() keeps the bottom edge, so moving the top up adds height: a top of 10, a
            // height of 100 and help of 40 give a height of 140.
            if (r->getHelpManager().isBelowNode())
                b = b.withTop(b.getY() - help.getHeight());
            else
                b.setWidth(b.getWidth() + help.getWidth());
        }
    }

    int crumbs = 0;

    for (auto* c : breadcrumbs)
        crumbs += c->getWidth();

    const auto w = juce::jmax(60 + crumbs, b.getWidth() + 20);
    // The 80 pixels are the breadcrumb strip of 60 and a margin of 10 at both ends; without the
    // strip only the margins remain. A sub-root of 300 by 200 with crumbs totalling 300 gives 360
    // by 280.
    const auto h = b.getHeight() + (isShowingSubRoot() ? 80 : 20);
    setSize(w, h);
    // setSize() lays out only when the size really changes, but the root component may be new or
    // have moved at the same size.
    resized();
}

void DspNetworkGraph::resized()
{
    if (root == nullptr)
        return;

    auto a = getLocalBounds();
    const bool sub = isShowingSubRoot();
    rootUndoButtons.setVisible(sub);

    if (sub)
    {
        auto t = a.removeFromTop(60);
        t.removeFromLeft(10);
        rootUndoButtons.setBounds(t.removeFromLeft(60));

        for (int i = breadcrumbs.size() - 1; i >= 0; --i)
        {
            auto* c = breadcrumbs[i];
            auto slice = t.removeFromLeft(c->getWidth());
            c->setBounds(slice.withSizeKeepingCentre(c->getWidth(), 32));
        }
    }

    a = a.reduced(10);
    auto* r = getShownRoot();
    auto s = r->getPositionInCanvas({10, 10});

    // The extra room for help was part of the graph's size, but the component itself is placed at
    // the node's bounds without it.
    if (sub)
        s = r->getBoundsWithoutHelp(s);

    int x = a.getX() + (a.getWidth() - s.getWidth()) / 2;
    int y = a.getY() + (a.getHeight() - s.getHeight()) / 2;

    // A sub-root is aligned to one edge instead of centred, which keeps the spare space together:
    // below the node for help underneath, otherwise to its right.
    if (sub)
    {
        if (r->getHelpManager().isBelowNode())
            y = a.getY();
        else
            x = 10;
    }

    root->setBounds(x, y, s.getWidth(), s.getHeight());
}

void DspNetworkGraph::setCurrentRootNode(NodeBase* newRoot, bool useUndoManager, bool animate)
{
    // Reduces the network's root to null, so the comparison below and the undo actions know just
    // one form of it.
    if (newRoot == network->getRootNode())
        newRoot = nullptr;

    if (newRoot == currentRootNode.get())
        return;

    if (useUndoManager)
    {
        const auto name = newRoot != nullptr ? newRoot->getDisplayName() : dataReference[PropertyIds::ID].toString();
        // Every switch gets its own transaction, so one undo goes back by one root. perform() runs
        // the action immediately, which re-enters this method without the undo manager and reaches
        // applyRoot().
        rootUndoManager.beginNewTransaction("show " + name + " as root");
        rootUndoManager.perform(new RootUndoAction(*this, currentRootNode.get(), newRoot));
        return;
    }

    applyRoot(newRoot, animate);
}

void DspNetworkGraph::applyRoot(NodeBase* newRoot, bool animate)
{
    // Must be read before the assignment below, as the zoom direction depends on both the old and
    // the new root.
    auto* previous = getShownRoot();
    currentRootNode = newRoot;
    auto* shown = getShownRoot();
    const bool zoomIn =
        previous != nullptr && shown != nullptr && shown->getValueTree().isAChildOf(previous->getValueTree());

    // Listeners hear of the new root before its components are built; rebuildNodes() runs later,
    // in finish.
    rootBroadcaster.sendMessage(juce::sendNotificationSync, shown);
    network->setSignalDisplay(newRoot != nullptr);

    auto* vp = dsp_network_graph_cpp::findViewport(*this);

    // May run 350 ms later, hence the weak reference. It takes no root along: rebuildNodes() reads
    // the current one, so after two quick switches both calls build the latest root.
    auto finish = [safe = juce::WeakReference<DspNetworkGraph>(this)]
    {
        auto* g = safe.get();

        if (g == nullptr)
            return;

        g->rebuildNodes();

        if (auto* v = dsp_network_graph_cpp::findViewport(*g))
        {
            v->clearSwapSnapshot();
            // Comes after the rebuild because it needs the graph's new bounds.
            v->zoomToRectangle(g->getLocalBounds().expanded(20));
        }

        g->repaint();

        if (g->isShowing())
            g->grabKeyboardFocus();
    };

    if (animate && vp != nullptr)
    {
        // The snapshot stands in for the old root during the delay, with a factor above 1 when
        // going into a child and below 1 otherwise.
        vp->makeSwapSnapshot(zoomIn ? 1.008f : 0.993f);
        juce::Timer::callAfterDelay(350, finish);
    }
    else
        finish();
}

void DspNetworkGraph::updateDragging(juce::Point<int> position, bool copyNode)
{
    copyDraggedNode = copyNode;

    if (auto* t = dynamic_cast<NodeDropTarget*>(root.get()))
        t->setDropTarget({});

    if (root == nullptr)
        return;

    auto* c = root->getComponentAt(root->getLocalPoint(this, position));
    NodeDropTarget* target = nullptr;

    // Climbs from the innermost component under the mouse to the nearest drop target. The dragged
    // component itself is passed over so that it does not become its own target.
    for (; c != nullptr && c != this; c = c->getParentComponent())
    {
        if (c == currentlyDraggedComponent.get())
            continue;

        if ((target = dynamic_cast<NodeDropTarget*>(c)) != nullptr)
            break;
    }

    // With no target under the mouse, the previous one stays current and still receives the node
    // in finishDrag().
    if (target == nullptr)
        return;

    // Only one container should mark an insert position, so the one being left gets a position
    // outside its bounds.
    if (auto* old = currentDropTarget.get(); old != nullptr && old != target)
        old->setDropTarget({-1, -1});

    currentDropTarget = target;

    if (auto* tc = dynamic_cast<juce::Component*>(target))
        target->setDropTarget(tc->getLocalPoint(this, position));
}

// The target takes the node first, then the tree is rebuilt from the changed data. The dragged
// component is deleted in a later message because its own mouse handler may still be on the call
// stack.
void DspNetworkGraph::finishDrag()
{
    if (auto* t = currentDropTarget.get())
        t->insertDraggedNode(dynamic_cast<NodeComponent*>(currentlyDraggedComponent.get()), copyDraggedNode);

    rebuildNodes();
    auto* dragged = currentlyDraggedComponent.release();
    juce::MessageManager::callAsync([dragged] { delete dragged; });
}

// Searches depth first and returns the first match, or null if the node has no component in the
// current tree. Pointers from here become invalid with the next rebuildNodes().
NodeComponent* DspNetworkGraph::getComponent(NodeBase* n) const
{
    std::function<NodeComponent*(juce::Component*)> find = [&](juce::Component* c) -> NodeComponent*
    {
        if (auto* nc = dynamic_cast<NodeComponent*>(c); nc != nullptr && nc->getNode() == n)
            return nc;

        for (auto* child : c->getChildren())
            if (auto* r = find(child))
                return r;

        return nullptr;
    };

    return root != nullptr ? find(root.get()) : nullptr;
}

void DspNetworkGraph::paint(juce::Graphics& g)
{
    // The component is declared opaque, so its whole area has to be filled.
    g.fillAll(juce::Colour(0xff1d1d1d));
}

void DspNetworkGraph::parentHierarchyChanged()
{
    registerKeyMappings();
}

void DspNetworkGraph::registerKeyMappings()
{
    // Called on every change of the parents until it succeeds, because the mappings depend on
    // where the graph sits.
    if (keysRegistered || getParentComponent() == nullptr)
        return;

    // One known id serves as the test for the whole set: if it has a key already, the set is not
    // added a second time.
    if (runa::TopLevelWindowWithKeyMappings::getFirstKeyPress(this, "wnet_fold").isValid())
    {
        keysRegistered = true;
        return;
    }

    DspNetwork::initKeyPresses(this);
    // If the id still has no key, the flag stays false and the next change of the parents tries
    // again.
    keysRegistered = runa::TopLevelWindowWithKeyMappings::getFirstKeyPress(this, "wnet_fold").isValid();
}

// The first matching test wins, so order matters where two share a key. Returning false leaves the
// key to the parent components.
bool DspNetworkGraph::keyPressed(const juce::KeyPress& k)
{
    using namespace dsp_network_graph_cpp;
    const auto mods = k.getModifiers();
    const bool plain = !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isCommandDown() && !mods.isAltDown();
    const auto code = k.getKeyCode();

    if (matches(*this, k, "wnet_deselect_all"))
        return Actions::deselectAll(*this);
    if (plain && (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey))
        return Actions::deleteSelection(*this);
    if ((code == 'z' || code == 'Z') && mods.isCommandDown())
        return Actions::undo(*this);
    if (code == 'Y' && mods.isCommandDown())
        return Actions::redo(*this);
    if (matches(*this, k, "wnet_duplicate"))
        return true;
    if (matches(*this, k, "wnet_new_node"))
        return Actions::showKeyboardPopup(*this);
    if (matches(*this, k, "wnet_fold"))
        return Actions::foldSelection(*this);
    if (matches(*this, k, "wnet_add_bookmark"))
    {
        Actions::addBookmark(*network);
        return true;
    }
    if (matches(*this, k, "wnet_zoom_fit"))
        return Actions::resetZoom(*this);
    if (matches(*this, k, "wnet_zoom_reset"))
        return Actions::foldUnselectedNodes(*this);
    if (matches(*this, k, "wnet_edit_property"))
        return Actions::editNodeProperty(*this);
    if (code == '+' && mods.isCommandDown())
        return Actions::zoomIn(*this);
    if (code == '-' && mods.isCommandDown())
        return Actions::zoomOut(*this);
    if (matches(*this, k, "wnet_toggle_bypass"))
        return Actions::toggleBypass(*this);
    if (matches(*this, k, "wnet_toggle_cables"))
        return Actions::toggleCables(*this);
    if ((code == 'c' || code == 'C') && mods.isCommandDown())
        return Actions::copyToClipboard(*this);
    // Arrows with a modifier are not handled here and go on to the parents.
    if (plain && (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey))
        return Actions::handleArrowKey(*this, k);

    return false;
}

} // namespace weavenet

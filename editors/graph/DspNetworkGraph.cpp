#include "editors/graph/DspNetworkGraph.h"

#include "core/gui/TopLevelWindowWithKeyMappings.h"
#include "core/valuetree/VarTreeConversion.h"
#include "editors/graph/KeyboardPopup.h"
#include "editors/graph/LockedContainerExtraComponent.h"
#include "editors/graph/MacroParameterSlider.h"
#include "editors/graph/ParameterSlider.h"
#include "editors/graph/PropertyEditor.h"
#include "frontend/MainController.h"
#include "resources/dialogs/DialogUtilities.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "ui/widgets/ZoomableViewport.h"
#include "weavenet/containers/CloneNode.h"
#include "weavenet/containers/NodeContainer.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/DynamicListEditor.h"
#include "weavenet/node/InterpretedNode.h"
#include "weavenet/node/ModulationSourceBaseComponent.h"
#include "weavenet/node/ModulationSourceNode.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/PropertyIds.h"
#include "weavenet/nodes/routing/DynamicCableEditor.h"

namespace weavenet
{

namespace dsp_network_graph_cpp
{

runa::ZoomableViewport* findViewport(juce::Component& c)
{
    return c.findParentComponentOfClass<runa::ZoomableViewport>();
}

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

/** Brings the node's component into view once the graph has rebuilt after
    an edit (the rebuild is posted as well), waiting at most that many turns. */
void showNodeLater(DspNetworkGraph& graph, NodeBase* node, int rebuildsBefore, int turnsLeft)
{
    juce::Component::SafePointer<DspNetworkGraph> safeGraph(&graph);
    juce::WeakReference<NodeBase> safeNode(node);

    juce::MessageManager::callAsync(
        [safeGraph, safeNode, rebuildsBefore, turnsLeft]
        {
            auto* g = safeGraph.getComponent();

            if (g == nullptr || safeNode == nullptr)
                return;

            if (g->getNumRebuilds() == rebuildsBefore && turnsLeft > 0)
            {
                showNodeLater(*g, safeNode.get(), rebuildsBefore, turnsLeft - 1);
                return;
            }

            auto* nc = g->getComponent(safeNode.get());
            auto* vp = findViewport(*g);

            if (nc != nullptr && vp != nullptr)
                vp->zoomToRectangle(g->getLocalArea(nc, nc->getLocalBounds()));
        });
}

int countNodeTrees(const juce::ValueTree& t, int limit)
{
    int count = t.hasType(PropertyIds::Node) ? 1 : 0;

    for (const auto& c : t)
    {
        if (count >= limit)
            break;

        count += countNodeTrees(c, limit - count);
    }

    return count;
}

} // namespace dsp_network_graph_cpp

//==============================================================================

void DspNetworkGraph::DragOverlay::setActive(bool shouldBeActive)
{
    if (active != shouldBeActive)
    {
        active = shouldBeActive;
        startTimer(30);
    }
}

void DspNetworkGraph::DragOverlay::timerCallback()
{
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
    icon = f.createPath(path.fromFirstOccurrenceOf(".", false, false));
    arrow = f.createPath("next");

    const auto text = getText();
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

    if (parameterIndex == -1 || rootNode == nullptr || graph.isDragAndDropActive())
        return;

    auto* p = rootNode->getParameterFromIndex(parameterIndex);

    if (p == nullptr)
        return;

    auto* description = new juce::DynamicObject();
    description->setProperty(PropertyIds::Automated, false);
    description->setProperty(PropertyIds::ID, rootNode->getId());
    description->setProperty(PropertyIds::ParameterId, p->getId());

    const auto size = juce::roundToInt(28.0 * juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->scale);
    juce::Image image(juce::Image::ARGB, juce::jmax(1, size), juce::jmax(1, size), true);
    graph.startDragging(juce::var(description), this, juce::ScaledImage(image));
    graph.repaint();
}

void DspNetworkGraph::BreadcrumbButton::mouseUp(const juce::MouseEvent& e)
{
    runa::ZoomableViewport::checkDragScroll(e, true);

    if (parameterIndex != -1)
    {
        parameterIndex = -1;
        graph.repaint();
        return;
    }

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

    resized();
}

void DspNetworkGraph::RootUndoButtons::resized()
{
    auto b = getLocalBounds().reduced(4);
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

bool RootUndoAction::perform()
{
    if (auto* g = graph.get())
    {
        g->setCurrentRootNode(newRoot.get(), false, true);
        return true;
    }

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
    connectionListener.setTypeToWatch(PropertyIds::Connection);
    connectionListener.setCallback(dataReference, AsyncMode::Synchronously,
                                   [this](juce::ValueTree&, bool) { connectionSources.clear(); });
    foldListener.setCallback(
        dataReference,
        {PropertyIds::Folded, PropertyIds::ShowParameters, PropertyIds::ShowClones, PropertyIds::DisplayedClones},
        AsyncMode::Asynchronously,
        [this](juce::ValueTree&, const juce::Identifier& id)
        {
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
    network->getErrorHandler().errorBroadcaster.removeListener(this);
    network->getSelectionUpdater().removeSelectionListener(this);
    removeMouseListener(&rootUndoButtons);
    periodicRepainter.reset();
    currentlyDraggedComponent.reset();
    root.reset();
}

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
    connectionSources.clear();
    std::unique_ptr<juce::Component> c(r->createComponent());

    if (c.get() != root.get())
    {
        root = std::move(c);

        if (root != nullptr)
            addAndMakeVisible(*root);
    }

    rebuildBreadcrumbs();
    resizeNodes();
}

void DspNetworkGraph::rebuildBreadcrumbs()
{
    breadcrumbs.clear();

    if (!isShowingSubRoot())
        return;

    bool first = true;

    for (auto* n = getShownRoot(); n != nullptr; n = n->getParentNode())
    {
        auto* b = breadcrumbs.add(new BreadcrumbButton(*this, n, first));
        addAndMakeVisible(b);
        first = false;
    }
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
    const auto h = b.getHeight() + (isShowingSubRoot() ? 80 : 20);
    setSize(w, h);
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

    if (sub)
        s = r->getBoundsWithoutHelp(s);

    int x = a.getX() + (a.getWidth() - s.getWidth()) / 2;
    int y = a.getY() + (a.getHeight() - s.getHeight()) / 2;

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
    if (newRoot == network->getRootNode())
        newRoot = nullptr;

    if (newRoot == currentRootNode.get())
        return;

    if (useUndoManager)
    {
        const auto name = newRoot != nullptr ? newRoot->getDisplayName() : dataReference[PropertyIds::ID].toString();
        rootUndoManager.beginNewTransaction("show " + name + " as root");
        rootUndoManager.perform(new RootUndoAction(*this, currentRootNode.get(), newRoot));
        return;
    }

    applyRoot(newRoot, animate);
}

void DspNetworkGraph::applyRoot(NodeBase* newRoot, bool animate)
{
    auto* previous = getShownRoot();
    currentRootNode = newRoot;
    auto* shown = getShownRoot();
    const bool zoomIn =
        previous != nullptr && shown != nullptr && shown->getValueTree().isAChildOf(previous->getValueTree());

    rootBroadcaster.sendMessage(juce::sendNotificationSync, shown);
    network->setSignalDisplay(newRoot != nullptr);

    auto* vp = dsp_network_graph_cpp::findViewport(*this);

    auto finish = [safe = juce::WeakReference<DspNetworkGraph>(this)]
    {
        auto* g = safe.get();

        if (g == nullptr)
            return;

        g->rebuildNodes();

        if (auto* v = dsp_network_graph_cpp::findViewport(*g))
        {
            v->clearSwapSnapshot();
            v->zoomToRectangle(g->getLocalBounds().expanded(20));
        }

        g->repaint();

        if (g->isShowing())
            g->grabKeyboardFocus();
    };

    if (animate && vp != nullptr)
    {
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

    for (; c != nullptr && c != this; c = c->getParentComponent())
    {
        if (c == currentlyDraggedComponent.get())
            continue;

        if ((target = dynamic_cast<NodeDropTarget*>(c)) != nullptr)
            break;
    }

    if (target == nullptr)
        return;

    if (auto* old = currentDropTarget.get(); old != nullptr && old != target)
        old->setDropTarget({-1, -1});

    currentDropTarget = target;

    if (auto* tc = dynamic_cast<juce::Component*>(target))
        target->setDropTarget(tc->getLocalPoint(this, position));
}

void DspNetworkGraph::finishDrag()
{
    if (auto* t = currentDropTarget.get())
        t->insertDraggedNode(dynamic_cast<NodeComponent*>(currentlyDraggedComponent.get()), copyDraggedNode);

    rebuildNodes();
    auto* dragged = currentlyDraggedComponent.release();
    juce::MessageManager::callAsync([dragged] { delete dragged; });
}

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
    g.fillAll(juce::Colour(0xff1d1d1d));
}

void DspNetworkGraph::parentHierarchyChanged()
{
    registerKeyMappings();
}

void DspNetworkGraph::registerKeyMappings()
{
    if (keysRegistered || getParentComponent() == nullptr)
        return;

    if (runa::TopLevelWindowWithKeyMappings::getFirstKeyPress(this, "wnet_fold").isValid())
    {
        keysRegistered = true;
        return;
    }

    DspNetwork::initKeyPresses(this);
    keysRegistered = runa::TopLevelWindowWithKeyMappings::getFirstKeyPress(this, "wnet_fold").isValid();
}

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
    if (plain && (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey))
        return Actions::handleArrowKey(*this, k);

    return false;
}

//==============================================================================

bool DspNetworkGraph::Actions::deselectAll(DspNetworkGraph& g)
{
    g.network->getSelection().deselectAll();
    return true;
}

bool DspNetworkGraph::Actions::deleteSelection(DspNetworkGraph& g)
{
    auto* um = g.network->getUndoManager();

    for (auto* n : dsp_network_graph_cpp::getSelection(g))
    {
        g.network->deselect(n);
        auto v = n->getValueTree();
        v.getParent().removeChild(v, um);
    }

    return true;
}

bool DspNetworkGraph::Actions::undo(DspNetworkGraph& g)
{
    if (auto* um = g.network->getUndoManager())
        return um->undo();

    return false;
}

bool DspNetworkGraph::Actions::redo(DspNetworkGraph& g)
{
    if (auto* um = g.network->getUndoManager())
        return um->redo();

    return false;
}

bool DspNetworkGraph::Actions::foldSelection(DspNetworkGraph& g)
{
    const auto list = dsp_network_graph_cpp::getSelection(g);

    if (list.isEmpty())
        return false;

    const bool f = static_cast<bool>(list.getFirst()->getValueTree()[PropertyIds::Folded]);

    for (auto* n : list)
        n->setTreeProperty(PropertyIds::Folded, !f);

    return true;
}

bool DspNetworkGraph::Actions::foldUnselectedNodes(DspNetworkGraph& g)
{
    const auto list = dsp_network_graph_cpp::getSelection(g);

    if (list.isEmpty())
        return resetZoom(g);

    if (auto* shown = g.getShownRoot();
        shown != nullptr && shown->getValueTree().isAChildOf(list.getFirst()->getValueTree()))
        g.setCurrentRootNode(list.getFirst(), true, true);

    const bool big = dsp_network_graph_cpp::countNodeTrees(g.network->getValueTree(), 31) > 30;
    auto* vp = dsp_network_graph_cpp::findViewport(g);

    if (!big && vp != nullptr)
        vp->makeSwapSnapshot(1.005f);

    for (auto& weak : g.network->getNodeList(false))
    {
        auto* n = weak.get();

        if (n == nullptr || n == g.network->getRootNode())
            continue;

        bool keep = false;

        for (auto* s : list)
        {
            const auto a = n->getValueTree(), b = s->getValueTree();
            keep = keep || a == b || b.isAChildOf(a) || a.isAChildOf(b);
        }

        n->setTreeProperty(PropertyIds::Folded, !keep);
    }

    auto zoom = [safe = juce::WeakReference<DspNetworkGraph>(&g)]
    {
        auto* graph = safe.get();

        if (graph == nullptr)
            return;

        if (auto* v = dsp_network_graph_cpp::findViewport(*graph))
            v->clearSwapSnapshot();

        zoomToSelection(*graph);
    };

    if (big)
        zoom();
    else
        juce::Timer::callAfterDelay(300, zoom);

    return true;
}

bool DspNetworkGraph::Actions::resetZoom(DspNetworkGraph& g)
{
    if (auto* vp = dsp_network_graph_cpp::findViewport(g))
        vp->makeSwapSnapshot(0.998f);

    for (auto& weak : g.network->getNodeList(false))
        if (auto* n = weak.get())
            n->setTreeProperty(PropertyIds::Folded, false);

    juce::Timer::callAfterDelay(400,
                                [safe = juce::WeakReference<DspNetworkGraph>(&g)]
                                {
                                    auto* graph = safe.get();

                                    if (graph == nullptr)
                                        return;

                                    if (auto* v = dsp_network_graph_cpp::findViewport(*graph))
                                        v->clearSwapSnapshot();

                                    fitToContent(*graph);
                                    graph->repaint();
                                });
    return true;
}

bool DspNetworkGraph::Actions::applyToFirstSelected(DspNetwork& n, const juce::var& value)
{
    auto* list = value.getArray();
    auto* first = n.getSelection().getNumSelected() > 0 ? n.getSelection().getSelectedItem(0).get() : nullptr;

    if (list == nullptr || first == nullptr || list->isEmpty())
        return false;

    // an element that is no object would empty the node
    const auto tree = runa::varToNetworkTree(list->getFirst());

    if (!tree.isValid() || tree.getNumProperties() == 0)
        return false;

    first->getValueTree().copyPropertiesAndChildrenFrom(tree, n.getUndoManager());
    return true;
}

juce::Rectangle<int> DspNetworkGraph::Actions::getFitArea(DspNetworkGraph& g)
{
    const auto content = g.isShowingSubRoot() || g.root == nullptr ? g.getLocalBounds() : g.root->getBounds();
    return content.expanded(20);
}

juce::Rectangle<int> DspNetworkGraph::Actions::getSelectionZoomArea(DspNetworkGraph& g)
{
    juce::Rectangle<int> r;

    for (auto* n : dsp_network_graph_cpp::getSelection(g))
        if (auto* nc = g.getComponent(n); nc != nullptr && nc->isVisible() && !nc->getLocalBounds().isEmpty())
        {
            const auto area = g.getLocalArea(nc, nc->getLocalBounds());
            r = r.isEmpty() ? area : r.getUnion(area);
        }

    return r.isEmpty() ? r : r.expanded(10);
}

bool DspNetworkGraph::Actions::fitToContent(DspNetworkGraph& g)
{
    if (auto* vp = dsp_network_graph_cpp::findViewport(g))
        vp->zoomToRectangle(getFitArea(g));

    g.resizeNodes();
    return true;
}

bool DspNetworkGraph::Actions::zoomToSelection(DspNetworkGraph& g)
{
    const auto r = getSelectionZoomArea(g);

    if (auto* vp = dsp_network_graph_cpp::findViewport(g); vp != nullptr && !r.isEmpty())
        vp->zoomToRectangle(r);

    g.repaint();
    return true;
}

bool DspNetworkGraph::Actions::toggleBypass(DspNetworkGraph& g)
{
    const auto list = dsp_network_graph_cpp::getSelection(g);

    if (list.isEmpty())
        return false;

    list.getFirst()->checkValid();
    const bool b = list.getFirst()->isBypassed();

    for (auto* n : list)
        n->setBypassed(!b);

    return true;
}

bool DspNetworkGraph::Actions::toggleCables(DspNetworkGraph& g)
{
    g.showCables = !g.showCables;
    g.repaint();
    return true;
}

bool DspNetworkGraph::Actions::toggleProbe(DspNetworkGraph& g)
{
    g.probeSelectionEnabled = !g.probeSelectionEnabled;
    g.repaint();
    return true;
}

bool DspNetworkGraph::Actions::toggleSignalDisplay(DspNetworkGraph& g)
{
    const bool on = !g.network->isSignalDisplayEnabled();
    g.network->setSignalDisplay(on);

    std::function<void(juce::Component*)> apply = [&](juce::Component* c)
    {
        if (auto* cc = dynamic_cast<ContainerComponent*>(c))
        {
            cc->setRunning(on);
            cc->repaint();
        }

        for (auto* child : c->getChildren())
            apply(child);
    };

    apply(&g);
    return true;
}

bool DspNetworkGraph::Actions::toggleCpuProfiling(DspNetworkGraph& g)
{
    const bool wasOn = g.network->isCpuProfilingEnabled();
    g.network->setCpuProfiling(!wasOn);

    if (wasOn)
        g.periodicRepainter.reset();
    else
    {
        g.periodicRepainter =
            std::make_unique<PeriodicRepainter>(g, NodeComponent::getUIUpdater(g.network->getRootNode()));
        g.periodicRepainter->start();
    }

    g.repaint();
    return true;
}

bool DspNetworkGraph::Actions::toggleComments(DspNetworkGraph& g)
{
    auto v = g.network->getValueTree();
    v.setProperty(PropertyIds::ShowComments, !static_cast<bool>(v[PropertyIds::ShowComments]),
                  g.network->getUndoManager());
    return true;
}

bool DspNetworkGraph::Actions::toggleLock(DspNetworkGraph& g)
{
    const auto list = dsp_network_graph_cpp::getSelection(g);

    if (list.isEmpty())
        return false;

    const bool l = static_cast<bool>(list.getFirst()->getValueTree()[PropertyIds::Locked]);

    for (auto* n : list)
        if (dynamic_cast<NodeContainer*>(n) != nullptr)
            n->setTreeProperty(PropertyIds::Locked, !l);

    return true;
}

bool DspNetworkGraph::Actions::setRandomColour(DspNetworkGraph& g)
{
    const auto c = juce::Colour::fromHSV(juce::Random::getSystemRandom().nextFloat(), 0.5f, 0.7f, 1.0f);

    for (auto* n : dsp_network_graph_cpp::getSelection(g))
        n->setTreeProperty(PropertyIds::NodeColour, (juce::int64)c.getARGB());

    return true;
}

bool DspNetworkGraph::Actions::swapOrientation(DspNetworkGraph& g)
{
    for (auto* n : dsp_network_graph_cpp::getSelection(g))
    {
        if (auto* s = dynamic_cast<SerialNode*>(n))
        {
            auto p = s->getPropertyTree().getChildWithProperty(PropertyIds::ID, PropertyIds::IsVertical.toString());

            if (p.isValid())
                p.setProperty(PropertyIds::Value, !static_cast<bool>(p[PropertyIds::Value]),
                              g.network->getUndoManager());

            dsp_network_graph_cpp::showNodeLater(g, s, g.getNumRebuilds(), 2);
            break;
        }
    }

    return true;
}

juce::String DspNetworkGraph::Actions::createSnippet(NodeBase* n)
{
    if (n == nullptr)
        return {};

    return "WeaveNet" + runa::writeValueTreeAsBase64(n->getValueTree(), true);
}

bool DspNetworkGraph::Actions::writeSnippetToClipboard(NodeBase* n)
{
    const auto text = createSnippet(n);

    if (text.isEmpty())
        return false;

    juce::SystemClipboard::copyTextToClipboard(text);
    return true;
}

NodeBase* DspNetworkGraph::Actions::pasteSnippet(NodeBase* target, int index, const juce::String& clipboardText)
{
    return pasteTree(target, index, KeyboardPopup::decodeSnippet(clipboardText));
}

NodeBase* DspNetworkGraph::Actions::pasteTree(NodeBase* target, int index, const juce::ValueTree& snippet)
{
    auto* nc = dynamic_cast<NodeContainer*>(target);
    auto* n = target != nullptr ? target->getRootNetwork() : nullptr;

    if (nc == nullptr || n == nullptr || !snippet.hasType(PropertyIds::Node))
        return nullptr;

    juce::Array<DspNetwork::IdChange> changes;
    auto copy = n->copyTreeWithUniqueIds(snippet.createCopy(), changes, true);
    auto* newNode = n->createFromValueTree(nc->isPolyphonicContainer(), copy, true);

    // every node of the tree must exist, else the ones made are dropped again
    juce::Array<NodeBase*> created;
    bool complete = newNode != nullptr;
    std::function<void(const juce::ValueTree&)> collect = [&](const juce::ValueTree& t)
    {
        if (auto* made = n->getNodeForValueTree(t, false))
            created.add(made);
        else
            complete = false;

        for (auto c : t.getChildWithName(PropertyIds::Nodes))
            collect(c);
    };

    collect(copy);

    if (!complete)
    {
        for (auto* made : created)
            n->deleteIfUnused(made->getId());

        return nullptr;
    }

    nc->assignByIndex(index, juce::var(newNode));
    n->getSelection().deselectAll();
    n->addToSelection(newNode, 0);
    n->runPostInitFunctions();
    return newNode;
}

bool DspNetworkGraph::Actions::copyToClipboard(DspNetworkGraph& g)
{
    const auto list = dsp_network_graph_cpp::getSelection(g);

    if (list.isEmpty())
        return false;

    if (auto* nc = g.getComponent(list.getFirst()))
        nc->handlePopupMenuResult(3);
    else
        writeSnippetToClipboard(list.getFirst());

    return true;
}

bool DspNetworkGraph::Actions::showPropertyEditor(NodeComponent& nc)
{
    auto* n = nc.getNode();
    auto* vp = nc.findParentComponentOfClass<runa::ZoomableViewport>();

    if (n == nullptr || vp == nullptr)
        return false;

    auto* editor = new PropertyEditor(n, false, n->getValueTree(),
                                      {PropertyIds::Bypassed, PropertyIds::ID, PropertyIds::FactoryPath}, true);
    editor->setName("Edit Node Properties");
    vp->setCurrentModalWindow(editor, vp->getLocalArea(&nc, nc.getLocalBounds()));
    return true;
}

bool DspNetworkGraph::Actions::editNodeProperty(DspNetworkGraph& g)
{
    const auto list = dsp_network_graph_cpp::getSelection(g);

    if (!list.isEmpty())
    {
        if (auto* nc = g.getComponent(list.getFirst()))
            nc->handlePopupMenuResult(6);

        return true;
    }

    if (auto* vp = dsp_network_graph_cpp::findViewport(g))
    {
        auto* editor = new PropertyEditor(g.network->getRootNode(), false, g.network->getValueTree(),
                                          {PropertyIds::ID, PropertyIds::FactoryPath}, false);
        editor->setName("Edit Network Properties");
        vp->setCurrentModalWindow(editor, vp->getLocalArea(&g, g.getLocalBounds()));
    }

    return false;
}

bool DspNetworkGraph::Actions::showKeyboardPopup(DspNetworkGraph& g)
{
    const auto list = dsp_network_graph_cpp::getSelection(g);
    NodeBase* target = nullptr;
    int index = -1;

    if (auto* first = list.getFirst())
    {
        if (dynamic_cast<NodeContainer*>(first) != nullptr && first->getParentNode() != nullptr)
            target = first;
        else if (auto* parent = first->getParentNode())
        {
            target = parent;
            index = first->getIndexInParent() + 1;
        }
    }

    std::vector<ContainerComponent*> containers;
    std::function<void(juce::Component*)> collect = [&](juce::Component* c)
    {
        if (auto* cc = dynamic_cast<ContainerComponent*>(c))
            containers.push_back(cc);

        for (auto* child : c->getChildren())
            collect(child);
    };

    collect(&g);

    if (g.isMouseOverOrDragging(true))
        for (auto* cc : containers)
            if (cc->getAddPosition() != -1)
            {
                target = nullptr;
                index = -1;
            }

    auto* vp = dsp_network_graph_cpp::findViewport(g);

    for (auto* cc : containers)
    {
        if (cc->getNode() != target && (target != nullptr || cc->getAddPosition() == -1))
            continue;

        const auto i = index == -1 ? cc->getAddPosition() : index;
        auto popup = std::make_unique<KeyboardPopup>(cc->getNode(), i);

        if (vp == nullptr)
            return true;

        const auto ruler = vp->getLocalArea(cc, cc->getInsertRuler(i));

        if (vp->getLocalBounds().expanded(3).contains(ruler))
            vp->setCurrentModalWindow(popup.release(), ruler);

        return true;
    }

    return true;
}

bool DspNetworkGraph::Actions::selectAndShowNode(DspNetworkGraph& g, NodeBase* n)
{
    if (n == nullptr)
        return false;

    auto* um = g.network->getUndoManager();

    for (auto t = n->getValueTree(); t.isValid() && t != g.network->getValueTree(); t = t.getParent())
        if (t.hasType(PropertyIds::Node))
            t.setProperty(PropertyIds::Folded, false, um);

    g.network->getSelection().deselectAll();
    g.network->addToSelection(n, 0);

    juce::Rectangle<int> r;

    for (auto* s : dsp_network_graph_cpp::getSelection(g))
        if (auto* nc = g.getComponent(s); nc != nullptr && !nc->getLocalBounds().isEmpty())
            r = r.isEmpty() ? g.getLocalArea(nc, nc->getLocalBounds())
                            : r.getUnion(g.getLocalArea(nc, nc->getLocalBounds()));

    if (auto* vp = dsp_network_graph_cpp::findViewport(g))
        vp->zoomToRectangle(r.expanded(310));

    g.repaint();

    if (g.isShowing())
        g.grabKeyboardFocus();

    return true;
}

bool DspNetworkGraph::Actions::handleArrowKey(DspNetworkGraph& g, const juce::KeyPress& k)
{
    const auto list = dsp_network_graph_cpp::getSelection(g);

    if (list.size() != 1)
        return false;

    auto* n = list.getFirst();
    auto* parent = dynamic_cast<NodeContainer*>(n->getParentNode());

    if (k.getKeyCode() == juce::KeyPress::upKey)
    {
        if (parent == nullptr)
            return false;

        const auto i = parent->getNodeList().indexOf(n);

        if (i > 0)
        {
            auto* s = parent->getNodeList()[i - 1].get();

            if (auto* sc = dynamic_cast<NodeContainer*>(s); sc != nullptr && !sc->getNodeList().isEmpty())
                return selectAndShowNode(g, sc->getNodeList().getLast().get());

            return selectAndShowNode(g, s);
        }

        return selectAndShowNode(g, parent->asNode());
    }

    if (auto* c = dynamic_cast<NodeContainer*>(n); c != nullptr && n->isVisibleInGraph() && !c->getNodeList().isEmpty())
        return selectAndShowNode(g, c->getNodeList().getFirst().get());

    if (parent != nullptr)
    {
        const auto i = parent->getNodeList().indexOf(n);

        if (auto* next = parent->getNodeList()[i + 1].get())
            return selectAndShowNode(g, next);

        if (auto* q = dynamic_cast<NodeContainer*>(parent->asNode()->getParentNode()))
        {
            const auto pi = q->getNodeList().indexOf(parent->asNode());

            if (auto* next = q->getNodeList()[pi + 1].get())
                return selectAndShowNode(g, next);
        }
    }

    return false;
}

int DspNetworkGraph::Actions::addBookmark(DspNetwork& n)
{
    const auto name = runa::DialogPresenter::getCurrent().askForText("Bookmark", "Enter the name for the bookmark", {});

    if (name.isEmpty())
        return -1;

    auto* um = n.getUndoManager();
    auto v = n.getValueTree();
    auto b = v.getChildWithName(PropertyIds::Bookmarks);

    if (!b.isValid())
    {
        b = juce::ValueTree(PropertyIds::Bookmarks);
        v.addChild(b, -1, um);
    }

    juce::StringArray ids;

    for (auto& s : n.getSelection().getItemArray())
        if (auto* sn = s.get())
            ids.add(sn->getId());

    const auto value = ids.joinIntoString(";");
    auto existing = b.getChildWithProperty(PropertyIds::ID, name);

    if (existing.isValid())
    {
        existing.setProperty(PropertyIds::Value, value, um);
        return b.indexOf(existing);
    }

    juce::ValueTree bm(PropertyIds::Bookmark);
    bm.setProperty(PropertyIds::ID, name, nullptr);
    bm.setProperty(PropertyIds::Value, value, nullptr);
    b.addChild(bm, -1, nullptr);
    return b.indexOf(bm);
}

bool DspNetworkGraph::Actions::zoomIn(DspNetworkGraph& g)
{
    auto* vp = dsp_network_graph_cpp::findViewport(g);
    return vp != nullptr && vp->changeZoom(true);
}

bool DspNetworkGraph::Actions::zoomOut(DspNetworkGraph& g)
{
    auto* vp = dsp_network_graph_cpp::findViewport(g);
    return vp != nullptr && vp->changeZoom(false);
}

} // namespace weavenet

//==============================================================================
// The overlay over the node components

namespace weavenet
{

namespace graph_overlay_cpp
{

/** The descendants the overlay works on, each visible together with every
    component between it and the graph, collected in one walk. */
struct OverlayComponents
{
    explicit OverlayComponents(juce::Component& graph) { visit(graph); }

    juce::Array<ParameterSlider*> sliders;
    juce::Array<ModulationSourceBaseComponent*> sources;
    juce::Array<MultiOutputDragSource*> outputs;
    juce::Array<NodeComponent::Header*> headers;
    juce::Array<cable::dynamic::editor*> editors;
    juce::Array<LockedContainerExtraComponent*> locked;

private:
    template <class T>
    static void addIf(juce::Component* c, juce::Array<T*>& list)
    {
        if (auto* t = dynamic_cast<T*>(c))
            list.add(t);
    }

    void visit(juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (!child->isVisible())
                continue;

            addIf(child, sliders);
            addIf(child, sources);
            addIf(child, outputs);
            addIf(child, headers);
            addIf(child, editors);
            addIf(child, locked);
            visit(*child);
        }
    }
};

juce::Colour hole(juce::Component* c)
{
    return c != nullptr && c->isMouseOver(true) ? juce::Colour(0xffff0000) : juce::Colour(0xffaaaaaa);
}

void drawCable(juce::Graphics& g, juce::Rectangle<int> start, juce::Rectangle<int> end, juce::Colour c, float alpha,
               juce::Colour holeColour)
{
    auto s = start.toFloat();
    auto e = end.toFloat();
    runa::GlobalRunaLookAndFeel::paintCable(g, s, e, c, alpha, holeColour, false, true, {});
}

/** A small laboratory flask, 22 x 18 units. */
juce::Path createProbeIcon()
{
    juce::Path p;
    p.startNewSubPath(8.0f, 0.0f);
    p.lineTo(14.0f, 0.0f);
    p.lineTo(14.0f, 2.0f);
    p.lineTo(13.0f, 2.0f);
    p.lineTo(13.0f, 7.0f);
    p.lineTo(21.0f, 18.0f);
    p.lineTo(1.0f, 18.0f);
    p.lineTo(9.0f, 7.0f);
    p.lineTo(9.0f, 2.0f);
    p.lineTo(8.0f, 2.0f);
    p.closeSubPath();
    return p;
}

bool isVisibleNode(NodeBase* n)
{
    return n != nullptr && n->isVisibleInGraph();
}

NodeBase* nodeOf(ParameterSlider* s)
{
    auto* p = s->getParameter();
    return p != nullptr ? p->getParentNode() : nullptr;
}

juce::Colour outputColour(int index, int numOutputs)
{
    if (numOutputs <= 0)
        return juce::Colours::black;

    return juce::Colour::fromHSV((float)index / (float)numOutputs * 0.6f + 0.2f, 0.3f, 1.0f, 0.4f).withAlpha(1.0f);
}

/** The modulation source a cable node is fed from, followed through
    further cable nodes; the node itself when it is no cable node. */
NodeBase* realSourceOf(NodeBase* n)
{
    for (int depth = 0; n != nullptr && depth < 64; ++depth)
    {
        if (dynamic_cast<InterpretedCableNode*>(n) == nullptr)
            return n;

        auto* network = n->getRootNetwork();
        auto* p = n->getParameterFromIndex(0);

        if (network == nullptr || p == nullptr)
            return nullptr;

        auto source = p->getConnectionSourceTree(false);

        while (source.isValid() && !source.hasType(PropertyIds::Node))
            source = source.getParent();

        auto* next = source.isValid() ? network->getNodeForValueTree(source, false) : nullptr;

        if (next == n)
            return nullptr;

        n = next;
    }

    return nullptr;
}

juce::Component* asComponent(MultiOutputDragSource* o)
{
    return dynamic_cast<juce::Component*>(o);
}

} // namespace graph_overlay_cpp

bool DspNetworkGraph::isModulationDragSource(const juce::Component* c)
{
    if (auto* d = dynamic_cast<const MacroParameterSlider::Dragger*>(c))
        return d->parent.isDragging();

    if (auto* b = dynamic_cast<const BreadcrumbButton*>(c))
        return b->parameterIndex >= 0;

    return dynamic_cast<const ModulationSourceBaseComponent*>(c) != nullptr ||
           dynamic_cast<const MultiOutputDragSource*>(c) != nullptr;
}

juce::Rectangle<int> DspNetworkGraph::getCircle(juce::Component* c, bool fromTop)
{
    if (c == nullptr)
        return {};

    auto* graph = c->findParentComponentOfClass<DspNetworkGraph>();

    if (graph == nullptr)
        return {};

    const auto& props = c->getProperties();
    const auto x = (int)((double)c->getWidth() / 2.0 - 3.0 + (double)props.getWithDefault("circleOffsetX", 0.0));
    const auto y =
        (int)((fromTop ? 64.0 : (double)c->getHeight()) + (double)props.getWithDefault("circleOffsetY", 0.0));
    return graph->getLocalArea(c, juce::Rectangle<int>(x, y, 6, 6));
}

juce::Colour DspNetworkGraph::getEnclosingNodeColour(juce::Component* c, juce::Colour fallback)
{
    if (c == nullptr)
        return fallback;

    if (auto* nc = c->findParentComponentOfClass<NodeComponent>())
    {
        const auto colour = nc->getHeaderColour();

        if (colour.getSaturation() != 0.0f)
            return colour;
    }

    return fallback;
}

NodeBase* DspNetworkGraph::findBlockSizeContainer(NodeBase* source, NodeBase* target)
{
    if (source == nullptr || target == nullptr)
        return nullptr;

    if (source == target)
        return source;

    auto* network = source->getRootNetwork();

    if (network == nullptr)
        return nullptr;

    auto common = source->getValueTree();

    while (common.isValid() && !(target->getValueTree() == common || target->getValueTree().isAChildOf(common)))
        common = common.getParent();

    // the common tree is a node list (or one of the nodes); its container holds both
    if (common.isValid())
        common = common.getParent();

    while (common.isValid() && !common.hasType(PropertyIds::Node))
        common = common.getParent();

    // painting only looks nodes up, it never creates one
    return common.isValid() ? network->getNodeForValueTree(common, false) : nullptr;
}

void DspNetworkGraph::drawBlockSizeLabel(juce::Graphics& g, juce::Point<float> centre, juce::Colour colour, float alpha,
                                         NodeBase* source, NodeBase* target)
{
    auto* container = findBlockSizeContainer(source, target);

    if (container == nullptr)
        return;

    const auto numSamples = container->getLastSampleCount();

    if (numSamples <= 0)
        return;

    const auto text = numSamples == 1 ? juce::String("1 sample") : juce::String(numSamples) + " samples";
    const auto font = NodeBase::getEditorFont(14.0f);
    const auto area = juce::Rectangle<float>(font.getStringWidthFloat(text) + 15.0f, 24.0f).withCentre(centre);

    g.setColour(juce::Colours::black.withAlpha(alpha));
    g.fillRoundedRectangle(area, 12.0f);
    g.setColour(colour.withAlpha(alpha));
    g.drawRoundedRectangle(area, 12.0f, 1.0f);
    g.setFont(font);
    g.drawText(text, area, juce::Justification::centred, true);
}

void DspNetworkGraph::dragOperationStarted(const juce::DragAndDropTarget::SourceDetails& details)
{
    dragSource = details.sourceComponent.get();
    repaint();
}

void DspNetworkGraph::dragOperationEnded(const juce::DragAndDropTarget::SourceDetails&)
{
    dragSource = nullptr;
    repaint();
}

juce::ValueTree DspNetworkGraph::findConnectionSource(Parameter* p) const
{
    if (p == nullptr)
        return {};

    if (auto known = p->getConnectionSourceTree(false); known.getParent().isValid())
        return known;

    if (auto it = connectionSources.find(p); it != connectionSources.end())
        return it->second;

    return connectionSources[p] = p->getConnectionSourceTree(true);
}

juce::Component* DspNetworkGraph::findClosestShownSource(Parameter* p) const
{
    auto nodeTree = findConnectionSource(p);

    while (nodeTree.isValid() && !nodeTree.hasType(PropertyIds::Node))
        nodeTree = nodeTree.getParent();

    // Looked up only: painting never creates nodes.
    auto* n = nodeTree.isValid() && network != nullptr ? network->getNodeWithId(nodeTree[PropertyIds::ID].toString())
                                                       : nullptr;

    for (; n != nullptr; n = n->getParentNode())
    {
        auto* nc = getComponent(n);

        bool shown = nc != nullptr;

        for (juce::Component* c = nc; shown && c != nullptr && c != this; c = c->getParentComponent())
            shown = c->isVisible();

        if (!shown)
            continue;

        for (auto* above = n->getParentNode(); above != nullptr; above = above->getParentNode())
            if ((bool)above->getValueTree()[PropertyIds::Folded])
                return nc->findParentComponentOfClass<NodeComponent>();

        return nc;
    }

    return nullptr;
}

void DspNetworkGraph::paintOverChildren(juce::Graphics& g)
{
    using namespace graph_overlay_cpp;

    if (network == nullptr)
        return;

    // The strip and help of a sub-root.
    if (isShowingSubRoot())
    {
        auto strip = getLocalBounds().removeFromTop(juce::jmin(60, getHeight())).reduced(2).toFloat();
        g.setColour(juce::Colours::black.withAlpha(0.1f));
        g.fillRoundedRectangle(strip, 3.0f);

        if (auto* r = getShownRoot(); r != nullptr && root != nullptr)
        {
            auto& help = r->getHelpManager();
            const auto size = help.getHelpSize().toNearestInt();

            if (size.getWidth() > 0 && size.getHeight() > 0)
            {
                const auto rb = getLocalArea(root.get(), root->getLocalBounds());
                auto* serialParent = dynamic_cast<SerialNode*>(r->getParentNode());
                const bool below =
                    serialParent != nullptr && !(bool)serialParent->getValueTree()[PropertyIds::IsVertical];
                const auto area =
                    below ? juce::Rectangle<int>(rb.getX(), rb.getBottom(), size.getWidth(), size.getHeight())
                          : juce::Rectangle<int>(rb.getRight(), rb.getY(), size.getWidth(), size.getHeight());
                help.render(g, area.toFloat());
            }
        }
    }

    const float hoverAlpha = juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() ? 0.6f : 0.5f;
    const float nonHoverAlpha = showCables ? 1.0f : 0.1f;

    if (network->isFrozen())
        return;

    // Drag images of a running drag, from the component it started at.
    if (auto* from = dragSource.getComponent(); from != nullptr && isDragAndDropActive())
    {
        const auto start = getCircle(from, false);
        drawCable(g, start, start.withPosition(getMouseXYRelative()), juce::Colours::white, 0.6f,
                  juce::Colour(0xffaaaaaa));
    }

    const OverlayComponents found(*this);
    const auto& sliders = found.sliders;
    const auto& sources = found.sources;
    const auto& outputs = found.outputs;

    // What the mouse hovers, only while the cables are faint.
    juce::Array<MacroParameterSlider*> hoveredMacros;
    juce::Array<ModulationSourceBaseComponent*> hoveredSources;
    juce::Array<MultiOutputDragSource*> hoveredOutputs;

    if (!showCables)
    {
        if (auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
            under != nullptr && isParentOf(under))
        {
            if (auto* m = dynamic_cast<MacroParameterSlider*>(under))
                hoveredMacros.add(m);
            else if (auto* pm = under->findParentComponentOfClass<MacroParameterSlider>())
                hoveredMacros.add(pm);

            if (auto* ms = dynamic_cast<ModulationSourceBaseComponent*>(under))
                hoveredSources.add(ms);

            if (auto* mo = dynamic_cast<MultiOutputDragSource*>(under))
                hoveredOutputs.add(mo);
        }
    }

    // a hovered path stays bright through cable nodes
    auto highlightCableNode = [&](ParameterSlider* t, bool allOutputs)
    {
        if (dynamic_cast<InterpretedCableNode*>(nodeOf(t)) == nullptr)
            return;

        auto* nc = t->findParentComponentOfClass<NodeComponent>();

        if (nc == nullptr)
            return;

        for (auto* s : sources)
            if (nc->isParentOf(s))
            {
                hoveredSources.addIfNotAlreadyThere(s);
                break;
            }

        if (allOutputs)
            for (auto* o : outputs)
                if (nc->isParentOf(asComponent(o)))
                    hoveredOutputs.addIfNotAlreadyThere(o);
    };

    auto chainHighlight = [&](ParameterSlider* t)
    {
        if (auto* m = t->findParentComponentOfClass<MacroParameterSlider>())
            hoveredMacros.addIfNotAlreadyThere(m);

        highlightCableNode(t, true);
    };

    juce::Array<ParameterSlider*> connected;

    // Probe markers and macro cables.
    static const juce::Path probeIcon = createProbeIcon();

    for (auto* s : sliders)
    {
        auto* p = s->getParameter();

        if (p == nullptr)
            continue;

        if (probeSelectionEnabled || p->isProbed())
        {
            auto area = getLocalArea(s, s->getLocalBounds()).reduced(1);
            area.setSize(juce::jmax(0, area.getWidth()), juce::jmax(0, area.getHeight()));
            float iconAlpha = 0.0f;

            if (probeSelectionEnabled)
            {
                g.setColour(juce::Colours::white.withAlpha(0.06f));
                g.fillRoundedRectangle(area.toFloat(), 5.0f);
                iconAlpha = 0.05f;
            }

            if (p->isProbed())
                iconAlpha += 0.3f;

            const auto side = juce::jmin(area.getWidth(), 17);
            const auto w = (float)juce::jmax(0, side - 4);
            const auto h = (float)juce::jmax(0, juce::jmin(area.getHeight(), 17) - 4);
            auto icon = probeIcon;
            icon.scaleToFit((float)(area.getRight() - side + 2), (float)(area.getY() + 2), w, h, true);
            g.setColour(juce::Colours::white.withAlpha(iconAlpha));
            g.fillPath(icon);
        }

        const auto sliderColour = getEnclosingNodeColour(s, juce::Colour(0xffc65638));
        auto* macro = dynamic_cast<NodeContainer::MacroParameter*>(p);

        if (macro == nullptr)
            continue;

        bool hovered = false;

        if (!showCables)
            for (auto* m : hoveredMacros)
                if (&m->getSlider() == s)
                    hovered = true;

        const auto connections = p->getTreeData().getChildWithName(PropertyIds::Connections);

        for (auto* t : sliders)
        {
            auto* tp = t->getParameter();

            if (tp == nullptr || t == s || !isVisibleNode(tp->getParentNode()))
                continue;

            bool matches = false;

            for (auto c : connections)
                if (tp->matchesConnectionTree(c))
                    matches = true;

            if (!matches)
                continue;

            auto colour = sliderColour;

            if (auto* nc = t->findParentComponentOfClass<NodeComponent>())
                colour = nc->getHeaderColourOrWhite();

            connected.addIfNotAlreadyThere(t);
            auto alpha = hovered ? hoverAlpha : nonHoverAlpha;

            if (hovered)
                chainHighlight(t);

            if (!showCables && t->isMouseOverOrDragging(true))
                alpha = hoverAlpha;

            drawCable(g, getCircle(s, true), getCircle(t, true), colour, alpha, hole(t));
        }
    }

    // Cables from the outputs of nodes with several outputs.
    const bool profiling = network->isCpuProfilingEnabled();

    for (auto* o : outputs)
    {
        auto* oc = asComponent(o);

        if (oc == nullptr || !isVisibleNode(o->getNode()))
            continue;

        const bool hovered = !showCables && hoveredOutputs.contains(o);
        const auto colour = outputColour(o->getOutputIndex(), o->getNumOutputs());

        for (auto* t : sliders)
        {
            auto* tn = nodeOf(t);

            if (!isVisibleNode(tn) || !o->isConnectedToSource(t->getParameter()))
                continue;

            auto alpha = hovered ? hoverAlpha : nonHoverAlpha;

            if (hovered)
                highlightCableNode(t, true);

            connected.addIfNotAlreadyThere(t);

            if (!showCables && t->isMouseOver(true))
                alpha = hoverAlpha;

            auto s = getCircle(oc, false).toFloat();
            auto e = getCircle(t, true).toFloat();
            const auto mid =
                runa::GlobalRunaLookAndFeel::paintCable(g, s, e, colour, alpha, hole(t), profiling, true, {});

            if (!mid.isOrigin())
                drawBlockSizeLabel(g, mid, colour, alpha, o->getNode(), tn);
        }
    }

    // Modulation cables, repeated faintly into the other clones.
    for (auto* m : sources)
    {
        auto* sourceNode = m->getSourceNodeFromParent();

        if (!isVisibleNode(sourceNode))
            continue;

        const bool hovered = !showCables && hoveredSources.contains(m);
        const auto colour = getEnclosingNodeColour(m, juce::Colour(0xffbe952c));
        const auto start = getCircle(m, false);

        for (auto entry : sourceNode->getModulationTargetTree())
        {
            ParameterSlider* target = nullptr;

            for (auto* t : sliders)
            {
                auto* tn = nodeOf(t);

                if (isVisibleNode(tn) && tn->getId() == entry[PropertyIds::NodeId].toString() &&
                    t->getParameter()->getId() == entry[PropertyIds::ParameterId].toString())
                {
                    target = t;
                    break;
                }
            }

            if (target == nullptr)
                continue;

            if (hovered)
                highlightCableNode(target, false);

            connected.addIfNotAlreadyThere(target);
            auto alpha = hovered ? hoverAlpha : nonHoverAlpha;

            if (!showCables && target->isMouseOver(true))
                alpha = hoverAlpha;

            auto s = start.toFloat();
            auto e = getCircle(target, true).toFloat();
            const auto mid =
                runa::GlobalRunaLookAndFeel::paintCable(g, s, e, colour, alpha, hole(target), profiling, true, {});

            if (!mid.isOrigin())
            {
                auto* from = realSourceOf(sourceNode);
                auto* to = realSourceOf(nodeOf(target));

                if (from != nullptr && to != nullptr)
                    drawBlockSizeLabel(g, mid, colour, alpha, from, to);
            }

            auto* clone = nodeOf(target)->findParentCloneNode();

            if (clone == nullptr || sourceNode->findParentCloneNode() == clone)
                continue;

            const auto copies = clone->getTreesInOtherClones(target->getParameter()->getTreeData());
            const auto cloneCount = clone->getCloneCount();
            int drawn = 0;

            for (auto copy : copies)
                for (auto* c : sliders)
                    if (auto* cp = c->getParameter(); cp != nullptr && cp->getTreeData() == copy)
                    {
                        drawCable(g, start, getCircle(c, true), drawn < cloneCount ? colour : juce::Colour(0xff808080),
                                  alpha * 0.1f, hole(target));
                        ++drawn;
                        break;
                    }
        }
    }

    // Bypass cables from the parameter that drives a node's bypass state.
    for (auto* h : found.headers)
    {
        auto* nc = h->findParentComponentOfClass<NodeComponent>();
        auto* n = nc != nullptr ? nc->getNode() : nullptr;

        if (!isVisibleNode(n) || n->getRootNetwork() == nullptr)
            continue;

        const auto source = n->getDynamicBypassSource(false);

        if (source.isEmpty())
            continue;

        const auto colour = n->isBypassed() ? juce::Colour(0xff808080) : juce::Colour(0xff90ffb1).withAlpha(0.8f);
        const auto end = getCircle(&h->powerButton, true).translated(0, -60);

        if (source.contains("["))
        {
            const auto sourceId = source.upToFirstOccurrenceOf("[", false, false);
            const auto index = source.fromFirstOccurrenceOf("[", false, false).getIntValue();

            for (auto* o : outputs)
                if (auto* on = o->getNode();
                    isVisibleNode(on) && on->getId() == sourceId && o->getOutputIndex() == index)
                    drawCable(g, getCircle(asComponent(o), false), end, colour, nonHoverAlpha, hole(h));

            continue;
        }
        const auto nodeId = source.upToFirstOccurrenceOf(".", false, false);
        const auto parameterId = source.fromFirstOccurrenceOf(".", false, false);

        for (auto* t : sliders)
            if (auto* tn = nodeOf(t);
                tn != nullptr && tn->getId() == nodeId && t->getParameter()->getId() == parameterId)
            {
                drawCable(g, getCircle(t, true), end, getEnclosingNodeColour(t, colour), nonHoverAlpha, hole(h));
                break;
            }
    }

    // Driven parameters whose cable is not on screen get a dot.
    for (auto* t : sliders)
    {
        auto* p = t->getParameter();

        if (p == nullptr || connected.contains(t) || !(bool)p->getTreeData()[PropertyIds::Automated])
            continue;

        if (auto* owner = p->getParentNode(); owner != nullptr && (bool)owner->getValueTree()[PropertyIds::Folded])
            continue;

        const bool over = t->isMouseOver(true);
        g.setColour(over ? juce::Colours::red : juce::Colours::white);
        g.fillEllipse(getCircle(t, true).toFloat());

        if (over)
            if (auto* c = findClosestShownSource(p))
            {
                g.setColour(juce::Colours::red.withAlpha(0.2f));
                g.fillRect(getLocalArea(c, c->getLocalBounds()));
            }
    }

    // Cables between connected send and receive nodes.
    const auto& editors = found.editors;

    auto shownEditor = [](cable::dynamic::editor* e)
    {
        auto* n = e->getNode();

        if (n == nullptr || (bool)n->getValueTree()[PropertyIds::Folded])
            return false;

        auto* parent = n->getParentNode();
        return parent == nullptr || parent->isVisibleInGraph();
    };

    for (auto* e : editors)
    {
        auto* send = e->getSend();

        if (send == nullptr || !shownEditor(e))
            continue;

        const auto colour = getEnclosingNodeColour(e, juce::Colours::white);

        for (auto* r : editors)
            if (auto* receive = r->getReceive();
                receive != nullptr && receive->source == &send->cable && shownEditor(r))
                drawCable(g, getCircle(e, false), getCircle(r, false), colour, nonHoverAlpha, hole(r));
    }

    // Cables from outside into locked containers.
    for (auto* k : found.locked)
    {
        auto* container = k->findParentComponentOfClass<NodeComponent>();
        auto* cn = container != nullptr ? container->getNode() : nullptr;

        if (cn == nullptr || (bool)cn->getValueTree()[PropertyIds::Folded])
            continue;

        const auto end = getCircle(k, false);
        const juce::Colour holeColour(0xffaaaaaa);

        for (const auto& c : k->getOutsideConnections())
        {
            auto* named = network->getNodeWithId(c[PropertyIds::NodeId].toString());
            auto nodeColour = named != nullptr ? named->getColour() : juce::Colours::transparentBlack;

            if (nodeColour.isTransparent())
                nodeColour = juce::Colours::white;

            if (c.getParent().getParent().hasType(PropertyIds::Parameter))
            {
                for (auto* t : sliders)
                    if (auto* tp = t->getParameter(); tp != nullptr && c.isAChildOf(tp->getTreeData()))
                    {
                        drawCable(g, getCircle(t, true), end, nodeColour, 0.5f, holeColour);
                        break;
                    }

                continue;
            }

            bool drawn = false;

            for (auto* m : sources)
                if (auto* sn = m->getSourceNodeFromParent(); sn != nullptr && c.isAChildOf(sn->getValueTree()))
                {
                    drawCable(g, getCircle(m, false), end, nodeColour, nonHoverAlpha * 0.5f, holeColour);
                    drawn = true;
                    break;
                }

            if (drawn)
                continue;

            const auto index = c.getParent().getParent().getParent().indexOf(c.getParent().getParent());

            for (auto* o : outputs)
                if (auto* on = o->getNode();
                    on != nullptr && c.isAChildOf(on->getValueTree()) && o->getOutputIndex() == index)
                {
                    drawCable(g, getCircle(asComponent(o), false), end, outputColour(index, o->getNumOutputs()),
                              nonHoverAlpha * 0.5f, holeColour);
                    break;
                }
        }
    }

    // Cables from the breadcrumbs into a sub-root, for parameters driven
    // from outside it.
    if (isShowingSubRoot() && getShownRoot() != nullptr)
    {
        const auto rootTree = getShownRoot()->getValueTree();

        for (auto* t : sliders)
        {
            auto* p = t->getParameter();

            if (p == nullptr || connected.contains(t) || !(bool)p->getTreeData()[PropertyIds::Automated])
                continue;

            const auto source = findConnectionSource(p);

            if (!source.isValid() || source.isAChildOf(rootTree))
                continue;

            for (auto* b : breadcrumbs)
            {
                auto* bn = b->node.get();

                if (bn == nullptr || !source.isAChildOf(bn->getValueTree()))
                    continue;

                const auto& props = b->getProperties();
                const auto x =
                    (int)((double)b->getWidth() / 2.0 - 3.0 + (double)props.getWithDefault("circleOffsetX", 0.0));
                const auto y = (int)((double)b->getHeight() + (double)props.getWithDefault("circleOffsetY", 0.0));
                const auto start = getLocalArea(b, juce::Rectangle<int>(x, y, 6, 6));
                const auto grandParent = source.getParent().getParent();
                juce::Colour colour;

                if (grandParent.hasType(PropertyIds::Parameter))
                {
                    auto* nc = t->findParentComponentOfClass<NodeComponent>();
                    colour = nc != nullptr ? nc->getHeaderColourOrWhite() : juce::Colours::white;
                }
                else if (grandParent.hasType(PropertyIds::SwitchTarget))
                {
                    const auto siblings = grandParent.getParent();
                    const auto count = juce::jmax(1, siblings.getNumChildren());
                    colour = juce::Colour::fromHSV((float)siblings.indexOf(grandParent) / (float)count * 0.6f + 0.2f,
                                                   0.3f, 1.0f, 0.4f)
                                 .withAlpha(1.0f);
                }
                else
                {
                    auto nodeTree = source;

                    while (nodeTree.isValid() && !nodeTree.hasType(PropertyIds::Node))
                        nodeTree = nodeTree.getParent();

                    colour = juce::Colour((juce::uint32)(juce::int64)nodeTree[PropertyIds::NodeColour]);
                }

                drawCable(g, start, getCircle(t, true), colour, nonHoverAlpha, juce::Colour(0xffaaaaaa));
                break;
            }
        }
    }

    // The cable that follows a connection drag.
    juce::Component* candidate = dragSource.getComponent();
    const auto& mouse = juce::Desktop::getInstance().getMainMouseSource();

    if (candidate == nullptr && isMouseButtonDown(true))
        candidate = mouse.getComponentUnderMouse();

    if (candidate == nullptr || !isParentOf(candidate) || !isModulationDragSource(candidate))
        return;

    const auto* dragger = dynamic_cast<MacroParameterSlider::Dragger*>(candidate);
    const auto start = dragger != nullptr ? getCircle(&dragger->parent.getSlider(), true) : getCircle(candidate, false);

    auto pos = getLocalPoint(nullptr, mouse.getScreenPosition());
    auto end = start.withCentre(pos.roundToInt());
    auto colour = juce::Colours::white;
    float alpha = 0.3f;
    bool hanging = false;

    if (auto* under = mouse.getComponentUnderMouse(); under != nullptr)
    {
        auto* p = dynamic_cast<ParameterSlider*>(under);

        if (p == nullptr)
            p = under->findParentComponentOfClass<ParameterSlider>();

        if (p != nullptr)
        {
            alpha = 1.0f;
            juce::DragAndDropTarget::SourceDetails details({}, candidate, {});

            if (p->isInterestedInDragSource(details))
            {
                colour = juce::Colour(0xff90ffb1);
                end = getCircle(p, true);
                pos = end.getCentre().toFloat();
                hanging = true;
            }
            else
                colour = juce::Colour(0xffbb3434);
        }
    }

    const juce::Point<float> velocity(juce::jlimit(-20.0f, 20.0f, pos.x - lastMouseX),
                                      juce::jlimit(-20.0f, 20.0f, pos.y - lastMouseY));
    auto s = start.toFloat();
    auto e = end.toFloat();
    runa::GlobalRunaLookAndFeel::paintCable(g, s, e, colour, alpha, colour, false, hanging, velocity);
    lastMouseX = 0.6f * pos.x + 0.4f * lastMouseX;
    lastMouseY = 0.6f * pos.y + 0.4f * lastMouseY;
}

} // namespace weavenet

/*
 * Carries out the canvas commands by editing the network's value tree, its selection or the zoom
 * of the viewport around the graph. Node components are rebuilt later by a posted update, so
 * several commands post or delay the step that zooms or selects, and hold weak references
 * meanwhile. Commands that flip a flag on the selection take the first node's state and write its
 * opposite, which makes a mixed selection uniform. Inserting a tree is the strictest path: the
 * nodes are built first, checked for completeness, and then either inserted or rolled back.
 */
#include "editors/graph/DspNetworkGraph.h"

#include "core/valuetree/VarTreeConversion.h"
#include "editors/graph/DspNetworkGraphHelpers.h"
#include "editors/graph/KeyboardPopup.h"
#include "editors/graph/PropertyEditor.h"
#include "resources/dialogs/DialogUtilities.h"
#include "ui/frontend/JSONEditor.h"
#include "ui/widgets/ZoomableViewport.h"
#include "weavenet/containers/NodeContainer.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/PropertyIds.h"
#include "weavenet/nodes/routing/DynamicCableEditor.h"

namespace weavenet
{

namespace dsp_network_graph_cpp
{

/** Brings the node's component into view once the graph has rebuilt after
    an edit (the rebuild is posted as well), waiting at most that many turns. */
void showNodeLater(DspNetworkGraph& graph, NodeBase* node, int rebuildsBefore, int turnsLeft)
{
    // Both references are weak because the graph or the node can be deleted before the posted call
    // runs, and the call then does nothing.
    juce::Component::SafePointer<DspNetworkGraph> safeGraph(&graph);
    juce::WeakReference<NodeBase> safeNode(node);

    juce::MessageManager::callAsync(
        [safeGraph, safeNode, rebuildsBefore, turnsLeft]
        {
            auto* g = safeGraph.getComponent();

            if (g == nullptr || safeNode == nullptr)
                return;

            // An unchanged count means the rebuild has not run yet, so the call posts itself again
            // behind the waiting messages. Starting with 2 turns it can repost with 1 and then 0;
            // at 0 it goes on with whatever components exist.
            if (g->getNumRebuilds() == rebuildsBefore && turnsLeft > 0)
            {
                showNodeLater(*g, safeNode.get(), rebuildsBefore, turnsLeft - 1);
                return;
            }

            // The component is looked up after the wait, because one fetched earlier could have
            // been replaced by the rebuild.
            auto* nc = g->getComponent(safeNode.get());
            auto* vp = findViewport(*g);

            if (nc != nullptr && vp != nullptr)
                vp->zoomToRectangle(g->getLocalArea(nc, nc->getLocalBounds()));
        });
}

// Counts the Node trees in t, itself included, but stops once the limit is reached. A caller
// asking "more than 30?" passes 31 and avoids walking the rest of a large network. The limit must
// be at least 1, since t is counted before it is tested.
int countNodeTrees(const juce::ValueTree& t, int limit)
{
    int count = t.hasType(PropertyIds::Node) ? 1 : 0;

    for (const auto& c : t)
    {
        if (count >= limit)
            break;

        // Each child gets what is left of the limit: with 31 allowed and 12 found it may count 19
        // more, so the sum cannot pass 31.
        count += countNodeTrees(c, limit - count);
    }

    return count;
}

/** Puts the properties of the live tree back to those of its earlier copy,
    without undo records; children are matched by index. */
void restoreProperties(juce::ValueTree live, const juce::ValueTree& saved)
{
    // Children are paired by position, so a pair may hold different types; such a pair is left
    // alone with everything below it.
    if (live.getType() != saved.getType())
        return;

    // Runs backwards so that removing a property does not shift the indexes still to be visited.
    for (int i = live.getNumProperties(); --i >= 0;)
        if (const auto id = live.getPropertyName(i); !saved.hasProperty(id))
            live.removeProperty(id, nullptr);

    for (int i = 0; i < saved.getNumProperties(); ++i)
    {
        const auto id = saved.getPropertyName(i);

        // A missing property reads as a void var, so comparing the values alone would overlook one
        // that was saved as void.
        if (!live.hasProperty(id) || live[id] != saved[id])
            live.setProperty(id, saved[id], nullptr);
    }

    // Children beyond the shorter list are neither added nor removed here; structural changes have
    // to be taken back before this call.
    for (int i = 0; i < juce::jmin(live.getNumChildren(), saved.getNumChildren()); ++i)
        restoreProperties(live.getChild(i), saved.getChild(i));
}

} // namespace dsp_network_graph_cpp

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
        // The node leaves the selection before its tree is removed, so the selection does not keep
        // pointing at a node that is no longer in the graph.
        g.network->deselect(n);
        auto v = n->getValueTree();
        // For a tree without a parent, getParent() is invalid and removeChild does nothing. If an
        // enclosing node was removed earlier in this loop, the child is taken out of that detached
        // tree, and undo puts both back in reverse order.
        v.getParent().removeChild(v, um);
    }

    return true;
}

bool DspNetworkGraph::Actions::undo(DspNetworkGraph& g)
{
    // False means that there is no undo manager or nothing left to undo.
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

    // Read once before the loop: with the first node folded and a second one open, f is true and
    // both end up open.
    const bool f = static_cast<bool>(list.getFirst()->getValueTree()[PropertyIds::Folded]);

    for (auto* n : list)
        n->setTreeProperty(PropertyIds::Folded, !f);

    return true;
}

bool DspNetworkGraph::Actions::foldUnselectedNodes(DspNetworkGraph& g)
{
    const auto list = dsp_network_graph_cpp::getSelection(g);

    // Without a selection there is nothing to keep open, so the command unfolds everything
    // instead.
    if (list.isEmpty())
        return resetZoom(g);

    // When the shown root lies inside the first selected node, that node is not on the canvas at
    // all. It becomes the shown root first, otherwise there would be nothing to zoom to.
    if (auto* shown = g.getShownRoot();
        shown != nullptr && shown->getValueTree().isAChildOf(list.getFirst()->getValueTree()))
        g.setCurrentRootNode(list.getFirst(), true, true);

    // The limit of 31 is just enough to tell the cases apart: 30 node trees count as small, 31 or
    // more as big.
    const bool big = dsp_network_graph_cpp::countNodeTrees(g.network->getValueTree(), 31) > 30;
    auto* vp = dsp_network_graph_cpp::findViewport(g);

    // This snapshot is taken away by the zoom step below, so both must stay paired.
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
            // Kept open are the selected nodes, the nodes around them (folding one would hide the
            // selection) and the nodes inside them. If A holds B and D, and B holds C, selecting B
            // keeps A, B and C open and folds D.
            keep = keep || a == b || b.isAChildOf(a) || a.isAChildOf(b);
        }

        // This also unfolds kept nodes that were folded before, not just folds the others.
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

    // A small network keeps its snapshot for 300 ms, which gives the new layout time to settle
    // before the selection is measured. A big one has no snapshot and zooms at once.
    if (big)
        zoom();
    else
        juce::Timer::callAfterDelay(300, zoom);

    return true;
}

// Unfolds every node of the network and fits the whole content into the viewport 400 ms later,
// with a snapshot standing in between.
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

bool DspNetworkGraph::Actions::applyToNode(NodeBase* n, const juce::var& value)
{
    // The value must be an array because editJson wraps the node tree in one; for any other type
    // getArray() is null and nothing is changed.
    auto* list = value.getArray();
    auto* network = n != nullptr ? n->getRootNetwork() : nullptr;

    if (list == nullptr || network == nullptr || list->isEmpty())
        return false;

    // an element that is no object would empty the node
    const auto tree = runa::varToNetworkTree(list->getFirst());

    if (!tree.isValid() || tree.getNumProperties() == 0)
        return false;

    // The contents are replaced inside the existing tree, so the node and its listeners stay
    // attached to the same tree object. Properties and children absent from the new tree are
    // removed.
    n->getValueTree().copyPropertiesAndChildrenFrom(tree, network->getUndoManager());
    return true;
}

juce::Rectangle<int> DspNetworkGraph::Actions::getFitArea(DspNetworkGraph& g)
{
    // With a sub-root shown, or before a root component exists, the canvas's own bounds stand for
    // the content; otherwise the root component's bounds in the canvas are used.
    const auto content = g.isShowingSubRoot() || g.root == nullptr ? g.getLocalBounds() : g.root->getBounds();
    return content.expanded(20);
}

juce::Rectangle<int> DspNetworkGraph::Actions::getSelectionZoomArea(DspNetworkGraph& g)
{
    juce::Rectangle<int> r;

    // Nodes without a component, or with a hidden or zero-sized one, are left out, since they
    // would stretch the area to places where nothing is drawn.
    for (auto* n : dsp_network_graph_cpp::getSelection(g))
        if (auto* nc = g.getComponent(n); nc != nullptr && nc->isVisible() && !nc->getLocalBounds().isEmpty())
        {
            const auto area = g.getLocalArea(nc, nc->getLocalBounds());
            r = r.isEmpty() ? area : r.getUnion(area);
        }

    // Growing an empty rectangle would give a 20 x 20 area around the origin, and zoomToSelection
    // could no longer tell that there is nothing to zoom to.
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

    // With an empty area the zoom stays as it is and the canvas is merely repainted.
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
    // Read before the loop because the first node is in the list too and flips on the first pass;
    // asking it again inside would give the later nodes the wrong value.
    const bool b = list.getFirst()->isBypassed();

    for (auto* n : list)
        n->setBypassed(!b);

    return true;
}

bool DspNetworkGraph::Actions::toggleCables(DspNetworkGraph& g)
{
    // Cables are painted over the node components and are not components themselves, so a repaint
    // is enough and no rebuild is needed.
    g.showCables = !g.showCables;
    g.repaint();
    return true;
}

bool DspNetworkGraph::Actions::toggleProbe(DspNetworkGraph& g)
{
    g.toggleProbeMode();
    return true;
}

bool DspNetworkGraph::Actions::toggleSignalDisplay(DspNetworkGraph& g)
{
    const bool on = !g.network->isSignalDisplayEnabled();
    g.network->setSignalDisplay(on);

    // Containers nest to any depth, so the whole component tree is walked. A std::function is used
    // because a plain lambda cannot call itself by name.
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

    // The repainter exists only while profiling is on; destroying it ends the periodic repaints.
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
    // A property that was never set reads as false, so the first toggle writes true.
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

    // Only containers receive the lock; other selected nodes are passed over.
    for (auto* n : list)
        if (dynamic_cast<NodeContainer*>(n) != nullptr)
            n->setTreeProperty(PropertyIds::Locked, !l);

    return true;
}

bool DspNetworkGraph::Actions::setRandomColour(DspNetworkGraph& g)
{
    // Drawn once before the loop so that all selected nodes share the colour. The hue alone is
    // random; saturation 0.5 and brightness 0.7 are fixed.
    const auto c = juce::Colour::fromHSV(juce::Random::getSystemRandom().nextFloat(), 0.5f, 0.7f, 1.0f);

    // The colour is stored as a 64-bit integer: with full alpha the ARGB value is above the signed
    // 32-bit range and would turn negative in an int.
    for (auto* n : dsp_network_graph_cpp::getSelection(g))
        n->setTreeProperty(PropertyIds::NodeColour, (juce::int64)c.getARGB());

    return true;
}

bool DspNetworkGraph::Actions::swapOrientation(DspNetworkGraph& g)
{
    // Acts on the first serial node of the selection and then leaves the loop; further ones keep
    // their orientation.
    for (auto* n : dsp_network_graph_cpp::getSelection(g))
    {
        if (auto* s = dynamic_cast<SerialNode*>(n))
        {
            auto p = s->getPropertyTree().getChildWithProperty(PropertyIds::ID, PropertyIds::IsVertical.toString());

            // A node without this property keeps its orientation but is still brought into view.
            if (p.isValid())
                p.setProperty(PropertyIds::Value, !static_cast<bool>(p[PropertyIds::Value]),
                              g.network->getUndoManager());

            // Passes the rebuild count as it is now, so that the helper can notice when the posted
            // rebuild has happened.
            dsp_network_graph_cpp::showNodeLater(g, s, g.getNumRebuilds(), 2);
            break;
        }
    }

    return true;
}

bool DspNetworkGraph::Actions::toggleFreeze(DspNetworkGraph& g)
{
    const auto list = dsp_network_graph_cpp::getSelection(g);

    if (!list.isEmpty())
    {
        // Only the first selected node is asked. If it hosts no network with a compiled
        // counterpart, nothing is switched, and the command does not fall back to the canvas's own
        // network.
        if (auto* e = list.getFirst()->getEmbeddedNetwork(); e != nullptr && e->hasCompiledCounterpart())
        {
            const bool f = e->isFrozen();

            for (auto* n : list)
                n->setTreeProperty(PropertyIds::Frozen, !f);
        }
    }
    else if (g.network->hasCompiledCounterpart())
    {
        g.network->setUseFrozenNode(!g.network->isFrozen());
    }

    g.repaint();
    return true;
}

namespace dsp_network_graph_cpp
{

// Picks the network that the freeze button reflects, in the same order as toggleFreeze: a
// selection goes before the canvas's network, even when its first node hosts none and the result
// is null.
DspNetwork* freezeTarget(DspNetworkGraph& g)
{
    const auto& items = g.network->getSelection().getItemArray();

    if (items.isEmpty())
        return g.network.get();

    // Selection items are weak references, so the first entry can be null once its node has been
    // deleted.
    auto* first = items.getFirst().get();
    return first != nullptr ? first->getEmbeddedNetwork() : nullptr;
}

} // namespace dsp_network_graph_cpp

bool DspNetworkGraph::Actions::canFreeze(DspNetworkGraph& g)
{
    auto* e = dsp_network_graph_cpp::freezeTarget(g);
    return e != nullptr && e->hasCompiledCounterpart();
}

bool DspNetworkGraph::Actions::isFrozen(DspNetworkGraph& g)
{
    auto* e = dsp_network_graph_cpp::freezeTarget(g);
    return e != nullptr && e->isFrozen();
}

bool DspNetworkGraph::Actions::editJson(DspNetworkGraph& g)
{
    const auto list = dsp_network_graph_cpp::getSelection(g);

    if (list.size() != 1)
        return false;

    auto* n = list.getFirst();
    // The tree is wrapped in a one-element array because applyToNode reads the first element of an
    // array.
    auto* editor = new runa::JSONEditor(juce::var(juce::Array<juce::var>{runa::networkTreeToVar(n->getValueTree())}));
    editor->setName("Editing JSON");
    editor->setSize(400, 400);
    editor->setEditable(true);
    // The editor can outlive the node. The weak reference is then null, and applyToNode returns
    // without changing anything.
    editor->setCallback([safe = juce::WeakReference<NodeBase>(n)](const juce::var& v) { applyToNode(safe.get(), v); },
                        false);

    // A node without a component on the canvas has no position to attach the editor to, so the
    // whole canvas is used instead.
    juce::Component* origin = g.getComponent(n);

    if (origin == nullptr)
        origin = &g;

    // The editor is handed over to the viewport. Without a viewport nobody would take it, so it is
    // deleted here.
    if (auto* vp = dsp_network_graph_cpp::findViewport(g))
        vp->setCurrentModalWindow(editor, vp->getLocalArea(origin, origin->getLocalBounds()));
    else
        delete editor;

    return true;
}

bool DspNetworkGraph::Actions::explodeNetwork(NodeBase* n)
{
    auto* e = n != nullptr ? n->getEmbeddedNetwork() : nullptr;
    auto* network = n != nullptr ? n->getRootNetwork() : nullptr;
    auto* parent = n != nullptr ? dynamic_cast<NodeContainer*>(n->getParentNode()) : nullptr;

    // A parent container is required because the copy takes the node's place there; the network's
    // root node has none and cannot be exploded.
    if (e == nullptr || network == nullptr || parent == nullptr || e->getRootNode() == nullptr)
        return false;

    juce::Array<DspNetwork::IdChange> changes;
    // Works on a copy, so the hosted network's own tree keeps its ids while those in the copy are
    // made unique in the outer network.
    auto copy = network->copyTreeWithUniqueIds(e->getRootNode()->getValueTree().createCopy(), changes, true);
    // The new node is created before the old one is touched, so a failure here leaves the
    // network's node in place.
    juce::WeakReference<NodeBase> newNode = network->createFromValueTree(parent->isPolyphonicContainer(), copy, true);

    if (newNode == nullptr)
        return false;

    // The swap is posted, and each condition is tested again inside, since either node or the
    // parent may have gone in the meantime.
    juce::MessageManager::callAsync(
        [safeNode = juce::WeakReference<NodeBase>(n), newNode, copy]() mutable
        {
            auto* old = safeNode.get();
            auto* net = old != nullptr ? old->getRootNetwork() : nullptr;
            auto tree = old != nullptr ? old->getValueTree() : juce::ValueTree();
            auto p = tree.getParent();

            if (net == nullptr || newNode == nullptr || !p.isValid())
                return;

            auto* um = net->getUndoManager();
            // The index is taken before the removal. For a node at 2 of 4, removing it moves the
            // last one to 2, and inserting at 2 pushes that back to 3, so the order is kept.
            const auto index = p.indexOf(tree);
            p.removeChild(index, um);
            p.addChild(copy, index, um);

            // Selecting waits one more turn, so that work posted by the tree change can run first.
            juce::MessageManager::callAsync(
                [newNode]
                {
                    if (auto* made = newNode.get())
                        if (auto* rn = made->getRootNetwork())
                        {
                            rn->getSelection().deselectAll();
                            rn->addToSelection(made, 0);
                        }
                });
        });

    // True means that the swap has been posted, not that it has already happened.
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
    // An empty text is how createSnippet reports a null node, and the clipboard is then left
    // untouched.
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

    // An invalid tree has no type, so this test also rejects clipboard text that could not be
    // decoded.
    if (nc == nullptr || n == nullptr || !snippet.hasType(PropertyIds::Node))
        return nullptr;

    // building the nodes may touch the network (connections to its nodes)
    // and records into its undo history: a refused paste takes both back
    const auto networkBefore = n->getValueTree().createCopy();
    auto* um = n->getUndoManager();

    // Starts a transaction of its own, so that undoing a refused paste takes back just these
    // changes and not the user's previous edit.
    if (um != nullptr)
        um->beginNewTransaction();

    juce::Array<DspNetwork::IdChange> changes;
    auto copy = n->copyTreeWithUniqueIds(snippet.createCopy(), changes, true);
    auto* newNode = n->createFromValueTree(nc->isPolyphonicContainer(), copy, true);

    // every node of the tree must exist, else the ones made are dropped again
    juce::Array<NodeBase*> created;
    // A null newNode already makes the paste incomplete, but the tree is still searched below,
    // because some of its inner nodes may have been created.
    bool complete = newNode != nullptr;
    // Looks up the node of each Node tree and descends through its "Nodes" child; where there is
    // no such child the loop runs over an invalid tree, which ends the recursion.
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
        // The order of the rollback matters: drop the created nodes, undo the recorded changes,
        // then restore from the earlier copy what was written without an undo record.
        for (auto* made : created)
            n->deleteIfUnused(made->getId());

        if (um != nullptr)
            um->undoCurrentTransactionOnly();

        dsp_network_graph_cpp::restoreProperties(n->getValueTree(), networkBefore);
        return nullptr;
    }

    nc->assignByIndex(index, juce::var(newNode));
    n->getSelection().deselectAll();
    n->addToSelection(newNode, 0);
    // Runs after the node has been inserted and selected, when the network holds its complete
    // tree.
    n->runPostInitFunctions();
    return newNode;
}

bool DspNetworkGraph::Actions::copyToClipboard(DspNetworkGraph& g)
{
    const auto list = dsp_network_graph_cpp::getSelection(g);

    if (list.isEmpty())
        return false;

    // A node without a component, for instance inside a folded container, is still copied by
    // writing the snippet directly.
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

    // With nothing selected the editor works on the tree of the network itself, placed at the
    // canvas.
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
    // -1 means that no index has been chosen yet, and the container's own add position is used
    // instead.
    int index = -1;

    if (auto* first = list.getFirst())
    {
        // A selected container other than the root receives the new node itself. Any other node
        // passes the insertion to its parent, right behind it: a node at 2 gives index 3.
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

    // An add position under the mouse outranks the selection, so the target is cleared and the
    // loop below finds the container that has that position.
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
        // Skips containers until one is the target or, without a target, one has an add position.
        // The first match ends the search.
        if (cc->getNode() != target && (target != nullptr || cc->getAddPosition() == -1))
            continue;

        const auto i = index == -1 ? cc->getAddPosition() : index;
        // The popup stays owned here until it is handed to the viewport, so it is freed on the
        // paths that do not show it.
        auto popup = std::make_unique<KeyboardPopup>(cc->getNode(), i);

        if (vp == nullptr)
            return true;

        const auto ruler = vp->getLocalArea(cc, cc->getInsertRuler(i));

        // The popup opens only if the insertion mark lies within the visible area, with 3 pixels
        // of tolerance; otherwise it would appear beside something out of sight.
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

    // Unfolds the node and every node around it up to the network's tree, since one folded
    // ancestor is enough to hide it.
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

    // The wide margin keeps the neighbours in view: a node of 200 x 100 gives an area of 820 x
    // 720.
    if (auto* vp = dsp_network_graph_cpp::findViewport(g))
        vp->zoomToRectangle(r.expanded(310));

    g.repaint();

    // Focus can be grabbed only by a component that is showing; having it lets the next arrow key
    // reach the canvas.
    if (g.isShowing())
        g.grabKeyboardFocus();

    return true;
}

// Moves the selection through the nodes in the order they are read. With A, B holding C and D,
// then E, going up from E visits D, C, B, A, and going down from A visits B, C, D, E. Every key
// other than up counts as down.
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

            // The previous sibling is entered from its end, but one level deep: its last direct
            // child is chosen even if that is a container too.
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

        // A juce::Array returns a default element for an index past its end, here a null
        // reference, so the last child needs no bounds check.
        if (auto* next = parent->getNodeList()[i + 1].get())
            return selectAndShowNode(g, next);

        // Behind the last child the search climbs one level, to the node after the parent. If the
        // parent is the last one as well, the key is reported as not handled.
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

    // A cancelled or empty name changes nothing, and -1 tells the caller that there is no bookmark
    // index.
    if (name.isEmpty())
        return -1;

    auto* um = n.getUndoManager();
    auto v = n.getValueTree();
    auto b = v.getChildWithName(PropertyIds::Bookmarks);

    // The list is created with the first bookmark, so a network without bookmarks has no such
    // child.
    if (!b.isValid())
    {
        b = juce::ValueTree(PropertyIds::Bookmarks);
        v.addChild(b, -1, um);
    }

    juce::StringArray ids;

    for (auto& s : n.getSelection().getItemArray())
        if (auto* sn = s.get())
            ids.add(sn->getId());

    // Stores the ids of the selected nodes as one text, for example "a;b" for two nodes; dead
    // references are left out.
    const auto value = ids.joinIntoString(";");
    auto existing = b.getChildWithProperty(PropertyIds::ID, name);

    // A name already in use has its nodes replaced and keeps its index, so names stay unique in
    // the list.
    if (existing.isValid())
    {
        existing.setProperty(PropertyIds::Value, value, um);
        return b.indexOf(existing);
    }

    juce::ValueTree bm(PropertyIds::Bookmark);
    // The properties are set before the bookmark joins the list, so listeners of the network tree
    // see it arrive complete.
    bm.setProperty(PropertyIds::ID, name, nullptr);
    bm.setProperty(PropertyIds::Value, value, nullptr);
    b.addChild(bm, -1, nullptr);
    return b.indexOf(bm);
}

bool DspNetworkGraph::Actions::zoomIn(DspNetworkGraph& g)
{
    auto* vp = dsp_network_graph_cpp::findViewport(g);
    // Without a viewport the result is false; otherwise it is whatever the viewport reports for
    // the zoom step.
    return vp != nullptr && vp->changeZoom(true);
}

bool DspNetworkGraph::Actions::zoomOut(DspNetworkGraph& g)
{
    auto* vp = dsp_network_graph_cpp::findViewport(g);
    return vp != nullptr && vp->changeZoom(false);
}

} // namespace weavenet

/*
 * Builds the toolbar above the graph canvas and connects each button to functions that act on that
 * canvas. fillMenuBar() decides which buttons appear and in what order, while appendActionButton()
 * looks up tooltip, action, toggle state and enabled state by id in one table. The buttons keep no
 * copy of the graph's state except the last values seen by hasStateChanged(); painting and
 * clicking evaluate the functions afresh. Bookmarks go through the same wrapper: they restore a
 * selection and then fold what is outside it.
 */
#include "editors/graph/WrapperWithMenuBar.h"

#include "editors/graph/ParameterPopup.h"
#include "resources/dialogs/DialogUtilities.h"
#include "weavenet/containers/NodeContainer.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/network/DspNetworkHolder.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/PropertyIds.h"

namespace weavenet
{

namespace wrapper_with_menu_bar_cpp
{

// Null when nothing is selected. Actions and states that concern a single node use this one, even
// if several nodes are selected.
NodeBase* firstSelected(DspNetworkGraph& g)
{
    const auto& items = g.network->getSelection().getItemArray();
    return items.isEmpty() ? nullptr : items.getFirst().get();
}

bool hasSelection(DspNetworkGraph& g)
{
    return g.network->getSelection().getNumSelected() > 0;
}

bool hasError(DspNetworkGraph& g)
{
    return g.network->getErrorHandler().getNumErrors() > 0;
}

} // namespace wrapper_with_menu_bar_cpp

// The id serves as button name, component id and icon key, and findButton() later searches by that
// name. The button listens to the selection because many enabled states depend on it, and a
// selection change repaints it.
DspNetworkGraph::ActionButton::ActionButton(DspNetworkGraph& g, const juce::String& id) : juce::Button(id), graph(&g)
{
    setComponentID(id);
    DspNetworkPathFactory f;
    icon = f.createPath(id);
    setSize(24, 24);
    setRepaintsOnMouseActivity(true);
    setTriggeredOnMouseDown(true);
    onClick = [this] { runAction(); };
    g.network->getSelectionUpdater().addSelectionListener(this);
}

// The canvas may be deleted before its buttons. The safe pointer is null then, and the network is
// no longer reached through it.
DspNetworkGraph::ActionButton::~ActionButton()
{
    if (graph != nullptr)
        graph->network->getSelectionUpdater().removeSelectionListener(this);
}

// A button without an enabled function counts as enabled as long as the canvas exists.
bool DspNetworkGraph::ActionButton::isActive() const
{
    return graph != nullptr && (!enabledFunction || enabledFunction(*graph));
}

// A button without a state function is never lit, so plain commands such as undo keep the off
// colour.
bool DspNetworkGraph::ActionButton::isToggled() const
{
    return graph != nullptr && stateFunction && stateFunction(*graph);
}

// Compares both states with those of the previous call and stores the new ones, so a change is
// reported once and the next call returns false unless something changed again. Both values are
// read before the comparison so that both are stored even if only one differs.
bool DspNetworkGraph::ActionButton::hasStateChanged()
{
    const auto s = isToggled();
    const auto e = isActive();
    const bool changed = s != lastState || e != lastEnabled;
    lastState = s;
    lastEnabled = e;
    return changed;
}

juce::Colour DspNetworkGraph::ActionButton::getIconColour(bool isOver, bool isDown) const
{
    const auto c = isToggled() ? onColour : offColour;

    if (!isActive())
        return c.withAlpha(0.3f);

    return c.withAlpha((isOver ? 0.9f : 0.7f) + (isDown ? 0.1f : 0.0f));
}

// At the button's 24 by 24 pixels the icon gets 16 by 16, and 14 by 14 while an enabled button is
// held down. A disabled button gives no press feedback.
juce::Rectangle<float> DspNetworkGraph::ActionButton::getIconArea(bool isDown) const
{
    return getLocalBounds().toFloat().reduced(isDown && isActive() ? 5.0f : 4.0f);
}

void DspNetworkGraph::ActionButton::paintButton(juce::Graphics& g, bool isOver, bool isDown)
{
    auto p = icon;
    const auto r = getIconArea(isDown);
    p.scaleToFit(r.getX(), r.getY(), r.getWidth(), r.getHeight(), true);
    g.setColour(getIconColour(isOver, isDown));
    g.fillPath(p);
}

void DspNetworkGraph::ActionButton::runAction()
{
    // A disabled button is only painted dimmer and still receives clicks, so the enabled state is
    // checked again here.
    if (graph == nullptr || !isActive())
        return;

    if (actionFunction)
        actionFunction(*graph);

    // The toggle colour may differ after the action, so the button repaints from the message loop.
    // It may be deleted before that call arrives, for example when the menu bar is rebuilt, hence
    // the safe pointer.
    juce::Component::SafePointer<ActionButton> safe(this);
    juce::MessageManager::callAsync(
        [safe]
        {
            if (safe != nullptr)
                safe->repaint();
        });
}

//==============================================================================

DspNetworkGraph::WrapperWithMenuBar::WrapperWithMenuBar(DspNetworkGraph* g)
    : WrapperWithMenuBarBase(g), network(g->network)
{
    getViewport().setMaxZoomFactor(1.5f);
    rebuildMenuBar();
}

DspNetworkGraph::WrapperWithMenuBar::~WrapperWithMenuBar() = default;

// The canvas may be the viewport's content already or still be waiting as pending content, so both
// places are tried. The result is null if neither holds a graph.
DspNetworkGraph* DspNetworkGraph::WrapperWithMenuBar::getGraph() const
{
    auto* c = const_cast<WrapperWithMenuBar*>(this)->getViewport().getContentComponent();

    if (c == nullptr)
        c = const_cast<WrapperWithMenuBar*>(this)->getViewport().getPendingContent();

    return dynamic_cast<DspNetworkGraph*>(c);
}

// Null if the bar has no such button: "export", for instance, is missing when the network has no
// compiled counterpart.
DspNetworkGraph::ActionButton* DspNetworkGraph::WrapperWithMenuBar::findButton(const juce::String& id) const
{
    for (int i = 0; i < getNumMenuItems(); ++i)
        if (auto* b = dynamic_cast<ActionButton*>(getMenuItem(i)); b != nullptr && b->getName() == id)
            return b;

    return nullptr;
}

void DspNetworkGraph::WrapperWithMenuBar::fillMenuBar()
{
    // The network is taken from the current canvas on every fill. Without a canvas the previous
    // network stays in use, but appendActionButton() then adds nothing.
    if (auto* g = getGraph())
        network = g->network;

    if (network == nullptr)
        return;

    if (network->hasCompiledCounterpart())
        appendActionButton("export");

    appendActionButton("zoom");
    appendBookmarkBox();
    appendSpacer(10);

    for (auto* id : {"foldunselected", "swap-orientation"})
        appendActionButton(id);

    appendSpacer(10);

    for (auto* id : {"error", "cable", "probe", "signal", "parameters", "comment"})
        appendActionButton(id);

    appendSpacer(10);

    for (auto* id : {"wrap", "colour", "profile"})
        appendActionButton(id);

    appendSpacer(10);
    appendActionButton("lock");
    appendSpacer(10);
    appendActionButton("undo");
    appendActionButton("redo");
    appendSpacer(10);
    appendActionButton("save");
    appendActionButton("eject");
    appendSpacer(10);
    appendActionButton("properties");
}

// Returns -1 when there is no network to add a bookmark to.
int DspNetworkGraph::WrapperWithMenuBar::createBookmark()
{
    return network != nullptr ? Actions::addBookmark(*network) : -1;
}

// Replaces the selection with the bookmarked nodes and folds the rest. The selection must be
// complete before the folding, because folding goes by what is unselected. Ids that match no node
// are skipped.
void DspNetworkGraph::WrapperWithMenuBar::applyBookmark(const juce::StringArray& ids)
{
    if (network == nullptr)
        return;

    network->getSelection().deselectAll();

    for (const auto& id : ids)
        if (auto* n = network->getNodeWithId(id))
            network->addToSelection(n, juce::ModifierKeys::shiftModifier);

    if (auto* g = getGraph())
        Actions::foldUnselectedNodes(*g);
}

// Creates the bookmark list on first use although the method is const: a ValueTree is a handle to
// shared data, so adding the child changes the network's own tree. The addition goes through the
// undo manager and can therefore be undone. Without a network the result is an invalid tree.
juce::ValueTree DspNetworkGraph::WrapperWithMenuBar::getBookmarksRoot() const
{
    if (network == nullptr)
        return {};

    auto v = network->getValueTree();
    auto b = v.getChildWithName(PropertyIds::Bookmarks);

    if (!b.isValid())
    {
        b = juce::ValueTree(PropertyIds::Bookmarks);
        v.addChild(b, -1, network->getUndoManager());
    }

    return b;
}

// The item ids are what handlePopupMenuResult() receives, so they must match its cases; the order
// of the lines affects only the display. Exploding is offered only if the first selected node
// embeds a network.
juce::PopupMenu DspNetworkGraph::WrapperWithMenuBar::createWrapMenu(DspNetworkGraph& g)
{
    auto* first = wrapper_with_menu_bar_cpp::firstSelected(g);
    juce::PopupMenu m;
    m.addItem(10, "Wrap into DSP Network", NodeComponent::getNetworkWrapMode(first) != 0);
    m.addItem(11, "Wrap into chain");
    m.addItem(14, "Wrap into frame processing container");
    m.addItem(13, "Wrap into multichannel container");
    m.addItem(12, "Wrap into split container");
    m.addItem(15, "Wrap into fix32 container");
    m.addItem(18, "Wrap into clone container");
    m.addItem(16, "Wrap into midichain container");
    m.addItem(17, "Wrap into nomidi container");
    m.addItem(19, "Wrap into soft bypass container");
    m.addItem(20, "Wrap into 4x oversample container");
    m.addItem(7, "Explode DSP Network", first != nullptr && first->getEmbeddedNetwork() != nullptr);
    m.addItem(8, "Replace local cable connections");
    return m;
}

// Creates the button for an id and fills it from the table. An id that is not in the table still
// yields a button, but one without tooltip or functions, so it is enabled, never lit and does
// nothing when clicked.
void DspNetworkGraph::WrapperWithMenuBar::appendActionButton(const juce::String& id)
{
    auto* g = getGraph();

    if (g == nullptr)
        return;

    using namespace wrapper_with_menu_bar_cpp;
    auto* b = new ActionButton(*g, id);
    auto selection = [](DspNetworkGraph& graph) { return hasSelection(graph); };

    struct Entry
    {
        // The id must equal the string passed to appendActionButton(). An empty state function
        // means never lit and an empty enabled function means enabled.
        const char* id;
        const char* tooltip;
        ActionButton::Function action, state, enabled;
    };

    // The table is local, so its entries are copied into the button. Its functions receive the
    // canvas as an argument and capture nothing, which lets them outlive this call.
    const Entry table[] = {
        {"probe",
         "Enable parameter list selection",
         Actions::toggleProbe,
         [](DspNetworkGraph& graph) { return graph.probeSelectionEnabled; },
         {}},
        {"save", "", Actions::noAction, {}, {}},
        {"signal",
         "Display the signal flow in the cables",
         Actions::toggleSignalDisplay,
         [](DspNetworkGraph& graph) { return graph.network->isSignalDisplayEnabled(); },
         {}},
        {"export", "Export the node and all references KOLT files as snippet", Actions::toggleFreeze, Actions::isFrozen,
         Actions::canFreeze},
        {"parameters",
         "Show all parameters in a popup",
         [](DspNetworkGraph& graph)
         {
             auto popup = std::make_unique<ParameterPopup>(graph.network.get());
             // With a null parent the call-out sits on the desktop and needs screen coordinates.
             // The target is a 10 by 10 square at the middle of the canvas's top edge: a canvas
             // 800 wide at screen x 100 gives x 495.
             const auto area = graph.getScreenBounds().removeFromTop(10).withSizeKeepingCentre(10, 10);
             juce::CallOutBox::launchAsynchronously(std::move(popup), area, nullptr);
             return true;
         },
         {},
         {}},
        {"lock", "Locks the current container", Actions::toggleLock,
         [](DspNetworkGraph& graph)
         {
             auto* n = firstSelected(graph);
             return n != nullptr && static_cast<bool>(n->getValueTree()[PropertyIds::Locked]);
         },
         [](DspNetworkGraph& graph) { return dynamic_cast<NodeContainer*>(firstSelected(graph)) != nullptr; }},
        {"eject", "Unload this Network", Actions::noAction, {}, {}},
        {"colour", "Randomize colours for selection", Actions::setRandomColour, {}, selection},
        {"cable",
         "Show / Hide cables [C]",
         Actions::toggleCables,
         [](DspNetworkGraph& graph) { return graph.showCables; },
         {}},
        {"comment",
         "Show / Hide comments",
         Actions::toggleComments,
         [](DspNetworkGraph& graph)
         { return static_cast<bool>(graph.network->getValueTree()[PropertyIds::ShowComments]); },
         {}},
        {"swap-orientation",
         "Swap the orientation of the selected containers",
         Actions::swapOrientation,
         {},
         selection},
        {"profile",
         "Activate CPU profiling",
         Actions::toggleCpuProfiling,
         [](DspNetworkGraph& graph) { return graph.network->isCpuProfilingEnabled(); },
         {}},
        {"debug", "Debug this network", Actions::noAction, {}, {}},
        {"add",
         "Create node after selection [N]",
         [](DspNetworkGraph& graph)
         {
             Actions::showKeyboardPopup(graph);
             return true;
         },
         {},
         {}},
        {"wrap",
         "",
         [](DspNetworkGraph& graph)
         {
             const auto result =
                 runa::DialogPresenter::getCurrent().showMenu(WrapperWithMenuBar::createWrapMenu(graph), &graph);

             // Zero means the menu was dismissed. Any other id goes to the component of the first
             // selected node, if it has one on the canvas.
             if (result != 0)
                 if (auto* nc = graph.getComponent(firstSelected(graph)))
                     nc->handlePopupMenuResult(result);

             return true;
         },
         {},
         selection},
        {"error", "Select nodes with error",
         [](DspNetworkGraph& graph)
         {
             // The old selection is dropped first, so only nodes with an error message end up
             // selected. The same test lights and enables the button, which therefore shows its
             // red colour whenever it can be used.
             graph.network->getSelection().deselectAll();

             for (auto& w : graph.network->getNodeList(false))
                 if (auto* n = w.get();
                     n != nullptr && graph.network->getErrorHandler().getErrorMessageForNode(n).isNotEmpty())
                     graph.network->addToSelection(n, juce::ModifierKeys::commandModifier);

             return true;
         },
         hasError, hasError},
        {"zoom", "Reset Zoom (Ctrl+Backspace)", Actions::resetZoom, {}, {}},
        {"fold", "Fold the selected nodes [F]", Actions::foldSelection,
         [](DspNetworkGraph& graph)
         {
             auto* n = firstSelected(graph);
             return n != nullptr && static_cast<bool>(n->getValueTree()[PropertyIds::Folded]);
         },
         selection},
        {"foldunselected", "Folds all unselected nodes", Actions::foldUnselectedNodes, {}, selection},
        {"deselect", "Deselect all nodes [Esc]", Actions::deselectAll, {}, selection},
        {"undo", "Undo the last action [Ctrl+Z]", Actions::undo, {}, {}},
        {"redo", "Redo the last action [Ctrl+Y]", Actions::redo, {}, {}},
        {"copy", "Copy nodes to clipboard [Ctrl+C]", Actions::copyToClipboard, {}, selection},
        {"delete", "Delete selected nodes [Del]", Actions::deleteSelection, {}, selection},
        {"duplicate", "Duplicate node [Ctrl+D]", Actions::noAction, {}, selection},
        {"bypass", "Bypass the selected nodes", Actions::toggleBypass,
         [](DspNetworkGraph& graph)
         {
             auto* n = firstSelected(graph);
             // Lit means the node is processing, so the state is the reverse of the bypass flag.
             return n != nullptr && !n->isBypassed();
         },
         selection},
        {"properties", "Show node properties [P]", Actions::editNodeProperty, {}, {}},
        {"goto",
         "",
         [](DspNetworkGraph& graph)
         {
             auto* n = firstSelected(graph);

             if (n == nullptr)
                 return false;

             // A node can be hidden by any folded container above it, so the whole parent chain is
             // unfolded before the node is shown. The loop starts at the node itself, which is
             // unfolded too.
             if (!n->isVisibleInGraph())
                 for (auto* p = n; p != nullptr; p = p->getParentNode())
                     p->setTreeProperty(PropertyIds::Folded, false);

             return Actions::selectAndShowNode(graph, n);
         },
         {},
         selection}};

    for (const auto& e : table)
    {
        if (id == e.id)
        {
            b->setTooltip(e.tooltip);
            b->actionFunction = e.action;
            b->stateFunction = e.state;
            b->enabledFunction = e.enabled;

            if (id == "error")
                b->onColour = juce::Colour(0xffaa4444);
        }
    }

    appendComponent(b);
}

} // namespace weavenet

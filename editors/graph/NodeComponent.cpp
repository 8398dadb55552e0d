/*
 * Draws a node's frame, header and state overlays, and turns mouse, key and drag input into
 * changes of the node's value tree. Controls mostly write a property, and listeners on the tree
 * bring the new value back to the buttons, so edits from elsewhere show as well. The Header
 * handles dragging, renaming and bypass, while EmbeddedNetworkBar serves nodes that hold a network
 * of their own. Dragging hands the component over to the graph, which owns it until the drag ends.
 * Nodes are held weakly and tested before use.
 */
#include "editors/graph/NodeComponent.h"

#include "editors/graph/DspNetworkGraph.h"
#include "frontend/MainController.h"
#include "markdown/MarkdownRenderer.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "ui/laf/GlobalRunaLookAndFeel.h"
#include "ui/laf/PixelAlignedGraphics.h"
#include "ui/widgets/ZoomableViewport.h"
#include "weavenet/containers/ChainNode.h"
#include "weavenet/containers/NodeContainer.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/PropertyIds.h"
#include "weavenet/templates/NodePropertyRegistry.h"

namespace weavenet
{

namespace node_component_cpp
{

// Walks up the parents to tell whether events reach the node. A NoMidiChainNode at any level
// decides for false, even if a MidiChainNode lies closer, because the walk goes on after finding
// the latter. Without such a block, a polyphonic network counts as receiving too.
bool receivesMidi(NodeBase* n)
{
    bool midi = false;

    for (auto* p = n->getParentNode(); p != nullptr; p = p->getParentNode())
    {
        if (dynamic_cast<NoMidiChainNode*>(p) != nullptr)
            return false;

        if (dynamic_cast<MidiChainNode*>(p) != nullptr)
            midi = true;
    }

    if (auto* network = n->getRootNetwork())
        midi = midi || network->isPolyphonic();

    return midi;
}

/** The compiled libraries of this build carry no hash of the network they
    were made from, so a loaded counterpart counts as matching. */
bool compiledNodeMatches(const DspNetwork& n)
{
    return n.hasCompiledCounterpart();
}

} // namespace node_component_cpp

//==============================================================================

NodeComponent::Header::Header(NodeComponent& p)
    : parent(p), powerButton("on", this, factory), deleteButton("close", this, factory),
      parameterButton("parameter", this, factory), freezeButton("freeze", this, factory)
{
    auto* n = parent.node.get();
    auto* network = n != nullptr ? n->getRootNetwork() : nullptr;

    updateTooltip();
    powerButton.setToggleModeWithColourChange(true);

    if (n != nullptr)
    {
        // The button shows "on", the property says "bypassed", so the value is inverted here and
        // again in buttonClicked().
        bypassListener.setCallback(n->getValueTree(), {PropertyIds::Bypassed},
                                   runa::valuetree::AsyncMode::Asynchronously,
                                   [this](const juce::Identifier&, const juce::var& v)
                                   { powerButton.setToggleStateAndUpdateIcon(!static_cast<bool>(v)); });

        // Synchronous, unlike the other header listeners, so colour is up to date as soon as the
        // property has changed. The node's outline reads this field too.
        colourListener.setCallback(n->getValueTree(), {PropertyIds::NodeColour},
                                   runa::valuetree::AsyncMode::Synchronously,
                                   [this](const juce::Identifier&, const juce::var& v)
                                   {
                                       colour = juce::Colour(static_cast<juce::uint32>(parseIntFromVar(v)));
                                       repaint();
                                   });
    }

    if (network != nullptr)
    {
        // A bypass driven by a connection leaves the power button without a purpose, so it is
        // hidden while such a source exists. Nodes are watched as well as connections, as adding
        // or removing a node can change the source.
        connectionListener.setTypesToWatch({PropertyIds::Nodes, PropertyIds::Connections, PropertyIds::Connection});
        connectionListener.setCallback(network->getValueTree(), runa::valuetree::AsyncMode::Asynchronously,
                                       [this](juce::ValueTree&, bool)
                                       {
                                           if (auto* nn = parent.node.get())
                                               powerButton.setVisible(!parent.isRoot() &&
                                                                      nn->getDynamicBypassSource(true).isEmpty());

                                           if (auto* g = parent.findGraph())
                                               g->repaint();
                                       });
    }

    for (auto* b : {&powerButton, &deleteButton, &parameterButton, &freezeButton})
        addAndMakeVisible(*b);

    freezeButton.setToggleModeWithColourChange(true);
    // Freezing needs a compiled counterpart to switch to. Without one the button is disabled and
    // faded almost to nothing.
    freezeButton.setEnabled(network != nullptr && network->hasCompiledCounterpart());
    freezeButton.setAlpha(freezeButton.isEnabled() ? 1.0f : 0.1f);
    freezeButton.setToggleStateAndUpdateIcon(network != nullptr && network->isFrozen());

    auto* container = dynamic_cast<NodeContainer*>(n);
    // The parameter area can be opened on containers whose parameters are not fixed; elsewhere the
    // button stays hidden and no listener is set up.
    const bool showParameterButton = container != nullptr && !container->hasFixedParameters();
    parameterButton.setToggleModeWithColourChange(true);
    parameterButton.setVisible(showParameterButton);

    if (showParameterButton)
        parameterListener.setCallback(n->getValueTree(), {PropertyIds::ShowParameters},
                                      runa::valuetree::AsyncMode::Asynchronously,
                                      [this](const juce::Identifier&, const juce::var& v)
                                      { parameterButton.setToggleStateAndUpdateIcon(static_cast<bool>(v)); });

    setWantsKeyboardFocus(true);
    setRepaintsOnMouseActivity(true);
}

NodeComponent::Header::~Header() = default;

// Mentions the ID just when it differs from the shown name. A node named "Drive" with the ID
// "gain1" and the path "core.gain" gives "Drive, ID: gain1, Type: core.gain".
void NodeComponent::Header::updateTooltip()
{
    auto* n = parent.node.get();

    if (n == nullptr)
        return;

    const auto v = n->getValueTree();
    const auto name = n->getDisplayName();
    auto tip = name;

    if (v[PropertyIds::ID].toString() != name)
        tip << ", ID: " << v[PropertyIds::ID].toString();

    tip << ", Type: " << v[PropertyIds::FactoryPath].toString();
    setTooltip(tip);
}

juce::String NodeComponent::Header::getHeaderText() const
{
    auto* n = parent.node.get();

    if (n == nullptr)
        return {};

    auto text = n->getDisplayName();

    if (n->isPolyphonic())
        text << " [poly]";

    // The CPU text is added while profiling is enabled for the network, so the title's width can
    // change without a rename.
    if (auto* network = n->getRootNetwork(); network != nullptr && network->isCpuProfilingEnabled())
        text << n->getCpuUsageText();

    return text;
}

// A RunaShapeButton in toggle mode has its new state by the time this runs, so the handlers read
// the state rather than flip it. ShowParameters is set without an undo manager and therefore
// leaves no undo step, whereas deleting a node uses the network's.
void NodeComponent::Header::buttonClicked(juce::Button* b)
{
    auto* n = parent.node.get();

    if (n == nullptr)
        return;

    auto* network = n->getRootNetwork();

    if (b == &powerButton)
        n->setTreeProperty(PropertyIds::Bypassed, !powerButton.getToggleState());
    else if (b == &deleteButton && network != nullptr)
    {
        // The node leaves the selection before its tree is removed, while the pointer is still
        // certain to be valid. Taking the tree out may delete the node, so n is not used after
        // that.
        network->deselect(n);
        auto v = n->getValueTree();
        v.getParent().removeChild(v, network->getUndoManager());
    }
    else if (b == &freezeButton && network != nullptr)
    {
        network->setUseFrozenNode(freezeButton.getToggleState());
        parent.repaint();
    }
    else if (b == &parameterButton)
        parent.dataReference.setProperty(PropertyIds::ShowParameters, parameterButton.getToggleState(), nullptr);
}

void NodeComponent::Header::resized()
{
    auto b = getLocalBounds();
    const auto h = getHeight();

    powerButton.setBounds(b.removeFromLeft(h).reduced(3));
    parameterButton.setBounds(b.removeFromLeft(h).reduced(3));
    deleteButton.setBounds(b.removeFromRight(h).reduced(3));
    freezeButton.setBounds(deleteButton.getBounds());

    const bool root = parent.isRoot();
    auto* n = parent.node.get();
    // The root shown in the graph cannot be bypassed or deleted from its own header, as both would
    // act on the view's whole content.
    powerButton.setVisible(!root && (n == nullptr || n->getDynamicBypassSource(false).isEmpty()));
    deleteButton.setVisible(!root);
    freezeButton.setVisible(false);
}

void NodeComponent::Header::paint(juce::Graphics& g)
{
    auto* n = parent.node.get();

    if (n == nullptr)
        return;

    g.fillAll(parent.getOutlineColour());
    g.setColour(juce::Colour(0x2b000000));
    g.fillRect(getLocalBounds().withTrimmedLeft(1).withTrimmedRight(1).withTrimmedTop(1));

    n->checkValid();

    const auto h = getHeight();
    // l and r count the pixels taken by icons on the left and right, and square is the x position
    // of the next icon. With a height of 24 and a width of 200 a clone icon goes to x 152,
    // directly left of the delete button, and an event icon after it goes to x 128.
    const int l = h + (parameterButton.isVisible() ? h : 0);
    int r = h + (freezeButton.isVisible() ? h : 0);
    const bool bypassed = n->isBypassed();
    int square = getWidth() - 2 * h;

    if (n->findParentCloneNode() != nullptr)
    {
        auto icon = factory.createPath("clone");
        {
            // This r is a rectangle that hides the outer margin counter; the inner block ends its
            // scope so that r += h below reaches the counter again.
            const auto r = juce::Rectangle<int>(square, 0, h, h).reduced(5).toFloat();
            icon.scaleToFit(r.getX(), r.getY(), r.getWidth(), r.getHeight(), true);
        }
        g.setColour(juce::Colours::white.withAlpha(bypassed ? 0.05f : 0.2f));
        g.fillPath(icon);
        square -= h;
        r += h;
    }

    if (n->isProcessingRunaEvent())
    {
        auto icon = NodeComponentFactory::createShape(NodeComponentFactory::Shape::MidiChain);
        {
            const auto r = juce::Rectangle<int>(square, 0, h, h).reduced(4).toFloat();
            icon.scaleToFit(r.getX(), r.getY(), r.getWidth(), r.getHeight(), true);
        }
        // The icon says that the node handles events, its brightness whether events get there:
        // bright for a node that receives them, faint for one that does not.
        g.setColour(juce::Colours::white.withAlpha(node_component_cpp::receivesMidi(n) ? 0.5f : 0.1f));
        g.fillPath(icon);
        r += h;
    }

    if (isHoveringOverBypass)
    {
        g.setColour(juce::Colour(0xff90ffb1));
        g.drawRect(powerButton.getBounds().expanded(3), 1);
    }

    // The editor covers the title while renaming, so the text is not drawn beneath it.
    if (renameEditor != nullptr)
        return;

    g.setColour(juce::Colours::white.withAlpha(bypassed ? 0.5f : 1.0f));
    g.setFont(NodeBase::getEditorFont(14.0f));
    // The larger margin is used on both sides to keep the title centred in the header. With
    // margins of 24 and 72, the text is inset by 72 left and right.
    const auto m = juce::jmax(l, r);
    g.drawText(getHeaderText(), getLocalBounds().reduced(m, 0), juce::Justification::centred, true);
}

void NodeComponent::Header::mouseDown(const juce::MouseEvent& e)
{
    // A right click goes straight to the property editor's menu id without opening a menu.
    if (e.mods.isRightButtonDown())
        parent.handlePopupMenuResult(6);
}

// The first move past the threshold takes the component out of its container and gives it to the
// graph; later moves shift it and tell the graph where it is. The shown root stays put, and
// right-button drags are ignored.
void NodeComponent::Header::mouseDrag(const juce::MouseEvent& e)
{
    if (parent.isRoot() || e.mods.isRightButtonDown())
        return;

    auto* graph = parent.findGraph();

    if (!isDragging)
    {
        // Moves below 26 pixels still count as a click, so a slightly unsteady selection does not
        // tear the node out of its container.
        if (e.getDistanceFromDragStart() < 26 || graph == nullptr)
            return;

        isDragging = true;
        auto* target = dynamic_cast<NodeDropTarget*>(parent.getParentComponent());

        if (target == nullptr)
            return;

        // The component is moved about without changing, so its painted image is cached for the
        // drag.
        parent.setBufferedToImage(true);
        // The position has to be converted to graph coordinates while the component still has its
        // old parent. After the removal below, the path between the two is gone and the node would
        // jump.
        const auto area = graph->getLocalArea(&parent, parent.getLocalBounds());
        target->removeDraggedNode(&parent);
        // From here the graph owns the component. It must have left its old container first, or
        // two owners would hold it.
        graph->currentlyDraggedComponent.reset(&parent);
        graph->addAndMakeVisible(parent);
        parent.setBounds(area);
        dragger.startDraggingComponent(&parent, e.getEventRelativeTo(&parent));
    }

    if (graph == nullptr || graph->currentlyDraggedComponent.get() != &parent)
        return;

    const bool copy = e.mods.isAltDown();
    dragger.dragComponent(&parent, e.getEventRelativeTo(&parent), nullptr);

    // The copy state is compared with the graph's before updateDragging() receives the new one;
    // afterwards the change could no longer be noticed.
    if (copy != parent.isDraggedInCopyMode())
        repaint();

    graph->updateDragging(e.getEventRelativeTo(graph).getPosition(), copy);
}

void NodeComponent::Header::mouseUp(const juce::MouseEvent& e)
{
    if (isDragging)
    {
        isDragging = false;

        if (auto* graph = parent.findGraph(); graph != nullptr && graph->currentlyDraggedComponent.get() == &parent)
        {
            // deletes this header's owner
            graph->finishDrag();
            // Nothing may touch a member after finishDrag(), so the flag was reset before the call
            // and the method leaves at once.
            return;
        }

        return;
    }

    if (e.mods.isRightButtonDown())
        return;

    // A plain click ends here and selects the node. The modifier keys go along, so the network can
    // tell a single selection from an extended one.
    if (auto* n = parent.node.get())
        if (auto* network = n->getRootNetwork())
            network->addToSelection(n, e.mods.getRawFlags());
}

void NodeComponent::Header::mouseDoubleClick(const juce::MouseEvent& e)
{
    auto* n = parent.node.get();

    if (n == nullptr)
        return;

    // The area is tested with a two pixel margin around the button. A double click there passes an
    // undefined value to connectToBypass(), where a drop would pass the description of its source.
    if (powerButton.getBounds().expanded(2).contains(e.getPosition()))
    {
        n->connectToBypass(juce::var::undefined());

        if (auto* g = parent.findGraph())
            g->repaint();

        return;
    }

    // Anywhere else on the header, a double click folds or unfolds the node by writing the
    // opposite of the stored value.
    n->setTreeProperty(PropertyIds::Folded, !parent.isFolded());

    if (auto* p = parent.getParentComponent())
        p->repaint();
}

bool NodeComponent::Header::keyPressed(const juce::KeyPress& k)
{
    // The header can take the keyboard focus itself, so it forwards keys to let F2 start a rename
    // from here as well.
    return parent.keyPressed(k);
}

bool NodeComponent::Header::isInterestedInDragSource(const SourceDetails&)
{
    // Bypass connections are accepted by soft bypass containers; for other nodes the header
    // ignores the drag.
    return dynamic_cast<SoftBypassNode*>(parent.node.get()) != nullptr;
}

void NodeComponent::Header::itemDragEnter(const SourceDetails& d)
{
    // The whole header is the drop target, but just the power button counts, so the position is
    // tested again on each move.
    isHoveringOverBypass = powerButton.getBounds().contains(d.localPosition);
    repaint();
}

void NodeComponent::Header::itemDragMove(const SourceDetails& d)
{
    itemDragEnter(d);
}

void NodeComponent::Header::itemDragExit(const SourceDetails&)
{
    isHoveringOverBypass = false;
    repaint();
}

void NodeComponent::Header::itemDropped(const SourceDetails& d)
{
    // Relies on the flag from the last enter or move. A drop elsewhere on the header connects
    // nothing.
    if (isHoveringOverBypass)
        if (auto* n = parent.node.get())
            n->connectToBypass(d.description);

    isHoveringOverBypass = false;
    repaint();
}

// Returns whether the editor is open afterwards. Asking for the present state changes nothing, so
// a repeated F2 does not discard text that is being typed.
bool NodeComponent::Header::setShowRenameLabel(bool shouldShow)
{
    if (shouldShow == (renameEditor != nullptr))
        return shouldShow;

    if (!shouldShow)
    {
        renameEditor.reset();
        repaint();
        return false;
    }

    renameEditor = std::make_unique<juce::TextEditor>();
    renameEditor->setJustification(juce::Justification::centred);
    renameEditor->setFont(NodeBase::getEditorFont(14.0f));
    runa::GlobalRunaLookAndFeel::setTextEditorColours(*renameEditor);

    if (auto* n = parent.node.get())
        renameEditor->setText(n->getDisplayName(), juce::dontSendNotification);

    addAndMakeVisible(*renameEditor);
    renameEditor->setBounds(getLocalBounds());

    // These callbacks run inside the text editor that finishRename() deletes, so the work is
    // posted to the message loop. The weak reference covers a header that is deleted before the
    // message arrives.
    auto finish = [safe = juce::WeakReference<Header>(this)]
    {
        juce::MessageManager::callAsync(
            [safe]
            {
                if (auto* h = safe.get())
                    h->finishRename();
            });
    };

    renameEditor->onReturnKey = finish;
    renameEditor->onEscapeKey = finish;
    renameEditor->onFocusLost = finish;

    // A component must be on screen to take the keyboard focus; without this test an unattached
    // header would ask for it in vain.
    if (isShowing())
        renameEditor->grabKeyboardFocus();

    repaint();
    return true;
}

void NodeComponent::Header::finishRename()
{
    // Closing the editor can post a second call, for instance through the lost focus. The first
    // one has already reset the editor, so the second ends here and does not write the name again.
    if (renameEditor == nullptr)
        return;

    if (auto* n = parent.node.get())
        n->setTreeProperty(PropertyIds::Name, renameEditor->getText());

    renameEditor.reset();
    repaint();

    // A new name may need a different width, so the graph lays its nodes out again.
    if (auto* g = parent.findGraph())
        g->resizeNodes();
}

//==============================================================================

juce::Path NodeComponent::EmbeddedNetworkBar::Factory::createPath(const juce::String& name)
{
    using S = NodeComponentFactory::Shape;
    juce::Path p;

    for (auto [id, s] : {std::pair{"freeze", S::Freeze}, {"goto", S::Workspace}, {"warning", S::Warning}})
    {
        // Each id is registered on every call, also after a match, which is why the loop has no
        // early exit. An unknown name gives an empty path.
        addId(id);

        if (name == id)
            p = NodeComponentFactory::createShape(s);
    }

    return p;
}

// Requires a node, as the initialiser list dereferences it. NodeComponent creates the bar after
// checking both the node and its embedded network.
NodeComponent::EmbeddedNetworkBar::EmbeddedNetworkBar(NodeBase* n)
    : gotoButton("goto", this, factory), freezeButton("freeze", this, factory), warningButton("warning", this, factory),
      node(n), embeddedNetwork(n->getEmbeddedNetwork())
{
    addAndMakeVisible(gotoButton);
    addAndMakeVisible(freezeButton);
    addChildComponent(warningButton);
    freezeButton.setToggleModeWithColourChange(true);

    auto* e = embeddedNetwork.get();
    const bool canFreeze = e != nullptr && e->hasCompiledCounterpart();
    freezeButton.setEnabled(canFreeze);
    freezeButton.setAlpha(canFreeze ? 1.0f : 0.1f);

    if (canFreeze)
        frozenListener.setCallback(n->getValueTree(), {PropertyIds::Frozen}, runa::valuetree::AsyncMode::Asynchronously,
                                   [this](const juce::Identifier&, const juce::var& v)
                                   { freezeButton.setToggleStateAndUpdateIcon(static_cast<bool>(v)); });

    // Comes before setSize(), because the resized() that follows reserves a place for the warning
    // button just when it is visible.
    refreshWarning();
    setSize(100, HeaderHeight);
}

void NodeComponent::EmbeddedNetworkBar::refreshWarning()
{
    auto* e = embeddedNetwork.get();
    warningButton.setVisible(e != nullptr && e->hasCompiledCounterpart() &&
                             !node_component_cpp::compiledNodeMatches(*e));
}

void NodeComponent::EmbeddedNetworkBar::buttonClicked(juce::Button* b)
{
    if (b == &freezeButton)
    {
        // Writes to the outer node's Frozen property rather than to the embedded network;
        // frozenListener brings the value back to the button.
        if (auto* n = node.get())
            n->setTreeProperty(PropertyIds::Frozen, freezeButton.getToggleState());
    }
    else if (b == &gotoButton)
    {
        auto* e = embeddedNetwork.get();
        auto* vp = findParentComponentOfClass<runa::ZoomableViewport>();

        // Replaces the view's content with a new graph of the embedded network and passes the
        // enclosing node component along. Outside a zoomable viewport the click has no effect.
        if (e != nullptr && vp != nullptr)
            vp->setNewContent(new DspNetworkGraph(e), findParentComponentOfClass<NodeComponent>());
    }
}

void NodeComponent::EmbeddedNetworkBar::paint(juce::Graphics& g)
{
    g.setColour(juce::Colour(0x1e000000));
    g.fillRect(1, 0, juce::jmax(0, getWidth() - 2), getHeight());

    // the separator sits on the row just below the bar
    g.setColour(juce::Colours::white.withAlpha(0.1f));
    g.drawHorizontalLine(getHeight(), 1.0f, (float)juce::jmax(1, getWidth() - 2));
}

void NodeComponent::EmbeddedNetworkBar::resized()
{
    auto b = getLocalBounds();
    const auto h = getHeight();
    // Buttons are squares of the bar's height, taken from the edges inwards. At 100 by 24, freeze
    // starts at x 76 before its inset and a visible warning at x 52.
    freezeButton.setBounds(b.removeFromRight(h).reduced(2));

    if (warningButton.isVisible())
        warningButton.setBounds(b.removeFromRight(h).reduced(2));

    gotoButton.setBounds(b.removeFromLeft(h).reduced(4));
}

//==============================================================================

NodeComponent::NodeComponent(NodeBase* n)
    : dataReference(n != nullptr ? n->getValueTree() : juce::ValueTree()), node(n), header(*this)
{
    // Most nodes have no network inside and get no bar; resized() tests the pointer for that
    // reason.
    if (n != nullptr && n->getEmbeddedNetwork() != nullptr)
    {
        embeddedNetworkBar = std::make_unique<EmbeddedNetworkBar>(n);
        addAndMakeVisible(*embeddedNetworkBar);
    }

    // Paired with the removal in the destructor. The network must not keep a listener that has
    // been deleted.
    if (auto* network = getNetwork())
        network->getSelectionUpdater().addSelectionListener(this);

    if (n != nullptr)
        setName(n->getId());

    addAndMakeVisible(header);
    // paint() fills the full bounds with a solid colour, so nothing behind the node has to be
    // drawn.
    setOpaque(true);

    if (n != nullptr)
        propertyListener.setCallback(dataReference, {PropertyIds::ID, PropertyIds::NodeColour},
                                     runa::valuetree::AsyncMode::Asynchronously,
                                     [this](const juce::Identifier& id, const juce::var&)
                                     {
                                         // The graph is repainted as well when the colour changes,
                                         // since it may use the colour outside this component's
                                         // bounds.
                                         if (id == PropertyIds::NodeColour)
                                             if (auto* g = findGraph())
                                                 g->repaint();

                                         header.updateTooltip();
                                         repaint();
                                     });
}

NodeComponent::~NodeComponent()
{
    if (auto* network = getNetwork())
        network->getSelectionUpdater().removeSelectionListener(this);
}

NodeBase* NodeComponent::getNode() const
{
    return node.get();
}

// Null once the node is gone, so callers test the result, including the destructor, which then has
// nothing to unregister from.
DspNetwork* NodeComponent::getNetwork() const
{
    return node != nullptr ? node->getRootNetwork() : nullptr;
}

DspNetworkGraph* NodeComponent::findGraph() const
{
    return findParentComponentOfClass<DspNetworkGraph>();
}

void NodeComponent::fillContextMenu(juce::PopupMenu& m)
{
    m.addItem(3, "Export as snippet");
    m.addItem(4, "Export as template");
    m.addItem(6, "Edit Properties");
    m.addSectionHeader("Wrap into container");
    m.addItem(11, "Chain");
    m.addItem(12, "Split");
    m.addItem(13, "Multi");
    m.addItem(14, "Frame");
    m.addItem(20, "Oversample(4x)");
    m.addSectionHeader("Surround with nodes");
    m.addItem(21, "send / receive");
    m.addItem(22, "ms_encode / ms_decode");
}

void NodeComponent::handlePopupMenuResult(int menuId)
{
    switch (menuId)
    {
    case 3:
        DspNetworkGraph::Actions::writeSnippetToClipboard(node.get());
        break;
    case 6:
        DspNetworkGraph::Actions::showPropertyEditor(*this);
        break;
    case 7:
        DspNetworkGraph::Actions::explodeNetwork(node.get());
        break;
    default:
        break;
    }
}

// The cases are ordered by rank: the network's root takes the host colour, a node with an error
// turns red, and after those comes the node's own colour. A colour with zero alpha means that none
// is set and gives a grey, a translucent one while dragging.
juce::Colour NodeComponent::getOutlineColour() const
{
    auto* n = node.get();
    auto* network = getNetwork();

    if (n != nullptr && network != nullptr)
    {
        if (network->getRootNode() == n)
            return network->getHostColour();

        auto& errors = network->getErrorHandler();

        if (errors.getNumErrors() > 0 && errors.getErrorMessageForNode(n).isNotEmpty())
            return juce::Colour(0xffff0000);
    }

    if (header.colour.getAlpha() == 0)
        return header.isDragging ? juce::Colour(0x88444444) : juce::Colour(0xff555555);

    return header.colour;
}

// Inside a graph the root is the node currently shown as such, which can be a nested container.
// Without a graph the network's own root is the measure, so the answer can change when the
// component is attached.
bool NodeComponent::isRoot() const
{
    auto* n = node.get();

    if (n == nullptr)
        return false;

    if (auto* g = findGraph())
        return g->getShownRoot() == n;

    auto* network = getNetwork();
    return network != nullptr && network->getRootNode() == n;
}

bool NodeComponent::isFolded() const
{
    // A missing property converts to false, so nodes start unfolded.
    return static_cast<bool>(dataReference[PropertyIds::Folded]);
}

bool NodeComponent::isSelected() const
{
    auto* network = getNetwork();
    return network != nullptr && network->getSelection().isSelected(juce::WeakReference<NodeBase>(node.get()));
}

bool NodeComponent::isDraggedInCopyMode() const
{
    auto* g = findGraph();
    return g != nullptr && g->currentlyDraggedComponent.get() == this && g->copyDraggedNode;
}

juce::Colour NodeComponent::getHeaderColour() const
{
    return header.colour;
}

juce::Colour NodeComponent::getHeaderColourOrWhite() const
{
    return header.colour.isTransparent() ? juce::Colours::white : header.colour;
}

juce::Rectangle<int> NodeComponent::getBoundsForNode(NodeBase* n, juce::Point<int> topLeft)
{
    return n != nullptr ? NodeBase::getParameterGridBounds(*n, topLeft) : juce::Rectangle<int>();
}

juce::Rectangle<int> NodeComponent::getBoundsForColumns(NodeBase* n, int numColumns)
{
    return n != nullptr ? NodeBase::getParameterGridBoundsForColumns(*n, numColumns) : juce::Rectangle<int>();
}

// Sorts nodes into 1 for a plain chain, 2 for types that contain "kolt" or end in "expr", and 0
// for the rest. A type that the registry lists as optional gives 2 just while its "Mode" property
// is "Custom", so the result can change during a node's life.
int NodeComponent::getNetworkWrapMode(NodeBase* n)
{
    if (n == nullptr)
        return 0;

    if (n->getPath() == "container::chain")
        return 1;

    const auto type = n->getFactoryName();

    if (type.contains("kolt") || type.endsWith("expr"))
        return 2;

    NodePropertyRegistry::Holder registry;

    for (const auto& id : registry->getNodeIds("IsOptionalKoltNode"))
        if (id.toString() == type && n->getNodeProperty("Mode").toString() == "Custom")
            return 2;

    return 0;
}

// Follows the chain from node to network, script processor and main controller, and returns null
// where a link is missing. Being independent of any instance, it can be called from another
// component's initialiser list.
runa::PooledUIUpdater* NodeComponent::getUIUpdater(NodeBase* n)
{
    if (auto* network = n != nullptr ? n->getRootNetwork() : nullptr)
        if (auto* sp = network->getScriptProcessor())
            if (auto* mc = sp->getMainController())
                return mc->getGlobalUIUpdater();

    return nullptr;
}

void NodeComponent::drawTopShadow(juce::Graphics& g, juce::Rectangle<float> area, float alpha, float height)
{
    // The shadow ends with the area: a height of 15 on an area 10 pixels high gives a gradient
    // over 10.
    const auto h = juce::jmin(area.getHeight(), height);
    g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(alpha), 0.0f, area.getY(),
                                           juce::Colours::transparentBlack, 0.0f, area.getY() + h, false));
    g.fillRect(area.withHeight(h));
}

// Draws the border as strips that do not overlap, so a translucent colour is not laid twice on the
// corners. For 100 by 50 these are two rows of 100 by 1 and two columns of 1 by 48.
void NodeComponent::drawFrame(juce::Graphics& g, juce::Rectangle<int> r)
{
    if (r.isEmpty())
        return;

    g.fillRect(r.removeFromTop(1));
    g.fillRect(r.removeFromBottom(1));
    g.fillRect(r.removeFromLeft(1));
    g.fillRect(r.removeFromRight(1));
}

juce::String NodeComponent::getLink() const
{
    if (node == nullptr)
        return {};

    // The path becomes folders, so "container.chain" gives "weavenet/list/container/chain/".
    return "weavenet/list/" + dataReference[PropertyIds::FactoryPath].toString().replaceCharacter('.', '/') + "/";
}

runa::MarkdownLink NodeComponent::getDocumentationLink() const
{
    return runa::MarkdownLink({}, getLink());
}

void NodeComponent::selectionChanged(const juce::Array<juce::WeakReference<NodeBase>>& selection)
{
    const bool now = selection.contains(juce::WeakReference<NodeBase>(node.get()));

    // The network reports each change of the selection to its listeners, so repainting is limited
    // to nodes whose own state has flipped.
    if (now != selected)
    {
        selected = now;
        repaint();
    }
}

void NodeComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff353535));
    auto body = getLocalBounds().toFloat().withTrimmedTop((float)HeaderHeight);
    drawTopShadow(g, body, 0.15f, 15.0f);
    g.setColour(getOutlineColour());
    drawFrame(g, getLocalBounds());
    g.setColour(juce::Colour(0x69181818));
    // The second, darker frame lies below the header and is inset by two pixels at the sides, so
    // the outline drawn before it stays visible.
    drawFrame(g, getLocalBounds().withTrimmedTop(HeaderHeight + 1).reduced(2, 0).withTrimmedBottom(2));
}

// Lays the state over the finished children in a fixed order: the frozen cover, the selection
// frame, the copy icon and last the error message, which therefore stays readable above the
// others.
void NodeComponent::paintOverChildren(juce::Graphics& g)
{
    auto* n = node.get();
    auto* network = getNetwork();

    if (n == nullptr || network == nullptr)
        return;

    if (isRoot() && network->isFrozen())
    {
        auto area = getLocalBounds().reduced(1).withTrimmedTop(HeaderHeight).toFloat();

        // Leaves the strip with the open parameters uncovered, so they stay visible while the
        // network is frozen.
        if (header.parameterButton.getToggleState())
            area.removeFromTop(106.0f);

        const bool matches = node_component_cpp::compiledNodeMatches(*network);
        g.setColour(juce::Colour(matches ? 0xee171717 : 0xee221111));
        g.fillRect(area);

        if (!matches)
        {
            g.setColour(juce::Colours::white);
            g.setFont(NodeBase::getEditorFont(14.0f));
            g.drawText("The compiled node doesn't match the interpreted network. Recompile this node in order to "
                       "ensure consistent behaviour",
                       area, juce::Justification::centred, true);
        }

        // The icon's side is limited by the width, the height and 200 pixels. A node of 300 by 150
        // gets 150, one of 600 by 500 gets 200.
        const auto s = (float)juce::jmin(getHeight(), juce::jmin(getWidth(), 200));
        auto icon = NodeComponentFactory::createShape(NodeComponentFactory::Shape::Freeze);
        const auto iconArea = area.withSizeKeepingCentre(s, s);
        icon.scaleToFit(iconArea.getX(), iconArea.getY(), s, s, true);
        g.setColour(juce::Colours::white.withAlpha(0.1f));
        g.fillPath(icon);
        g.strokePath(icon, juce::PathStrokeType(4.0f));
        // The label is at most 24 pixels high and its lower edge lies 40 below the icon, so at
        // full height it spans 16 to 40 pixels under it.
        const auto b = juce::jmin(s, 24.0f);
        g.setColour(juce::Colours::white.withAlpha(0.5f));
        g.drawText("Using the project DLL node",
                   juce::Rectangle<float>(iconArea.getX(), iconArea.getBottom() + 40.0f - b, s, b),
                   juce::Justification::centred);
    }

    if (isSelected())
    {
        g.setColour(juce::Colour(0xff90ffb1));
        runa::PixelAlignedGraphics(g, *this).drawOnePixelRect(getLocalBounds().toFloat());
    }

    if (isDraggedInCopyMode())
    {
        auto icon = NodeComponentFactory::createShape(NodeComponentFactory::Shape::NewNode);
        const auto r = getLocalBounds().toFloat().withSizeKeepingCentre(32.0f, 32.0f);
        icon.scaleToFit(r.getX(), r.getY(), r.getWidth(), r.getHeight(), true);
        g.setColour(juce::Colours::white.withAlpha(0.6f));
        g.fillPath(icon);
    }

    const auto message = network->getErrorHandler().getErrorMessageForNode(n);

    if (message.isNotEmpty())
    {
        g.setColour(juce::Colour(0xaa683333));
        g.drawRect(getLocalBounds().reduced(1), 1);
        g.fillRect(getLocalBounds().withTrimmedTop(HeaderHeight).reduced(1));
        runa::MarkdownRenderer r(message);
        const auto area = getLocalBounds().withTrimmedTop(HeaderHeight).reduced(20).toFloat();
        r.getHeightForWidth((float)getWidth() - 20.0f);
        r.draw(g, area);
    }
}

bool NodeComponent::keyPressed(const juce::KeyPress& k)
{
    if (k == juce::KeyPress::F2Key)
    {
        header.setShowRenameLabel(true);
        return true;
    }

    return false;
}

// Several calls before the message loop runs lead to one check, which uses the specs stored last.
// The values are therefore stored before the pending test.
void NodeComponent::setSpecsToCheck(const PrepareSpecs& expected, const PrepareSpecs& actual)
{
    expectedSpecs = expected;
    actualSpecs = actual;

    if (specCheckPending)
        return;

    specCheckPending = true;
    juce::MessageManager::callAsync(
        [safe = juce::Component::SafePointer<NodeComponent>(this)]
        {
            // The flag is tested again because a direct call of checkSpecs() may have done the
            // work and cleared it in the meantime.
            if (safe != nullptr && safe->specCheckPending)
                safe->checkSpecs();
        });
}

void NodeComponent::checkSpecs()
{
    auto* n = node.get();
    auto* network = getNetwork();

    if (n != nullptr && network != nullptr)
    {
        auto& errors = network->getErrorHandler();
        // The node's earlier error goes first, so specs that now agree leave the node without one.
        errors.removeError(n);

        // Specs with zero in all three fields have not been filled in yet, and comparing against
        // them would report an error that does not exist.
        const auto isSet = [](const PrepareSpecs& ps)
        { return ps.numChannels > 0 || ps.sampleRate > 0.0 || ps.blockSize > 0; };

        // With 2 channels at 44100 expected and 1 channel at 48000 found, the node reports the
        // channel mismatch of 2 and 1; the sample rate comes up after that is solved.
        if (isSet(expectedSpecs) && isSet(actualSpecs))
        {
            // one error per node: the first mismatch counts
            if (expectedSpecs.numChannels != actualSpecs.numChannels)
                errors.addError(n, Error(Error::ChannelMismatch, expectedSpecs.numChannels, actualSpecs.numChannels));
            else if (expectedSpecs.sampleRate != actualSpecs.sampleRate)
                errors.addError(
                    n, Error(Error::SampleRateMismatch, (int)expectedSpecs.sampleRate, (int)actualSpecs.sampleRate));
            else if (expectedSpecs.blockSize != actualSpecs.blockSize)
                errors.addError(n, Error(Error::BlockSizeMismatch, expectedSpecs.blockSize, actualSpecs.blockSize));
        }
    }

    // Cleared even when the node or network is gone, as a flag left set would keep
    // setSpecsToCheck() from posting another check.
    specCheckPending = false;
}

void NodeComponent::resized()
{
    auto b = getLocalBounds();
    // The header takes the top strip and the bar, if there is one, a second strip of equal height
    // below it.
    header.setBounds(b.removeFromTop(HeaderHeight));

    if (embeddedNetworkBar != nullptr)
        embeddedNetworkBar->setBounds(b.removeFromTop(HeaderHeight));
}

//==============================================================================

DeactivatedComponent::DeactivatedComponent(NodeBase* n) : NodeComponent(n)
{
    // Disabling the header also disables the buttons inside it, so the node can be seen but not
    // operated from there.
    header.setEnabled(false);
    setOpaque(true);
}

void DeactivatedComponent::paint(juce::Graphics& g)
{
    // Replaces the base drawing with flat grey, without outline colour or shadow. The fill covers
    // the full bounds, as an opaque component has to.
    g.fillAll(juce::Colour(0xff555555));
    g.setColour(juce::Colour(0xff888888));
    g.drawRect(getLocalBounds(), 1);
}

} // namespace weavenet

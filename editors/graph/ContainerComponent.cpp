/*
 * Shows a container node in the graph: a parameter strip below the header, the components of its
 * children, and a striped background with signal arrows, help boxes and drop markers. Value tree
 * changes drive it: Updater merges them into one pending repaint or rebuild, while
 * ParameterComponent listens to the parameter list and renews its knobs. In a drag,
 * removeDraggedNode() leaves a placeholder, setDropTarget() keeps the target index in
 * insertPosition, and insertDraggedNode() uses it up. Actions that may replace this component are
 * posted to the message loop. Lasso selection works in the coordinates of the whole graph.
 */
#include "editors/graph/ContainerComponent.h"

#include "editors/graph/CloneOptionComponent.h"
#include "editors/graph/DspNetworkGraph.h"
#include "editors/graph/FixBlockXComponent.h"
#include "editors/graph/MacroParameterSlider.h"
#include "frontend/MainController.h"
#include "resources/dialogs/DialogUtilities.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "weavenet/containers/CloneNode.h"
#include "weavenet/containers/DynamicBlockSizeNode.h"
#include "weavenet/containers/NodeContainer.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/PropertyIds.h"

#include <cmath>

namespace weavenet
{

NodeDropTarget::~NodeDropTarget() = default;

//==============================================================================

ContainerComponent::Updater::Updater(ContainerComponent& p, juce::ValueTree t, runa::PooledUIUpdater* u)
    : parent(p), tree(t), pooled(u != nullptr)
{
    // With a shared updater, changes go out through postChangeMessage() and this object listens to
    // itself; without one, triggerAsyncUpdate() delivers them.
    if (pooled)
    {
        setUpdater(u);
        addListener(this);
    }

    // ValueTree listeners belong to the handle they were added to, so the member handle is used
    // both here and in the destructor.
    tree.addListener(this);
}

ContainerComponent::Updater::~Updater()
{
    // Leaves the tree first, so that no change can queue another update after the pending one is
    // cancelled.
    tree.removeListener(this);
    removeListener(this);
    setUpdater(nullptr);
    cancelPendingUpdate();
}

// Ranks the pending work: 0 is nothing, 1 a repaint, 2 a rebuild. The maximum keeps a stronger
// request alive: a fold followed by a bypass stays at 2. A bypass anywhere below the container
// repaints it, but fold and parameter visibility count only for the container's own tree.
void ContainerComponent::Updater::valueTreePropertyChanged(juce::ValueTree& t, const juce::Identifier& id)
{
    // a child's fold only moves it: the canvas lays the tree out again and
    // keeps the components
    if (id == PropertyIds::Bypassed)
        pendingChange = juce::jmax(pendingChange, 1);
    else if ((id == PropertyIds::Folded || id == PropertyIds::ShowParameters) && t == tree)
        pendingChange = 2;
    else
        return;

    if (pooled)
        postChangeMessage();
    else
        triggerAsyncUpdate();
}

void ContainerComponent::Updater::handleAsyncUpdate()
{
    // Reset before acting, so a change made during the rebuild is queued as new work instead of
    // being wiped out afterwards.
    const auto change = pendingChange;
    pendingChange = 0;

    if (change == 2)
        parent.rebuildChildren();
    else if (change == 1)
        parent.repaint();
}

//==============================================================================

juce::Path ContainerComponent::MacroToolbar::Factory::createPath(const juce::String& name)
{
    // Both icons are drawn in a 10 x 10 box. The plus, for example, crosses two bars 2 units
    // thick, each running from 4 to 6 on its short side.
    juce::Path p;

    if (name == "add")
    {
        p.addRectangle(4.0f, 0.0f, 2.0f, 10.0f);
        p.addRectangle(0.0f, 4.0f, 10.0f, 2.0f);
    }
    else if (name == "drag")
    {
        p.addEllipse(0.0f, 0.0f, 4.0f, 4.0f);
        p.addEllipse(6.0f, 6.0f, 4.0f, 4.0f);
        p.addRectangle(2.0f, 4.5f, 6.0f, 1.0f);
    }
    else
    {
        // Unknown names leave here with an empty path, without reaching addId().
        return p;
    }

    addId(name);
    return p;
}

ContainerComponent::MacroToolbar::MacroToolbar() : dragButton("drag", this, factory), addButton("add", this, factory)
{
    dragButton.setTooltip("Edit parameters");
    dragButton.setToggleModeWithColourChange(true);
    addButton.setTooltip("Create a new parameter");
    addAndMakeVisible(dragButton);
    addAndMakeVisible(addButton);
    setSize(Width, 40);
}

// Hides the buttons but keeps the toolbar's width, so the knobs start at the same place either
// way.
void ContainerComponent::MacroToolbar::setFixedParameters(bool isFixed)
{
    fixedParameters = isFixed;
    dragButton.setVisible(!isFixed);
    addButton.setVisible(!isFixed);
}

void ContainerComponent::MacroToolbar::resized()
{
    // Cells are square, as wide as the toolbar or a third of its height, whichever is less. The
    // inset is at most half a cell: a 30-pixel cell leaves a 20-pixel button, an 8-pixel one
    // leaves nothing rather than a negative size.
    const auto w = juce::jmin(getWidth(), getHeight() / 3);
    const auto inset = [](juce::Rectangle<int> cell)
    { return cell.reduced(juce::jmin(5, cell.getWidth() / 2), juce::jmin(5, cell.getHeight() / 2)); };
    addButton.setBounds(inset({0, 0, w, w}));
    dragButton.setBounds(inset({0, w, w, w}));
}

void ContainerComponent::MacroToolbar::addParameter()
{
    auto* pc = findParentComponentOfClass<ParameterComponent>();

    if (pc == nullptr)
        return;

    auto name = runa::askForUniqueName("Parameter", "Enter the parameter name");

    // Asks again until the name is unused in this container. An empty answer ends the loop and
    // cancels the whole action.
    while (name.isNotEmpty() && pc->parameterTree.getChildWithProperty(PropertyIds::ID, name).isValid())
    {
        runa::showMessageWithIcon("Already there",
                                  "The parameter " + name + " already exists. You need to be more creative.", 0);
        name = runa::askForUniqueName("Parameter", "Enter a new parameter name");
    }

    if (name.isEmpty())
        return;

    auto* n = pc->parent.getNode();
    auto* network = n != nullptr ? n->getRootNetwork() : nullptr;
    // The new tree is still detached, so its properties are set without undo. Only the addChild()
    // below is recorded, which makes the parameter with all its values one undo step. That call
    // also reaches the strip's listener, which creates the knob.
    juce::ValueTree p(PropertyIds::Parameter);
    p.setProperty(PropertyIds::ID, name, nullptr);
    p.setProperty(PropertyIds::MinValue, 0.0, nullptr);
    p.setProperty(PropertyIds::MaxValue, 1.0, nullptr);
    p.setProperty(PropertyIds::Value, 0.0, nullptr);
    pc->parameterTree.addChild(p, -1, network != nullptr ? network->getUndoManager() : nullptr);
}

void ContainerComponent::MacroToolbar::buttonClicked(juce::Button* b)
{
    if (b == &addButton)
    {
        addParameter();
        return;
    }

    // Only macro sliders have an edit mode; the cast passes over other knobs.
    if (auto* pc = findParentComponentOfClass<ParameterComponent>())
        for (auto* k : pc->knobs)
            if (auto* m = dynamic_cast<MacroParameterSlider*>(k))
                m->setEditEnabled(dragButton.getToggleState());
}

//==============================================================================

ContainerComponent::ParameterComponent::ParameterComponent(ContainerComponent& p) : parent(p)
{
    if (auto* n = parent.getNode())
    {
        parameterTree = n->getParameterTree();
        parameterTree.addListener(this);

        // getLeftComponentWidth() repeats this choice with the same order of tests, so another
        // kind of left component has to be added in both places.
        if (dynamic_cast<CloneNode*>(n) != nullptr)
            leftComponent = std::make_unique<CloneOptionComponent>(n);
        else if (dynamic_cast<FixedBlockXNode*>(n) != nullptr)
            leftComponent = std::make_unique<FixBlockXComponent>(n);
        else
        {
            auto toolbar = std::make_unique<MacroToolbar>();
            toolbar->setFixedParameters(hasFixedParameters());
            leftComponent = std::move(toolbar);
        }

        addAndMakeVisible(*leftComponent);
    }

    // The size is set before the knobs are created, because resized() returns early on empty
    // bounds and would leave them without a position.
    setSize(500, ParameterHeight);
    rebuild();
}

ContainerComponent::ParameterComponent::~ParameterComponent()
{
    parameterTree.removeListener(this);
    cancelPendingUpdate();
    knobs.clear();
}

// Gives the width from the node alone, so a layout can be computed without creating the strip.
int ContainerComponent::ParameterComponent::getLeftComponentWidth(const NodeBase& container)
{
    if (dynamic_cast<const CloneNode*>(&container) != nullptr)
        return CloneOptionComponent::Width;

    if (dynamic_cast<const FixedBlockXNode*>(&container) != nullptr)
        return FixBlockXComponent::Width;

    return MacroToolbar::Width;
}

bool ContainerComponent::ParameterComponent::hasFixedParameters() const
{
    auto* c = dynamic_cast<NodeContainer*>(parent.getNode());
    return c != nullptr && c->hasFixedParameters();
}

// A fixed parameter list keeps its knobs whatever happens in the tree. Otherwise the rebuild is
// deferred, and several changes in a row end in a single one.
void ContainerComponent::ParameterComponent::childrenChanged(const juce::ValueTree& p)
{
    // connections come and go without changing the knobs
    if (hasFixedParameters() || p.hasType(PropertyIds::Connections))
        return;

    triggerAsyncUpdate();
}

void ContainerComponent::ParameterComponent::valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier& id)
{
    if (id == PropertyIds::ID)
        rebuild();
}

void ContainerComponent::ParameterComponent::handleAsyncUpdate()
{
    rebuild();
}

// Each knob is tied to its parameter by index, so an added or removed parameter needs new knobs,
// not just a new layout. When the node is gone the strip stays empty.
void ContainerComponent::ParameterComponent::rebuild()
{
    knobs.clear();

    if (auto* n = parent.getNode())
    {
        const bool fixed = hasFixedParameters();

        for (int i = 0; i < n->getNumParameters(); ++i)
        {
            // Both branches are cast to the base class because the conditional operator needs a
            // common type.
            juce::Component* k = fixed ? static_cast<juce::Component*>(new ParameterSlider(n, i))
                                       : static_cast<juce::Component*>(new MacroParameterSlider(n, i));
            addAndMakeVisible(knobs.add(k));
        }
    }

    resized();
    repaint();
}

void ContainerComponent::ParameterComponent::paint(juce::Graphics& g)
{
    auto b = getLocalBounds().toFloat();
    // The panel starts 10 pixels down and the content 15, which leaves a 5-pixel margin above the
    // knobs.
    b.removeFromTop(juce::jmin(b.getHeight(), 10.0f));
    g.setColour(juce::Colours::black.withAlpha(0.1f));
    g.fillRoundedRectangle(b, 10.0f);

    if (knobs.isEmpty())
    {
        g.setColour(juce::Colours::white.withAlpha(0.3f));
        g.setFont(NodeBase::getEditorFont(14.0f));
        g.drawText("No parameters", getLocalBounds(), juce::Justification::centred);
    }
}

void ContainerComponent::ParameterComponent::resized()
{
    auto b = getLocalBounds();

    if (b.isEmpty())
        return;

    b.removeFromTop(juce::jmin(b.getHeight(), 15));

    if (leftComponent != nullptr)
    {
        // The jmin calls here and below keep each piece inside the space that is left. In a strip
        // 500 wide with clone options of 24, 476 remain: four knobs get 100, the fifth 76 and a
        // sixth 0.
        auto area = b.removeFromLeft(juce::jmin(leftComponent->getWidth(), b.getWidth()));

        // the clone and block-size options keep their own height
        if (dynamic_cast<MacroToolbar*>(leftComponent.get()) == nullptr)
            area = area.withHeight(juce::jmin(leftComponent->getHeight(), area.getHeight()));

        leftComponent->setBounds(area);
    }

    for (auto* k : knobs)
        k->setBounds(b.removeFromLeft(juce::jmin(100, b.getWidth())));
}

//==============================================================================

ContainerComponent::ContainerComponent(NodeBase* n)
    : NodeComponent(n), SimpleTimer(NodeComponent::getUIUpdater(n)),
      workspaceButton("workspace", &workspaceListener, factory),
      updater(*this, n->getValueTree(), NodeComponent::getUIUpdater(n))
{
    // the arrows move only while the signal display is on
    if (auto* network = getNetwork(); network != nullptr && network->isSignalDisplayEnabled())
        start();

    parameterComponent = std::make_unique<ParameterComponent>(*this);
    addChildComponent(lasso);

    addAndMakeVisible(workspaceButton);
    workspaceButton.setTooltip("Show this container as root");

    // Only serial nodes have an orientation. Sharing the property's value source means that an
    // edit or an undo elsewhere arrives in valueChanged().
    if (dynamic_cast<SerialNode*>(n) != nullptr)
    {
        verticalValue.referTo(n->getNodePropertyAsValue(PropertyIds::IsVertical));
        verticalValue.addListener(this);
    }

    addAndMakeVisible(*parameterComponent);
    setOpaque(true);
    // During construction the resized() call inside resolves to this class's version, so the
    // layout of a derived class does not run yet.
    rebuildChildren();
}

ContainerComponent::~ContainerComponent()
{
    verticalValue.removeListener(this);
    stop();
    lasso.endLasso();
    // Deletes the children while this component is still complete, rather than during the
    // destruction of its members.
    childNodeComponents.clear();
}

NodeContainer* ContainerComponent::getContainer() const
{
    return dynamic_cast<NodeContainer*>(node.get());
}

void ContainerComponent::WorkspaceListener::buttonClicked(juce::Button*)
{
    // The call is posted because a new root can replace this component, including the button whose
    // click is still being handled. F3 takes the same route.
    juce::Component::SafePointer<ContainerComponent> safe(&parent);

    juce::MessageManager::callAsync(
        [safe]
        {
            if (safe != nullptr)
                if (auto* g = safe->findGraph())
                    g->setCurrentRootNode(safe->getNode(), true, true);
        });
}

void ContainerComponent::rebuildChildren()
{
    // The listeners have to go while the child components exist, as these are the way to the
    // nodes. A child whose node is already gone is skipped.
    for (auto* c : childNodeComponents)
        if (auto* cn = c->getNode())
            cn->getHelpManager().removeHelpListener(this);

    duplicateDisplay.reset();
    childNodeComponents.clear();

    auto* c = getContainer();

    if (c != nullptr && !isFolded())
    {
        auto* clone = dynamic_cast<CloneNode*>(node.get());
        int index = 0, hidden = 0;

        for (auto* child : c->getNodeList())
        {
            // The index advances for hidden clones too, so it is the position in the node list: of
            // four clones with the first two displayed, indices 2 and 3 are skipped and hidden
            // ends at 2. For other containers the test stops at the null pointer.
            if (clone != nullptr && !clone->isCloneDisplayed(index++))
            {
                ++hidden;
                continue;
            }

            // The unique_ptr deletes a component that is not a NodeComponent. After the cast
            // succeeds, release() hands ownership over to childNodeComponents.
            std::unique_ptr<juce::Component> comp(child->createComponent());
            auto* nc = dynamic_cast<NodeComponent*>(comp.get());

            if (nc == nullptr)
                continue;

            comp.release();
            child->getHelpManager().addHelpListener(this);
            child->getHelpManager().addHelpButton(this);
            addAndMakeVisible(nc);
            childNodeComponents.add(nc);
        }

        // The range display also appears with nothing hidden, if clones are switched to hidden and
        // a range is stored. Otherwise a range that covers all clones would leave no place to edit
        // it.
        const bool show = hidden > 0 || (!static_cast<bool>(dataReference[PropertyIds::ShowClones]) &&
                                         dataReference.hasProperty(PropertyIds::DisplayedClones) && clone != nullptr);

        if (show)
        {
            duplicateDisplay = std::make_unique<DuplicateComponent>(node.get(), hidden);
            duplicateDisplay->setTooltip("Click to edit range of displayed clones");
            duplicateDisplay->setRepaintsOnMouseActivity(true);
            addAndMakeVisible(*duplicateDisplay);
        }
    }

    resized();
    repaint();
}

// With an empty ruler, drawHelpAndMarkers() still tints the container but marks no position.
juce::Rectangle<int> ContainerComponent::getInsertRuler(int) const
{
    return {};
}

void ContainerComponent::setDropTarget(juce::Point<int> position)
{
    // The origin stands for "no target", so a caller can clear the marker through the same method.
    if (position.isOrigin())
    {
        clearDropTarget();
        return;
    }

    const auto p = getInsertPosition(position);

    // Repaints only when the index changes, because a drag reports many positions within the same
    // gap.
    if (p != insertPosition)
    {
        insertPosition = p;
        repaint();
    }
}

void ContainerComponent::removeDraggedNode(NodeComponent* nc)
{
    // The index is taken before anything moves, so that the placeholder lands in the same slot and
    // positions computed during the drag still match the children.
    const auto index = childNodeComponents.indexOf(nc);
    removeChildComponent(nc);

    auto* placeholder = new DeactivatedComponent(nc->getNode());
    addAndMakeVisible(placeholder);

    if (index >= 0)
    {
        // The false keeps the component alive: it leaves the array undeleted, as the drag goes on
        // with it.
        childNodeComponents.removeObject(nc, false);
        childNodeComponents.insert(index, placeholder);
    }
    else
        childNodeComponents.add(placeholder);

    resized();
    repaint();
}

void ContainerComponent::insertDraggedNode(NodeComponent* nc, bool copyNode)
{
    // Removing the placeholder moves later children up by one. Dragging B of A, B, C, D to
    // position 3 removes index 1, so the target becomes 2 and the result is A, C, B, D. A copy
    // keeps the position, because the original stays where it is. A position of -1 is never
    // changed.
    for (int i = 0; i < childNodeComponents.size(); ++i)
    {
        if (dynamic_cast<DeactivatedComponent*>(childNodeComponents[i]) != nullptr)
        {
            childNodeComponents.remove(i);

            if (!copyNode && i < insertPosition)
                --insertPosition;

            break;
        }
    }

    auto* network = getNetwork();
    auto* dragged = nc != nullptr ? nc->getNode() : nullptr;

    if (insertPosition == -1 || network == nullptr || dragged == nullptr || getContainer() == nullptr)
        return;

    const auto index = insertPosition;
    // Cleared before the tree is edited, because that edit notifies listeners at once and a
    // repaint must not find an old marker.
    insertPosition = -1;

    if (copyNode)
    {
        // The copy gets IDs of its own, and its nodes are created for this container's polyphony
        // before the tree is inserted. Only the insertion goes through the undo manager.
        juce::Array<DspNetwork::IdChange> changes;
        auto copy = network->copyTreeWithUniqueIds(dragged->getValueTree(), changes, true);
        network->createFromValueTree(getContainer()->isPolyphonicContainer(), copy, true);
        getContainer()->getNodeTree().addChild(copy, index, network->getUndoManager());
    }
    else
    {
        dragged->setParent(node->getId(), index);
    }
}

void ContainerComponent::clearDropTarget()
{
    if (insertPosition != -1)
    {
        insertPosition = -1;
        repaint();
    }

    // Goes down into nested containers even if this one had no marker, since the target may have
    // been set in any of them.
    for (auto* c : childNodeComponents)
        if (auto* cc = dynamic_cast<ContainerComponent*>(c))
            cc->clearDropTarget();
}

void ContainerComponent::helpChanged(float, float)
{
    // The boxes sit beside or below the nodes, so a new help size affects the layout of the graph
    // and not just this component.
    if (auto* g = findGraph())
        g->resizeNodes();

    repaint();
}

void ContainerComponent::valueChanged(juce::Value&)
{
    // The call holds the graph and not this component, because rebuildNodes() can delete the
    // latter. If the graph closes first, nothing happens.
    juce::Component::SafePointer<DspNetworkGraph> g(findGraph());

    juce::MessageManager::callAsync(
        [g]
        {
            if (g != nullptr)
                g->rebuildNodes();
        });
}

// Searches the whole graph, not just this container, because the area is in graph coordinates. The
// root and the container where the lasso began are left out, though their children can be hit.
void ContainerComponent::findLassoItemsInArea(juce::Array<juce::WeakReference<NodeBase>>& items,
                                              const juce::Rectangle<int>& area)
{
    auto* g = findGraph();

    if (g == nullptr)
        return;

    auto* rootNode = getNetwork() != nullptr ? getNetwork()->getRootNode() : nullptr;

    std::function<void(juce::Component*)> search = [&](juce::Component* parent)
    {
        for (auto* c : parent->getChildren())
        {
            if (auto* nc = dynamic_cast<NodeComponent*>(c); nc != nullptr && nc != this && nc->getNode() != rootNode)
            {
                if (g->getLocalArea(nc->getParentComponent(), nc->getBounds()).intersects(area))
                {
                    bool taken = false;

                    // Starts at the node itself and climbs its parents. Containers are tested
                    // before their content, so when the lasso touches a container and a node
                    // inside it, only the container is taken and nothing is selected twice through
                    // its parent.
                    for (auto* p = nc->getNode(); p != nullptr && !taken; p = p->getParentNode())
                        taken = items.contains(juce::WeakReference<NodeBase>(p));

                    if (!taken)
                        items.addIfNotAlreadyThere(juce::WeakReference<NodeBase>(nc->getNode()));
                }
            }

            search(c);
        }
    };

    search(g);
}

juce::SelectedItemSet<juce::WeakReference<NodeBase>>& ContainerComponent::getLassoSelection()
{
    // The lasso edits the network's own selection directly, so the network has to exist for as
    // long as a lasso runs.
    return getNetwork()->getSelection();
}

void ContainerComponent::mouseMove(const juce::MouseEvent& e)
{
    // The crosshair announces that a press with shift held starts a lasso.
    setMouseCursor(e.mods.isShiftDown() ? juce::MouseCursor::CrosshairCursor : juce::MouseCursor::NormalCursor);
    mouseEnter(e);
}

void ContainerComponent::mouseEnter(const juce::MouseEvent& e)
{
    addPosition = getInsertPosition(e.getPosition());
    repaint();
}

void ContainerComponent::mouseExit(const juce::MouseEvent&)
{
    // -1 means the mouse is not over an insert position, which switches off the hover marker.
    addPosition = -1;
    repaint();
}

void ContainerComponent::mouseDown(const juce::MouseEvent& e)
{
    auto* g = findGraph();

    if (g == nullptr)
        return;

    if (e.mods.isShiftDown())
    {
        // Holding command as well keeps the old selection, so the lasso adds to it.
        if (!e.mods.isCommandDown())
            getNetwork()->getSelection().deselectAll();

        // The lasso moves into the graph so that it can extend beyond this container. Its events
        // are converted to match, which findLassoItemsInArea() relies on.
        g->addAndMakeVisible(lasso);
        lasso.beginLasso(e.getEventRelativeTo(g), this);
        return;
    }

    DspNetworkGraph::Actions::showKeyboardPopup(*g);
}

void ContainerComponent::mouseDrag(const juce::MouseEvent& e)
{
    // Visibility doubles as the sign of a running lasso: it is added hidden in the constructor,
    // shown by mouseDown() and hidden again by endLasso().
    if (lasso.isVisible())
        if (auto* g = findGraph())
            lasso.dragLasso(e.getEventRelativeTo(g));
}

void ContainerComponent::mouseUp(const juce::MouseEvent&)
{
    if (lasso.isVisible())
    {
        lasso.endLasso();

        if (auto* p = lasso.getParentComponent())
            p->removeChildComponent(&lasso);
    }
}

bool ContainerComponent::keyPressed(const juce::KeyPress& k)
{
    if (k == juce::KeyPress::F2Key)
    {
        header.setShowRenameLabel(true);
        return true;
    }

    if (k == juce::KeyPress::F3Key)
    {
        workspaceListener.buttonClicked(&workspaceButton);
        return true;
    }

    return false;
}

void ContainerComponent::resized()
{
    NodeComponent::resized();

    // The parameter strip takes precedence; extraComponent fills its place only in a container
    // without one.
    juce::Component* strip = parameterComponent.get();

    if (strip == nullptr)
        strip = extraComponent.get();

    const bool showParameters = static_cast<bool>(dataReference[PropertyIds::ShowParameters]);

    if (strip != nullptr)
    {
        strip->setVisible(showParameters);
        auto area =
            getLocalBounds().withTrimmedLeft(10).withWidth(juce::jmax(0, getWidth() - 20)).withTrimmedTop(HeaderHeight);
        // The strip keeps its own height and a margin of 10 on both sides, so a container 400 wide
        // gives it 380. It is placed before the workspace button, which takes its position from
        // the strip's bottom edge.
        strip->setBounds(area.getX(), area.getY(), area.getWidth(), strip->getHeight());
    }

    workspaceButton.setVisible(!isRoot());

    if (strip != nullptr && showParameters)
        workspaceButton.setBounds(strip->getX(), strip->getBottom() + 10, 16, 16);
    else
        workspaceButton.setBounds(10, HeaderHeight + 10, 16, 16);
}

juce::Colour ContainerComponent::getOutlineColour() const
{
    // A transparent node colour counts as none and falls back to the base class.
    if (auto* n = node.get(); n != nullptr && !n->getColour().isTransparent())
        return n->getColour();

    return NodeComponent::getOutlineColour();
}

float ContainerComponent::getChannelOffset(int channel, float scale) const
{
    const auto numChannels = node != nullptr ? node->getNumChannelsToDisplay() : 0;
    const auto raw = (float)(int)((float)(channel * 24 - numChannels * 12 + 12) * scale);
    return raw + std::floor((float)getWidth() / 2.0f) - (float)getWidth() * 0.5f;
}

// Index -1 stands for this container, others for a displayed child, so hidden clones do not count.
// A result of 0 makes addSignalArrows() draw nothing.
float ContainerComponent::getSignalThickness(int childIndex, int channel, bool output) const
{
    auto* network = getNetwork();

    if (network == nullptr || !network->isSignalDisplayEnabled())
        return 0.0f;

    NodeBase* n = nullptr;

    if (childIndex == -1)
        n = node.get();
    else if (juce::isPositiveAndBelow(childIndex, childNodeComponents.size()))
        n = childNodeComponents[childIndex]->getNode();

    if (n == nullptr)
        return 0.0f;

    auto level = juce::jlimit(0.0f, 1.0f, n->getLevelValue(channel, output ? 1 : 0));

    // Lifts audible levels into the range from 0.25 to 1 so that quiet signals remain visible: 0.5
    // becomes 0.625. Smaller levels stay practically invisible.
    if (level >= 0.001f)
        level = level * 0.75f + 0.25f;

    return level * getSignalLineWidth();
}

juce::Rectangle<int> ContainerComponent::getHelpSize(NodeBase* child)
{
    if (child == nullptr)
        return {};

    return child->getHelpManager().getHelpSize().toNearestInt();
}

void ContainerComponent::addArrows(juce::Path& p, juce::Line<float> segment, float t) const
{
    // Uses the time stored by drawBackground(), so arrows added in one paint share a phase and
    // move together.
    addSignalArrows(p, segment, signalTime, t);
}

void ContainerComponent::addSignalArrows(juce::Path& p, juce::Line<float> segment, float phase, float width)
{
    if (width <= 0.0f)
        return;

    const auto l = segment.getLength();

    // halves round to the even neighbour
    const int n = juce::jmax(1, (int)std::nearbyint(l / 12.0f));
    // The spacing is stretched so that a whole number of arrows fills the segment, with at least
    // one. A length of 36 gives three arrows 12 apart; 30 gives 2.5, rounded to two, 15 apart.
    const auto spacing = l / (float)n;
    const auto half = width * 0.75f;

    for (int k = 0; k < n; ++k)
    {
        // Arrows travel 20 pixels per unit of phase and re-enter at the start. On a length of 30
        // at phase 1, the two stand at 20 and at 35 - 30 = 5. The test avoids a remainder by zero,
        // and the tip is held back at the segment's end.
        const auto u = l > 0.0f ? std::fmod((float)k * spacing + phase * 20.0f, l) : 0.0f;
        const auto tip = segment.getPointAlongLine(juce::jmin(u + half, l));
        const auto left = segment.getPointAlongLine(u - half, -half);
        const auto right = segment.getPointAlongLine(u - half, half);
        p.addTriangle(left, right, tip);
    }
}

namespace container_component_cpp
{

constexpr juce::uint32 backgroundColour = 0xff232323;

/** The colour a stripe leaves on the plain background, blended as the
    software renderer blends it. */
juce::Colour blendOverBackground(juce::Colour stripe)
{
    juce::PixelARGB p(juce::Colour(backgroundColour).getPixelARGB());
    p.blend(stripe.getPixelARGB());
    // The colour made from three components is opaque, so the fill replaces the pixels instead of
    // blending again.
    return juce::Colour(p.getRed(), p.getGreen(), p.getBlue());
}

} // namespace container_component_cpp

// Paints in two passes that share the stripe positions and colours, so no seam shows between them:
// first the plain inside with ready-mixed colours, then the border and top shading with real
// blending. The clip regions keep the passes apart.
void ContainerComponent::drawBackground(juce::Graphics& g, bool vertical)
{
    using namespace container_component_cpp;

    signalTime = (float)juce::Time::getMillisecondCounter() / 1000.0f;
    const auto b = getLocalBounds();
    const auto outline = getOutlineColour();
    int top = 0;

    if (vertical)
        if (auto* graph = findGraph())
            top = graph->getLocalPoint(this, juce::Point<int>()).y;

    // Shifts the rows with the container's height in the graph: a top of 25 gives 64 % 10 = 4, so
    // rows start at 4, 14, 24.
    const int firstRow = (top + 39) % 10;
    // Row opacity grows from 0.04 of the outline colour's alpha at the top to 0.12 at the bottom.
    // The jmax guards the division when the height is 0.
    auto rowColour = [&](int y)
    { return outline.withMultipliedAlpha(((float)y / (float)juce::jmax(1, getHeight()) + 0.5f) * 0.08f); };
    const auto half = (float)getWidth() * 0.5f;
    // Columns are faintest in the middle, at 0.035, and reach 0.105 at both sides.
    auto columnColour = [&](int x)
    { return outline.withMultipliedAlpha((std::abs((float)x - half) / juce::jmax(1.0f, half) + 0.5f) * 0.07f); };

    // Inside the outline and below the top shading every pixel is the
    // background or one stripe over it: fill those with their final colours
    // once instead of blending each stripe over a filled background.
    const auto plain = b.withTrimmedLeft(2).withTrimmedRight(1).withTrimmedBottom(1).withTrimmedTop(vertical ? 50 : 15);

    if (!plain.isEmpty())
    {
        juce::Graphics::ScopedSaveState s(g);

        if (g.reduceClipRegion(plain))
        {
            // Shows through the one-pixel gaps between stripes, which are 9 wide and repeat every
            // 10.
            g.setColour(juce::Colour(backgroundColour));
            g.fillRect(plain);

            if (vertical)
            {
                // Rows that end above the plain area are skipped; one that straddles its top edge
                // is cut by the clip region.
                for (int y = firstRow; y < plain.getBottom(); y += 10)
                    if (y + 9 > plain.getY())
                    {
                        g.setColour(blendOverBackground(rowColour(y)));
                        g.fillRect(plain.getX(), y, plain.getWidth(), 9);
                    }
            }
            else
            {
                for (int x = 2; x < plain.getRight(); x += 10)
                {
                    g.setColour(blendOverBackground(columnColour(x)));
                    g.fillRect(x, plain.getY(), 9, plain.getHeight());
                }
            }
        }
    }

    // From here only what the first pass left is drawn. If a repaint touches nothing but the
    // inside, the clip is now empty and the rest is skipped.
    juce::Graphics::ScopedSaveState s(g);

    if (!plain.isEmpty())
        g.excludeClipRegion(plain);

    if (g.isClipEmpty())
        return;

    g.fillAll(juce::Colour(backgroundColour));

    if (vertical)
    {
        // The shading ends at 50 pixels, or at 15 in the other branch. These heights must agree
        // with the top trim of the plain area, or part of the shading would fall into the region
        // excluded here.
        g.setGradientFill(juce::ColourGradient(juce::Colour(0x22000000), 0.0f, 24.0f, juce::Colours::transparentBlack,
                                               0.0f, 50.0f, false));
        g.fillRect(b.withHeight(juce::jmin(getHeight(), 50)));
    }
    else
        drawTopShadow(g, b.toFloat(), 0.1f, 15.0f);

    g.setColour(outline);
    drawFrame(g, b);

    if (vertical)
    {
        // The stripes come after the shading and the outline so that they tint both. The loop runs
        // past the edge, where the surplus is clipped.
        for (int y = firstRow; y < getHeight() + 10; y += 10)
        {
            g.setColour(rowColour(y));
            g.fillRect(2, y, getWidth() - 2, 9);
        }
    }
    else
    {
        for (int x = 2; x < getWidth() + 10; x += 10)
        {
            g.setColour(columnColour(x));
            g.fillRect(x, 2, 9, getHeight() - 2);
        }
    }
}

void ContainerComponent::drawHelpAndMarkers(juce::Graphics& g, float insertAlpha)
{
    for (auto* c : childNodeComponents)
    {
        auto* n = c->getNode();
        const auto h = getHelpSize(n);

        if (n == nullptr || h.isEmpty())
            continue;

        // Help is painted by the container, outside the child's bounds: from the child's bottom
        // left corner or, if not below, from its top right one.
        const bool below = n->getHelpManager().isBelowNode();
        const auto area = below ? juce::Rectangle<int>(c->getX(), c->getBottom(), h.getWidth(), h.getHeight())
                                : juce::Rectangle<int>(c->getRight(), c->getY(), h.getWidth(), h.getHeight());
        n->getHelpManager().render(g, area.toFloat());
    }

    // Hover and drop markers are independent, each with -1 for none. Only the drop ruler follows
    // insertAlpha; its background tint is constant.
    if (addPosition != -1)
    {
        g.fillAll(juce::Colours::white.withAlpha(0.01f));
        g.setColour(juce::Colours::white.withAlpha(0.08f));
        g.fillRoundedRectangle(getInsertRuler(addPosition).toFloat(), 2.5f);
    }

    if (insertPosition != -1)
    {
        g.setColour(juce::Colour(0xff90ffb1).withAlpha(0.05f));
        g.fillRoundedRectangle(getLocalBounds().toFloat(), 5.0f);
        g.setColour(juce::Colour(0xff90ffb1).withAlpha(insertAlpha));
        g.fillRoundedRectangle(getInsertRuler(insertPosition).toFloat(), 2.5f);
    }
}

} // namespace weavenet

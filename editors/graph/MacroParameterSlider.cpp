/*
 * Connects one container parameter to its targets and watches whether their ranges still agree.
 * Three asynchronous listeners, on the network's ranges, on the parameter's own range and on its
 * connection list, lead to checkRangeMismatch(), which shows or hides the warning button. That
 * button offers to copy the first target's range, and the delete button removes the parameter's
 * tree. The Dragger starts a drag that carries createDragDescription(), with the parent's dragging
 * flag marking the time from its start to the mouse release.
 */
#include "editors/graph/MacroParameterSlider.h"

#include "editors/graph/DspNetworkGraph.h"
#include "editors/graph/NodeComponentFactory.h"
#include "resources/dialogs/DialogUtilities.h"
#include "weavenet/hosting/ParameterRange.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/Parameter.h"
#include "weavenet/node/PropertyIds.h"
#include "weavenet/templates/NodePropertyRegistry.h"

namespace weavenet
{

namespace macro_parameter_slider_cpp
{

juce::String rangeText(const runa::ParameterRange& r)
{
    return juce::String(r.start) + " - " + juce::String(r.end) + " (step " + juce::String(r.interval) + ", skew " +
           juce::String(r.skew) + (r.inverted ? ", inverted" : "") + ")";
}

// Takes a parameter tree and climbs two levels, past the parameter list, to its node. The registry
// is asked by the type without its factory, so "core.gain" is looked up as "gain"; a path without
// a dot gives an empty type.
bool isUnscaled(const juce::ValueTree& target)
{
    auto nodeTree = target.getParent().getParent();
    const auto type = nodeTree[PropertyIds::FactoryPath].toString().fromFirstOccurrenceOf(".", false, false);
    NodePropertyRegistry::Holder registry;
    return registry->isUnscaledParameter(type, target[PropertyIds::ID].toString());
}

} // namespace macro_parameter_slider_cpp

MacroParameterSlider::Dragger::Dragger(MacroParameterSlider& p) : parent(p)
{
    icon = NodeComponentFactory::createShape(NodeComponentFactory::Shape::Goto);
    setTooltip("Drag to control other sliders");
    setRepaintsOnMouseActivity(true);
}

void MacroParameterSlider::Dragger::mouseDrag(const juce::MouseEvent&)
{
    // Repaints on every move, also after the drag has begun, so that whatever the graph draws for
    // the drag can follow the mouse.
    parent.repaintGraph();

    // mouseDrag() arrives many times in one gesture, but startDragging() must run once. The flag
    // stays set until mouseUp().
    if (parent.dragging)
        return;

    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this))
    {
        parent.dragging = true;
        const auto size = juce::roundToInt(28.0f * (float)juce::Desktop::getInstance().getGlobalScaleFactor());
        // The image is created cleared and nothing is painted into it, so no picture sticks to the
        // mouse. At a global scale of 1.5 its side is 42 pixels.
        juce::Image img(juce::Image::ARGB, juce::jmax(1, size), juce::jmax(1, size), true);
        container->startDragging(parent.createDragDescription(), this, juce::ScaledImage(img, 1.0));
    }
}

void MacroParameterSlider::Dragger::mouseUp(const juce::MouseEvent&)
{
    parent.dragging = false;
    parent.repaintGraph();
}

void MacroParameterSlider::Dragger::paint(juce::Graphics& g)
{
    // scaleToFit() changes the path it is called on, so a copy is scaled and the icon keeps its
    // original shape.
    auto p = icon;
    const auto r = getLocalBounds().reduced(2).toFloat();
    p.scaleToFit(r.getX(), r.getY(), r.getWidth(), r.getHeight(), true);
    g.setColour(isMouseButtonDown() ? juce::Colour(0xff90ffb1)
                                    : juce::Colours::white.withAlpha(isMouseOver() ? 0.5f : 0.3f));
    g.fillPath(p);
}

//==============================================================================

MacroParameterSlider::MacroParameterSlider(NodeBase* c, int index)
    : slider(c, index), warningButton("warning", this, *this), deleteButton("delete", this, *this), dragger(*this),
      container(c)
{
    // The tree must be set before the listeners below, since they bind to it. Without a container
    // or a parameter at this index it stays an invalid tree.
    if (auto* p = c != nullptr ? c->getParameterFromIndex(index) : nullptr)
        parameterTree = p->getTreeData();

    warningButton.setTooltip("Range mismatch. Click to resolve");
    deleteButton.setTooltip("Remove this parameter");
    addAndMakeVisible(slider);
    addAndMakeVisible(dragger);
    // Added hidden, like the warning button: setEditEnabled() shows this one and the range checks
    // show the other.
    addChildComponent(deleteButton);
    setWantsKeyboardFocus(true);
    addChildComponent(warningButton);

    if (auto* network = c != nullptr ? c->getRootNetwork() : nullptr)
    {
        // Covers the whole network, because a target's range can be edited anywhere. The
        // parameter's own tree is left out here, as its change concerns every target and is
        // handled by ownRangeListener.
        rangeWatcher.setCallback(network->getValueTree(),
                                 runa::ParameterRange::getRangeIds(runa::ParameterRange::NodeParameters),
                                 runa::valuetree::AsyncMode::Asynchronously,
                                 [this](juce::ValueTree& t, const juce::Identifier&)
                                 {
                                     if (t != parameterTree)
                                         checkRangeMismatch(t);
                                 });
    }

    ownRangeListener.setCallback(parameterTree, runa::ParameterRange::getRangeIds(runa::ParameterRange::NodeParameters),
                                 runa::valuetree::AsyncMode::Asynchronously,
                                 [this](const juce::Identifier&, const juce::var&) { checkAllTargets(); });
    // The connection list is created if absent, so there is a tree to listen to before the first
    // connection is made. Passing no undo manager keeps that creation out of the undo history.
    connectionsListener.setCallback(parameterTree.getOrCreateChildWithName(PropertyIds::Connections, nullptr),
                                    runa::valuetree::AsyncMode::Asynchronously,
                                    [this](juce::ValueTree&, bool) { checkAllTargets(); });

    warningButton.setTooltip("Source / Target range mismatch. Click to copy the first target range");
}

MacroParameterSlider::~MacroParameterSlider() = default;

juce::Path MacroParameterSlider::createPath(const juce::String& name)
{
    using S = NodeComponentFactory::Shape;

    if (name == "warning")
        return NodeComponentFactory::createShape(S::Warning);
    if (name == "drag")
        return NodeComponentFactory::createShape(S::Goto);
    if (name == "delete")
        return NodeComponentFactory::createShape(S::Delete);

    return {};
}

// The description names its source by node id and parameter id rather than by pointer, so it holds
// no reference to this component. The returned var shares ownership of the reference-counted
// object, and nobody has to delete it.
juce::var MacroParameterSlider::createDragDescription() const
{
    auto* o = new juce::DynamicObject();
    o->setProperty("Automated", false);
    o->setProperty("ID", container != nullptr ? container->getId() : juce::String());
    o->setProperty("ParameterId", parameterTree[PropertyIds::ID]);
    return juce::var(o);
}

void MacroParameterSlider::setEditEnabled(bool shouldBeEnabled)
{
    // Editing and turning the knob exclude each other: the knob is disabled for as long as the
    // edit mode is on.
    slider.setEnabled(!shouldBeEnabled);
    editEnabled = shouldBeEnabled;
    deleteButton.setVisible(shouldBeEnabled);

    // in edit mode the disabled knob's mouse moves reach this component
    slider.removeMouseListener(this);

    if (shouldBeEnabled)
        slider.addMouseListener(this, true);

    repaint();
}

// Compares one target's range with this parameter's and updates the warning. A tree that no
// connection points to leaves the button as it was, which matters because rangeWatcher reports
// parameters from the whole network.
void MacroParameterSlider::checkRangeMismatch(juce::ValueTree t)
{
    const auto source = runa::ParameterRange::fromValueTree(parameterTree);
    const auto connections = parameterTree.getChildWithName(PropertyIds::Connections);
    bool targeted = false, mismatch = false;

    for (const auto& c : connections)
    {
        if (macro_parameter_slider_cpp::isUnscaled(t))
            continue;

        const auto nodeTree = t.getParent().getParent();

        // Parameter ids repeat between nodes, so the node id has to match as well. A "Value"
        // parameter in another node is not taken for the target.
        if (c[PropertyIds::ParameterId].toString() == t[PropertyIds::ID].toString() &&
            c[PropertyIds::NodeId].toString() == nodeTree[PropertyIds::ID].toString())
        {
            targeted = true;
            const auto target = runa::ParameterRange::fromValueTree(t);
            // The fields are compared exactly. A source of 0 to 1 and a target of 0 to 100
            // mismatch on the end value, and a different step alone is enough too.
            mismatch =
                mismatch || !(target.start == source.start && target.end == source.end && target.skew == source.skew &&
                              target.interval == source.interval && target.inverted == source.inverted);
        }
    }

    if (targeted)
        warningButton.setVisible(mismatch);
}

void MacroParameterSlider::checkAllTargets()
{
    // With no connections left, checkRangeMismatch() would find no target and leave an old warning
    // on show, so it is hidden here.
    if (parameterTree.getChildWithName(PropertyIds::Connections).getNumChildren() == 0)
    {
        warningButton.setVisible(false);
        return;
    }

    if (container == nullptr)
        return;

    // The lambda calls itself to reach nested containers, which is why it is a std::function
    // captured by reference. It runs to its end before this method returns, so those references
    // stay valid.
    std::function<void(const juce::ValueTree&)> walk = [&](const juce::ValueTree& t)
    {
        for (const auto& child : t)
        {
            if (child.hasType(PropertyIds::Parameter))
                checkRangeMismatch(child);

            walk(child);
        }
    };

    walk(container->getValueTree().getChildWithName(PropertyIds::Nodes));
}

void MacroParameterSlider::buttonClicked(juce::Button* b)
{
    auto* network = container != nullptr ? container->getRootNetwork() : nullptr;

    if (network == nullptr)
        return;

    if (b == &deleteButton)
    {
        juce::Component::SafePointer<MacroParameterSlider> safe(this);
        auto tree = parameterTree;
        juce::WeakReference<DspNetwork> weakNetwork(network);

        // The removal waits until the click has returned, since taking the parameter out may
        // delete this component while its button is still on the call stack. The lambda holds the
        // tree and a weak network instead of this, so it works without the slider and does nothing
        // once the network is gone.
        juce::MessageManager::callAsync(
            [tree, weakNetwork]() mutable
            {
                if (auto* n = weakNetwork.get())
                    tree.getParent().removeChild(tree, n->getUndoManager());
            });
        return;
    }

    if (b == &warningButton)
    {
        // The first connection decides which range is offered; the ranges of further targets play
        // no part in the dialog.
        const auto first = parameterTree.getChildWithName(PropertyIds::Connections).getChild(0);
        auto* targetNode = network->getNodeWithId(first[PropertyIds::NodeId].toString());
        auto* target = targetNode != nullptr
                           ? targetNode->getParameterFromName(first[PropertyIds::ParameterId].toString())
                           : nullptr;

        // The connection may name a node or parameter that cannot be found, and then there is no
        // range to offer.
        if (target == nullptr)
            return;

        const auto own = runa::ParameterRange::fromValueTree(parameterTree);
        const auto other = runa::ParameterRange::fromValueTree(target->getTreeData());
        juce::String text;
        text << "Do you want to copy the range of the first target to this parameter?  \n> "
             << "Parameter Range: `" << macro_parameter_slider_cpp::rangeText(own) << "`  "
             << "First target Range: `" << macro_parameter_slider_cpp::rangeText(other) << "`  ";

        if (runa::DialogPresenter::getCurrent().askOkCancel("Range mismatch", text))
            runa::ParameterRange::storeToValueTree(parameterTree, other, network->getUndoManager());
    }
}

void MacroParameterSlider::repaintGraph()
{
    if (auto* g = findParentComponentOfClass<DspNetworkGraph>())
        g->repaint();
}

void MacroParameterSlider::mouseEnter(const juce::MouseEvent&)
{
    repaintGraph();
}

void MacroParameterSlider::mouseExit(const juce::MouseEvent&)
{
    repaintGraph();
}

void MacroParameterSlider::paintOverChildren(juce::Graphics& g)
{
    if (!editEnabled)
        return;

    const auto r = getLocalBounds().reduced(2).toFloat();
    g.setColour(juce::Colour(0xff90ffb1).withAlpha(0.05f));
    g.fillRoundedRectangle(r, 3.0f);

    if (hasKeyboardFocus(true))
    {
        g.setColour(juce::Colour(0xff90ffb1));
        g.drawRoundedRectangle(r, 3.0f, 1.0f);
    }
}

bool MacroParameterSlider::keyPressed(const juce::KeyPress& k)
{
    auto* network = container != nullptr ? container->getRootNetwork() : nullptr;

    if (k == juce::KeyPress::F11Key && network != nullptr)
    {
        // Clearing first means that nodes selected earlier do not remain beside the connected
        // ones. Connections whose node cannot be found are passed over.
        network->getSelection().deselectAll();

        for (const auto& c : parameterTree.getChildWithName(PropertyIds::Connections))
            if (auto* n = network->getNodeWithId(c[PropertyIds::NodeId].toString()))
                network->addToSelection(n, juce::ModifierKeys::commandModifier);

        return true;
    }

    if (k == juce::KeyPress::deleteKey || k == juce::KeyPress::backspaceKey)
    {
        juce::Component::SafePointer<MacroParameterSlider> safe(this);
        // Deletion is put off until the key event has returned, and the safe pointer covers the
        // component being deleted meanwhile. It then takes the same path as a click on the delete
        // button.
        juce::MessageManager::callAsync(
            [safe]
            {
                if (safe != nullptr)
                    safe->buttonClicked(&safe->deleteButton);
            });
        return true;
    }

    return false;
}

void MacroParameterSlider::resized()
{
    slider.getProperties().set("circleOffsetY", 12);
    auto b = getLocalBounds();
    // The drag handle takes the bottom strip first and the knob gets the rest. At 100 by 80 the
    // handle covers y 60 to 80, the knob is 60 high, and the two buttons overlap its upper corners
    // at x 0 and x 82.
    dragger.setBounds(b.removeFromBottom(juce::jmin(20, b.getHeight())));
    slider.setBounds(b);
    warningButton.setBounds(b.getRight() - 18, b.getY(), 18, 18);
    deleteButton.setBounds(b.getX(), b.getY(), 18, 18);
}

} // namespace weavenet

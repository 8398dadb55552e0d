/*
 * Draws and drives the two views of a local cable: the editor inside its node and the row in a
 * list of cables. The editor polls on a timer, which fills the name box once a network is there,
 * keeps its names current and swaps the two buttons. The row collects its nodes when it is made
 * and repaints when the network's cable manager announces a new value. Both hand selection to the
 * conversion functions, and the row also uses them to replace a cable by connections.
 */
#include "weavenet/routing/LocalCableEditor.h"

#include "frontend/MainController.h"
#include "resources/dialogs/DialogUtilities.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "weavenet/hosting/ParameterRange.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/NodeComponentCreator.h"
#include "weavenet/node/PropertyIds.h"
#include "weavenet/routing/GlobalRoutingNodeBase.h"
#include "weavenet/routing/LocalCableConversions.h"

namespace weavenet
{
namespace routing
{

// The updater is reached through network, script processor and main controller. It stays null when
// one of these is missing, and the editor is created all the same.
juce::Component* local_cable_base::createComponent()
{
    runa::PooledUIUpdater* updater = nullptr;

    if (auto* n = getRootNetwork())
        if (auto* sp = n->getScriptProcessor())
            if (auto* mc = sp->getMainController())
                updater = mc->getGlobalUIUpdater();

    return NodeComponentCreator::parameters(this, new editor(*this, updater));
}

juce::Rectangle<int> local_cable_base::getExtraComponentBounds() const
{
    return {0, 0, editor::Width, editor::Height + 10};
}

local_cable_base::editor::editor(local_cable_base& cable, runa::PooledUIUpdater* updater)
    : WeavenetExtraComponent<local_cable_base, NodeBase>(&cable, updater), newButton("new", nullptr, *this),
      debugButton("debug", nullptr, *this), dragger(updater)
{
    // The two buttons are added hidden because they share one spot. The resized call that follows
    // from setSize shows the one that fits the box's text.
    addAndMakeVisible(idSelector);
    addChildComponent(newButton);
    addChildComponent(debugButton);
    addAndMakeVisible(dragger);

    newButton.setTooltip("Create new local variable slot");
    debugButton.setTooltip("Show all connected local_cable nodes");
    newButton.onClick = [this]() { createNewVariable(); };
    debugButton.onClick = [this]() { showConnectedNodes(); };

    setSize(Width, Height);
    start();
}

local_cable_base::editor::~editor() = default;

juce::StringArray local_cable_base::editor::getNetworkVariableNames(const juce::ValueTree& networkTree)
{
    juce::StringArray names;

    // The function needs a name to call itself for the children. It reads each LocalId property at
    // any depth, whichever node holds it.
    std::function<void(const juce::ValueTree&)> walk = [&](const juce::ValueTree& t)
    {
        if (t.hasType(PropertyIds::Property) && t[PropertyIds::ID].toString() == PropertyIds::LocalId.toString())
            names.addIfNotAlreadyThere(t[PropertyIds::Value].toString());

        for (const auto& c : t)
            walk(c);
    };

    walk(networkTree);
    names.removeEmptyStrings();
    // Natural order counts digits as numbers, so "cable2" comes before "cable10".
    names.sortNatural();
    return names;
}

juce::Path local_cable_base::editor::createPath(const juce::String& name)
{
    addId(name);

    if (name == "new")
        return createLineIcon({{12.0f, 4.0f, 12.0f, 20.0f}, {4.0f, 12.0f, 20.0f, 12.0f}}, 2.5f);

    if (name == "debug")
    {
        // a magnifier
        juce::Path p;
        // The second ellipse is inset by 2.5 on each side (3 + 2.5 = 5.5, 13 - 5 = 8). With the
        // even-odd rule it cuts a hole, which leaves a ring for the lens.
        p.addEllipse(3.0f, 3.0f, 13.0f, 13.0f);
        p.addEllipse(5.5f, 5.5f, 8.0f, 8.0f);
        p.setUsingNonZeroWinding(false);
        p.addPath(createLineIcon({{14.5f, 14.5f, 21.0f, 21.0f}}, 3.0f));
        return p;
    }

    return {};
}

// Writes only the node property; the box and the buttons are not touched here. An empty name
// changes nothing.
void local_cable_base::editor::createNewVariable()
{
    const auto id = runa::askForUniqueName("localVariableId", "Please enter the name of the local variable");

    if (id.isEmpty())
        return;

    if (auto* c = getObject())
        c->setNodeProperty(PropertyIds::LocalId, id);
}

void local_cable_base::editor::showConnectedNodes()
{
    if (auto* c = getObject())
        if (auto* n = c->getRootNetwork())
            selectLocalCableNodes(*n, idSelector.getText());
}

void local_cable_base::editor::timerCallback()
{
    auto* node = getNode();
    auto* network = node != nullptr ? node->getRootNetwork() : nullptr;

    if (network == nullptr)
        return;

    // The box needs both node and network, so it is set up on the first tick that has them. The
    // layout runs again because the box may now show a name.
    if (!idSelector.isInitialised())
    {
        idSelector.initModes(getNetworkVariableNames(network->getValueTree()), node);
        resized();
        return;
    }

    // Walking the whole tree is costly, so ten ticks pass and the eleventh reads the names. The
    // list is refilled when the number of names differs from the number of items.
    if (++tickCount > 10)
    {
        tickCount = 0;
        const auto names = getNetworkVariableNames(network->getValueTree());

        if (names.size() != idSelector.getNumItems())
        {
            // Clearing the box also drops its text, so the text is kept and put back. No
            // notification is sent, as listeners would take the refill for a choice made by the
            // user.
            const auto text = idSelector.getText();
            idSelector.clear(juce::dontSendNotification);
            idSelector.addItemList(names, 1);
            idSelector.setText(text, juce::dontSendNotification);
        }
    }

    // The "new" button must be visible exactly while the text is empty. A mismatch, such as a name
    // just chosen with "new" still showing, is settled by resized.
    if (newButton.isVisible() != idSelector.getText().isEmpty())
        resized();
}

// At 128 by 66 the top row is 28 high, with a 20 by 20 button square and a box 100 wide. After a
// gap of 10 the drag strip gets the remaining 28. Visibility is set here too, so the timer calls
// this to swap buttons.
void local_cable_base::editor::resized()
{
    auto b = getLocalBounds();
    auto top = b.removeFromTop(28);
    const auto square = top.removeFromLeft(juce::jmin(top.getWidth(), 28)).reduced(4);
    newButton.setBounds(square);
    debugButton.setBounds(square);

    const bool empty = idSelector.getText().isEmpty();
    newButton.setVisible(empty);
    debugButton.setVisible(!empty);

    idSelector.setBounds(top);
    b.removeFromTop(10);
    dragger.setBounds(b);
}

// The nodes are collected once, so the count in getText does not follow later changes to the
// network. The listener ignores the position it is given and repaints on each announced value.
local_cable_base::ListItem::ListItem(DspNetwork& n, const juce::String& id) : network(&n), cableId(id)
{
    setName(id);

    for (auto* node : getLocalCableNodes(n, {}, id))
        nodes.add(node);

    if (auto* m = dynamic_cast<Manager*>(n.getLocalCableManager().getObject()))
        m->indexBroadcaster.addListener(
            *this, [](ListItem& item, int) { item.repaint(); }, true);

    setSize(200, Height);
}

local_cable_base::ListItem::~ListItem()
{
    // the broadcaster drops the listener once the reference is gone
    masterReference.clear();
}

juce::String local_cable_base::ListItem::getText() const
{
    return cableId + " (" + juce::String(nodes.size()) + "x)";
}

// Maps the stored value through the range of the first node's first parameter. A linear range of 0
// to 200 turns 50 into 0.25, while a scaled cable's 0 to 1 range leaves the value as it is.
double local_cable_base::ListItem::getNormalisedValue() const
{
    auto* n = network.get();
    auto* first = nodes.getFirst().get();

    if (n == nullptr || first == nullptr)
        return 0.0;

    auto* m = dynamic_cast<Manager*>(n->getLocalCableManager().getObject());

    if (m == nullptr)
        return 0.0;

    const auto range = runa::ParameterRange::fromValueTree(
        first->getValueTree().getChildWithName(PropertyIds::Parameters).getChild(0));

    // ids past the value slots read as 0, like a missing id
    return range.convertTo0to1(m->getValue(m->getIds().indexOf(cableId)), false);
}

void local_cable_base::ListItem::paint(juce::Graphics& g)
{
    auto* n = network.get();

    // a first node deleted from the network draws nothing
    if (n == nullptr || nodes.isEmpty() || !nodes.getFirst()->getValueTree().isAChildOf(n->getValueTree()))
        return;

    // One selected node is enough to outline the row.
    bool selected = false;

    for (auto* node : nodes)
        selected |= n->getSelection().isSelected(juce::WeakReference<NodeBase>(node));

    const auto b = getLocalBounds().toFloat();
    // The side of the square that holds the dot. A row of 200 by 24 gives 24, so the dot is 14
    // wide at x 5 and the text starts at 24 + 5 = 29.
    const auto s = juce::jmin(b.getWidth(), b.getHeight());
    const auto c = juce::Colour(static_cast<juce::uint32>(getSlotColour(cableId)));
    const juce::Rectangle<float> box(b.getX() + 1.0f, b.getY() + 1.0f, juce::jmax(0.0f, b.getWidth() - 2.0f),
                                     juce::jmax(0.0f, b.getHeight() - 2.0f));

    g.setColour(c.withAlpha(0.1f));
    g.fillRoundedRectangle(box, 2.0f);

    if (selected)
    {
        g.setColour(juce::Colour(0xff90ffb1));
        g.drawRoundedRectangle(box, 2.0f, 1.0f);
    }

    // The value becomes the fill's opacity, so it is limited to 0 to 1. At 0 only the ring remains
    // visible.
    const auto v = static_cast<float>(juce::jlimit(0.0, 1.0, getNormalisedValue()));
    const juce::Rectangle<float> dot(b.getX() + 5.0f, b.getY() + 5.0f, juce::jmax(0.0f, s - 10.0f),
                                     juce::jmax(0.0f, b.getHeight() - 10.0f));

    g.setColour(c);
    g.drawEllipse(dot, 1.0f);
    g.setColour(c.withAlpha(v));
    g.fillEllipse(dot.reduced(2.0f));

    // The margin shrinks with the row: a width of 26 at height 24 leaves 2, and a row narrower
    // than it is high leaves 0, so the text width never turns negative.
    const auto m = juce::jmin(b.getWidth() - s, 5.0f);
    g.setColour(juce::Colours::white.withAlpha(0.8f));
    g.setFont(runa::getCurrentBoldFont(14.0f));
    g.drawText(getText(), juce::Rectangle<float>(b.getX() + s + m, b.getY(), b.getWidth() - s - m, b.getHeight()),
               juce::Justification::centredLeft, true);
}

void local_cable_base::ListItem::mouseDown(const juce::MouseEvent& e)
{
    auto* n = network.get();

    if (n == nullptr)
        return;

    if (!e.mods.isRightButtonDown())
    {
        selectLocalCableNodes(*n, cableId);
        return;
    }

    juce::PopupMenu menu;
    menu.setLookAndFeel(&menuLook);
    menu.addItem(1, "Replace local cable with direct connections");

    // The row or the network can be deleted while the menu is open. The weak reference is tested
    // before the members are read, since those are gone together with the row.
    juce::WeakReference<ListItem> self(this);
    const auto result = runa::DialogPresenter::getCurrent().showMenu(menu, this);

    if (result != 1 || self.get() == nullptr || network.get() == nullptr || nodes.isEmpty())
        return;

    // The first node is enough, as its name leads to all cables of that name. The network's undo
    // manager makes the replacement undoable.
    replaceLocalCableWithConnections(nodes.getFirst()->getValueTree(), n->getUndoManager());
}

} // namespace routing
} // namespace weavenet

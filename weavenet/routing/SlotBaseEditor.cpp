/*
 * Builds the editors with which a node chooses a global cable or signal slot and shows its level.
 * The shared template ties a combo box to the node's Value property: a choice is written to the
 * property, and a change of the property comes back through valueChanged. Changes of the slot list
 * may arrive on any thread and are deferred to the message thread. The two concrete editors add
 * their own layout, meter handling and slot filter, and read the current cable or signal under the
 * node's connection lock. Text and selection set by code are never notified, so they do not write
 * back into the property.
 */
#include "weavenet/routing/SlotBaseEditor.h"

#include "frontend/MainController.h"
#include "markdown/MarkdownRenderer.h"
#include "resources/dialogs/DialogUtilities.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/NodeComponentCreator.h"
#include "weavenet/node/PropertyIds.h"

namespace weavenet
{
namespace routing
{

namespace
{
// Follows the chain from node to network to script processor and gives null as soon as one link is
// missing, a null node included.
runa::MainController* controllerOf(NodeBase* n)
{
    if (auto* network = n != nullptr ? n->getRootNetwork() : nullptr)
        if (auto* sp = network->getScriptProcessor())
            return sp->getMainController();

    return nullptr;
}

runa::PooledUIUpdater* updaterOf(NodeBase* n)
{
    auto* mc = controllerOf(n);
    return mc != nullptr ? mc->getGlobalUIUpdater() : nullptr;
}

// Searches depth first: a child is tested before its own children, and a whole branch is searched
// before the next sibling.
juce::Slider* findFirstSlider(juce::Component& c)
{
    for (auto* child : c.getChildren())
    {
        if (auto* s = dynamic_cast<juce::Slider*>(child))
            return s;

        if (auto* s = findFirstSlider(*child))
            return s;
    }

    return nullptr;
}
} // namespace

template <class T>
SlotBaseEditor<T>::SlotBaseEditor(T* node, runa::PooledUIUpdater* updater, SlotType type)
    : WeavenetExtraComponent<T, NodeBase>(node, updater),
      EditorBase(GlobalRoutingManager::getOrCreate(controllerOf(node))), newButton("new", nullptr, *this),
      debugButton("debug", nullptr, *this), slotType(type), nodeTree(node->getValueTree())
{
    slotSelector.setLookAndFeel(&laf);
    slotSelector.setTextWhenNothingSelected("No slot selected");
    slotSelector.setTextWhenNoChoicesAvailable("No Slots available");
    slotSelector.setColour(juce::ComboBox::textColourId, juce::Colours::white);
    slotSelector.setColour(0xff123536, juce::Colours::white);

    meter.setColour(2, juce::Colours::transparentBlack);
    meter.setColour(1, juce::Colour(0xffaaaaaa));
    meter.setOpaque(false);
    meter.setInterceptsMouseClicks(false, false);

    this->addAndMakeVisible(newButton);
    this->addAndMakeVisible(debugButton);
    this->addAndMakeVisible(slotSelector);
    this->addAndMakeVisible(meter);

    if (manager != nullptr)
        manager->slotListBroadcaster.addListener(
            *this, [](SlotBaseEditor& e, SlotType t, const juce::StringArray& ids) { e.onSlotListChange(t, ids); },
            true);

    // Bound to the property together with the node's undo manager, so that choosing a slot becomes
    // an undoable edit. The binding has to exist before rebuildSlotList, which reads the current
    // id from it.
    slotIdValue = node->getConnectionTree().getPropertyAsValue(PropertyIds::Value, node->NodeBase::getUndoManager());
    slotIdValue.addListener(this);
    slotSelector.setText(slotIdValue.toString(), juce::dontSendNotification);

    slotSelector.onChange = [this]() { slotIdValue.setValue(slotSelector.getText()); };
    newButton.onClick = [this]()
    {
        // An empty name leaves the current slot as it is.
        const auto name = runa::askForUniqueName("Slot");

        if (name.isNotEmpty())
            slotIdValue.setValue(name);
    };

    // JUCE registers listeners with the ValueTree object and not with the data it shares, so the
    // editor keeps a tree of its own as a member for as long as it listens.
    nodeTree.addListener(this);
    rebuildSlotList();
}

template <class T>
SlotBaseEditor<T>::~SlotBaseEditor()
{
    // waits for a list delivery running on another thread
    if (manager != nullptr)
        manager->slotListBroadcaster.removeListener(this);

    masterReference.clear();
    // Has to come after the removal from the broadcaster, since a delivery still running could
    // trigger another update.
    cancelPendingUpdate();
    nodeTree.removeListener(this);
    slotIdValue.removeListener(this);
    // The selector must let go of the look and feel before that member is destroyed.
    slotSelector.setLookAndFeel(nullptr);
    this->stop();
}

template <class T>
void SlotBaseEditor<T>::onSlotListChange(SlotType t, const juce::StringArray&)
{
    // any thread: the box is filled on the message thread
    if (t == slotType)
        triggerAsyncUpdate();
}

template <class T>
void SlotBaseEditor<T>::rebuildSlotList()
{
    // With a notification, clearing the box would run onChange and overwrite the stored slot id
    // with an empty text.
    slotSelector.clear(juce::dontSendNotification);

    if (manager == nullptr)
        return;

    // JUCE reserves the item id 0 for no selection, so counting starts at 1. Skipped slots use up
    // no id.
    int itemId = 1;

    // The slot is looked up again after the list was fetched and may be gone by then, hence the
    // null test before the filter.
    for (const auto& id : manager->getIdList(slotType))
        if (auto slot = manager->findSlotBase(id, slotType); slot != nullptr && isValidSlot(slot.get()))
            slotSelector.addItem(id, itemId++);

    // A stored id that is not in the list stays in the property; the box then merely shows no
    // selection.
    const auto current = slotIdValue.toString();

    for (int i = 0; i < slotSelector.getNumItems(); ++i)
        if (slotSelector.getItemText(i) == current)
            slotSelector.setSelectedItemIndex(i, juce::dontSendNotification);
}

template <class T>
void SlotBaseEditor<T>::valueChanged(juce::Value&)
{
    // Brings changes made elsewhere, such as an undo, into the box.
    slotSelector.setText(slotIdValue.toString(), juce::dontSendNotification);
}

// The template's bodies are in a source file, so each node type that uses them has to be
// instantiated here.
template class SlotBaseEditor<GlobalCableNode>;
template class SlotBaseEditor<GlobalRoutingNodeBase>;

//==============================================================================
GlobalCableNode::Editor::Editor(GlobalCableNode* node, runa::PooledUIUpdater* updater)
    : SlotBaseEditor<GlobalCableNode>(node, updater, SlotType::Cable), dragger(updater)
{
    meter.setType(0);
    addAndMakeVisible(dragger);
    setSize(256, 114);
    start();
}

GlobalCableNode::Editor::~Editor() = default;

void GlobalCableNode::Editor::timerCallback()
{
    auto* node = getObject();

    if (node == nullptr)
        return;

    // Held to the end of the callback, because the cable pointer is used up to the last lines.
    runa::ReadWriteSpinLock::ScopedReadLock sl(node->getConnectionLock());

    // the value is set by hand only while the node forwards nothing
    juce::Component* nodeComponent = this;

    // Climbs from the editor to the component of the whole node, where the parameter slider is to
    // be found. Until the editor has been placed in one, the search ends at null and the slider is
    // left alone.
    while (nodeComponent != nullptr && dynamic_cast<NodeComponentInterface*>(nodeComponent) == nullptr)
        nodeComponent = nodeComponent->getParentComponent();

    if (nodeComponent != nullptr)
        if (auto* slider = findFirstSlider(*nodeComponent))
            slider->setVisible(node->getModulationTargetTree().getNumChildren() == 0);

    if (auto* cable = node->getCurrentCable())
    {
        meter.setPeak(static_cast<float>(cable->getValue()));
        repaint();
    }
}

void GlobalCableNode::Editor::paint(juce::Graphics& g)
{
    auto b = meter.getBounds().toFloat();
    // The frame extends 5 pixels beyond the meter on each side, so changing the meter's bounds
    // moves it too.
    runa::WeavenetComboBoxLookAndFeel::drawNodeBackground(
        g, {b.getX() - 5.0f, b.getY() - 5.0f, b.getWidth() + 10.0f, b.getHeight() + 10.0f}, false);
}

void GlobalCableNode::Editor::resized()
{
    // At the initial size of 256 by 114 the top row takes 32 pixels, the meter lies at y 52 with a
    // height of 14, and the dragger gets the remaining 28 from y 86 down.
    auto b = getLocalBounds();
    auto top = b.removeFromTop(juce::jmin(b.getHeight(), 32));
    b.removeFromTop(10);
    meter.setBounds(b.removeFromTop(34).reduced(10));
    b.removeFromTop(10);
    dragger.setBounds(b);

    newButton.setBounds(top.removeFromLeft(juce::jmin(top.getWidth(), top.getHeight())).reduced(5));
    debugButton.setBounds(top.removeFromRight(juce::jmin(top.getWidth(), top.getHeight())).reduced(5));
    slotSelector.setBounds(top.reduced(2));
}

juce::Component* GlobalCableNode::createComponent()
{
    return NodeComponentCreator::parameters(this, new Editor(this, updaterOf(this)));
}

//==============================================================================
GlobalRoutingNodeBase::Editor::Editor(GlobalRoutingNodeBase* node, runa::PooledUIUpdater* updater)
    : SlotBaseEditor<GlobalRoutingNodeBase>(node, updater, SlotType::Signal)
{
    // the base asked before this class could answer
    rebuildSlotList();
    updateMeterType();
    setSize(256, 130);
    start();
}

GlobalRoutingNodeBase::Editor::~Editor() = default;

bool GlobalRoutingNodeBase::Editor::isValidSlot(GlobalRoutingManager::SlotBase* slot)
{
    auto* node = getObject();
    // The cast gives null both for a null slot and for one that is no signal, so the test below
    // covers the two cases.
    auto* signal = dynamic_cast<GlobalRoutingManager::Signal*>(slot);

    if (node == nullptr || signal == nullptr)
        return false;

    // A source may choose any signal; only a receiving node has to fit the specs that the signal
    // already has.
    if (node->isSource())
        return true;

    // rate, channels and a block at least as long as the node's
    return signal->checkSpecs(node->getLastSpecs()).error == Error::NoError;
}

void GlobalRoutingNodeBase::Editor::valueChanged(juce::Value& v)
{
    SlotBaseEditor<GlobalRoutingNodeBase>::valueChanged(v);
    // The slot may have changed, and with it the channel count and the receivers on which the
    // meter depends.
    updateMeterType();
}

void GlobalRoutingNodeBase::Editor::updateMeterType()
{
    auto* node = getObject();

    if (node == nullptr)
        return;

    runa::ReadWriteSpinLock::ScopedReadLock sl(node->getConnectionLock());

    if (auto* signal = node->getCurrentSignal())
    {
        meter.setType(signal->getSpecs().numChannels == 1 ? 0 : 2);

        const bool live = signal->getSendNode() != nullptr;
        // The target list contains the sender as well, so it is taken off when there is one: a
        // sender with two receivers makes 3 entries and a count of 2. Without a sender or without
        // receivers the meter is hidden.
        const int numReceivers = signal->getTargetList().size() - (live ? 1 : 0);
        meter.setVisible(live && numReceivers > 0);
    }
}

// Picks one line of Markdown for paint, which already holds the connection lock when it asks; no
// lock is taken here. A message from the node itself goes before any description of the
// connection.
juce::String GlobalRoutingNodeBase::Editor::getStatusText() const
{
    auto* node = getObject();

    if (node == nullptr)
        return {};

    const auto message = node->getStatusText();

    if (message.isNotEmpty())
        return message;

    auto* signal = node->getCurrentSignal();

    if (signal == nullptr)
        return {};

    auto* sender = signal->getSendNode();
    juce::StringArray receivers;

    // An entry whose object is gone, or is no node, fails the cast and is skipped.
    for (const auto& t : signal->getTargetList())
        if (auto* n = dynamic_cast<NodeBase*>(t.get()); n != nullptr && n != sender)
            receivers.add(n->getId());

    if (sender == nullptr || receivers.isEmpty())
        return {};

    // A receiver names its sender, however many other receivers there are. A source names a single
    // receiver, but gives just the number for several, as in Connected to 3 targets.
    if (!node->isSource())
        return "Connected to `" + sender->getId() + "`";

    if (receivers.size() == 1)
        return "Connected to `" + receivers[0] + "`";

    return "Connected to " + juce::String(receivers.size()) + " targets";
}

void GlobalRoutingNodeBase::Editor::timerCallback()
{
    auto* node = getObject();

    if (node == nullptr)
        return;

    runa::ReadWriteSpinLock::ScopedReadLock sl(node->getConnectionLock());

    if (auto* signal = node->getCurrentSignal())
    {
        // The levels belong to the signal and the gain to this node, so two nodes on the same
        // signal can show different levels.
        const float gain = node->getMeterGain();
        meter.setPeak(signal->getChannelLevel(0) * gain, signal->getChannelLevel(1) * gain);
    }

    // Repaints even without a signal, because paint asks for the status text anew each time and
    // this keeps the text up to date.
    repaint();
}

void GlobalRoutingNodeBase::Editor::paint(juce::Graphics& g)
{
    auto* node = getObject();

    if (node == nullptr)
        return;

    runa::ReadWriteSpinLock::ScopedReadLock sl(node->getConnectionLock());

    auto a = getLocalBounds().toFloat();
    // Leaves out the top row with the selector. At 256 by 130 the area starts at y 42 and is 78
    // high, and the frame drawn around it starts at y 37.
    a.removeFromTop(juce::jmin(a.getHeight(), 32.0f));
    a = a.reduced(10.0f);
    runa::WeavenetComboBoxLookAndFeel::drawNodeBackground(g, a.expanded(5.0f), false);

    const auto text = getStatusText();

    if (text.isEmpty())
        return;

    runa::MarkdownRenderer r(text);
    auto style = r.getStyleData();
    // The style is set before parsing, so that the text is parsed with the smaller font already in
    // place.
    style.fontSize = 13.0f;
    r.setStyleData(style);
    r.parse();
    r.getHeightForWidth(a.getWidth(), true);

    auto textArea = a;
    // Keeps the text clear of the meter: at the initial size the meter ends at y 54, and the text
    // starts at 72 less the shift of 10, so at 62.
    textArea.removeFromTop(juce::jmin(textArea.getHeight(), 30.0f));
    r.draw(g, textArea.translated(0.0f, -10.0f));
}

void GlobalRoutingNodeBase::Editor::resized()
{
    auto b = getLocalBounds();
    auto top = b.removeFromTop(juce::jmin(b.getHeight(), 32));
    meter.setBounds(b.removeFromTop(juce::jmin(b.getHeight(), 30)).reduced(8));

    auto* node = getObject();
    const bool isSend = node != nullptr && node->isSource();
    // Only a source can create a slot here. On a receiving node the button is hidden and the
    // selector takes its space, growing from 188 to 220 pixels at a width of 256.
    newButton.setVisible(isSend);

    if (isSend)
        newButton.setBounds(top.removeFromLeft(juce::jmin(top.getWidth(), top.getHeight())).reduced(5));

    debugButton.setBounds(top.removeFromRight(juce::jmin(top.getWidth(), top.getHeight())).reduced(5));
    slotSelector.setBounds(top.reduced(2));
}

juce::Component* GlobalRoutingNodeBase::createComponent()
{
    return NodeComponentCreator::parameters(this, new Editor(this, updaterOf(this)));
}

} // namespace routing
} // namespace weavenet

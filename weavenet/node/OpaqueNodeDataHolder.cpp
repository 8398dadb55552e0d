/*
 * Gives a hosted node its data objects and draws the editors for them. The holder's constructor
 * makes one slot per declared object, initialises the slots and passes their current data to the
 * opaque node; later changes arrive through setExternalData(), which also tells the holder's
 * listeners. On the interface side, an editor_base watches one slot, swaps its data editor when
 * the slot's source changes, and writes the menu choice to the slot's Index property. That
 * property links the two halves: -1 means embedded data, 0 or more a shared object of the
 * network's holder.
 */
#include "weavenet/node/OpaqueNodeDataHolder.h"

#include "core/util/StoredNumber.h"
#include "weavenet/node/ModulationSourceBaseComponent.h"

#include "resources/dialogs/DialogUtilities.h"
#include "ui/data/ComponentWithDefinedSize.h"
#include "ui/laf/PopupLookAndFeel.h"
#include "weavenet/core/Error.h"
#include "weavenet/hosting/OpaqueNode.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/NodeComponentCreator.h"
#include "weavenet/node/PropertyIds.h"

#include <limits>

namespace weavenet
{

namespace opaque_data_holder_cpp
{

// Returns a new slot that the caller owns. The case numbers must follow the kind order of
// OpaqueNode's data types; a number above 3 gives a display buffer slot.
data::pimpl::dynamic_base* createSlot(data::base& owner, int type, int index)
{
    using namespace data;

    switch (type)
    {
    case 0:
        return new dynamic::table(owner, index);
    case 1:
        return new dynamic::sliderpack(owner, index);
    case 2:
        return new dynamic::audiofile(owner, index);
    case 3:
        return new dynamic::filter(owner, index);
    default:
        return new dynamic::displaybuffer(owner, index);
    }
}

} // namespace opaque_data_holder_cpp

OpaqueNodeDataHolder::OpaqueNodeDataHolder(OpaqueNode& node, NodeBase* parent) : opaqueNode(node), parentNode(parent)
{
    // Kinds form the outer loop, so the slots of one kind lie side by side: two tables and one
    // slider pack give tables at 0 and 1 and the pack at 2. getSlotFor() depends on this order.
    for (int t = 0; t < OpaqueNode::NumDataTypes; ++t)
        for (int i = 0; i < opaqueNode.getNumDataObjects(t); ++i)
            slots.add(opaque_data_holder_cpp::createSlot(*this, t, i));

    if (auto* network = parent != nullptr ? parent->getRootNetwork() : nullptr)
    {
        // A network holder that cannot force updates is left alone, and networkHolder then stays
        // null for the destructor.
        if (auto* h = dynamic_cast<kolt::ExternalDataHolderWithForcedUpdate*>(network->getExternalDataHolder()))
        {
            networkHolder = h;
            h->addForcedUpdateListener(this);
        }
    }

    // A second loop, so that the whole slot array exists before the first slot is initialised and
    // a lookup through getSlotFor() meanwhile finds its slot.
    for (auto* s : slots)
    {
        s->initialise(parent);

        if (auto* d = s->getCurrentData())
        {
            kolt::ExternalData descriptor(d, s->getSlotIndex());
            // The data's write lock is held while the opaque node takes the object over, so code
            // that reads the data under the same lock waits until the switch is done.
            runa::ReadWriteSpinLock::ScopedWriteLock sl(d->getDataLock());
            opaqueNode.setExternalData(descriptor, s->getSlotIndex());
        }
    }
}

OpaqueNodeDataHolder::~OpaqueNodeDataHolder()
{
    // The network's holder may be gone already; the weak reference is then null and there is
    // nothing to unregister from.
    if (auto* h = networkHolder.get())
        h->removeForcedUpdateListener(this);

    // Weak references to this holder turn null before the slots go, so nobody can reach a
    // half-emptied holder through them.
    masterReference.clear();
    slots.clear();
}

// Static, so the count can be asked before a holder exists; it equals the number of slots the
// constructor would make for the node.
int OpaqueNodeDataHolder::getNumDeclaredObjects(const OpaqueNode& node)
{
    int sum = 0;

    for (int t = 0; t < OpaqueNode::NumDataTypes; ++t)
        sum += node.getNumDataObjects(t);

    return sum;
}

void OpaqueNodeDataHolder::setExternalData(const kolt::ExternalData& d, int index)
{
    data::base::setExternalData(d, index);
    // The opaque node gets the object before the listeners are told, so a listener that reacts at
    // once meets a node that is already up to date.
    opaqueNode.setExternalData(d, index);

    // nodes of a nested network served by this holder fetch the new object
    sendForceUpdateMessage(this, d.dataType, index);

    if (d.dataType == kolt::ExternalData::DataType::DisplayBuffer)
        if (auto* rb = dynamic_cast<runa::SimpleRingBuffer*>(d.obj))
            runa::SimpleRingBuffer::refreshPropertyObject(rb);
}

int OpaqueNodeDataHolder::getNumDataObjects(kolt::ExternalData::DataType t) const
{
    return opaqueNode.getNumDataObjects(static_cast<int>(t));
}

data::pimpl::dynamic_base* OpaqueNodeDataHolder::getSlotFor(kolt::ExternalData::DataType t, int index) const
{
    // The index is checked against its own kind first, since one past the end would run into the
    // next kind: with two tables, table 2 would land on the first slider pack.
    if (index < 0 || index >= getNumDataObjects(t))
        return nullptr;

    const auto absolute = getAbsoluteIndex(t, index);
    // The slots are fixed at construction while the count is asked from the opaque node at each
    // call, so the position is checked against the array too.
    return juce::isPositiveAndBelow(absolute, slots.size()) ? slots[absolute] : nullptr;
}

// The index picks the slot; the slot is then asked for object 0, because it stands for a single
// data object. The four getters below work the same way and also return null for an index out of
// range.
runa::Table* OpaqueNodeDataHolder::getTable(int index)
{
    auto* s = getSlotFor(kolt::ExternalData::DataType::Table, index);
    return s != nullptr ? s->getTable(0) : nullptr;
}

runa::SliderPackData* OpaqueNodeDataHolder::getSliderPack(int index)
{
    auto* s = getSlotFor(kolt::ExternalData::DataType::SliderPack, index);
    return s != nullptr ? s->getSliderPack(0) : nullptr;
}

runa::MultiChannelAudioBuffer* OpaqueNodeDataHolder::getAudioFile(int index)
{
    auto* s = getSlotFor(kolt::ExternalData::DataType::AudioFile, index);
    return s != nullptr ? s->getAudioFile(0) : nullptr;
}

runa::FilterDataObject* OpaqueNodeDataHolder::getFilterData(int index)
{
    auto* s = getSlotFor(kolt::ExternalData::DataType::Filter, index);
    return s != nullptr ? s->getFilterData(0) : nullptr;
}

runa::SimpleRingBuffer* OpaqueNodeDataHolder::getDisplayBuffer(int index)
{
    auto* s = getSlotFor(kolt::ExternalData::DataType::DisplayBuffer, index);
    return s != nullptr ? s->getDisplayBuffer(0) : nullptr;
}

void OpaqueNodeDataHolder::forceRebuild(kolt::ExternalData::DataType t, int index)
{
    // An update forced by the network's holder is passed on with this holder as the sender, so
    // networks nested in the node hear of it as well.
    sendForceUpdateMessage(this, t, index);
}

//==============================================================================

namespace data
{
namespace ui
{
namespace pimpl
{

namespace data_editor_cpp
{

using Table = editorT<dynamic::table, runa::Table, runa::TableEditor, false>;
using TableWithDragger = editorT<dynamic::table, runa::Table, runa::TableEditor, true>;
using Pack = editorT<dynamic::sliderpack, runa::SliderPackData, runa::SliderPack, false>;
using PackWithDragger = editorT<dynamic::sliderpack, runa::SliderPackData, runa::SliderPack, true>;
using Audio = editorT<dynamic::audiofile, runa::MultiChannelAudioBuffer, runa::XYZMultiChannelAudioBufferEditor, false>;
using AudioWithDragger =
    editorT<dynamic::audiofile, runa::MultiChannelAudioBuffer, runa::XYZMultiChannelAudioBufferEditor, true>;
using Filter = editorT<dynamic::filter, runa::FilterDataObject, runa::FilterGraph, false>;
using Display = editorT<dynamic::displaybuffer, runa::SimpleRingBuffer, runa::RingBufferComponentBase, false>;
using DisplayWithDragger = editorT<dynamic::displaybuffer, runa::SimpleRingBuffer, runa::RingBufferComponentBase, true>;

// The lower-case name of the data's kind, which also picks the button's icon. It is empty without
// a slot, without data, or for a class that belongs to no known kind.
juce::String getButtonName(data::pimpl::dynamic_base* slot)
{
    auto* d = slot != nullptr ? slot->getCurrentData() : nullptr;

    if (d == nullptr)
        return {};

    const auto t = kolt::ExternalData::getDataTypeForClass(d);

    if (t == kolt::ExternalData::DataType::numDataTypes)
        return {};

    return kolt::ExternalData::getDataTypeName(t, false).toString().toLowerCase();
}

/** The product of the scale factors of c's transform and its parents'. */
float getZoom(const juce::Component* c)
{
    float scale = 1.0f;

    // The determinant of a uniform scale s is s squared, so its root gives s back, and abs() keeps
    // mirrored transforms valid. Parents scaled by 2 and 0.5 give determinants 4 and 0.25, hence 2
    // * 0.5 = 1.
    for (auto* p = c; p != nullptr; p = p->getParentComponent())
        if (!p->getTransform().isIdentity())
            scale *= std::sqrt(std::abs(p->getTransform().getDeterminant()));

    return scale;
}

// Walks up like NodeComponentInterface::findNodeOf() but returns the component itself, which
// performMenuItem() needs for repainting.
juce::Component* findNodeComponent(const juce::Component* c)
{
    for (auto* p = c != nullptr ? c->getParentComponent() : nullptr; p != nullptr; p = p->getParentComponent())
        if (dynamic_cast<NodeComponentInterface*>(p) != nullptr)
            return p;

    return nullptr;
}

} // namespace data_editor_cpp

using namespace data_editor_cpp;

// Leaves the data editor unbuilt, because createComponent() is pure virtual and cannot be called
// from the base constructor. The derived constructor must call rebuildEditor() and then
// setInitialSize().
editor_base::editor_base(runa::PooledUIUpdater* u, data::pimpl::dynamic_base* s, bool addDragger)
    : WeavenetExtraComponent<data::pimpl::dynamic_base>(s, u), menuButton(getButtonName(s), this, iconFactory),
      dataType(s != nullptr ? s->getDataType() : kolt::ExternalData::DataType::numDataTypes)
{
    if (s != nullptr)
        s->sourceWatcher.addSourceListener(this);

    addAndMakeVisible(menuButton);
    currentData = s != nullptr ? s->getCurrentData() : nullptr;

    if (addDragger)
    {
        dragger = std::make_unique<ModulationSourceBaseComponent>(u);
        addAndMakeVisible(*dragger);
    }

    start();
}

editor_base::~editor_base()
{
    // Cleared first, so a rebuild still queued by sourceHasChanged() finds a null reference and
    // does nothing.
    masterReference.clear();
    dragger = nullptr;
    editor = nullptr;

    // a slot that died first leaves nothing to unregister from
    if (auto* s = getSlot())
        s->sourceWatcher.removeSourceListener(this);
}

editor_base* editor_base::create(runa::PooledUIUpdater* u, data::pimpl::dynamic_base* slot, bool addDragger)
{
    using DT = kolt::ExternalData::DataType;

    if (slot == nullptr)
        return nullptr;

    // The static casts are unchecked and rely on getDataType() matching the slot's real class. In
    // the conditional expressions one branch is cast to the base because the two editor types
    // share no other common pointer type.
    switch (slot->getDataType())
    {
    case DT::Table:
        return addDragger ? static_cast<editor_base*>(new TableWithDragger(u, static_cast<dynamic::table*>(slot)))
                          : new Table(u, static_cast<dynamic::table*>(slot));
    case DT::SliderPack:
        return addDragger ? static_cast<editor_base*>(new PackWithDragger(u, static_cast<dynamic::sliderpack*>(slot)))
                          : new Pack(u, static_cast<dynamic::sliderpack*>(slot));
    case DT::AudioFile:
        return addDragger ? static_cast<editor_base*>(new AudioWithDragger(u, static_cast<dynamic::audiofile*>(slot)))
                          : new Audio(u, static_cast<dynamic::audiofile*>(slot));
    case DT::Filter:
        return new Filter(u, static_cast<dynamic::filter*>(slot));
    case DT::DisplayBuffer:
        return addDragger
                   ? static_cast<editor_base*>(new DisplayWithDragger(u, static_cast<dynamic::displaybuffer*>(slot)))
                   : new Display(u, static_cast<dynamic::displaybuffer*>(slot));
    default:
        return nullptr;
    }
}

void editor_base::rebuildEditor()
{
    auto* d = currentData.get();

    // Without data the method leaves the present editor as it is instead of removing it.
    if (d == nullptr)
        return;

    auto* e = createComponent(d);
    auto* c = dynamic_cast<juce::Component*>(e);

    // Covers both a null result, for which delete does nothing, and an editor object that is not a
    // component and would otherwise leak.
    if (c == nullptr)
    {
        delete e;
        return;
    }

    e->setSpecialLookAndFeel(new complex_ui_laf(), true);

    // an editor never takes away or replaces the clock the data already has
    if (d->getUpdater().getGlobalUIUpdater() == nullptr)
        d->attachUpdater(updater);

    if (auto* te = dynamic_cast<runa::TableEditor*>(c))
        te->setEditModifiers(juce::ModifierKeys(juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier));

    // Deletes the previous data editor, which takes itself out of this component as it is
    // destroyed.
    editor.reset(c);
    addAndMakeVisible(*editor);
    menuButton.setToggleStateAndUpdateIcon(isExternal());

    // A rebuild at an unchanged size triggers no resized() call, so the new editor is laid out by
    // hand. During construction the bounds are still empty and setInitialSize() brings the first
    // layout.
    if (!getLocalBounds().isEmpty())
    {
        resized();
        repaint();
    }
}

// Looks at the data editor, so it must run after rebuildEditor(). The size is that of the whole
// component: at the default 512 by 130 without a drag strip, resized() leaves 456 by 127 for the
// data editor.
void editor_base::setInitialSize()
{
    if (auto* fixed = dynamic_cast<runa::ComponentWithDefinedSize*>(editor.get()))
    {
        const auto b = fixed->getFixedBounds();
        setSize(b.getWidth(), b.getHeight());
    }
    else
        setSize(DefaultWidth, DefaultHeight);
}

// A missing Index counts as -1, so a slot that never stored one is embedded.
bool editor_base::isExternal() const
{
    auto* s = getSlot();
    return s != nullptr && runa::StoredNumber::toInt(s->getDataTree().getProperty(PropertyIds::Index, -1)) != -1;
}

void editor_base::resized()
{
    auto b = getLocalBounds();

    // With a visible strip, the bottom 28 pixels hold strip and button and 10 more form a gap, so
    // the default size leaves a data editor of 512 by 89.
    if (dragger != nullptr && dragger->isVisible())
    {
        auto row = b.removeFromBottom(juce::jmin(28, b.getHeight()));
        menuButton.setBounds(row.removeFromRight(juce::jmin(28, row.getWidth())).reduced(3));

        // Takes as much on the left as the button took on the right, which centres the strip in
        // its row.
        if (dynamic_cast<ModulationSourceBaseComponent*>(dragger.get()) != nullptr)
            row.removeFromLeft(juce::jmin(28, row.getWidth()));

        dragger->setBounds(row.reduced(2));
        b.removeFromBottom(juce::jmin(10, b.getHeight()));
    }
    else
    {
        b.removeFromLeft(juce::jmin(28, b.getWidth()));
        auto right = b.removeFromRight(juce::jmin(28, b.getWidth()));
        menuButton.setBounds(right.removeFromBottom(juce::jmin(28, right.getHeight())).reduced(3));
    }

    b.removeFromTop(juce::jmin(3, b.getHeight()));

    // The dashed frame is computed with the layout and kept, so painting only fills it. It must be
    // cleared first, or frames of earlier sizes would pile up.
    outline.clear();

    if (editor != nullptr)
    {
        editor->setBounds(b);

        juce::Path frame;
        frame.addRectangle(editor->getBounds().toFloat());
        const float dashes[2] = {3.0f, 2.0f};
        juce::PathStrokeType(1.0f).createDashedStroke(outline, frame, dashes, 2);
    }
}

void editor_base::paintOverChildren(juce::Graphics& g)
{
    auto* s = getSlot();

    if (s == nullptr || !isExternal() || editor == nullptr)
        return;

    g.setColour(juce::Colours::white.withAlpha(0.9f));
    g.fillPath(outline);
    g.setFont(ExtraComponentHelpers::getBoldFont(14.0f));

    // Index counts from 0 and the label from 1, so Index 0 shows "#1". The limit of one below the
    // largest int keeps the addition from overflowing.
    const int slotNumber = juce::jmin(runa::StoredNumber::toInt(s->getDataTree().getProperty(PropertyIds::Index, -1)),
                                      std::numeric_limits<int>::max() - 1) +
                           1;
    g.drawText("#" + juce::String(slotNumber), editor->getBounds().reduced(5), juce::Justification::topLeft, true);
}

void editor_base::parentHierarchyChanged()
{
    // Picks up colour and zoom as soon as the component is moved to another parent, without
    // waiting for the next timer tick.
    followNodeComponent();
}

void editor_base::timerCallback()
{
    followNodeComponent();
}

// Runs at every timer tick, so it compares before it repaints or lays out. Outside a node it
// returns early and leaves the zoom untracked too.
void editor_base::followNodeComponent()
{
    auto* n = ExtraComponentHelpers::findNode(this);

    if (n == nullptr)
        return;

    const auto c = n->getColour();

    if (editor != nullptr && editor->findColour(NodeColourId) != c)
    {
        editor->setColour(NodeColourId, c);
        editor->repaint();
    }

    if (dragger != nullptr)
        dragger->setColour(1, c);

    const auto zoom = getZoom(this);

    // A transform on a parent does not change this component's bounds, so no resized() call comes
    // from it and the data editor's is made here. lastScale starts at 1, so an unscaled editor
    // needs no extra layout.
    if (zoom != lastScale)
    {
        lastScale = zoom;
        ++numZoomLayouts;

        if (editor != nullptr)
            editor->resized();
    }
}

void editor_base::sourceHasChanged(runa::ComplexDataUIBase*, runa::ComplexDataUIBase* newSource)
{
    // The pointer changes at once but the editor is rebuilt later on the message thread. By then
    // this component or the data may be deleted, which both weak references show as null. After
    // two quick changes, both rebuilds use the newest data.
    currentData = newSource;
    juce::WeakReference<editor_base> safe(this);

    juce::MessageManager::callAsync(
        [safe]()
        {
            if (auto* e = safe.get(); e != nullptr && e->currentData != nullptr)
                e->rebuildEditor();
        });
}

juce::PopupMenu editor_base::createMenu() const
{
    juce::PopupMenu m;
    auto* s = getSlot();
    const auto typeName = kolt::ExternalData::getDataTypeName(dataType, false).toString();
    juce::StringArray items{"Embedded"};

    auto* node = s != nullptr ? s->getParentNode() : nullptr;
    auto* network = node != nullptr ? node->getRootNetwork() : nullptr;

    if (auto* host = network != nullptr ? network->getExternalDataHolder() : nullptr)
    {
        const int n = host->getNumDataObjects(dataType);

        // Item ids are the place in the list plus 1, and performMenuItem() subtracts 2 to get
        // Index. With two host objects, Embedded is 1 (Index -1), the slots are 2 and 3 (Index 0
        // and 1), and the new one is 4 (Index 2, one past the last).
        for (int k = 1; k <= n; ++k)
            items.add("External " + typeName + " Slot #" + juce::String(k));

        items.add("Add new external " + typeName);
    }

    // The reverse of that mapping: Index 0 ticks item 2, and -1 or no slot ticks Embedded. The
    // limit keeps the addition of 2 within int.
    const int ticked =
        (s != nullptr ? juce::jmin(runa::StoredNumber::toInt(s->getDataTree().getProperty(PropertyIds::Index, -1)),
                                   std::numeric_limits<int>::max() - 2)
                      : -1) +
        2;

    for (int i = 0; i < items.size(); ++i)
        m.addItem(i + 1, items[i], true, i + 1 == ticked);

    if (dataType == kolt::ExternalData::DataType::DisplayBuffer)
    {
        m.addSeparator();
        m.addItem(MenuEditProperties, "Edit Properties");
        m.addItem(MenuShowInBigPopup, "Show in big popup");
    }
    else if (dataType == kolt::ExternalData::DataType::Filter)
    {
        m.addSeparator();
        m.addItem(MenuShowInBigPopup, "Show in big popup");
    }

    return m;
}

void editor_base::buttonClicked(juce::Button*)
{
    // Declared before the menu and so destroyed after it, which keeps the look and feel alive as
    // long as the menu refers to it.
    runa::PopupLookAndFeel plaf;
    auto m = createMenu();
    m.setLookAndFeel(&plaf);
    performMenuItem(runa::DialogPresenter::getCurrent().showMenu(m, &menuButton));
}

void editor_base::performMenuItem(int result)
{
    auto* s = getSlot();

    if (result == 0 || result == MenuShowInBigPopup || s == nullptr)
        return;

    if (result == MenuEditProperties)
    {
        if (auto* rb = dynamic_cast<runa::SimpleRingBuffer*>(s->getCurrentData()))
            NodeComponentCreator::ringBufferProperties(rb, editor != nullptr ? editor.get() : this);

        return;
    }

    auto* node = s->getParentNode();
    auto* network = node != nullptr ? node->getRootNetwork() : nullptr;

    // Held until the end of the method, so the slot's switch to other data happens under the
    // network's write lock.
    DspNetwork::ScopedNetworkWriteLock sl(network, true);

    // An earlier reuse error is dropped before the new choice is tried; if the conflict persists,
    // the catch block adds an error again.
    if (network != nullptr)
        network->getErrorHandler().removeError(node, Error::BufferReused);

    try
    {
        // Value tree listeners run inside setProperty(), so an Error thrown by one of them while
        // the slot switches is caught below.
        s->getDataTree().setProperty(PropertyIds::Index, result - 2,
                                     node != nullptr ? node->getUndoManager() : nullptr);
    }
    catch (const Error& e)
    {
        if (network != nullptr)
            network->getErrorHandler().addError(node, e);
    }

    if (auto* nc = findNodeComponent(this))
        nc->repaint();
}

} // namespace pimpl
} // namespace ui
} // namespace data

OpaqueNodeDataHolder::Editor::Editor(OpaqueNodeDataHolder* h, runa::PooledUIUpdater* u, bool withDragHandle)
    : WeavenetExtraComponent<OpaqueNodeDataHolder, OpaqueNodeDataHolder>(h, u)
{
    const int numSlots = h != nullptr ? h->getNumSlots() : 0;
    // An even number of slots is laid out in pairs, an odd number as one stack. Zero counts as
    // even, but then the loop does not run and the size stays 0.
    const bool pairs = numSlots % 2 == 0;

    for (int i = 0; i < numSlots; ++i)
    {
        auto* slot = h->getSlot(i);
        // Only audio file slots get a drag strip of their own here.
        const bool audio = slot->getDataType() == kolt::ExternalData::DataType::AudioFile;
        auto* e = editors.add(data::ui::pimpl::editor_base::create(updater, slot, audio));

        if (e == nullptr)
        {
            // The array has already stored the null, so it is removed again to keep null entries
            // out of the layout code.
            editors.removeLast();
            continue;
        }

        addAndMakeVisible(e);

        if (!pairs)
        {
            e->setTopLeftPosition(0, height);
            height += e->getHeight();
            width = juce::jmax(width, e->getWidth());
        }
        else if (editors.size() % 2 == 0)
        {
            // A pair is placed only when its second editor arrives, because the row is as high as
            // the taller one. Four editors 130 high give rows at 0 and 130, a height of 260 and a
            // width of 440.
            auto* first = editors[editors.size() - 2];
            const int rowHeight = juce::jmax(first->getHeight(), e->getHeight());
            first->setBounds(0, height, PairWidth, first->getHeight());
            e->setBounds(PairWidth, height, PairWidth, e->getHeight());
            height += rowHeight;
            width = 2 * PairWidth;
        }
    }

    if (withDragHandle)
    {
        dragHandle = std::make_unique<ModulationSourceBaseComponent>(updater);
        addAndMakeVisible(*dragHandle);
        // The strip sits 10 pixels below the editors: under one editor 130 high it starts at 140
        // and the total height becomes 168.
        height += 10;
        dragHandle->setBounds(0, height, width, 28);
        height += 28;
    }

    // Leads to resized(), which stretches stacked editors to the final width, known only after the
    // loop.
    setSize(width, height);
    stop();
}

OpaqueNodeDataHolder::Editor::~Editor()
{
    dragHandle = nullptr;
    editors.clear();
    stop();
}

void OpaqueNodeDataHolder::Editor::resized()
{
    // Pairs keep the bounds set in the constructor. For a stack, the editors keep their heights
    // while there is room and take the full width.
    if (editors.size() % 2 == 0)
        return;

    auto area = getLocalBounds();

    for (auto* e : editors)
        e->setBounds(area.removeFromTop(juce::jmin(e->getHeight(), area.getHeight())));
}

} // namespace weavenet

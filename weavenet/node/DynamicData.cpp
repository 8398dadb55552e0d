/*
 * Connects a node's data slot to either its own embedded object or one held outside the network,
 * as chosen by the Index property of the slot's tree entry. Changes of the entry lead through
 * entryChanged to setIndex, which switches the object under the network lock, and
 * updateExternalData hands it to the owner. In the other direction, content events of the embedded
 * object are written back into the entry. The slot types at the end add listeners for their own
 * properties on top of this; they run the base initialise first, because it creates the entry they
 * listen to.
 */
#include "weavenet/node/DynamicData.h"

#include "core/util/StoredNumber.h"
#include "frontend/MainController.h"
#include "resources/pools/PooledAudioFileDataProvider.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/PropertyIds.h"

namespace weavenet
{
namespace data
{

namespace dynamic_data_cpp
{

runa::MainController* getMainController(NodeBase* n)
{
    // Gives null if the node, its network or the script processor is missing, so callers have to
    // check the result.
    if (auto* network = n != nullptr ? n->getRootNetwork() : nullptr)
        if (auto* sp = network->getScriptProcessor())
            return sp->getMainController();

    return nullptr;
}

/** "-1" stands for no stored state. */
juce::String readState(const juce::var& v)
{
    const auto s = v.toString();
    return s == "-1" ? juce::String() : s;
}

} // namespace dynamic_data_cpp

namespace pimpl
{

using namespace PropertyIds;
using EventType = runa::ComplexDataUIUpdaterBase::EventType;

provider_base::~provider_base() = default;

dynamic_base::dynamic_base(data::base& o, DataType t, int slotIndex) : owner(o), type(t), index(slotIndex) {}

dynamic_base::~dynamic_base()
{
    // The slot leaves everything that could still call it, the forced update source, the tree
    // entry and the data's updater, before it gives up its reference to the data.
    if (auto* f = forcedUpdateSource.get())
        f->removeForcedUpdateListener(this);

    masterReference.clear();
    entryListener.attach({});

    if (currentData != nullptr)
        currentData->getUpdater().removeEventListener(this);

    currentData = nullptr;
}

juce::Identifier dynamic_base::getEntryId(DataType t)
{
    switch (t)
    {
    case DataType::Table:
        return "Table";
    case DataType::SliderPack:
        return "SliderPack";
    case DataType::AudioFile:
        return "AudioFile";
    case DataType::Filter:
        return "Filter";
    case DataType::DisplayBuffer:
        return "DisplayBuffer";
    default:
        return "Unknown";
    }
}

juce::Identifier dynamic_base::getListId(DataType t)
{
    // Builds the plural, for instance "Table" becomes "Tables". Lists are looked up in the tree by
    // this name, so changing it would make initialise create a new, empty list beside an existing
    // one.
    return juce::Identifier(getEntryId(t).toString() + "s");
}

void dynamic_base::setCurrent(runa::ComplexDataUIBase* d)
{
    // Returning early for the same object keeps its listener registration as it is. Otherwise the
    // listener has to leave the old object while currentData still refers to it.
    if (currentData.get() == d)
        return;

    if (currentData != nullptr)
        currentData->getUpdater().removeEventListener(this);

    currentData = d;

    if (currentData != nullptr)
        currentData->getUpdater().addEventListener(this);
}

void dynamic_base::initialise(NodeBase* parent)
{
    parentNode = parent;

    if (parent == nullptr)
        return;

    auto* network = parent->getRootNetwork();

    if (network != nullptr)
    {
        if (auto* f = dynamic_cast<kolt::ExternalDataHolderWithForcedUpdate*>(network->getExternalDataHolder()))
        {
            forcedUpdateSource = f;
            f->addForcedUpdateListener(this);
        }
    }

    auto* um = parent->getUndoManager();
    auto list =
        parent->getValueTree().getOrCreateChildWithName(ComplexData, um).getOrCreateChildWithName(getListId(type), um);

    // Fills the list up to this slot's position, so slot 2 on an empty list creates three entries.
    // An Index of -1 selects the embedded object and an EmbeddedData of -1 means no stored state.
    // The defaults are set without the undo manager because only adding the finished entry should
    // be an undo step.
    while (list.getNumChildren() <= index)
    {
        juce::ValueTree entry(getEntryId(type));
        entry.setProperty(Index, -1, nullptr);
        entry.setProperty(EmbeddedData, -1, nullptr);
        list.addChild(entry, -1, um);
    }

    dataTree = list.getChild(index);

    entryListener.attach(dataTree);
    // Attaching reports later changes only, so the stored state is loaded by hand here. It has to
    // be in the embedded object before setIndex hands that object to the owner.
    entryChanged(EmbeddedData, dataTree[EmbeddedData]);

    if (auto* mc = dynamic_data_cpp::getMainController(parent))
        getInternalData()->attachUpdater(mc->getGlobalUIUpdater());

    // Forced, so that the owner receives its data even if the slot already refers to the same
    // object.
    setIndex(runa::StoredNumber::toInt(dataTree[Index]), true);
}

void dynamic_base::EntryListener::valueTreePropertyChanged(juce::ValueTree& t, const juce::Identifier& id)
{
    // A value tree listener also hears property changes in child trees, hence the comparison with
    // the entry itself.
    if (t == tree && (id == Index || id == EmbeddedData))
        slot.entryChanged(id, t[id]);
}

void dynamic_base::entryChanged(const juce::Identifier& id, const juce::var& v)
{
    if (id == Index)
        setIndex(runa::StoredNumber::toInt(v), false);
    else if (runa::StoredNumber::toInt(dataTree[Index]) == -1)
    {
        // Stored state only matters while the embedded object is selected. The comparison also
        // ends a loop: onComplexDataEvent writes the object's state into this property, which
        // leads back here, and the equal state is not loaded again. After an undo the states
        // differ, so the older one is loaded.
        const auto newState = dynamic_data_cpp::readState(v);
        auto* internal = getInternalData();

        if (newState != dynamic_data_cpp::readState(internal->toBase64String()))
            internal->fromBase64String(newState);
    }

    sendForcedUpdate();
}

void dynamic_base::sendForcedUpdate()
{
    if (auto* f = forcedUpdateSource.get())
        f->sendForceUpdateMessage(this, type, runa::StoredNumber::toInt(dataTree[Index]));
}

void dynamic_base::setIndex(int newIndex, bool force)
{
    runa::ComplexDataUIBase* next = nullptr;
    auto* n = parentNode.get();
    auto* network = n != nullptr ? n->getRootNetwork() : nullptr;

    if (newIndex != -1 && network != nullptr)
        if (auto* h = network->getExternalDataHolder())
            next = h->getComplexBaseType(type, newIndex);

    // Index -1, a missing holder and an index the holder has no object for all end at the embedded
    // object, so the slot is not left empty.
    if (next == nullptr)
        next = getInternalData();

    // Without force, an unchanged object needs no lock and no new handover. A forced call goes on,
    // because the owner may have to read the same object again.
    if (next == currentData.get() && !force)
        return;

    // The node may be processing the old object, and the slot's reference may
    // be its last one: switch with the audio thread outside the network and
    // let the old object go only once the node has the new one.
    runa::ComplexDataUIBase::Ptr previous = currentData;
    // Declared after previous and therefore destroyed before it: the lock opens first, and only
    // then can the old object be released.
    DspNetwork::ScopedNetworkWriteLock sl(network, true);
    setCurrent(next);
    updateExternalData();
}

void dynamic_base::updateExternalData()
{
    auto* d = currentData.get();

    if (d == nullptr)
        return;

    if (auto* mc = dynamic_data_cpp::getMainController(parentNode.get()))
    {
        d->attachUpdater(mc->getGlobalUIUpdater());
        d->setUndoManager(mc->getControlUndoManager());
    }

    kolt::ExternalData descriptor(d, index);

    {
        // The owner takes over the descriptor under the data's write lock, so no reader that holds
        // the data lock runs in the middle of the handover. The lock ends before the ring buffer
        // refresh and the source notification below.
        runa::ReadWriteSpinLock::ScopedWriteLock sl(d->getDataLock());
        owner.setExternalData(descriptor, index);
    }

    if (auto* rb = dynamic_cast<runa::SimpleRingBuffer*>(d))
        runa::SimpleRingBuffer::refreshPropertyObject(rb);

    // This method also runs for content changes of the same object. Only a different object is
    // announced as a new source, so audiofile does not treat an edit as a switch.
    if (lastHandedOver != d)
    {
        lastHandedOver = d;
        sourceWatcher.setNewSource(d);
    }
}

void dynamic_base::forceRebuild(DataType t, int indexToRefresh)
{
    if (!dataTree.isValid())
        return;

    const int own = runa::StoredNumber::toInt(dataTree[Index]);

    // Only slots using exactly this external object react. A slot on its embedded object has index
    // -1 and is left alone, even if -1 is passed in.
    if (own != -1 && t == type && own == indexToRefresh)
        setIndex(own, true);
}

void dynamic_base::onComplexDataEvent(EventType t, juce::var)
{
    // Other events, such as moves of the display value, change no content, so they neither store
    // state nor cause a handover.
    if (t != EventType::IndexChange && t != EventType::ContentChange)
        return;

    // Only embedded content is saved in the entry; an external object is merely referred to by its
    // index. The write goes through the node's undo manager, so an edit can be undone through the
    // entry.
    if (currentData.get() == getInternalData() && dataTree.isValid())
    {
        if (auto* n = parentNode.get())
        {
            dataTree.setProperty(EmbeddedData, getInternalData()->toBase64String(), n->getUndoManager());
        }
    }

    updateExternalData();
}

runa::Table* dynamic_base::getTable(int)
{
    // The slot holds one object, so the index argument is ignored here and in the getters below.
    // The cast gives null if the current object is of another type.
    return dynamic_cast<runa::Table*>(currentData.get());
}

runa::SliderPackData* dynamic_base::getSliderPack(int)
{
    return dynamic_cast<runa::SliderPackData*>(currentData.get());
}

runa::MultiChannelAudioBuffer* dynamic_base::getAudioFile(int)
{
    return dynamic_cast<runa::MultiChannelAudioBuffer*>(currentData.get());
}

runa::FilterDataObject* dynamic_base::getFilterData(int)
{
    return dynamic_cast<runa::FilterDataObject*>(currentData.get());
}

runa::SimpleRingBuffer* dynamic_base::getDisplayBuffer(int)
{
    return dynamic_cast<runa::SimpleRingBuffer*>(currentData.get());
}

} // namespace pimpl

//==============================================================================

namespace dynamic
{

using namespace PropertyIds;

void sliderpack::initialise(NodeBase* parent)
{
    dynamicT::initialise(parent);

    numListener.setCallback(dataTree, {NumParameters}, runa::valuetree::AsyncMode::Synchronously,
                            [this](const juce::Identifier&, const juce::var& v)
                            {
                                // A void value means the property is absent, in which case the
                                // pack keeps its size.
                                if (v.isVoid())
                                    return;

                                if (auto* sp = getSliderPack(0))
                                    sp->setNumSliders(juce::jmin(runa::StoredNumber::toInt(v), MaxSliders));
                            });
}

audiofile::audiofile(data::base& o, int slotIndex) : dynamicT(o, slotIndex)
{
    // Registered in the constructor, so the watcher already reports during initialise; the
    // initialised flag keeps sourceHasChanged from acting on that.
    sourceWatcher.addSourceListener(this);
}

audiofile::~audiofile()
{
    sourceWatcher.removeSourceListener(this);
}

void audiofile::sourceHasChanged(runa::ComplexDataUIBase*, runa::ComplexDataUIBase* newSource)
{
    auto* af = dynamic_cast<runa::MultiChannelAudioBuffer*>(newSource);

    // During initialise the first handover would otherwise replace the stored limits with the
    // range of the buffer just connected.
    if (!initialised || af == nullptr || !dataTree.isValid())
        return;

    const auto r = af->getCurrentRange();
    auto* um = af->getUndoManager();
    dataTree.setProperty(MinValue, r.getStart(), um);
    dataTree.setProperty(MaxValue, r.getEnd(), um);
}

void audiofile::initialise(NodeBase* parent)
{
    auto* mc = dynamic_data_cpp::getMainController(parent);

    // The embedded buffer gets its file provider before the base class loads stored state into it.
    runa::PooledAudioFileDataProvider::attachTo(*internalData, mc);

    dynamicT::initialise(parent);
    initialised = true;

    rangeListener.setCallback(
        dataTree, {MinValue, MaxValue}, runa::valuetree::AsyncMode::Synchronously,
        [this](const juce::Identifier&, const juce::var&)
        {
            // The limits are two separate properties, so the callback can run when only one of
            // them exists; it then waits for the other.
            if (!dataTree.hasProperty(MinValue) || !dataTree.hasProperty(MaxValue))
                return;

            auto* af = getAudioFile(0);

            if (af == nullptr)
                return;

            // stored limits are checked against the loaded samples first
            const auto total = af->getTotalRange();
            const auto limit = [total](const juce::var& v)
            {
                const auto d = static_cast<double>(v);
                // Clamped as a double first, since converting an out-of-range double to int is
                // undefined. With samples 0..1000, stored limits of -50 and 4000 become 0 and
                // 1000; a value that is not finite becomes the start.
                return std::isfinite(d) ? static_cast<int>(juce::jlimit(static_cast<double>(total.getStart()),
                                                                        static_cast<double>(total.getEnd()), d))
                                        : total.getStart();
            };

            const int minValue = limit(dataTree[MinValue]);
            const int maxValue = limit(dataTree[MaxValue]);

            // Empty or reversed ranges are skipped. This also covers the moment between two
            // writes: going from 0..100 to 200..300, the new minimum is first seen with the old
            // maximum and ignored, then the second write applies both.
            if (minValue < maxValue)
                af->setRange({minValue, maxValue});
        });
}

void audiofile::onComplexDataEvent(runa::ComplexDataUIUpdaterBase::EventType t, juce::var newValue)
{
    dynamicT::onComplexDataEvent(t, newValue);

    if (t == runa::ComplexDataUIUpdaterBase::EventType::DisplayValue || !initialised)
        return;

    if (auto* af = getAudioFile(0))
    {
        // A copy taken before the writes: the first write can trigger the range callback and
        // change the buffer's range, but the second still stores the intended end.
        const auto r = af->getCurrentRange();
        auto* um = af->getUndoManager();
        dataTree.setProperty(MinValue, r.getStart(), um);
        dataTree.setProperty(MaxValue, r.getEnd(), um);
    }
}

void displaybuffer::initialise(NodeBase* parent)
{
    dynamicT::initialise(parent);

    auto* rb = getDisplayBuffer(0);

    // Without a property object there is no list of properties to watch, so no listener is
    // installed.
    if (rb == nullptr || rb->getPropertyObject() == nullptr)
        return;

    ringListener.setCallback(dataTree, rb->getPropertyObject()->getPropertyList(),
                             runa::valuetree::AsyncMode::Synchronously,
                             [this](const juce::Identifier& id, const juce::var& v)
                             {
                                 // The buffer is fetched again on each change, as the slot may
                                 // have switched to another one since. The watched names remain
                                 // those of the buffer found at initialisation.
                                 if (auto* b = getDisplayBuffer(0); b != nullptr && !v.isVoid())
                                     b->setProperty(id, v);
                             });
}

} // namespace dynamic
} // namespace data
} // namespace weavenet

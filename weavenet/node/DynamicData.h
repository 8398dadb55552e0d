#pragma once

#include "core/data/ComplexDataUIBase.h"
#include "core/valuetree/PropertyListener.h"
#include "ui/data/FilterDataObject.h"
#include "ui/data/MultiChannelAudioBuffer.h"
#include "ui/data/SimpleRingBuffer.h"
#include "ui/data/SliderPackData.h"
#include "ui/data/Table.h"
#include "weavenet/hosting/ExternalDataHolder.h"
#include "weavenet/templates/DataBase.h"

namespace weavenet
{

class NodeBase;

namespace data
{
namespace pimpl
{

/** One data slot of a node: it hands the node either its own embedded data
    object or a shared object of the network's data holder, chosen by the
    slot entry's "Index" in the node tree ("ComplexData"), and keeps the
    embedded object's state in "EmbeddedData". */
class dynamic_base : public kolt::ExternalDataHolder,
                     public kolt::ExternalDataHolderWithForcedUpdate::ForcedUpdateListener,
                     public runa::ComplexDataUIUpdaterBase::EventListener
{
public:
    using DataType = kolt::ExternalData::DataType;

    dynamic_base(data::base& owner, DataType t, int index);
    ~dynamic_base() override;

    /** Binds the slot to its node: creates or finds its entry, follows it
        and picks the data object. */
    virtual void initialise(NodeBase* parent);

    virtual runa::ComplexDataUIBase* getInternalData() const = 0;

    /** Hands the current object to the owner under the object's write lock. */
    void updateExternalData();

    /** Switches to the shared object at index (-1: the embedded one). */
    void setIndex(int newIndex, bool force);

    runa::ComplexDataUIBase* getCurrentData() const { return currentData.get(); }
    juce::ValueTree getDataTree() const { return dataTree; }
    DataType getDataType() const noexcept { return type; }
    int getSlotIndex() const noexcept { return index; }

    /** The node the slot was initialised for; null before or once it is gone. */
    NodeBase* getParentNode() const { return parentNode.get(); }

    int getNumDataObjects(DataType t) const override { return t == type ? 1 : 0; }
    runa::Table* getTable(int) override;
    runa::SliderPackData* getSliderPack(int) override;
    runa::MultiChannelAudioBuffer* getAudioFile(int) override;
    runa::FilterDataObject* getFilterData(int) override;
    runa::SimpleRingBuffer* getDisplayBuffer(int) override;
    bool removeDataObject(DataType, int) override { return true; }

    void forceRebuild(DataType t, int index) override;
    void onComplexDataEvent(runa::ComplexDataUIUpdaterBase::EventType t, juce::var newValue) override;

    runa::ComplexDataUIBase::SourceWatcher sourceWatcher;

    /** The plural child of "ComplexData" for a kind: "Tables", "SliderPacks", ... */
    static juce::Identifier getListId(DataType t);
    static juce::Identifier getEntryId(DataType t);

protected:
    void setCurrent(runa::ComplexDataUIBase* d);
    void sendForcedUpdate();

    juce::WeakReference<NodeBase> parentNode;
    data::base& owner;
    runa::ComplexDataUIBase::Ptr currentData;
    runa::ComplexDataUIBase* lastHandedOver = nullptr;
    juce::WeakReference<kolt::ExternalDataHolderWithForcedUpdate> forcedUpdateSource;
    const DataType type;
    const int index;
    juce::ValueTree dataTree;
    /** Reports every change of the entry's "Index" and "EmbeddedData". */
    struct EntryListener : public juce::ValueTree::Listener
    {
        explicit EntryListener(dynamic_base& s) : slot(s) {}
        ~EntryListener() override { tree.removeListener(this); }

        void attach(juce::ValueTree t)
        {
            tree.removeListener(this);
            tree = t;
            tree.addListener(this);
        }

        void valueTreePropertyChanged(juce::ValueTree& t, const juce::Identifier& id) override;

        dynamic_base& slot;
        juce::ValueTree tree;
    };

    void entryChanged(const juce::Identifier& id, const juce::var& v);

    EntryListener entryListener{*this};

    JUCE_DECLARE_WEAK_REFERENCEABLE(dynamic_base)
};

template <class T>
constexpr kolt::ExternalData::DataType getDataTypeOf()
{
    using DT = kolt::ExternalData::DataType;

    if constexpr (std::is_base_of_v<runa::Table, T>)
        return DT::Table;
    else if constexpr (std::is_base_of_v<runa::SliderPackData, T>)
        return DT::SliderPack;
    else if constexpr (std::is_base_of_v<runa::MultiChannelAudioBuffer, T>)
        return DT::AudioFile;
    else if constexpr (std::is_base_of_v<runa::FilterDataObject, T>)
        return DT::Filter;
    else
        return DT::DisplayBuffer;
}

/** A slot with an embedded object of class T. */
template <class T>
class dynamicT : public dynamic_base
{
public:
    dynamicT(data::base& o, int slotIndex) : dynamic_base(o, getDataTypeOf<T>(), slotIndex), internalData(new T())
    {
        setCurrent(internalData.get());
        updateExternalData();
    }

    runa::ComplexDataUIBase* getInternalData() const override { return internalData.get(); }

protected:
    juce::ReferenceCountedObjectPtr<T> internalData;
};

/** The face through which a node's editor reaches the data slot of a node
    wrapped with its slot (`wrap::data`). */
class provider_base
{
public:
    virtual ~provider_base();

    /** The wrapper's data slot. */
    virtual dynamic_base* getDataSlot() = 0;
};

} // namespace pimpl

namespace dynamic
{

using table = pimpl::dynamicT<runa::SampleLookupTable>;
using filter = pimpl::dynamicT<runa::FilterDataObject>;

/** A slider-pack slot; "NumParameters" sets the number of sliders (at most 4096). */
class sliderpack : public pimpl::dynamicT<runa::SliderPackData>
{
public:
    static constexpr int MaxSliders = 4096;

    using dynamicT::dynamicT;
    void initialise(NodeBase* parent) override;

private:
    runa::valuetree::PropertyListener numListener;
};

/** An audio-file slot: pooled audio files, "MinValue"/"MaxValue" as the
    used range; switching to another buffer writes that buffer's range. */
class audiofile : public pimpl::dynamicT<runa::MultiChannelAudioBuffer>, public runa::ComplexDataUIBase::SourceListener
{
public:
    audiofile(data::base& owner, int slotIndex);
    ~audiofile() override;

    void initialise(NodeBase* parent) override;
    void onComplexDataEvent(runa::ComplexDataUIUpdaterBase::EventType t, juce::var newValue) override;
    void sourceHasChanged(runa::ComplexDataUIBase* oldSource, runa::ComplexDataUIBase* newSource) override;

private:
    runa::valuetree::PropertyListener rangeListener;
    bool initialised = false;
};

/** A display-buffer slot; the ring buffer's properties are kept in the entry. */
class displaybuffer : public pimpl::dynamicT<runa::SimpleRingBuffer>
{
public:
    using dynamicT::dynamicT;
    void initialise(NodeBase* parent) override;

private:
    runa::valuetree::PropertyListener ringListener;
};

} // namespace dynamic
} // namespace data
} // namespace weavenet

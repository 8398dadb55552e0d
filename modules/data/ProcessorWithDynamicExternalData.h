#pragma once

#include "modules/data/ProcessorWithExternalData.h"
#include "ui/data/FilterDataObject.h"
#include "ui/data/MultiChannelAudioBuffer.h"
#include "ui/data/SimpleRingBuffer.h"
#include "ui/data/SliderPackData.h"
#include "ui/data/Table.h"

namespace runa
{

/** External data created on demand: requesting an object that is not there
    creates it at exactly the requested index, padding the list with empty
    entries. The object counts are saved as "Num<Kind>" properties. */
class ProcessorWithDynamicExternalData : public ProcessorWithExternalData
{
public:
    /** Counts above this in a restored state are taken as this many. */
    static constexpr int MaxRestoredObjectsPerType = 1024;

    explicit ProcessorWithDynamicExternalData(MainController* mc);
    ~ProcessorWithDynamicExternalData() override;

    int getNumDataObjects(DataType t) const override;

    Table* getTable(int index) override { return getOrCreate(tables, DataType::Table, index); }
    SliderPackData* getSliderPack(int index) override { return getOrCreate(sliderPacks, DataType::SliderPack, index); }
    MultiChannelAudioBuffer* getAudioFile(int index) override
    {
        return getOrCreate(audioFiles, DataType::AudioFile, index);
    }
    FilterDataObject* getFilterData(int index) override { return getOrCreate(filterData, DataType::Filter, index); }
    SimpleRingBuffer* getDisplayBuffer(int index) override
    {
        return getOrCreate(displayBuffers, DataType::DisplayBuffer, index);
    }

    /** Stores an object made elsewhere at index; a null object or one of
        another kind stores an empty entry. */
    void setDataObject(DataType t, int index, ComplexDataUIBase* obj);

    /** "Num<Kind>" = count for every kind that has objects. */
    void saveDataObjectCounts(juce::ValueTree& v) const;

    /** Creates the objects each "Num<Kind>" property asks for. */
    void restoreDataObjectCounts(const juce::ValueTree& v);

    /** When targetIndex is below this module's count of the kind, the
        source's object replaces the entry there. */
    void linkTo(DataType t, kolt::ExternalDataHolder& source, int sourceIndex, int targetIndex) override;

private:
    template <typename T>
    static void storeAt(juce::ReferenceCountedArray<T>& list, int index, T* obj)
    {
        while (list.size() < index)
            list.add(nullptr);

        if (index < list.size())
            list.set(index, obj);
        else
            list.add(obj);
    }

    template <typename T>
    T* getOrCreate(juce::ReferenceCountedArray<T>& list, DataType t, int index)
    {
        if (index < 0)
            return nullptr;

        if (auto* existing = list[index].get())
            return existing;

        storeAt(list, index, static_cast<T*>(createDataObject(t)));
        return list[index].get();
    }

    juce::ReferenceCountedArray<SliderPackData> sliderPacks;
    juce::ReferenceCountedArray<Table> tables;
    juce::ReferenceCountedArray<MultiChannelAudioBuffer> audioFiles;
    juce::ReferenceCountedArray<SimpleRingBuffer> displayBuffers;
    juce::ReferenceCountedArray<FilterDataObject> filterData;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ProcessorWithDynamicExternalData)
};

} // namespace runa

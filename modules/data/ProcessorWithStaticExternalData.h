#pragma once

#include "modules/data/ProcessorWithExternalData.h"
#include "ui/data/MultiChannelAudioBuffer.h"
#include "ui/data/SimpleRingBuffer.h"
#include "ui/data/SliderPackData.h"
#include "ui/data/Table.h"

namespace runa
{

/** Fixed counts of tables, slider packs, audio files and display buffers,
    all created at construction. Holds no filter data. */
class ProcessorWithStaticExternalData : public ProcessorWithExternalData
{
public:
    ProcessorWithStaticExternalData(MainController* mc, int numTables, int numSliderPacks, int numAudioFiles,
                                    int numDisplayBuffers);
    ~ProcessorWithStaticExternalData() override;

    int getNumDataObjects(DataType t) const override;

    Table* getTable(int index) override { return tables[index].get(); }
    SliderPackData* getSliderPack(int index) override { return sliderPacks[index].get(); }
    MultiChannelAudioBuffer* getAudioFile(int index) override { return audioFiles[index].get(); }
    FilterDataObject* getFilterData(int) override { return nullptr; }
    SimpleRingBuffer* getDisplayBuffer(int index) override { return displayBuffers[index].get(); }

    /** For module code that knows its counts. */
    Table* getTableUnchecked(int index) const { return tables.getUnchecked(index).get(); }
    SliderPackData* getSliderPackUnchecked(int index) const { return sliderPacks.getUnchecked(index).get(); }
    MultiChannelAudioBuffer* getAudioFileUnchecked(int index) const { return audioFiles.getUnchecked(index).get(); }
    SimpleRingBuffer* getDisplayBufferUnchecked(int index) const { return displayBuffers.getUnchecked(index).get(); }

    /** Tables, slider packs, audio files and display buffers: the source's
        object replaces the entry at targetIndex when that index is below
        this module's count. */
    void linkTo(DataType t, kolt::ExternalDataHolder& source, int sourceIndex, int targetIndex) override;

private:
    // a missing source object would empty a slot that module code reads unchecked
    template <typename T>
    static bool replaceEntry(juce::ReferenceCountedArray<T>& list, int index, T* sourceObject)
    {
        if (sourceObject == nullptr)
            return false;

        list.set(index, sourceObject);
        return true;
    }

    juce::ReferenceCountedArray<SliderPackData> sliderPacks;
    juce::ReferenceCountedArray<Table> tables;
    juce::ReferenceCountedArray<MultiChannelAudioBuffer> audioFiles;
    juce::ReferenceCountedArray<SimpleRingBuffer> displayBuffers;
};

} // namespace runa

#pragma once

#include "core/data/ComplexDataUIBase.h"
#include "modules/data/ProcessorWithExternalData.h"

namespace runa
{

/** External data of one kind with a count fixed at construction. The
    getters answer only for that kind (never for filter data). */
class ProcessorWithSingleStaticExternalData : public ProcessorWithExternalData
{
public:
    ProcessorWithSingleStaticExternalData(MainController* mc, DataType t, int numObjects);
    ~ProcessorWithSingleStaticExternalData() override;

    int getNumDataObjects(DataType t) const override;

    Table* getTable(int index) override;
    SliderPackData* getSliderPack(int index) override;
    MultiChannelAudioBuffer* getAudioFile(int index) override;
    FilterDataObject* getFilterData(int) override { return nullptr; }
    SimpleRingBuffer* getDisplayBuffer(int index) override;

    /** Shares the source's object when sourceIndex is below the source's
        count of this kind: it replaces the entry at targetIndex, or is
        appended for an index past the end. */
    void linkTo(DataType t, kolt::ExternalDataHolder& source, int sourceIndex, int targetIndex) override;

    DataType getDataType() const noexcept { return dataType; }

protected:
    /** The object at index when this module holds kind t, else null. */
    ComplexDataUIBase* getObject(DataType t, int index) const;

    const DataType dataType;
    juce::ReferenceCountedArray<ComplexDataUIBase> objects;
};

} // namespace runa

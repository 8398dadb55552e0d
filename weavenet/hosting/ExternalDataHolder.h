#pragma once

#include "weavenet/hosting/ExternalData.h"

namespace runa
{
class ComplexDataUIBase;
class Table;
class SliderPackData;
class MultiChannelAudioBuffer;
class FilterDataObject;
class SimpleRingBuffer;
} // namespace runa

namespace kolt
{

/** The interface of every owner of shared data objects: hosts enumerate the
    objects by kind and index through it and link one owner's slot to
    another owner's object. */
class ExternalDataHolder
{
public:
    virtual ~ExternalDataHolder();

    virtual int getNumDataObjects(ExternalData::DataType t) const = 0;

    virtual runa::Table* getTable(int index) = 0;
    virtual runa::SliderPackData* getSliderPack(int index) = 0;
    virtual runa::MultiChannelAudioBuffer* getAudioFile(int index) = 0;
    virtual runa::FilterDataObject* getFilterData(int index) = 0;
    virtual runa::SimpleRingBuffer* getDisplayBuffer(int index) = 0;

    /** Makes the object at targetIndex refer to the source's object at
        sourceIndex. Does nothing unless overridden. */
    virtual void linkTo(ExternalData::DataType t, ExternalDataHolder& source, int sourceIndex, int targetIndex);

    virtual bool removeDataObject(ExternalData::DataType t, int index) = 0;

    /** The object of that kind and index through the typed getters; null for
        kinds outside the five real ones or a missing object. */
    runa::ComplexDataUIBase* getComplexBaseType(ExternalData::DataType t, int index);
};

} // namespace kolt

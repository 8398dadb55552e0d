/*
 * Holds a single list of data objects whose kind is chosen at construction and answers the typed
 * getters from it. The getters share one lookup that compares the requested kind with the stored
 * one, which is what makes their downcasts valid. Linking puts a shared object into the list and
 * then lets the base class record the link.
 */
#include "modules/data/ProcessorWithSingleStaticExternalData.h"

#include "ui/data/FilterDataObject.h"
#include "ui/data/MultiChannelAudioBuffer.h"
#include "ui/data/SimpleRingBuffer.h"
#include "ui/data/SliderPackData.h"
#include "ui/data/Table.h"

namespace runa
{

ProcessorWithSingleStaticExternalData::ProcessorWithSingleStaticExternalData(MainController* mc, DataType t,
                                                                             int numObjects)
    : ProcessorWithExternalData(mc), dataType(t)
{
    for (int i = 0; i < numObjects; ++i)
        objects.add(createDataObject(t));
}

ProcessorWithSingleStaticExternalData::~ProcessorWithSingleStaticExternalData() = default;

int ProcessorWithSingleStaticExternalData::getNumDataObjects(DataType t) const
{
    return t == dataType ? objects.size() : 0;
}

ComplexDataUIBase* ProcessorWithSingleStaticExternalData::getObject(DataType t, int index) const
{
    // The array's operator[] returns null for an index out of range, so a wrong index and a wrong
    // kind look the same to the caller.
    return t == dataType ? objects[index].get() : nullptr;
}

Table* ProcessorWithSingleStaticExternalData::getTable(int index)
{
    return static_cast<Table*>(getObject(DataType::Table, index));
}

SliderPackData* ProcessorWithSingleStaticExternalData::getSliderPack(int index)
{
    return static_cast<SliderPackData*>(getObject(DataType::SliderPack, index));
}

MultiChannelAudioBuffer* ProcessorWithSingleStaticExternalData::getAudioFile(int index)
{
    return static_cast<MultiChannelAudioBuffer*>(getObject(DataType::AudioFile, index));
}

SimpleRingBuffer* ProcessorWithSingleStaticExternalData::getDisplayBuffer(int index)
{
    return static_cast<SimpleRingBuffer*>(getObject(DataType::DisplayBuffer, index));
}

void ProcessorWithSingleStaticExternalData::linkTo(DataType t, kolt::ExternalDataHolder& source, int sourceIndex,
                                                   int targetIndex)
{
    // The source index is checked against the source's count before the object is requested, so a
    // source that creates objects on request does not grow through a link.
    if (t != dataType || targetIndex < 0 || !juce::isPositiveAndBelow(sourceIndex, source.getNumDataObjects(t)))
        return;

    // a source slot without an object would leave this slot empty for code
    // that reads it unchecked
    ComplexDataUIBase::Ptr sourceObject = source.getComplexBaseType(t, sourceIndex);

    if (sourceObject == nullptr)
        return;

    // Setting an entry releases this module's reference to the former object, which is deleted if
    // nobody else holds one. Raw pointers fetched from a getter earlier must be fetched again.
    if (targetIndex < objects.size())
        objects.set(targetIndex, sourceObject.get());
    else
        objects.add(sourceObject.get());

    ProcessorWithExternalData::linkTo(t, source, sourceIndex, targetIndex);
}

} // namespace runa

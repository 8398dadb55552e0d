/*
 * Keeps one growable list per data kind for a module and routes each request by kind to the
 * matching list. Objects stored from outside, linked or created on demand all pass through one
 * store helper that pads with null entries, so a count is a list length and not a number of live
 * objects. Saving writes these counts alone, and restoring requests each index below them so that
 * the objects exist again.
 */
#include "modules/data/ProcessorWithDynamicExternalData.h"
#include "core/util/StoredNumber.h"

namespace runa
{

ProcessorWithDynamicExternalData::ProcessorWithDynamicExternalData(MainController* mc) : ProcessorWithExternalData(mc)
{
}

ProcessorWithDynamicExternalData::~ProcessorWithDynamicExternalData()
{
    // Weak references turn null here, before the member lists are released, so their holders see
    // null and not a module whose data has gone.
    masterReference.clear();
}

int ProcessorWithDynamicExternalData::getNumDataObjects(DataType t) const
{
    switch (t)
    {
    case DataType::Table:
        return tables.size();
    case DataType::SliderPack:
        return sliderPacks.size();
    case DataType::AudioFile:
        return audioFiles.size();
    case DataType::Filter:
        return filterData.size();
    case DataType::DisplayBuffer:
        return displayBuffers.size();
    case DataType::numDataTypes:
    case DataType::ConstantLookup:
    default:
        return 0;
    }
}

void ProcessorWithDynamicExternalData::setDataObject(DataType t, int index, ComplexDataUIBase* obj)
{
    if (index < 0)
        return;

    // The static_casts below are valid only for an object of kind t. A slider pack passed for
    // table index 2 of an empty list becomes null and leaves three null entries.
    if (kolt::ExternalData::getDataTypeForClass(obj) != t)
        obj = nullptr;

    switch (t)
    {
    case DataType::Table:
        storeAt(tables, index, static_cast<Table*>(obj));
        break;
    case DataType::SliderPack:
        storeAt(sliderPacks, index, static_cast<SliderPackData*>(obj));
        break;
    case DataType::AudioFile:
        storeAt(audioFiles, index, static_cast<MultiChannelAudioBuffer*>(obj));
        break;
    case DataType::Filter:
        storeAt(filterData, index, static_cast<FilterDataObject*>(obj));
        break;
    case DataType::DisplayBuffer:
        storeAt(displayBuffers, index, static_cast<SimpleRingBuffer*>(obj));
        break;
    case DataType::numDataTypes:
    case DataType::ConstantLookup:
    default:
        break;
    }
}

void ProcessorWithDynamicExternalData::saveDataObjectCounts(juce::ValueTree& v) const
{
    kolt::ExternalData::forEachType(
        [&](DataType t)
        {
            const auto count = getNumDataObjects(t);

            // A kind without objects needs no property, since restoring reads a missing one as 0.
            if (count > 0)
                v.setProperty(kolt::ExternalData::getNumIdentifier(t), count, nullptr);
        });
}

void ProcessorWithDynamicExternalData::restoreDataObjectCounts(const juce::ValueTree& v)
{
    kolt::ExternalData::forEachType(
        [&](DataType t)
        {
            // A stored count of 5000 gives 1024 objects; a negative one makes the loop below run
            // zero times.
            const auto count =
                juce::jmin(StoredNumber::toInt(v.getProperty(kolt::ExternalData::getNumIdentifier(t), 0)),
                           MaxRestoredObjectsPerType);

            for (int i = 0; i < count; ++i)
                getComplexBaseType(t, i);
        });
}

void ProcessorWithDynamicExternalData::linkTo(DataType t, kolt::ExternalDataHolder& source, int sourceIndex,
                                              int targetIndex)
{
    // A link can replace an entry but not lengthen the list: with two tables, target index 2 is
    // refused.
    if (!kolt::ExternalData::isRealDataType(t) || !juce::isPositiveAndBelow(targetIndex, getNumDataObjects(t)))
        return;

    // a missing source object would empty the slot
    auto* sourceObject = source.getComplexBaseType(t, sourceIndex);

    if (sourceObject == nullptr)
        return;

    // The slot has to change before the base call, which notifies linkedDataChanged(); an override
    // reading the slot must find the shared object there.
    setDataObject(t, targetIndex, sourceObject);
    ProcessorWithExternalData::linkTo(t, source, sourceIndex, targetIndex);
}

} // namespace runa

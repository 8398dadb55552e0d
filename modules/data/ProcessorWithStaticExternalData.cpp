/*
 * Creates a module's tables, slider packs, audio files and display buffers in the constructor, so
 * their counts stay fixed from then on. Only linking changes the lists later, and it swaps an
 * entry in place without growing a list or emptying a slot, which module code reading by unchecked
 * index depends on. The base class hears of a link after a swap took place.
 */
#include "modules/data/ProcessorWithStaticExternalData.h"

namespace runa
{

ProcessorWithStaticExternalData::ProcessorWithStaticExternalData(MainController* mc, int numTables, int numSliderPacks,
                                                                 int numAudioFiles, int numDisplayBuffers)
    : ProcessorWithExternalData(mc)
{
    // The downcasts hold because createDataObject() picks the class from the same kind that is
    // passed here.
    for (int i = 0; i < numTables; ++i)
        tables.add(static_cast<Table*>(createDataObject(DataType::Table)));

    for (int i = 0; i < numSliderPacks; ++i)
        sliderPacks.add(static_cast<SliderPackData*>(createDataObject(DataType::SliderPack)));

    for (int i = 0; i < numAudioFiles; ++i)
        audioFiles.add(static_cast<MultiChannelAudioBuffer*>(createDataObject(DataType::AudioFile)));

    for (int i = 0; i < numDisplayBuffers; ++i)
        displayBuffers.add(static_cast<SimpleRingBuffer*>(createDataObject(DataType::DisplayBuffer)));
}

ProcessorWithStaticExternalData::~ProcessorWithStaticExternalData() = default;

int ProcessorWithStaticExternalData::getNumDataObjects(DataType t) const
{
    switch (t)
    {
    case DataType::Table:
        return tables.size();
    case DataType::SliderPack:
        return sliderPacks.size();
    case DataType::AudioFile:
        return audioFiles.size();
    case DataType::DisplayBuffer:
        return displayBuffers.size();
    // Filter data has no list here; its count of 0 makes linkTo() turn down filter links at the
    // first check.
    case DataType::Filter:
    case DataType::numDataTypes:
    case DataType::ConstantLookup:
    default:
        return 0;
    }
}

void ProcessorWithStaticExternalData::linkTo(DataType t, kolt::ExternalDataHolder& source, int sourceIndex,
                                             int targetIndex)
{
    // Checked before the source is asked, because a source that creates objects on request would
    // otherwise gain one for a refused link. With two tables, 0 and 1 pass while 2 and -1 do not.
    if (!juce::isPositiveAndBelow(targetIndex, getNumDataObjects(t)))
        return;

    bool replaced = false;

    switch (t)
    {
    case DataType::Table:
        replaced = replaceEntry(tables, targetIndex, source.getTable(sourceIndex));
        break;
    case DataType::SliderPack:
        replaced = replaceEntry(sliderPacks, targetIndex, source.getSliderPack(sourceIndex));
        break;
    case DataType::AudioFile:
        replaced = replaceEntry(audioFiles, targetIndex, source.getAudioFile(sourceIndex));
        break;
    case DataType::DisplayBuffer:
        replaced = replaceEntry(displayBuffers, targetIndex, source.getDisplayBuffer(sourceIndex));
        break;
    case DataType::Filter:
    case DataType::numDataTypes:
    case DataType::ConstantLookup:
    default:
        break;
    }

    // Without a swap the slot still holds its old object, so a link record would be false.
    if (replaced)
        ProcessorWithExternalData::linkTo(t, source, sourceIndex, targetIndex);
}

} // namespace runa

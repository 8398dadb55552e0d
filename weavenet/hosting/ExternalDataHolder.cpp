#include "weavenet/hosting/ExternalDataHolder.h"

#include "ui/data/FilterDataObject.h"
#include "ui/data/MultiChannelAudioBuffer.h"
#include "ui/data/SimpleRingBuffer.h"
#include "ui/data/SliderPackData.h"
#include "ui/data/Table.h"
#include "weavenet/hosting/OpaqueNode.h"

namespace kolt
{

ExternalDataHolder::~ExternalDataHolder() = default;

void ExternalDataHolder::linkTo(ExternalData::DataType, ExternalDataHolder&, int, int) {}

runa::ComplexDataUIBase* ExternalDataHolder::getComplexBaseType(ExternalData::DataType t, int index)
{
    switch (t)
    {
    case ExternalData::DataType::Table:
        return getTable(index);
    case ExternalData::DataType::SliderPack:
        return getSliderPack(index);
    case ExternalData::DataType::AudioFile:
        return getAudioFile(index);
    case ExternalData::DataType::Filter:
        return getFilterData(index);
    case ExternalData::DataType::DisplayBuffer:
        return getDisplayBuffer(index);
    case ExternalData::DataType::numDataTypes:
    case ExternalData::DataType::ConstantLookup:
    default:
        return nullptr;
    }
}

ExternalData ExternalDataHolder::getData(ExternalData::DataType t, int index)
{
    if (auto* obj = getComplexBaseType(t, index))
        return ExternalData(obj, getAbsoluteIndex(t, index));

    return {};
}

int ExternalDataHolder::getAbsoluteIndex(ExternalData::DataType t, int index) const
{
    const auto numBefore = juce::jlimit(0, ExternalData::NumRealDataTypes, static_cast<int>(t));

    for (int i = 0; i < numBefore; ++i)
        index += getNumDataObjects(static_cast<ExternalData::DataType>(i));

    return index;
}

void ExternalDataHolder::refreshExternalData(weavenet::OpaqueNode& node, ExternalDataHolder& source)
{
    int slot = 0;

    ExternalData::forEachType(
        [&](ExternalData::DataType t)
        {
            const auto numSlots = node.getNumDataObjects(static_cast<int>(t));

            for (int i = 0; i < numSlots; ++i)
                node.setExternalData(source.getData(t, i), slot++);
        });
}

} // namespace kolt

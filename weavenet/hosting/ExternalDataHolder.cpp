#include "weavenet/hosting/ExternalDataHolder.h"

#include "ui/data/FilterDataObject.h"
#include "ui/data/MultiChannelAudioBuffer.h"
#include "ui/data/SimpleRingBuffer.h"
#include "ui/data/SliderPackData.h"
#include "ui/data/Table.h"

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

} // namespace kolt

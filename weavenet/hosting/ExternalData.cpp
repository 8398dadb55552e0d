#include "weavenet/hosting/ExternalData.h"

#include "ui/data/FilterDataObject.h"
#include "ui/data/MultiChannelAudioBuffer.h"
#include "ui/data/SimpleRingBuffer.h"
#include "ui/data/SliderPackData.h"
#include "ui/data/Table.h"

namespace kolt
{

juce::Identifier ExternalData::getDataTypeName(DataType t, bool plural)
{
    switch (t)
    {
    case DataType::Table:
        return plural ? "Tables" : "Table";
    case DataType::SliderPack:
        return plural ? "SliderPacks" : "SliderPack";
    case DataType::AudioFile:
        return plural ? "AudioFiles" : "AudioFile";
    case DataType::Filter:
        return plural ? "Filters" : "Filter";
    case DataType::DisplayBuffer:
        return plural ? "DisplayBuffers" : "DisplayBuffer";
    case DataType::ConstantLookup:
        return "ConstantLookup";
    case DataType::numDataTypes:
    default:
        return {};
    }
}

juce::Identifier ExternalData::getNumIdentifier(DataType t)
{
    return juce::Identifier("Num" + getDataTypeName(t, true).toString());
}

ExternalData::DataType ExternalData::getDataTypeForId(const juce::Identifier& id, bool plural)
{
    for (int i = 0; i < NumRealDataTypes; ++i)
    {
        const auto t = static_cast<DataType>(i);

        if (getDataTypeName(t, plural) == id)
            return t;
    }

    return DataType::numDataTypes;
}

ExternalData::DataType ExternalData::getDataTypeForClass(runa::ComplexDataUIBase* obj)
{
    if (dynamic_cast<runa::SliderPackData*>(obj) != nullptr)
        return DataType::SliderPack;

    if (dynamic_cast<runa::Table*>(obj) != nullptr)
        return DataType::Table;

    if (dynamic_cast<runa::MultiChannelAudioBuffer*>(obj) != nullptr)
        return DataType::AudioFile;

    if (dynamic_cast<runa::FilterDataObject*>(obj) != nullptr)
        return DataType::Filter;

    if (dynamic_cast<runa::SimpleRingBuffer*>(obj) != nullptr)
        return DataType::DisplayBuffer;

    return DataType::numDataTypes;
}

void ExternalData::forEachType(const std::function<void(DataType)>& f)
{
    for (int i = 0; i < NumRealDataTypes; ++i)
        f(static_cast<DataType>(i));
}

} // namespace kolt

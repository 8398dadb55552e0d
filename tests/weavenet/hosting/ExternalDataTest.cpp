#include "weavenet/hosting/ExternalData.h"
#include "weavenet/hosting/ExternalDataHolder.h"

#include "ui/data/FilterDataObject.h"
#include "ui/data/MultiChannelAudioBuffer.h"
#include "ui/data/SimpleRingBuffer.h"
#include "ui/data/SliderPackData.h"
#include "ui/data/Table.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace kolt
{
namespace
{

using DT = ExternalData::DataType;

TEST(ExternalData, KindsHaveSingularPluralAndCountNames)
{
    struct Case
    {
        DT type;
        const char* singular;
        const char* plural;
        const char* count;
    };

    const Case cases[] = {
        {DT::Table, "Table", "Tables", "NumTables"},
        {DT::SliderPack, "SliderPack", "SliderPacks", "NumSliderPacks"},
        {DT::AudioFile, "AudioFile", "AudioFiles", "NumAudioFiles"},
        {DT::Filter, "Filter", "Filters", "NumFilters"},
        {DT::DisplayBuffer, "DisplayBuffer", "DisplayBuffers", "NumDisplayBuffers"},
        {DT::ConstantLookup, "ConstantLookup", "ConstantLookup", "NumConstantLookup"},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ(ExternalData::getDataTypeName(c.type, false).toString(), c.singular);
        EXPECT_EQ(ExternalData::getDataTypeName(c.type, true).toString(), c.plural);
        EXPECT_EQ(ExternalData::getNumIdentifier(c.type).toString(), c.count);
    }

    EXPECT_TRUE(ExternalData::getDataTypeName(DT::numDataTypes, true).isNull());
    EXPECT_TRUE(ExternalData::getDataTypeName(static_cast<DT>(17), false).isNull());
}

TEST(ExternalData, IdsMapBackToTheRealKindsOnly)
{
    struct Case
    {
        const char* id;
        bool plural;
        DT expected;
    };

    const Case cases[] = {
        {"SliderPacks", true, DT::SliderPack},       {"SliderPacks", false, DT::numDataTypes},
        {"SliderPack", false, DT::SliderPack},       {"Filters", true, DT::Filter},
        {"DisplayBuffer", false, DT::DisplayBuffer}, {"ConstantLookup", false, DT::numDataTypes},
        {"tables", true, DT::numDataTypes},
    };

    for (const auto& c : cases)
        EXPECT_EQ(ExternalData::getDataTypeForId(c.id, c.plural), c.expected) << c.id << " " << c.plural;
}

TEST(ExternalData, ObjectsAreClassifiedByTheirClass)
{
    const std::vector<std::pair<runa::ComplexDataUIBase::Ptr, DT>> cases = {
        {new runa::SampleLookupTable(), DT::Table},           {new runa::SliderPackData(), DT::SliderPack},
        {new runa::MultiChannelAudioBuffer(), DT::AudioFile}, {new runa::FilterDataObject(), DT::Filter},
        {new runa::SimpleRingBuffer(), DT::DisplayBuffer},    {nullptr, DT::numDataTypes},
    };

    for (const auto& c : cases)
        EXPECT_EQ(ExternalData::getDataTypeForClass(c.first.get()), c.second);
}

TEST(ExternalData, ForEachTypeVisitsTheFiveKindsInOrder)
{
    std::vector<DT> visited;
    ExternalData::forEachType([&visited](DT t) { visited.push_back(t); });

    EXPECT_EQ(visited, (std::vector<DT>{DT::Table, DT::SliderPack, DT::AudioFile, DT::Filter, DT::DisplayBuffer}));
    EXPECT_THROW(ExternalData::forEachType({}), std::bad_function_call);
}

/** One object of each kind at index 0. */
struct OneOfEach : public ExternalDataHolder
{
    int getNumDataObjects(DT t) const override { return ExternalData::isRealDataType(t) ? 1 : 0; }

    runa::Table* getTable(int i) override { return i == 0 ? table.get() : nullptr; }
    runa::SliderPackData* getSliderPack(int i) override { return i == 0 ? pack.get() : nullptr; }
    runa::MultiChannelAudioBuffer* getAudioFile(int i) override { return i == 0 ? audio.get() : nullptr; }
    runa::FilterDataObject* getFilterData(int i) override { return i == 0 ? filter.get() : nullptr; }
    runa::SimpleRingBuffer* getDisplayBuffer(int i) override { return i == 0 ? ring.get() : nullptr; }

    bool removeDataObject(DT, int) override { return true; }

    runa::Table::Ptr table = new runa::SampleLookupTable();
    runa::SliderPackData::Ptr pack = new runa::SliderPackData();
    runa::MultiChannelAudioBuffer::Ptr audio = new runa::MultiChannelAudioBuffer();
    runa::FilterDataObject::Ptr filter = new runa::FilterDataObject();
    runa::SimpleRingBuffer::Ptr ring = new runa::SimpleRingBuffer();
};

TEST(ExternalDataHolder, ComplexBaseTypeGoesThroughTheTypedGetters)
{
    OneOfEach h;

    const std::pair<DT, runa::ComplexDataUIBase*> cases[] = {
        {DT::Table, h.table.get()},    {DT::SliderPack, h.pack.get()},    {DT::AudioFile, h.audio.get()},
        {DT::Filter, h.filter.get()},  {DT::DisplayBuffer, h.ring.get()}, {DT::numDataTypes, nullptr},
        {DT::ConstantLookup, nullptr},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ(h.getComplexBaseType(c.first, 0), c.second) << static_cast<int>(c.first);
        EXPECT_EQ(h.getComplexBaseType(c.first, 1), nullptr) << static_cast<int>(c.first);
    }

    // the base link does nothing
    OneOfEach other;
    h.linkTo(DT::Table, other, 0, 0);
    EXPECT_NE(h.getTable(0), other.getTable(0));
}

} // namespace
} // namespace kolt

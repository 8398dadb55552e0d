/*
 * Checks a module that makes its data objects on demand: a request for an index not yet present
 * creates the object and grows the list of that kind. The tests follow these lists through
 * requests, saved and restored counts, objects handed in from elsewhere, and links to another
 * module. A link does not create its slot, so the slot has to be requested before linkTo() is
 * called.
 */
#include "tests/modules/data/TestDataModules.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

using namespace data_test;
using DT = kolt::ExternalData::DataType;

struct DynamicData : public ::testing::Test
{
    MainController mc;
    DynamicModule m{&mc, "dynamic"};
};

TEST_F(DynamicData, RequestsCreateObjectsAtTheRequestedIndex)
{
    // Asking for index 2 first makes the list three long, so entries 0 and 1 are counted before
    // they are requested.
    auto* third = m.getSliderPack(2);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(m.getNumDataObjects(DT::SliderPack), 3);

    auto* first = m.getSliderPack(0);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, third);
    // Filling an earlier entry must not replace a later one, since callers hold raw pointers to
    // it.
    EXPECT_EQ(m.getSliderPack(2), third);
    EXPECT_EQ(m.getNumDataObjects(DT::SliderPack), 3);

    EXPECT_EQ(m.getSliderPack(-1), nullptr);
    EXPECT_EQ(m.getNumDataObjects(DT::SliderPack), 3);

    // every kind, filters included
    EXPECT_NE(m.getFilterData(0), nullptr);
    EXPECT_EQ(m.getNumDataObjects(DT::Filter), 1);
    EXPECT_EQ(m.getComplexBaseType(DT::numDataTypes, 0), nullptr);
    EXPECT_EQ(m.getNumDataObjects(DT::numDataTypes), 0);
}

TEST_F(DynamicData, CountsAreSavedForKindsThatHaveObjects)
{
    // Requesting index 1 gives a table count of 2. Kinds that were not requested write no
    // property, hence two properties in total.
    m.getTable(1);
    m.getDisplayBuffer(0);

    juce::ValueTree v("Processor");
    m.saveDataObjectCounts(v);

    EXPECT_EQ(v.getNumProperties(), 2);
    EXPECT_EQ(static_cast<int>(v["NumTables"]), 2);
    EXPECT_EQ(static_cast<int>(v["NumDisplayBuffers"]), 1);
}

TEST_F(DynamicData, RestoredCountsCreateTheObjects)
{
    struct Case
    {
        juce::var numSliderPacks;
        int expected;
    };

    // Counts are limited at both ends: -4 and the text "two" give 0, and 1000000000 stops at
    // MaxRestoredObjectsPerType, so a bad state cannot demand a huge number of objects.
    const Case cases[] = {
        {3, 3}, {0, 0}, {-4, 0}, {"two", 0}, {1000000000, ProcessorWithDynamicExternalData::MaxRestoredObjectsPerType},
    };

    for (const auto& c : cases)
    {
        DynamicModule restored(&mc, "restored");
        juce::ValueTree v("Processor");
        v.setProperty("NumSliderPacks", c.numSliderPacks, nullptr);
        // A valid count beside the varying one shows that a bad value for one kind does not
        // disturb another.
        v.setProperty("NumFilters", 1, nullptr);

        restored.restoreDataObjectCounts(v);
        EXPECT_EQ(restored.getNumDataObjects(DT::SliderPack), c.expected) << c.numSliderPacks.toString();
        EXPECT_EQ(restored.getNumDataObjects(DT::Filter), 1);
        EXPECT_EQ(restored.getNumDataObjects(DT::Table), 0);

        if (c.expected > 0)
        {
            EXPECT_NE(restored.getSliderPack(c.expected - 1), nullptr);
        }
    }
}

TEST_F(DynamicData, ObjectsMadeElsewhereAreStoredWhenTheirKindMatches)
{
    // This reference keeps the table alive to the end of the test, so a table created later cannot
    // reuse its address and upset the pointer comparisons.
    Table::Ptr own = new SampleLookupTable();
    m.setDataObject(DT::Table, 4, own.get());
    EXPECT_EQ(m.getNumDataObjects(DT::Table), 5);
    EXPECT_EQ(m.getTable(4), own.get());

    // a mismatched or missing object leaves an empty entry, filled on the next request
    SliderPackData::Ptr pack = new SliderPackData();

    // The first pass passes the wrong kind, the second null. The getTable(4) call in the first
    // pass refills the entry, so the second pass again replaces a real table.
    for (ComplexDataUIBase* wrong :
         {static_cast<ComplexDataUIBase*>(pack.get()), static_cast<ComplexDataUIBase*>(nullptr)})
    {
        m.setDataObject(DT::Table, 4, wrong);
        EXPECT_EQ(m.getNumDataObjects(DT::Table), 5);

        auto* recreated = m.getTable(4);
        ASSERT_NE(recreated, nullptr);
        EXPECT_NE(recreated, own.get());
        EXPECT_NE(static_cast<ComplexDataUIBase*>(recreated), static_cast<ComplexDataUIBase*>(pack.get()));
    }

    m.setDataObject(DT::Table, -1, own.get());
    EXPECT_EQ(m.getNumDataObjects(DT::Table), 5);
}

TEST_F(DynamicData, LinksNeedAnExistingSlot)
{
    DynamicModule source(&mc, "source");
    auto* filter = source.getFilterData(0);

    // The module has no filter slot yet, so this link is ignored and leaves no record.
    m.linkTo(DT::Filter, source, 0, 0);
    EXPECT_EQ(m.getNumDataObjects(DT::Filter), 0);
    EXPECT_TRUE(m.getLinkRecords().empty());

    m.getFilterData(0);
    m.linkTo(DT::Filter, source, 0, 0);
    EXPECT_EQ(m.getFilterData(0), filter);
    EXPECT_EQ(m.getLinkValue(DT::Filter, 0), source.getLinkValue(DT::Filter, 0));
    // linkTo() has run twice by now, but only the link that took effect is reported.
    EXPECT_EQ(m.changedSlots, (std::vector<std::pair<DT, int>>{{DT::Filter, 0}}));

    // No link is made for this kind, so the record of the filter link remains the only one.
    m.linkTo(DT::ConstantLookup, source, 0, 0);
    EXPECT_EQ(m.getLinkRecords().size(), 1u);
}

} // namespace
} // namespace runa

/*
 * Checks how modules hold external data: creating objects with the controller's services, looking
 * them up by kind and index, and linking slots so that two modules share one object. A link
 * between modules that fits puts the source's object into the target slot, adds a record and
 * reports the changed slot; one that does not fit leaves the target's objects as they were.
 * Single-kind modules can append a slot for a target index past the end, whereas static modules
 * need the slot to exist. The link tests with several cases build new modules for each row, so no
 * link carries over.
 */
#include "tests/modules/data/TestDataModules.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

using namespace data_test;
using DT = kolt::ExternalData::DataType;

struct ExternalDataModules : public ::testing::Test
{
    // The modules are locals of the test bodies, so they are destroyed before the controller they
    // point to.
    MainController mc;
};

TEST_F(ExternalDataModules, CreatedObjectsGetTheControllersServices)
{
    PlainModule m(&mc, "m");

    for (auto t : {DT::Table, DT::SliderPack, DT::AudioFile, DT::Filter, DT::DisplayBuffer})
    {
        // The counted pointer takes hold of the new object and lets go of it at the end of each
        // pass.
        ComplexDataUIBase::Ptr obj = m.createDataObject(t);
        ASSERT_NE(obj, nullptr) << static_cast<int>(t);
        EXPECT_EQ(kolt::ExternalData::getDataTypeForClass(obj.get()), t);
        EXPECT_EQ(obj->getUpdater().getGlobalUIUpdater(), mc.getGlobalUIUpdater());
        EXPECT_EQ(obj->getUndoManager(true), mc.getControlUndoManager());
    }

    // numDataTypes and the cast -1 lie outside the real kinds, and ConstantLookup has no object to
    // create here; each request must give null instead of an object of some other kind.
    EXPECT_EQ(m.createDataObject(DT::numDataTypes), nullptr);
    EXPECT_EQ(m.createDataObject(DT::ConstantLookup), nullptr);
    EXPECT_EQ(m.createDataObject(static_cast<DT>(-1)), nullptr);
    EXPECT_TRUE(m.removeDataObject(DT::Table, 0));
}

TEST_F(ExternalDataModules, SingleKindModulesAnswerOnlyForTheirKind)
{
    TableModule tables(&mc, "tables", 3);
    PackModule packs(&mc, "packs", 2);

    struct Case
    {
        // The common base lets one loop put the same questions to both modules.
        ProcessorWithSingleStaticExternalData* module;
        DT ownType;
        int count;
    };

    const Case cases[] = {{&tables, DT::Table, 3}, {&packs, DT::SliderPack, 2}};

    for (const auto& c : cases)
    {
        // Going through the kinds also catches a module that answers for a foreign one: there the
        // count must be 0 and the object null.
        kolt::ExternalData::forEachType(
            [&](DT t)
            {
                EXPECT_EQ(c.module->getNumDataObjects(t), t == c.ownType ? c.count : 0) << static_cast<int>(t);
                EXPECT_EQ(c.module->getComplexBaseType(t, 0) != nullptr, t == c.ownType) << static_cast<int>(t);
            });

        // An index equal to the count is the first one past the end, 3 for the tables and 2 for
        // the packs.
        EXPECT_EQ(c.module->getComplexBaseType(c.ownType, c.count), nullptr);
        EXPECT_EQ(c.module->getComplexBaseType(c.ownType, -1), nullptr);
        EXPECT_EQ(c.module->getFilterData(0), nullptr);
    }

    EXPECT_EQ(tables.getTable(3), nullptr);
    // The unchecked getters are compared at valid indices only; here 2 is the last of three
    // tables.
    EXPECT_EQ(tables.getTableUnchecked(2), tables.getTable(2));
    EXPECT_EQ(packs.getSliderPackUnchecked(1), packs.getSliderPack(1));
    EXPECT_EQ(tables.getSliderPack(0), nullptr);
}

TEST_F(ExternalDataModules, StaticModulesHoldFourFixedLists)
{
    StaticModule m(&mc, "static", 2, 1, 3, 1);

    // The constructor's 2, 1, 3, 1 come back as the counts of four kinds. Filter has no number of
    // its own there and stays at 0.
    const std::pair<DT, int> counts[] = {
        {DT::Table, 2}, {DT::SliderPack, 1}, {DT::AudioFile, 3}, {DT::Filter, 0}, {DT::DisplayBuffer, 1},
    };

    for (const auto& c : counts)
    {
        EXPECT_EQ(m.getNumDataObjects(c.first), c.second) << static_cast<int>(c.first);
        // The count is the first index past the end; for Filter this asks for index 0, which must
        // be null as well.
        EXPECT_EQ(m.getComplexBaseType(c.first, c.second), nullptr) << static_cast<int>(c.first);

        for (int i = 0; i < c.second; ++i)
            EXPECT_NE(m.getComplexBaseType(c.first, i), nullptr);
    }

    EXPECT_EQ(m.getAudioFileUnchecked(2), m.getAudioFile(2));
    EXPECT_EQ(m.getDisplayBufferUnchecked(0), m.getDisplayBuffer(0));
}

TEST_F(ExternalDataModules, LinkedTablesAreSharedAndRecordedOnBothSides)
{
    TableModule a(&mc, "a", 2);
    TableModule b(&mc, "b", 1);
    // Taken before the link, so the check below proves that b receives a's existing table and not
    // a copy or a new one.
    auto* sharedTable = a.getTable(1);

    // The source index comes before the target index: table 1 of a goes into slot 0 of b.
    b.linkTo(DT::Table, a, 1, 0);

    ASSERT_EQ(b.getTable(0), sharedTable);
    EXPECT_EQ(b.getNumDataObjects(DT::Table), 1);

    // an edit through one module shows in the other
    a.getTable(1)->setTablePoint(1, 1.0f, 0.25f, 0.5f);
    // Point 1 was moved to x = 1.0 and y = 0.25, the right end of the curve, which entry 511
    // reads.
    EXPECT_FLOAT_EQ(b.getTableUnchecked(0)->readData()[511], 0.25f);

    EXPECT_EQ(b.getLinkValue(DT::Table, 0), a.getLinkValue(DT::Table, 1));
    EXPECT_EQ(b.getLinkRecords().size(), 1u);
    EXPECT_EQ(a.getLinkRecords().size(), 1u);
    // Only the linked slot gets a link value; table 0 of the same module keeps 0.
    EXPECT_EQ(a.getLinkValue(DT::Table, 0), 0);
    EXPECT_EQ(b.changedSlots, (std::vector<std::pair<DT, int>>{{DT::Table, 0}}));

    // the shared table outlives the module it came from
    Table::Ptr keep = sharedTable;
    // The three references are keep and the slots of a and b. The check is a lower bound, so
    // further holders do no harm.
    EXPECT_GE(keep->getReferenceCount(), 3);
}

TEST_F(ExternalDataModules, SingleKindLinksThatDoNotFitAreIgnored)
{
    struct Case
    {
        DT type;
        int sourceIndex;
        int targetIndex;
        int expectedCount;
        bool expectShared;
        const char* why;
    };

    // In the second row target index 4 is past b's single table, so the link lands in the next
    // free slot, 1, and the count becomes 2, not 5. The refused rows keep a count of 1.
    const Case cases[] = {
        {DT::Table, 1, 0, 1, true, "regular link"},
        {DT::Table, 0, 4, 2, true, "target past the end appends"},
        {DT::Table, 2, 0, 1, false, "source index past the source's count"},
        {DT::Table, -1, 0, 1, false, "negative source index"},
        {DT::Table, 0, -1, 1, false, "negative target index"},
        {DT::SliderPack, 0, 0, 1, false, "another kind"},
    };

    for (const auto& c : cases)
    {
        TableModule a(&mc, "a", 2);
        TableModule b(&mc, "b", 1);
        auto* own = b.getTable(0);

        b.linkTo(c.type, a, c.sourceIndex, c.targetIndex);

        EXPECT_EQ(b.getNumDataObjects(DT::Table), c.expectedCount) << c.why;
        // Reads the last slot, because an appended link ends up there: a count of 2 gives index 1.
        const auto* linked = b.getTable(c.expectedCount - 1);
        // A source index of -1 is raised to 0 to have a real table to compare with. Index 2 gives
        // null from a, which differs from b's own table, so the row counts as not shared.
        EXPECT_EQ(linked == a.getTable(juce::jmax(0, c.sourceIndex)), c.expectShared) << c.why;
        EXPECT_EQ(b.getLinkRecords().empty(), !c.expectShared) << c.why;

        if (!c.expectShared)
        {
            EXPECT_EQ(b.getTable(0), own) << c.why;
        }
    }
}

TEST_F(ExternalDataModules, StaticLinksNeedASlotAndASourceObject)
{
    struct Case
    {
        DT type;
        int sourceIndex;
        int targetIndex;
        bool expectShared;
        const char* why;
    };

    // The target has two tables, so slot 2 is the next one after its end; a single-kind module
    // would append here, but a static one refuses. In the fourth row the slot exists and the
    // source object is missing.
    const Case cases[] = {
        {DT::DisplayBuffer, 0, 0, true, "display buffer"},
        {DT::AudioFile, 0, 1, true, "second audio file"},
        {DT::Table, 0, 2, false, "no table slot 2"},
        {DT::SliderPack, 3, 0, false, "the source has no slider pack 3"},
        {DT::Filter, 0, 0, false, "no filter data in static modules"},
    };

    for (const auto& c : cases)
    {
        StaticModule source(&mc, "source", 1, 1, 1, 1);
        StaticModule target(&mc, "target", 2, 1, 2, 1);
        auto* before = target.getComplexBaseType(c.type, c.targetIndex);

        target.linkTo(c.type, source, c.sourceIndex, c.targetIndex);

        auto* after = target.getComplexBaseType(c.type, c.targetIndex);
        // The null test matters for the Filter row: both sides are null there, and comparing them
        // alone would report a shared object.
        EXPECT_EQ(after != nullptr && after == source.getComplexBaseType(c.type, c.sourceIndex), c.expectShared)
            << c.why;
        EXPECT_EQ(target.getLinkRecords().size(), c.expectShared ? 1u : 0u) << c.why;

        if (!c.expectShared)
        {
            EXPECT_EQ(after, before) << c.why;
        }
    }
}

/** A holder that is not a module: links from it share the object but leave no record. */
struct ForeignHolder : public kolt::ExternalDataHolder
{
    int getNumDataObjects(DT t) const override { return t == DT::SliderPack ? 1 : 0; }
    Table* getTable(int) override { return nullptr; }
    SliderPackData* getSliderPack(int i) override { return i == 0 ? pack.get() : nullptr; }
    MultiChannelAudioBuffer* getAudioFile(int) override { return nullptr; }
    FilterDataObject* getFilterData(int) override { return nullptr; }
    SimpleRingBuffer* getDisplayBuffer(int) override { return nullptr; }
    bool removeDataObject(DT, int) override { return true; }

    // Holds its own reference, so the pointer compared after the link stays valid whatever the
    // module does with its slot.
    SliderPackData::Ptr pack = new SliderPackData();
};

TEST_F(ExternalDataModules, LinksToForeignHoldersLeaveNoRecord)
{
    ForeignHolder foreign;
    PackModule m(&mc, "m", 1);

    m.linkTo(DT::SliderPack, foreign, 0, 0);
    EXPECT_EQ(m.getSliderPack(0), foreign.pack.get());
    EXPECT_TRUE(m.getLinkRecords().empty());
    // Unlike a link between two modules, this one reports no changed slot either, although the
    // object in slot 0 was replaced.
    EXPECT_TRUE(m.changedSlots.empty());
}

} // namespace
} // namespace runa

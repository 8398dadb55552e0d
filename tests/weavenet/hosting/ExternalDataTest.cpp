/*
 * Checks the descriptor that hands tables, slider packs, audio files, filters and display buffers
 * to nodes, and the holder that looks these objects up. The holder's typed getters stand behind
 * getComplexBaseType() and getData(), and the descriptors point into an object's storage, to which
 * blocks and audio buffers are then referred. Slots are numbered across the kinds in one fixed
 * order, and a node receives its data by that number. The last tests pick a stereo sample from
 * mapped items for a note event while other threads may hold the object's data lock.
 */
#include "weavenet/hosting/ExternalData.h"
#include "weavenet/hosting/ExternalDataHolder.h"

#include "core/events/RunaEvent.h"
#include "ui/data/FilterDataObject.h"
#include "ui/data/FilterGraph.h"
#include "ui/data/MultiChannelAudioBuffer.h"
#include "ui/data/RingBufferComponentBase.h"
#include "ui/data/SimpleRingBuffer.h"
#include "ui/data/SliderPack.h"
#include "ui/data/SliderPackData.h"
#include "ui/data/Table.h"
#include "ui/data/TableEditor.h"
#include "weavenet/hosting/OpaqueNode.h"
#include "weavenet/kolt/Block.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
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

    // ConstantLookup has a name and a count identifier like the others, but its plural is the same
    // word as its singular.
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

    // The end marker and values beyond it give a null identifier, so a caller can test the name
    // instead of checking the range of the enum first.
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

    // The flag has to agree with the spelling: "SliderPacks" is found as a plural but gives
    // numDataTypes as a singular. Case counts too, so "tables" is not found. ConstantLookup has a
    // name but does not map back, which means that names and ids are no exact inverse of each
    // other.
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
    // The counted pointer in each pair owns its new object, so the raw pointers passed on below
    // stay valid for the whole loop. A null object is a legal argument and classifies as
    // numDataTypes.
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

    // This is also the order in which the holder tests expect slots to be counted across the
    // kinds. ConstantLookup is not visited.
    EXPECT_EQ(visited, (std::vector<DT>{DT::Table, DT::SliderPack, DT::AudioFile, DT::Filter, DT::DisplayBuffer}));
    // An empty function is not skipped quietly: the first attempt to call it throws.
    EXPECT_THROW(ExternalData::forEachType({}), std::bad_function_call);
}

/** One object of each kind at index 0. */
struct OneOfEach : public ExternalDataHolder
{
    int getNumDataObjects(DT t) const override { return ExternalData::isRealDataType(t) ? 1 : 0; }

    // Index 0 is the only one with an object, so the tests can ask for index 1 to see how a
    // missing object is passed on.
    runa::Table* getTable(int i) override { return i == 0 ? table.get() : nullptr; }
    runa::SliderPackData* getSliderPack(int i) override { return i == 0 ? pack.get() : nullptr; }
    runa::MultiChannelAudioBuffer* getAudioFile(int i) override { return i == 0 ? audio.get() : nullptr; }
    runa::FilterDataObject* getFilterData(int i) override { return i == 0 ? filter.get() : nullptr; }
    runa::SimpleRingBuffer* getDisplayBuffer(int i) override { return i == 0 ? ring.get() : nullptr; }

    bool removeDataObject(DT, int) override { return true; }

    // The counted pointers keep the objects alive as long as the holder, while the getters above
    // hand out plain pointers that own nothing.
    runa::Table::Ptr table = new runa::SampleLookupTable();
    runa::SliderPackData::Ptr pack = new runa::SliderPackData();
    runa::MultiChannelAudioBuffer::Ptr audio = new runa::MultiChannelAudioBuffer();
    runa::FilterDataObject::Ptr filter = new runa::FilterDataObject();
    runa::SimpleRingBuffer::Ptr ring = new runa::SimpleRingBuffer();
};

TEST(ExternalData, EditorsFitTheKindOfObject)
{
    OneOfEach h;
    juce::UndoManager um;
    h.table->setUndoManager(&um);

    // createEditor() leaves ownership with the caller, so each result goes straight into a
    // unique_ptr.
    std::unique_ptr<runa::ComplexDataUIBase::EditorBase> forTable(ExternalData::createEditor(h.table.get()));
    auto* tableEditor = dynamic_cast<runa::TableEditor*>(forTable.get());
    ASSERT_NE(tableEditor, nullptr);
    EXPECT_EQ(tableEditor->getAttachedTable(), h.table.get());
    // Attaching an editor must leave the undo manager that was set on the table before in place.
    EXPECT_EQ(h.table->getUndoManager(true), &um);

    std::unique_ptr<runa::ComplexDataUIBase::EditorBase> forPack(ExternalData::createEditor(h.pack.get()));
    auto* packEditor = dynamic_cast<runa::SliderPack*>(forPack.get());
    ASSERT_NE(packEditor, nullptr);
    EXPECT_EQ(packEditor->getData(), h.pack.get());
    EXPECT_EQ(packEditor->getNumSliders(), h.pack->getNumSliders());

    std::unique_ptr<runa::ComplexDataUIBase::EditorBase> forFilter(ExternalData::createEditor(h.filter.get()));
    EXPECT_NE(dynamic_cast<runa::FilterGraph*>(forFilter.get()), nullptr);

    std::unique_ptr<runa::ComplexDataUIBase::EditorBase> forRing(ExternalData::createEditor(h.ring.get()));
    ASSERT_NE(dynamic_cast<runa::RingBufferComponentBase*>(forRing.get()), nullptr);
    // The editor arrives as an EditorBase, so this cast succeeds only if the created class is a
    // juce::Component as well, and without that it could not be shown on screen.
    EXPECT_NE(dynamic_cast<juce::Component*>(forRing.get()), nullptr);

    // No object means no editor, so callers have to be ready for a null result.
    EXPECT_EQ(ExternalData::createEditor(nullptr), nullptr);
}

TEST(ExternalDataHolder, ComplexBaseTypeGoesThroughTheTypedGetters)
{
    OneOfEach h;

    // The last two kinds have no typed getter, so they give null even at index 0, where each of
    // the other five has an object.
    const std::pair<DT, runa::ComplexDataUIBase*> cases[] = {
        {DT::Table, h.table.get()},    {DT::SliderPack, h.pack.get()},    {DT::AudioFile, h.audio.get()},
        {DT::Filter, h.filter.get()},  {DT::DisplayBuffer, h.ring.get()}, {DT::numDataTypes, nullptr},
        {DT::ConstantLookup, nullptr},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ(h.getComplexBaseType(c.first, 0), c.second) << static_cast<int>(c.first);
        // Index 1 lies past the single object of each kind. The null from the typed getter has to
        // come through unchanged.
        EXPECT_EQ(h.getComplexBaseType(c.first, 1), nullptr) << static_cast<int>(c.first);
    }

    // the base link does nothing
    OneOfEach other;
    h.linkTo(DT::Table, other, 0, 0);
    EXPECT_NE(h.getTable(0), other.getTable(0));
}

/** A holder with a given number of slider packs and an optional display
    buffer, tables and the rest missing. */
struct CountingHolder : public ExternalDataHolder
{
    int getNumDataObjects(DT t) const override
    {
        switch (t)
        {
        case DT::Table:
            return numTables;
        case DT::SliderPack:
            return packs.size();
        case DT::DisplayBuffer:
            return rings.size();
        default:
            return 0;
        }
    }

    runa::Table* getTable(int) override { return nullptr; }
    // The array's index operator gives a null pointer for an index out of range, so no check is
    // needed here. The plain pointer stays valid after the temporary counted pointer is gone,
    // because the array still holds a reference.
    runa::SliderPackData* getSliderPack(int i) override { return packs[i].get(); }
    runa::MultiChannelAudioBuffer* getAudioFile(int) override { return nullptr; }
    runa::FilterDataObject* getFilterData(int) override { return nullptr; }
    runa::SimpleRingBuffer* getDisplayBuffer(int i) override { return rings[i].get(); }
    bool removeDataObject(DT, int) override { return true; }

    // A bare number with no tables behind it. With 2 the holder counts two tables while getTable()
    // returns null for both, which is how the tests produce objects that are counted but missing.
    int numTables = 0;
    juce::ReferenceCountedArray<runa::SliderPackData> packs;
    juce::ReferenceCountedArray<runa::SimpleRingBuffer> rings;
};

TEST(ExternalDataHolder, ObjectsAreNumberedAcrossKinds)
{
    CountingHolder h;
    h.numTables = 2;

    for (int i = 0; i < 3; ++i)
        h.packs.add(new runa::SliderPackData());

    h.rings.add(new runa::SimpleRingBuffer());

    // An object's number is the count of all objects of earlier kinds plus its own index. Pack 1
    // is 2 + 1 = 3 and the display buffer is 2 + 3 + 0 + 0 = 5. Audio files and filters have no
    // objects here, so their index 0 lands on 5 as well. Kinds past the five real ones give the
    // total, 2 + 3 + 1 = 6.
    const std::tuple<DT, int, int> cases[] = {
        {DT::Table, 0, 0},         {DT::Table, 1, 1},        {DT::SliderPack, 0, 2},
        {DT::SliderPack, 1, 3},    {DT::AudioFile, 0, 5},    {DT::Filter, 0, 5},
        {DT::DisplayBuffer, 0, 5}, {DT::numDataTypes, 0, 6}, {DT::ConstantLookup, 0, 6},
    };

    for (const auto& [type, index, expected] : cases)
        EXPECT_EQ(h.getAbsoluteIndex(type, index), expected) << static_cast<int>(type) << " " << index;
}

TEST(ExternalDataHolder, EnumerationVisitsEveryObjectInSlotOrder)
{
    CountingHolder h;
    h.numTables = 2;

    for (int i = 0; i < 3; ++i)
        h.packs.add(new runa::SliderPackData());

    EXPECT_EQ(h.getAbsoluteIndex(DT::SliderPack, 1), 3);

    // Five calls are expected, two for the tables that are counted but null and three for the
    // packs. A missing object must still use up its slot, or the packs would slide down to 0 and
    // no longer agree with getAbsoluteIndex().
    std::vector<std::pair<int, DT>> seen;
    std::vector<runa::ComplexDataUIBase*> objects;
    ExternalDataHolder::forEachDataObject(&h,
                                          [&](const ExternalData& d, int slot)
                                          {
                                              seen.push_back({slot, d.dataType});
                                              objects.push_back(d.obj);
                                          });

    // the missing tables get empty descriptors; the packs are described
    const std::vector<std::pair<int, DT>> expected = {
        {0, DT::numDataTypes}, {1, DT::numDataTypes}, {2, DT::SliderPack}, {3, DT::SliderPack}, {4, DT::SliderPack}};
    EXPECT_EQ(seen, expected);
    // Slot 3 is pack 3 - 2 = 1, the same number that getAbsoluteIndex() gave for it above.
    EXPECT_EQ(objects[3], h.packs[1].get());

    int calls = 0;
    // A null holder is accepted and ends the enumeration before the first callback.
    ExternalDataHolder::forEachDataObject(nullptr, [&](const ExternalData&, int) { ++calls; });
    EXPECT_EQ(calls, 0);
}

/** What a node was handed, slot by slot. */
struct SlotRecorder
{
    // Matches the node's externalDataFunc entry, a plain function pointer that gets its object as
    // void*. The cast is right only because a SlotRecorder is what the test builds in the node's
    // storage.
    static void record(void* o, const ExternalData& d, std::int32_t slot)
    {
        static_cast<SlotRecorder*>(o)->received.push_back({slot, d.dataType, d.obj});
    }

    struct Entry
    {
        int slot;
        DT type;
        runa::ComplexDataUIBase* obj;

        // Needed to compare whole vectors below. The object is compared by address, so a different
        // object with equal content would not pass.
        bool operator==(const Entry& other) const
        {
            return slot == other.slot && type == other.type && obj == other.obj;
        }
    };

    std::vector<Entry> received;
};

TEST(ExternalDataHolder, RefreshHandsTheNodeEveryOneOfItsSlots)
{
    CountingHolder h;
    h.numTables = 1;
    h.packs.add(new runa::SliderPackData());
    h.rings.add(new runa::SimpleRingBuffer());

    weavenet::OpaqueNode node;
    // The recorder lives in the node's own storage, so the space must exist before the placement
    // new. The destructor entry is set as well, because the node knows no type: without it the
    // recorder's vector would not be destroyed along with the node.
    node.allocateObjectSpace(sizeof(SlotRecorder));
    auto* recorder = new (node.getObjectPtr()) SlotRecorder();
    node.destructFunc = [](void* o) { static_cast<SlotRecorder*>(o)->~SlotRecorder(); };
    node.externalDataFunc = SlotRecorder::record;

    // the node's counts decide, not the holder's
    const int counts[] = {1, 2, 0, 0, 1};
    std::copy(std::begin(counts), std::end(counts), node.numDataObjects);

    ExternalDataHolder::refreshExternalData(node, h);

    // The node asks for 1 + 2 + 0 + 0 + 1 = 4 slots. Table 0 is null in the holder and pack 1 is
    // past its only pack, so slots 0 and 2 arrive empty. The display buffer still comes in slot 3
    // instead of moving up, so a node can rely on fixed slot numbers.
    const std::vector<SlotRecorder::Entry> expected = {
        {0, DT::numDataTypes, nullptr},
        {1, DT::SliderPack, h.packs[0].get()},
        {2, DT::numDataTypes, nullptr},
        {3, DT::DisplayBuffer, h.rings[0].get()},
    };

    EXPECT_EQ(recorder->received, expected);
}

// The empty state in full. The kind is numDataTypes and not the enum value 0, which is Table, so
// an empty descriptor cannot be taken for a table.
void expectEmpty(const ExternalData& d)
{
    EXPECT_EQ(d.dataType, DT::numDataTypes);
    EXPECT_EQ(d.numSamples, 0);
    EXPECT_EQ(d.numChannels, 0);
    EXPECT_FALSE(d.isXYZ);
    EXPECT_EQ(d.data, nullptr);
    EXPECT_EQ(d.obj, nullptr);
    EXPECT_EQ(d.sampleRate, 0.0);
}

TEST(ExternalDataHolder, MissingObjectsGiveTheEmptyDescriptor)
{
    CountingHolder h;
    h.numTables = 2;

    expectEmpty(ExternalData());
    // The holder counts two tables but delivers null, so a count above zero is no promise that a
    // descriptor has data.
    expectEmpty(h.getData(DT::Table, 0));
    expectEmpty(h.getData(DT::numDataTypes, 0));
    expectEmpty(h.getData(DT::ConstantLookup, 0));
    expectEmpty(ExternalData(nullptr, 0));

    // The block starts with a size of 3 and an address that is not null, so the checks below show
    // that referBlockTo() resets it instead of leaving old contents behind. The address is only a
    // marker, and nothing is read through it.
    block b(reinterpret_cast<float*>(&h), 3);
    h.getData(DT::Table, 1).referBlockTo(b, 0);
    EXPECT_EQ(b.type, 128);
    EXPECT_EQ(b.size, 0);
    EXPECT_EQ(b.data, nullptr);

    const auto buffer = ExternalData().toAudioSampleBuffer();
    EXPECT_EQ(buffer.getNumChannels(), 0);
    EXPECT_EQ(buffer.getNumSamples(), 0);
}

TEST(ExternalData, SliderPackDescriptorPointsAtTheValues)
{
    CountingHolder h;
    h.packs.add(new runa::SliderPackData());
    auto* pack = h.packs[0].get();

    const auto d = h.getData(DT::SliderPack, 0);
    EXPECT_EQ(d.dataType, DT::SliderPack);
    // A new pack starts with 16 sliders, each of which is one sample of a single channel.
    EXPECT_EQ(d.numSamples, 16);
    EXPECT_EQ(d.numChannels, 1);
    EXPECT_EQ(d.data, pack->getDataArray());
    EXPECT_EQ(d.obj, pack);
    EXPECT_EQ(d.sampleRate, 0.0);

    // what a node writes into the descriptor shows in the pack
    static_cast<float*>(d.data)[13] = 0.25f;
    EXPECT_FLOAT_EQ(pack->getValue(13), 0.25f);

    block b;

    // A channel out of range is not refused. The pack has only one, so 3 and -1 both lead to the
    // same values as 0.
    for (int channel : {0, 3, -1})
    {
        d.referBlockTo(b, channel);
        EXPECT_EQ(b.size, 16);
        EXPECT_EQ(b.data, pack->getDataArray());
    }

    auto buffer = d.toAudioSampleBuffer();
    ASSERT_EQ(buffer.getNumChannels(), 1);
    EXPECT_EQ(buffer.getNumSamples(), 16);
    // Equal addresses show that the buffer refers to the pack's array and holds no copy, so it is
    // valid only as long as that array is.
    EXPECT_EQ(buffer.getReadPointer(0), pack->getDataArray());
}

TEST(ExternalData, TableAndFilterDescriptors)
{
    runa::Table::Ptr table = new runa::SampleLookupTable();
    const ExternalData t(table.get(), 0);
    EXPECT_EQ(t.dataType, DT::Table);
    EXPECT_EQ(t.numSamples, table->getTableSize());
    EXPECT_EQ(t.numChannels, 1);
    EXPECT_EQ(t.data, table->writeData());

    runa::FilterDataObject::Ptr filter = new runa::FilterDataObject();
    // A filter is described by its kind and object alone, while data and both counts stay at zero.
    // Code that wants samples therefore has to look at data or the counts, since a known dataType
    // does not promise any.
    const ExternalData f(filter.get(), 3);
    EXPECT_EQ(f.dataType, DT::Filter);
    EXPECT_EQ(f.numSamples, 0);
    EXPECT_EQ(f.numChannels, 0);
    EXPECT_EQ(f.data, nullptr);
    EXPECT_EQ(f.obj, filter.get());

    block b;
    f.referBlockTo(b, 0);
    EXPECT_EQ(b.size, 0);
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(f.toAudioSampleBuffer().getNumChannels(), 0);
}

TEST(ExternalData, DisplayBufferGivesItsWriteChannels)
{
    runa::SimpleRingBuffer::Ptr rb = new runa::SimpleRingBuffer();
    rb->setRingBufferSize(2, 8192);

    const ExternalData d(rb.get(), 0);
    EXPECT_EQ(d.dataType, DT::DisplayBuffer);
    EXPECT_EQ(d.numSamples, 8192);
    EXPECT_EQ(d.numChannels, 2);

    // For a display buffer data leads to an array of channel pointers, whereas for a slider pack
    // it is the float array itself. The right cast therefore depends on dataType.
    auto* const* channels = static_cast<float* const*>(d.data);
    EXPECT_EQ(channels[0], rb->getWriteBuffer().getReadPointer(0));
    EXPECT_EQ(channels[1], rb->getWriteBuffer().getReadPointer(1));

    // Channels are clamped to the valid range 0 to 1: asking for 5 gives channel 1 and asking for
    // -2 gives channel 0.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {5, 1}, {-2, 0}};
    block b;

    for (const auto& [channel, expected] : cases)
    {
        d.referBlockTo(b, channel);
        EXPECT_EQ(b.type, 128);
        EXPECT_EQ(b.size, 8192);
        EXPECT_EQ(b.data, channels[expected]) << channel;
    }

    const auto buffer = d.toAudioSampleBuffer();
    ASSERT_EQ(buffer.getNumChannels(), 2);
    EXPECT_EQ(buffer.getNumSamples(), 8192);
    EXPECT_EQ(buffer.getReadPointer(1), channels[1]);
}

// Each value tells where it came from: channel * 10000 + position, so sample 100 of channel 1 is
// 10100. This stays unambiguous for buffers of up to 10000 samples per channel.
juce::AudioSampleBuffer rampOf(int numChannels, int numSamples)
{
    juce::AudioSampleBuffer b(numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            b.setSample(c, i, static_cast<float>(c * 10000 + i));

    return b;
}

TEST(ExternalData, AudioFileDescriptorCoversTheUsedRange)
{
    runa::MultiChannelAudioBuffer::Ptr af = new runa::MultiChannelAudioBuffer();
    af->loadBuffer(rampOf(2, 2000), 48000.0);
    // The end of the range is exclusive, so 1100 - 100 = 1000 samples remain and sample 0 of the
    // descriptor is sample 100 of the file. On channel 1 the first value is 10000 + 100 = 10100,
    // and the last one, at 999, is 10000 + 1099 = 11099.
    af->setRange({100, 1100});

    const ExternalData d(af.get(), 0);
    EXPECT_EQ(d.dataType, DT::AudioFile);
    EXPECT_FALSE(d.isXYZ);
    EXPECT_EQ(d.numSamples, 1000);
    EXPECT_EQ(d.numChannels, 2);
    EXPECT_EQ(d.sampleRate, 48000.0);

    block b;
    d.referBlockTo(b, 1);
    ASSERT_EQ(b.size, 1000);
    EXPECT_EQ(b[0], 10100.0f);
    EXPECT_EQ(b[999], 11099.0f);

    // an empty audio file has nothing to refer to
    runa::MultiChannelAudioBuffer::Ptr empty = new runa::MultiChannelAudioBuffer();
    const ExternalData e(empty.get(), 0);
    EXPECT_EQ(e.dataType, DT::AudioFile);
    EXPECT_EQ(e.numSamples, 0);
    // The block still refers to the first file at this point, so it has to be emptied here and not
    // just left alone.
    e.referBlockTo(b, 0);
    EXPECT_EQ(b.size, 0);
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(e.toAudioSampleBuffer().getNumChannels(), 0);
}

/** "{XYZ::DescriptorList}" followed by a number of stereo samples at 22050 Hz. */
struct DescriptorListProvider : public runa::MultiChannelAudioBuffer::XYZProviderBase
{
    DescriptorListProvider() : XYZProviderBase(new runa::MultiChannelAudioBuffer::XYZPool()) {}

    juce::Identifier getId() const override { return "DescriptorList"; }

    bool parse(const juce::String& ref, juce::Array<runa::MultiChannelAudioBuffer::XYZItem>& items) override
    {
        // The number starts right after the wildcard, so "{XYZ::DescriptorList}3" gives three
        // items. Text without a number reads as 0 and gives an empty list, which still counts as
        // parsed.
        const auto n = ref.substring(getWildcard().length()).getIntValue();

        for (int i = 0; i < n; ++i)
        {
            runa::MultiChannelAudioBuffer::XYZItem item;
            item.data = new runa::MultiChannelAudioBuffer::SampleReference(true, "item" + juce::String(i));
            item.data->buffer.setSize(2, 10);
            item.data->sampleRate = 22050.0;
            items.add(item);
        }

        return true;
    }

    runa::MultiChannelAudioBuffer::DataProvider::Ptr getDataProvider() override { return nullptr; }
};

TEST(ExternalData, XYZDescriptorDescribesTheItems)
{
    runa::MultiChannelAudioBuffer::Ptr af = new runa::MultiChannelAudioBuffer();
    af->registerXYZProvider("DescriptorList", []() { return new DescriptorListProvider(); });

    struct Case
    {
        const char* text;
        int expectedItems;
        int expectedChannels;
        double expectedRate;
    };

    // Nothing but the items sets 22050 Hz and two channels, so the descriptor takes both from
    // them. With no item to ask it reports 0 channels and 44100 Hz, and the file is still an XYZ
    // file.
    for (const auto& c : {Case{"{XYZ::DescriptorList}3", 3, 2, 22050.0}, Case{"{XYZ::DescriptorList}0", 0, 0, 44100.0}})
    {
        // The registered provider turns this text into items, so the registration above has to
        // come first.
        af->fromBase64String(c.text);
        ASSERT_TRUE(af->isXYZ()) << c.text;

        const ExternalData d(af.get(), 0);
        EXPECT_TRUE(d.isXYZ);
        EXPECT_EQ(d.numSamples, c.expectedItems) << c.text;
        EXPECT_EQ(d.numChannels, c.expectedChannels) << c.text;
        EXPECT_EQ(d.sampleRate, c.expectedRate) << c.text;
        // With isXYZ set, data points at the first item of the file's list and numSamples counts
        // items. Code must look at isXYZ before it casts data to channel pointers.
        EXPECT_EQ(d.data, af->getXYZItems().begin());

        // the item list is no sample data
        block b;
        d.referBlockTo(b, 0);
        EXPECT_EQ(b.data, nullptr);
        EXPECT_EQ(d.toAudioSampleBuffer().getNumChannels(), 0);
    }
}

/** Two channels of audio a node owns. */
struct RampSource : public ExternalData::AudioSource
{
    RampSource(runa::MultiChannelAudioBuffer* target, int numChannels, int numSamples)
        : audio(rampOf(numChannels, numSamples)), file(target)
    {
    }

    double getSourceSampleRate() const override { return 96000.0; }
    int getSourceNumChannels() const override { return audio.getNumChannels(); }
    int getSourceNumSamples() const override { return audio.getNumSamples(); }
    // The descriptor keeps these pointers instead of copying the audio, so the source must outlive
    // it and must not resize its buffer in the meantime.
    float* getSourceChannel(int c) override { return audio.getWritePointer(c); }
    runa::MultiChannelAudioBuffer* getAudioFile() override { return file; }

    juce::AudioSampleBuffer audio;
    runa::MultiChannelAudioBuffer* file;
};

// Only loads are counted, so a notification about a modification cannot pass for the one load that
// is expected.
struct LoadCounter : public runa::MultiChannelAudioBuffer::Listener
{
    void bufferWasLoaded() override { ++loads; }
    void bufferWasModified() override {}
    int loads = 0;
};

TEST(ExternalData, AudioSourceIsLoadedIntoItsAudioFile)
{
    runa::MultiChannelAudioBuffer::Ptr af = new runa::MultiChannelAudioBuffer();
    LoadCounter counter;
    af->addListener(&counter);

    RampSource source(af.get(), 2, 300);
    // Building the descriptor is itself what loads the audio file. There is no separate call, and
    // the listener has been told by the time the constructor returns.
    const ExternalData d(source);

    EXPECT_EQ(d.dataType, DT::AudioFile);
    EXPECT_EQ(d.numChannels, 2);
    EXPECT_EQ(d.numSamples, 300);
    EXPECT_EQ(d.sampleRate, 96000.0);
    EXPECT_EQ(d.obj, af.get());

    // The channels are those of the source although obj is the audio file, so data and obj have
    // different owners in this case.
    auto* const* channels = static_cast<float* const*>(d.data);
    EXPECT_EQ(channels[0], source.audio.getReadPointer(0));
    EXPECT_EQ(channels[1], source.audio.getReadPointer(1));

    // the audio file holds its own copy
    EXPECT_EQ(counter.loads, 1);
    EXPECT_EQ(af->toBase64String(), "{INTERNAL}");
    EXPECT_EQ(af->getSampleRate(), 96000.0);
    EXPECT_EQ(af->getCurrentRange(), juce::Range<int>(0, 300));
    ASSERT_EQ(af->getBuffer().getNumChannels(), 2);
    EXPECT_NE(af->getBuffer().getReadPointer(1), source.audio.getReadPointer(1));
    // 1 * 10000 + 299 = 10299 shows that the copy reaches the last sample of the second channel.
    EXPECT_EQ(af->getBuffer().getSample(1, 299), 10299.0f);

    // Locals are destroyed in reverse order, so the counter goes before the audio file. It has to
    // be taken off the listener list while it still exists.
    af->removeListener(&counter);

    // without an audio file only the descriptor is made
    RampSource detached(nullptr, 1, 10);
    const ExternalData e(detached);
    EXPECT_EQ(e.obj, nullptr);
    EXPECT_EQ(static_cast<float* const*>(e.data)[0], detached.audio.getReadPointer(0));
}

TEST(ExternalData, DisplayedValueIsPostedToTheObject)
{
    runa::SliderPackData::Ptr pack = new runa::SliderPackData();
    ExternalData d(pack.get(), 0);
    d.setDisplayedValue(7.0);
    EXPECT_FLOAT_EQ(pack->getUpdater().getLastDisplayValue(), 7.0f);

    // nothing to post to
    ExternalData().setDisplayedValue(3.0);
}

TEST(ExternalData, DescriptorsAreBuiltWhileAnotherThreadResizes)
{
    runa::SliderPackData::Ptr pack = new runa::SliderPackData();
    std::atomic<bool> done{false};

    std::thread resizer(
        [&]()
        {
            for (int i = 0; i < 2000; ++i)
                pack->setNumSliders(i % 2 == 0 ? 8 : 24);

            done = true;
        });

    // Runs at least 2000 rounds and then goes on until the other thread has finished, so
    // descriptors are being built for as long as the resizing lasts.
    for (int i = 0; i < 2000 || !done.load(); ++i)
    {
        const ExternalData d(pack.get(), 0);
        // 16 is the size before the first change, and after that the size switches between 8 and
        // 24. Another number would mean that a half-made change was visible.
        EXPECT_TRUE(d.numSamples == 8 || d.numSamples == 16 || d.numSamples == 24) << d.numSamples;
        // Only the address is checked and nothing is read through it, because the other thread may
        // have resized the pack again by now.
        EXPECT_NE(d.data, nullptr);
    }

    resizer.join();
}

TEST(ExternalData, DescriptorOfAnObjectWhoseWriteLockIsHeld)
{
    runa::SliderPackData::Ptr pack = new runa::SliderPackData();
    // The lock is held by this same thread. If the constructor waited for it the test would never
    // end, and if it gave up the size would be missing.
    runa::ReadWriteSpinLock::ScopedWriteLock sl(pack->getDataLock());

    const ExternalData d(pack.get(), 0);
    EXPECT_EQ(d.numSamples, 16);
}

TEST(ExternalDataFactory, OffersOneIconPerKind)
{
    ExternalData::Factory f;
    // An unknown id gives an empty path and no error.
    EXPECT_TRUE(f.createPath("lfo").isEmpty());

    const juce::StringArray expectedIds{"table", "sliderpack", "audiofile", "filter", "displaybuffer"};
    EXPECT_EQ(f.getIds(), expectedIds);

    // the icon ids are the singular kind names in lower case
    for (int i = 0; i < ExternalData::NumRealDataTypes; ++i)
    {
        // Counting up from 0 ties the order of the icon ids to the enum: value 1 is "SliderPack",
        // which has to match the second id, "sliderpack". A kind inserted in only one of the two
        // lists fails here.
        const auto id = ExternalData::getDataTypeName(static_cast<DT>(i), false).toString().toLowerCase();
        EXPECT_EQ(id, expectedIds[i]);
        EXPECT_FALSE(f.createPath(id).isEmpty()) << id;
    }

    EXPECT_EQ(f.getIds(), expectedIds);
    // Lookup is case sensitive, so a kind name has to be put in lower case before it is used as an
    // icon id.
    EXPECT_TRUE(f.createPath("Table").isEmpty());
    EXPECT_TRUE(f.getId().isEmpty());
}

//==============================================================================

/** Three mapped samples: two velocity layers of one key range in group 1
    and a second group, each one-channel but the first. */
struct MultiSampleFixture
{
    using Item = runa::MultiChannelAudioBuffer::XYZItem;
    using Reference = runa::MultiChannelAudioBuffer::SampleReference;

    MultiSampleFixture()
    {
        // The ranges leave out their end, so velocity 64 belongs to the second layer and not to
        // the first. Root and length differ from item to item, 62 and 100, 66 and 200, 70 and 300,
        // which lets a test tell from the result which item was picked.
        items.add(item(0, 64, 60, 72, 62.0, 1, 2, 100));
        items.add(item(64, 128, 60, 72, 66.0, 1, 1, 200));
        items.add(item(0, 128, 60, 72, 70.0, 2, 1, 300));

        // The descriptor is filled by hand and points into the items array. The array must not
        // grow after this, as a reallocation would leave data pointing at freed memory.
        descriptor.dataType = ExternalData::DataType::AudioFile;
        descriptor.isXYZ = true;
        descriptor.numSamples = items.size();
        descriptor.data = items.begin();
        // This object holds none of the items. It matters for its data lock, which decides whether
        // a sample may be read.
        descriptor.obj = object.get();
    }

    static Item item(int v0, int v1, int k0, int k1, double root, int group, int channels, int length)
    {
        Item i;
        i.veloRange = {v0, v1};
        i.keyRange = {k0, k1};
        i.root = root;
        i.rrGroup = group;
        i.data = new Reference(true, "sample" + juce::String(length));
        i.data->buffer.setSize(channels, length);
        // Besides writing zeros, clear() sets the buffer's cleared flag, which a test below
        // expects to be dropped once the channels have been handed out.
        i.data->buffer.clear();
        i.data->loopRange = {10, length / 2};
        return i;
    }

    juce::ReferenceCountedObjectPtr<runa::MultiChannelAudioBuffer> object{new runa::MultiChannelAudioBuffer()};
    juce::Array<Item> items;
    ExternalData descriptor;
};

TEST(StereoSample, TheFirstEntryOfTheEventsRangesAndGroupIsPicked)
{
    MultiSampleFixture f;

    struct Case
    {
        int note, transpose, velocity, group;
        bool found;
        double root;
        int length;
    };

    // The key range 60 to 72 leaves out 72, and the transposed note counts, so 70 + 3 = 73 misses
    // as well. Note 60 and velocity 64 sit on the lower bounds and are found. Group 3 has no
    // items. A miss leaves the root at -1 and the sample without audio.
    const Case cases[] = {
        {64, 0, 40, 1, true, 62.0, 100}, {64, 0, 100, 1, true, 66.0, 200}, {64, 0, 100, 2, true, 70.0, 300},
        {60, 0, 64, 1, true, 66.0, 200}, {72, 0, 40, 1, false, -1.0, 0},   {70, 3, 40, 1, false, -1.0, 0},
        {64, 0, 40, 3, false, -1.0, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.note) + " + " + juce::String(c.transpose) + ", velocity " +
                     juce::String(c.velocity) + ", group " + juce::String(c.group));
        runa::RunaEvent e(runa::RunaEvent::Type::NoteOn, static_cast<std::uint8_t>(c.note),
                          static_cast<std::uint8_t>(c.velocity), 1);
        e.setTransposeAmount(c.transpose);

        StereoSample s;
        // The group is an input and has to be set before the call, while the fields checked below
        // are results.
        s.rrGroup = c.group;
        EXPECT_EQ(f.descriptor.getStereoSample(s, e), c.found);
        EXPECT_EQ(s.rootNote, c.root);
        // Note and velocity are filled in even when no item matches. The note includes the
        // transposition, so 70 with 3 is reported as 73.
        EXPECT_EQ(s.noteNumber, c.note + c.transpose);
        EXPECT_EQ(s.velocity, c.velocity);
        EXPECT_EQ(s.data[0].size, c.length);

        if (c.found)
        {
            EXPECT_EQ(s.loopRange, juce::Range<int>(10, c.length / 2));
            // Only the item of 100 samples has two channels. For the other two, both sides have to
            // point at the same audio.
            EXPECT_EQ(s.data[1].data == s.data[0].data, c.length != 100) << "mono audio fills both sides";
        }
    }

    // Item 1 was cleared when it was built. Asking a JUCE buffer for a writable channel drops the
    // flag even if no sample changes, so the flag no longer tells that the audio is silent.
    EXPECT_FALSE(f.items.getReference(1).data->buffer.hasBeenCleared()) << "taking the channels marks it";
}

TEST(StereoSample, OneSampleIsItsOwnRootAndEmptyAudioOffersNothing)
{
    juce::ReferenceCountedObjectPtr<runa::MultiChannelAudioBuffer> af(new runa::MultiChannelAudioBuffer());
    runa::RunaEvent e(runa::RunaEvent::Type::NoteOn, 50, 90, 1);
    StereoSample s;

    EXPECT_FALSE(ExternalData(af.get(), 0).getStereoSample(s, e)) << "no channels";
    EXPECT_FALSE(ExternalData().getStereoSample(s, e)) << "no data object";

    juce::AudioSampleBuffer mono(1, 480);
    mono.clear();
    af->loadBuffer(mono, 48000.0);

    ASSERT_TRUE(ExternalData(af.get(), 0).getStereoSample(s, e));
    // A plain file has no key mapping, so the root follows the note of the event, here 50, and the
    // sample plays at its recorded pitch.
    EXPECT_EQ(s.rootNote, 50.0) << "a pitch ratio of 1";
    EXPECT_EQ(s.data[0].size, 480);
    EXPECT_EQ(s.data[1].data, s.data[0].data);
    EXPECT_EQ(s.loopRange, juce::Range<int>(0, 480));
}

TEST(StereoSample, AWriterOnAnotherThreadGivesNoSampleAtOnce)
{
    MultiSampleFixture f;
    runa::RunaEvent e(runa::RunaEvent::Type::NoteOn, 64, 40, 1);
    // The two flags fix the order of events. The writer sets locked once it holds the lock and
    // keeps it until release is set, so the first read surely falls in between.
    std::atomic<bool> locked{false}, release{false};

    std::thread writer(
        [&]
        {
            runa::ReadWriteSpinLock::ScopedWriteLock sl(f.object->getDataLock());
            locked = true;

            while (!release.load())
                std::this_thread::yield();
        });

    while (!locked.load())
        std::this_thread::yield();

    StereoSample s;
    // This has to return at once. The writer lets go only after the next line, so a read that
    // waited for the lock would block both threads for good.
    EXPECT_FALSE(f.descriptor.getStereoSample(s, e));
    release = true;
    // Joining first makes sure the lock has been given back before the second read.
    writer.join();

    EXPECT_TRUE(f.descriptor.getStereoSample(s, e));

    // the writing thread itself still reads
    runa::ReadWriteSpinLock::ScopedWriteLock sl(f.object->getDataLock());
    EXPECT_TRUE(f.descriptor.getStereoSample(s, e));
}

} // namespace
} // namespace kolt

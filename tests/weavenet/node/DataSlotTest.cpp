/*
 * Checks how a node's data slots tie its tables, slider packs and audio files to entries in the
 * node's ValueTree. The tests build a network around one node with makeWith, write properties such
 * as Index, EmbeddedData or NumParameters into an entry, and then look at what the template object
 * received. Index -1 selects the data embedded in the node, while a valid index selects an object
 * of the SharingHolder. Control also runs the other way, as edits of embedded data and of the
 * audio range are written back into the entry. The last test switches slots on one thread while
 * another one processes.
 */
#include "tests/weavenet/node/InterpretedTestTemplates.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/OpaqueNodeDataHolder.h"
#include "weavenet/node/WrapperNode.h"

#include <atomic>
#include <thread>

namespace weavenet
{
namespace test
{
namespace
{

using namespace PropertyIds;
using DataType = kolt::ExternalData::DataType;

class DataSlotTest : public TemplateTest
{
protected:
    // Replaces the holder, so a second call would destroy the shared objects of the first one. The
    // network is wrapped around a chain called "net" that has the given node as its only child.
    DspNetwork* makeWith(juce::ValueTree child)
    {
        sharing = std::make_unique<SharingHolder>();
        return sharing->getOrCreate(network("net", node("container.chain", "net", {child})));
    }

    // A missing list gives an invalid tree with no children, so a count check fails cleanly
    // instead of crashing. A ValueTree is a handle to shared state, so writing through the result
    // changes the node's own entry.
    static juce::ValueTree entries(NodeBase* n, const char* list)
    {
        return n->getValueTree().getChildWithName(ComplexData).getChildWithName(list);
    }

    // The holder and its shared objects go before TemplateTest tears down its part.
    ~DataSlotTest() override { sharing = nullptr; }

    // Null until makeWith has run; tests that read tables or packs through it depend on that call.
    std::unique_ptr<SharingHolder> sharing;
};

TEST_F(DataSlotTest, SlotsCreateTheirEntriesAndKeepExtraOnes)
{
    auto* n = makeWith(node("tpl.data", "d"));
    auto* d = n->getNodeWithId("d");
    ASSERT_NE(d, nullptr);

    auto packs = entries(d, "SliderPacks");
    ASSERT_EQ(packs.getNumChildren(), 2);

    // A new entry starts with Index -1, which means embedded data, and with "-1" in place of a
    // stored state.
    for (auto e : packs)
    {
        EXPECT_EQ(e.getType().toString(), "SliderPack");
        EXPECT_EQ(static_cast<int>(e[Index]), -1);
        EXPECT_EQ(e[EmbeddedData].toString(), "-1");
    }

    EXPECT_EQ(entries(d, "Tables").getNumChildren(), 1);

    // a stored tree with more entries than slots keeps them
    auto stored = node("tpl.data", "s");
    juce::ValueTree tables("Tables");

    // Three entries against the single table slot of tpl.data, so two of them have no slot to
    // serve.
    for (int i = 0; i < 3; ++i)
    {
        juce::ValueTree e("Table");
        e.setProperty(Index, -1, nullptr);
        tables.addChild(e, -1, nullptr);
    }

    stored.getOrCreateChildWithName(ComplexData, nullptr).addChild(tables, -1, nullptr);
    auto* s = n->createFromValueTree(false, stored);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(entries(s, "Tables").getNumChildren(), 3);
}

TEST_F(DataSlotTest, IndexSwitchesBetweenSharedAndEmbeddedData)
{
    auto* n = makeWith(node("tpl.data", "d"));
    auto* d = n->getNodeWithId("d");
    auto& obj = object<DataTemplate>(d);

    // Kept for comparison by address: after the trip to shared data the slot must return this very
    // object, not an equal copy.
    auto* embedded = obj.table.getInternalData();
    EXPECT_EQ(obj.getReceived(DataType::Table, 0), embedded);

    auto* embeddedTable = dynamic_cast<runa::Table*>(embedded);
    ASSERT_NE(embeddedTable, nullptr);
    // Taken before the switch, to show that using a shared table leaves the embedded one's
    // contents alone.
    const auto before = embedded->toBase64String();

    // No message loop runs between this write and the checks, so the slot has to react to the
    // property change synchronously.
    entries(d, "Tables").getChild(0).setProperty(Index, 0, nullptr);
    EXPECT_EQ(obj.getReceived(DataType::Table, 0), sharing->tables[0].get());
    EXPECT_EQ(obj.table.getTable(0), sharing->tables[0].get());

    entries(d, "Tables").getChild(0).setProperty(Index, -1, nullptr);
    EXPECT_EQ(obj.getReceived(DataType::Table, 0), embedded);
    EXPECT_EQ(embedded->toBase64String(), before);

    // an index past the shared objects falls back to the embedded one
    entries(d, "Tables").getChild(0).setProperty(Index, 7, nullptr);
    EXPECT_EQ(obj.getReceived(DataType::Table, 0), embedded);

    // and the script method reaches the same entry
    EXPECT_TRUE(d->setComplexDataIndex("SliderPack", 1, 2));
    // The call names the type in the singular, then the slot and the index: pack slot 1 now reads
    // shared pack 2.
    EXPECT_EQ(obj.getReceived(DataType::SliderPack, 1), sharing->packs[2].get());
}

TEST_F(DataSlotTest, EmbeddedEditsAreStoredAndUndone)
{
    auto* n = makeWith(node("tpl.data", "d"));
    // Needs to be on before the edits, because the undo step below relies on the slot's writes
    // being recorded.
    n->setEnableUndoManager(true);
    auto* d = n->getNodeWithId("d");
    auto& obj = object<DataTemplate>(d);
    auto* pack = obj.pack0.getSliderPack(0);
    ASSERT_NE(pack, nullptr);

    // The synchronous notification gets the new state into the entry before the next line reads
    // it.
    pack->setValue(0, 0.25f, juce::sendNotificationSync);
    const auto first = entries(d, "SliderPacks").getChild(0)[EmbeddedData].toString();
    EXPECT_NE(first, "-1");
    EXPECT_EQ(first, pack->toBase64String());

    // Separates the two edits. In one transaction, undo would take back both and the entry would
    // not return to the 0.25 state.
    n->getUndoManager()->beginNewTransaction();
    pack->setValue(0, 0.75f, juce::sendNotificationSync);
    EXPECT_NE(entries(d, "SliderPacks").getChild(0)[EmbeddedData].toString(), first);

    // Undo only restores the string in the entry. The pack then follows its entry, which brings
    // the slider back from 0.75 to 0.25.
    n->getUndoManager(true)->undo();
    EXPECT_EQ(entries(d, "SliderPacks").getChild(0)[EmbeddedData].toString(), first);
    EXPECT_FLOAT_EQ(pack->getValue(0), 0.25f);

    // "-1" over an unchanged state changes nothing
    auto* table = obj.table.getInternalData();
    const auto tableState = table->toBase64String();
    // Written once as text and once as a number, since stored trees may hold either form and both
    // have to mean "no state".
    entries(d, "Tables").getChild(0).setProperty(EmbeddedData, "-1", nullptr);
    entries(d, "Tables").getChild(0).setProperty(EmbeddedData, -1, nullptr);
    EXPECT_EQ(table->toBase64String(), tableState);
}

TEST_F(DataSlotTest, ForcedUpdatesRelinkOnlySlotsOnSharedData)
{
    auto* n = makeWith(node("tpl.data", "d"));
    auto* d = n->getNodeWithId("d");
    auto& obj = object<DataTemplate>(d);

    entries(d, "SliderPacks").getChild(1).setProperty(Index, 2, nullptr);
    EXPECT_EQ(obj.getReceived(DataType::SliderPack, 1), sharing->packs[2].get());

    // the shared pack 2 is replaced
    sharing->packs.set(2, new runa::SliderPackData());
    // The message carries type and index, and the slot whose Index is 2 fetches its object again.
    // Slot 0 has Index -1 and must not be pulled over to shared data.
    sharing->sendForceUpdateMessage(nullptr, DataType::SliderPack, 2);

    EXPECT_EQ(obj.getReceived(DataType::SliderPack, 1), sharing->packs[2].get());
    EXPECT_EQ(obj.getReceived(DataType::SliderPack, 0), obj.pack0.getInternalData()) << "Index -1 stays embedded";
}

TEST_F(DataSlotTest, TheSameIndexHandsNothingOverButAForcedUpdateDoes)
{
    auto* n = makeWith(node("tpl.data", "d"));
    auto* d = n->getNodeWithId("d");
    auto& obj = object<DataTemplate>(d);

    entries(d, "Tables").getChild(0).setProperty(Index, 0, nullptr);
    ASSERT_EQ(obj.getReceived(DataType::Table, 0), sharing->tables[0].get());
    // Setting up the node and switching to shared data have already caused calls, so only
    // differences from this count are checked.
    const int calls = obj.numDataCalls;

    // The second argument forces the handover. Without it, setting the index that is already in
    // use is a no-op; with it, the same object is delivered once more.
    obj.table.setIndex(0, false);
    EXPECT_EQ(obj.numDataCalls, calls);

    obj.table.setIndex(0, true);
    EXPECT_EQ(obj.numDataCalls, calls + 1);

    // Has the same effect as a forced setIndex: exactly one more delivery, although the object is
    // unchanged.
    sharing->sendForceUpdateMessage(nullptr, DataType::Table, 0);
    EXPECT_EQ(obj.numDataCalls, calls + 2);
}

TEST_F(DataSlotTest, SharedDataIsNeverStoredAsEmbeddedAndFollowsTheSliderCount)
{
    auto* n = makeWith(node("tpl.data", "d"));
    auto* d = n->getNodeWithId("d");
    auto& obj = object<DataTemplate>(d);

    auto packEntry = entries(d, "SliderPacks").getChild(0);
    packEntry.setProperty(Index, 1, nullptr);
    sharing->packs[1]->setValue(3, 0.5f, juce::sendNotificationSync);
    EXPECT_EQ(packEntry[EmbeddedData].toString(), "-1") << "an edit of shared data writes nothing";

    // The count goes to whichever pack the slot currently uses. With Index 1 that is shared pack
    // 1, while the embedded pack must still equal a default-constructed one.
    packEntry.setProperty(NumParameters, 8, nullptr);
    EXPECT_EQ(sharing->packs[1]->getNumSliders(), 8) << "the shared pack follows the entry";
    EXPECT_EQ(obj.pack0.getInternalData()->toBase64String(), runa::SliderPackData().toBase64String());

    // a table slot answers only for tables
    EXPECT_EQ(obj.table.getSliderPack(0), nullptr);
    // A slot reports objects for its own data type only, so callers can ask any slot for any type
    // and get 0 or null.
    EXPECT_EQ(obj.table.getNumDataObjects(DataType::SliderPack), 0);
    EXPECT_EQ(obj.table.getNumDataObjects(DataType::Table), 1);
}

TEST_F(DataSlotTest, SliderCountsAreLimited)
{
    auto* n = makeWith(node("tpl.data", "d"));
    auto* d = n->getNodeWithId("d");
    auto* pack = object<DataTemplate>(d).pack0.getSliderPack(0);

    struct Case
    {
        juce::var stored;
        int expected;
    };

    // The cases build on each other on one entry: 12 is taken as it is, 100000 is cut to 4096, and
    // after that 0 and -3 leave 4096 standing.
    for (const auto& c : {Case{12, 12}, Case{100000, 4096}, Case{0, 4096}, Case{-3, 4096}})
    {
        entries(d, "SliderPacks").getChild(0).setProperty(NumParameters, c.stored, nullptr);
        EXPECT_EQ(pack->getNumSliders(), c.expected) << c.stored.toString();
    }
}

TEST_F(DataSlotTest, StoredAudioRangeIsAppliedOnlyWhenItIsNotEmpty)
{
    auto* n = makeWith(node("tpl.audio", "a"));
    auto* a = n->getNodeWithId("a");
    ASSERT_NE(a, nullptr);
    auto* af = object<AudioTemplate>(a).audio.getAudioFile(0);
    ASSERT_NE(af, nullptr);
    auto entry = entries(a, "AudioFiles").getChild(0);
    ASSERT_TRUE(entry.isValid());
    // juce::Array compares element by element, so the order of the providers counts as well.
    EXPECT_EQ(af->getAvailableXYZProviders(), juce::Array<juce::Identifier>({"SampleMap", "SFZ"}));

    // Gives the range a length to be clamped to; the limits below are all measured against these
    // 1000 samples.
    af->loadBuffer(juce::AudioSampleBuffer(2, 1000), 44100.0);
    af->setRange({100, 1000});

    // the range the audio file takes is written back into the entry
    EXPECT_EQ(static_cast<int>(entry[MinValue]), 100);
    EXPECT_EQ(static_cast<int>(entry[MaxValue]), 1000);

    struct Case
    {
        int maxValue;
        juce::Range<int> expected;
    };

    // MinValue stays 100: a maximum below it makes an empty range, which is
    // ignored; a maximum past the loaded length is clamped to it
    for (const auto& c :
         {Case{50, {100, 1000}}, Case{5000, {100, 1000}}, Case{400, {100, 400}}, Case{5000, {100, 1000}}})
    {
        // The second 5000 follows 400, so there the clamp has to widen the range again, from 400
        // back to 1000.
        entry.setProperty(MaxValue, c.maxValue, nullptr);
        EXPECT_EQ(af->getCurrentRange(), c.expected) << c.maxValue;
    }

    // The cases share one entry, so an ignored pair expects the range left by the case before.
    // 5000 and 6000 both clamp to 1000, which is empty, and 100 to 1000 stays. -50 is raised to 0,
    // giving 0 to 300. "abc" reads as 0, so with 700 it gives 0 to 700, and the pair 1000 and 1000
    // leaves that in place.
    struct Stored
    {
        juce::var minValue, maxValue;
        juce::Range<int> expected;
    };

    // stored limits are held to the loaded samples before they are compared:
    // a range wholly past the end would otherwise empty the buffer
    for (const auto& c : {Stored{5000, 6000, {100, 1000}}, Stored{-50, 300, {0, 300}}, Stored{2000, 200, {0, 300}},
                          Stored{"abc", 700, {0, 700}}, Stored{1000, 1000, {0, 700}}})
    {
        entry.setProperty(MinValue, c.minValue, nullptr);
        entry.setProperty(MaxValue, c.maxValue, nullptr);
        EXPECT_EQ(af->getCurrentRange(), c.expected) << c.minValue.toString() << " " << c.maxValue.toString();
        EXPECT_FALSE(af->getCurrentRange().isEmpty());
    }
}

TEST_F(DataSlotTest, LibraryHolderSuppliesOneSlotPerDeclaredObject)
{
    auto* n = makeWith(node("tpl.declared", "lib"));
    auto* lib = dynamic_cast<InterpretedNode*>(n->getNodeWithId("lib"));
    ASSERT_NE(lib, nullptr);
    auto* holder = lib->getDataHolder();
    ASSERT_NE(holder, nullptr);
    ASSERT_EQ(holder->getNumSlots(), 3);

    // Slots are numbered across all types, tables first here, while getSlotIndex counts within one
    // type. Slot 2 is therefore slider pack 1, and a slot addresses its own object with index 0.
    EXPECT_EQ(holder->getSlot(0)->getDataType(), DataType::Table);
    EXPECT_EQ(holder->getSlot(2)->getDataType(), DataType::SliderPack);
    EXPECT_EQ(holder->getSlot(2)->getSlotIndex(), 1);
    EXPECT_EQ(holder->getSliderPack(1), holder->getSlot(2)->getSliderPack(0));
    EXPECT_EQ(holder->getTable(1), nullptr);
    EXPECT_EQ(holder->getNumDataObjects(DataType::SliderPack), 2);

    auto& obj = object<DeclaredDataTemplate>(lib);
    EXPECT_EQ(obj.getReceived(DataType::Table, 0), holder->getSlot(0)->getCurrentData());
    EXPECT_EQ(obj.getReceived(DataType::SliderPack, 0), holder->getSlot(1)->getCurrentData());
    EXPECT_EQ(obj.getReceived(DataType::SliderPack, 1), holder->getSlot(2)->getCurrentData());

    // the slots follow their entries like a template's own slots
    entries(lib, "SliderPacks").getChild(1).setProperty(Index, 0, nullptr);
    EXPECT_EQ(obj.getReceived(DataType::SliderPack, 1), sharing->packs[0].get());

    // a plain node declares nothing and gets no holder
    EXPECT_EQ(dynamic_cast<InterpretedNode*>(n->createFromValueTree(false, node("tpl.gain", "g")))->getDataHolder(),
              nullptr);
}

TEST_F(DataSlotTest, SlotsSwitchAndSharedObjectsChangeWhileTheAudioThreadProcesses)
{
    auto* n = makeWith(node("math.table", "t"));
    n->setNumChannels(2);
    n->prepareToPlay(48000.0, 256);
    auto* w = dynamic_cast<WrapperNode*>(n->getNodeWithId("t"));
    ASSERT_NE(w, nullptr);
    // createExtraComponent hands over ownership. The slot pointer taken from the editor below is
    // not owned here.
    std::unique_ptr<juce::Component> c(w->createExtraComponent());
    auto* editor = dynamic_cast<data::ui::pimpl::editor_base*>(c.get());
    ASSERT_NE(editor, nullptr);
    auto* slot = editor->getSlot();

    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};

    // Nothing may leave the test early between here and the join: destroying a std::thread that is
    // still joinable terminates the program, so this stretch has no ASSERT. The lambda also refers
    // to locals of the test.
    std::thread audio(
        [&]
        {
            Block b(2, 256);

            while (!done.load())
            {
                auto d = b.data();
                n->process(d);
                ++blocks;
            }
        });

    // the slot menu's switches (embedded, shared 1, shared 2) and the host
    // replacing its tables, all on this thread
    for (int i = 0; i < 300; ++i)
    {
        // Cycles through items 1, 2 and 3. The last step is i = 299 with 299 % 3 = 2, so item 3 is
        // chosen last, which is Index 1 and what the final checks expect.
        editor->performMenuItem(1 + i % 3);

        // Replaces tables 0 and 1 in turn (i = 0, 7, 14 and so on), sometimes the one in use and
        // sometimes not.
        if (i % 7 == 0)
        {
            sharing->tables.set(i % 2, new runa::SampleLookupTable());
            sharing->sendForceUpdateMessage(nullptr, DataType::Table, i % 2);
        }

        // Holds this loop back until the audio thread has kept up, for example 5 blocks at i =
        // 250. Otherwise all switches could be over before the first block is processed.
        if (i % 50 == 0)
            while (blocks.load() < i / 50)
                std::this_thread::yield();
    }

    done = true;
    // The thread has to end before the slot is inspected and before the network goes away with the
    // holder.
    audio.join();

    EXPECT_EQ(static_cast<int>(slot->getDataTree()[Index]), 1);
    EXPECT_EQ(slot->getCurrentData(), sharing->tables[1].get());
    EXPECT_GT(blocks.load(), 0);
}

} // namespace
} // namespace test
} // namespace weavenet

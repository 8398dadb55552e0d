// The sampler's sound list under its sound lock, and the sound list a
// sample map tree gives.

#include "modules/sampler/ModulatorSampler.h"

#include "frontend/SampleManager.h"
#include "resources/files/FrontendHandler.h"
#include "resources/pools/PoolCollection.h"
#include "tests/core/threads/MessageLoopHelpers.h"
#include "tests/modules/sampler/TestSampleFiles.h"
#include "tests/modules/synth/TestMasterChain.h"

#include <gtest/gtest.h>

#include <thread>

namespace runa
{
namespace
{

// Every test here starts from the same map of three samples with key ranges 0-5, 10-15 and 20-25
// in groups 1, 2 and 3. The constructor loads it, so a test that wants an empty sampler has to
// clear it first.
class ModulatorSamplerTest : public ::testing::Test
{
protected:
    ModulatorSamplerTest()
    {
        sampler = new ModulatorSampler(&mc, "Sampler", 4);
        // The chain's handler gets the raw pointer. The fixture keeps its copy for access only and
        // does not delete it.
        mc.getChain().getHandler()->add(sampler, nullptr);

        juce::ValueTree map("samplemap");
        // Set to 2 on purpose, one below the highest group used by the samples, so a test can tell
        // which of the two numbers decides the group count.
        map.setProperty("RRGroupAmount", 2, nullptr);

        for (int i = 0; i < 3; ++i)
        {
            juce::ValueTree s("sample");
            const auto f = files.write("s" + juce::String(i) + ".wav", 100);
            s.setProperty("FileName", f.getFullPathName(), nullptr);
            s.setProperty("RRGroup", i + 1, nullptr);
            // For i = 1 this gives keys 10 to 15. The gap of four keys up to the next range
            // (16-19) leaves notes that no sound covers.
            s.setProperty("LoKey", 10 * i, nullptr);
            s.setProperty("HiKey", 10 * i + 5, nullptr);
            map.appendChild(s, nullptr);
        }

        // a child of another type is no sound
        map.appendChild(juce::ValueTree("other"), nullptr);
        sampler->getSampleMap()->load(map);
    }

    // Asks for the list size from a second thread, because the sound lock treats the writing
    // thread and other threads differently. The join comes before n is read, so a plain int is
    // enough, and -1 is a value no list size can have.
    static int countOnOtherThread(const ModulatorSampler& s)
    {
        int n = -1;
        std::thread t([&] { n = s.getSounds().size(); });
        t.join();
        return n;
    }

    // The folder is declared before the controller and therefore destroyed after it, so the sample
    // files outlast the sampler that refers to them.
    test::SampleFolder files{"ModulatorSamplerTest"};
    test::MasterChainController mc;
    ModulatorSampler* sampler = nullptr;
};

TEST_F(ModulatorSamplerTest, MapTreeGivesSoundsGroupsAndMapping)
{
    // The map has four children, but the one of type "other" is not counted.
    EXPECT_EQ(sampler->getSounds().size(), 3);

    // the highest group of a sound wins over a smaller group count
    EXPECT_EQ(sampler->getNumGroups(), 3);

    // Each row is a note, whether it is mapped, and its group count. Notes 5 and 25 are the last
    // keys of their sounds and still count, 6 and 26 lie one past the end. A note of -1 gives -1
    // groups, not the 0 of an unmapped note.
    for (const auto& [note, mapped, groups] : std::initializer_list<std::tuple<int, bool, int>>{
             {0, true, 1}, {5, true, 1}, {6, false, 0}, {25, true, 1}, {26, false, 0}, {-1, false, -1}})
    {
        SCOPED_TRACE(note);
        EXPECT_EQ(sampler->isNoteNumberMapped(note), mapped);
        EXPECT_EQ(sampler->getNumGroupsFor(note, 64), groups);
    }

    // An empty sampler still reports one group, so the count falls neither to 0 nor back to the
    // map's 2.
    sampler->getSampleMap()->clear(false);
    EXPECT_EQ(sampler->getSounds().size(), 0);
    EXPECT_EQ(sampler->getNumGroups(), 1);
    EXPECT_FALSE(sampler->isNoteNumberMapped(0));
}

TEST_F(ModulatorSamplerTest, WriterBlocksOtherThreadsOnly)
{
    {
        // Held until the inner block closes, since the last check of the test needs the lock free
        // again.
        ReadWriteSpinLock::ScopedWriteLock writer(sampler->getSoundLock());

        EXPECT_EQ(sampler->getSounds().size(), 3);
        // The other thread gets an empty list at once. If it waited for the lock instead, the join
        // would never return, because this thread holds the lock meanwhile.
        EXPECT_EQ(countOnOtherThread(*sampler), 0);

        // the writer's own thread may write again
        ReadWriteSpinLock::ScopedWriteLock again(sampler->getSoundLock());
    }

    // Both write locks are gone here, so the nested one must not have left the lock taken.
    EXPECT_EQ(countOnOtherThread(*sampler), 3);
}

TEST_F(ModulatorSamplerTest, ReadersOnManyThreadsWhileTheListChanges)
{
    // Readers and the test thread share these two, hence atomics. The readers capture them by
    // reference, so they must be joined before the test returns.
    std::atomic<bool> stop{false};
    std::atomic<int> badSizes{0};
    std::vector<std::thread> readers;

    for (int i = 0; i < 3; ++i)
        readers.emplace_back(
            [&]
            {
                while (!stop.load())
                {
                    const int n = sampler->getSounds().size();

                    // a reader sees the whole list or, while a writer works, nothing
                    if (n != 0 && n != 3)
                        ++badSizes;
                }
            });

    // Taken once up front, so the loads below do not depend on the tree the sampler is exchanging
    // at that moment; every load gets a copy of its own.
    const auto map = sampler->getSampleMap()->getValueTree().createCopy();

    for (int i = 0; i < 50; ++i)
        sampler->getSampleMap()->load(map.createCopy());

    // Must come before the joins, as the readers loop until they see it.
    stop.store(true);

    for (auto& t : readers)
        t.join();

    EXPECT_EQ(badSizes.load(), 0);
}

// The same map text lies once in the project's folder and once in a temporary file elsewhere. A
// restored state may load the first but not the second.
TEST_F(ModulatorSamplerTest, StatesLoadMapsOfTheProjectOnly)
{
    const juce::String text = "<samplemap ID=\"Stored\"><sample FileName=\"x.wav\"/></samplemap>";
    const auto folder = mc.getSampleManager().getProjectHandler().getRootFolder().getChildFile("SampleMaps");
    // Stops the test before anything is written if the project folder is not below the temporary
    // directory.
    ASSERT_TRUE(folder.isAChildOf(juce::File::getSpecialLocation(juce::File::tempDirectory)));
    ASSERT_TRUE(folder.createDirectory());
    ASSERT_TRUE(folder.getChildFile("Stored.xml").replaceWithText(text));

    juce::TemporaryFile elsewhere(".xml");
    ASSERT_TRUE(elsewhere.getFile().replaceWithText(text));

    struct Row
    {
        juce::String reference;
        int numSounds;
    };

    for (const auto& r : {Row{elsewhere.getFile().getFullPathName(), 0}, Row{"{PROJECT_FOLDER}Stored", 1}})
    {
        SCOPED_TRACE(r.reference);
        // Drops the sounds of the fixture or of the row before, so that a count of 0 or 1 can only
        // come from this row's state.
        sampler->getSampleMap()->clear(false);

        // A state the sampler saved itself, with only the reference exchanged, so the rows differ
        // in nothing else.
        auto state = sampler->saveToValueTree();
        state.setProperty("SampleMapID", r.reference, nullptr);
        sampler->loadFromValueTree(state);

        EXPECT_EQ(sampler->getSounds().size(), r.numSounds);
    }

    EXPECT_EQ(sampler->getSampleMap()->getId(), "Stored");
    EXPECT_TRUE(sampler->saveToValueTree().getProperty("SampleMapID").toString().contains("Stored"));
}

TEST_F(ModulatorSamplerTest, AReloadOfItsPoolEntryLoadsTheMapAgain)
{
    const auto folder = mc.getSampleManager().getProjectHandler().getRootFolder().getChildFile("SampleMaps");
    ASSERT_TRUE(folder.createDirectory());
    const auto mapFile = folder.getChildFile("Pooled.xml");

    // Writes a map of numSamples sounds, sound i on key i alone, and creates their files first. It
    // returns nothing because ASSERT_TRUE needs a void function.
    auto writeMap = [&](int numSamples)
    {
        juce::String text = "<samplemap ID=\"Pooled\">";

        for (int i = 0; i < numSamples; ++i)
            text << "<sample FileName=\"" << files.write("p" + juce::String(i) + ".wav", 100).getFullPathName()
                 << "\" LoKey=\"" << i << "\" HiKey=\"" << i << "\"/>";

        ASSERT_TRUE(mapFile.replaceWithText(text + "</samplemap>"));
    };

    writeMap(1);
    const PoolReference ref(&mc, mapFile.getFullPathName(), FileHandlerBase::SampleMaps);
    ASSERT_TRUE(sampler->loadSampleMap(ref));
    ASSERT_EQ(sampler->getSounds().size(), 1);
    EXPECT_TRUE(sampler->getSampleMap()->isFollowingPool());

    // the pool's file table reloads the entry after the file changed
    auto& pool = mc.getSampleManager().getProjectHandler().getPoolCollection()->getSampleMapPool();
    // Loaded while the file still has one sample, so the pool holds the old content and the reload
    // has something to replace.
    const auto held = pool.loadFromReference(ref, PoolLoadMode::CacheStrong);
    writeMap(3);
    ASSERT_TRUE(held);
    pool.loadFromReference(ref, PoolLoadMode::ReloadWeak);
    // The test does not call the sampler after the reload. The new map reaches it through the
    // message loop, which therefore has to run until three sounds appear or the time is up.
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return sampler->getSounds().size() == 3; }, 5000));
    EXPECT_EQ(sampler->getSampleMap()->getReference(), ref);

    // a map taken from a tree follows no pool
    sampler->getSampleMap()->load(juce::ValueTree("samplemap"));
    EXPECT_FALSE(sampler->getSampleMap()->isFollowingPool());
}

// Loose map files once went straight to the toolkit's parser, which hangs on
// a processing instruction inside the root, reads past a file that ends in a
// broken character and recurses through deep nesting.
TEST_F(ModulatorSamplerTest, LooseMapFilesAreReadThroughTheCheckedReader)
{
    const auto folder = mc.getSampleManager().getProjectHandler().getRootFolder().getChildFile("SampleMaps");
    ASSERT_TRUE(folder.createDirectory());

    struct Row
    {
        const char* name;
        juce::MemoryBlock bytes;
        bool loads;
    };

    // The size leaves out the terminating zero, so the file holds the text alone.
    const auto text = [](const juce::String& t) { return juce::MemoryBlock(t.toRawUTF8(), t.getNumBytesAsUTF8()); };
    // "Plain" shows that a good file still loads. "Broken" has four bytes: the three of the tag
    // and 0xC3, which opens a two-byte character whose second byte is absent.
    const Row rows[] = {
        {"Plain", text("<samplemap ID=\"Plain\"><sample FileName=\"x.wav\"/></samplemap>"), true},
        {"Instruction", text("<samplemap> <?x?>b</samplemap>"), false},
        {"Broken", juce::MemoryBlock("<a>\xc3", 4), false},
        {"Deep", text("<samplemap>" + juce::String::repeatedString("<a>", 100000) + "</samplemap>"), false},
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        const auto file = folder.getChildFile(juce::String(r.name) + ".xml");
        // Written as raw bytes, since a trip through a string could alter the broken character.
        ASSERT_TRUE(file.replaceWithData(r.bytes.getData(), r.bytes.getSize()));

        EXPECT_EQ(sampler->loadSampleMap(
                      PoolReference(&mc, "{PROJECT_FOLDER}" + juce::String(r.name), FileHandlerBase::SampleMaps)),
                  r.loads);
    }
}

} // namespace
} // namespace runa

/*
 * Checks the shared pools for text, images, audio and sample maps through the handles they give
 * out. The load mode decides whether an existing entry is reused, re-read or bypassed and whether
 * the pool itself keeps it; a weak file entry otherwise lives as long as its strong handles.
 * Entries come from files under a temporary folder or from a data stream restored into a pool, and
 * image pools can also share one cache across instances. Added, changed and removed messages are
 * counted after runMessages has let the message loop run, while a reload is expected to be
 * reported at once.
 */
#include "resources/pools/SharedPoolBase.h"

#include "tests/TemporaryFolder.h"
#include "tests/resources/pools/PoolTestSupport.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

using SD = FileHandlerBase::SubDirectory;

// The type shows which kind of owner is meant, as a PoolReference can also be built from a
// PoolBase pointer.
const MainController* const noController = nullptr;

// Runs the message loop for 40 ms so that queued pool messages reach their listeners. Call it on
// the message thread, before reading a counter and before resetting one whose old messages must
// not count.
void runMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(40);
}

using test::PoolMessageCounter;

using TestFolderHandler = test::PoolTestFolderHandler;

// Provides a temporary folder, a handler rooted in it and an existing folder for text files. Pools
// are made by the tests themselves with a null controller, so the handler alone tells them where
// files are.
struct SharedPoolTest : public ::testing::Test
{
    void SetUp() override
    {
        folder = test::uniqueTempFolder("SharedPoolTest");
        handler = std::make_unique<TestFolderHandler>(folder);
        textFolder = handler->getSubDirectory(SD::AdditionalSourceCode);
        textFolder.createDirectory();
        // Clears messages left by an earlier test before any pool or counter exists.
        runMessages();
    }

    void TearDown() override { folder.deleteRecursively(); }

    // Writes the file, replacing earlier content, and returns a reference by full path. Nothing is
    // loaded yet.
    PoolReference textFile(const juce::String& name, const juce::String& content)
    {
        auto f = textFolder.getChildFile(name);
        f.replaceWithText(content);
        return PoolReference(noController, f.getFullPathName(), SD::AdditionalSourceCode);
    }

    // An invalid handle gives a visible placeholder, so a failed load shows up as a mismatch
    // instead of a null dereference.
    static juce::String textOf(const PoolItemRef<SharedFileReference<juce::String>>& h)
    {
        return h.isValid() ? *h.getData()->get() : juce::String("<none>");
    }

    juce::File folder, textFolder;
    std::unique_ptr<TestFolderHandler> handler;
};

using test::poolStreamWithChunk;

// Makes a one-entry stream whose chunk is the text as JUCE writes strings: UTF-8 with a closing
// zero byte, so "abc" takes four bytes.
juce::MemoryBlock streamWithText(const juce::String& id, const juce::String& text)
{
    juce::MemoryOutputStream chunk;
    chunk.writeString(text);
    return poolStreamWithChunk(id, chunk.getMemoryBlock());
}

} // namespace

TEST_F(SharedPoolTest, WeakAndStrongModesKeepEntriesAsLongAsTheyShould)
{
    AdditionalDataPool pool(nullptr, handler.get());
    PoolMessageCounter counter;
    pool.addListener(&counter);
    const auto a = textFile("a.txt", "alpha");

    {
        auto first = pool.loadFromReference(a, CacheWeak);
        runMessages();
        EXPECT_EQ(counter.added, 1);

        // The second load finds the entry of the first, so listeners hear of a change and not of
        // another addition.
        auto second = pool.loadFromReference(a, CacheWeak);
        EXPECT_EQ(first.get(), second.get());
        EXPECT_EQ(textOf(second), "alpha");
        runMessages();
        EXPECT_EQ(counter.changed, 1);
        EXPECT_EQ(counter.last, a.getReferenceString());
        EXPECT_EQ(pool.getNumLoadedFiles(), 1);

        const auto text = first.getTextData();
        ASSERT_EQ(text.size(), 3);
        EXPECT_EQ(text[0], a.getReferenceString());
        EXPECT_EQ(text[1], "0.0 kB");
        // The last column is the number of strong handles, here first and second.
        EXPECT_EQ(text[2], "2");
    }

    // the last handle went: the weak entry is gone from the pool
    runMessages();
    EXPECT_EQ(pool.getNumLoadedFiles(), 0);
    EXPECT_EQ(counter.removed, 1);

    // The returned handle is dropped at once; only the strong mode keeps the entry in the pool.
    pool.loadFromReference(a, CacheStrong);
    EXPECT_EQ(pool.getNumLoadedFiles(), 1);
    EXPECT_EQ(pool.getReference(0), a);
    EXPECT_EQ(pool.getReferenceStrings(), juce::StringArray(a.getReferenceString()));

    // The message loop has not run since the strong load, so its messages may still be pending
    // here. Clearing must still come out as one removal and no change.
    counter.reset();
    pool.clearData();
    runMessages();
    EXPECT_EQ(pool.getNumLoadedFiles(), 0);
    EXPECT_EQ(counter.removed, 1);
    EXPECT_EQ(counter.changed, 0);
}

TEST_F(SharedPoolTest, MissesAndReloads)
{
    AdditionalDataPool pool(nullptr, handler.get());
    PoolMessageCounter counter;
    pool.addListener(&counter);

    // nothing loaded, nothing searched for
    EXPECT_FALSE(pool.loadFromReference(textFile("a.txt", "alpha"), CachedOnly).isValid());
    // A cached-only miss must not leave an entry behind, although the file exists on disk.
    EXPECT_EQ(pool.getNumLoadedFiles(), 0);

    const PoolReference missing(noController, textFolder.getChildFile("none.txt").getFullPathName(),
                                SD::AdditionalSourceCode);
    EXPECT_FALSE(pool.loadFromReference(missing, CacheStrong).isValid());
    // The same holds for a file that is not there, even when a strong entry was asked for.
    EXPECT_EQ(pool.getNumLoadedFiles(), 0);

    const auto b = textFile("b.txt", "old");
    auto held = pool.loadFromReference(b, CacheStrong);
    // The file changes behind the pool's back; the loaded entry keeps "old" until a reload.
    textFolder.getChildFile("b.txt").replaceWithText("new");

    // reloading re-reads in place and tells listeners at once
    auto reloaded = pool.loadFromReference(b, ReloadWeak);
    EXPECT_EQ(reloaded.get(), held.get());
    // The handle taken before the reload shows the new text, because the entry's data was replaced
    // and not the entry.
    EXPECT_EQ(textOf(held), "new");
    EXPECT_EQ(counter.reloaded, 1);

    // a reload of a deleted file gives nothing and keeps the entry
    textFolder.getChildFile("b.txt").deleteFile();
    EXPECT_FALSE(pool.loadFromReference(b, ReloadStrong).isValid());
    EXPECT_EQ(pool.getNumLoadedFiles(), 1);
    // The failed reload returned an invalid handle, yet the last good content can still be reached
    // through the pool.
    EXPECT_EQ(textOf(pool.getWeakReferenceToItem(b)), "new");

    // fresh and out-of-range modes load a new entry without searching
    const auto c = textFile("c.txt", "gamma");
    auto one = pool.loadFromReference(c, CacheStrong);
    auto two = pool.loadFromReference(c, static_cast<PoolLoadMode>(42));
    // Both handles are held, so two entries for the same reference exist side by side.
    EXPECT_NE(one.get(), two.get());
    EXPECT_EQ(textOf(two), "gamma");
}

TEST_F(SharedPoolTest, FileReferencesHeldInTheEmbeddedDataComeFromThere)
{
    AdditionalDataPool pool(nullptr, handler.get());
    const auto path = textFolder.getChildFile("packed.txt").getFullPathName();
    // With no such file on disk, the text can only come from the stream.
    ASSERT_FALSE(juce::File(path).exists());

    // The second argument makes the input stream copy the block. The block is a temporary that
    // ends with this statement, while the chunk is read by the later load.
    ASSERT_TRUE(pool.getDataProvider()
                    ->restorePoolData(new juce::MemoryInputStream(streamWithText(path, "from the stream"), true))
                    .wasOk());

    auto h = pool.loadFromReference(PoolReference(noController, path, SD::AdditionalSourceCode), CacheWeak);
    ASSERT_TRUE(h.isValid());
    EXPECT_EQ(textOf(h), "from the stream");
    // The request named a file path; the handle reports an embedded reference because the pool
    // found that path in its data first.
    EXPECT_TRUE(h.getReference().isEmbeddedReference());
    // The properties of the entry's metadata item travel along as its additional data.
    EXPECT_TRUE(h.getAdditionalData().hasProperty("ChunkEnd"));

    // embedded entries are kept by the pool
    h = {};
    // The load was weak and the last handle is gone, so a file entry would have vanished here.
    EXPECT_EQ(pool.getNumLoadedFiles(), 1);
    EXPECT_EQ(pool.collectReferences(true).size(), 1);

    // an item the stream does not hold gives nothing, without a message
    EXPECT_FALSE(
        pool.loadFromReference(PoolReference(&pool, "unknown", SD::AdditionalSourceCode), FreshStrong).isValid());
}

TEST_F(SharedPoolTest, HandlesCopyAssignAndOutliveTheirPool)
{
    // Declared outside the inner block so that both handles are still there after the pool is
    // destroyed.
    PoolItemRef<SharedFileReference<juce::String>> survivor;
    PoolItemRef<SharedFileReference<juce::String>> weak;

    {
        AdditionalDataPool pool(nullptr, handler.get());
        const auto a = textFile("a.txt", "alpha");
        auto h = pool.loadFromReference(a, CacheWeak);

        // Assigning through a reference makes this a true self-assignment. Letting go of the old
        // entry before taking the new one would drop the only strong handle, and the entry with
        // it.
        auto& self = h;
        h = self;
        ASSERT_TRUE(h.isValid());
        EXPECT_EQ(pool.getNumLoadedFiles(), 1);

        // A weak handle sees the same entry but does not keep it alive.
        weak = pool.getWeakReferenceToItem(a);
        EXPECT_FALSE(weak.isStrong());
        EXPECT_EQ(weak.get(), h.get());

        auto copy = h;
        // Overwriting the copy gives up one of two strong handles, so the entry stays.
        copy = PoolItemRef<SharedFileReference<juce::String>>();
        EXPECT_FALSE(copy.isValid());
        EXPECT_EQ(pool.getNumLoadedFiles(), 1);

        survivor = h;
        h = {};
        // The entry has passed from one strong handle to another without a moment at which nobody
        // held it.
        EXPECT_EQ(pool.getNumLoadedFiles(), 1);
        EXPECT_TRUE(weak.isValid());
    }

    // the pool is gone; the handle still reads its entry and lets go safely
    EXPECT_EQ(textOf(survivor), "alpha");
    // This was the last strong handle, so the entry ends here and the weak handle notices,
    // although no pool is left to tell.
    survivor = {};
    EXPECT_FALSE(weak.isValid());
    // Every accessor of a handle whose entry is gone has to answer with something empty.
    EXPECT_EQ(weak.getData(), nullptr);
    EXPECT_FALSE(weak.getReference().isValid(true));
    EXPECT_TRUE(weak.getTextData().isEmpty());
}

TEST_F(SharedPoolTest, LoadAllFilesOfKindSendsOneMessage)
{
    AdditionalDataPool pool(nullptr, handler.get());
    textFile("a.txt", "1");
    textFile("b.txt", "2");
    textFolder.getChildFile("sub").createDirectory();
    // A file in a sub-folder counts too: the search goes down the tree, which makes three entries.
    textFolder.getChildFile("sub/c.txt").replaceWithText("3");

    PoolMessageCounter counter;
    pool.addListener(&counter);
    pool.loadAllFilesOfKind();
    runMessages();

    EXPECT_EQ(pool.getNumLoadedFiles(), 3);
    EXPECT_TRUE(pool.areAllFilesLoaded());
    // Three loads are reported as a single addition, so a listener refreshes once and not per
    // file.
    EXPECT_EQ(counter.added, 1);
    EXPECT_EQ(pool.getFileTypeName(), juce::Identifier("AdditionalSourceCode/"));

    pool.clearData();
    // Clearing also takes back the mark that everything is loaded.
    EXPECT_FALSE(pool.areAllFilesLoaded());
}

TEST_F(SharedPoolTest, ImagePoolsOfOneProcessShareTheCache)
{
    auto imageFolder = handler->getSubDirectory(SD::Images);
    imageFolder.createDirectory();
    auto file = imageFolder.getChildFile("knob.png");
    {
        // The stream lives in its own block so that the image is flushed and the file closed
        // before a pool reads it.
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(juce::Image(juce::Image::ARGB, 8, 6, true), out);
    }

    const PoolReference ref(noController, file.getFullPathName(), SD::Images);
    ImagePool first(nullptr, handler.get()), second(nullptr, handler.get());
    first.setUseSharedCache(true);
    second.setUseSharedCache(true);

    auto a = first.loadFromReference(ref, CacheWeak);
    auto b = second.loadFromReference(ref, CacheWeak);
    ASSERT_TRUE(a.isValid());
    // Two pools hand out the very same entry, so the image is decoded and stored once.
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a.getData()->getWidth(), 8);
    // The entry belongs to the cache, and a pool's own count does not include it.
    EXPECT_EQ(first.getNumLoadedFiles(), 0);
    EXPECT_EQ(second.getNumLoadedFiles(), 0);
}

TEST_F(SharedPoolTest, StrongLoadsInSharedCachePoolsStayPerPool)
{
    auto imageFolder = handler->getSubDirectory(SD::Images);
    imageFolder.createDirectory();
    auto file = imageFolder.getChildFile("other.png");
    {
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(juce::Image(juce::Image::ARGB, 4, 4, true), out);
    }

    const PoolReference ref(noController, file.getFullPathName(), SD::Images);
    ImagePool first(nullptr, handler.get()), second(nullptr, handler.get());
    first.setUseSharedCache(true);
    second.setUseSharedCache(true);

    // A strong load bypasses the shared cache even when it is switched on: each pool gets an entry
    // of its own and counts it.
    auto a = first.loadFromReference(ref, CacheStrong);
    auto b = second.loadFromReference(ref, CacheStrong);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(first.getNumLoadedFiles(), 1);
    EXPECT_EQ(second.getNumLoadedFiles(), 1);
}

TEST_F(SharedPoolTest, LoadedEntriesAreThePoolsOwnAndThoseOfTheCacheItUses)
{
    auto imageFolder = handler->getSubDirectory(SD::Images);
    imageFolder.createDirectory();
    juce::Array<PoolReference> refs;

    // Two different files, so that the entry of one pool cannot be mistaken for that of the other.
    for (const auto* name : {"own.png", "cached.png"})
    {
        auto file = imageFolder.getChildFile(name);
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(juce::Image(juce::Image::ARGB, 5, 3, true), out);
        refs.add(PoolReference(noController, file.getFullPathName(), SD::Images));
    }

    ImagePool own(nullptr, handler.get()), shared(nullptr, handler.get());
    shared.setUseSharedCache(true);

    const auto a = own.loadFromReference(refs[0], CacheStrong);
    const auto b = shared.loadFromReference(refs[1], CacheWeak);
    ASSERT_TRUE(a.isValid());
    ASSERT_TRUE(b.isValid());

    const auto ownEntries = own.getLoadedEntries();
    ASSERT_EQ(ownEntries.size(), 1);
    EXPECT_EQ(ownEntries[0].get(), a.get());

    EXPECT_TRUE(shared.getLoadedEntries().contains(b.get())) << "the shared cache's entry";
    // Using the shared cache does not open up what another pool holds for itself.
    EXPECT_FALSE(shared.getLoadedEntries().contains(a.get()));

    // The handle b still keeps the cached entry alive; the pool merely stops listing it.
    shared.setUseSharedCache(false);
    EXPECT_TRUE(shared.getLoadedEntries().isEmpty()) << "a pool that no longer uses the cache reaches none of it";
}

TEST_F(SharedPoolTest, AudioStatisticsCountMegabytes)
{
    auto audioFolder = handler->getSubDirectory(SD::AudioFiles);
    audioFolder.createDirectory();
    auto file = audioFolder.getChildFile("tone.wav");
    {
        // Closing this block deletes the writer, which finishes the file before the pool opens it.
        juce::AudioSampleBuffer buffer(2, 44100);
        buffer.clear();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(new juce::FileOutputStream(file), 44100.0, 2, 16, {}, 0));
        ASSERT_NE(writer, nullptr);
        writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples());
    }

    AudioSampleBufferPool pool(nullptr, handler.get());
    auto h = pool.loadFromReference(PoolReference(noController, file.getFullPathName(), SD::AudioFiles), CacheStrong);
    ASSERT_TRUE(h.isValid());
    EXPECT_EQ(h.getData()->getNumSamples(), 44100);
    // Size is counted as floats in memory, not as the 16-bit file: 2 channels x 44100 samples x 4
    // bytes = 352800 bytes, which is 344.5 kB or 0.34 MB at 1024 per step.
    EXPECT_EQ(pool.getStatistics(), "Size: 1 (0.34 MB)");
    EXPECT_EQ(pool.getEntryTextData(0)[1], "344.5 kB");
    // The only index in use is 0. One past the end gives an empty row, and -1 an invalid
    // reference.
    EXPECT_TRUE(pool.getEntryTextData(1).isEmpty());
    EXPECT_FALSE(pool.getReference(-1).isValid(true));
}

TEST_F(SharedPoolTest, WrittenPoolRestoresItsFileEntriesAsEmbedded)
{
    AdditionalDataPool pool(nullptr, handler.get());
    auto a = pool.loadFromReference(textFile("a.txt", "alpha"), CacheStrong);
    auto b = pool.loadFromReference(textFile("b.txt", "beta"), CacheStrong);

    juce::MemoryBlock block;
    ASSERT_TRUE(pool.getDataProvider()->writePoolData(new juce::MemoryOutputStream(block, false), nullptr).wasOk());

    // This pool has no file handler, so its entries can only come from the written stream.
    AdditionalDataPool restored(nullptr, nullptr);
    ASSERT_TRUE(restored.getDataProvider()->restorePoolData(new juce::MemoryInputStream(block, true)).wasOk());
    restored.loadAllFilesFromDataProvider();
    ASSERT_EQ(restored.getNumLoadedFiles(), 2);

    // the stream holds the same bytes when written again
    juce::MemoryBlock again;
    ASSERT_TRUE(restored.getDataProvider()->writePoolData(new juce::MemoryOutputStream(again, false), nullptr).wasOk());
    // Equal bytes mean that identifiers, order and chunks survive a full round of writing,
    // restoring and loading.
    EXPECT_EQ(again, block);

    // The reference of the first pool names a file, yet it finds the embedded entry restored under
    // the same identifier.
    auto back = restored.loadFromReference(a.getReference(), CacheWeak);
    EXPECT_EQ(textOf(back), "alpha");
}

} // namespace runa

namespace runa
{

TEST_F(SharedPoolTest, MovedHandlesTellThePoolNothing)
{
    using Handle = PoolItemRef<SharedFileReference<juce::String>>;

    AdditionalDataPool pool(nullptr, handler.get());
    PoolMessageCounter counter;
    pool.addListener(&counter);
    const auto a = textFile("a.txt", "alpha");

    auto h = pool.loadFromReference(a, CacheWeak);
    runMessages();
    counter.reset();

    // growing containers move their handles; only the last real release tells the pool
    juce::Array<Handle> held;
    // Moving leaves h empty, so its later destruction has nothing to release.
    held.add(std::move(h));
    EXPECT_FALSE(h.isValid());

    // A hundred empty handles force the array to reallocate and move the one real handle along.
    for (int i = 0; i < 100; ++i)
        held.add(Handle());

    std::vector<Handle> moved;
    // getReference gives the element in place, whereas the array's index operator returns a copy,
    // and moving from that would leave a second strong handle behind.
    moved.push_back(std::move(held.getReference(0)));

    for (int i = 0; i < 100; ++i)
        moved.emplace_back();

    runMessages();
    EXPECT_EQ(counter.changed, 0);
    EXPECT_EQ(counter.removed, 0);
    ASSERT_TRUE(moved[0].isStrong());
    EXPECT_EQ(textOf(moved[0]), "alpha");
    // A count of one shows that no move left a hold behind and that the pool adds none for a weak
    // entry.
    EXPECT_EQ(moved[0].get()->getReferenceCount(), 1);

    Handle target = pool.loadFromReference(textFile("b.txt", "beta"), CacheWeak);
    ASSERT_EQ(pool.getNumLoadedFiles(), 2);
    runMessages();
    counter.reset();

    // moving onto a strong handle releases its own entry first
    target = std::move(moved[0]);
    EXPECT_EQ(textOf(target), "alpha");
    // The entry for b.txt lost its only handle in the assignment, so the count goes from two to
    // one.
    EXPECT_EQ(pool.getNumLoadedFiles(), 1);
    runMessages();
    EXPECT_EQ(counter.removed, 1);
    counter.reset();

    // Both containers hold only empty handles by now; the one removal counted below comes from
    // clearing target.
    held.clear();
    moved.clear();
    target = {};
    runMessages();
    EXPECT_EQ(pool.getNumLoadedFiles(), 0);
    EXPECT_EQ(counter.removed, 1);
    EXPECT_EQ(counter.changed, 0);
}

// Two entries built from one reference have the same hash. The second add gives back the first
// entry, so a loader that comes late can use that and drop its own.
TEST(SharedPoolCacheTest, AddKeepsTheFirstEntryOfAHash)
{
    using Entry = PoolEntry<juce::Image>;
    ImagePool::SharedCache cache;
    const PoolReference ref(static_cast<PoolBase*>(nullptr), "{PROJECT_FOLDER}knob.png", SD::Images);

    Entry::Ptr first = new Entry(ref);
    Entry::Ptr second = new Entry(ref);

    EXPECT_EQ(cache.add(first.get()), first);
    EXPECT_EQ(cache.add(second.get()), first);
    EXPECT_EQ(cache.size(), 1);
    EXPECT_EQ(cache.find(ref.getHashCode()), first);
}

TEST_F(SharedPoolTest, CachedEmbeddedImagesOutliveTheirPool)
{
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream(juce::Image(juce::Image::ARGB, 6, 4, true), png);
    const juce::String id("{PROJECT_FOLDER}knob.png");
    const auto stream = poolStreamWithChunk(id, png.getMemoryBlock());

    // This pool exists before the first one and after it, so the shared cache stays in use
    // throughout.
    ImagePool second(nullptr, handler.get());
    second.setUseSharedCache(true);
    // Held outside the block to keep the weakly loaded entry alive once its pool is gone.
    PoolItemRef<juce::Image> h;

    {
        ImagePool first(nullptr, handler.get());
        first.setUseSharedCache(true);
        ASSERT_TRUE(first.getDataProvider()->restorePoolData(new juce::MemoryInputStream(stream, true)).wasOk());
        h = first.loadFromReference(PoolReference(&first, id, SD::Images), CacheWeak);
        ASSERT_TRUE(h.isValid());
        EXPECT_EQ(h.getData()->getWidth(), 6);
    }

    // the first instance is gone; the second is served the cached entry, which names no dead pool
    auto again = second.loadFromReference(PoolReference(&second, id, SD::Images), CacheWeak);
    ASSERT_EQ(again.get(), h.get());
    // The cached reference carries no pool pointer, as it would dangle by now. Without a pool
    // there is no stream to open, but the hash still follows from the identifier, so lookups keep
    // matching.
    EXPECT_EQ(again.getReference().getPool(), nullptr);
    EXPECT_TRUE(again.getReference().createInputStream() == nullptr);
    EXPECT_EQ(again.getReference().getHashCode(), PoolReference::hashOf(id));
}

TEST_F(SharedPoolTest, InstancesOnSeveralThreadsShareOneCachedEntry)
{
    auto imageFolder = handler->getSubDirectory(SD::Images);
    imageFolder.createDirectory();
    auto file = imageFolder.getChildFile("shared.png");
    {
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(juce::Image(juce::Image::ARGB, 5, 3, true), out);
    }

    const PoolReference ref(noController, file.getFullPathName(), SD::Images);
    constexpr int numThreads = 4;

    // instances that load the same image at the same moment end up with the one cached entry
    {
        std::vector<std::unique_ptr<ImagePool>> instances;
        // Sized up front, so each thread assigns only its own element and the vector never
        // reallocates while they run.
        std::vector<PoolItemRef<juce::Image>> handles(numThreads);
        std::vector<std::thread> loaders;
        std::atomic<int> ready{0};

        for (int t = 0; t < numThreads; ++t)
        {
            // All pools are built before any thread starts, so the threads contend only over the
            // load itself.
            instances.push_back(std::make_unique<ImagePool>(nullptr, handler.get()));
            instances.back()->setUseSharedCache(true);
        }

        for (int t = 0; t < numThreads; ++t)
        {
            loaders.emplace_back(
                [&, t]
                {
                    // Each thread counts itself in and waits until all four have arrived, which
                    // makes the loads overlap as closely as possible.
                    ++ready;

                    while (ready.load() < numThreads)
                        std::this_thread::yield();

                    handles[static_cast<size_t>(t)] =
                        instances[static_cast<size_t>(t)]->loadFromReference(ref, CacheWeak);
                });
        }

        // Joining first makes the handles written by the threads visible and final for the checks
        // below.
        for (auto& l : loaders)
            l.join();

        for (const auto& h : handles)
        {
            ASSERT_TRUE(h.isValid());
            EXPECT_EQ(h.get(), handles.front().get());
        }

        // Letting go of the handles here, while their pools still exist, ends the first half with
        // no strong handle on the entry.
        handles.clear();
    }

    // One slot per load, 4 x 20 = 80 in all. Thread t writes only slots t * 20 to t * 20 + 19, so
    // round 5 of thread 2 lands in slot 45 and no lock is needed.
    std::vector<PoolEntry<juce::Image>*> seen(numThreads * 20, nullptr);
    std::vector<std::thread> threads;

    // one pool that lives throughout keeps the cache; the others come and go as plug-in instances do
    ImagePool keeper(nullptr, handler.get());
    keeper.setUseSharedCache(true);
    auto kept = keeper.loadFromReference(ref, CacheWeak);
    ASSERT_TRUE(kept.isValid());

    for (int t = 0; t < numThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < 20; ++i)
                {
                    // Pool and handle both end with each round, so pools join and leave the cache
                    // while other threads are loading from it.
                    ImagePool instance(nullptr, handler.get());
                    instance.setUseSharedCache(true);
                    auto h = instance.loadFromReference(ref, CacheWeak);
                    seen[static_cast<size_t>(t * 20 + i)] = h.get();
                }
            });
    }

    for (auto& t : threads)
        t.join();

    // The pointers are only compared. As kept holds its entry to the end, that address cannot have
    // been reused by another one.
    for (auto* e : seen)
        EXPECT_EQ(e, kept.get());
}

TEST_F(SharedPoolTest, ReloadingAnEmbeddedEntryDecodesItsChunk)
{
    juce::ValueTree map("samplemap");
    map.setProperty("ID", "Strings", nullptr);
    map.appendChild(juce::ValueTree("sample"), nullptr);

    juce::MemoryOutputStream chunk;
    // The tree is compressed with the provider's own compressor, so the chunk has the form the
    // pool expects when it decodes it.
    PoolBase::DataProvider::Compressor().write(chunk, map, {});
    const juce::String id("{PROJECT_FOLDER}Strings");

    SampleMapPool pool(nullptr, handler.get());
    ASSERT_TRUE(
        pool.getDataProvider()
            ->restorePoolData(new juce::MemoryInputStream(poolStreamWithChunk(id, chunk.getMemoryBlock()), true))
            .wasOk());

    // Made after the restore, so the identifier can be looked up in the embedded data.
    const PoolReference ref(&pool, id, SD::SampleMaps);
    auto held = pool.loadFromReference(ref, CacheStrong);
    ASSERT_TRUE(held.isValid());
    // This compares content, as the decoded tree is a different object from map.
    ASSERT_TRUE(held.getData()->isEquivalentTo(map));

    auto reloaded = pool.loadFromReference(ref, ReloadWeak);
    // The reload has to decode the chunk again into the same entry, so the handle from before sees
    // an equal tree and still has the chunk's metadata.
    ASSERT_EQ(reloaded.get(), held.get());
    EXPECT_TRUE(held.getData()->isEquivalentTo(map));
    EXPECT_TRUE(held.getAdditionalData().hasProperty("ChunkEnd"));
}

} // namespace runa

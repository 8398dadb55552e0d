/*
 * Checks which pools a PoolCollection builds, which of its caches are shared between collections,
 * and what comes back when a file is loaded through them. Most tests that load something write a
 * small file into the fixture's folder, wrap its full path in a PoolReference and inspect the
 * returned handle. Two handles on one entry mean a shared cache, two entries mean separate ones.
 * The collections come from folder handlers, from whole MainControllers or straight from the
 * constructor. The device type is static state of MainController, so the test that changes it puts
 * it back.
 */
#include "resources/pools/PoolCollection.h"

#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "modules/sampler/RunaLosslessAudioFormat.h"
#include "resources/expansions/ExpansionHandler.h"
#include "resources/files/FrontendHandler.h"
#include "resources/pools/ModulatorSamplerSoundPool.h"

#include "tests/TemporaryFolder.h"
#include "tests/resources/pools/PoolTestSupport.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

using CollectionKind = FileHandlerBase::SubDirectory;

// PoolReference also accepts a pool as its first argument, so the null is given the controller's
// type to pick the constructor meant here.
const MainController* const noPoolController = nullptr;

using CollectionTestHandler = test::PoolTestFolderHandler;

struct PoolCollectionTest : public ::testing::Test
{
    void SetUp() override
    {
        folder = test::uniqueTempFolder("PoolCollectionTest");
        folder.createDirectory();
    }

    void TearDown() override { folder.deleteRecursively(); }

    // The image is created cleared, so every pixel but the first is transparent. A
    // FileOutputStream appends to a file that already exists, so the name must be fresh within the
    // test, or a second picture would land behind the first.
    juce::File writePng(const juce::String& name, int w, int h)
    {
        auto file = folder.getChildFile(name);
        juce::Image image(juce::Image::ARGB, w, h, true);
        image.setPixelAt(0, 0, juce::Colours::blue);
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(image, out);
        return file;
    }

    // Writes stereo, 24-bit audio at 48000 Hz with one loop in its metadata. The buffer is silent
    // but for frame 7 of the second channel, so length must be at least 8. The writer completes
    // the header when it is destroyed, which happens before the caller receives the File and can
    // load it.
    juce::File writeWav(const juce::String& name, int length, int loopStart, int loopEnd)
    {
        auto file = folder.getChildFile(name);
        juce::StringPairArray metadata;
        metadata.set("NumSampleLoops", "1");
        metadata.set("Loop0Start", juce::String(loopStart));
        metadata.set("Loop0End", juce::String(loopEnd));

        // The writer takes over the raw stream and deletes it with itself, hence the release().
        auto* out = file.createOutputStream().release();
        std::unique_ptr<juce::AudioFormatWriter> writer(
            juce::WavAudioFormat().createWriterFor(out, 48000.0, 2, 24, metadata, 0));
        juce::AudioSampleBuffer buffer(2, length);
        buffer.clear();
        buffer.setSample(1, 7, 0.5f);
        writer->writeFromAudioSampleBuffer(buffer, 0, length);
        return file;
    }

    juce::File folder;
};

// The flag goes straight to the constructor, so no controller is needed. Five kinds have a pool
// either way; AdditionalSourceCode gets one if expansions are enabled, and the other kinds must
// answer null, as must the count numSubDirectories, which is no kind itself.
TEST_F(PoolCollectionTest, KindsWithAPool)
{
    for (bool expansionsEnabled : {false, true})
    {
        SCOPED_TRACE(expansionsEnabled);
        CollectionTestHandler handler(folder);
        PoolCollection collection(nullptr, &handler, expansionsEnabled);

        for (int i = 0; i < FileHandlerBase::numSubDirectories; ++i)
        {
            const auto kind = static_cast<CollectionKind>(i);
            const bool expected = kind == FileHandlerBase::AudioFiles || kind == FileHandlerBase::Images ||
                                  kind == FileHandlerBase::SampleMaps || kind == FileHandlerBase::MidiFiles ||
                                  kind == FileHandlerBase::Samples ||
                                  (expansionsEnabled && kind == FileHandlerBase::AdditionalSourceCode);

            auto* pool = collection.getPoolBase(kind);
            EXPECT_EQ(pool != nullptr, expected) << FileHandlerBase::getSubDirectoryName(kind);

            if (pool != nullptr)
            {
                EXPECT_EQ(pool->getFileType(), i);
                EXPECT_EQ(pool->getFileHandler(), &handler);
            }
        }

        EXPECT_EQ(collection.getAdditionalDataPool() != nullptr, expansionsEnabled);
        ASSERT_NE(collection.getSamplerSoundPool(), nullptr);
        EXPECT_EQ(collection.getSamplerSoundPool()->getMemoryUsageForAllSamples(), 0);
        EXPECT_EQ(collection.getPoolBase(FileHandlerBase::numSubDirectories), nullptr);
    }
}

// The two-argument constructor takes no flag and follows the controller's expansion handler
// instead. The state at construction decides: a collection made with expansions enabled has the
// text pool, one made after setEnabled(false) has none.
TEST_F(PoolCollectionTest, CollectionsBuiltWhileExpansionsAreEnabledGetTheTextPool)
{
    MainController mc;
    EXPECT_EQ(mc.getSampleManager().getProjectHandler().getPoolCollection()->getAdditionalDataPool(), nullptr)
        << "the project's collection is built before the expansion handler";

    CollectionTestHandler handler(folder);

    for (bool enabled : {true, false})
    {
        mc.getExpansionHandler().setEnabled(enabled);
        PoolCollection collection(&mc, &handler);
        EXPECT_EQ(collection.getAdditionalDataPool() != nullptr, enabled) << enabled;
    }
}

TEST_F(PoolCollectionTest, EveryFileHandlerOwnsOne)
{
    CollectionTestHandler handler(folder);
    ASSERT_NE(handler.getPoolCollection(), nullptr);
    EXPECT_EQ(handler.getPoolCollection()->getParentHandler(), &handler);
    EXPECT_EQ(handler.getPoolCollection()->getAdditionalDataPool(), nullptr);
}

// Two handlers on the same folder have separate collections, so equal entry addresses point to a
// shared cache. The device type is expected to be desktop here, where images are shared and audio
// files are loaded once per collection.
TEST_F(PoolCollectionTest, ImagesAreSharedAudioFilesAreNotOnDesktop)
{
    CollectionTestHandler first(folder), second(folder);
    auto& a = *first.getPoolCollection();
    auto& b = *second.getPoolCollection();

    EXPECT_TRUE(a.getImagePool().isUsingSharedCache());
    EXPECT_FALSE(a.getAudioFilePool().isUsingSharedCache());

    const auto png = writePng("knob.png", 8, 6);
    const PoolReference imageRef(noPoolController, png.getFullPathName(), FileHandlerBase::Images);

    auto fromA = a.getImagePool().loadFromReference(imageRef, CacheWeak);
    auto fromB = b.getImagePool().loadFromReference(imageRef, CacheWeak);

    ASSERT_TRUE(fromA.isValid());
    EXPECT_EQ(fromA.get(), fromB.get());
    EXPECT_EQ(fromA.getData()->getWidth(), 8);
    EXPECT_EQ(fromA.getAdditionalData()["Size"].toString(), "8 px x 6 px");
    // The non-retina size is half the pixel size in both directions: 8 x 6 gives 4 x 3.
    EXPECT_EQ(fromA.getAdditionalData()["Non-retina size: "].toString(), "4 px x 3 px");

    const auto wav = writeWav("a.wav", 300, 10, 20);
    const PoolReference audioRef(noPoolController, wav.getFullPathName(), FileHandlerBase::AudioFiles);
    auto audioA = a.getAudioFilePool().loadFromReference(audioRef, CacheStrong);
    auto audioB = b.getAudioFilePool().loadFromReference(audioRef, CacheStrong);

    ASSERT_TRUE(audioA.isValid());
    ASSERT_TRUE(audioB.isValid());
    EXPECT_NE(audioA.get(), audioB.get());
}

// Two plug-in instances in one process share their loaded images; the entry outlives the instance that loaded
// it.
TEST_F(PoolCollectionTest, TwoControllersShareOneImageEntry)
{
    const auto png = writePng("shared.png", 10, 4);
    auto first = std::make_unique<MainController>();
    auto second = std::make_unique<MainController>();

    const auto load = [&png](MainController& mc)
    {
        auto& pool = mc.getSampleManager().getProjectHandler().getPoolCollection()->getImagePool();
        return pool.loadFromReference(PoolReference(&mc, png.getFullPathName(), FileHandlerBase::Images), CacheWeak);
    };

    auto fromFirst = load(*first);
    auto fromSecond = load(*second);
    ASSERT_TRUE(fromFirst.isValid());
    EXPECT_EQ(fromFirst.get(), fromSecond.get());

    auto* entry = fromSecond.get();
    // The first controller's handle is dropped before the controller itself, while fromSecond
    // still holds the entry. Its address was noted beforehand; finding it again shows that the
    // picture was neither reloaded nor released with the instance that read it.
    fromFirst = {};
    first.reset();

    auto again = load(*second);
    ASSERT_TRUE(again.isValid());
    EXPECT_EQ(again.get(), entry);
    EXPECT_EQ(again.getData()->getWidth(), 10);
    EXPECT_EQ(again.getAdditionalData()["Size"].toString(), "10 px x 4 px");
}

// Instances are built and destroyed on different threads: the shared caches are created and released under
// their lock, while another collection keeps the kind's cache alive or none does.
TEST_F(PoolCollectionTest, CollectionsComeAndGoOnSeveralThreads)
{
    const auto png = writePng("threads.png", 6, 6);
    const PoolReference ref(noPoolController, png.getFullPathName(), FileHandlerBase::Images);

    // With a keeper, the image cache and its entry last for the whole run, so the threads must get
    // the kept entry. Without one, the cache may come and go between passes and addresses mean
    // nothing, so just validity and width are checked.
    for (bool keepOneAlive : {true, false})
    {
        SCOPED_TRACE(keepOneAlive);
        std::unique_ptr<CollectionTestHandler> keeper;
        PoolEntry<juce::Image>* keptEntry = nullptr;
        // Declared after the keeper and hence destroyed before it, so the handle is released while
        // its handler still exists.
        ImagePool::ItemRef kept;

        if (keepOneAlive)
        {
            keeper = std::make_unique<CollectionTestHandler>(folder);
            kept = keeper->getPoolCollection()->getImagePool().loadFromReference(ref, CacheWeak);
            ASSERT_TRUE(kept.isValid());
            keptEntry = kept.get();
        }

        std::atomic<int> failures{0};
        std::vector<std::thread> threads;

        for (int t = 0; t < 4; ++t)
            threads.emplace_back(
                [&]
                {
                    for (int i = 0; i < 25; ++i)
                    {
                        CollectionTestHandler handler(folder);
                        auto item = handler.getPoolCollection()->getImagePool().loadFromReference(ref, CacheWeak);

                        if (!item.isValid() || item.getData()->getWidth() != 6 ||
                            (keptEntry != nullptr && item.get() != keptEntry))
                            ++failures;
                    }
                });

        // The threads use this block's variables by reference, so they have to end before the
        // count is read and before the kept handle goes.
        for (auto& thread : threads)
            thread.join();

        EXPECT_EQ(failures.load(), 0);
    }
}

// The type must be set before the handler is built, as the new collection's audio pool is expected
// to match it. The checks are EXPECTs, so a failed one still lets the test reach the line that
// restores the type.
TEST_F(PoolCollectionTest, AudioFilesAreSharedOnTheMemoryLimitedPluginTypes)
{
    using DT = MainController::DeviceType;
    const auto before = MainController::getCurrentDeviceType();

    for (auto type : {DT::Desktop, DT::iPad, DT::iPadAUv3, DT::iPhone, DT::iPhoneAUv3})
    {
        MainController::setCurrentDeviceType(type);
        CollectionTestHandler handler(folder);
        const bool shared = type == DT::iPadAUv3 || type == DT::iPhoneAUv3;
        EXPECT_EQ(handler.getPoolCollection()->getAudioFilePool().isUsingSharedCache(), shared)
            << static_cast<int>(type);
        EXPECT_TRUE(handler.getPoolCollection()->getImagePool().isUsingSharedCache());
    }

    // The type outlives the test; left at iPhoneAUv3 it would break the test that expects audio
    // files not to be shared.
    MainController::setCurrentDeviceType(before);
}

// The sample rate and loop points written by writeWav must come back as additional data, with the
// loop end unchanged at 199. The size in the description is rounded: 2 x 1000 x 4 = 8000 bytes,
// and 8000 / 1024 = 7.81 gives 7.8 kB.
TEST_F(PoolCollectionTest, PooledAudioCarriesItsMetadata)
{
    CollectionTestHandler handler(folder);
    auto& pool = handler.getPoolCollection()->getAudioFilePool();

    const auto wav = writeWav("loop.wav", 1000, 100, 199);
    auto item = pool.loadFromReference(
        PoolReference(noPoolController, wav.getFullPathName(), FileHandlerBase::AudioFiles), CacheStrong);

    ASSERT_TRUE(item.isValid());
    EXPECT_EQ(item.getData()->getNumChannels(), 2);
    EXPECT_EQ(item.getData()->getNumSamples(), 1000);
    EXPECT_NEAR(item.getData()->getSample(1, 7), 0.5f, 1.0e-5f);

    const auto metadata = item.getAdditionalData();
    EXPECT_DOUBLE_EQ(static_cast<double>(metadata["SampleRate"]), 48000.0);
    EXPECT_TRUE(static_cast<bool>(metadata["LoopEnabled"]));
    EXPECT_EQ(static_cast<int>(metadata["LoopStart"]), 100);
    EXPECT_EQ(static_cast<int>(metadata["LoopEnd"]), 199);

    // The description reports channels x samples x 4 bytes.
    EXPECT_EQ(pool.getEntryDescription(0)[1], "7.8 kB");
}

TEST_F(PoolCollectionTest, PooledAudioLoadsLosslessFiles)
{
    CollectionTestHandler handler(folder);
    auto& pool = handler.getPoolCollection()->getAudioFilePool();

    const auto file = folder.getChildFile("tone.rlac");
    {
        // The inner scope destroys the writer, and with it the file stream, before the pool opens
        // the file.
        juce::AudioSampleBuffer buffer(1, 5000);
        buffer.clear();
        // Frame 4500 lies in the second block, at 4500 - 4096 = 404, so a reader that stops after
        // one block or misplaces the second would be noticed.
        buffer.setSample(0, 4500, 0.25f);
        std::unique_ptr<juce::AudioFormatWriter> writer(
            RunaLosslessAudioFormat().createWriterFor(file.createOutputStream().release(), 48000.0, 1, 16, {}, 0));
        ASSERT_NE(writer, nullptr);
        writer->writeFromAudioSampleBuffer(buffer, 0, 5000);
    }

    auto item = pool.loadFromReference(
        PoolReference(noPoolController, file.getFullPathName(), FileHandlerBase::AudioFiles), CacheStrong);

    ASSERT_TRUE(item.isValid());
    // whole blocks of 4096 frames
    EXPECT_EQ(item.getData()->getNumSamples(), 8192);
    EXPECT_NEAR(item.getData()->getSample(0, 4500), 0.25f, 1.0e-4f);
    EXPECT_DOUBLE_EQ(static_cast<double>(item.getAdditionalData()["SampleRate"]), 48000.0);
}

TEST_F(PoolCollectionTest, ClearEmptiesEveryPool)
{
    CollectionTestHandler handler(folder);
    auto& collection = *handler.getPoolCollection();

    const auto wav = writeWav("c.wav", 50, 0, 0);
    // Both handles stay alive over the clear(), so the pools must drop entries that are still in
    // use.
    auto audio = collection.getAudioFilePool().loadFromReference(
        PoolReference(noPoolController, wav.getFullPathName(), FileHandlerBase::AudioFiles), CacheStrong);

    juce::ValueTree map("samplemap");
    map.setProperty("ID", "Map", nullptr);
    auto xml = folder.getChildFile("Map.xml");
    map.createXml()->writeTo(xml);
    auto sampleMap = collection.getSampleMapPool().loadFromReference(
        PoolReference(noPoolController, xml.getFullPathName(), FileHandlerBase::SampleMaps), CacheStrong);

    ASSERT_EQ(collection.getAudioFilePool().getNumEntries(), 1);
    ASSERT_EQ(collection.getSampleMapPool().getNumEntries(), 1);
    EXPECT_EQ(sampleMap.getAdditionalData()["ID"].toString(), "Map");

    collection.clear();

    EXPECT_EQ(collection.getAudioFilePool().getNumEntries(), 0);
    EXPECT_EQ(collection.getSampleMapPool().getNumEntries(), 0);
    // The handles keep their own copies.
    EXPECT_TRUE(audio.isValid());
}

} // namespace
} // namespace runa

/*
 * Drives an audio provider that turns a reference string into a sample with its own buffer, rate
 * and loop range, loading through the audio pool of whichever file handler serves the reference.
 * The base fixture writes small wave files into a temporary folder and goes through the project's
 * pool. The derived one adds a scanned expansion, so that references can be served by a second
 * handler with its own pool and folder. Root directory tests depend on call order, because a
 * successful load changes which handler the provider asks afterwards.
 */
#include "resources/pools/PooledAudioFileDataProvider.h"

#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "resources/files/FrontendHandler.h"
#include "resources/pools/PoolCollection.h"

#include "tests/TemporaryFolder.h"
#include "tests/resources/files/ExpansionTestFolders.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

namespace runa
{
namespace
{

// Gives each test a provider on a real controller and an empty folder of its own for wave files.
struct PooledProviderTest : public ::testing::Test
{
    void SetUp() override
    {
        folder = test::uniqueTempFolder("PooledProviderTest");
        folder.createDirectory();
        provider = new PooledAudioFileDataProvider(&mc);
    }

    void TearDown() override
    {
        // The provider goes first, while the controller it was given still exists and before its
        // files are deleted.
        provider = nullptr;
        folder.deleteRecursively();
    }

    // Writes a mono 16-bit file at 22050 Hz holding a ramp that restarts every 100 samples: sample
    // 99 is 0.495 and sample 100 is 0 again. Use a new name for each file in a test, since JUCE
    // opens an existing file for output at its end.
    juce::File writeWav(const juce::String& name, int length, const juce::StringPairArray& metadata)
    {
        auto file = folder.getChildFile(name);
        // The raw pointer is released because the writer takes over the stream and deletes it. The
        // writer's destructor completes the header on return, so callers get a finished file.
        auto* out = file.createOutputStream().release();
        std::unique_ptr<juce::AudioFormatWriter> writer(
            juce::WavAudioFormat().createWriterFor(out, 22050.0, 1, 16, metadata, 0));
        juce::AudioSampleBuffer buffer(1, length);

        for (int i = 0; i < length; ++i)
            buffer.setSample(0, i, static_cast<float>(i % 100) / 200.0f);

        writer->writeFromAudioSampleBuffer(buffer, 0, length);
        return file;
    }

    // Builds the metadata for one loop under the keys JUCE's wave writer reads. The end is the
    // last sample inside the loop, not one past it.
    static juce::StringPairArray loop(int start, int end)
    {
        juce::StringPairArray values;
        values.set("NumSampleLoops", "1");
        values.set("Loop0Start", juce::String(start));
        values.set("Loop0End", juce::String(end));
        return values;
    }

    // The pool that serves references which name no loaded expansion.
    AudioSampleBufferPool& projectPool()
    {
        return mc.getSampleManager().getProjectHandler().getPoolCollection()->getAudioFilePool();
    }

    // Declared before the provider so that it is destroyed after it, since members are destroyed
    // in reverse order.
    MainController mc;
    juce::File folder;
    juce::ReferenceCountedObjectPtr<PooledAudioFileDataProvider> provider;
};

TEST_F(PooledProviderTest, LoadCopiesAudioRateAndLoop)
{
    struct Case
    {
        const char* name;
        juce::StringPairArray metadata;
        juce::Range<int> expectedLoop;
    };

    // The stored loop end is inclusive while juce::Range leaves its end out, so 199 is expected as
    // 200. An end before the start collapses to an empty range at 100 rather than a negative
    // length.
    const Case cases[] = {
        {"loop 100 to 199", loop(100, 199), {100, 200}},
        {"end before start", loop(100, 50), {100, 100}},
        {"no loop", {}, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A file per case keeps the pool from answering with the entry of an earlier case.
        const auto file = writeWav(juce::String(c.name).removeCharacters(" ") + ".wav", 1000, c.metadata);

        auto sample = provider->loadFile(file.getFullPathName());
        ASSERT_NE(sample, nullptr);

        EXPECT_TRUE(sample->result.wasOk());
        EXPECT_EQ(sample->reference, file.getFullPathName());
        EXPECT_DOUBLE_EQ(sample->sampleRate, 22050.0);
        EXPECT_EQ(sample->loopRange, c.expectedLoop);
        ASSERT_EQ(sample->buffer.getNumSamples(), 1000);
        // Sample 99 is the top of the ramp, 0.495; the tolerance leaves room for rounding to 16
        // bits.
        EXPECT_NEAR(sample->buffer.getSample(0, 99), 99.0f / 200.0f, 1.0e-3f);
    }
}

TEST_F(PooledProviderTest, TheCopyOutlivesThePoolEntry)
{
    const auto file = writeWav("keep.wav", 64, {});
    auto sample = provider->loadFile(file.getFullPathName());
    ASSERT_NE(sample, nullptr);

    // Emptying the pool while the sample is held shows that the sample has audio memory of its
    // own.
    projectPool().clearEntries();
    EXPECT_EQ(projectPool().getNumEntries(), 0);
    EXPECT_EQ(sample->buffer.getNumSamples(), 64);

    // A weakly kept entry is dropped once the provider's handle is gone.
    auto again = provider->loadFile(file.getFullPathName());
    ASSERT_NE(again, nullptr);
    // Both samples are alive here, so equal pointers could only mean that they share one buffer.
    EXPECT_NE(again->buffer.getReadPointer(0), sample->buffer.getReadPointer(0));
}

TEST_F(PooledProviderTest, MissingMetadataGivesRateZeroAndNoLoop)
{
    // This loader fills the audio but leaves the metadata argument untouched, which is the case
    // under test.
    projectPool().setFileLoader(
        [](std::unique_ptr<juce::InputStream>, const PoolReference&, juce::AudioSampleBuffer& data, juce::var&)
        {
            data.setSize(2, 16);
            data.clear();
        });

    // The file itself has a rate and a loop from 1 to 10, so neither may reach the sample when the
    // loader does not report them.
    const auto file = writeWav("bare.wav", 16, loop(1, 10));
    auto sample = provider->loadFile(file.getFullPathName());

    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->sampleRate, 0.0);
    EXPECT_TRUE(sample->loopRange.isEmpty());
    EXPECT_EQ(sample->loopRange.getStart(), 0);
    // The file is mono; two channels prove that the audio came from the replaced loader.
    EXPECT_EQ(sample->buffer.getNumChannels(), 2);
}

TEST_F(PooledProviderTest, NothingToLoadGivesNull)
{
    // An empty reference and a missing file both give a null pointer, not a sample carrying a
    // failed result.
    EXPECT_EQ(provider->loadFile({}), nullptr);
    EXPECT_EQ(provider->loadFile(folder.getChildFile("missing.wav").getFullPathName()), nullptr);

    // A reference climbing out of its folder is refused by the reference itself.
    EXPECT_EQ(provider->loadFile("{AUDIO_FILES}../../etc/passwd"), nullptr);
}

TEST_F(PooledProviderTest, FileForReference)
{
    EXPECT_EQ(provider->getFileForReference({}), juce::File());

    // This file is never written: mapping a reference to a file needs only its path.
    const auto file = folder.getChildFile("x.wav");
    EXPECT_EQ(provider->getFileForReference(file.getFullPathName()), file);
    EXPECT_EQ(provider->parseFileReference(file.getFullPathName()), file);
}

TEST_F(PooledProviderTest, RootDirectoryFallsBackToTheServingHandler)
{
    auto& handler = mc.getSampleManager().getProjectHandler();
    const auto audioFolder = handler.getSubDirectory(FileHandlerBase::AudioFiles);

    // Nothing has been loaded or set yet, so the project's audio folder is the answer.
    EXPECT_EQ(provider->getRootDirectory(), audioFolder);

    provider->setRootDirectory(folder);
    EXPECT_EQ(provider->getRootDirectory(), folder);

    // A root folder that does not exist is passed over, and after the load the answer is the audio
    // folder of the handler that served it.
    provider->setRootDirectory(folder.getChildFile("does-not-exist"));
    provider->loadFile(writeWav("root.wav", 8, {}).getFullPathName());
    EXPECT_EQ(provider->getRootDirectory(), audioFolder);

    EXPECT_EQ(provider->getFileHandlerForReference("{PROJECT_FOLDER}a.wav"), &handler);
}

/** Expansions switched on, with a loaded expansion "Strings". */
struct PooledProviderExpansionTest : public PooledProviderTest
{
    void SetUp() override
    {
        // This directory is not tied to one fixture, so it is emptied before and after each test
        // to keep leftovers from being scanned.
        FrontendHandler::getAppDataDirectory().deleteRecursively();
        PooledProviderTest::SetUp();

        test::enableFileExpansions(mc);
        // The folder has to be written before the scan, and the expansion can be looked up by name
        // only after it.
        strings = test::writeExpansionFolder(mc, "Strings", "Strings");
        ASSERT_TRUE(handler().scanExpansionFolder());
        expansion = handler().getExpansionFromName("Strings");
        ASSERT_NE(expansion, nullptr);
    }

    void TearDown() override
    {
        PooledProviderTest::TearDown();
        FrontendHandler::getAppDataDirectory().deleteRecursively();
    }

    ExpansionHandler& handler() { return mc.getExpansionHandler(); }

    /** A wave file in the expansion's audio-file folder. */
    juce::File writeExpansionWav(const juce::String& name)
    {
        // writeWav writes into the test folder, so the file is moved from there; the returned file
        // is the one at the new place.
        const auto file = writeWav(name, 32, {});
        const auto target = strings.getChildFile("AudioFiles").getChildFile(name);
        file.moveFileTo(target);
        return target;
    }

    juce::File strings;
    // Borrowed from the expansion handler. A test that rescans or resets has to look the expansion
    // up again by name.
    Expansion* expansion = nullptr;
};

TEST_F(PooledProviderExpansionTest, ExpansionReferencesLoadThroughTheExpansionsPool)
{
    const auto file = writeExpansionWav("loop.wav");

    struct Case
    {
        juce::String reference;
        FileHandlerBase* expectedHandler;
    };

    auto* project = &mc.getSampleManager().getProjectHandler();

    // The text of the reference alone decides: an unknown expansion name falls back to the
    // project, and so does a full path, even one that lies inside the expansion's folder.
    const Case cases[] = {
        {"{EXP::Strings}loop.wav", expansion},
        {"{EXP::Brass}loop.wav", project},
        {file.getFullPathName(), project},
        {"{PROJECT_FOLDER}loop.wav", project},
    };

    for (const auto& c : cases)
        EXPECT_EQ(provider->getFileHandlerForReference(c.reference), c.expectedHandler) << c.reference;

    auto sample = provider->loadFile("{EXP::Strings}loop.wav");
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->reference, "{EXP::Strings}loop.wav");
    EXPECT_EQ(sample->buffer.getNumSamples(), 32);
    EXPECT_EQ(projectPool().getNumEntries(), 0) << "the project's pool is not used";

    // served by the expansion: its folder is the root from now on
    EXPECT_EQ(provider->getRootDirectory(), strings.getChildFile("AudioFiles"));

    // an expansion's collection is built while expansions are enabled: it has the text pool
    ASSERT_NE(expansion->getPoolCollection(), nullptr);
    EXPECT_NE(expansion->getPoolCollection()->getAdditionalDataPool(), nullptr);
}

// The remembered handler never outlives its expansion.
TEST_F(PooledProviderExpansionTest, RootDirectoryFollowsTheServingExpansionWhileItLives)
{
    writeExpansionWav("loop.wav");
    const auto projectAudio = mc.getSampleManager().getProjectHandler().getSubDirectory(FileHandlerBase::AudioFiles);
    const auto expansionAudio = strings.getChildFile("AudioFiles");

    ASSERT_NE(provider->loadFile("{EXP::Strings}loop.wav"), nullptr);

    // unloaded expansions stay alive until the handler ends
    handler().unloadExpansion(expansion);
    EXPECT_EQ(provider->getRootDirectory(), expansionAudio);

    // resetting deletes the listed ones: the provider falls back to the current expansion or the project
    ASSERT_TRUE(handler().scanExpansionFolder());
    // The member still points to the unloaded expansion, so the one made by the scan is fetched by
    // name.
    auto* rescanned = handler().getExpansionFromName("Strings");
    ASSERT_NE(rescanned, nullptr);
    ASSERT_NE(provider->loadFile("{EXP::Strings}loop.wav"), nullptr);
    EXPECT_EQ(provider->getRootDirectory(), expansionAudio);

    handler().resetExpansions();
    EXPECT_EQ(provider->getRootDirectory(), projectAudio);

    // nothing remembered: a fresh provider starts from the current expansion
    auto* current = handler().getExpansionFromName("Strings");
    // The reset has listed the folder again, so the name is found without another scan.
    ASSERT_NE(current, nullptr);
    handler().setCurrentExpansion(current, juce::dontSendNotification);

    juce::ReferenceCountedObjectPtr<PooledAudioFileDataProvider> fresh = new PooledAudioFileDataProvider(&mc);
    EXPECT_EQ(fresh->getRootDirectory(), expansionAudio);

    // This removes the current expansion too, which leaves only the project to fall back to.
    handler().resetExpansions();
    EXPECT_EQ(fresh->getRootDirectory(), projectAudio);
}

// Without a controller there is no pool or handler to ask, so loading gives null and the root is
// an empty file.
TEST(PooledProviderNoController, LoadsNothingAndHasNoRoot)
{
    juce::ReferenceCountedObjectPtr<PooledAudioFileDataProvider> provider = new PooledAudioFileDataProvider(nullptr);
    EXPECT_EQ(provider->loadFile("/tmp/a.wav"), nullptr);
    EXPECT_EQ(provider->getRootDirectory(), juce::File());
}

} // namespace
} // namespace runa

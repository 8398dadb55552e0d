#include "resources/pools/PooledAudioFileDataProvider.h"

#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "resources/files/FrontendHandler.h"
#include "resources/pools/PoolCollection.h"

#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

namespace runa
{
namespace
{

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
        provider = nullptr;
        folder.deleteRecursively();
    }

    juce::File writeWav(const juce::String& name, int length, const juce::StringPairArray& metadata)
    {
        auto file = folder.getChildFile(name);
        auto* out = file.createOutputStream().release();
        std::unique_ptr<juce::AudioFormatWriter> writer(
            juce::WavAudioFormat().createWriterFor(out, 22050.0, 1, 16, metadata, 0));
        juce::AudioSampleBuffer buffer(1, length);

        for (int i = 0; i < length; ++i)
            buffer.setSample(0, i, static_cast<float>(i % 100) / 200.0f);

        writer->writeFromAudioSampleBuffer(buffer, 0, length);
        return file;
    }

    static juce::StringPairArray loop(int start, int end)
    {
        juce::StringPairArray values;
        values.set("NumSampleLoops", "1");
        values.set("Loop0Start", juce::String(start));
        values.set("Loop0End", juce::String(end));
        return values;
    }

    AudioSampleBufferPool& projectPool()
    {
        return mc.getSampleManager().getProjectHandler().getPoolCollection()->getAudioFilePool();
    }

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

    const Case cases[] = {
        {"loop 100 to 199", loop(100, 199), {100, 200}},
        {"end before start", loop(100, 50), {100, 100}},
        {"no loop", {}, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto file = writeWav(juce::String(c.name).removeCharacters(" ") + ".wav", 1000, c.metadata);

        auto sample = provider->loadFile(file.getFullPathName());
        ASSERT_NE(sample, nullptr);

        EXPECT_TRUE(sample->result.wasOk());
        EXPECT_EQ(sample->reference, file.getFullPathName());
        EXPECT_DOUBLE_EQ(sample->sampleRate, 22050.0);
        EXPECT_EQ(sample->loopRange, c.expectedLoop);
        ASSERT_EQ(sample->buffer.getNumSamples(), 1000);
        EXPECT_NEAR(sample->buffer.getSample(0, 99), 99.0f / 200.0f, 1.0e-3f);
    }
}

TEST_F(PooledProviderTest, TheCopyOutlivesThePoolEntry)
{
    const auto file = writeWav("keep.wav", 64, {});
    auto sample = provider->loadFile(file.getFullPathName());
    ASSERT_NE(sample, nullptr);

    projectPool().clearEntries();
    EXPECT_EQ(projectPool().getNumEntries(), 0);
    EXPECT_EQ(sample->buffer.getNumSamples(), 64);

    // A weakly kept entry is dropped once the provider's handle is gone.
    auto again = provider->loadFile(file.getFullPathName());
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->buffer.getReadPointer(0), sample->buffer.getReadPointer(0));
}

TEST_F(PooledProviderTest, MissingMetadataGivesRateZeroAndNoLoop)
{
    projectPool().setFileLoader(
        [](std::unique_ptr<juce::InputStream>, const PoolReference&, juce::AudioSampleBuffer& data, juce::var&)
        {
            data.setSize(2, 16);
            data.clear();
        });

    const auto file = writeWav("bare.wav", 16, loop(1, 10));
    auto sample = provider->loadFile(file.getFullPathName());

    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->sampleRate, 0.0);
    EXPECT_TRUE(sample->loopRange.isEmpty());
    EXPECT_EQ(sample->loopRange.getStart(), 0);
    EXPECT_EQ(sample->buffer.getNumChannels(), 2);
}

TEST_F(PooledProviderTest, NothingToLoadGivesNull)
{
    EXPECT_EQ(provider->loadFile({}), nullptr);
    EXPECT_EQ(provider->loadFile(folder.getChildFile("missing.wav").getFullPathName()), nullptr);

    // A reference climbing out of its folder is refused by the reference itself.
    EXPECT_EQ(provider->loadFile("{AUDIO_FILES}../../etc/passwd"), nullptr);
}

TEST_F(PooledProviderTest, FileForReference)
{
    EXPECT_EQ(provider->getFileForReference({}), juce::File());

    const auto file = folder.getChildFile("x.wav");
    EXPECT_EQ(provider->getFileForReference(file.getFullPathName()), file);
    EXPECT_EQ(provider->parseFileReference(file.getFullPathName()), file);
}

TEST_F(PooledProviderTest, RootDirectoryFallsBackToTheServingHandler)
{
    auto& handler = mc.getSampleManager().getProjectHandler();
    const auto audioFolder = handler.getSubDirectory(FileHandlerBase::AudioFiles);

    EXPECT_EQ(provider->getRootDirectory(), audioFolder);

    provider->setRootDirectory(folder);
    EXPECT_EQ(provider->getRootDirectory(), folder);

    provider->setRootDirectory(folder.getChildFile("does-not-exist"));
    provider->loadFile(writeWav("root.wav", 8, {}).getFullPathName());
    EXPECT_EQ(provider->getRootDirectory(), audioFolder);

    EXPECT_EQ(provider->getFileHandlerForReference("{PROJECT_FOLDER}a.wav"), &handler);
}

TEST(PooledProviderNoController, LoadsNothingAndHasNoRoot)
{
    juce::ReferenceCountedObjectPtr<PooledAudioFileDataProvider> provider = new PooledAudioFileDataProvider(nullptr);
    EXPECT_EQ(provider->loadFile("/tmp/a.wav"), nullptr);
    EXPECT_EQ(provider->getRootDirectory(), juce::File());
}

} // namespace
} // namespace runa

/*
 * Checks that one unreadable pool stream doesn't stop the others from being restored. A writer
 * handler loads a short WAV file and serialises its pools to memory; those bytes, with a damaged
 * stream in the first slot, go into a FrontendProcessor. The test then expects an error overlay
 * for the damaged stream and a loadable audio file from the good one.
 */
#include "frontend/plugin/FrontendProcessor.h"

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

/** A handler without controller whose pools write the streams the processor restores. */
struct PoolWriterHandler : public FileHandlerBase
{
    explicit PoolWriterHandler(const juce::File& r) : FileHandlerBase(nullptr), root(r) {}
    juce::File getRootFolder() const override { return root; }
    juce::File root;
};

const MainController* const noPoolController = nullptr;

// The memory stream trims the block to the bytes written when it is flushed or destroyed, so the
// block is read only after writePoolData has returned.
juce::MemoryBlock writePool(PoolBase& pool)
{
    juce::MemoryBlock block;
    EXPECT_TRUE(pool.getDataProvider()->writePoolData(new juce::MemoryOutputStream(block, false), nullptr).wasOk());
    return block;
}

// Copies the block, so the stream stays valid after a temporary argument is gone and one block can
// feed several streams.
std::unique_ptr<juce::InputStream> streamOf(const juce::MemoryBlock& block)
{
    return std::make_unique<juce::MemoryInputStream>(block, true);
}

TEST(FrontendPoolRestore, EmbeddedStreamsReachTheProjectPools)
{
    auto folder = test::uniqueTempFolder("FrontendPoolRestore");
    folder.createDirectory();
    PoolWriterHandler writer(folder);
    auto& writerPools = *writer.getPoolCollection();

    const auto wav = folder.getChildFile("tone.wav");
    {
        // The inner scope destroys the writer, which completes the WAV header and closes the file
        // before the pool loads it.
        std::unique_ptr<juce::AudioFormatWriter> w(
            juce::WavAudioFormat().createWriterFor(wav.createOutputStream().release(), 44100.0, 1, 16, {}, 0));
        juce::AudioSampleBuffer buffer(1, 200);
        buffer.clear();
        w->writeFromAudioSampleBuffer(buffer, 0, 200);
    }

    auto item = writerPools.getAudioFilePool().loadFromReference(
        PoolReference(noPoolController, wav.getFullPathName(), FileHandlerBase::AudioFiles), CacheStrong);
    ASSERT_TRUE(item.isValid());

    const auto audioStream = writePool(writerPools.getAudioFilePool());
    const auto emptyStream = writePool(writerPools.getMidiFilePool());
    ASSERT_EQ(emptyStream.getSize(), 28u);

    // A metadata size far past the end of the stream.
    juce::MemoryOutputStream corrupt;
    // The stream holds 12 bytes in total: 8 for the size and 4 after it, against a claimed
    // 1000000.
    corrupt.writeInt64(1000000);
    corrupt.writeInt(7);

    FrontendProcessor::PoolStreams streams;
    // The slot decides the pool: 0 is read as images and 1 as audio.
    streams[0] = streamOf(corrupt.getMemoryBlock());
    streams[1] = streamOf(audioStream);
    streams[2] = streamOf(emptyStream);
    streams[3] = streamOf(emptyStream);

    auto fp = std::make_unique<FrontendProcessor>(juce::ValueTree("Processor"), nullptr, nullptr, std::move(streams),
                                                  nullptr);
    auto& pools = *fp->getSampleManager().getProjectHandler().getPoolCollection();

    EXPECT_EQ(fp->getCurrentOverlayState(), OverlayMessageBroadcaster::CriticalCustomErrorMessage);
    EXPECT_TRUE(fp->getCurrentOverlayMessage().startsWith("The file ImageResources.dat can't be read: "))
        << fp->getCurrentOverlayMessage();
    EXPECT_TRUE(pools.getImagePool().getDataProvider()->getListOfEmbeddedReferences().isEmpty());

    const auto embedded = pools.getAudioFilePool().getDataProvider()->getListOfEmbeddedReferences();
    // Must stop here on a mismatch, because embedded[0] is used next.
    ASSERT_EQ(embedded.size(), 1);

    auto restored = pools.getAudioFilePool().loadFromReference(embedded[0], CacheWeak);
    ASSERT_TRUE(restored.isValid());
    EXPECT_EQ(restored.getData()->getNumSamples(), 200);

    // Destroys the processor before its folder goes; pools dangles from here on.
    fp.reset();
    folder.deleteRecursively();
}

} // namespace
} // namespace runa

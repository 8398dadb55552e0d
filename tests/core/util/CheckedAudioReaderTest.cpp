#include "core/util/CheckedAudioReader.h"

#include "tests/CraftedAudioFiles.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

namespace crafted = test::crafted_audio;

std::unique_ptr<juce::AudioFormatReader> openBytes(const juce::MemoryBlock& block)
{
    static juce::AudioFormatManager formats;

    if (formats.getNumKnownFormats() == 0)
        formats.registerBasicFormats();

    return CheckedAudioReader::open(formats, std::make_unique<juce::MemoryInputStream>(block, true));
}

TEST(CheckedAudioReader, OpensOnlyWhatTheBytesCanHold)
{
    constexpr std::int64_t refused = -1;

    struct Case
    {
        const char* name;
        juce::MemoryBlock file;
        std::int64_t maxLength; // refused: no reader
        std::int64_t minLength;
    };

    const auto hugeFlac = crafted::flacClaimingFrames(0xffffffffu);
    const auto hugeFlacBound = static_cast<std::int64_t>(hugeFlac.getSize()) * CheckedAudioReader::maxFramesPerByte;

    {
        // the toolkit's reader believes the claim
        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatReader> plain(
            flac.createReaderFor(new juce::MemoryInputStream(hugeFlac, false), true));
        ASSERT_NE(plain, nullptr);
        ASSERT_EQ(plain->lengthInSamples, 0xffffffffu);
    }

    const Case cases[] = {
        {"a WAV as written", crafted::wav(2, 1000), 1000, 1000},
        {"a WAV whose data claims 4 GB", crafted::wavClaimingGigabytes(), 46 / 4, 0},
        {"an AIFF of 0-bit samples", crafted::aiffWithoutSampleSize(), refused, refused},
        {"a FLAC as written", crafted::flacClaimingFrames(16), 16, 16},
        {"a FLAC claiming 2^32 frames", hugeFlac, hugeFlacBound, 0},
        {"64 channels", crafted::wav(64, 2), 2, 2},
        {"65 channels", crafted::wav(65, 2), refused, refused},
        {"no audio at all", juce::MemoryBlock("not audio, only text", 20), refused, refused},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto reader = openBytes(c.file);

        if (c.maxLength == refused)
        {
            EXPECT_EQ(reader, nullptr);
            continue;
        }

        ASSERT_NE(reader, nullptr);
        EXPECT_LE(reader->lengthInSamples, c.maxLength);
        EXPECT_GE(reader->lengthInSamples, c.minLength);
    }
}

TEST(CheckedAudioReader, FilesOpenThroughTheFormatsOfTheirExtension)
{
    const auto folder = test::uniqueTempFolder("checked-audio");
    folder.createDirectory();

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    for (auto name : {"a.wav", "a.txt"})
        folder.getChildFile(name).replaceWithData(crafted::wav(1, 10).getData(), crafted::wav(1, 10).getSize());

    EXPECT_NE(CheckedAudioReader::open(formats, folder.getChildFile("a.wav")), nullptr);
    EXPECT_EQ(CheckedAudioReader::open(formats, folder.getChildFile("a.txt")), nullptr);
    EXPECT_EQ(CheckedAudioReader::open(formats, folder.getChildFile("missing.wav")), nullptr);
    folder.deleteRecursively();
}

TEST(CheckedAudioReader, ReadsWholeFilesUpToTheLimitOverAllChannels)
{
    const auto file = crafted::wav(2, 1000);

    juce::AudioSampleBuffer buffer(1, 5);
    EXPECT_FALSE(CheckedAudioReader::readWhole(*openBytes(file), buffer, 1999));
    EXPECT_EQ(buffer.getNumSamples(), 5);

    EXPECT_TRUE(CheckedAudioReader::readWhole(*openBytes(file), buffer, 2000));
    EXPECT_EQ(buffer.getNumChannels(), 2);
    EXPECT_EQ(buffer.getNumSamples(), 1000);
}

} // namespace
} // namespace runa

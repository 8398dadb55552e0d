// The float WAV files the tools write carry the header readers expect of
// one (no reader warns of it), and a file past 4 GB is an RF64 file whose
// sizes are whole.

#include "tools/FloatWavWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace runa
{
namespace
{

/** The little-endian number of `bytes` bytes at a position of a block. */
juce::uint64 numberAt(const juce::MemoryBlock& block, size_t at, int bytes)
{
    juce::uint64 v = 0;

    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<juce::uint8>(block[at + static_cast<size_t>(i)]);

    return v;
}

bool tagAt(const juce::MemoryBlock& block, size_t at, const char* tag)
{
    return block.getSize() >= at + 4 && std::memcmp(static_cast<const char*>(block.getData()) + at, tag, 4) == 0;
}

/** Keeps the header a writer writes and counts the rest, as a file of that
    length would hold it. */
class HeaderStream : public juce::OutputStream
{
public:
    explicit HeaderStream(juce::MemoryBlock& headerBytes, juce::uint64& length) : header(headerBytes), end(length)
    {
        header.setSize(FloatWavWriter::headerBytes, true);
    }

    void flush() override {}

    bool setPosition(juce::int64 p) override
    {
        position = static_cast<juce::uint64>(p);
        return true;
    }

    juce::int64 getPosition() override { return static_cast<juce::int64>(position); }

    bool write(const void* data, size_t n) override
    {
        for (size_t i = 0; i < n && position + i < header.getSize(); ++i)
            header[position + i] = static_cast<const char*>(data)[i];

        position += n;
        end = std::max(end, position);
        return true;
    }

private:
    juce::MemoryBlock& header;
    juce::uint64& end;
    juce::uint64 position = 0;
};

TEST(FloatWavWriter, WritesTheFloatFormatWithItsExtensionSizeAndTheFrameCount)
{
    juce::MemoryOutputStream* stream = nullptr;
    juce::MemoryBlock bytes;
    juce::AudioBuffer<float> audio(2, 1000);

    for (int i = 0; i < 1000; ++i)
        for (int c = 0; c < 2; ++c)
            audio.setSample(c, i, 0.001f * static_cast<float>(i) * (c == 0 ? 1.0f : -1.0f));

    {
        stream = new juce::MemoryOutputStream(bytes, false);
        FloatWavWriter writer(stream, 44100.0, 2);
        ASSERT_TRUE(writer.writeFromAudioSampleBuffer(audio, 0, 600));
        ASSERT_TRUE(writer.writeFromAudioSampleBuffer(audio, 600, 400));
    }

    ASSERT_EQ(bytes.getSize(), static_cast<size_t>(FloatWavWriter::headerBytes) + 8000);
    EXPECT_TRUE(tagAt(bytes, 0, "RIFF"));
    EXPECT_EQ(numberAt(bytes, 4, 4), bytes.getSize() - 8);
    EXPECT_TRUE(tagAt(bytes, 8, "WAVE"));

    // the chunks in order: JUNK (room for an RF64 header), fmt, fact, data
    EXPECT_TRUE(tagAt(bytes, 12, "JUNK"));
    ASSERT_TRUE(tagAt(bytes, 48, "fmt "));
    EXPECT_EQ(numberAt(bytes, 52, 4), 18u) << "the format chunk holds its extension size";
    EXPECT_EQ(numberAt(bytes, 56, 2), 3u) << "WAVE_FORMAT_IEEE_FLOAT";
    EXPECT_EQ(numberAt(bytes, 58, 2), 2u);
    EXPECT_EQ(numberAt(bytes, 60, 4), 44100u);
    EXPECT_EQ(numberAt(bytes, 64, 4), 44100u * 8);
    EXPECT_EQ(numberAt(bytes, 68, 2), 8u);
    EXPECT_EQ(numberAt(bytes, 70, 2), 32u);
    EXPECT_EQ(numberAt(bytes, 72, 2), 0u) << "cbSize: no extension";
    ASSERT_TRUE(tagAt(bytes, 74, "fact"));
    EXPECT_EQ(numberAt(bytes, 82, 4), 1000u) << "the frames";
    ASSERT_TRUE(tagAt(bytes, 86, "data"));
    EXPECT_EQ(numberAt(bytes, 90, 4), 8000u);

    // the toolkit's reader takes it as the samples written
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(new juce::MemoryInputStream(bytes, false), true));
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(reader->usesFloatingPointData);
    ASSERT_EQ(reader->lengthInSamples, 1000);
    juce::AudioBuffer<float> back(2, 1000);
    reader->read(&back, 0, 1000, 0, true, true);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(back.getSample(c, i), audio.getSample(c, i));
}

// Over 4 GB the sizes do not fit the RIFF header's 32 bits: the file is RF64,
// its "ds64" chunk (where the JUNK chunk was) holding them.
TEST(FloatWavWriter, AFilePastFourGigabytesIsRf64)
{
    juce::MemoryBlock header;
    juce::uint64 length = 0;
    juce::AudioBuffer<float> block(2, 1 << 16);
    block.clear();
    const juce::uint64 frames = (juce::uint64(1) << 29) + (juce::uint64(1) << 16); // 4 GB and a block

    {
        FloatWavWriter writer(new HeaderStream(header, length), 48000.0, 2);

        for (juce::uint64 done = 0; done < frames; done += static_cast<juce::uint64>(block.getNumSamples()))
            ASSERT_TRUE(writer.writeFromAudioSampleBuffer(block, 0, block.getNumSamples()));
    }

    const auto dataBytes = frames * 8;
    ASSERT_EQ(length, static_cast<juce::uint64>(FloatWavWriter::headerBytes) + dataBytes);
    EXPECT_TRUE(tagAt(header, 0, "RF64"));
    EXPECT_EQ(numberAt(header, 4, 4), 0xffffffffu);
    ASSERT_TRUE(tagAt(header, 12, "ds64"));
    EXPECT_EQ(numberAt(header, 16, 4), 28u);
    EXPECT_EQ(numberAt(header, 20, 8), length - 8) << "the RIFF size";
    EXPECT_EQ(numberAt(header, 28, 8), dataBytes);
    EXPECT_EQ(numberAt(header, 36, 8), frames);
    EXPECT_TRUE(tagAt(header, 74, "fact"));
    EXPECT_TRUE(tagAt(header, 86, "data"));
    EXPECT_EQ(numberAt(header, 90, 4), 0xffffffffu);
}

} // namespace
} // namespace runa

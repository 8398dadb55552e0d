/*
 * Writes signals to RLAC files in memory or on disk and reads them back through the JUCE reader
 * and writer interfaces. A file is an 11-byte header, a table of one 4-byte offset per block, then
 * blocks of 4096 samples per channel, the last one padded with zeros. Readers use the table to
 * jump to a block but continue in the stream when reads follow each other, so several tests share
 * one reader across reads on purpose. Expected values go through quantised, because the format is
 * exact only after rounding to 16 bits. Other tests patch header, table or block bytes and pin
 * down which damage prevents opening and which only affects reads.
 */
#include "modules/sampler/RunaLosslessAudioFormat.h"
#include "tests/modules/sampler/RlacTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace runa
{
namespace
{

constexpr int blockSize = 4096;

// The left channel is a sine and the right one noise between -0.5 and 0.5, so swapped or
// duplicated channels show up. The fixed seed gives the same samples on each run.
juce::AudioBuffer<float> makeSignal(int channels, int frames)
{
    juce::AudioBuffer<float> b(channels, frames);
    juce::Random rng(11);

    for (int i = 0; i < frames; ++i)
    {
        b.setSample(0, i, 0.6f * std::sin(static_cast<float>(i) * 0.013f));

        if (channels > 1)
            b.setSample(1, i, rng.nextFloat() - 0.5f);
    }

    return b;
}

using test::quantise16;
using test::quantised;

// The writer owns and deletes the stream. The block is complete only once the writer is destroyed,
// so data must not be used before the reset.
juce::MemoryBlock writeFile(RunaLosslessAudioFormat& format, const juce::AudioBuffer<float>& signal, double rate)
{
    juce::MemoryBlock data;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format.createWriterFor(new juce::MemoryOutputStream(data, false), rate,
                               static_cast<unsigned int>(signal.getNumChannels()), 16, {}, 0));
    EXPECT_NE(writer, nullptr);
    EXPECT_TRUE(writer->writeFromAudioSampleBuffer(signal, 0, signal.getNumSamples()));
    writer.reset();
    return data;
}

// The stream keeps its own copy of the data, so a reader may outlive the block it was opened from;
// some tests pass a temporary. The last argument lets the format delete the stream when it cannot
// open it.
std::unique_ptr<juce::AudioFormatReader> openReader(RunaLosslessAudioFormat& format, const juce::MemoryBlock& data)
{
    return std::unique_ptr<juce::AudioFormatReader>(
        format.createReaderFor(new juce::MemoryInputStream(data, true), true));
}

TEST(RunaLosslessAudioFormat, FilesReadBackWhatWasWritten)
{
    struct Case
    {
        int channels, frames;
        // The rate handed to the writer and the one the reader reports. They differ for 22050,
        // which reads back as 44100 with the same number of samples: nothing is resampled.
        double rate, readRate;
        int formatByte;
    };

    const Case cases[] = {
        {1, 48000, 48000.0, 48000.0, 0x45},         {2, 10000, 44100.0, 44100.0, 0x09}, {1, 1, 96000.0, 96000.0, 0xC5},
        {2, 3 * blockSize, 88200.0, 88200.0, 0x89}, {1, 5000, 22050.0, 44100.0, 0x05},
    };

    for (const auto& c : cases)
    {
        RunaLosslessAudioFormat format;
        const auto signal = makeSignal(c.channels, c.frames);
        const auto data = writeFile(format, signal, c.rate);
        // Rounds up to whole blocks: 10000 frames give 14095 / 4096 = 3, and a single frame still
        // takes one block.
        const int blocks = (c.frames + blockSize - 1) / blockSize;

        // Header and table alone take 11 + 4 * blocks bytes; the strict comparison asks for block
        // data behind them.
        ASSERT_GT(data.getSize(), static_cast<size_t>(11 + 4 * blocks)) << c.frames;
        const auto* bytes = static_cast<const uint8_t*>(data.getData());
        EXPECT_EQ(bytes[0], 3);
        EXPECT_EQ(bytes[6], c.formatByte) << c.frames;

        auto reader = openReader(format, data);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->numChannels, static_cast<unsigned int>(c.channels));
        EXPECT_EQ(reader->sampleRate, c.readRate);
        // The length counts the padding: 10000 frames read back as 3 * 4096 = 12288 samples.
        EXPECT_EQ(reader->lengthInSamples, static_cast<juce::int64>(blocks) * blockSize);

        juce::AudioBuffer<float> back(c.channels, static_cast<int>(reader->lengthInSamples));
        ASSERT_TRUE(reader->read(&back, 0, back.getNumSamples(), 0, true, true));

        for (int ch = 0; ch < c.channels; ++ch)
        {
            for (int i = 0; i < back.getNumSamples(); ++i)
            {
                // Past the written frames the padding must decode to exact zeros.
                const float want = i < c.frames ? quantised(signal.getSample(ch, i)) : 0.0f;
                ASSERT_EQ(back.getSample(ch, i), want) << c.frames << " channel " << ch << " sample " << i;
            }
        }
    }
}

TEST(RunaLosslessAudioFormat, OneSecondAtFortyEightKilohertzHasTwelveBlocks)
{
    RunaLosslessAudioFormat format;
    const auto data = writeFile(format, makeSignal(1, 48000), 48000.0);
    juce::MemoryInputStream in(data, false);
    rlac::RlacFileHeader header;
    header.read(in);
    ASSERT_TRUE(header.valid);
    // 48000 / 4096 is about 11.7, rounded up to 12 blocks, so the header with its table takes 11 +
    // 4 * 12 = 59 bytes.
    EXPECT_EQ(header.numBlocks, 12);
    EXPECT_EQ(header.headerSize, 59);
    // Offsets count from the first byte after the header, so the first block lies at 0.
    EXPECT_EQ(header.offsets[0], 0);
}

TEST(RunaLosslessAudioFormat, ReadsInAnyOrderGiveTheSameSamples)
{
    RunaLosslessAudioFormat format;
    const auto signal = makeSignal(2, 4 * blockSize);
    // One reader serves all the spans, so the position and decoded samples left by one read are
    // what the next one starts from.
    auto reader = openReader(format, writeFile(format, signal, 44100.0));

    struct Span
    {
        int start, length;
    };

    // in sequence, backwards into a block, across blocks, beyond the end
    const Span spans[] = {{0, blockSize}, {blockSize, blockSize}, {100, 100}, {5000, 7000}, {3 * blockSize, 10},
                          {4000, 200},    {4 * blockSize - 5, 50}};

    for (const auto& s : spans)
    {
        juce::AudioBuffer<float> b(2, s.length);
        ASSERT_TRUE(reader->read(&b, 0, s.length, s.start, true, true)) << s.start;

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < s.length; ++i)
            {
                const int at = s.start + i;
                const float want = at < signal.getNumSamples() ? quantised(signal.getSample(ch, at)) : 0.0f;
                ASSERT_EQ(b.getSample(ch, i), want) << "start " << s.start << " channel " << ch << " at " << at;
            }
        }
    }
}

TEST(RunaLosslessAudioFormat, BrokenFilesOpenEmptyOrFailTheirReads)
{
    RunaLosslessAudioFormat format;
    const auto good = writeFile(format, makeSignal(2, 3 * blockSize), 44100.0);

    // Returns a changed copy, so each case differs from the good file in a single byte.
    const auto patched = [&good](size_t at, uint8_t value)
    {
        auto d = good;
        static_cast<uint8_t*>(d.getData())[at] = value;
        return d;
    };

    struct Case
    {
        const char* name;
        juce::MemoryBlock data;
        bool validHeader;
    };

    // Only the 11 fixed bytes, with the last byte of the block count raised. The count then asks
    // for a table far larger than the stream, and the reader must reject it before relying on it.
    juce::MemoryBlock hugeCount(good.getData(), 11);
    static_cast<uint8_t*>(hugeCount.getData())[10] = 0x7F;

    // Three blocks make a table of 12 bytes, so the first block starts at 11 + 12 = 23 and the
    // last two cases patch its bytes 8 and 1. The cut at 15 bytes leaves one of the three offsets.
    // Damage behind the header still lets the file open.
    const Case cases[] = {
        {"empty", {}, false},
        {"wrong check word", patched(4, static_cast<uint8_t>(good[4] ^ 0x01)), false},
        {"block count beyond the data", hugeCount, false},
        {"header cut inside the table", juce::MemoryBlock(good.getData(), 15), false},
        {"blocks cut short", juce::MemoryBlock(good.getData(), good.getSize() / 2), true},
        {"cycle width beyond the table", patched(11 + 12 + 8, 0x3F), true},
        {"gain shift beyond 15", patched(11 + 12 + 1, 0x10), true},
    };

    // createTempFile only picks an unused name; the directory has to be created before files can
    // go into it.
    const auto folder = juce::File::createTempFile("rlacbroken");
    folder.createDirectory();
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // The manager takes ownership of the format.
    formats.registerFormat(new RunaLosslessAudioFormat(), false);

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);

        // a stream without a valid header is no RLAC data: in a manager with
        // other formats it finds no reader
        auto reader = openReader(format, c.data);
        EXPECT_EQ(reader != nullptr, c.validHeader);
        EXPECT_EQ(formats.createReaderFor(std::make_unique<juce::MemoryInputStream>(c.data, true)) != nullptr,
                  c.validHeader);

        // a file named as RLAC always opens, empty when its header is broken
        const auto file = folder.getChildFile("broken.ch2");
        file.replaceWithData(c.data.getData(), c.data.getSize());

        // replaceWithData deletes the file when it is given no bytes, so the empty case has
        // nothing to open by name.
        if (file.existsAsFile())
        {
            std::unique_ptr<juce::AudioFormatReader> named(formats.createReaderFor(file));
            ASSERT_NE(named, nullptr);
            EXPECT_EQ(named->lengthInSamples > 0, c.validHeader);
        }

        if (reader == nullptr)
            continue;

        juce::AudioBuffer<float> b(2, 3 * blockSize);
        // A failed read may leave samples unwritten, and a new AudioBuffer is not zeroed; without
        // the clear the bound below could trip over leftover memory.
        b.clear();
        // The result is not asserted, since a damaged block may make the read fail. What counts is
        // that the call returns and the samples stay in range.
        reader->read(&b, 0, b.getNumSamples(), 0, true, true);
        // a second pass after a failure seeks again instead of reading mid-block
        reader->read(&b, 0, b.getNumSamples(), 0, true, true);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < b.getNumSamples(); ++i)
                ASSERT_LE(std::abs(b.getSample(ch, i)), 1.0f);
    }

    folder.deleteRecursively();
}

TEST(RunaLosslessAudioFormat, AnOffsetOutsideTheFileIsSilenceForItsBlock)
{
    RunaLosslessAudioFormat format;
    const auto signal = makeSignal(2, 3 * blockSize);
    auto data = writeFile(format, signal, 44100.0);

    // block 1's offset far beyond the end, block 2's before the data
    auto* offsets = static_cast<uint8_t*>(data.getData()) + 11;
    // Table entries are little-endian, so the values are swapped on a big-endian host before their
    // bytes are copied in.
    const auto beyond = juce::ByteOrder::swapIfBigEndian(static_cast<uint32_t>(0x40000000));
    const auto before = juce::ByteOrder::swapIfBigEndian(static_cast<uint32_t>(-100));
    std::memcpy(offsets + 4, &beyond, 4);
    std::memcpy(offsets + 8, &before, 4);

    auto reader = openReader(format, data);
    ASSERT_NE(reader, nullptr);

    // Block 1 comes first so that the reader has to go through the table. Block 0 comes last to
    // show that its good entry still works after two bad ones, and it leaves the stream at the
    // start of block 1 for the read below.
    for (int block : {1, 2, 0})
    {
        juce::AudioBuffer<float> b(2, blockSize);
        // A bad offset is no failed read: the call returns true and delivers zeros.
        ASSERT_TRUE(reader->read(&b, 0, blockSize, block * blockSize, true, true));

        for (int i = 0; i < blockSize; i += 31)
        {
            const float want = block == 0 ? quantised(signal.getSample(1, i)) : 0.0f;
            ASSERT_EQ(b.getSample(1, i), want) << "block " << block << " sample " << i;
        }
    }

    // read on from block 0 without seeking, the table does not matter
    juce::AudioBuffer<float> b(2, blockSize);
    // The data of block 1 was not touched, only its table entry, so continuing from block 0 gives
    // the real samples.
    ASSERT_TRUE(reader->read(&b, 0, blockSize, blockSize, true, true));
    EXPECT_EQ(b.getSample(0, 100), quantised(signal.getSample(0, blockSize + 100)));
}

/** Counts the seeks of a memory stream. */
struct CountingStream : public juce::MemoryInputStream
{
    // The counter is held by reference and must outlive the stream, and with it the reader that
    // owns the stream.
    CountingStream(const juce::MemoryBlock& data, int& counter) : juce::MemoryInputStream(data, true), seeks(counter) {}

    bool setPosition(juce::int64 pos) override
    {
        ++seeks;
        return juce::MemoryInputStream::setPosition(pos);
    }

    int& seeks;
};

TEST(RunaLosslessAudioFormat, ReadsThatContinueDoNotSeek)
{
    RunaLosslessAudioFormat format;
    const auto signal = makeSignal(2, 3 * blockSize);
    const auto data = writeFile(format, signal, 44100.0);
    int seeks = 0;
    std::unique_ptr<juce::AudioFormatReader> reader(format.createReaderFor(new CountingStream(data, seeks), true));
    ASSERT_NE(reader, nullptr);
    // Opening may move the stream too; only the seeks made by the reads are to count.
    seeks = 0;

    struct Step
    {
        // The total of seeks since opening, not those of this step alone.
        int start, length, seeksAfter;
    };

    // The first two reads follow each other and need no seek. Going back to sample 100 costs one.
    // That leaves the stream at block 1, so jumping to block 2 costs another.
    const Step steps[] = {{0, blockSize, 0}, {blockSize, blockSize, 0}, {100, 100, 1}, {2 * blockSize, 50, 2}};

    for (const auto& s : steps)
    {
        juce::AudioBuffer<float> b(2, s.length);
        ASSERT_TRUE(reader->read(&b, 0, s.length, s.start, true, true));
        EXPECT_EQ(seeks, s.seeksAfter) << "read from " << s.start;
        // The last sample of the span proves that skipping the seek did not deliver samples from
        // the wrong place.
        EXPECT_EQ(b.getSample(1, s.length - 1), quantised(signal.getSample(1, s.start + s.length - 1)));
    }
}

TEST(RunaLosslessAudioFormat, AStereoFileIntoOneChannelGivesTheLeft)
{
    RunaLosslessAudioFormat format;
    const auto signal = makeSignal(2, 2 * blockSize);
    auto reader = openReader(format, writeFile(format, signal, 44100.0));

    // 9 lies outside the range of audio samples, so a position the reader leaves unwritten is
    // noticed.
    std::vector<float> left(blockSize, 9.0f), right(blockSize, 9.0f);
    // JUCE passes sample pointers as int* even when the reader delivers floats, hence the cast.
    int* one[1] = {reinterpret_cast<int*>(left.data())};
    // 1000 + 4096 = 5096 runs past the end of block 0, so the single-channel path is also taken
    // across a block edge.
    ASSERT_TRUE(reader->readSamples(one, 1, 0, 1000, blockSize));

    juce::AudioBuffer<float> rightOnly(1, blockSize);
    // With the left flag off and the right one on, a mono buffer gets the right channel.
    ASSERT_TRUE(reader->read(&rightOnly, 0, blockSize, 1000, false, true));

    for (int i = 0; i < blockSize; ++i)
    {
        ASSERT_EQ(left[static_cast<size_t>(i)], quantised(signal.getSample(0, 1000 + i))) << i;
        ASSERT_EQ(rightOnly.getSample(0, i), quantised(signal.getSample(1, 1000 + i))) << i;
    }
}

// Every 16-bit value but -32768 survives the format bit for bit, as 16-bit
// values and as v * (1 / 32767) in single precision.
TEST(RunaLosslessAudioFormat, EverySixteenBitValueRoundTrips)
{
    // The values from -32767 to 32767, which are 65535 samples or just under 16 blocks. Index i
    // stands for i - 32767, so i = 0 is -1.0 and i = 32767 is 0.
    constexpr int count = 2 * 32767 + 1;
    juce::AudioBuffer<float> values(1, count);

    for (int i = 0; i < count; ++i)
        values.setSample(0, i, static_cast<float>(i - 32767) * (1.0f / 32767.0f));

    RunaLosslessAudioFormat format;
    auto reader = openReader(format, writeFile(format, values, 44100.0));
    auto& rlac = dynamic_cast<RunaLosslessAudioFormatReader&>(*reader);

    juce::AudioBuffer<float> floats(1, count);
    ASSERT_TRUE(reader->read(&floats, 0, count, 0, true, false));
    // One element more than is read, all set to 1: if the reader wrote four bytes a sample, it
    // would run over the last one.
    std::vector<int16_t> ints(count + 1, 1);
    int* dest[1] = {reinterpret_cast<int*>(ints.data())};
    // The target format is a state of the reader and holds for later reads, so the float read has
    // to come first.
    rlac.setTargetDataFormat(rlac::TargetFormat::int16);
    ASSERT_TRUE(rlac.readSamples(dest, 1, 0, 0, count));

    for (int i = 0; i < count; ++i)
    {
        ASSERT_EQ(floats.getSample(0, i), values.getSample(0, i)) << i;
        ASSERT_EQ(ints[static_cast<size_t>(i)], i - 32767) << i;
    }

    EXPECT_EQ(ints[count], 1) << "a 16-bit read writes two bytes a sample";
}

TEST(RunaLosslessAudioFormat, RealAudioRoundTrips)
{
    // makeTestSignals reports a failure of its own when the instrument notes cannot be rendered;
    // the synthetic signals are still checked then.
    for (const auto& s : test::makeTestSignals())
    {
        SCOPED_TRACE(s.name);

        // Each signal is stored in stereo and also as its left channel alone, so mono and stereo
        // files are written from the same audio.
        for (int channels : {1, 2})
        {
            juce::AudioBuffer<float> audio(channels, s.audio.getNumSamples());

            for (int c = 0; c < channels; ++c)
                audio.copyFrom(c, 0, s.audio, c, 0, audio.getNumSamples());

            const auto data = test::writeRlac(audio);
            RunaLosslessAudioFormat format;
            auto reader = openReader(format, data);
            ASSERT_NE(reader, nullptr);

            const int n = audio.getNumSamples();
            juce::AudioBuffer<float> floats(channels, n);
            ASSERT_TRUE(reader->read(&floats, 0, n, 0, true, true));

            // Both vectors exist for mono as well, so dest holds two valid pointers; readSamples
            // is told how many of them to use.
            std::vector<int16_t> ints[2] = {std::vector<int16_t>(static_cast<size_t>(n)),
                                            std::vector<int16_t>(static_cast<size_t>(n))};
            int* dest[2] = {reinterpret_cast<int*>(ints[0].data()), reinterpret_cast<int*>(ints[1].data())};
            dynamic_cast<RunaLosslessAudioFormatReader&>(*reader).setTargetDataFormat(rlac::TargetFormat::int16);
            ASSERT_TRUE(reader->readSamples(dest, channels, 0, 0, n));

            for (int c = 0; c < channels; ++c)
            {
                for (int i = 0; i < n; ++i)
                {
                    ASSERT_EQ(floats.getSample(c, i), quantised(audio.getSample(c, i))) << c << " " << i;
                    // The 16-bit output must equal the value before the conversion to float,
                    // without a second rounding.
                    ASSERT_EQ(ints[c][static_cast<size_t>(i)], quantise16(audio.getSample(c, i))) << c << " " << i;
                }
            }
        }
    }
}

TEST(RunaLosslessAudioFormat, OldLayoutIsRawSixteenBitAudio)
{
    juce::MemoryBlock data;
    juce::MemoryOutputStream out(data, false);
    // A leading 1 selects this layout, where the files of the current writer start with 3. Raw
    // samples follow at once, with no block table.
    out.writeByte(1);

    for (int i = 0; i < 1000; ++i)
        out.writeShort(static_cast<short>(i * 16));

    // The stream may have allocated more than it wrote; flushing trims the block to 2001 bytes,
    // which is what makes the length come out as 1000.
    out.flush();
    RunaLosslessAudioFormat format;
    auto reader = openReader(format, data);
    // The layout stores neither channels nor rate, so the reader supplies mono at 44100.
    EXPECT_EQ(reader->numChannels, 1u);
    EXPECT_EQ(reader->sampleRate, 44100.0);
    ASSERT_EQ(reader->lengthInSamples, 1000);

    juce::AudioBuffer<float> b(1, 20);
    ASSERT_TRUE(reader->read(&b, 0, 20, 990, true, true));
    // This layout divides by 32768, unlike the 32767 of the block format, so quantised cannot be
    // used here.
    EXPECT_EQ(b.getSample(0, 0), 990.0f * 16.0f / 32768.0f);
    EXPECT_EQ(b.getSample(0, 9), 999.0f * 16.0f / 32768.0f);
    // Index 10 is sample 1000, the first one past the end, and reads as zero.
    EXPECT_EQ(b.getSample(0, 10), 0.0f);
}

TEST(RunaLosslessAudioFormat, WritersAndFiles)
{
    const auto folder = juce::File::createTempFile("rlacformat");
    folder.createDirectory();
    RunaLosslessAudioFormat format;

    // a writer that never received samples writes nothing
    {
        juce::MemoryBlock data;
        std::unique_ptr<juce::AudioFormatWriter> w(
            format.createWriterFor(new juce::MemoryOutputStream(data, false), 44100.0, 1, 16, {}, 0));
        w.reset();
        // Not even a header is written.
        EXPECT_EQ(data.getSize(), 0u);
    }

    // a stereo writer handed only a left channel still writes both channel blocks
    {
        const auto left = makeSignal(1, 5000);
        juce::MemoryBlock data;
        std::unique_ptr<juce::AudioFormatWriter> w(
            format.createWriterFor(new juce::MemoryOutputStream(data, false), 44100.0, 2, 16, {}, 0));
        // The null entry stands for the right channel; the writer then stores the left one in its
        // place, as the comparison of both channels shows.
        const int* channels[2] = {reinterpret_cast<const int*>(left.getReadPointer(0)), nullptr};
        ASSERT_TRUE(w->write(channels, 5000));
        w.reset();

        auto reader = openReader(format, data);
        juce::AudioBuffer<float> back(2, 5000);
        ASSERT_TRUE(reader->read(&back, 0, 5000, 0, true, true));

        for (int i = 0; i < 5000; i += 7)
        {
            ASSERT_EQ(back.getSample(0, i), quantised(left.getSample(0, i))) << i;
            ASSERT_EQ(back.getSample(1, i), back.getSample(0, i)) << i;
        }
    }

    // The stream lives on the stack, so the format must not delete it when it refuses the three
    // channels and returns null.
    juce::MemoryOutputStream refused;
    EXPECT_EQ(format.createWriterFor(&refused, 44100.0, 3, 16, {}, 0), nullptr);

    // writers that outlive their format, or overlap with another writer of
    // it, keep offset tables of their own
    {
        const auto a = makeSignal(1, 3 * blockSize), b = makeSignal(2, 2 * blockSize);
        juce::MemoryBlock first, second;
        std::unique_ptr<juce::AudioFormatWriter> w1(
            format.createWriterFor(new juce::MemoryOutputStream(first, false), 44100.0, 1, 16, {}, 0));
        // The temporary format is destroyed at the end of this statement, while the writer it made
        // is used further on.
        std::unique_ptr<juce::AudioFormatWriter> w2(RunaLosslessAudioFormat().createWriterFor(
            new juce::MemoryOutputStream(second, false), 44100.0, 2, 16, {}, 0));
        // Open at the same time as w1 and made by the same format object: a table shared through
        // the format would mix the offsets of the two.
        std::unique_ptr<juce::AudioFormatWriter> w3(
            format.createWriterFor(new juce::MemoryOutputStream(), 44100.0, 2, 16, {}, 0));
        ASSERT_TRUE(w1->writeFromAudioSampleBuffer(a, 0, a.getNumSamples()));
        ASSERT_TRUE(w2->writeFromAudioSampleBuffer(b, 0, b.getNumSamples()));
        ASSERT_TRUE(w3->writeFromAudioSampleBuffer(b, 0, b.getNumSamples()));
        // Each writer has to be finished before its memory block is read below.
        w1.reset();
        w2.reset();
        w3.reset();

        for (const auto* d : {&first, &second})
        {
            auto reader = openReader(format, *d);
            const auto& expected = d == &first ? a : b;
            juce::AudioBuffer<float> back(expected.getNumChannels(), expected.getNumSamples());
            ASSERT_TRUE(reader->read(&back, 0, back.getNumSamples(), 0, true, true));

            for (int ch = 0; ch < back.getNumChannels(); ++ch)
                for (int i = 0; i < back.getNumSamples(); i += 97)
                    ASSERT_EQ(back.getSample(ch, i), quantised(expected.getSample(ch, i))) << ch << " " << i;
        }
    }

    // blocks kept in a temporary file beside the output; memory outputs refuse it
    const auto file = folder.getChildFile("tone.rlac");
    const auto signal = makeSignal(2, 9000);
    {
        auto* stream = new juce::FileOutputStream(file);
        std::unique_ptr<juce::AudioFormatWriter> w(format.createWriterFor(stream, 48000.0, 2, 16, {}, 0));
        auto* rlacWriter = dynamic_cast<RunaLosslessAudioFormatWriter*>(w.get());
        ASSERT_NE(rlacWriter, nullptr);
        // Has to be chosen before the first samples arrive: once they are written, the same call
        // returns false and changes nothing.
        ASSERT_TRUE(rlacWriter->setUseTemporaryFile(true));
        ASSERT_TRUE(w->writeFromAudioSampleBuffer(signal, 0, 9000));
        EXPECT_FALSE(rlacWriter->setUseTemporaryFile(false));
        EXPECT_TRUE(w->flush());
    }
    {
        juce::MemoryBlock data;
        std::unique_ptr<juce::AudioFormatWriter> w(
            format.createWriterFor(new juce::MemoryOutputStream(data, false), 44100.0, 1, 16, {}, 0));
        // A memory stream has no file to put a temporary one beside.
        EXPECT_FALSE(dynamic_cast<RunaLosslessAudioFormatWriter*>(w.get())->setUseTemporaryFile(true));
    }

    // The writer is gone by now, and its temporary file with it; only the output remains.
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles), 1);

    juce::AudioFormatManager formats;
    formats.registerFormat(new RunaLosslessAudioFormat(), false);
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    ASSERT_NE(reader, nullptr);
    juce::AudioBuffer<float> back(2, 9000);
    ASSERT_TRUE(reader->read(&back, 0, 9000, 0, true, true));
    // Sample 8999 is the last one written and lies in the third block, so both earlier blocks must
    // have been stored in order.
    EXPECT_EQ(back.getSample(1, 8999), quantised(signal.getSample(1, 8999)));
    // Closes the file first, since some platforms do not delete a file that is still open.
    reader.reset();

    struct Name
    {
        const char* name;
        bool handled;
    };

    // The match is case-sensitive: a.rlac is handled and a.RLAC is not.
    const Name names[] = {{"a.rlac", true}, {"a.ch3", true}, {"a.ch1", true}, {"a.RLAC", false}, {"a.wav", false}};

    for (const auto& n : names)
        EXPECT_EQ(format.canHandleFile(folder.getChildFile(n.name)), n.handled) << n.name;

    EXPECT_NE(formats.findFormatForFileExtension(".ch5"), nullptr);
    folder.deleteRecursively();
}

} // namespace
} // namespace runa

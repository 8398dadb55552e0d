/*
 * Checks that RLAC audio reads the same through a plain reader, a memory-mapped reader and
 * sub-sections laid over either. Each test writes a file through the fixture, opens it and
 * compares frames with the input or with one decode of the whole file. A mapped reader needs a
 * mapping before it can read, while a sub-section borrows its source reader and shifts positions
 * by its own start. Sub-sections also fill 16-bit sample buffers, which are compared as integers
 * or after conversion to float.
 */
#include "modules/sampler/RlacMemoryMappedAudioFormatReader.h"
#include "modules/sampler/RlacSubSectionReader.h"
#include "tests/AllocationCounting.h"
#include "tests/modules/sampler/RlacTestHelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace runa
{
namespace
{

using rlac::RlacMemoryMappedAudioFormatReader;
using rlac::RlacSampleBuffer;
using rlac::RlacSubSectionReader;
using test::rlacBlockSize;

/** RLAC files on disk, removed with the fixture. */
struct ReaderFixture : public ::testing::Test
{
    ReaderFixture() { folder.createDirectory(); }
    ~ReaderFixture() override { folder.deleteRecursively(); }

    juce::File write(const juce::String& name, const juce::MemoryBlock& data)
    {
        const auto f = folder.getChildFile(name);
        f.replaceWithData(data.getData(), data.getSize());
        return f;
    }

    // The reader owns the stream once it opens; the true argument has the stream deleted if
    // opening fails. The result is null when the format returns no reader of this type.
    std::unique_ptr<RunaLosslessAudioFormatReader> openPlain(const juce::File& f)
    {
        return std::unique_ptr<RunaLosslessAudioFormatReader>(
            dynamic_cast<RunaLosslessAudioFormatReader*>(format.createReaderFor(new juce::FileInputStream(f), true)));
    }

    // The returned reader has nothing mapped yet: call mapSectionOfFile or mapEntireFile before
    // reading. Null means that the file gave no mapped reader of this type.
    std::unique_ptr<RlacMemoryMappedAudioFormatReader> openMapped(const juce::File& f)
    {
        return std::unique_ptr<RlacMemoryMappedAudioFormatReader>(
            dynamic_cast<RlacMemoryMappedAudioFormatReader*>(format.createMemoryMappedReader(f)));
    }

    /** The whole file as floats through the plain reader. */
    juce::AudioBuffer<float> decodeAll(const juce::File& f)
    {
        auto reader = openPlain(f);
        juce::AudioBuffer<float> all(static_cast<int>(reader->numChannels), static_cast<int>(reader->lengthInSamples));
        EXPECT_TRUE(reader->read(&all, 0, all.getNumSamples(), 0, true, true));
        return all;
    }

    // createTempFile only picks an unused name, so the constructor has to create the directory.
    // Readers are locals of the test bodies and close their files before the destructor deletes
    // the folder.
    juce::File folder = juce::File::createTempFile("rlacreaders");
    RunaLosslessAudioFormat format;
};

/** A monolith-like stream: samples of different kinds one after another. */
juce::AudioBuffer<float> makeMonolith(int channels)
{
    // 500 frames short of ten blocks, so the last block is only partly filled: 40460 frames are
    // written and the file reports 40960.
    juce::AudioBuffer<float> b(channels, 10 * rlacBlockSize - 500);
    const auto signals = test::makeTestSignals(2 * rlacBlockSize);
    int at = 0;

    for (const auto& s : signals)
    {
        // Limits the copy to the space left; once the buffer is full, n is 0 and the remaining
        // signals add nothing.
        const int n = std::min(s.audio.getNumSamples(), b.getNumSamples() - at);

        for (int c = 0; c < channels; ++c)
            b.copyFrom(c, at, s.audio, c, 0, n);

        at += n;
    }

    // A new AudioBuffer is not zeroed, so a tail that the signals do not reach must be cleared to
    // keep the content defined.
    if (at < b.getNumSamples())
        b.clear(at, b.getNumSamples() - at);

    return b;
}

TEST_F(ReaderFixture, MappingASectionMapsTheBlocksThatHoldIt)
{
    const auto signal = makeMonolith(2);
    const auto file = write("Piano.ch1", test::writeRlac(signal));
    auto mapped = openMapped(file);
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(mapped->lengthInSamples, 10 * rlacBlockSize);

    juce::AudioBuffer<float> b(2, 100);
    EXPECT_FALSE(mapped->read(&b, 0, 100, 0, true, true)) << "nothing is mapped yet";

    // frames 0 to 20,000: blocks 0 to 4, up to the start of block 5
    ASSERT_TRUE(mapped->mapSectionOfFile({0, 20000}));
    EXPECT_EQ(mapped->getMappedSection(), juce::Range<juce::int64>(0, 5 * rlacBlockSize));
    const auto& header = mapped->getHeader();
    // Block offsets count from the end of the header, so the header size is added to get the file
    // position where block 5 starts.
    EXPECT_EQ(static_cast<juce::int64>(mapped->getNumBytesUsed()), header.offsets[5] + header.headerSize)
        << "the mapping starts at the file's first page";

    const auto all = decodeAll(file);
    // The read ends at frame 20050, past the requested 20000, and still succeeds because whole
    // blocks are mapped, up to frame 20480.
    ASSERT_TRUE(mapped->read(&b, 0, 100, 19950, true, true));

    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(b.getSample(1, i), all.getSample(1, 19950 + i)) << i;

    // a section in the middle, and one that reaches the end
    ASSERT_TRUE(mapped->mapSectionOfFile({30000, 33000}));
    // Frame 30000 lies in block 7, which starts at 28672, and frame 33000 in block 8, which ends
    // at 36864; the range grows outwards to these limits.
    EXPECT_EQ(mapped->getMappedSection(), juce::Range<juce::int64>(7 * rlacBlockSize, 9 * rlacBlockSize));
    ASSERT_TRUE(mapped->mapSectionOfFile({36000, 50000}));
    // The start falls in block 8, and the end of 50000 is cut to the file's 40960 frames. This
    // mapping replaces the one before it.
    EXPECT_EQ(mapped->getMappedSection(), juce::Range<juce::int64>(8 * rlacBlockSize, 10 * rlacBlockSize));
    ASSERT_TRUE(mapped->read(&b, 0, 100, 38000, true, true));
    EXPECT_EQ(b.getSample(0, 7), all.getSample(0, 38007));

    // Frame 0 is no longer mapped. Starting from 1 shows that getSample writes a zero and does not
    // just leave the result untouched.
    float result = 1.0f;
    mapped->getSample(0, &result);
    EXPECT_EQ(result, 0.0f);
}

TEST_F(ReaderFixture, OldLayoutFilesMapTheirRawFrames)
{
    juce::MemoryBlock data;
    {
        // The inner scope matters: the stream trims the memory block to the bytes written when it
        // is destroyed, so the file gets exactly 1 + 3000 * 4 bytes.
        juce::MemoryOutputStream out(data, false);
        out.writeByte(0);

        for (int i = 0; i < 3000; ++i)
        {
            // Left counts up and right counts down, so a value shows both its frame and its
            // channel, and swapped channels would fail.
            out.writeShort(static_cast<short>(i));
            out.writeShort(static_cast<short>(-i));
        }
    }

    const auto file = write("old.ch1", data);
    auto mapped = openMapped(file);
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(mapped->numChannels, 2u);
    ASSERT_EQ(mapped->lengthInSamples, 3000);
    ASSERT_TRUE(mapped->mapSectionOfFile({1000, 2000}));

    juce::AudioBuffer<float> b(2, 10);
    ASSERT_TRUE(mapped->read(&b, 0, 10, 1500, true, true));
    EXPECT_EQ(b.getSample(0, 3), 1503.0f / 32768.0f);
    EXPECT_EQ(b.getSample(1, 3), -1503.0f / 32768.0f);
    EXPECT_FALSE(mapped->read(&b, 0, 10, 2500, true, true)) << "outside the mapped frames";

    // The section covers frames 1200 to 1699, inside the mapped 1000 to 1999; beyond the mapping
    // its source could not deliver.
    RlacSubSectionReader section(mapped.get(), 1200, 500);
    RlacSampleBuffer target(false, 2, 20);
    // Ten frames from section frame 10 go to target positions 5 to 14. Position 5 holds file frame
    // 1200 + 10, and position 14 on the right holds the negative of 1219.
    ASSERT_TRUE(section.readIntoSampleBuffer(target, 5, 10, 10));
    EXPECT_EQ(static_cast<const int16_t*>(target.getReadPointer(0))[5], 1210);
    EXPECT_EQ(static_cast<const int16_t*>(target.getReadPointer(1))[14], -1219);
}

TEST_F(ReaderFixture, SubSectionsPresentTheirRange)
{
    juce::AudioBuffer<float> mono(1, 3 * rlacBlockSize);

    // A ramp from -0.5 to 0.499 that repeats every 1000 frames, so reading from a slightly wrong
    // position gives a different value.
    for (int i = 0; i < mono.getNumSamples(); ++i)
        mono.setSample(0, i, static_cast<float>(i % 1000) / 1000.0f - 0.5f);

    const auto file = write("Mono.ch1", test::writeRlac(mono));
    auto plain = openPlain(file);

    // 12,288 frames from 10,000 on leave 2,288
    RlacSubSectionReader tail(plain.get(), 10000, 5000);
    EXPECT_EQ(tail.lengthInSamples, 2288);
    EXPECT_EQ(tail.numChannels, 1u);

    // reads beyond the section's end are silence
    juce::AudioBuffer<float> b(1, 3000);
    ASSERT_TRUE(tail.read(&b, 0, 3000, 0, true, true));
    EXPECT_EQ(b.getSample(0, 0), test::quantised(mono.getSample(0, 10000)));
    EXPECT_EQ(b.getSample(0, 2287), test::quantised(mono.getSample(0, 12287)));
    EXPECT_EQ(b.getSample(0, 2288), 0.0f);

    juce::Range<float> level;
    // The range asked for is far longer than the section. The ramp peaks at 0.499 within it, and
    // the two limits leave room for rounding.
    tail.readMaxLevels(0, 100000, &level, 1);
    EXPECT_LE(level.getEnd(), 0.5f);
    EXPECT_GT(level.getEnd(), 0.45f);

    // a start before the file gives silence first; a mono file fills a
    // two-channel 16-bit target twice through the mirror
    RlacSubSectionReader head(plain.get(), 0, 4000);
    RlacSampleBuffer target(false, 2, 600);
    // Mirroring is switched off first, so finding it on afterwards proves that the read of the
    // mono file set it.
    target.setMonoMirror(false);

    // Prefilled with a value other than 0, so the silence at the front must have been written by
    // the read.
    for (int i = 0; i < 600; ++i)
        static_cast<int16_t*>(target.getWritePointer(0))[i] = 5;

    ASSERT_TRUE(head.readIntoSampleBuffer(target, 0, 600, -100));
    // Starting at -100, target frames 0 to 99 lie before the section and frame 100 gets its first
    // frame; the last, 599, gets frame 499.
    const auto* left = static_cast<const int16_t*>(target.getReadPointer(0));
    EXPECT_EQ(left[99], 0);
    EXPECT_EQ(left[100], test::quantise16(mono.getSample(0, 0)));
    EXPECT_EQ(left[599], test::quantise16(mono.getSample(0, 499)));
    EXPECT_TRUE(target.isMonoMirrored());
    EXPECT_EQ(target.getReadPointer(1), target.getReadPointer(0));

    // a reader of another format backs no section
    juce::WavAudioFormat wav;
    juce::MemoryBlock wavData;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(new juce::MemoryOutputStream(wavData, false), 44100.0, 1, 16, {}, 0));
    writer->writeFromAudioSampleBuffer(mono, 0, 100);
    // Destroying the writer completes the WAV header and flushes the data, which has to happen
    // before wavData is read.
    writer.reset();
    std::unique_ptr<juce::AudioFormatReader> wavReader(
        wav.createReaderFor(new juce::MemoryInputStream(wavData, false), true));
    RlacSubSectionReader refused(wavReader.get(), 0, 100);
    EXPECT_EQ(refused.lengthInSamples, 0);
    EXPECT_FALSE(refused.readIntoSampleBuffer(target, 0, 10, 0));
}

// Decoding works in buffers the reader and decoder made once: reads of a
// block or of several allocate nothing, whichever reader they go through.
TEST_F(ReaderFixture, ReadsAllocateNothing)
{
    const auto file = write("Alloc.ch1", test::writeRlac(makeMonolith(2)));
    auto plain = openPlain(file);
    auto mapped = openMapped(file);
    ASSERT_TRUE(mapped->mapEntireFile());
    RlacSubSectionReader section(mapped.get(), 5000, 20000);

    juce::AudioBuffer<float> floats(2, 20000);
    RlacSampleBuffer ints(false, 2, 20000);

    // the first reads size the maps of the largest read
    const auto readAll = [&](int frames)
    {
        plain->read(&floats, 0, frames, 3000, true, true);
        mapped->read(&floats, 0, frames, 20000, true, true);
        section.readIntoSampleBuffer(ints, 100, frames, 700);
    };

    // Warms up with the largest size used below, so buffers that grow on demand have already grown
    // when counting starts.
    readAll(19000);

    for (int frames : {100, 4096, 19000})
    {
        // A new counter for each size starts at zero and covers only the three reads. 100 frames
        // stay within one block, 4096 cross a block boundary and 19000 span several blocks.
        test::ScopedAllocationCounter counter;
        readAll(frames);
        EXPECT_EQ(counter.getNumAllocations(), 0) << frames << " frames";
    }
}

// Reads anywhere, in any order, through the plain reader, the mapped reader
// and sub-sections of both, as floats and as 16-bit values, give what one
// decode of the whole file gives.
TEST_F(ReaderFixture, RandomReadsThroughEveryReaderEqualTheWholeFile)
{
    rlac::BlockEncoder::Options normalised;
    normalised.normalisationMode = 2;

    for (int channels : {2, 1})
    {
        // The casts give both list entries the same pointer type, without which the braced list
        // could not be deduced. Null stands for writing without explicit options.
        for (const rlac::BlockEncoder::Options* options :
             {static_cast<const rlac::BlockEncoder::Options*>(nullptr),
              static_cast<const rlac::BlockEncoder::Options*>(&normalised)})
        {
            SCOPED_TRACE(juce::String(channels) + (options != nullptr ? " channels, normalised" : " channels"));
            const auto file = write("Random.ch1", test::writeRlac(makeMonolith(channels), 44100.0, options));
            const auto all = decodeAll(file);
            const int length = all.getNumSamples();

            // the whole file as 16-bit values and gain ranges
            auto wholeReader = openPlain(file);
            // 16-bit reads get a reference of their own, made by one read of the whole file and
            // the same conversion to float, so they are never compared with the float decode.
            RlacSubSectionReader whole(wholeReader.get(), 0, length);
            RlacSampleBuffer all16(false, channels, length);
            ASSERT_TRUE(whole.readIntoSampleBuffer(all16, 0, length, 0));
            juce::AudioBuffer<float> all16AsFloat(channels, length);
            all16.convertToFloat(all16AsFloat.getArrayOfWritePointers(), channels, 0, length);

            auto plain = openPlain(file);
            auto mapped = openMapped(file);
            ASSERT_TRUE(mapped->mapEntireFile());
            auto sectionSource = openPlain(file);
            // The seed is fixed for each combination of channels and options, so a failing read
            // comes back with the same numbers on the next run.
            juce::Random rng(channels * 10 + (options != nullptr ? 1 : 0));

            for (int i = 0; i < 120; ++i)
            {
                const int start = rng.nextInt(length - 1);
                // n runs from 1 to the smaller of three blocks and the frames left, so start + n
                // never passes the end of the file.
                const int n = 1 + rng.nextInt(juce::jmin(3 * rlacBlockSize, length - start));
                // 0 reads through the plain reader, 1 through the mapped one, 2 through a section
                // of a separate plain reader, and 3 through a section of the mapped reader.
                const auto which = i % 4;
                juce::AudioBuffer<float> got(channels, n);
                got.clear();

                if (which == 0)
                {
                    ASSERT_TRUE(plain->read(&got, 0, n, start, true, true));
                }
                else if (which == 1)
                {
                    ASSERT_TRUE(mapped->read(&got, 0, n, start, true, true));
                }
                else
                {
                    // a section around the read, through either source
                    const int sectionStart = rng.nextInt(start + 1);
                    auto* source = which == 2 ? static_cast<juce::AudioFormatReader*>(sectionSource.get())
                                              : static_cast<juce::AudioFormatReader*>(mapped.get());
                    // The section begins at or before the read and runs to the end of the file, so
                    // start - sectionStart is never negative. With start 10000 and sectionStart
                    // 9000, the read begins at section frame 1000.
                    RlacSubSectionReader section(source, sectionStart, length - sectionStart);

                    // Steps of 3 and 4 share no factor, so both section sources meet both kinds of
                    // read: i = 6 and 3 read floats, i = 2 and 7 read 16-bit values.
                    if (i % 3 == 0)
                    {
                        ASSERT_TRUE(section.read(&got, 0, n, start - sectionStart, true, true));
                    }
                    else
                    {
                        // 16-bit, into the middle of a larger target
                        RlacSampleBuffer target(false, channels, n + 300);
                        ASSERT_TRUE(section.readIntoSampleBuffer(target, 300, n, start - sectionStart));
                        target.convertToFloat(got.getArrayOfWritePointers(), channels, 300, n);

                        for (int c = 0; c < channels; ++c)
                            for (int k = 0; k < n; k += 7)
                                ASSERT_EQ(got.getSample(c, k), all16AsFloat.getSample(c, start + k))
                                    << "16-bit read " << i << " from " << start << " at " << k;

                        // Skips the comparison below, which holds for float reads only.
                        continue;
                    }
                }

                for (int c = 0; c < channels; ++c)
                    for (int k = 0; k < n; ++k)
                        ASSERT_EQ(got.getSample(c, k), all.getSample(c, start + k))
                            << "read " << i << " through reader " << which << " from " << start << " at " << k;
            }
        }
    }
}

} // namespace
} // namespace runa

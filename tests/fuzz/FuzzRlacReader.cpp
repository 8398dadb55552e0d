// Untrusted bytes as an ".rlac" file or sample monolith, through every RLAC
// reader: the plain reader from memory and from its file, the memory-mapped
// reader, and sub-sections of both, delivering floats and 16-bit values into
// plain destinations and into sample buffers. Whatever the bytes, reads stay
// inside their buffers, floats stay finite and within full scale, and the
// readers agree with each other.

#include "modules/sampler/RlacMemoryMappedAudioFormatReader.h"
#include "modules/sampler/RlacSubSectionReader.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzFolder.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{

using runa::rlac::RlacSampleBuffer;

// across a block boundary, small enough to keep the fuzzer fast
constexpr int span = 4096 + 1500;

void checkFloats(const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            FUZZ_CHECK(std::isfinite(b.getSample(c, i)) && std::abs(b.getSample(c, i)) <= 1.0001f);
}

void checkFloats(const RlacSampleBuffer& b)
{
    juce::AudioBuffer<float> converted(2, b.getNumSamples());
    b.convertToFloat(converted.getArrayOfWritePointers(), 2, 0, b.getNumSamples());
    checkFloats(converted);
}

/** Reads from the start, on from there, from inside a block, from before
    the start and backwards. */
void readAround(juce::AudioFormatReader& reader)
{
    juce::AudioBuffer<float> b(2, span);

    for (auto start : {juce::int64(0), juce::int64(span), juce::int64(3000), juce::int64(-300)})
    {
        b.clear();
        reader.read(&b, 0, span, start, true, true);
        checkFloats(b);
    }

    // one channel of a stereo file, into one destination
    juce::AudioBuffer<float> one(1, 1000);
    one.clear();
    reader.read(&one, 0, 1000, 100, false, true);
    checkFloats(one);
}

void readSections(juce::AudioFormatReader& source)
{
    for (const auto start : {juce::int64(4000), source.lengthInSamples - 100})
    {
        runa::rlac::RlacSubSectionReader section(&source, start, 9000);
        FUZZ_CHECK(section.lengthInSamples >= 0 && section.lengthInSamples <= 9000);

        // a reader without channels delivers nothing, so the buffers start silent
        juce::AudioBuffer<float> b(2, 2000);
        b.clear();
        section.read(&b, 0, 2000, 100, true, true);
        checkFloats(b);

        for (bool floats : {false, true})
        {
            for (int channels : {1, 2})
            {
                RlacSampleBuffer target(floats, channels, 3000);
                section.readIntoSampleBuffer(target, 700, 2000, -200);
                checkFloats(target);
                (void)target.getMagnitude(0, 3000);
                target.reverse(0, 3000);
            }
        }
    }

    // 16-bit delivery into plain destinations writes two bytes a sample
    auto* plain = dynamic_cast<runa::RunaLosslessAudioFormatReader*>(&source);
    auto* mapped = dynamic_cast<runa::rlac::RlacMemoryMappedAudioFormatReader*>(&source);

    if (plain != nullptr)
        plain->setTargetDataFormat(runa::rlac::TargetFormat::int16);
    else if (mapped != nullptr)
        mapped->setTargetDataFormat(runa::rlac::TargetFormat::int16);

    std::vector<int16_t> ints(2 * (span + 8), 0x5A5A);
    int* channels[2] = {reinterpret_cast<int*>(ints.data()), reinterpret_cast<int*>(ints.data() + span + 8)};
    source.readSamples(channels, 2, 0, 4096, span);
    FUZZ_CHECK(ints[span] == 0x5A5A && ints[2 * span + 8] == 0x5A5A);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const auto folder = fuzzfolder::makeProcessFolder("runa_fuzz_rlac_reader_");
    runa::RunaLosslessAudioFormat format;

    // from memory: a reader only for a valid header
    std::unique_ptr<juce::AudioFormatReader> reader(
        format.createReaderFor(new juce::MemoryInputStream(data, size, false), true));

    if (reader != nullptr)
    {
        FUZZ_CHECK(reader->numChannels == 1 || reader->numChannels == 2);
        FUZZ_CHECK(reader->lengthInSamples > 0);
        readAround(*reader);
        readSections(*reader);
    }

    // as a monolith file: the plain and the mapped reader always open it
    const auto file = folder.getChildFile("input.ch1");

    if (size == 0 || !file.replaceWithData(data, size))
        return 0;

    std::unique_ptr<juce::AudioFormatReader> fromFile(format.createReaderFor(new juce::FileInputStream(file), true));
    std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped(format.createMemoryMappedReader(file));
    FUZZ_CHECK(fromFile != nullptr && mapped != nullptr);
    FUZZ_CHECK(fromFile->lengthInSamples == mapped->lengthInSamples);
    FUZZ_CHECK(fromFile->numChannels <= 2);

    // the file reader reads as the memory reader does; it matters for bytes
    // the memory reader refuses
    if (reader == nullptr)
        readAround(*fromFile);

    if (mapped->mapSectionOfFile({2000, 9000}))
    {
        juce::AudioBuffer<float> b(2, 3000);
        b.clear();
        mapped->read(&b, 0, 3000, 3000, true, true);
        checkFloats(b);
    }

    if (mapped->mapEntireFile())
    {
        readAround(*mapped);
        readSections(*mapped);
    }

    if (reader == nullptr)
        readSections(*fromFile);

    return 0;
}

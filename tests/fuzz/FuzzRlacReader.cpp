// Untrusted bytes as an ".rlac" file or sample monolith: the header is read,
// then a few spans are decoded as floats and as 16-bit values. Whatever the
// bytes, reads stay inside their buffers and floats stay finite.

#include "modules/sampler/RunaLosslessAudioFormat.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    runa::RunaLosslessAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader(
        format.createReaderFor(new juce::MemoryInputStream(data, size, false), true));
    FUZZ_CHECK(reader != nullptr);
    FUZZ_CHECK(reader->numChannels <= 2);

    constexpr int span = 3 * 4096;
    juce::AudioBuffer<float> buffer(2, span);
    buffer.clear();

    // from the start, from the middle of a block, and once more from the start
    const juce::int64 starts[] = {0, 5000, 0};

    for (auto start : starts)
    {
        reader->read(&buffer, 0, span, start, true, true);

        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < span; ++i)
                FUZZ_CHECK(std::isfinite(buffer.getSample(c, i)));
        }
    }

    if (auto* rlac = dynamic_cast<runa::RunaLosslessAudioFormatReader*>(reader.get()))
    {
        rlac->setTargetDataFormat(runa::rlac::TargetFormat::int16);
        std::vector<int> ints(2 * span / 2 + 16, 0);
        int* channels[2] = {ints.data(), ints.data() + span / 2 + 8};
        rlac->readSamples(channels, 2, 0, 4096, span);
    }

    return 0;
}

// Untrusted bytes as the file of every pool kind: audio (WAV and AIFF with their loop metadata), image, sample
// map, MIDI file and text. Loop points must stay inside the decoded audio.

#include "FuzzCheck.h"

#include "resources/pools/PoolHelpers.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>

namespace
{

std::unique_ptr<juce::InputStream> fuzzStreamOf(const std::uint8_t* data, std::size_t size)
{
    return std::make_unique<juce::MemoryInputStream>(data, size, false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using runa::PoolHelpers;

    // Decoded images go into the image cache, whose timer wants a message manager.
    static auto* messageManager = juce::MessageManager::getInstance();
    juce::ignoreUnused(messageManager);

    // Only the uncompressed formats: their claimed lengths are bounded by the input.
    juce::AudioFormatManager formats;
    formats.registerFormat(new juce::WavAudioFormat(), true);
    formats.registerFormat(new juce::AiffAudioFormat(), false);

    {
        juce::AudioSampleBuffer buffer;
        juce::var metadata;
        PoolHelpers::loadData(formats, fuzzStreamOf(data, size), 1, buffer, metadata);

        if (metadata.isObject())
        {
            const int start = metadata["LoopStart"];
            const int end = metadata["LoopEnd"];
            FUZZ_CHECK(start >= 0 && start <= buffer.getNumSamples());
            FUZZ_CHECK(end >= 0 && end <= buffer.getNumSamples());
            FUZZ_CHECK(!static_cast<bool>(metadata["LoopEnabled"]) || start != end);
        }

        FUZZ_CHECK(PoolHelpers::getDataSize(buffer) >= 0);
    }

    {
        juce::Image image;
        juce::var metadata;
        PoolHelpers::loadData(formats, fuzzStreamOf(data, size), 2, image, metadata);
        FUZZ_CHECK(metadata.hasProperty("Size"));
    }

    {
        juce::ValueTree map;
        juce::var metadata;
        PoolHelpers::loadData(formats, fuzzStreamOf(data, size), 3, map, metadata);
        FUZZ_CHECK(static_cast<int>(metadata["Samples"]) == map.getNumChildren());
    }

    {
        PoolHelpers::MidiData midi;
        juce::var metadata;
        PoolHelpers::loadData(formats, fuzzStreamOf(data, size), 4, midi, metadata);
        FUZZ_CHECK(PoolHelpers::getDataSize(midi) >= 0);
    }

    {
        PoolHelpers::TextData text;
        juce::var metadata;
        PoolHelpers::loadData(formats, fuzzStreamOf(data, size), 5, text, metadata);
        FUZZ_CHECK(PoolHelpers::getDataSize(text) >= 0);
    }

    return 0;
}

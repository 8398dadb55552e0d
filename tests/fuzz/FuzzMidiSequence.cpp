// Untrusted bytes as a MIDI file read as the product reads it, loaded into
// a sequence, and as the sequence's saved "Data" text; a sequence that loaded
// is saved and restored again and must keep its tracks and length.

#include "FuzzCheck.h"

#include "core/compression/ZCompressor.h"
#include "modules/midi/MidiFileReader.h"
#include "modules/midi/RunaMidiSequence.h"

#include <cstddef>
#include <cstdint>

namespace
{

using runa::RunaMidiSequence;

void checkRoundTrip(const RunaMidiSequence& s)
{
    RunaMidiSequence copy;
    copy.loadFromValueTree(s.saveToValueTree());
    FUZZ_CHECK(copy.getNumTracks() == s.getNumTracks());
    FUZZ_CHECK(copy.getLength() == s.getLength());
}

void play(RunaMidiSequence& s)
{
    const double length = s.getLength();
    FUZZ_CHECK(length >= 0.0);
    s.setPlaybackPosition(0.0);

    RunaMidiSequence::PlayedEvent e;
    int n = 0;

    while (n++ < 64 && s.getNextEvent({0.0, length + 1.0}, e))
        ;

    s.getRectangleList({0.0f, 0.0f, 100.0f, 100.0f});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    juce::MemoryInputStream in(data, size, false);
    juce::MidiFile file;

    if (runa::MidiFileReader::read(in, file))
    {
        RunaMidiSequence s;
        s.loadFrom(file);
        play(s);
        checkRoundTrip(s);
    }

    // the same bytes as the saved text, raw and as a valid frame
    RunaMidiSequence restored;
    restored.loadFromValueTree(
        juce::ValueTree("MidiFile")
            .setProperty("Data", juce::String::fromUTF8(reinterpret_cast<const char*>(data), static_cast<int>(size)),
                         nullptr));

    juce::MemoryBlock compressed;
    zstd::ZCompressor<zstd::NoDictionaryProvider<void>> compressor(0, 1);

    if (compressor.compress(juce::MemoryBlock(data, size), compressed).wasOk())
    {
        restored.loadFromValueTree(
            juce::ValueTree("MidiFile").setProperty("Data", compressed.toBase64Encoding(), nullptr));
        play(restored);
    }

    return 0;
}

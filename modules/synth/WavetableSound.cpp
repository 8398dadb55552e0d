/*
 * Decodes one child of a bank tree into a sample buffer holding tables of equal length and derives
 * the figures a voice needs to play it. The constructor runs in a fixed order: the decoded left
 * channel sets the total length, that divided by the table amount gives the table size, and peaks
 * and frequency limits follow from these. The pitch ratio stays at 1 until calculatePitchRatio is
 * called with the output rate. A block that fails to decode yields a sound with table size 0, for
 * which the accessors return null or 0.
 */
#include "modules/synth/WavetableSound.h"

#include "core/util/CheckedAudioReader.h"
#include "core/util/StoredNumber.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace runa
{

namespace
{

// caps what one block may decode to over all its channels (64 M samples, 256 MB)
constexpr juce::int64 MaxSamples = 1 << 26;

/** A block as floats: raw, or the first channel of a FLAC stream. Broken or
    missing data gives no samples. */
std::vector<float> decodeBlock(const juce::var& block, bool compressed)
{
    std::vector<float> samples;
    const auto* mb = block.getBinaryData();

    if (mb == nullptr || mb->getSize() == 0)
        return samples;

    if (!compressed)
    {
        // Counts whole floats only, so 10 bytes give 2 samples and the last 2 bytes are dropped.
        const auto n = static_cast<juce::int64>(mb->getSize() / sizeof(float));
        samples.resize(static_cast<size_t>(juce::jmin(n, MaxSamples)));
        std::memcpy(samples.data(), mb->getData(), samples.size() * sizeof(float));
        return samples;
    }

    juce::FlacAudioFormat flac;
    // The stream reads the block's memory in place, so the block must outlive the reader; both
    // stay within this call.
    const auto reader = CheckedAudioReader::open(flac, std::make_unique<juce::MemoryInputStream>(*mb, false));
    juce::AudioBuffer<float> b;

    if (reader == nullptr || !CheckedAudioReader::readWhole(*reader, b, MaxSamples) || b.getNumSamples() == 0)
        return samples;

    samples.assign(b.getReadPointer(0), b.getReadPointer(0) + b.getNumSamples());
    return samples;
}

juce::int64 blockSize(const juce::var& block)
{
    const auto* mb = block.getBinaryData();
    return mb != nullptr ? static_cast<juce::int64>(mb->getSize()) : 0;
}

} // namespace

WavetableSound::WavetableSound(const juce::ValueTree& data, double playbackSampleRate)
    : playbackRate(playbackSampleRate)
{
    // The mere presence of data1 makes the sound stereo; if it decodes to nothing, the second
    // channel stays silent.
    stereo = data.hasProperty("data1");
    reversed = static_cast<float>(StoredNumber::toInt(data.getProperty("reversed", 0)));

    const bool compressed = static_cast<bool>(data.getProperty("useCompression", false));
    const auto left = decodeBlock(data.getProperty("data"), compressed);
    // The left channel alone sets the length; a longer right channel is cut to it.
    const int numSamples = static_cast<int>(left.size());

    tableData.setSize(stereo ? 2 : 1, numSamples);
    tableData.clear();
    // Decoded size at 4 bytes per float, whereas storageSize counts the bytes as stored, before
    // any decompression.
    memoryUsage = static_cast<juce::int64>(tableData.getNumChannels()) * numSamples * 4;
    storageSize = blockSize(data.getProperty("data")) + blockSize(data.getProperty("data1"));

    if (numSamples > 0)
        juce::FloatVectorOperations::copy(tableData.getWritePointer(0), left.data(), numSamples);

    if (stereo && numSamples > 0)
    {
        // a shorter second channel leaves the rest silent
        const auto right = decodeBlock(data.getProperty("data1"), compressed);
        const int n = juce::jmin(numSamples, static_cast<int>(right.size()));

        if (n > 0)
            juce::FloatVectorOperations::copy(tableData.getWritePointer(1), right.data(), n);
    }

    tableAmount = StoredNumber::toInt(data.getProperty("amount", 64));
    sourceSampleRate = static_cast<double>(data.getProperty("sampleRate", 48000.0));

    midiNotes.clear();
    rootNote = juce::jlimit(
        0, 127,
        StoredNumber::toInt(data.hasProperty("Root") ? data.getProperty("Root") : data.getProperty("noteNumber", 0)));
    // The root is set even when it lies outside LoKey to HiKey, so midiNotes is never empty and
    // the frequency lookups below find a bit.
    midiNotes.setBit(rootNote);
    dynamicPhase = static_cast<bool>(data.getProperty("dynamic_phase", false));

    if (data.hasProperty("LoKey"))
    {
        const int lo = juce::jlimit(0, 127, StoredNumber::toInt(data.getProperty("LoKey")));
        // Without HiKey the range is the single key LoKey; a HiKey below LoKey adds no keys.
        const int hi = juce::jlimit(0, 127, StoredNumber::toInt(data.getProperty("HiKey", lo)));

        for (int n = lo; n <= hi; ++n)
            midiNotes.setBit(n);
    }

    // 131072 samples in 64 tables give 2048 per table; a remainder is left unused at the end. An
    // amount of 0 or less gives size 0, so getWaveTableData returns null.
    tableSize = tableAmount > 0 ? numSamples / tableAmount : 0;

    // Needs tableSize and tableAmount, so it must come after both are set.
    calculateMaxLevels();

    pitchRatio = 1.0;
    lowestFrequency = getFrequencyForNote(midiNotes.findNextSetBit(0));
    highestFrequency = juce::jmax(getFrequencyForNote(midiNotes.getHighestBit()), lowestFrequency);
}

WavetableSound::~WavetableSound() = default;

double WavetableSound::getFrequencyForNote(int noteNumber) noexcept
{
    // Note 69 gives 440 Hz, and every 12 notes double it: 81 gives 880 Hz.
    return 440.0 * std::pow(2.0, (noteNumber - 69) / 12.0);
}

const float* WavetableSound::getWaveTableData(int channelIndex, int tableIndex) const
{
    if (!juce::isPositiveAndBelow(channelIndex, tableData.getNumChannels()) ||
        !juce::isPositiveAndBelow(tableIndex, tableAmount) || tableSize <= 0)
        return nullptr;

    // Tables lie back to back, so table 3 of size 2048 starts at sample 6144.
    return tableData.getReadPointer(channelIndex, tableIndex * tableSize);
}

double WavetableSound::calculatePitchRatio(double playbackSampleRate)
{
    playbackRate = playbackSampleRate;
    const double f = getFrequencyForNote(rootNote);
    // Table samples to advance per output sample at the root note. With size 2048, 44100 Hz and a
    // root of 440 Hz, one cycle lasts about 100.2 output samples, giving a ratio of about 20.4.
    pitchRatio = static_cast<double>(tableSize) / (playbackSampleRate / f);
    return f;
}

void WavetableSound::calculateMaxLevels()
{
    tableLevels.clear();
    maxLevel = 0.0f;

    // without a table length there are no tables to measure
    if (tableSize > 0)
    {
        tableLevels.resize(static_cast<size_t>(tableAmount), 0.0f);

        for (int i = 0; i < tableAmount; ++i)
        {
            float peak = 0.0f;

            // The level of a table is the larger peak of its channels, so one loud channel is
            // enough to raise it.
            for (int c = 0; c < tableData.getNumChannels(); ++c)
                peak = juce::jmax(peak, tableData.getMagnitude(c, i * tableSize, tableSize));

            tableLevels[static_cast<size_t>(i)] = peak;
            maxLevel = juce::jmax(maxLevel, peak);
        }
    }

    gain = 1.0f;
}

float WavetableSound::getTableLevel(int tableIndex) const noexcept
{
    return juce::isPositiveAndBelow(tableIndex, static_cast<int>(tableLevels.size()))
               ? tableLevels[static_cast<size_t>(tableIndex)]
               : 0.0f;
}

juce::String WavetableSound::getMarkdownDescription() const
{
    juce::String s;
    s << "### Wavetable Data\n";

    auto line = [&s](const juce::String& label, const juce::String& value)
    { s << "**" << label << "**: `" << value << "`  \n"; };

    // Silence would give the logarithm of 0, so it is shown as the floor of -100 dB; a peak of 0.5
    // gives about -6.02 dB.
    const double db = maxLevel > 0.0f ? juce::jmax(-100.0, 20.0 * std::log10(static_cast<double>(maxLevel))) : -100.0;

    line("Wavetable Length", juce::String(tableSize));
    line("Wavetable Amount", juce::String(tableAmount));
    line("RootNote", juce::MidiMessage::getMidiNoteName(rootNote, true, true, 3));
    line("Max Level", juce::String(db, 2) + " dB");
    line("Stereo", stereo ? "1" : "0");
    line("Reversed", reversed != 0.0f ? "1" : "0");
    line("Storage Size", juce::String(storageSize / 1024) + " kB");
    line("Memory Usage", juce::String(memoryUsage / 1024) + " kB");

    return s;
}

} // namespace runa

#pragma once

#include "modules/synth/ModulatorSynthSound.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace runa
{

/** One wavetable of a bank: N single-cycle tables of L samples stored one
    after the other in one or two channels, bound to a key range. */
class WavetableSound : public ModulatorSynthSound
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<WavetableSound>;

    /** Reads a child of a bank tree ("data", "data1", "amount", "Root" ...);
        playbackSampleRate is kept as the rate of the pitch ratio's owner. */
    WavetableSound(const juce::ValueTree& wavetableData, double playbackSampleRate = 44100.0);
    ~WavetableSound() override;

    bool appliesToNote(int midiNoteNumber) override
    {
        return juce::isPositiveAndBelow(midiNoteNumber, 128) && midiNotes[midiNoteNumber];
    }
    bool appliesToChannel(int) override { return true; }
    bool appliesToVelocity(int) override { return true; }

    /** The first sample of a table in a channel; null outside the data. */
    const float* getWaveTableData(int channelIndex, int tableIndex) const;

    /** Sets the pitch ratio for the sample rate and returns the root
        note's frequency. */
    double calculatePitchRatio(double playbackSampleRate);

    void calculateMaxLevels();

    juce::String getMarkdownDescription() const;

    int getTableAmount() const noexcept { return tableAmount; }
    int getTableSize() const noexcept { return tableSize; }
    int getTotalSamples() const noexcept { return tableData.getNumSamples(); }
    bool isStereo() const noexcept { return stereo; }
    float getReversed() const noexcept { return reversed; }
    int getRootNote() const noexcept { return rootNote; }
    double getSourceSampleRate() const noexcept { return sourceSampleRate; }
    double getPitchRatio() const noexcept { return pitchRatio; }
    double getLowestFrequency() const noexcept { return lowestFrequency; }
    double getHighestFrequency() const noexcept { return highestFrequency; }
    float getGain() const noexcept { return gain; }
    float getMaxLevel() const noexcept { return maxLevel; }
    juce::int64 getStorageSize() const noexcept { return storageSize; }
    juce::int64 getMemoryUsage() const noexcept { return memoryUsage; }

    /** The peak of a table; 0 outside the tables. */
    float getTableLevel(int tableIndex) const noexcept;

    /** True when the frequency lies in [lowest, highest). */
    bool isInFrequencyRange(double frequency) const noexcept
    {
        return frequency >= lowestFrequency && frequency < highestFrequency;
    }

    /** Equal-tempered frequency with A = 440 Hz. */
    static double getFrequencyForNote(int noteNumber) noexcept;

private:
    juce::AudioBuffer<float> tableData;
    bool stereo = false;
    float reversed = 0.0f;
    int tableAmount = 0;
    int tableSize = 0;
    double sourceSampleRate = 48000.0;
    int rootNote = 0;
    juce::BigInteger midiNotes;
    double lowestFrequency = 0.0;
    double highestFrequency = 0.0;
    double pitchRatio = 1.0;
    double playbackRate = 44100.0;
    float gain = 1.0f;
    std::vector<float> tableLevels;
    float maxLevel = 0.0f;
    juce::int64 storageSize = 0;
    juce::int64 memoryUsage = 0;
    bool dynamicPhase = false;

    JUCE_DECLARE_NON_COPYABLE(WavetableSound)
};

} // namespace runa

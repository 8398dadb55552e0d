#pragma once

#include "modules/sampler/RlacMemoryMappedAudioFormatReader.h"
#include "modules/sampler/RlacSubSectionReader.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <vector>

namespace runa
{

/** The index of a sample map's monolith files: where each sample lies in
    the file of each microphone channel (and split part), with every file
    mapped into memory once and shared by the streaming sounds of the map.

    Offsets and lengths come from the map, which presets embed: a sample that
    lies outside its file is cut to the file (or has length 0), so reads never
    leave the data. */
class RlacMonolithInfo : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<RlacMonolithInfo>;

    struct SampleInfo
    {
        double sampleRate = 0.0;
        juce::int64 length = 0;
        juce::int64 offset = 0;
        int splitIndex = 0;
        juce::StringArray fileNames;
    };

    /** The files in file order; the id is the first file's name without
        extension with "_" turned back into "/". */
    explicit RlacMonolithInfo(const juce::Array<juce::File>& monolithFiles);
    ~RlacMonolithInfo() override;

    /** Reads the samples' metadata and maps every file. Throws
        StreamingSamplerSound::LoadingError: a sample without "MonolithOffset"
        and "MonolithLength" ("has no monolith metadata"), an empty or missing
        file ("File is corrupt"), a file that cannot be mapped ("Error at
        memory mapping"). */
    void fillMetadataInfo(const juce::ValueTree& sampleMap);

    const juce::Identifier& getId() const noexcept { return id; }
    int getNumChannels() const noexcept { return numChannels; }

    int getNumSamplesInMonolith() const noexcept { return static_cast<int>(sampleInfo.size()); }
    juce::int64 getMonolithOffset(int sampleIndex) const;

    /** 0 when not positive or out of range. */
    int getMonolithLength(int sampleIndex) const;
    double getMonolithSampleRate(int sampleIndex) const;
    juce::String getFileName(int channel, int sampleIndex) const;

    /** channel * numSplitParts + the sample's split index when split, else
        channel; -1 beyond the int range. */
    int getFileIndex(int channel, int sampleIndex) const;
    juce::File getFile(int channel, int sampleIndex) const;

    /** A new reader of the sample's section in the mapped file, delivering
        16-bit values; null for an unknown sample or file. */
    rlac::RlacSubSectionReader* createMonolithReader(int sampleIndex, int channel);

    /** A new reader of the sample from the file itself, as floats, for
        previews and peak scans; null for an unknown sample or a missing file. */
    juce::AudioFormatReader* createFallbackReader(int sampleIndex, int channel) const;

    /** Reads through the sub-sections of one file share its decoder: they are
        made under this lock. */
    juce::CriticalSection& getReaderLock(int channel, int sampleIndex);

private:
    const SampleInfo* getInfo(int sampleIndex) const;

    juce::Identifier id;
    RunaLosslessAudioFormat format;
    std::vector<SampleInfo> sampleInfo;
    juce::Array<juce::File> files;
    int numChannels = 1;
    int numSplitParts = 0;
    std::vector<std::unique_ptr<rlac::RlacMemoryMappedAudioFormatReader>> readers;
    juce::OwnedArray<juce::CriticalSection> readerLocks;
    juce::CriticalSection fallbackLock;

    JUCE_DECLARE_NON_COPYABLE(RlacMonolithInfo)
};

} // namespace runa

/*
 * Finds samples packed into shared audio files and hands out readers for single ones.
 * fillMetadataInfo has to run first: it copies each sample's position from the map, maps the
 * files, then cuts the positions to the real file length. After that a sample index and a channel
 * lead through getFileIndex to one file, and the mapped reader, its lock and the file itself are
 * all looked up by that same index. Unknown samples give null, zero or an empty value, while
 * loading errors are thrown by fillMetadataInfo.
 */
#include "modules/sampler/RlacMonolithInfo.h"

#include "modules/sampler/StreamingHelpers.h"
#include "modules/sampler/StreamingSamplerSound.h"

#include <limits>

namespace runa
{

RlacMonolithInfo::RlacMonolithInfo(const juce::Array<juce::File>& monolithFiles) : files(monolithFiles)
{
    if (!files.isEmpty())
        id = juce::Identifier(files.getFirst().getFileNameWithoutExtension().replaceCharacter('_', '/'));
}

RlacMonolithInfo::~RlacMonolithInfo() = default;

void RlacMonolithInfo::fillMetadataInfo(const juce::ValueTree& sampleMap)
{
    // The first sample decides the channel count for the whole map, one child per channel. A
    // sample without children, or an empty map, counts as mono.
    numChannels = juce::jmax(1, sampleMap.getChild(0).getNumChildren());
    numSplitParts = juce::jmax(0, StreamingHelpers::toWholeNumber(sampleMap.getProperty("MonolithSplitAmount", 0)));

    sampleInfo.clear();
    sampleInfo.reserve(static_cast<size_t>(sampleMap.getNumChildren()));

    for (const auto& sample : sampleMap)
    {
        if (!sample.hasProperty("MonolithLength") || !sample.hasProperty("MonolithOffset"))
            throw StreamingSamplerSound::LoadingError{sample.getProperty("FileName").toString(),
                                                      "\nhas no monolith metadata (probably an export error)"};

        SampleInfo info;
        info.splitIndex = juce::jmax(0, StreamingHelpers::toWholeNumber(sample.getProperty("MonolithSplitIndex", 0)));
        info.offset = StreamingHelpers::toWholeNumber<juce::int64>(sample.getProperty("MonolithOffset"));
        info.length = StreamingHelpers::toWholeNumber<juce::int64>(sample.getProperty("MonolithLength"));
        info.sampleRate = static_cast<double>(sample.getProperty("SampleRate", 0.0));

        if (numChannels == 1)
            info.fileNames.add(sample.getProperty("FileName").toString());
        else
            for (int c = 0; c < numChannels; ++c)
                info.fileNames.add(sample.getChild(c).getProperty("FileName").toString());

        sampleInfo.push_back(std::move(info));
    }

    // Section readers handed out earlier point at these mapped readers, so none may still be in
    // use when the metadata is filled again.
    readers.clear();
    readerLocks.clear();

    for (const auto& f : files)
    {
        if (!f.existsAsFile() || f.getSize() == 0)
            throw StreamingSamplerSound::LoadingError{f.getFullPathName(), "File is corrupt"};

        // mapped stays the owner until the checks have passed, so a throw below also frees the
        // reader.
        std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped(format.createMemoryMappedReader(f));
        auto* rlacReader = dynamic_cast<rlac::RlacMemoryMappedAudioFormatReader*>(mapped.get());

        if (rlacReader == nullptr || !rlacReader->mapEntireFile() || rlacReader->getMappedSection().isEmpty())
            throw StreamingSamplerSound::LoadingError{f.getFullPathName(), "Error at memory mapping"};

        rlacReader->setTargetDataFormat(rlac::TargetFormat::int16);
        mapped.release();
        readers.emplace_back(rlacReader);
        // Added in step with readers, so one file index serves both lists.
        readerLocks.add(new juce::CriticalSection());
    }

    // a sample outside its file is cut to it; the rate of a sample without
    // one is the file's
    for (size_t i = 0; i < sampleInfo.size(); ++i)
    {
        auto& info = sampleInfo[i];
        // Offset and length are held once per sample, so the file of channel 0 sets the cut for
        // all its channels.
        const auto fileIndex = getFileIndex(0, static_cast<int>(i));

        if (!juce::isPositiveAndBelow(fileIndex, static_cast<int>(readers.size())))
        {
            info.length = 0;
            continue;
        }

        // With 1000 frames, offset 900 and length 300 become length 100, and a negative length
        // becomes 0.
        const auto frames = readers[static_cast<size_t>(fileIndex)]->lengthInSamples;

        // outside: nothing to read, from no place that could overflow a read's position
        if (info.offset < 0 || info.offset >= frames)
        {
            info.offset = 0;
            info.length = 0;
        }
        else
            info.length = juce::jlimit<juce::int64>(0, frames - info.offset, info.length);

        // The negated comparison catches NaN along with zero and negative rates.
        if (!(info.sampleRate > 0.0) || !std::isfinite(info.sampleRate))
            info.sampleRate = readers[static_cast<size_t>(fileIndex)]->sampleRate;
    }
}

const RlacMonolithInfo::SampleInfo* RlacMonolithInfo::getInfo(int sampleIndex) const
{
    return juce::isPositiveAndBelow(sampleIndex, getNumSamplesInMonolith())
               ? &sampleInfo[static_cast<size_t>(sampleIndex)]
               : nullptr;
}

juce::int64 RlacMonolithInfo::getMonolithOffset(int sampleIndex) const
{
    const auto* info = getInfo(sampleIndex);
    return info != nullptr ? info->offset : 0;
}

int RlacMonolithInfo::getMonolithLength(int sampleIndex) const
{
    const auto* info = getInfo(sampleIndex);
    return info != nullptr
               ? static_cast<int>(juce::jlimit<juce::int64>(0, std::numeric_limits<int>::max(), info->length))
               : 0;
}

double RlacMonolithInfo::getMonolithSampleRate(int sampleIndex) const
{
    const auto* info = getInfo(sampleIndex);
    return info != nullptr ? info->sampleRate : 0.0;
}

juce::String RlacMonolithInfo::getFileName(int channel, int sampleIndex) const
{
    const auto* info = getInfo(sampleIndex);
    return info != nullptr ? info->fileNames[channel] : juce::String();
}

// Files are ordered by channel, then by part: with 3 split parts, channel 1 and split index 2 give
// 1 * 3 + 2 = 5. An unknown sample counts as split 0, so callers that need a real one test getInfo
// themselves.
int RlacMonolithInfo::getFileIndex(int channel, int sampleIndex) const
{
    const auto* info = getInfo(sampleIndex);
    const int split = info != nullptr ? info->splitIndex : 0;
    // a map's split numbers may be as large as an int: an index beyond names no file
    const auto index = numSplitParts != 0 ? static_cast<juce::int64>(channel) * numSplitParts + split : channel;
    return juce::isPositiveAndBelow(index, static_cast<juce::int64>(std::numeric_limits<int>::max()) + 1)
               ? static_cast<int>(index)
               : -1;
}

juce::File RlacMonolithInfo::getFile(int channel, int sampleIndex) const
{
    return files[getFileIndex(channel, sampleIndex)];
}

juce::CriticalSection& RlacMonolithInfo::getReaderLock(int channel, int sampleIndex)
{
    const int index = getFileIndex(channel, sampleIndex);
    return juce::isPositiveAndBelow(index, readerLocks.size()) ? *readerLocks[index] : fallbackLock;
}

rlac::RlacSubSectionReader* RlacMonolithInfo::createMonolithReader(int sampleIndex, int channel)
{
    const auto* info = getInfo(sampleIndex);
    const int fileIndex = getFileIndex(channel, sampleIndex);

    // The channel is tested on its own because the file index can hide a bad one: with 3 parts,
    // channel -1 and split index 4 give file 1.
    if (info == nullptr || channel < 0 || channel >= numChannels ||
        !juce::isPositiveAndBelow(fileIndex, static_cast<int>(readers.size())))
        return nullptr;

    // The caller gets a new reader, but the mapped one behind it stays owned by readers, so this
    // object has to outlive it.
    auto* r = new rlac::RlacSubSectionReader(readers[static_cast<size_t>(fileIndex)].get(), info->offset, info->length);
    r->sampleRate = info->sampleRate;
    return r;
}

juce::AudioFormatReader* RlacMonolithInfo::createFallbackReader(int sampleIndex, int channel) const
{
    const auto* info = getInfo(sampleIndex);
    const auto f = getFile(channel, sampleIndex);

    if (info == nullptr || channel < 0 || channel >= numChannels || !f.existsAsFile())
        return nullptr;

    auto stream = std::make_unique<juce::FileInputStream>(f);

    if (stream->failedToOpen())
        return nullptr;

    auto source = std::make_unique<RunaLosslessAudioFormatReader>(stream.release());
    source->setTargetDataFormat(rlac::TargetFormat::float32);
    // Set before the wrapping below, because AudioSubsectionReader copies the rate from its source
    // when it is built.
    source->sampleRate = info->sampleRate;

    // Limited again by this reader's own length, since the stored cut was made against the file of
    // channel 0.
    const auto offset = juce::jlimit<juce::int64>(0, source->lengthInSamples, info->offset);
    const auto length = juce::jlimit<juce::int64>(0, source->lengthInSamples - offset, info->length);
    // The final true hands the source over, so deleting the result closes the file as well.
    return new juce::AudioSubsectionReader(source.release(), offset, length, true);
}

} // namespace runa

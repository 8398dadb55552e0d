/*
 * Builds monolith file names from a sample map's properties and looks them up in a list of
 * folders. A cursor made of channelIndex and splitIndex selects the current file: getFile()
 * resolves it and bumpToNext() moves it on. getAllFiles() drives both and leaves the cursor on the
 * last file, so a second call on the same object returns only that one. Folders have to be added
 * before a lookup.
 */
#include "modules/sampler/MonolithFileLocator.h"

#include "core/platform/Platform.h"
#include "modules/sampler/RlacMonolithInfo.h"
#include "modules/sampler/StreamingHelpers.h"

namespace runa
{

// The mic count is the number of children of the first sample. A sample without children, or an
// empty map, whose first child is an invalid tree, counts as one channel. A negative split amount
// means not split.
MonolithFileLocator::MonolithFileLocator(const juce::ValueTree& sampleMap)
    : referenceId(getIdFromValueTree(sampleMap)),
      numSplitParts(juce::jmax(0, StreamingHelpers::toWholeNumber(sampleMap.getProperty("MonolithSplitAmount", 0)))),
      numChannels(juce::jmax(1, sampleMap.getChild(0).getNumChildren())),
      monolith(StreamingHelpers::toWholeNumber(sampleMap.getProperty("SaveMode", 0)) == 2)
{
}

juce::String MonolithFileLocator::getIdFromValueTree(const juce::ValueTree& sampleMap)
{
    if (sampleMap.hasProperty("MonolithReference"))
        return sampleMap.getProperty("MonolithReference").toString();

    return sampleMap.getProperty("ID").toString();
}

void MonolithFileLocator::addSampleDirectory(const juce::File& folder)
{
    directories.addIfNotAlreadyThere(folder);
}

juce::String MonolithFileLocator::getFileName(int channel, int split) const
{
    juce::String extension = "ch";

    // With several mics the number is the channel and the letter the part, so channel 1, part 2
    // ends in ch2c. With one mic the number is the part itself.
    if (numChannels > 1)
    {
        extension << juce::String(channel + 1);

        // the part's letter: 'a' for part 0; none for -1
        if (numSplitParts > 0 && split != -1)
        {
            if (split > 25)
                extension << '{';
            else
                extension << static_cast<char>('a' + juce::jmax(0, split));
        }
    }
    else
    {
        extension << juce::String(numSplitParts > 0 ? split + 1 : 1);
    }

    return referenceId.replaceCharacter('/', '_') + "." + extension;
}

juce::File MonolithFileLocator::getFile(bool checkExists)
{
    if (directories.isEmpty() && !allowMissing)
        throw juce::Result::fail("No sample directory specified");

    const auto name = getFileName(channelIndex, splitIndex);
    juce::File candidate;

    for (const auto& folder : directories)
    {
        candidate = Platform::getChildFile(folder, name);

        if (!checkExists || candidate.existsAsFile())
            return candidate;
    }

    // This also covers an empty folder list, for which the loop never runs.
    if (allowMissing)
        return {};

    // What is thrown is a juce::Result and not a std::exception, so callers have to catch that
    // type.
    throw juce::Result::fail(candidate.getFullPathName() + " can't be found");
}

// Parts move fastest: two channels with two parts give ch1a, ch1b, ch2a, ch2b. When it returns
// false the cursor has not moved.
bool MonolithFileLocator::bumpToNext(bool includeChannels)
{
    if (numSplitParts > 0)
    {
        if (splitIndex < numSplitParts - 1)
        {
            ++splitIndex;
            return true;
        }

        if (numChannels <= 1 || !includeChannels)
            return false;

        if (channelIndex < numChannels - 1)
        {
            splitIndex = 0;
            ++channelIndex;
            return true;
        }

        return false;
    }

    if (!includeChannels)
        return false;

    if (channelIndex < numChannels - 1)
    {
        ++channelIndex;
        return true;
    }

    return false;
}

juce::Array<juce::File> MonolithFileLocator::getAllFiles()
{
    juce::Array<juce::File> files;
    // With missing files allowed, they all resolve to the same empty file, which is listed once.
    files.addIfNotAlreadyThere(getFile(true));

    while (bumpToNext(true))
        files.addIfNotAlreadyThere(getFile(true));

    return files;
}

bool MonolithFileLocator::matchesId(const RlacMonolithInfo& info, const juce::String& reference)
{
    return info.getId().toString().replaceCharacter('/', '_') == reference.replaceCharacter('/', '_');
}

} // namespace runa

/*
 * Checks how a sample map and its RLAC files combine into an index, and what sounds built on that
 * index can read. The index takes its list of files first, then fillMetadataInfo adds the map's
 * entries, and a StreamingSamplerSound picks one entry by channel and then sample. Expected
 * lengths follow whole blocks of 4096 frames, so a file can be longer than the signal written to
 * it.
 */
#include "modules/sampler/RlacMonolithInfo.h"
#include "modules/sampler/MonolithFileLocator.h"
#include "modules/sampler/StreamingSamplerSound.h"
#include "tests/modules/sampler/StreamingTestHelpers.h"

#include <gtest/gtest.h>

#include <limits>

namespace runa
{
namespace
{

// "Piano/Soft" with two mics finds Piano_Soft.ch1 and .ch2 and its index is
// "Piano/Soft" again; the index reads each channel's names, offsets, lengths
// and rates, and the sample's rate is the map's, not the file's.
TEST(RlacMonolithInfo, IndexesTheSamplesOfEveryChannel)
{
    test::SampleFolder folder("monolith-info");
    const auto signal = test::makeStreamSignal(2, 9000);

    for (const char* name : {"Piano_Soft.ch1", "Piano_Soft.ch2"})
    {
        const auto data = test::writeRlac(signal);
        folder.dir.getChildFile(name).replaceWithData(data.getData(), data.getSize());
    }

    juce::ValueTree map("samplemap");
    map.setProperty("ID", "Piano/Soft", nullptr);
    map.setProperty("SaveMode", 2, nullptr);

    // Sample 0 covers frames 0 to 3999 and sample 1 frames 4000 to 7999, so both fit into the 9000
    // frames written and keep their full length.
    for (int i = 0; i < 2; ++i)
    {
        juce::ValueTree sample("sample");
        sample.setProperty("MonolithOffset", i * 4000, nullptr);
        sample.setProperty("MonolithLength", 4000, nullptr);
        sample.setProperty("SampleRate", 48000.0, nullptr);

        // The position of a file child is its channel: the second child of sample 1 is s1m1, the
        // name expected for channel 1.
        for (int mic = 0; mic < 2; ++mic)
        {
            juce::ValueTree file("file");
            file.setProperty("FileName", "s" + juce::String(i) + "m" + juce::String(mic), nullptr);
            sample.appendChild(file, nullptr);
        }

        map.appendChild(sample, nullptr);
    }

    MonolithFileLocator locator(map);
    locator.addSampleDirectory(folder.dir);
    RlacMonolithInfo::Ptr info = new RlacMonolithInfo(locator.getAllFiles());
    info->fillMetadataInfo(map);

    EXPECT_EQ(info->getId().toString(), "Piano/Soft");
    EXPECT_TRUE(MonolithFileLocator::matchesId(*info, "Piano_Soft"));
    EXPECT_EQ(info->getNumSamplesInMonolith(), 2);
    EXPECT_EQ(info->getFile(1, 0).getFileName(), "Piano_Soft.ch2");
    EXPECT_EQ(info->getFileName(1, 1), "s1m1");
    EXPECT_EQ(info->getMonolithOffset(1), 4000);
    EXPECT_EQ(info->getMonolithSampleRate(1), 48000.0);

    StreamingSamplerSound sound(info, 1, 1);
    EXPECT_FALSE(sound.isMissing());
    EXPECT_EQ(sound.getFileName(true), "s1m1");
    EXPECT_EQ(sound.getSampleRate(), 48000.0);
    EXPECT_EQ(sound.getSampleLength(), 4000);

    std::unique_ptr<juce::AudioFormatReader> preview(sound.createAudioReader());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->lengthInSamples, 4000);
    juce::AudioBuffer<float> b(2, 10);
    preview->read(&b, 0, 10, 0, true, true);
    // Preview frames count from the sample's start, so frame 3 is frame 4000 + 3 of the monolith.
    EXPECT_EQ(b.getSample(0, 3), test::quantised(signal.getSample(0, 4003)));
}

// Broken metadata, empty files and samples outside their file.
TEST(RlacMonolithInfo, RefusesBrokenMetadataAndKeepsReadsInsideTheFile)
{
    test::SampleFolder folder("monolith-errors");
    test::MonolithSet set(folder.dir, "Set", {test::makeStreamSignal(1, 5000)});

    // A ValueTree handle shares its data when copied, so only createCopy keeps these edits out of
    // set.map, which the later checks use again.
    auto withoutOffset = set.map.createCopy();
    withoutOffset.getChild(0).removeProperty("MonolithOffset", nullptr);
    withoutOffset.getChild(0).setProperty("FileName", "kick.wav", nullptr);

    // Gives "file|description" for a LoadingError from either the constructor or fillMetadataInfo,
    // and an empty string when neither throws.
    const auto errorOf = [](const juce::Array<juce::File>& files, const juce::ValueTree& map)
    {
        try
        {
            RlacMonolithInfo::Ptr info = new RlacMonolithInfo(files);
            info->fillMetadataInfo(map);
        }
        catch (const StreamingSamplerSound::LoadingError& e)
        {
            return e.fileName + "|" + e.errorDescription;
        }

        return juce::String();
    };

    EXPECT_EQ(errorOf(juce::Array<juce::File>{set.file}, withoutOffset),
              "kick.wav|\nhas no monolith metadata (probably an export error)");

    const auto empty = folder.dir.getChildFile("Empty.ch1");
    // The map is intact here, so the error has to come from the file of zero bytes and carries its
    // full path.
    empty.create();
    EXPECT_EQ(errorOf(juce::Array<juce::File>{empty}, set.map), empty.getFullPathName() + "|File is corrupt");

    // a map that places samples outside the file: silent or cut, never read outside
    struct Case
    {
        juce::int64 offset, length;
        int expectedLength;
    };

    // The 5000 frames fill two blocks, 8192 frames, so a start at 4000 leaves 4192 of the 100000
    // asked for. A start of -100 yields nothing, although its range would reach into the file.
    // With the largest int64 as offset, adding the length would overflow.
    for (const auto& c : {Case{-100, 1000, 0}, Case{4000, 100000, 2 * 4096 - 4000}, Case{50000, 10, 0}, Case{0, -5, 0},
                          Case{std::numeric_limits<juce::int64>::max(), 10, 0}})
    {
        auto map = set.map.createCopy();
        map.getChild(0).setProperty("MonolithOffset", c.offset, nullptr);
        map.getChild(0).setProperty("MonolithLength", c.length, nullptr);
        RlacMonolithInfo::Ptr info = new RlacMonolithInfo(juce::Array<juce::File>{set.file});
        info->fillMetadataInfo(map);

        EXPECT_EQ(info->getMonolithOffset(0), c.expectedLength > 0 ? c.offset : 0) << "nothing to read, from 0";

        StreamingSamplerSound sound(info, 0, 0);
        EXPECT_EQ(sound.getSampleLength(), c.expectedLength) << c.offset << " " << c.length;
        // With -1 the preload buffer holds the whole sample, 4192 frames in the cut case, but it
        // is never smaller than 2048 frames, even for an empty sample.
        sound.setPreloadSize(-1, true);
        EXPECT_EQ(sound.getPreloadBuffer().getNumSamples(),
                  c.expectedLength > 0 ? juce::jmax(2048, c.expectedLength) : 2048);
        EXPECT_TRUE(StreamingSamplerSound(info, 0, 7).isMissing()) << "a sample the index lacks";
    }

    // split parts and indexes beyond any file name no file, rather than one that wraps round
    auto split = set.map.createCopy();
    // Both values are far outside the range of int, so the file index has to be limited before it
    // is narrowed.
    split.setProperty("MonolithSplitAmount", 4.5e93, nullptr);
    split.getChild(0).setProperty("MonolithSplitIndex", 4.5e93, nullptr);
    RlacMonolithInfo::Ptr info = new RlacMonolithInfo(juce::Array<juce::File>{set.file});
    info->fillMetadataInfo(split);

    for (int channel : {0, 1, 2})
        EXPECT_EQ(info->getFileIndex(channel, 0), channel == 0 ? std::numeric_limits<int>::max() : -1) << channel;

    // A sound whose channel has the file index -1 is still constructed, with a length of 0.
    EXPECT_EQ(StreamingSamplerSound(info, 1, 0).getSampleLength(), 0);
}

} // namespace
} // namespace runa

/*
 * Checks how the properties of a sample map turn into monolith file names and how these are looked
 * up in the given folders. makeMap builds the map tree, a MonolithFileLocator reads it, and the
 * lookups run against empty files in a temporary folder. A folder has to be added before a lookup;
 * one that fails throws a juce::Result, whose message the tests compare.
 */
#include "modules/sampler/MonolithFileLocator.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

// The mic count is the number of "file" children, and a single mic has none. The split amount is
// written only above 0. With the default save mode of 2 the map counts as a monolith, with 0 it
// does not.
juce::ValueTree makeMap(const juce::String& id, int numMics, int splitAmount, int saveMode = 2)
{
    juce::ValueTree map("samplemap");
    map.setProperty("ID", id, nullptr);
    map.setProperty("SaveMode", saveMode, nullptr);

    if (splitAmount > 0)
        map.setProperty("MonolithSplitAmount", splitAmount, nullptr);

    juce::ValueTree sample("sample");

    if (numMics > 1)
        for (int i = 0; i < numMics; ++i)
            sample.appendChild(juce::ValueTree("file"), nullptr);

    map.appendChild(sample, nullptr);
    return map;
}

// Drops the temporary folder's path but keeps the order, which the tests compare too.
juce::StringArray namesOf(const juce::Array<juce::File>& files)
{
    juce::StringArray names;

    for (const auto& f : files)
        names.add(f.getFileName());

    return names;
}

TEST(MonolithFileLocator, FindsEveryFileOfTheMapInFileOrder)
{
    struct Case
    {
        const char* id;
        int mics;
        int split;
        juce::StringArray expected;
    };

    // A slash in the ID becomes an underscore. Mics or splits alone are numbered; with both, a
    // letter follows the number, so 2 mics and 2 splits give four names.
    const Case cases[] = {
        {"Piano", 1, 0, {"Piano.ch1"}},
        {"Piano/Soft", 2, 0, {"Piano_Soft.ch1", "Piano_Soft.ch2"}},
        {"Split", 1, 3, {"Split.ch1", "Split.ch2", "Split.ch3"}},
        {"Room", 2, 2, {"Room.ch1a", "Room.ch1b", "Room.ch2a", "Room.ch2b"}},
    };

    auto folder = juce::File::createTempFile("monoliths");
    folder.createDirectory();

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);

        for (const auto& name : c.expected)
            folder.getChildFile(name).create();

        MonolithFileLocator ref(makeMap(c.id, c.mics, c.split));
        // This folder does not exist and comes first, so the search has to go on to the next. The
        // second add of the same folder is dropped: three calls, two entries.
        ref.addSampleDirectory(folder.getChildFile("elsewhere"));
        ref.addSampleDirectory(folder);
        ref.addSampleDirectory(folder);

        EXPECT_TRUE(ref.isMonolith());
        EXPECT_EQ(ref.getSampleDirectories().size(), 2);
        EXPECT_EQ(namesOf(ref.getAllFiles()), c.expected);
    }

    folder.deleteRecursively();
}

TEST(MonolithFileLocator, MissingFoldersAndFilesFailWithAResult)
{
    MonolithFileLocator noFolder(makeMap("Piano", 1, 0));

    try
    {
        noFolder.getAllFiles();
        FAIL() << "no folder given";
    }
    catch (const juce::Result& r)
    {
        EXPECT_EQ(r.getErrorMessage(), "No sample directory specified");
    }

    auto folder = juce::File::createTempFile("monoliths");
    folder.createDirectory();
    // Only the first of two mic files exists, so the error must name the second.
    folder.getChildFile("Piano_Soft.ch1").create();

    MonolithFileLocator missing(makeMap("Piano/Soft", 2, 0));
    missing.addSampleDirectory(folder);

    try
    {
        missing.getAllFiles();
        FAIL() << "the second mic file is missing";
    }
    catch (const juce::Result& r)
    {
        EXPECT_EQ(r.getErrorMessage(), folder.getChildFile("Piano_Soft.ch2").getFullPathName() + " can't be found");
    }

    // Now the lookup returns an empty file instead of throwing.
    missing.setAllowMissing(true);
    EXPECT_EQ(missing.getFile(true), juce::File());

    folder.deleteRecursively();
}

TEST(MonolithFileLocator, ReadsTheMapsProperties)
{
    auto map = makeMap("Piano", 3, 0, 0);
    MonolithFileLocator plain(map);
    EXPECT_FALSE(plain.isMonolith());
    EXPECT_EQ(plain.getNumChannels(), 3);

    map.setProperty("MonolithReference", "Shared/Piano", nullptr);
    // The reference wins over the map's own ID "Piano" and keeps its slash.
    EXPECT_EQ(MonolithFileLocator(map).getReferenceId(), "Shared/Piano");
    // Without any sample the count is still 1.
    EXPECT_EQ(MonolithFileLocator(juce::ValueTree("samplemap")).getNumChannels(), 1);
}

} // namespace
} // namespace runa

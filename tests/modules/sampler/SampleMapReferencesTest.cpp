/*
 * Checks that checkSampleMapReferences names the first file a sample map needs and the sample
 * folder lacks, or gives an empty string when none is missing. The tests build maps as bare
 * ValueTrees, put empty files into a folder under the app data directory and compare the answer
 * before and after. Both ways of storing samples are covered: single files and monolith channel
 * files.
 */
#include "modules/sampler/SampleMapReferences.h"

#include "frontend/MainController.h"
#include "resources/files/FrontendHandler.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

// The app data directory is deleted before and after each test, and the sample folder with it, so
// no test sees the files of another.
class SampleMapReferencesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FrontendHandler::getAppDataDirectory().deleteRecursively();
        FrontendHandler::setGlobalSampleFolder(folder);
    }

    void TearDown() override { FrontendHandler::getAppDataDirectory().deleteRecursively(); }

    static juce::ValueTree sample(const juce::String& fileName)
    {
        juce::ValueTree s("sample");
        s.setProperty("FileName", fileName, nullptr);
        return s;
    }

    juce::File addFile(const juce::String& path)
    {
        const auto f = folder.getChildFile(path);
        f.create();
        return f;
    }

    // Lists the folder with its subfolders at each call, because the function judges by the list
    // it is handed.
    juce::String check(const juce::ValueTree& map)
    {
        return checkSampleMapReferences(&mc, map, folder, folder.findChildFiles(juce::File::findFiles, true, "*"));
    }

    juce::File folder = FrontendHandler::getAppDataDirectory().getChildFile("Sample Store");
    MainController mc;
};

TEST_F(SampleMapReferencesTest, NamesTheFirstMissingSample)
{
    juce::ValueTree map("samplemap");
    EXPECT_EQ(check(map), juce::String()) << "no samples, nothing missing";

    addFile("Strings/a3.wav");
    map.appendChild(sample("{PROJECT_FOLDER}Strings/a3.wav"), nullptr);
    // An empty file name counts as nothing to look for, not as a missing file.
    map.appendChild(sample(""), nullptr);
    EXPECT_EQ(check(map), juce::String());

    map.appendChild(sample("{PROJECT_FOLDER}Strings/b3.wav"), nullptr);
    map.appendChild(sample("{PROJECT_FOLDER}Strings/c3.wav"), nullptr);
    EXPECT_EQ(check(map), folder.getChildFile("Strings/b3.wav").getFullPathName());

    // several mic positions: each position's file is looked for
    juce::ValueTree mics("samplemap");
    // The parent has no name of its own; the missing a3_far is found through its second child.
    auto withMics = sample({});
    withMics.appendChild(sample("{PROJECT_FOLDER}Strings/a3.wav"), nullptr);
    withMics.appendChild(sample("{PROJECT_FOLDER}Strings/a3_far.wav"), nullptr);
    mics.appendChild(withMics, nullptr);
    EXPECT_EQ(check(mics), folder.getChildFile("Strings/a3_far.wav").getFullPathName());

    // absolute paths and references that name no file give their text
    const auto elsewhere = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("x.wav");
    juce::ValueTree odd("samplemap");
    odd.appendChild(sample(elsewhere.getFullPathName()), nullptr);
    EXPECT_EQ(check(odd), elsewhere.getFullPathName());
    odd.getChild(0).setProperty("FileName", "{PROJECT_FOLDER}../../secret.wav", nullptr);
    EXPECT_EQ(check(odd), juce::String("{PROJECT_FOLDER}../../secret.wav"));

    // An absent root folder is answered by a message instead of a path, ahead of the samples this
    // map lacks.
    EXPECT_EQ(checkSampleMapReferences(&mc, map, folder.getChildFile("missing"), {}),
              juce::String("Sample Root folder does not exist"));
}

TEST_F(SampleMapReferencesTest, MonolithMapsNeedOneFilePerMicPosition)
{
    juce::ValueTree map("samplemap");
    map.setProperty("ID", "Strings/Legato", nullptr);
    // With this mode the names "a" and "b" are not looked up. Their number counts: two children
    // ask for .ch1 and .ch2.
    map.setProperty("SaveMode", 2, nullptr);

    auto s = sample({});
    s.appendChild(sample("a"), nullptr);
    s.appendChild(sample("b"), nullptr);
    map.appendChild(s, nullptr);

    addFile("Strings_Legato.ch1");
    EXPECT_EQ(check(map), folder.getChildFile("Strings_Legato.ch2").getFullPathName());

    addFile("Strings_Legato.ch2");
    EXPECT_EQ(check(map), juce::String());

    // Both channel files are still there, so the non-empty answer comes from the changed id alone.
    map.setProperty("ID", "../../Escape", nullptr);
    EXPECT_NE(check(map), juce::String()) << "a map id never names a file outside the folder";
}

} // namespace
} // namespace runa

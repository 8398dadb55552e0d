#include "resources/files/FrontendHandler.h"
#include "frontend/MainController.h"
#include "frontend/SampleManager.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

/** Starts every test with an empty product folder. */
class FrontendHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override { FrontendHandler::getAppDataDirectory().deleteRecursively(); }
    void TearDown() override { FrontendHandler::getAppDataDirectory().deleteRecursively(); }

    static void writeLink(const juce::File& folder, const juce::String& text)
    {
        folder.createDirectory();
        ASSERT_TRUE(folder.getChildFile("LinkWindows").replaceWithText(text));
    }
};

TEST_F(FrontendHandlerTest, AppDataFolderIsRecreatedOnEveryCall)
{
    const auto folder = FrontendHandler::getAppDataDirectory();
    EXPECT_TRUE(folder.isDirectory());
    EXPECT_EQ(folder.getFileName(), juce::String("QuarnOrvel"));
    EXPECT_EQ(folder.getParentDirectory().getFileName(), juce::String("Quarn Weald"));

    folder.deleteRecursively();
    EXPECT_TRUE(FrontendHandler::getAppDataDirectory().isDirectory());

    MainController mc;
    EXPECT_EQ(mc.getSampleManager().getProjectHandler().getRootFolder(), folder);
}

// The user-preset folder follows its redirect only when the redirect names
// an existing folder by its full path; the sub-folder query never follows it.
TEST_F(FrontendHandlerTest, UserPresetFolderAndItsRedirect)
{
    MainController mc;
    const auto& handler = mc.getSampleManager().getProjectHandler();
    const auto presets = FrontendHandler::getAppDataDirectory().getChildFile("User Presets");
    const auto elsewhere = FrontendHandler::getAppDataDirectory().getChildFile("Elsewhere");

    EXPECT_EQ(FrontendHandler::getUserPresetDirectory(), presets);
    EXPECT_FALSE(presets.exists()) << "not created";

    elsewhere.createDirectory();

    struct Case
    {
        juce::String linkText;
        juce::File expected;
    };

    const Case cases[] = {
        {elsewhere.getFullPathName(), elsewhere},
        {elsewhere.getChildFile("missing").getFullPathName(), presets},
        {"Elsewhere", presets},
        {"{GLOBAL_SAMPLE_FOLDER}", presets},
        {"", presets},
    };

    for (const auto& c : cases)
    {
        writeLink(presets, c.linkText);
        EXPECT_EQ(FrontendHandler::getUserPresetDirectory(), c.expected) << c.linkText;
        EXPECT_EQ(handler.getSubDirectory(FileHandlerBase::UserPresets), presets) << c.linkText;
    }
}

TEST_F(FrontendHandlerTest, SubFoldersOfTheTable)
{
    MainController mc;
    const auto& handler = mc.getSampleManager().getProjectHandler();
    const auto root = FrontendHandler::getAppDataDirectory();

    const auto audio = handler.getSubDirectory(FileHandlerBase::AudioFiles);
    EXPECT_EQ(audio, root.getChildFile("AudioFiles"));
    EXPECT_TRUE(audio.isDirectory());

    EXPECT_EQ(handler.getSubDirectory(FileHandlerBase::Samples), juce::File()) << "no link file, no sample folder";
    EXPECT_EQ(handler.getSubDirectory(FileHandlerBase::Images), juce::File());
    EXPECT_EQ(handler.getSubDirectory(FileHandlerBase::DspNetworks), juce::File());

    // the link file names the global sample folder, created when missing
    const auto samples = root.getChildFile("Sample Store");
    writeLink(root, samples.getFullPathName());
    EXPECT_EQ(handler.getSubDirectory(FileHandlerBase::Samples), samples);
    EXPECT_TRUE(samples.isDirectory());

    // a text that is not a full path is ignored
    writeLink(root, "Sample Store");
    EXPECT_EQ(FrontendHandler::getGlobalSampleFolder(), juce::File());

    EXPECT_EQ(FrontendHandler::getDefaultUserPreset(), juce::String());
}

// With no sample maps nothing is missing: the check finds all samples and
// the resume lets audio run and ends the hold on preloading; without the
// samples found, processing is suspended.
TEST_F(FrontendHandlerTest, SampleCheckDecidesWhetherAudioRuns)
{
    MainController mc;
    auto& sm = mc.getSampleManager();
    auto& handler = sm.getProjectHandler();

    EXPECT_FALSE(handler.areAllSamplesFound());
    EXPECT_EQ(handler.checkSampleReferences(&mc, true), juce::String());

    handler.checkAllSampleReferences();
    EXPECT_TRUE(handler.areAllSamplesFound());

    sm.setSkipPreloading(true);
    mc.setAudioProcessingSuspended(true);
    handler.resumeAfterSampleCheck();
    EXPECT_FALSE(mc.isAudioProcessingSuspended());
    EXPECT_FALSE(sm.isPreloadingSkipped());

    handler.setAllSamplesFound(false);
    handler.resumeAfterSampleCheck();
    EXPECT_TRUE(mc.isAudioProcessingSuspended());
}

} // namespace
} // namespace runa

/*
 * Runs the product-folder, link-file and sample-check functions of FrontendHandler against real
 * folders on disk. The tests share the one folder that getAppDataDirectory() names, so they rely
 * on the fixture to clear it and have to run one after another. Static functions are called
 * directly and instance functions through a MainController's sample manager; both work on that
 * same folder, so a link file written through one is seen by the other. The last tests load sample
 * maps into a pool and follow a missing file from the returned path to the flag, the overlay
 * message and the suspended audio.
 */
#include "resources/files/FrontendHandler.h"
#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "resources/files/PoolReference.h"
#include "resources/pools/PoolCollection.h"
#include "resources/pools/SharedPoolBase.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

/** Starts every test with an empty product folder. */
class FrontendHandlerTest : public ::testing::Test
{
protected:
    // The call itself creates the folder and deleteRecursively() then removes it, so a test body
    // starts with no folder until something asks for it again.
    void SetUp() override { FrontendHandler::getAppDataDirectory().deleteRecursively(); }
    void TearDown() override { FrontendHandler::getAppDataDirectory().deleteRecursively(); }

    // An ASSERT needs a function returning void and leaves only this helper: after a failed write
    // the test is marked as failed but its body goes on.
    static void writeLink(const juce::File& folder, const juce::String& text)
    {
        // The text file can't be written into a folder that isn't there, and asking for the
        // user-preset folder doesn't create it.
        folder.createDirectory();
        ASSERT_TRUE(folder.getChildFile("LinkWindows").replaceWithText(text));
    }
};

TEST_F(FrontendHandlerTest, AppDataFolderIsRecreatedOnEveryCall)
{
    // A juce::File is only a path, so this value stays usable for the comparisons after the folder
    // has been deleted.
    const auto folder = FrontendHandler::getAppDataDirectory();
    EXPECT_TRUE(folder.isDirectory());
    EXPECT_EQ(folder.getFileName(), juce::String("QuarnOrvel"));
    EXPECT_EQ(folder.getParentDirectory().getFileName(), juce::String("Quarn Weald"));

    // A folder created once and then remembered would pass the checks above and fail the next one.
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

    // The first two cases below differ only in whether the named folder exists, so this one has to
    // be there and its child "missing" must not be.
    elsewhere.createDirectory();

    struct Case
    {
        juce::String linkText;
        juce::File expected;
    };

    // One way to fail per row after the first: a full path to nothing, a bare name although such a
    // folder stands next to the presets, a wildcard that isn't expanded here, and no text at all.
    const Case cases[] = {
        {elsewhere.getFullPathName(), elsewhere},
        {elsewhere.getChildFile("missing").getFullPathName(), presets},
        {"Elsewhere", presets},
        {"{GLOBAL_SAMPLE_FOLDER}", presets},
        {"", presets},
    };

    for (const auto& c : cases)
    {
        // Each pass overwrites the same link file. Since the first text is followed and the later
        // ones aren't, the query has to read the file anew and can't hold on to the earlier
        // target.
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

    // Nothing in this test makes the folder, so the directory check below holds because of the
    // query, unlike the user-preset folder, which is only named.
    const auto audio = handler.getSubDirectory(FileHandlerBase::AudioFiles);
    EXPECT_EQ(audio, root.getChildFile("AudioFiles"));
    EXPECT_TRUE(audio.isDirectory());

    // An empty juce::File is the answer for "no such folder"; callers have to check for it before
    // adding a child name.
    EXPECT_EQ(handler.getSubDirectory(FileHandlerBase::Samples), juce::File()) << "no link file, no sample folder";
    EXPECT_EQ(handler.getSubDirectory(FileHandlerBase::Images), juce::File());
    EXPECT_EQ(handler.getSubDirectory(FileHandlerBase::DspNetworks), juce::File());

    // the link file names the global sample folder, created when missing
    const auto samples = root.getChildFile("Sample Store");
    // This link stands in the product folder itself, the preset redirect in "User Presets", under
    // the same file name. The rules differ too: a missing sample folder is created, a missing
    // preset target is ignored.
    writeLink(root, samples.getFullPathName());
    EXPECT_EQ(handler.getSubDirectory(FileHandlerBase::Samples), samples);
    EXPECT_TRUE(samples.isDirectory());

    // a text that is not a full path is ignored
    writeLink(root, "Sample Store");
    // The folder "Sample Store" exists by now, so it is the form of the text that decides. The
    // folder named by the previous link isn't kept either.
    EXPECT_EQ(FrontendHandler::getGlobalSampleFolder(), juce::File());

    // Asked through the base type, so the name has to reach callers that know only
    // FileHandlerBase.
    const FileHandlerBase& base = handler;
    EXPECT_EQ(base.getDefaultUserPreset(), "Init");
}

TEST_F(FrontendHandlerTest, EmbeddedNetworksAndAudioFileReferences)
{
    MainController mc;
    auto& handler = mc.getSampleManager().getProjectHandler();

    juce::ValueTree networks("Networks");
    juce::ValueTree stored("Network");
    stored.setProperty("ID", "quarn_orvel", nullptr);
    stored.setProperty("Version", 2, nullptr);

    // the factory's chain stands in for a network the external files lack
    auto fromFactory = handler.getEmbeddedNetwork("quarn_orvel");
    ASSERT_TRUE(fromFactory.isValid());
    EXPECT_EQ(fromFactory.getType().toString(), juce::String("Network"));
    EXPECT_EQ(fromFactory["ID"].toString(), juce::String("quarn_orvel"));
    ASSERT_EQ(fromFactory.getNumChildren(), 1);
    EXPECT_EQ(fromFactory.getChild(0).getType().toString(), juce::String("Node"));
    EXPECT_EQ(fromFactory.getChild(0)["FactoryPath"].toString(), juce::String("container.chain"));
    EXPECT_EQ(fromFactory.getChild(0)["ID"].toString(), juce::String("quarn_orvel"));

    networks.appendChild(stored, nullptr);
    handler.setNetworks(networks);
    // ValueTree equality means the same underlying tree, not equal content, so a copy would fail
    // here. The stored tree also has to win over the factory's chain, which answered for this ID a
    // moment ago.
    EXPECT_EQ(handler.getEmbeddedNetwork("quarn_orvel"), stored);
    EXPECT_FALSE(handler.getEmbeddedNetwork("unknown").isValid());

    const auto audio = FrontendHandler::getAdditionalAudioFilesDirectory();
    // Neither file is written: both conversions work on the path alone.
    const auto loop = audio.getChildFile("Loops/a.wav");
    EXPECT_EQ(FrontendHandler::getAudioFilesReference(loop), juce::String("{AUDIO_FILES}Loops/a.wav"));
    EXPECT_EQ(FrontendHandler::getAudioFileForReference("{AUDIO_FILES}Loops/a.wav"), loop);

    const auto outside = FrontendHandler::getAppDataDirectory().getChildFile("b.wav");
    // The two directions aren't mirror images. A file outside the folder keeps its full path as
    // text, but a full path isn't accepted on the way back and gives an empty file.
    EXPECT_EQ(FrontendHandler::getAudioFilesReference(outside), outside.getFullPathName());
    EXPECT_EQ(FrontendHandler::getAudioFileForReference(outside.getFullPathName()), juce::File());

    EXPECT_FALSE(FrontendHandler::hasSampleLinkFile());
    FrontendHandler::setGlobalSampleFolder(FrontendHandler::getAppDataDirectory().getChildFile("Store"));
    EXPECT_TRUE(FrontendHandler::hasSampleLinkFile());
    // The whole content is compared, so the link holds the bare path with no line end or other
    // addition.
    EXPECT_EQ(FrontendHandler::getSampleLinkFile().loadFileAsString(),
              FrontendHandler::getAppDataDirectory().getChildFile("Store").getFullPathName());
}

// With no sample maps nothing is missing: the check finds all samples and
// the resume lets audio run and ends the hold on preloading; without the
// samples found, processing is suspended.
TEST_F(FrontendHandlerTest, SampleCheckDecidesWhetherAudioRuns)
{
    MainController mc;
    auto& sm = mc.getSampleManager();
    auto& handler = sm.getProjectHandler();

    // The flag starts as false and becomes true through checkAllSampleReferences(), so a resume
    // before any check counts the samples as not found.
    EXPECT_FALSE(handler.areAllSamplesFound());
    EXPECT_EQ(handler.checkSampleReferences(&mc, true), juce::String());

    handler.checkAllSampleReferences();
    EXPECT_TRUE(handler.areAllSamplesFound());

    // Both holds are set first so that the two false values below are the work of the resume.
    sm.setSkipPreloading(true);
    mc.setAudioProcessingSuspended(true);
    handler.resumeAfterSampleCheck();
    EXPECT_FALSE(mc.isAudioProcessingSuspended());
    EXPECT_FALSE(sm.isPreloadingSkipped());

    // Overrides the result of the check by hand. The resume reads the flag on each call, so the
    // same controller that was released is suspended again.
    handler.setAllSamplesFound(false);
    handler.resumeAfterSampleCheck();
    EXPECT_TRUE(mc.isAudioProcessingSuspended());
}

// The check walks the maps of a sample-map pool: one complete map is
// enough when asked so, otherwise the last missing sample is named.
TEST_F(FrontendHandlerTest, SampleCheckNamesAMissingSampleOfTheMaps)
{
    MainController mc;
    auto& handler = mc.getSampleManager().getProjectHandler();
    const auto root = FrontendHandler::getAppDataDirectory();
    const auto store = root.getChildFile("Store");
    // For samples, {PROJECT_FOLDER} stands for this folder, so it has to be set before a map is
    // checked.
    FrontendHandler::setGlobalSampleFolder(store);
    // create() also makes the missing parent folder. From here on a.wav is present and b.wav is
    // not.
    ASSERT_TRUE(store.getChildFile("a.wav").create());

    SampleMapPool pool(&mc, &handler);
    EXPECT_EQ(FrontendHandler::checkSampleReferencesInPool(&mc, pool, false), juce::String());

    const auto addMap = [&](const juce::String& name, const juce::String& sampleFile)
    {
        const auto file = root.getChildFile("maps/" + name + ".xml");
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE(file.replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<samplemap ID=\"" + name +
                                         "\"><sample FileName=\"" + sampleFile + "\"/></samplemap>"));
        // The returned item is dropped at once, so the map has to stay in the pool by itself for
        // the later checks to walk it.
        ASSERT_TRUE(
            pool.loadFromReference(PoolReference(&mc, file.getFullPathName(), FileHandlerBase::SampleMaps), CacheStrong)
                .isValid());
    };

    addMap("broken", "{PROJECT_FOLDER}b.wav");
    const auto missing = store.getChildFile("b.wav").getFullPathName();
    EXPECT_EQ(FrontendHandler::checkSampleReferencesInPool(&mc, pool, true), missing);

    addMap("complete", "{PROJECT_FOLDER}a.wav");
    // The pool now holds both maps. With true the complete one settles it and the result is empty;
    // with false the b.wav of the broken map is still named.
    EXPECT_EQ(FrontendHandler::checkSampleReferencesInPool(&mc, pool, true), juce::String());
    EXPECT_EQ(FrontendHandler::checkSampleReferencesInPool(&mc, pool, false), missing);
}

// The controller's own check uses its handler's sample-map pool and reports a
// missing sample through the overlay; audio then stays suspended.
TEST_F(FrontendHandlerTest, MissingSampleIsReportedAndKeepsAudioSuspended)
{
    MainController mc;
    auto& handler = mc.getSampleManager().getProjectHandler();
    const auto root = FrontendHandler::getAppDataDirectory();
    FrontendHandler::setGlobalSampleFolder(root.getChildFile("Store"));

    ASSERT_NE(handler.getPoolCollection(), nullptr);
    auto& pool = handler.getPoolCollection()->getSampleMapPool();

    const auto map = root.getChildFile("broken.xml");
    ASSERT_TRUE(map.replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<samplemap ID=\"broken\">"
                                    "<sample FileName=\"{PROJECT_FOLDER}b.wav\"/></samplemap>"));
    // Held to the end of the test, so the map is loaded while the check walks the pool.
    const auto item =
        pool.loadFromReference(PoolReference(&mc, map.getFullPathName(), FileHandlerBase::SampleMaps), CacheStrong);
    ASSERT_TRUE(item.isValid());

    handler.checkAllSampleReferences();
    EXPECT_FALSE(handler.areAllSamplesFound());
    EXPECT_EQ(mc.getCurrentOverlayState(), static_cast<int>(OverlayMessageBroadcaster::SamplesNotFound));
    // The message carries the resolved path: {PROJECT_FOLDER}b.wav becomes the file b.wav in the
    // "Store" folder.
    EXPECT_EQ(mc.getCurrentOverlayMessage(),
              "The sample " + root.getChildFile("Store/b.wav").getFullPathName() + " was not found.");

    handler.resumeAfterSampleCheck();
    EXPECT_TRUE(mc.isAudioProcessingSuspended());

    // a critical message showing is not replaced
    MainController other;
    // Has to come before the check, so that a critical message is already showing when the missing
    // sample is found.
    other.sendOverlayMessage("broken");
    // Each controller has its own pool, so the map is loaded a second time; the link to "Store" is
    // shared through the product folder.
    auto& otherPool = other.getSampleManager().getProjectHandler().getPoolCollection()->getSampleMapPool();
    const auto otherItem = otherPool.loadFromReference(
        PoolReference(&other, map.getFullPathName(), FileHandlerBase::SampleMaps), CacheStrong);
    other.getSampleManager().getProjectHandler().checkAllSampleReferences();
    // Only the display is held back. The flag still turns out false, and the flag is what the
    // resume goes by.
    EXPECT_FALSE(other.getSampleManager().getProjectHandler().areAllSamplesFound());
    EXPECT_EQ(other.getCurrentOverlayState(), static_cast<int>(OverlayMessageBroadcaster::CriticalCustomErrorMessage));
}

} // namespace
} // namespace runa

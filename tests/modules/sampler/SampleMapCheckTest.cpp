/*
 * Compares the files a sample map names with those in a sample folder, and collects a loaded map's
 * files by mic position. The fixture tests hand bare ValueTrees to checkReferences, which answers
 * with the first thing missing or with an empty string; no sampler is involved. The folder is
 * listed anew at each check, so a file added between two checks changes the answer. The last test
 * needs loaded sounds, so it builds its own controller and sampler on real sample files.
 */
#include "modules/sampler/SampleMap.h"

#include "core/gui/DialogServices.h"
#include "frontend/MainController.h"
#include "modules/sampler/ModulatorSampler.h"
#include "resources/dialogs/DialogUtilities.h"
#include "resources/files/FrontendHandler.h"
#include "tests/ClipboardLock.h"
#include "tests/core/threads/MessageLoopHelpers.h"
#include "tests/modules/sampler/TestSampleFiles.h"
#include "tests/modules/synth/TestMasterChain.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

// The sample folder lies inside the app data directory, so deleting that directory clears the
// files of a test too.
class SampleMapCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Deleting first keeps files left by an earlier, aborted run from counting as present.
        FrontendHandler::getAppDataDirectory().deleteRecursively();
        FrontendHandler::setGlobalSampleFolder(folder);
    }

    void TearDown() override { FrontendHandler::getAppDataDirectory().deleteRecursively(); }

    // Serves for a map's samples and also for the mic children below them; an empty name makes a
    // parent whose children name the files.
    static juce::ValueTree sample(const juce::String& fileName)
    {
        juce::ValueTree s("sample");
        s.setProperty("FileName", fileName, nullptr);
        return s;
    }

    // Creates an empty file along with its parent folders. That is enough, as the check asks
    // whether a file is there, not what it holds.
    juce::File addFile(const juce::String& path)
    {
        const auto f = folder.getChildFile(path);
        f.create();
        return f;
    }

    juce::String check(const juce::ValueTree& map)
    {
        return SampleMap::checkReferences(&mc, map, folder, folder.findChildFiles(juce::File::findFiles, true, "*"));
    }

    juce::File folder = FrontendHandler::getAppDataDirectory().getChildFile("Sample Store");
    MainController mc;
};

TEST_F(SampleMapCheckTest, NamesTheFirstMissingSample)
{
    juce::ValueTree map("samplemap");
    EXPECT_EQ(check(map), juce::String()) << "no samples, nothing missing";

    addFile("Strings/a3.wav");
    map.appendChild(sample("{PROJECT_FOLDER}Strings/a3.wav"), nullptr);
    // A sample without a file name is not reported as missing.
    map.appendChild(sample(""), nullptr);
    EXPECT_EQ(check(map), juce::String());

    // Two files are missing here and only the first in map order is named: b3, not c3.
    map.appendChild(sample("{PROJECT_FOLDER}Strings/b3.wav"), nullptr);
    map.appendChild(sample("{PROJECT_FOLDER}Strings/c3.wav"), nullptr);
    EXPECT_EQ(check(map), folder.getChildFile("Strings/b3.wav").getFullPathName());

    // several mic positions: each position's file is looked for
    juce::ValueTree mics("samplemap");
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
    // The path climbs out of the sample folder, so the answer is the reference as written and not
    // a resolved path.
    odd.getChild(0).setProperty("FileName", "{PROJECT_FOLDER}../../secret.wav", nullptr);
    EXPECT_EQ(check(odd), juce::String("{PROJECT_FOLDER}../../secret.wav"));

    // The map still has missing samples, yet the missing folder is what gets reported. A caller
    // therefore can't take each non-empty answer for a path.
    EXPECT_EQ(SampleMap::checkReferences(&mc, map, folder.getChildFile("missing"), {}),
              juce::String("Sample Root folder does not exist"));
}

TEST_F(SampleMapCheckTest, MonolithMapsNeedOneFilePerMicPosition)
{
    juce::ValueTree map("samplemap");
    // The slash of the id becomes an underscore in the file name, so two mic positions need
    // Strings_Legato.ch1 and Strings_Legato.ch2.
    map.setProperty("ID", "Strings/Legato", nullptr);
    map.setProperty("SaveMode", 2, nullptr);

    auto s = sample({});
    // No files named "a" or "b" exist and none are asked for: in this save mode the children only
    // tell how many channel files are needed.
    s.appendChild(sample("a"), nullptr);
    s.appendChild(sample("b"), nullptr);
    map.appendChild(s, nullptr);

    addFile("Strings_Legato.ch1");
    EXPECT_EQ(check(map), folder.getChildFile("Strings_Legato.ch2").getFullPathName());

    addFile("Strings_Legato.ch2");
    EXPECT_EQ(check(map), juce::String());

    map.setProperty("ID", "../../Escape", nullptr);
    EXPECT_NE(check(map), juce::String()) << "a map id never names a file outside the folder";
}

TEST_F(SampleMapCheckTest, AbsolutePathsOfMicSamplesAreAlsoShownInABox)
{
    // The box needs a display, so the test is skipped on a machine without one.
    if (!test::hasWindowDisplay())
        GTEST_SKIP() << test::noDisplayMessage();

    test::ScriptedDialogPresenter presenter;
    installErrorBoxService();

    const auto elsewhere = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("far.wav");

    juce::ValueTree single("samplemap");
    single.setProperty("MicPositions", "Close;", nullptr);
    single.appendChild(sample(elsewhere.getFullPathName()), nullptr);
    EXPECT_EQ(check(single), elsewhere.getFullPathName());
    EXPECT_EQ(presenter.windows.size(), 0u) << "one mic position answers without a box";

    // The first mic's file exists, so the check gets past it to the absolute path of the second.
    addFile("close.wav");
    juce::ValueTree mics("samplemap");
    mics.setProperty("MicPositions", "Close;Far;", nullptr);
    auto s = sample({});
    s.appendChild(sample("{PROJECT_FOLDER}close.wav"), nullptr);
    s.appendChild(sample(elsewhere.getFullPathName()), nullptr);
    mics.appendChild(s, nullptr);
    EXPECT_EQ(check(mics), elsewhere.getFullPathName());

    // An assertion, because the lines below index the first window.
    ASSERT_EQ(presenter.windows.size(), 1u);
    EXPECT_EQ(presenter.windows[0].title, "Absolute File path detected");
    EXPECT_EQ(presenter.windows[0].bodyText, "The sample " + elsewhere.getFullPathName() +
                                                 " is a absolute path which will not be resolved when using the "
                                                 "library on another system");

    // The error box function is static and would outlive this test; an empty one takes it out
    // again.
    DialogServices::setErrorBoxFunction({});
}

TEST(SampleMapMicFiles, CollectsOneListPerMicPurgesSwitchedOffMicsAndNamesMissingFiles)
{
    // Held for the whole test, since collectMicFiles puts its message on the clipboard, which is
    // shared by the system.
    const runa::test::ClipboardLock clipboard;
    test::SampleFolder files("MicFiles");
    test::MasterChainController mc;
    auto* sampler = new ModulatorSampler(&mc, "Sampler", 4);
    mc.getChain().getHandler()->add(sampler, nullptr);

    juce::ValueTree map("samplemap");
    map.setProperty("ID", "Strings/Legato", nullptr);
    map.setProperty("MicPositions", "Close;Far;", nullptr);

    // Makes two samples with roots 60 and 61. Sample k names close<k>.wav and then far<k>.wav, in
    // the order of MicPositions.
    for (int k = 0; k < 2; ++k)
    {
        juce::ValueTree s("sample");
        s.setProperty("Root", 60 + k, nullptr);

        for (const auto* mic : {"close", "far"})
        {
            juce::ValueTree f("file");
            const auto name = juce::String(mic) + juce::String(k) + ".wav";
            f.setProperty("FileName", files.write(name, 500).getFullPathName(), nullptr);
            s.appendChild(f, nullptr);
        }

        map.appendChild(s, nullptr);
    }

    sampler->getSampleMap()->load(map);
    ASSERT_EQ(sampler->getNumMicPositions(), 2);

    // a mic switched off drops its preloads on the message thread, and
    // switched on again loads them back
    auto far = [&] { return sampler->getSounds()[0]->getReferenceToSound(1); };
    // Preloading may still be running after load. Waiting for a filled buffer first gives the
    // later check for an empty one its meaning.
    ASSERT_TRUE(test::runMessageLoopUntil([&] { return far()->getPreloadBuffer().getNumSamples() > 0; }, 5000));

    sampler->setChannelEnabled(1, false);
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return far()->getPreloadBuffer().getNumSamples() == 0; }, 5000));
    EXPECT_TRUE(far()->isPurged());
    // The switch reaches the second sound as well, while its close mic keeps its preload.
    EXPECT_TRUE(sampler->getSounds()[1]->isChannelPurged(1));
    EXPECT_GT(sampler->getSounds()[1]->getReferenceToSound(0)->getPreloadBuffer().getNumSamples(), 0);

    sampler->setChannelEnabled(1, true);
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return far()->getPreloadBuffer().getNumSamples() > 0; }, 5000));
    EXPECT_FALSE(far()->isPurged());

    auto lists = sampler->getSampleMap()->collectMicFiles();
    // The outer index is the mic position and the inner one the sample, so lists[0][1] is the
    // close mic of the second sample.
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0][1].getFileName(), "close1.wav");
    EXPECT_EQ(lists[1][0].getFileName(), "far0.wav");

    // The sounds are already loaded, so the throw below shows that collecting looks at the disk
    // and not at what is in memory.
    files.dir.getChildFile("far1.wav").deleteFile();

    try
    {
        // The result is dropped, as only the throw counts. The exception is a juce::String, which
        // a handler for std::exception would not catch.
        sampler->getSampleMap()->collectMicFiles();
        ADD_FAILURE() << "a missing file throws";
    }
    catch (const juce::String& text)
    {
        EXPECT_EQ(text, "Missing files:\n" + files.dir.getChildFile("far1.wav").getFullPathName() +
                            "\nThis message was also copied to the clipboard");
    }

    // saving as monolith writes nothing and keeps the id as the reference
    EXPECT_FALSE(sampler->getSampleMap()->saveAsMonolith());
    EXPECT_EQ(sampler->getSampleMap()->getValueTree().getProperty("MonolithReference").toString(), "Strings/Legato");
    EXPECT_FALSE(sampler->getSampleMap()->getReference().isValid());
}

} // namespace
} // namespace runa

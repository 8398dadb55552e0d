/*
 * Puts a settings file on disk, good, damaged or absent, and checks what the settings manager
 * makes of it and what it writes back. The usual cycle is that the fixture starts a controller,
 * two restore passes carry the file's attributes into it and its parts, and destroying it saves
 * the settings. Since destruction writes, the old controller has to be gone before a test puts its
 * own text in the file. The tests at the end use a bare manager and follow a change of the scale
 * factor to its listeners, either at once or through the message loop.
 */
#include "resources/settings/GlobalSettingManager.h"

#include "core/events/MidiChannelFilter.h"
#include "frontend/SampleManager.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "resources/files/FrontendHandler.h"
#include "resources/files/PoolReference.h"
#include "resources/pools/PoolCollection.h"
#include "resources/pools/SharedPoolBase.h"
#include "tests/core/threads/MessageLoopHelpers.h"
#include "tests/modules/synth/TestMasterChain.h"
#include "tests/modules/synth/TestSynths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace runa
{
namespace
{

/** The settings manager and the controller as one object, the settings base
    first, as in the plug-in processor. */
class SettingsController : public GlobalSettingManager, public test::MasterChainController
{
};

/** A settings document nested depth elements deep below its root. */
juce::String nestedSettings(int depth)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GLOBAL_SETTINGS>" +
           juce::String::repeatedString("<a>", depth) + juce::String::repeatedString("</a>", depth) +
           "</GLOBAL_SETTINGS>";
}

// Holds at most one controller at a time and clears the settings file before and after each test,
// so that no test reads what another one saved.
class GlobalSettingManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { settingsFile().deleteFile(); }

    void TearDown() override
    {
        // The controller goes first because its destruction saves the settings. Deleting the file
        // before that would leave a new one behind for the next test.
        controller = nullptr;
        settingsFile().deleteFile();
    }

    static juce::File settingsFile() { return GlobalSettingManager::getGlobalSettingsFile(); }

    // A failed assertion returns from this helper alone. The test is marked as failed but carries
    // on with whatever file is there.
    static void writeFile(const juce::String& text) { ASSERT_TRUE(settingsFile().replaceWithText(text)); }

    /** A fresh controller that has run both restore passes. */
    SettingsController& startController()
    {
        // The old controller is destroyed before the new one is built, so its save is finished by
        // the time the restore reads the file. It also means that a test with a controller still
        // alive must call shutDown() before writeFile(), or this save replaces the text it has
        // just written.
        controller = nullptr;
        controller = std::make_unique<SettingsController>();
        // The pass with false comes first and restores without checking samples; the pass with
        // true adds that check. SampleCheckBelongsToTheSecondPass pins down the difference.
        GlobalSettingManager::restoreGlobalSettings(controller.get(), false);
        GlobalSettingManager::restoreGlobalSettings(controller.get(), true);
        return *controller;
    }

    /** Destroys the controller, which writes the file. */
    void shutDown() { controller = nullptr; }

    static void expectDefaults(const SettingsController& s)
    {
        // These values are what a missing, empty or refused file has to give. The floats are
        // compared exactly, so a default that picked up a rounding error would fail.
        EXPECT_EQ(s.diskMode, 0);
        EXPECT_EQ(s.getGlobalScaleFactor(), 1.0f);
        EXPECT_EQ(s.voiceAmountMultiplier, 2);
        EXPECT_EQ(s.getChannelData(), 1);
        EXPECT_FALSE(s.useOpenGL);
        EXPECT_EQ(s.globalBPM.load(), -1.0);
    }

    // The reference from startController() points into this object and is dead after shutDown() or
    // another start.
    std::unique_ptr<SettingsController> controller;
};

// A missing file is the normal state of a first start, not an error: no report and no overlay,
// unlike the empty or damaged files further down.
TEST_F(GlobalSettingManagerTest, FirstRunWithoutFileKeepsTheDefaultsSilently)
{
    auto& s = startController();

    expectDefaults(s);
    EXPECT_TRUE(s.getSettingsFileError().isEmpty());
    EXPECT_TRUE(s.getChain().getChannelFilter().isAllChannels());
    EXPECT_FALSE(s.hasOverlayMessage());
    EXPECT_EQ(s.getVoiceAmountMultiplier(), 0.5f) << "the default multiplier 2 halves the voice limits";
    // a first start must not stay suspended: the second pass checks the samples
    EXPECT_TRUE(s.getSampleManager().getProjectHandler().areAllSamplesFound());
}

TEST_F(GlobalSettingManagerTest, FileIsWrittenAtShutdownInItsFormatAndReadBack)
{
    {
        // The reference dies with the controller in shutDown(). The block ends there as well, so
        // it can't be used by mistake later on.
        auto& s = startController();
        s.setDiskMode(1);
        s.setGlobalScaleFactor(0.85, juce::dontSendNotification);
        s.setVoiceAmountMultiplier(4);
        s.setChannelData(6);
        s.setAllSamplesFound(true);
        s.useOpenGL = true;
        // Set only to show that it gets lost: it has no attribute in the file, and the new
        // controller below is back at -1.0.
        s.globalBPM = 133.0;
        shutDown();
    }

    const auto text = settingsFile().loadFileAsString();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << text;
    EXPECT_FALSE(text.contains("DOCTYPE"));
    // Lines end in a plain line feed on any platform, since the manager decides on a rewrite by
    // comparing text.
    EXPECT_FALSE(text.contains("\r"));
    // The setting is read back as a float, and 0.85f widened to double is about 0.85000002. The
    // file must hold the short form and not those extra digits.
    EXPECT_TRUE(text.contains("SCALE_FACTOR=\"0.85\"")) << text;
    EXPECT_TRUE(text.contains("SAMPLES_FOUND=\"1\"")) << text;
    // six attributes do not fit into 60 characters: the element wraps
    EXPECT_GT(text.fromFirstOccurrenceOf("<GLOBAL_SETTINGS", true, false).trim().indexOfChar('\n'), 0) << text;

    auto xml = juce::parseXML(settingsFile());
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("GLOBAL_SETTINGS"));
    EXPECT_EQ(xml->getNumChildElements(), 0);

    // The order is part of the format. Attributes are compared by index, so a setting that moves,
    // or a new one among them, fails here even if it reads back correctly.
    const char* order[] = {"DISK_MODE",     "SCALE_FACTOR",  "VOICE_AMOUNT_MULTIPLIER",
                           "MIDI_CHANNELS", "SAMPLES_FOUND", "OPEN_GL"};
    // Stops the test on a wrong count, so the loop doesn't ask for attributes that aren't there.
    ASSERT_EQ(xml->getNumAttributes(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(xml->getAttributeName(i), order[i]);

    auto& s = startController();
    EXPECT_EQ(s.diskMode, 1);
    EXPECT_EQ(s.getGlobalScaleFactor(), 0.85f);
    EXPECT_EQ(s.voiceAmountMultiplier, 4);
    // The stored multiplier is a divisor and this getter returns the resulting factor: 4 gives 1/4
    // = 0.25, as the default 2 gives 0.5.
    EXPECT_EQ(s.getVoiceAmountMultiplier(), 0.25f);
    EXPECT_EQ(s.getChannelData(), 6);
    EXPECT_TRUE(s.useOpenGL);
    EXPECT_EQ(s.globalBPM.load(), -1.0) << "the tempo override is never stored";
    EXPECT_TRUE(s.getSettingsFileError().isEmpty());
}

// A rewrite is detected by dating the file far back: if the date survives the shutdown, nothing
// was written. Each case first lets the manager write a file of its own, so the starting text is
// in its exact layout.
TEST_F(GlobalSettingManagerTest, ShutdownRewritesTheFileOnlyWhenItsTextWouldChange)
{
    struct Case
    {
        const char* name;
        bool changeScale;  // a setting differs from the file's
        bool reformatFile; // same values, other layout
        bool expectRewrite;
    };

    const Case cases[] = {{"unchanged", false, false, false},
                          {"a setting changed", true, false, true},
                          {"same values in another layout", false, true, true}};

    // Months count from 0 in juce::Time, so this is 1 January 2001. It is far enough back that a
    // coarse file clock can't mistake a new write for it.
    const auto old = juce::Time(2001, 0, 1, 0, 0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        settingsFile().deleteFile();
        startController();
        shutDown();
        const auto written = settingsFile().loadFileAsString();
        ASSERT_TRUE(written.contains("GLOBAL_SETTINGS"));

        // Two spaces after each line break change the text but not one value, which separates a
        // comparison of text from a comparison of settings.
        if (c.reformatFile)
            writeFile(written.replace("\n", "\n  "));

        // Has to follow the reformatting, because that write gives the file a new date.
        ASSERT_TRUE(settingsFile().setLastModificationTime(old));
        auto& s = startController();

        if (c.changeScale)
            s.setGlobalScaleFactor(1.5, juce::dontSendNotification);

        shutDown();
        EXPECT_EQ(settingsFile().getLastModificationTime() != old, c.expectRewrite);
        EXPECT_EQ(settingsFile().loadFileAsString().contains("SCALE_FACTOR=\"1.5\""), c.changeScale);

        if (c.reformatFile)
        {
            // The rewrite has to bring back the manager's own layout exactly. With any difference
            // left, each later shutdown would write the file again.
            EXPECT_EQ(settingsFile().loadFileAsString(), written);
        }
    }
}

// A whole number must be stored as "2.0" and not "2". The reader takes both, as a case with
// SCALE_FACTOR="2" shows further down.
TEST_F(GlobalSettingManagerTest, IntegralScaleFactorKeepsOneDecimal)
{
    {
        auto& s = startController();
        s.setGlobalScaleFactor(2.0, juce::dontSendNotification);
        shutDown();
    }

    EXPECT_TRUE(settingsFile().loadFileAsString().contains("SCALE_FACTOR=\"2.0\""));
}

TEST_F(GlobalSettingManagerTest, SavingCreatesAMissingFolderAndIgnoresAFailedWrite)
{
    const auto folder = GlobalSettingManager::getSettingDirectory();

    // only ever below the test process's own home folder
    if (!folder.isAChildOf(juce::File::getSpecialLocation(juce::File::userHomeDirectory)) ||
        !folder.getFullPathName().startsWith("/tmp/"))
        GTEST_SKIP() << "the app-data folder is not below a test home folder";

    // Deletes the whole settings folder with its contents, which is why the test is skipped above
    // unless the folder is below both the home folder and /tmp/.
    ASSERT_TRUE(folder.deleteRecursively());
    {
        // A manager built and destroyed on the spot, with no controller and no restore. Its save
        // alone has to create the folder and the file.
        GlobalSettingManager m;
    }
    EXPECT_TRUE(settingsFile().existsAsFile());

    // a folder in the file's place makes the write fail
    ASSERT_TRUE(settingsFile().deleteFile());
    // The child keeps the folder from being empty, so it can be neither deleted as a file nor
    // replaced by one. create() makes the missing parent folder, which takes the settings file's
    // name.
    ASSERT_TRUE(settingsFile().getChildFile("blocker").create().wasOk());
    {
        auto& s = startController();
        expectDefaults(s);
        shutDown();
    }
    // The blocked save must leave the folder as it was and must not throw or stop the shutdown.
    EXPECT_TRUE(settingsFile().isDirectory());
    // TearDown() calls deleteFile(), which can't remove a folder that has something in it, so the
    // blocker is cleared here.
    ASSERT_TRUE(settingsFile().deleteRecursively());
}

TEST_F(GlobalSettingManagerTest, ChannelMaskGoesToTheMasterChainFilter)
{
    writeFile("<GLOBAL_SETTINGS MIDI_CHANNELS=\"6\"/>");
    auto& s = startController();

    // The mask 6 is binary 110. Bit 0, the flag for all channels, is clear; bits 1 and 2 enable
    // channels 0 and 1; bit 3 is clear, so channel 2 is off. The default mask 1 has just the flag
    // set.
    const auto& filter = s.getChain().getChannelFilter();
    EXPECT_EQ(filter.exportData(), 6);
    EXPECT_FALSE(filter.isAllChannels());
    EXPECT_TRUE(filter.isChannelEnabled(0));
    EXPECT_TRUE(filter.isChannelEnabled(1));
    EXPECT_FALSE(filter.isChannelEnabled(2));
}

// A file the reader refuses gives the defaults, is reported with its cause
// and kept beside the new one under the name the report gives.
TEST_F(GlobalSettingManagerTest, AnUnreadableFileGivesDefaultsIsReportedOnceAndKeptAside)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock content;
        // Compared as the beginning of the cause, so a case may leave out the line number that
        // follows.
        const char* cause;
    };

    // Kept as an array and measured with sizeof, because strlen() in block() would stop at the
    // zero byte at its start.
    const char garbage[] = {'\x00', '\xff', '\x13', '<', '\xfe', '>'};
    // a quote that opens no value, then nesting deep enough to overflow the parser's stack
    const auto deep = "<GLOBAL_SETTINGS><a'" + juce::String::repeatedString("<a>", 100000);
    // MemoryBlock copies the bytes, so the temporary string made by nestedSettings(300) may go
    // once the table is built.
    const auto block = [](const char* text) { return juce::MemoryBlock(text, std::strlen(text)); };

    const Case cases[] = {
        {"empty", {}, "the file is empty"},
        {"plain text", block("not xml at all"), "the document is incomplete"},
        {"cut off mid-element", block("<GLOBAL_SETTINGS DISK_MODE=\"1\""), "the document is incomplete"},
        {"unclosed", block("<GLOBAL_SETTINGS DISK_MODE=\"1\">"), "unmatched tags"},
        {"binary", juce::MemoryBlock(garbage, sizeof(garbage)), "the document is not valid UTF-8 text"},
        // a broken multi-byte character right before the end of the text
        {"broken UTF-8", block("<GLOBAL_SETTINGS OPEN_GL=\"true\xff/>"), "the document is not valid UTF-8 text"},
        {"a stray quote before deep nesting", juce::MemoryBlock(deep.toRawUTF8(), deep.getNumBytesAsUTF8()),
         "the document is nested more than 256 elements deep (line 1)"},
        {"nested too deep", block(nestedSettings(300).toRawUTF8()),
         "the document is nested more than 256 elements deep (line 2)"},
        {"an unknown entity", block("<GLOBAL_SETTINGS\n  DISK_MODE=\"&nbsp;1\"/>"),
         "the document refers to the unknown entity \"&nbsp;\" (line 2)"},
    };

    const auto kept = settingsFile().getSiblingFile("GeneralSettings.xml.unreadable");

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A copy left by the previous case would push this one to a numbered name, and the
        // comparison below would read the wrong bytes.
        kept.deleteFile();
        // (replaceWithData deletes the file for no data)
        ASSERT_TRUE(c.content.isEmpty() ? settingsFile().create().wasOk()
                                        : settingsFile().replaceWithData(c.content.getData(), c.content.getSize()));
        ASSERT_TRUE(settingsFile().existsAsFile());

        auto& s = startController();
        expectDefaults(s);
        const auto told = s.getSettingsFileError();
        // The report gives the full path first and then the cause in brackets. The text is printed
        // on failure, since the cause is what usually differs.
        EXPECT_TRUE(told.startsWith(settingsFile().getFullPathName() + " could not be read (" + c.cause)) << told;

        shutDown();

        // Parsed with JUCE's own reader, so the new file is checked apart from the manager's
        // reading code.
        auto xml = juce::parseXML(settingsFile());
        ASSERT_NE(xml, nullptr) << "the file is rewritten with the defaults";
        EXPECT_EQ(xml->getIntAttribute("VOICE_AMOUNT_MULTIPLIER"), 2);

        // what was in it is kept (an empty file held nothing)
        if (c.content.isEmpty())
        {
            EXPECT_FALSE(kept.exists());
            continue;
        }

        EXPECT_TRUE(told.endsWith("the default settings are used and it is kept as "
                                  "GeneralSettings.xml.unreadable beside the new one."))
            << told;
        // Compared as raw bytes. Loading the copy as text could hide a change in the cases that
        // aren't valid UTF-8.
        juce::MemoryBlock keptBytes;
        ASSERT_TRUE(kept.loadFileAsData(keptBytes));
        EXPECT_TRUE(keptBytes == c.content);
    }

    // a second refused file does not take the place of the first
    ASSERT_TRUE(settingsFile().replaceWithText("<GLOBAL_SETTINGS"));
    // The copy of the last case still exists, as copies are deleted only at the head of each pass.
    // This refused file therefore has to take the name with (2), and the first copy must stay.
    startController();
    shutDown();
    EXPECT_TRUE(kept.existsAsFile());
    EXPECT_EQ(kept.getSiblingFile("GeneralSettings.xml(2).unreadable").loadFileAsString(), "<GLOBAL_SETTINGS");
    // TearDown() knows only the settings file, so both copies are removed here. The numbered one
    // goes first because its name is derived from the other.
    kept.getSiblingFile("GeneralSettings.xml(2).unreadable").deleteFile();
    kept.deleteFile();
}

TEST_F(GlobalSettingManagerTest, AttributesAreReadWhateverTheRootAndUnusableValuesFallBack)
{
    struct Case
    {
        const char* xml;
        int diskMode;
        float scale;
        int multiplier;
        int channels;
        bool openGL;
        // Otherwise the name of the attribute that the report must mention.
        const char* problem; // empty when the file is fine
    };

    // A bad value costs only its own setting: with DISK_MODE 7 and SCALE_FACTOR 1.25 the mode
    // falls back to 0 and the scale stays. The largest channel mask is 131071, or 2^17 - 1: the
    // flag for all channels plus 16 channel bits. 131072 is the first one refused. 1e400 is beyond
    // the range of a double, and the long channel number doesn't fit into 32 bits.
    const Case cases[] = {
        {"<OTHER DISK_MODE=\"1\" SCALE_FACTOR=\"1.5\" VOICE_AMOUNT_MULTIPLIER=\"8\" MIDI_CHANNELS=\"3\" "
         "SAMPLES_FOUND=\"1\" OPEN_GL=\"1\"/>",
         1, 1.5f, 8, 3, true, ""},
        {"<GLOBAL_SETTINGS/>", 0, 1.0f, 2, 1, false, ""},
        {"<GLOBAL_SETTINGS SCALE_FACTOR=\"0.25\" MIDI_CHANNELS=\"131071\" OPEN_GL=\"yes\"/>", 0, 0.25f, 2, 131071, true,
         ""},
        {"<GLOBAL_SETTINGS SCALE_FACTOR=\"2\" MIDI_CHANNELS=\"0\" VOICE_AMOUNT_MULTIPLIER=\"1\"/>", 0, 2.0f, 1, 0,
         false, ""},
        {"<GLOBAL_SETTINGS DISK_MODE=\"7\" SCALE_FACTOR=\"1.25\"/>", 0, 1.25f, 2, 1, false, "DISK_MODE"},
        {"<GLOBAL_SETTINGS DISK_MODE=\"fast\"/>", 0, 1.0f, 2, 1, false, "DISK_MODE"},
        {"<GLOBAL_SETTINGS SCALE_FACTOR=\"0\"/>", 0, 1.0f, 2, 1, false, "SCALE_FACTOR"},
        {"<GLOBAL_SETTINGS SCALE_FACTOR=\"-1.5\"/>", 0, 1.0f, 2, 1, false, "SCALE_FACTOR"},
        {"<GLOBAL_SETTINGS SCALE_FACTOR=\"40\"/>", 0, 1.0f, 2, 1, false, "SCALE_FACTOR"},
        {"<GLOBAL_SETTINGS SCALE_FACTOR=\"1e400\"/>", 0, 1.0f, 2, 1, false, "SCALE_FACTOR"},
        {"<GLOBAL_SETTINGS SCALE_FACTOR=\"nan\"/>", 0, 1.0f, 2, 1, false, "SCALE_FACTOR"},
        // a multiplier outside 1, 2, 4 and 8 is kept: it leaves the voice limits alone
        {"<GLOBAL_SETTINGS VOICE_AMOUNT_MULTIPLIER=\"3\"/>", 0, 1.0f, 3, 1, false, ""},
        {"<GLOBAL_SETTINGS VOICE_AMOUNT_MULTIPLIER=\"0\"/>", 0, 1.0f, 0, 1, false, ""},
        {"<GLOBAL_SETTINGS VOICE_AMOUNT_MULTIPLIER=\"many\"/>", 0, 1.0f, 2, 1, false, "VOICE_AMOUNT_MULTIPLIER"},
        {"<GLOBAL_SETTINGS MIDI_CHANNELS=\"-1\"/>", 0, 1.0f, 2, 1, false, "MIDI_CHANNELS"},
        {"<GLOBAL_SETTINGS MIDI_CHANNELS=\"131072\"/>", 0, 1.0f, 2, 1, false, "MIDI_CHANNELS"},
        {"<GLOBAL_SETTINGS MIDI_CHANNELS=\"99999999999999\"/>", 0, 1.0f, 2, 1, false, "MIDI_CHANNELS"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.xml);
        writeFile(c.xml);

        auto& s = startController();
        EXPECT_EQ(s.diskMode, c.diskMode);
        EXPECT_EQ(s.getGlobalScaleFactor(), c.scale);
        EXPECT_EQ(s.voiceAmountMultiplier, c.multiplier);
        // This getter returns the number as stored, unlike getVoiceAmountMultiplier(), which
        // returns the factor worked out from it. A stored 3 or 0 must come back unchanged.
        EXPECT_EQ(s.getVoiceAmountSetting(), c.multiplier);
        EXPECT_EQ(s.getChannelData(), c.channels);
        EXPECT_EQ(s.getChain().getChannelFilter().exportData(), c.channels);
        EXPECT_EQ(s.useOpenGL, c.openGL);

        if (juce::String(c.problem).isEmpty())
            EXPECT_TRUE(s.getSettingsFileError().isEmpty()) << s.getSettingsFileError();
        else
            EXPECT_TRUE(s.getSettingsFileError().contains(c.problem)) << s.getSettingsFileError();

        // Without this, the next startController() would destroy this controller after the next
        // case has written its text, and the save would replace it.
        shutDown();
    }
}

TEST_F(GlobalSettingManagerTest, SampleCheckBelongsToTheSecondPass)
{
    struct Case
    {
        const char* file; // null: no file
        // False throughout, even where the file says 1: the first pass doesn't take the stored
        // answer as the result of a check.
        bool foundAfterFirstPass;
        bool foundAfterSecondPass;
    };

    // Nothing is missing in a controller without sample maps, so a check that
    // runs always finds everything.
    const Case cases[] = {
        {nullptr, false, true},
        {"<GLOBAL_SETTINGS SAMPLES_FOUND=\"1\"/>", false, true},
        {"<GLOBAL_SETTINGS SAMPLES_FOUND=\"0\"/>", false, true},
        {"<GLOBAL_SETTINGS", false, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file != nullptr ? c.file : "no file");
        settingsFile().deleteFile();

        if (c.file != nullptr)
            writeFile(c.file);

        // Built by hand because startController() runs both passes, and the state between them is
        // what counts here. It saves at the end of the loop body; the next pass deletes that file
        // before writing its own.
        SettingsController s;
        auto& handler = s.getSampleManager().getProjectHandler();

        GlobalSettingManager::restoreGlobalSettings(&s, false);
        EXPECT_EQ(handler.areAllSamplesFound(), c.foundAfterFirstPass);

        GlobalSettingManager::restoreGlobalSettings(&s, true);
        EXPECT_EQ(handler.areAllSamplesFound(), c.foundAfterSecondPass);
    }
}

// Samples stored as not found get the full check: a missing one shows the
// overlay, which never replaces a critical message.
TEST_F(GlobalSettingManagerTest, MissingSampleOnRestoreShowsTheOverlay)
{
    const auto root = FrontendHandler::getAppDataDirectory();
    const auto store = root.getChildFile("Store");
    const auto map = root.getChildFile("broken.xml");
    FrontendHandler::setGlobalSampleFolder(store);
    // The sample b.wav is never created. {PROJECT_FOLDER} stands for the sample folder set above,
    // so the message has to name b.wav inside Store.
    ASSERT_TRUE(map.replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<samplemap ID=\"broken\">"
                                    "<sample FileName=\"{PROJECT_FOLDER}b.wav\"/></samplemap>"));

    for (const bool criticalShowing : {false, true})
    {
        SCOPED_TRACE(criticalShowing ? "critical message showing" : "no message");
        writeFile("<GLOBAL_SETTINGS SAMPLES_FOUND=\"0\"/>");

        SettingsController s;
        auto& handler = s.getSampleManager().getProjectHandler();
        ASSERT_NE(handler.getPoolCollection(), nullptr);
        // The map has to be loaded before the restore, as a controller without sample maps has
        // nothing to miss.
        const auto item = handler.getPoolCollection()->getSampleMapPool().loadFromReference(
            PoolReference(&s, map.getFullPathName(), FileHandlerBase::SampleMaps), CacheStrong);
        ASSERT_TRUE(item.isValid());

        if (criticalShowing)
            s.sendOverlayMessage("broken");

        // The second pass alone is enough, since it is the one with the sample check.
        GlobalSettingManager::restoreGlobalSettings(&s, true);
        // The samples count as missing in both cases; the critical message only decides which
        // overlay is seen.
        EXPECT_FALSE(handler.areAllSamplesFound());

        if (criticalShowing)
        {
            EXPECT_EQ(s.getCurrentOverlayState(),
                      static_cast<int>(OverlayMessageBroadcaster::CriticalCustomErrorMessage));
        }
        else
        {
            EXPECT_EQ(s.getCurrentOverlayState(), static_cast<int>(OverlayMessageBroadcaster::SamplesNotFound));
            EXPECT_EQ(s.getCurrentOverlayMessage(),
                      "The sample " + store.getChildFile("b.wav").getFullPathName() + " was not found.");
        }
    }

    // These lie outside what TearDown() deletes, so they would remain for other tests.
    map.deleteFile();
    FrontendHandler::getSampleLinkFile().deleteFile();
}

TEST_F(GlobalSettingManagerTest, DiskModeReachesTheSampleManager)
{
    writeFile("<GLOBAL_SETTINGS DISK_MODE=\"1\"/>");
    auto& s = startController();
    EXPECT_TRUE(s.getSampleManager().isUsingDiskMode());

    // A change at run time takes the same way as the restored value: both the stored number and
    // the sample manager must follow.
    s.setDiskMode(0);
    EXPECT_EQ(s.diskMode, 0);
    EXPECT_FALSE(s.getSampleManager().isUsingDiskMode());
}

TEST_F(GlobalSettingManagerTest, StoredVoiceMultiplierScalesVoiceLimitsButNotBelowEight)
{
    writeFile("<GLOBAL_SETTINGS VOICE_AMOUNT_MULTIPLIER=\"4\"/>");
    auto& s = startController();

    // A local that is destroyed before TearDown() deletes the controller it was given.
    test::TestSynth synth(&s, "Voices", 4, false);

    // With multiplier 4 the factor is 0.25: 16 voices would become 4 and are raised to the floor
    // of 8, while 64 become 16, above the floor.
    synth.setVoiceLimit(16);
    EXPECT_EQ(synth.getEffectiveVoiceLimit(), 8);

    synth.setVoiceLimit(64);
    EXPECT_EQ(synth.getEffectiveVoiceLimit(), 16);

    s.setVoiceAmountMultiplier(1);
    // The limit is set again after each change of the multiplier, so the test says nothing about
    // limits that were set before it.
    synth.setVoiceLimit(64);
    EXPECT_EQ(synth.getEffectiveVoiceLimit(), 64);

    s.setVoiceAmountMultiplier(3);
    synth.setVoiceLimit(64);
    EXPECT_EQ(synth.getEffectiveVoiceLimit(), 64) << "other multipliers leave the limits alone";
}

TEST_F(GlobalSettingManagerTest, RestoreNeedsAControllerThatIsASettingsManager)
{
    writeFile("<GLOBAL_SETTINGS DISK_MODE=\"1\"/>");

    // A controller without the settings base, so there is nowhere to put the values. This and the
    // null pointer must both be passed over without a crash, and the channel filter must stay at
    // its default.
    test::MasterChainController plain;
    GlobalSettingManager::restoreGlobalSettings(&plain, true);
    GlobalSettingManager::restoreGlobalSettings(nullptr, true);

    EXPECT_TRUE(plain.getChain().getChannelFilter().isAllChannels());
}

//==============================================================================
class CountingScaleListener : public GlobalSettingManager::ScaleFactorListener
{
public:
    void scaleFactorChanged(float newScaleFactor) override
    {
        // A count and not a flag, so a listener that is called twice for one change is noticed.
        ++numCalls;
        lastValue = newScaleFactor;
    }

    int numCalls = 0;
    float lastValue = 0.0f;
};

// Uses a manager on its own, with no controller and no restore, so the scale factor begins at its
// default whatever file is on disk.
class ScaleFactorTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Same order as in the other fixture: the manager saves while it is destroyed, so the file
        // is deleted afterwards.
        manager = nullptr;
        GlobalSettingManager::getGlobalSettingsFile().deleteFile();
    }

    std::unique_ptr<GlobalSettingManager> manager = std::make_unique<GlobalSettingManager>();
};

TEST_F(ScaleFactorTest, SynchronousChangesReachListenersOnceAndDuplicatesAreIgnored)
{
    CountingScaleListener a, b;
    manager->addScaleFactorListener(&a);
    // Registering a second time must have no effect, which the count of 2 and the single call to a
    // both show.
    manager->addScaleFactorListener(&a);
    manager->addScaleFactorListener(&b);
    EXPECT_EQ(manager->getNumScaleFactorListeners(), 2);

    manager->setGlobalScaleFactor(1.5, juce::sendNotificationSync);
    // The same value again is no change, so the counts stay at 1.
    manager->setGlobalScaleFactor(1.5, juce::sendNotificationSync);
    EXPECT_EQ(a.numCalls, 1);
    EXPECT_EQ(b.numCalls, 1);
    EXPECT_EQ(a.lastValue, 1.5f);

    manager->setGlobalScaleFactor(0.75, juce::dontSendNotification);
    EXPECT_EQ(a.numCalls, 1);
    EXPECT_EQ(manager->getGlobalScaleFactor(), 0.75f);

    manager->removeScaleFactorListener(&a);
    // A real change, from the silent 0.75 to 1.0. b gets its second call, while a, now removed,
    // stays at one.
    manager->setGlobalScaleFactor(1.0, juce::sendNotificationSync);
    EXPECT_EQ(a.numCalls, 1);
    EXPECT_EQ(b.numCalls, 2);
}

TEST_F(ScaleFactorTest, ListenerDestroyedInsideTheWalkIsSkipped)
{
    CountingScaleListener survivor;
    auto doomed = std::make_unique<CountingScaleListener>();

    // Destroys another listener from within its own callback, by clearing the owning pointer.
    struct Killer : GlobalSettingManager::ScaleFactorListener
    {
        std::unique_ptr<CountingScaleListener>* target = nullptr;
        void scaleFactorChanged(float) override { *target = nullptr; }
    } killer;
    killer.target = &doomed;

    manager->addScaleFactorListener(&killer);
    // Registered between the other two, so a walk in this order reaches it just after its
    // destruction. A plain list of pointers would then call a dead object, whereas here survivor
    // must still get its one call.
    manager->addScaleFactorListener(doomed.get());
    manager->addScaleFactorListener(&survivor);

    manager->setGlobalScaleFactor(1.25, juce::sendNotificationSync);
    EXPECT_EQ(survivor.numCalls, 1);
}

TEST_F(ScaleFactorTest, AsynchronousChangesArriveOnTheMessageThread)
{
    CountingScaleListener l;
    auto gone = std::make_unique<CountingScaleListener>();
    manager->addScaleFactorListener(&l);
    manager->addScaleFactorListener(gone.get());

    manager->setGlobalScaleFactor(1.5, juce::sendNotificationAsync);
    // Destroyed with the change still waiting, so the later delivery has to notice that this
    // listener is gone.
    gone = nullptr;
    // The loop hasn't run yet. A call by now would mean that the change was delivered at once.
    EXPECT_EQ(l.numCalls, 0);

    EXPECT_TRUE(test::runMessageLoopUntil([&] { return l.numCalls == 1; }));
    EXPECT_EQ(l.lastValue, 1.5f);

    // Only the arrival is checked for this kind of notification, not that it waits for the loop.
    manager->setGlobalScaleFactor(0.5, juce::sendNotification);
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return l.numCalls == 2; }));
}

TEST_F(ScaleFactorTest, ChangeForADestroyedManagerIsDropped)
{
    CountingScaleListener l;
    manager->addScaleFactorListener(&l);
    manager->setGlobalScaleFactor(1.5, juce::sendNotificationAsync);
    // The change is still in the queue here, so its message must not rely on the manager being
    // alive when it runs.
    manager = nullptr;

    // There is no event to wait for when nothing should happen, so the loop runs for a fixed time
    // and the count is checked afterwards.
    test::runMessageLoopFor(50);
    EXPECT_EQ(l.numCalls, 0);
}

} // namespace
} // namespace runa

/*
 * Checks how AudioProcessorDriver opens, changes, stores and restores a device setup, using fake
 * device types and a settings file on disk. A stored setup is read by getSettings and handed as
 * XML to initialiseAudioDriver, which opens it or falls back to the defaults and keeps the reason
 * for getDeviceProblem. The file is compared after stopProcessor, because a run can still write
 * while it ends. A restart is therefore stop, read, start and initialise, in that order. Other
 * tests run the driver without a device manager, feed an effect its input, or read the debug log
 * of a driver that is also the controller.
 */
#include "resources/settings/AudioProcessorDriver.h"

#include "core/logging/DebugLogger.h"
#include "tests/TemporaryFolder.h"
#include "tests/modules/synth/TestMasterChain.h"
#include "tests/resources/settings/FakeAudioDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace runa
{
namespace
{

using test::DriverProcessorWith;

/** Two output devices, "Fake Out A" (the default) and "Fake Out B"; with
    devicesFail neither opens. */
std::unique_ptr<test::FakeAudioDeviceType> makeFakeAudioType(bool devicesFail = false)
{
    // The order matters: the device listed first is the one the tests expect as the default. Rates
    // and buffer sizes are left as the fake type sets them; the tests below open it at 44100 Hz
    // with 512 samples.
    const juce::StringArray stereo{"Left", "Right"};
    return std::make_unique<test::FakeAudioDeviceType>(
        "Fake Audio", std::vector<test::FakeAudioDeviceType::Device>{{"Fake Out A", stereo}, {"Fake Out B", stereo}},
        devicesFail);
}

/** A stored device setup naming a driver and an output device. */
juce::XmlElement storedSetup(const char* type, const char* output)
{
    // The root tag is the one the driver accepts, and the attribute names are those JUCE's
    // AudioDeviceManager uses. Rate, buffer size and input are left out, so the driver has to fill
    // them in.
    juce::XmlElement xml("DEVICESETUP");
    xml.setAttribute("deviceType", type);
    xml.setAttribute("audioOutputDeviceName", output);
    return xml;
}

using DriverProcessor = DriverProcessorWith<>;

//==============================================================================
class PluginDriverTest : public ::testing::Test
{
protected:
    void SetUp() override { test::removeDriverSettingsFiles(); }
    void TearDown() override { test::removeDriverSettingsFiles(); }
};

TEST_F(PluginDriverTest, WithoutDeviceManagerEveryDeviceOperationDoesNothing)
{
    {
        // Neither a manager nor a player. Each call below has to cope with that, with a setup as
        // well as without one.
        DriverProcessor p(nullptr, nullptr);

        p.initialiseAudioDriver(nullptr);
        juce::XmlElement setup("DEVICESETUP");
        p.initialiseAudioDriver(&setup);
        p.setCurrentSampleRate(48000.0);
        p.setCurrentBlockSize(256);
        p.setAudioDevice("Fake Out B");
        p.setAudioDeviceType("Fake Audio");
        p.toggleMidiInput("Some Input", true);
        p.resetToDefault();
        p.restoreSettings(nullptr);
        p.updateMidiToggleList(nullptr, nullptr);
        p.saveDeviceSettingsAsXml();

        // Without a device the getters answer with zero values, so callers need no separate check
        // for a missing manager.
        EXPECT_EQ(p.getCurrentSampleRate(), 0.0);
        EXPECT_EQ(p.getCurrentBlockSize(), 0);
        EXPECT_TRUE(p.getMidiInputState().isZero());
        EXPECT_EQ(p.numPrepares, 0);
        EXPECT_FALSE(AudioProcessorDriver::getDeviceSettingsFile().exists());
    }

    // Looked at again once the driver is gone, so that a device file written by its destructor
    // would show up too.
    EXPECT_FALSE(AudioProcessorDriver::getDeviceSettingsFile().exists()) << "no device file inside a host";
    EXPECT_TRUE(GlobalSettingManager::getGlobalSettingsFile().existsAsFile()) << "the general settings still go";
}

TEST_F(PluginDriverTest, DeviceSettingsFileIsReadOnlyWhenItIsXml)
{
    EXPECT_EQ(AudioProcessorDriver::getSettings(), nullptr);

    // The closing of the tag is missing, so the document cannot be parsed and counts as no
    // settings, just like the absent file above.
    ASSERT_TRUE(AudioProcessorDriver::getDeviceSettingsFile().replaceWithText("<DEVICESETUP deviceType=\"X\""));
    EXPECT_EQ(AudioProcessorDriver::getSettings(), nullptr);

    ASSERT_TRUE(AudioProcessorDriver::getDeviceSettingsFile().replaceWithText("<DEVICESETUP deviceType=\"X\"/>"));
    auto xml = AudioProcessorDriver::getSettings();
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getStringAttribute("deviceType"), "X");
}

// A settings file that is there but cannot be used is named with the reason;
// a missing one is no problem.
TEST_F(PluginDriverTest, AnUnusableDeviceSettingsFileIsNamedWithItsReason)
{
    struct Case
    {
        const char* content; // null: no file
        const char* problem; // empty: none
    };

    // One path serves all rows; each row deletes the file before it writes its own content.
    const auto file = AudioProcessorDriver::getDeviceSettingsFile();

    for (const auto& c : {Case{nullptr, ""}, Case{"<DEVICESETUP deviceType=\"X\"/>", ""},
                          Case{"<DEVICESETUP deviceType=\"X\"", "cannot be read (the document is incomplete)"},
                          Case{"\xff\xfe<DEVICESETUP/>", "cannot be read (the document is not valid UTF-8 text)"},
                          Case{"<OTHERSETUP/>", "holds no device setup (its root element is OTHERSETUP"}})
    {
        SCOPED_TRACE(c.content != nullptr ? c.content : "no file");
        file.deleteFile();

        if (c.content != nullptr)
        {
            // Written as raw bytes: going through a juce::String would encode the text anew, and
            // the bytes that are not valid UTF-8 would not reach the file as they are.
            ASSERT_TRUE(file.replaceWithData(c.content, std::strlen(c.content)));
        }

        // Filled beforehand so that a call which finds no problem must actively clear the text;
        // leaving it untouched would fail the test.
        juce::String problem = "not cleared";
        AudioProcessorDriver::getSettings(problem);

        if (*c.problem == 0)
        {
            EXPECT_EQ(problem, "");
        }
        else
        {
            // The message is checked in three parts: the full path first, the reason somewhere
            // after it, and at the end what happens instead. The root element case is complete in
            // itself only as far as the tag name, so its wording after that stays free.
            EXPECT_TRUE(problem.startsWith(file.getFullPathName())) << problem;
            EXPECT_TRUE(problem.contains(c.problem)) << problem;
            EXPECT_TRUE(problem.endsWith("the default audio devices are used")) << problem;
        }
    }
}

//==============================================================================
/** A standalone set-up over the fake device type, torn down in the order of
    the standalone wrapper. */
class StandaloneDriverTest : public ::testing::Test, protected test::FakeStandaloneSetup<DriverProcessor>
{
protected:
    // Leaves the devices closed: each test calls initialiseAudioDriver itself, with the settings
    // it is about.
    void SetUp() override
    {
        test::removeDriverSettingsFiles();
        startProcessor();
    }

    // Some tests have already stopped the processor when this runs, so stopProcessor has to accept
    // a second call. The files are removed after it because stopping can write them.
    void TearDown() override
    {
        stopProcessor();
        test::removeDriverSettingsFiles();
    }

    // Hides the base class function of the same name, which is why the call inside is qualified.
    // The device type is made anew for each start because its ownership passes on.
    void startProcessor() { FakeStandaloneSetup::startProcessor(test::makeDeviceTypes(makeFakeAudioType())); }
};

TEST_F(StandaloneDriverTest, DefaultInitialisationOpensTheDefaultDeviceAndPlaysTheProcessor)
{
    processor->initialiseAudioDriver(nullptr);

    EXPECT_EQ(currentDeviceName(), "Fake Out A");
    EXPECT_EQ(player->getCurrentProcessor(), processor.get());
    EXPECT_GT(processor->numPrepares, 0);
    EXPECT_EQ(processor->getCurrentSampleRate(), 44100.0);
    EXPECT_EQ(processor->getCurrentBlockSize(), 512);
    // A stereo processor gets both channels of the device.
    EXPECT_EQ(deviceManager->getCurrentAudioDevice()->getActiveOutputChannels().countNumberOfSetBits(), 2);
}

TEST_F(StandaloneDriverTest, ForeignOrMissingSettingsOpenTheDefaults)
{
    // The attributes would select "Fake Out B" if they were read. The root tag alone must rule
    // them out, so "Fake Out A" opens.
    juce::XmlElement foreign("SOMETHING_ELSE");
    foreign.setAttribute("deviceType", "Fake Audio");
    foreign.setAttribute("audioOutputDeviceName", "Fake Out B");

    processor->initialiseAudioDriver(&foreign);
    EXPECT_EQ(currentDeviceName(), "Fake Out A");
}

TEST_F(StandaloneDriverTest, SettersChangeTheRunningSetup)
{
    processor->initialiseAudioDriver(nullptr);

    processor->setCurrentSampleRate(48000.0);
    EXPECT_EQ(processor->getCurrentSampleRate(), 48000.0);

    processor->setCurrentBlockSize(256);
    EXPECT_EQ(processor->getCurrentBlockSize(), 256);
    // Each setter changes one value and carries the rest over: the 48000 Hz set before must
    // survive the change of buffer size.
    EXPECT_EQ(processor->getCurrentSampleRate(), 48000.0);

    processor->setAudioDevice("Fake Out B");
    EXPECT_EQ(currentDeviceName(), "Fake Out B");

    // An unknown driver name is ignored as a whole; neither the type nor the open device may be
    // lost through it.
    processor->setAudioDeviceType("No Such Type");
    EXPECT_EQ(deviceManager->getCurrentAudioDeviceType(), "Fake Audio");
    EXPECT_EQ(currentDeviceName(), "Fake Out B");
}

TEST_F(StandaloneDriverTest, DeviceSetupSurvivesARestartThroughTheFile)
{
    // The device, rate and buffer size chosen here all differ from the defaults (Fake Out A,
    // 44100, 512), so falling back to the defaults after the restart could not pass for a restored
    // setup.
    processor->initialiseAudioDriver(nullptr);
    processor->setAudioDevice("Fake Out B");
    processor->setCurrentSampleRate(96000.0);
    processor->setCurrentBlockSize(128);

    stopProcessor();

    auto xml = AudioProcessorDriver::getSettings();
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("DEVICESETUP"));
    EXPECT_EQ(xml->getStringAttribute("audioOutputDeviceName"), "Fake Out B");
    EXPECT_TRUE(AudioProcessorDriver::getDeviceSettingsFile().loadFileAsString().startsWith(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    // Starts with new objects and a new device type, so the XML read from the file is all that
    // remains of the first run.
    startProcessor();
    processor->initialiseAudioDriver(xml.get());
    EXPECT_EQ(currentDeviceName(), "Fake Out B");
    EXPECT_EQ(processor->getCurrentSampleRate(), 96000.0);
    EXPECT_EQ(processor->getCurrentBlockSize(), 128);
}

TEST_F(StandaloneDriverTest, StoredSettingsNamingAMissingDeviceStillOpenOne)
{
    // The driver exists but the device does not. Which device opens is left free here; that one
    // opens and the player is connected is what counts.
    const auto stored = storedSetup("Fake Audio", "Unplugged Interface");

    processor->initialiseAudioDriver(&stored);
    EXPECT_NE(deviceManager->getCurrentAudioDevice(), nullptr);
    EXPECT_EQ(player->getCurrentProcessor(), processor.get());
}

TEST_F(StandaloneDriverTest, NothingIsWrittenWithoutAStateToReport)
{
    // No device was ever initialised in this run, so stopping has nothing to store and must not
    // leave an empty file behind.
    stopProcessor();
    EXPECT_FALSE(AudioProcessorDriver::getDeviceSettingsFile().exists());
}

// The first run that opens a device writes the file to edit; the next run
// opens the same device from it. A file that is there is never replaced.
TEST_F(StandaloneDriverTest, TheFirstDeviceOpenedIsStoredAndAFileThereIsKept)
{
    processor->initialiseAudioDriver(nullptr);
    ASSERT_EQ(currentDeviceName(), "Fake Out A");

    juce::String problem;
    auto stored = AudioProcessorDriver::getSettings(problem);
    ASSERT_NE(stored, nullptr) << "written as soon as the device opened";
    EXPECT_EQ(problem, "");
    EXPECT_EQ(stored->getStringAttribute("deviceType"), "Fake Audio");
    EXPECT_EQ(stored->getStringAttribute("audioOutputDeviceName"), "Fake Out A");
    // Rate and buffer size are stored although nobody set them, so the file shows the complete
    // running setup to whoever edits it.
    EXPECT_EQ(stored->getDoubleAttribute("audioDeviceRate"), 44100.0);
    EXPECT_EQ(stored->getIntAttribute("audioDeviceBufferSize"), 512);

    // edited by hand to the other device
    stored->setAttribute("audioOutputDeviceName", "Fake Out B");
    // The edit lands while the run still plays "Fake Out A". Nothing was chosen in that run, so
    // stopping it must not write its own device over the edit.
    ASSERT_TRUE(stored->writeTo(AudioProcessorDriver::getDeviceSettingsFile()));
    stopProcessor();
    startProcessor();
    // The XML is a temporary that lives until the end of this statement, so the pointer is good
    // for the duration of the call and no longer.
    processor->initialiseAudioDriver(AudioProcessorDriver::getSettings().get());
    EXPECT_EQ(currentDeviceName(), "Fake Out B");
    EXPECT_EQ(processor->getDeviceProblem(), "");
    stopProcessor();

    // an unreadable file stays as it is, whatever opens
    const char broken[] = "<DEVICESETUP deviceType=";
    // getSettings returns null for this text, so the defaults open as on a first run; the
    // difference is that a file exists and therefore must not be written.
    ASSERT_TRUE(AudioProcessorDriver::getDeviceSettingsFile().replaceWithText(broken));
    startProcessor();
    processor->initialiseAudioDriver(AudioProcessorDriver::getSettings().get());
    EXPECT_EQ(currentDeviceName(), "Fake Out A");
    stopProcessor();
    EXPECT_EQ(AudioProcessorDriver::getDeviceSettingsFile().loadFileAsString(), broken);
}

TEST_F(StandaloneDriverTest, MidiInputOperationsLeaveUnknownInputsAlone)
{
    processor->initialiseAudioDriver(nullptr);
    // Compared with itself later, so the test does not depend on which MIDI inputs the machine
    // happens to have.
    const auto before = processor->getMidiInputState();

    processor->toggleMidiInput({}, true);
    processor->toggleMidiInput("No Such MIDI Input", true);
    EXPECT_EQ(processor->getMidiInputState(), before);

    processor->setAudioDevice("Fake Out B");
    // Going back to the default device must not touch the MIDI inputs either.
    processor->resetToDefault();
    EXPECT_EQ(currentDeviceName(), "Fake Out A");
    EXPECT_EQ(processor->getMidiInputState(), before);
}

// What the user is told of the devices: which were tried and why they did
// not open, or that the stored ones gave way to the defaults.
TEST(StandaloneDriverProblem, NamesTheDevicesTriedAndWhyTheyFailed)
{
    // The first setup names a device the type does not list, the second one it lists, the third a
    // driver that is not registered: three different reasons for the same fallback.
    const auto stored = storedSetup("Fake Audio", "Unplugged Interface");
    const auto other = storedSetup("Fake Audio", "Fake Out B");
    const auto foreignDriver = storedSetup("CoreAudio", "Built-in");

    struct Case
    {
        const char* setting;
        bool devicesFail;
        const juce::XmlElement* settings;
        const char* problem;
    };

    // The texts are compared whole. When the defaults step in the message starts with "Could not
    // open the stored devices"; when nothing opens, with "No audio device could be opened". Names
    // are looked up before opening: with failing devices "Unplugged Interface" is still reported
    // as not listed, and just "Fake Out A", which exists, as busy.
    const Case cases[] = {
        {"the defaults open", false, nullptr, ""},
        {"the defaults fail", true, nullptr,
         "No audio device could be opened; tried the default devices (Fake Audio output \"Fake Out A\"): device "
         "busy."},
        {"the stored device is missing, the defaults open", false, &stored,
         "Could not open the stored devices (Fake Audio output \"Unplugged Interface\"): Fake Audio lists no output "
         "\"Unplugged Interface\"; playing through the default devices instead (Fake Audio output \"Fake Out A\")."},
        {"both fail", true, &stored,
         "No audio device could be opened; tried the stored devices (Fake Audio output \"Unplugged Interface\"): Fake "
         "Audio lists no output \"Unplugged Interface\"; then the default devices (Fake Audio output \"Fake Out "
         "A\"): device busy."},
        {"a stored device that is there but fails", true, &other,
         "No audio device could be opened; tried the stored devices (Fake Audio output \"Fake Out B\"): device busy; "
         "then the default devices (Fake Audio output \"Fake Out A\"): device busy."},
        {"a stored driver this build lacks", false, &foreignDriver,
         "Could not open the stored devices (CoreAudio output \"Built-in\"): the driver \"CoreAudio\" is not in this "
         "build, which has Fake Audio; playing through the default devices instead (Fake Audio output \"Fake Out "
         "A\")."},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.setting);
        // The file is removed for each row because a successful default opening writes one.
        test::removeDriverSettingsFiles();
        test::FakeStandaloneSetup<DriverProcessor> setup;
        setup.startProcessor(test::makeDeviceTypes(makeFakeAudioType(c.devicesFail)));
        setup.processor->initialiseAudioDriver(c.settings);
        EXPECT_EQ(setup.processor->getDeviceProblem(), c.problem);
        // Stopped before the set-up leaves its scope, so the objects go down in their proper
        // order.
        setup.stopProcessor();
    }

    test::removeDriverSettingsFiles();
}

// A stored setup the run could not use stays in the file as the user wrote
// it, whatever opened instead; devices the user then chooses are stored.
TEST(StandaloneDriverFile, AStoredSetupTheRunCouldNotUseIsKept)
{
    struct Case
    {
        const char* setting;
        const char* content;
        bool devicesFail;
    };

    // The second row names a device that Fake Audio does have. A match on the device name must not
    // hide that the stored driver is absent, so a problem is expected there too.
    const Case cases[] = {
        {"a driver this build lacks", "<DEVICESETUP deviceType=\"CoreAudio\" audioOutputDeviceName=\"Built-in\"/>",
         false},
        {"a driver this build lacks, naming a device another has",
         "<DEVICESETUP deviceType=\"CoreAudio\" audioOutputDeviceName=\"Fake Out B\"/>", false},
        {"a driver this build lacks, no device named", "<DEVICESETUP deviceType=\"ASIO\"/>", false},
        {"a driver this build lacks, nothing opens", "<DEVICESETUP deviceType=\"CoreAudio\"/>", true},
        {"a missing device", "<DEVICESETUP deviceType=\"Fake Audio\" audioOutputDeviceName=\"Unplugged\"/>", false},
        {"a device that fails", "<DEVICESETUP deviceType=\"Fake Audio\" audioOutputDeviceName=\"Fake Out B\"/>", true},
    };

    const auto file = AudioProcessorDriver::getDeviceSettingsFile();

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.setting);
        test::removeDriverSettingsFiles();
        ASSERT_TRUE(file.replaceWithText(c.content));

        test::FakeStandaloneSetup<DriverProcessor> setup;
        setup.startProcessor(test::makeDeviceTypes(makeFakeAudioType(c.devicesFail)));
        setup.processor->initialiseAudioDriver(AudioProcessorDriver::getSettings().get());
        // Shows that the setup really was refused; if it had opened, the unchanged file checked
        // below would prove nothing.
        EXPECT_NE(setup.processor->getDeviceProblem(), "");
        setup.stopProcessor();

        // Compared as text, not as XML: a file saved anew would start with an XML declaration,
        // which these contents lack, so even rewriting the same setup would be noticed.
        EXPECT_EQ(file.loadFileAsString(), c.content);
    }

    // the user's choice in the run is the setup to keep; an unreadable file is kept aside first
    const char unreadable[] = "<DEVICESETUP deviceType=\"Fake Audio\"";
    ASSERT_TRUE(file.replaceWithText(unreadable));
    test::FakeStandaloneSetup<DriverProcessor> setup;
    setup.startProcessor(test::makeDeviceTypes(makeFakeAudioType()));
    setup.processor->initialiseAudioDriver(AudioProcessorDriver::getSettings().get());
    // Unlike the fallback, which left "Fake Out A" open, this counts as a choice in the run, so it
    // may take the place of the stored text.
    setup.processor->setAudioDevice("Fake Out B");
    setup.stopProcessor();

    const auto stored = AudioProcessorDriver::getSettings();
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->getStringAttribute("deviceType"), "Fake Audio");
    EXPECT_EQ(stored->getStringAttribute("audioOutputDeviceName"), "Fake Out B");

    // The old text must be found unchanged beside the new file, so nothing the user wrote is lost
    // when it is replaced.
    const auto kept = file.getSiblingFile("DeviceSettings.xml.unreadable");
    EXPECT_EQ(kept.loadFileAsString(), unreadable);
    kept.deleteFile();
    test::removeDriverSettingsFiles();
}

// A stored setup asking for a rate or buffer size the device does not offer,
// or an effect's setup naming no input, is kept as the user wrote it, and the
// run says what it uses instead.
TEST(StandaloneDriverFile, ASetupTheDeviceDoesNotGiveIsKeptAndWhatPlaysInsteadIsTold)
{
    // The attributes are set into a fixed element, and the problem is the tail of the expected
    // message after its common beginning.
    struct Case
    {
        const char* setting;
        const char* attributes;
        const char* problem; // after the setup's description; empty: none
    };

    // The nearest values offered are named but not used. 100 samples lie between 64 and 128, so
    // both are given; 7 lies below all sizes, so 64 stands alone; the run takes 512 in both rows.
    // Several problems are joined by semicolons in the order rate, buffer size, input. An input
    // attribute that is empty and one left out give the same text.
    const Case cases[] = {
        {"a buffer size between two offered", "audioInputDeviceName=\"Fake Duplex\" audioDeviceBufferSize=\"100\"",
         ", input \"Fake Duplex\"): the device offers no buffer of 100 samples (the nearest it offers: 64 and 128), "
         "so it runs with buffers of 512."},
        {"a buffer size below all", "audioInputDeviceName=\"Fake Duplex\" audioDeviceBufferSize=\"7\"",
         ", input \"Fake Duplex\"): the device offers no buffer of 7 samples (the nearest it offers: 64), so it "
         "runs with buffers of 512."},
        {"a rate", "audioInputDeviceName=\"Fake Duplex\" audioDeviceRate=\"12345\"",
         ", input \"Fake Duplex\"): the device offers no rate of 12345 Hz (the nearest it offers: 44100 Hz), so it "
         "runs at 44100 Hz."},
        {"no input named", "audioInputDeviceName=\"\" audioDeviceRate=\"48000\" audioDeviceBufferSize=\"256\"",
         "): it names no input device, so the default input \"Fake Duplex\" is played."},
        {"all three", "audioDeviceRate=\"12345.5\" audioDeviceBufferSize=\"100\"",
         "): the device offers no rate of 12345.5 Hz (the nearest it offers: 44100 Hz), so it runs at 44100 Hz; the "
         "device offers no buffer of 100 samples (the nearest it offers: 64 and 128), so it runs with buffers of "
         "512; it names no input device, so the default input \"Fake Duplex\" is played."},
        {"what the device offers",
         "audioInputDeviceName=\"Fake Duplex\" audioDeviceRate=\"48000.0\" audioDeviceBufferSize=\"256\"", ""},
    };

    const auto file = AudioProcessorDriver::getDeviceSettingsFile();

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.setting);
        test::removeDriverSettingsFiles();
        // For the row about a rate this gives an element with deviceType "Fake Audio", output and
        // input "Fake Duplex" and audioDeviceRate "12345".
        const auto content = juce::String("<DEVICESETUP deviceType=\"Fake Audio\" audioOutputDeviceName=\"Fake "
                                          "Duplex\" ") +
                             c.attributes + "/>";
        ASSERT_TRUE(file.replaceWithText(content));

        test::FakeStandaloneSetup<DriverProcessor> setup;
        // One device with two outputs and two inputs, for a processor that takes input; that is
        // why a setup naming no input is worth a message.
        setup.startProcessor(
            test::makeDeviceTypes(std::make_unique<test::FakeAudioDeviceType>(
                "Fake Audio",
                std::vector<test::FakeAudioDeviceType::Device>{
                    {"Fake Duplex", juce::StringArray{"Left", "Right"}, juce::StringArray{"In 1", "In 2"}}})),
            true);
        setup.processor->initialiseAudioDriver(AudioProcessorDriver::getSettings().get());
        // The stored device itself opens in each row. This is a setup used in part, not a fallback
        // to other devices, and the message begins differently for it.
        ASSERT_EQ(setup.currentDeviceName(), "Fake Duplex");

        // The description of the setup goes on into the tail: with a named input it continues with
        // a comma, otherwise the tail begins by closing the bracket.
        if (*c.problem == 0)
            EXPECT_EQ(setup.processor->getDeviceProblem(), "");
        else
            EXPECT_EQ(setup.processor->getDeviceProblem(),
                      "Could not use all of the stored setup (Fake Audio output \"Fake Duplex\"" +
                          juce::String(c.problem));

        setup.stopProcessor();

        // The promise to keep the text is tested for the setups that could not be used in full.
        if (*c.problem != 0)
        {
            EXPECT_EQ(file.loadFileAsString(), content);
        }
    }

    test::removeDriverSettingsFiles();
}

//==============================================================================
/** A processor with or without an input bus over a device with two inputs,
    "Fake Duplex", torn down as the standalone wrapper does. */
class DriverInputTest : public ::testing::Test, protected test::FakeStandaloneSetup<DriverProcessor>
{
protected:
    // Starts nothing, because a test has to say first whether its processor takes input.
    void SetUp() override { test::removeDriverSettingsFiles(); }

    void TearDown() override
    {
        stopProcessor();
        test::removeDriverSettingsFiles();
    }

    void startProcessor(bool takesInput)
    {
        auto type = std::make_unique<test::FakeAudioDeviceType>(
            "Fake Audio", std::vector<test::FakeAudioDeviceType::Device>{
                              {"Fake Duplex", juce::StringArray{"Left", "Right"}, juce::StringArray{"In 1", "In 2"}}});
        FakeStandaloneSetup::startProcessor(test::makeDeviceTypes(std::move(type)), takesInput);
    }

    // Gives access to the fake device's runBlock. Null while no device is open, so callers check
    // it first.
    test::FakeAudioDevice* device() const
    {
        return dynamic_cast<test::FakeAudioDevice*>(deviceManager->getCurrentAudioDevice());
    }

    /** The peak the processor hears of a block of 0.5 on every input. */
    float heardInput()
    {
        juce::AudioBuffer<float> in(1, 512), out(2, 512);
        juce::FloatVectorOperations::fill(in.getWritePointer(0), 0.5f, 512);

        // Reset first, so the value returned comes from this block and not from an earlier one.
        processor->heardInput = 0.0f;
        // Returns -1 if there is no device or it runs no block. No peak can be negative, so this
        // stays distinct from 0, which means the block ran and the processor heard silence.
        return device() != nullptr && device()->runBlock(in, out) ? processor->heardInput : -1.0f;
    }
};

// An effect's processor hears the default input however the devices were
// opened; a processor without input buses opens no input.
TEST_F(DriverInputTest, AProcessorWithAnInputBusHearsTheDefaultInput)
{
    // Names an output but no input. The effect must get the default input all the same.
    const auto stored = storedSetup("Fake Audio", "Fake Duplex");

    struct Case
    {
        const char* opening;
        bool takesInput;
        const juce::XmlElement* settings;
        bool reset;
        int expectedInputs;
    };

    // The last row opens the instrument from a stored setup and then resets it: neither way may
    // open an input. For the effect both inputs count as active, whether the devices came from the
    // defaults, from the setup or from the reset.
    for (const auto& c :
         {Case{"default, effect", true, nullptr, false, 2}, Case{"stored, effect", true, &stored, false, 2},
          Case{"reset, effect", true, nullptr, true, 2}, Case{"default, instrument", false, nullptr, false, 0},
          Case{"reset, instrument", false, &stored, true, 0}})
    {
        SCOPED_TRACE(c.opening);
        startProcessor(c.takesInput);
        processor->initialiseAudioDriver(c.settings);

        if (c.reset)
            processor->resetToDefault();

        ASSERT_NE(device(), nullptr);
        EXPECT_EQ(device()->getActiveInputChannels().countNumberOfSetBits(), c.expectedInputs);
        EXPECT_EQ(device()->getActiveOutputChannels().countNumberOfSetBits(), 2);
        // An instrument must hear exactly 0 here; the helper's -1 would reveal that no block was
        // run.
        EXPECT_FLOAT_EQ(heardInput(), c.takesInput ? 0.5f : 0.0f);
        stopProcessor();
    }
}

//==============================================================================
using ControllerDriverProcessor = DriverProcessorWith<test::MasterChainController>;

/** A driver that is also the controller, whose debug log goes to a
    temporary folder. */
class DriverLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::removeDriverSettingsFiles();
        ASSERT_TRUE(root.createDirectory());
    }

    void TearDown() override
    {
        // Tests that never got as far as creating the processor have no logger. Logging stops
        // while its owner is alive and before the folder it writes to is deleted.
        if (processor != nullptr)
            processor->getDebugLogger().stopLogging();

        // The player is taken off the audio and MIDI callbacks before the device closes, and lets
        // go of the processor before that is destroyed. The manager goes after the processor,
        // which was given a plain pointer to it.
        deviceManager->removeAudioCallback(&player);
        deviceManager->removeMidiInputDeviceCallback({}, &player);
        deviceManager->closeAudioDevice();
        player.setProcessor(nullptr);
        processor = nullptr;
        deviceManager = nullptr;
        root.deleteRecursively();
        test::removeDriverSettingsFiles();
    }

    /** Initialises the driver over the fake devices; returns the debug log. */
    juce::String initialiseAndReadLog(bool devicesFail, const juce::XmlElement* settings)
    {
        // The type has to be registered before the driver initialises, or there would be no device
        // to try.
        deviceManager->addAudioDeviceType(makeFakeAudioType(devicesFail));
        processor = std::make_unique<ControllerDriverProcessor>(deviceManager.get(), &player);

        auto& logger = processor->getDebugLogger();
        // Both folders are set before logging starts, so the log file is created under the
        // temporary root. Logging in turn starts before the driver is initialised, so its messages
        // are caught.
        logger.setApplicationDataFolder(root.getChildFile("appdata"));
        logger.setDesktopFolder(root);
        logger.startLogging();

        processor->initialiseAudioDriver(settings);

        // No message loop runs here to fire the timer, so its work is done by hand before the file
        // is read.
        logger.timerCallback();
        return logger.getCurrentLogFile().loadFileAsString();
    }

    juce::File root = test::uniqueTempFolder("runa-driver-log");
    // Members are destroyed in reverse order, so the processor and the player would go before the
    // manager even without TearDown.
    std::unique_ptr<juce::AudioDeviceManager> deviceManager = std::make_unique<juce::AudioDeviceManager>();
    juce::AudioProcessorPlayer player{false};
    std::unique_ptr<ControllerDriverProcessor> processor;
};

TEST_F(DriverLogTest, DefaultInitialisationIsRecordedInTheDebugLog)
{
    const auto log = initialiseAndReadLog(false, nullptr);

    EXPECT_TRUE(log.contains("Audio Driver Default Initialisation")) << log;
    EXPECT_FALSE(log.contains("Error initialising")) << log;
    EXPECT_EQ(player.getCurrentProcessor(), processor.get());
}

TEST_F(DriverLogTest, StoredSettingsThatOpenNothingFallBackAndRecordBothErrors)
{
    const auto stored = storedSetup("Fake Audio", "Fake Out B");

    // "Fake Out B" is listed but refuses to open, as does the default, so both attempts are made
    // and both fail.
    const auto log = initialiseAndReadLog(true, &stored);

    const auto storedError = log.indexOf("Error initialising with stored settings: ");
    const auto fallback = log.indexOf("Audio Driver Default Initialisation");
    const auto defaultError = log.indexOf("Error initialising with default settings: ");

    // indexOf gives -1 for a missing text. With the first position at 0 or more and each later one
    // greater, all three messages are present and in the order stored error, fallback, default
    // error.
    EXPECT_GE(storedError, 0) << log;
    EXPECT_GT(fallback, storedError) << log;
    EXPECT_GT(defaultError, fallback) << log;
    EXPECT_EQ(deviceManager->getCurrentAudioDevice(), nullptr);
    EXPECT_EQ(player.getCurrentProcessor(), processor.get()) << "the player is connected whatever opened";
}

} // namespace
} // namespace runa

#include "resources/settings/AudioProcessorDriver.h"

#include "core/logging/DebugLogger.h"
#include "tests/TemporaryFolder.h"
#include "tests/modules/synth/TestMasterChain.h"

#include <gtest/gtest.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>

namespace runa
{
namespace
{

/** A device that opens and starts at once and runs no thread of its own. */
class FakeAudioDevice : public juce::AudioIODevice
{
public:
    FakeAudioDevice(const juce::String& name, bool shouldFailToOpen)
        : AudioIODevice(name, "Fake Audio"), failToOpen(shouldFailToOpen)
    {
    }

    juce::StringArray getOutputChannelNames() override { return {"Left", "Right"}; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return {44100.0, 48000.0, 96000.0}; }
    juce::Array<int> getAvailableBufferSizes() override { return {64, 128, 256, 512}; }
    int getDefaultBufferSize() override { return 512; }

    juce::String open(const juce::BigInteger&, const juce::BigInteger& outputs, double sampleRate,
                      int bufferSize) override
    {
        if (failToOpen)
            return "device busy";

        rate = sampleRate > 0.0 ? sampleRate : 44100.0;
        blockSize = bufferSize > 0 ? bufferSize : 512;
        activeOutputs = outputs;
        opened = true;
        return {};
    }

    void close() override
    {
        stop();
        opened = false;
    }

    bool isOpen() override { return opened; }

    void start(juce::AudioIODeviceCallback* cb) override
    {
        if (cb != nullptr && callback == nullptr)
        {
            callback = cb;
            callback->audioDeviceAboutToStart(this);
        }
    }

    void stop() override
    {
        if (auto* cb = std::exchange(callback, nullptr))
            cb->audioDeviceStopped();
    }

    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    ~FakeAudioDevice() override { close(); }

private:
    const bool failToOpen;
    juce::AudioIODeviceCallback* callback = nullptr;
    double rate = 44100.0;
    int blockSize = 512;
    juce::BigInteger activeOutputs;
    bool opened = false;
};

/** Two output devices, "Fake Out A" (the default) and "Fake Out B"; with
    devicesFail neither opens. */
class FakeAudioDeviceType : public juce::AudioIODeviceType
{
public:
    explicit FakeAudioDeviceType(bool devicesFail = false) : AudioIODeviceType("Fake Audio"), failing(devicesFail) {}

    void scanForDevices() override {}

    juce::StringArray getDeviceNames(bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray() : juce::StringArray{"Fake Out A", "Fake Out B"};
    }

    int getDefaultDeviceIndex(bool forInput) const override { return forInput ? -1 : 0; }

    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override
    {
        return device == nullptr || asInput ? -1 : getDeviceNames(false).indexOf(device->getName());
    }

    bool hasSeparateInputsAndOutputs() const override { return false; }

    juce::AudioIODevice* createDevice(const juce::String& outputName, const juce::String&) override
    {
        if (getDeviceNames(false).contains(outputName))
            return new FakeAudioDevice(outputName, failing);

        return nullptr;
    }

private:
    const bool failing;
};

/** A processor that is its own device driver, as the plug-in processor is;
    with a controller base it is also the main controller. */
template <typename... ControllerBase>
class DriverProcessorWith : public juce::AudioProcessor, public AudioProcessorDriver, public ControllerBase...
{
public:
    DriverProcessorWith(juce::AudioDeviceManager* dm, juce::AudioProcessorPlayer* player)
        : AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo())),
          AudioProcessorDriver(dm, player)
    {
    }

    const juce::String getName() const override { return "Driver"; }
    void prepareToPlay(double, int) override { ++numPrepares; }
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>& b, juce::MidiBuffer&) override { b.clear(); }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}

    int numPrepares = 0;
};

using DriverProcessor = DriverProcessorWith<>;

void removeDriverFiles()
{
    AudioProcessorDriver::getDeviceSettingsFile().deleteFile();
    GlobalSettingManager::getGlobalSettingsFile().deleteFile();
}

//==============================================================================
class PluginDriverTest : public ::testing::Test
{
protected:
    void SetUp() override { removeDriverFiles(); }
    void TearDown() override { removeDriverFiles(); }
};

TEST_F(PluginDriverTest, WithoutDeviceManagerEveryDeviceOperationDoesNothing)
{
    {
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

        EXPECT_EQ(p.getCurrentSampleRate(), 0.0);
        EXPECT_EQ(p.getCurrentBlockSize(), 0);
        EXPECT_TRUE(p.getMidiInputState().isZero());
        EXPECT_EQ(p.numPrepares, 0);
        EXPECT_FALSE(AudioProcessorDriver::getDeviceSettingsFile().exists());
    }

    EXPECT_FALSE(AudioProcessorDriver::getDeviceSettingsFile().exists()) << "no device file inside a host";
    EXPECT_TRUE(GlobalSettingManager::getGlobalSettingsFile().existsAsFile()) << "the general settings still go";
}

TEST_F(PluginDriverTest, DeviceSettingsFileIsReadOnlyWhenItIsXml)
{
    EXPECT_EQ(AudioProcessorDriver::getSettings(), nullptr);

    ASSERT_TRUE(AudioProcessorDriver::getDeviceSettingsFile().replaceWithText("<DEVICESETUP deviceType=\"X\""));
    EXPECT_EQ(AudioProcessorDriver::getSettings(), nullptr);

    ASSERT_TRUE(AudioProcessorDriver::getDeviceSettingsFile().replaceWithText("<DEVICESETUP deviceType=\"X\"/>"));
    auto xml = AudioProcessorDriver::getSettings();
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getStringAttribute("deviceType"), "X");
}

//==============================================================================
/** A standalone set-up over the fake device type, torn down in the order of
    the standalone wrapper. */
class StandaloneDriverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        removeDriverFiles();
        startProcessor();
    }

    void TearDown() override
    {
        stopProcessor();
        removeDriverFiles();
    }

    void startProcessor()
    {
        deviceManager = std::make_unique<juce::AudioDeviceManager>();
        deviceManager->addAudioDeviceType(std::make_unique<FakeAudioDeviceType>());
        player = std::make_unique<juce::AudioProcessorPlayer>(false);
        processor = std::make_unique<DriverProcessor>(deviceManager.get(), player.get());
    }

    void stopProcessor()
    {
        if (deviceManager != nullptr)
        {
            deviceManager->removeAudioCallback(player.get());
            deviceManager->removeMidiInputDeviceCallback({}, player.get());
            deviceManager->closeAudioDevice();
        }

        player = nullptr;
        processor = nullptr;
        deviceManager = nullptr;
    }

    juce::String currentDeviceName() const
    {
        auto* d = deviceManager->getCurrentAudioDevice();
        return d != nullptr ? d->getName() : juce::String();
    }

    std::unique_ptr<juce::AudioDeviceManager> deviceManager;
    std::unique_ptr<juce::AudioProcessorPlayer> player;
    std::unique_ptr<DriverProcessor> processor;
};

TEST_F(StandaloneDriverTest, DefaultInitialisationOpensTheDefaultDeviceAndPlaysTheProcessor)
{
    processor->initialiseAudioDriver(nullptr);

    EXPECT_EQ(currentDeviceName(), "Fake Out A");
    EXPECT_EQ(player->getCurrentProcessor(), processor.get());
    EXPECT_GT(processor->numPrepares, 0);
    EXPECT_EQ(processor->getCurrentSampleRate(), 44100.0);
    EXPECT_EQ(processor->getCurrentBlockSize(), 512);
    EXPECT_EQ(deviceManager->getCurrentAudioDevice()->getActiveOutputChannels().countNumberOfSetBits(), 2);
}

TEST_F(StandaloneDriverTest, ForeignOrMissingSettingsOpenTheDefaults)
{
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
    EXPECT_EQ(processor->getCurrentSampleRate(), 48000.0);

    processor->setAudioDevice("Fake Out B");
    EXPECT_EQ(currentDeviceName(), "Fake Out B");

    processor->setAudioDeviceType("No Such Type");
    EXPECT_EQ(deviceManager->getCurrentAudioDeviceType(), "Fake Audio");
    EXPECT_EQ(currentDeviceName(), "Fake Out B");
}

TEST_F(StandaloneDriverTest, DeviceSetupSurvivesARestartThroughTheFile)
{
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

    startProcessor();
    processor->initialiseAudioDriver(xml.get());
    EXPECT_EQ(currentDeviceName(), "Fake Out B");
    EXPECT_EQ(processor->getCurrentSampleRate(), 96000.0);
    EXPECT_EQ(processor->getCurrentBlockSize(), 128);
}

TEST_F(StandaloneDriverTest, StoredSettingsNamingAMissingDeviceStillOpenOne)
{
    juce::XmlElement stored("DEVICESETUP");
    stored.setAttribute("deviceType", "Fake Audio");
    stored.setAttribute("audioOutputDeviceName", "Unplugged Interface");

    processor->initialiseAudioDriver(&stored);
    EXPECT_NE(deviceManager->getCurrentAudioDevice(), nullptr);
    EXPECT_EQ(player->getCurrentProcessor(), processor.get());
}

TEST_F(StandaloneDriverTest, NothingIsWrittenWithoutAStateToReport)
{
    stopProcessor();
    EXPECT_FALSE(AudioProcessorDriver::getDeviceSettingsFile().exists());
}

TEST_F(StandaloneDriverTest, MidiInputOperationsLeaveUnknownInputsAlone)
{
    processor->initialiseAudioDriver(nullptr);
    const auto before = processor->getMidiInputState();

    processor->toggleMidiInput({}, true);
    processor->toggleMidiInput("No Such MIDI Input", true);
    EXPECT_EQ(processor->getMidiInputState(), before);

    processor->setAudioDevice("Fake Out B");
    processor->resetToDefault();
    EXPECT_EQ(currentDeviceName(), "Fake Out A");
    EXPECT_EQ(processor->getMidiInputState(), before);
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
        removeDriverFiles();
        ASSERT_TRUE(root.createDirectory());
    }

    void TearDown() override
    {
        if (processor != nullptr)
            processor->getDebugLogger().stopLogging();

        deviceManager->removeAudioCallback(&player);
        deviceManager->removeMidiInputDeviceCallback({}, &player);
        deviceManager->closeAudioDevice();
        player.setProcessor(nullptr);
        processor = nullptr;
        deviceManager = nullptr;
        root.deleteRecursively();
        removeDriverFiles();
    }

    /** Initialises the driver over the fake devices; returns the debug log. */
    juce::String initialiseAndReadLog(bool devicesFail, const juce::XmlElement* settings)
    {
        deviceManager->addAudioDeviceType(std::make_unique<FakeAudioDeviceType>(devicesFail));
        processor = std::make_unique<ControllerDriverProcessor>(deviceManager.get(), &player);

        auto& logger = processor->getDebugLogger();
        logger.setApplicationDataFolder(root.getChildFile("appdata"));
        logger.setDesktopFolder(root);
        logger.startLogging();

        processor->initialiseAudioDriver(settings);

        logger.timerCallback();
        return logger.getCurrentLogFile().loadFileAsString();
    }

    juce::File root = test::uniqueTempFolder("runa-driver-log");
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
    juce::XmlElement stored("DEVICESETUP");
    stored.setAttribute("deviceType", "Fake Audio");
    stored.setAttribute("audioOutputDeviceName", "Fake Out B");

    const auto log = initialiseAndReadLog(true, &stored);

    const auto storedError = log.indexOf("Error initialising with stored settings: ");
    const auto fallback = log.indexOf("Audio Driver Default Initialisation");
    const auto defaultError = log.indexOf("Error initialising with default settings: ");

    EXPECT_GE(storedError, 0) << log;
    EXPECT_GT(fallback, storedError) << log;
    EXPECT_GT(defaultError, fallback) << log;
    EXPECT_EQ(deviceManager->getCurrentAudioDevice(), nullptr);
    EXPECT_EQ(player.getCurrentProcessor(), processor.get()) << "the player is connected whatever opened";
}

} // namespace
} // namespace runa

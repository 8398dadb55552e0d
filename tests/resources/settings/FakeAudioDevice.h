#pragma once

// Audio devices that open at once and run no thread of their own, a processor
// that is its own device driver, and the standalone set-up over them.

#include "resources/settings/AudioProcessorDriver.h"
#include "resources/settings/GlobalSettingManager.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>
#include <utility>
#include <vector>

namespace runa
{
namespace test
{

/** A device with settable channel names (no inputs unless given), buffer
    sizes and rates. */
class FakeAudioDevice : public juce::AudioIODevice
{
public:
    FakeAudioDevice(const juce::String& name, const juce::String& typeName, juce::StringArray outputs,
                    bool shouldFailToOpen = false, juce::StringArray inputs = {})
        : AudioIODevice(name, typeName), outputNames(std::move(outputs)), inputNames(std::move(inputs)),
          failToOpen(shouldFailToOpen)
    {
    }

    ~FakeAudioDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return outputNames; }
    juce::StringArray getInputChannelNames() override { return inputNames; }
    juce::Array<double> getAvailableSampleRates() override { return sampleRates; }
    juce::Array<int> getAvailableBufferSizes() override { return bufferSizes; }
    int getDefaultBufferSize() override { return defaultBufferSize; }

    juce::String open(const juce::BigInteger& inputs, const juce::BigInteger& outputs, double sampleRate,
                      int bufferSize) override
    {
        if (failToOpen)
            return "device busy";

        rate = sampleRate > 0.0 ? sampleRate : 44100.0;
        currentBufferSize = bufferSize > 0 ? bufferSize : defaultBufferSize;
        activeInputs = inputs;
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
    int getCurrentBufferSizeSamples() override { return currentBufferSize; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    /** One block through the running callback, as the sound card's thread
        calls it: every open input channel carries `input`. False when no
        callback runs. */
    bool runBlock(const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output)
    {
        if (callback == nullptr)
            return false;

        std::vector<const float*> ins(static_cast<std::size_t>(activeInputs.countNumberOfSetBits()),
                                      input.getReadPointer(0));
        output.clear();
        callback->audioDeviceIOCallbackWithContext(ins.data(), static_cast<int>(ins.size()),
                                                   output.getArrayOfWritePointers(), output.getNumChannels(),
                                                   input.getNumSamples(), {});
        return true;
    }

    juce::StringArray outputNames;
    juce::StringArray inputNames;
    juce::Array<int> bufferSizes{64, 128, 256, 512};
    juce::Array<double> sampleRates{44100.0, 48000.0, 96000.0};
    int defaultBufferSize = 512;
    int currentBufferSize = 512;
    juce::BigInteger activeInputs;
    juce::BigInteger activeOutputs;

private:
    const bool failToOpen;
    juce::AudioIODeviceCallback* callback = nullptr;
    double rate = 44100.0;
    bool opened = false;
};

/** A device type over a fixed list of devices, the first the default; with
    devicesFail none of them opens. A device with input channels is listed
    among the inputs as well. */
class FakeAudioDeviceType : public juce::AudioIODeviceType
{
public:
    struct Device
    {
        juce::String name;
        juce::StringArray outputs;
        juce::StringArray inputs = {};
    };

    FakeAudioDeviceType(const juce::String& typeName, std::vector<Device> deviceList, bool devicesFail = false)
        : AudioIODeviceType(typeName), devices(std::move(deviceList)), failing(devicesFail)
    {
    }

    void scanForDevices() override {}

    juce::StringArray getDeviceNames(bool wantInputNames) const override
    {
        juce::StringArray names;

        for (const auto& d : devices)
            if (!wantInputNames || inputsListTheOutputs || !d.inputs.isEmpty())
                names.add(d.name);

        return names;
    }

    int getDefaultDeviceIndex(bool forInput) const override
    {
        return forInput && getDeviceNames(true).isEmpty() ? -1 : 0;
    }

    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override
    {
        return device == nullptr ? -1 : getDeviceNames(asInput).indexOf(device->getName());
    }

    bool hasSeparateInputsAndOutputs() const override { return false; }

    juce::AudioIODevice* createDevice(const juce::String& outputName, const juce::String&) override
    {
        for (const auto& d : devices)
        {
            if (d.name == outputName)
            {
                auto* device = new FakeAudioDevice(outputName, getTypeName(), d.outputs, failing, d.inputs);
                device->sampleRates = sampleRates;
                device->bufferSizes = bufferSizes;
                return device;
            }
        }

        return nullptr;
    }

    /** What every device made from here offers. */
    juce::Array<double> sampleRates{44100.0, 48000.0, 96000.0};
    juce::Array<int> bufferSizes{64, 128, 256, 512};

    /** One list for both directions, as for any type without separate inputs. */
    bool inputsListTheOutputs = false;

private:
    const std::vector<Device> devices;
    const bool failing;
};

/** A processor that is its own device driver, as the plug-in processor is;
    with a controller base it is also the main controller. Without input
    buses unless asked for a stereo input, as an effect has. */
template <typename... ControllerBase>
class DriverProcessorWith : public juce::AudioProcessor, public AudioProcessorDriver, public ControllerBase...
{
public:
    DriverProcessorWith(juce::AudioDeviceManager* dm, juce::AudioProcessorPlayer* player, bool takesInput = false)
        : AudioProcessor(takesInput ? BusesProperties()
                                          .withInput("Input", juce::AudioChannelSet::stereo())
                                          .withOutput("Output", juce::AudioChannelSet::stereo())
                                    : BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo())),
          AudioProcessorDriver(dm, player)
    {
    }

    const juce::String getName() const override { return "Driver"; }
    void prepareToPlay(double, int) override { ++numPrepares; }
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>& b, juce::MidiBuffer&) override
    {
        heardInput = getTotalNumInputChannels() > 0 ? b.getMagnitude(0, b.getNumSamples()) : 0.0f;
        b.clear();
    }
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
    float heardInput = 0.0f; ///< the input's peak in the last block
};

/** A device manager over fake device types, a player and a driver processor,
    as the standalone wrapper holds them. */
template <typename Processor>
class FakeStandaloneSetup
{
public:
    /** Any further arguments go to the processor's constructor. */
    template <typename... ProcessorArguments>
    void startProcessor(std::vector<std::unique_ptr<juce::AudioIODeviceType>> types, ProcessorArguments&&... arguments)
    {
        deviceManager = std::make_unique<juce::AudioDeviceManager>();

        for (auto& t : types)
            deviceManager->addAudioDeviceType(std::move(t));

        player = std::make_unique<juce::AudioProcessorPlayer>(false);
        processor = std::make_unique<Processor>(deviceManager.get(), player.get(),
                                                std::forward<ProcessorArguments>(arguments)...);
    }

    /** The order of the standalone wrapper: the driver still saves its state
        through the device manager while it is destroyed. */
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
    std::unique_ptr<Processor> processor;
};

/** Deletes the device and general settings files a driver leaves behind. */
inline void removeDriverSettingsFiles()
{
    AudioProcessorDriver::getDeviceSettingsFile().deleteFile();
    GlobalSettingManager::getGlobalSettingsFile().deleteFile();
}

/** The types as one list, for startProcessor(). */
template <typename... Types>
std::vector<std::unique_ptr<juce::AudioIODeviceType>> makeDeviceTypes(std::unique_ptr<Types>... types)
{
    std::vector<std::unique_ptr<juce::AudioIODeviceType>> list;
    (list.push_back(std::move(types)), ...);
    return list;
}

} // namespace test
} // namespace runa

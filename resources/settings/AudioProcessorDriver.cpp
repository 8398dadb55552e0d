#include "resources/settings/AudioProcessorDriver.h"

#include "core/logging/DebugLogger.h"
#include "frontend/MainController.h"
#include "resources/support/XmlFileReader.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

namespace runa
{

namespace
{

constexpr int driverNumOutputChannels = 2;

/** The identifier of the system MIDI input with that name, empty when none. */
juce::String findMidiInputIdentifier(const juce::String& name)
{
    for (const auto& info : juce::MidiInput::getAvailableDevices())
        if (info.name == name)
            return info.identifier;

    return {};
}

} // namespace

AudioProcessorDriver::AudioProcessorDriver(juce::AudioDeviceManager* manager, juce::AudioProcessorPlayer* player)
    : deviceManager(manager), callback(player)
{
}

AudioProcessorDriver::~AudioProcessorDriver()
{
    saveDeviceSettingsAsXml();
    deviceManager = nullptr;
    callback = nullptr;
}

//==============================================================================
juce::File AudioProcessorDriver::getDeviceSettingsFile()
{
    return getSettingDirectory().getChildFile("DeviceSettings.xml");
}

std::unique_ptr<juce::XmlElement> AudioProcessorDriver::getSettings()
{
    juce::String error;
    return XmlFileReader::read(getDeviceSettingsFile(), error);
}

void AudioProcessorDriver::saveDeviceSettingsAsXml()
{
    if (deviceManager == nullptr)
        return;

    if (auto xml = deviceManager->createStateXml())
    {
        xml->writeTo(getDeviceSettingsFile(), XmlFileReader::getWriteFormat());
    }
}

int AudioProcessorDriver::getNumInputChannelsToOpen() const
{
    // an effect hears the default input; an instrument without input buses opens none
    auto* processor = dynamic_cast<const juce::AudioProcessor*>(this);
    int numChannels = 0;

    for (int i = 0; processor != nullptr && i < processor->getBusCount(true); ++i)
        if (auto* bus = processor->getBus(true, i))
            numChannels += bus->getDefaultLayout().size();

    return numChannels;
}

void AudioProcessorDriver::openDefaultInputIfNone()
{
    auto setup = deviceManager->getAudioDeviceSetup();
    auto* type = deviceManager->getCurrentDeviceTypeObject();

    if (setup.inputDeviceName.isNotEmpty() || type == nullptr)
        return;

    const auto inputs = type->getDeviceNames(true);
    const auto name = inputs[type->getDefaultDeviceIndex(true)];

    if (name.isEmpty())
        return;

    setup.inputDeviceName = name;
    setup.useDefaultInputChannels = true;
    const auto error = deviceManager->setAudioDeviceSetup(setup, true);

    if (error.isNotEmpty())
        logMessage("Error opening the default input: " + error);
}

void AudioProcessorDriver::logMessage(const juce::String& text)
{
    if (auto* mc = dynamic_cast<MainController*>(this))
        if (auto* logger = mc->getDebugLoggerIfAlive())
            logger->logStringMessage(text);
}

void AudioProcessorDriver::initialiseAudioDriver(const juce::XmlElement* deviceSettings)
{
    if (deviceManager == nullptr)
        return;

    const int numInputChannels = getNumInputChannelsToOpen();

    auto openDefaultDevices = [this, numInputChannels]()
    {
        logMessage("Audio Driver Default Initialisation");

        const auto error = deviceManager->initialiseWithDefaultDevices(numInputChannels, driverNumOutputChannels);

        if (error.isNotEmpty())
            logMessage("Error initialising with default settings: " + error);
    };

    if (deviceSettings != nullptr && deviceSettings->hasTagName("DEVICESETUP"))
    {
        const auto error =
            deviceManager->initialise(numInputChannels, driverNumOutputChannels, deviceSettings, true, {}, nullptr);

        if (error.isNotEmpty() || deviceManager->getCurrentAudioDevice() == nullptr)
        {
            logMessage("Error initialising with stored settings: " + error);
            openDefaultDevices();
        }
        else if (numInputChannels > 0)
        {
            // settings stored without an input (as every earlier version wrote them) get the default one
            openDefaultInputIfNone();
        }
    }
    else
    {
        openDefaultDevices();
    }

    if (callback != nullptr)
    {
        callback->setProcessor(dynamic_cast<juce::AudioProcessor*>(this));
        deviceManager->addAudioCallback(callback);
        deviceManager->addMidiInputDeviceCallback({}, callback);
    }
}

void AudioProcessorDriver::restoreSettings(MainController* mc)
{
    juce::ignoreUnused(mc);
}

void AudioProcessorDriver::updateMidiToggleList(MainController* mc, ToggleButtonList* listToUpdate)
{
    juce::ignoreUnused(mc, listToUpdate);
}

//==============================================================================
double AudioProcessorDriver::getCurrentSampleRate() const
{
    if (deviceManager == nullptr || callback == nullptr)
        return 0.0;

    if (auto* p = callback->getCurrentProcessor())
        return p->getSampleRate();

    return 0.0;
}

int AudioProcessorDriver::getCurrentBlockSize() const
{
    if (deviceManager == nullptr || callback == nullptr)
        return 0;

    if (auto* p = callback->getCurrentProcessor())
        return p->getBlockSize();

    return 0;
}

void AudioProcessorDriver::setCurrentSampleRate(double newSampleRate)
{
    if (deviceManager == nullptr)
        return;

    auto setup = deviceManager->getAudioDeviceSetup();
    setup.sampleRate = newSampleRate;
    deviceManager->setAudioDeviceSetup(setup, true);
}

void AudioProcessorDriver::setCurrentBlockSize(int newBlockSize)
{
    if (deviceManager == nullptr)
        return;

    auto setup = deviceManager->getAudioDeviceSetup();
    setup.bufferSize = newBlockSize;
    deviceManager->setAudioDeviceSetup(setup, true);
}

void AudioProcessorDriver::setAudioDevice(const juce::String& deviceName)
{
    if (deviceManager == nullptr)
        return;

    auto setup = deviceManager->getAudioDeviceSetup();
    setup.outputDeviceName = deviceName;
    deviceManager->setAudioDeviceSetup(setup, true);
}

void AudioProcessorDriver::setAudioDeviceType(const juce::String& typeName)
{
    if (deviceManager == nullptr)
        return;

    deviceManager->setCurrentAudioDeviceType(typeName, true);
}

void AudioProcessorDriver::toggleMidiInput(const juce::String& midiInputName, bool enableInput)
{
    if (deviceManager == nullptr || midiInputName.isEmpty())
        return;

    const auto identifier = findMidiInputIdentifier(midiInputName);

    if (identifier.isNotEmpty())
        deviceManager->setMidiInputDeviceEnabled(identifier, enableInput);
}

juce::BigInteger AudioProcessorDriver::getMidiInputState() const
{
    juce::BigInteger state;

    if (deviceManager == nullptr)
        return state;

    const auto devices = juce::MidiInput::getAvailableDevices();

    for (int i = 0; i < devices.size(); ++i)
        state.setBit(i, deviceManager->isMidiInputDeviceEnabled(devices.getReference(i).identifier));

    return state;
}

void AudioProcessorDriver::resetToDefault()
{
    if (deviceManager == nullptr)
        return;

    const auto state = getMidiInputState();
    const auto devices = juce::MidiInput::getAvailableDevices();

    deviceManager->initialiseWithDefaultDevices(getNumInputChannelsToOpen(), driverNumOutputChannels);

    // The device list may be shorter than the state by now; those bits go.
    const int last = juce::jmin(state.getHighestBit(), devices.size() - 1);

    for (int i = 0; i <= last; ++i)
        deviceManager->setMidiInputDeviceEnabled(devices.getReference(i).identifier, state[i]);
}

} // namespace runa

#pragma once

#include "resources/settings/GlobalSettingManager.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace juce
{
class AudioDeviceManager;
class AudioProcessorPlayer;
} // namespace juce

namespace runa
{

class MainController;
class ToggleButtonList;

/** The global settings plus control over the audio and MIDI devices when the
    program runs as a standalone application with its own device manager and
    processor player. Inside a host both are null: every device operation then
    does nothing or answers 0 or an empty set, and no "DeviceSettings.xml" is
    read or written.

    The plug-in processor derives from it (before its MainController base), so
    nothing here needs the controller while it is constructed; the operations
    that log reach it by a cross-cast of this object once it is complete. */
class AudioProcessorDriver : public GlobalSettingManager
{
public:
    /** Both pointers are kept, not owned; null inside a host. */
    AudioProcessorDriver(juce::AudioDeviceManager* deviceManager, juce::AudioProcessorPlayer* callback);

    /** Writes "DeviceSettings.xml" (only with a device manager; see
        saveDeviceSettingsAsXml()), then the base writes "GeneralSettings.xml". */
    ~AudioProcessorDriver() override;

    //==========================================================================
    /** The parsed "DeviceSettings.xml", or null when it is missing or not XML. */
    static std::unique_ptr<juce::XmlElement> getSettings();

    /** The same, and in problem why a file that is there will not be used
        (unreadable, not XML, not a device setup); empty otherwise. */
    static std::unique_ptr<juce::XmlElement> getSettings(juce::String& problem);

    /** "DeviceSettings.xml" in the app-data folder. */
    static juce::File getDeviceSettingsFile();

    /** Writes the device manager's state, when it has one to report. A file
        that initialiseAudioDriver() found but could not open the devices of
        (unreadable, a driver this build lacks, a missing or failing device)
        or that asks for what the devices do not offer (a rate, a buffer
        size, no input for an effect) is kept as it is, unless devices were
        chosen since; an unreadable one is then first kept aside
        (UnreadableFile). */
    void saveDeviceSettingsAsXml();

    /** Opens the devices from a "DEVICESETUP" element (falling back to the
        default devices when it is missing, foreign or fails) and connects the
        player: this object's audio processor, audio and all MIDI inputs.
        As many input channels are opened as the processor's input buses
        take (none for a processor without any; stored settings without an
        input device get the default one) and two outputs. Progress and
        errors go to the controller's debug log, and what the user must know
        to getDeviceProblem(), also what of the stored setup the devices did
        not give and what they use instead. Once a device is open and no
        "DeviceSettings.xml" exists yet, its setup is written there. */
    void initialiseAudioDriver(const juce::XmlElement* deviceSettings);

    /** After initialiseAudioDriver: the devices that were tried and why they
        did not open, when none did or the stored setup did not, or what of
        the stored setup the open devices do not give; empty when the stored
        or the default devices opened as asked. */
    const juce::String& getDeviceProblem() const noexcept { return deviceProblem; }

    /** Called by the plug-in factory right before the second global settings
        restore; nothing to do in this build. */
    void restoreSettings(MainController* mc);

    /** Called by the MIDI source panels when the list of MIDI devices
        changes; the list needs nothing from the driver in this build. */
    void updateMidiToggleList(MainController* mc, ToggleButtonList* listToUpdate);

    //==========================================================================
    /** The sample rate and block size the played processor was last prepared
        with; 0 without a device manager. */
    double getCurrentSampleRate() const;
    int getCurrentBlockSize() const;

    /** Change the current setup's rate, buffer size or output device, applied
        as the user's explicit choice; errors are dropped. */
    void setCurrentSampleRate(double newSampleRate);
    void setCurrentBlockSize(int newBlockSize);
    void setAudioDevice(const juce::String& deviceName);

    /** Selects the device type as the user's explicit choice. */
    void setAudioDeviceType(const juce::String& typeName);

    /** Enables or disables the system MIDI input of that name; an empty name
        is ignored. */
    void toggleMidiInput(const juce::String& midiInputName, bool enableInput);

    /** Bit i is set when the i-th system MIDI input is enabled. */
    juce::BigInteger getMidiInputState() const;

    /** Reopens the default devices (the processor's inputs, two outputs) and
        keeps the MIDI inputs that were on switched on and the others off. */
    void resetToDefault();

    juce::AudioDeviceManager* getDeviceManager() const noexcept { return deviceManager; }
    juce::AudioProcessorPlayer* getCallback() const noexcept { return callback; }

private:
    /** The input channels of this object's audio processor; 0 without one. */
    int getNumInputChannelsToOpen() const;

    /** Adds the current type's default input device to a setup that has
        none; its name, empty when none was added. */
    juce::String openDefaultInputIfNone();

    void logMessage(const juce::String& text);

    /** The current type's default devices as the default opening picks
        them, e.g. ALSA output "default", input "default". */
    juce::String describeDefaultDevices(int numInputChannels) const;

    /** Why a stored setup's driver or devices cannot be had (not in this
        build, not listed); empty when they are there. */
    juce::String findUnavailableDevice(const juce::XmlElement& stored) const;

    /** What the open devices do not give of the rate and buffer size the
        stored setup asks for, and the default input when it names none;
        empty when they give all. */
    juce::String describeUnofferedSettings(const juce::XmlElement& stored, const juce::String& defaultInput) const;

    /** Whether the open devices are the ones the stored setup names. */
    bool opensStoredDevices(const juce::XmlElement& stored) const;

    /** The open devices, e.g. ALSA output "default", input "default". */
    juce::String describeOpenDevices() const;

    /** The open devices' type, names, rate and block size as a "DEVICESETUP"
        element, as the device manager writes and reads them; null without
        an open device. */
    std::unique_ptr<juce::XmlElement> createOpenedSetupXml() const;

    juce::String deviceProblem;

    // whether the file there did not give the devices that play, and the
    // device manager's state once they opened (to tell a later choice)
    bool keepsSettingsFile = false;
    bool refusedSettingsFile = false;
    std::unique_ptr<juce::XmlElement> setupAfterOpening;

    juce::AudioDeviceManager* deviceManager = nullptr;
    juce::AudioProcessorPlayer* callback = nullptr;
};

} // namespace runa
